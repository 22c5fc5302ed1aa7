// Bitmap fonts from a device (every form it recognises), then measured and drawn.
#include "FuzzCommon.h"

#include "core/DibFont.h"

#include <QImage>
#include <QPainter>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    fuzz::TInputDevice in(Data, Size);
    TDibFont font;
    try {
        if (!font.LoadFromStream(in.Device()))
            return 0;
    } catch (const EDibFontError&) {
        return 0; // a rejected old form: what callers catch
    }
    const QString text = QStringLiteral("Ab g\u1EA1 \u00E9-x\ny");
    font.TextWidth(text);
    QImage target(24, 24, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    QPainter p(&target);
    font.WriteText(0, 0, text, &p);
    font.SetOutline(true);
    font.SetShadow(true);
    font.SetFontColor(0xFF00FF00);
    font.DrawText(&p, QRectF(0, 0, 24, 24), text, TDibFontDrawTextOptions{});
    font.CalcText(QRectF(0, 0, 8, 40), text);
    return 0;
}
