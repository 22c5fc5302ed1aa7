// Formatted text with "~" codes and inline equations (the bytes as UTF-8), measured in both
// modes and drawn word-wrapped and on one line.
#include "FuzzCommon.h"

#include "canvas/DibCanvas.h"

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    static TDibCanvas* canvas = [] {
        auto* c = new TDibCanvas();
        c->SetCanvasSize(200, 120);
        return c;
    }();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    canvas->SetFontSize(12);
    canvas->SetTextColor(0x102030);
    int end = 0;
    for (TDibFontDrawTextOptions flag : {TDibFontDrawTextOptions{dtoWordBreak, dtoCalculate}, TDibFontDrawTextOptions{dtoCalculate}}) {
        QRectF r(0, 0, 96, 60);
        canvas->DrawFormatText(r, text, flag, &end);
    }
    canvas->Clear();
    canvas->BeginScene();
    for (TDibFontDrawTextOptions flag : {TDibFontDrawTextOptions{dtoWordBreak, dtoCenter}, TDibFontDrawTextOptions{dtoRight, dtoBottom}}) {
        QRectF r(2, 2, 96, 56);
        canvas->DrawFormatText(r, text, flag, &end);
    }
    canvas->EndScene();
    return 0;
}
