// The picture limit: pictures painted at a size a record or a script gives.
#include "core/PictureLimit.h"

#include "core/XQDibObj.h"
#include <QImage>
#include <QPainter>

namespace pimoli {

std::unique_ptr<TDibObject> NewPaintedPicture(double AWidth, double AHeight, bool UseAlphaBuffer,
                                              const std::function<void(QPainter&)>& Paint)
{
    const QSize size = BoundPictureSize(AWidth, AHeight);
    if (size.isEmpty()) return nullptr;
    auto img = std::make_unique<QImage>(size, QImage::Format_ARGB32_Premultiplied);
    if (img->isNull()) return nullptr;
    img->fill(Qt::transparent);
    {
        QPainter p(img.get());
        p.setRenderHint(QPainter::Antialiasing);
        if (Paint) Paint(p);
    }
    auto dib = std::make_unique<TDibObject>(UseAlphaBuffer);
    dib->AssignBitmap(img.release(), true);
    return dib;
}

} // namespace pimoli
