// Tiled large images from memory and from a device, then drawn through the tile lookup.
#include "FuzzCommon.h"

#include "core/XQDibObj.h"

#include <QImage>
#include <QPainter>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    TLargeImage img(64);
    TByteReader r(Data, Size);
    img.LoadFromBuffer(r);

    fuzz::TInputDevice in(Data, Size);
    TLargeImage fromDevice(64);
    fromDevice.LoadFromStream(in.Device());

    QImage target(16, 16, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    QPainter p(&target);
    img.Draw(p, QRectF(0, 0, img.Width(), img.Height()), QRectF(0, 0, 16, 16), 1);
    img.Draw(p, QRectF(-1e9, -1e9, 3e9, 3e9), QRectF(0, 0, 16, 16), 0.5f);
    return 0;
}
