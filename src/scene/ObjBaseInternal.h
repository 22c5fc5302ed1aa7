// Helpers shared by the scene object base's sources: script property ids, pixel-scan rectangles, macro order.
#pragma once

#include "core/GeneralTypes.h"

#include <QRectF>
#include <algorithm>
#include <cstdint>

namespace pimoli::objbase {

// Script property ids the base class handles or writes to its children.
enum : uint16_t {
    pnInfo = 1, pnLevel = 2, pnCollision = 3, pnActive = 4, pnXPos = 5, pnYPos = 6, pnWidth = 7,
    pnHeight = 8, pnVisible = 9, pnOriginX = 10, pnOriginY = 11, pnFlipX = 12, pnFlipY = 13,
    pnOpacity = 14, pnCanFloat = 15, pnSensitive = 16, pnTag = 82, pnMousePressed = 100,
    pnMouseIn = 101, pnEnableClickEvent = 116, pnEnableCollideEvent = 117, pnEnableEndEvent = 118,
    pnFX = 119, pnFY = 120, pnDibID = 121, pnAngle = 125, pnContainer = 132, pnParent = 134,
    pnName = 135, pnStore1 = 157, pnStore2 = 158, pnSounding = 177, pnIsInView = 183,
    pnShowHottrack = 198, pnHotCursor = 199, pnStyle = 200, pnHottrackColor = 203,
    pnIgnoreClick = 210, pnLocked = 212, pnScaleX = 216, pnScaleY = 217, pnPathMoving = 219,
    pnDragLeft = 349, pnDragTop = 350, pnDragRight = 351, pnDragBottom = 352, pnAutoMoveFront = 353,
    pnCenterX = 355, pnCenterY = 356, pnPathPointCount = 362, pnPathIndex = 363, pnTagFloat = 378,
    pnAbsX = 380, pnAbsY = 381, pnNegCollide = 402, pnCollidedObj = 403, pnAbsVisible = 404,
    pnOwnTransform = 417, pnAutoDragDrop = 426, pnFloatID = 427, pnDragOrgX = 428, pnDragOrgY = 429,
    pnContainerName = 430, pnDropName = 431, pnTagString = 438,
};

// Integer rectangles of the pixel scans: left, top, right, bottom as stored.
struct TIntRect {
    int Left, Top, Right, Bottom;
    bool Empty() const { return Right <= Left || Bottom <= Top; }
};

inline TIntRect RoundRect(const QRectF& R)
{
    return {RoundInt(R.left()), RoundInt(R.top()), RoundInt(R.right()), RoundInt(R.bottom())};
}

// Rectangles meet only with an overlap of positive area.
inline bool Overlap(const QRectF& A, const QRectF& B, QRectF& I)
{
    const double l = std::max(A.left(), B.left()), t = std::max(A.top(), B.top());
    const double r = std::min(A.right(), B.right()), b = std::min(A.bottom(), B.bottom());
    if (r <= l || b <= t) return false;
    I = QRectF(QPointF(l, t), QPointF(r, b));
    return true;
}

// The event lists in declaration order, which is also the order of the stored macro block.
inline constexpr uint8_t EventMacroOrder[21] = {11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                                12, 13, 14, 23, 19, 20, 21, 24, 25, 26};

} // namespace pimoli::objbase
