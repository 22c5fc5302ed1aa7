// DEX pictures from memory: the header, both body forms, the alpha plane and the frame list,
// then the drawing paths a loaded picture takes.
#include "FuzzCommon.h"

#include "core/XQDibObj.h"

#include <QImage>
#include <QPainter>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    TDibObject dib(true);
    if (!dib.LoadFromBytes(fuzz::Bytes(Data, Size)))
        return 0;
    QImage target(16, 16, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    QPainter p(&target);
    dib.Draw(p, QPointF(0, 0), 4, 1);
    for (int i = 0; i < std::min(dib.FrameCount(), 4); ++i) {
        dib.DrawFrame(p, QPointF(1, 1), i, 2, 0.5f);
        QPoint des;
        dib.PosInFrame(QPoint(2, 2), i, dib.FrameCount(), false, 0, 0, des);
    }
    dib.AlphaAt(dib.Width() / 2, dib.Height() / 2);
    return 0;
}
