// The picture limit: the largest side of a picture or drawing surface made from a size that a
// record, a file or a script gives.
//
// Objects larger than the limit keep their size; their picture is made within it and is drawn
// stretched over the object or cut at the limit, so no stored or script size allocates past it.
#pragma once

#include "core/GeneralTypes.h"
#include <QSize>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

class QPainter;

namespace pimoli {

// The largest canvas side; 4096 x 4096 pixels of 4 bytes are 64 MB.
inline constexpr int MaxPictureSide = 4096;

// A requested side in pixels, rounded to the nearest (halves to even) and held to
// 0 .. MaxPictureSide; a NaN gives 0. Safe for any real, so it also bounds float-to-int.
inline int BoundPictureSide(double Value)
{
    if (!(Value > 0)) return 0;
    return RoundInt(std::min(Value, double(MaxPictureSide)));
}

// A requested picture size with each side bounded as BoundPictureSide does.
inline QSize BoundPictureSize(double AWidth, double AHeight)
{
    return QSize(BoundPictureSide(AWidth), BoundPictureSide(AHeight));
}

class TDibObject;

// A new picture of the requested size held to the limit, transparent and painted antialiased by
// Paint; none for an empty size or when memory is short.
std::unique_ptr<TDibObject> NewPaintedPicture(double AWidth, double AHeight, bool UseAlphaBuffer,
                                              const std::function<void(QPainter&)>& Paint);

} // namespace pimoli
