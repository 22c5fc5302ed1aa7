// The engine cursor: frame counting and drawing of the current cursor description.
#include "scene/Cursor.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"

#include <algorithm>

namespace pimoli {

namespace {

bool HasPicture(const TDibCursorInfoItem* Info) { return Info && Info->dciDib && !Info->dciDib->IsEmpty(); }

// A frame list without frames describes nothing: such a picture is drawn as a strip.
bool HasFrameList(const TDibObject* Dib) { return Dib->FrameCount() > 0; }

} // namespace

void TDibCursor::SetCursor(TDibCursorInfoItem* AInfo)
{
    FInfo = AInfo;
    if (!FInfo) return;
    FCurrentFrame = 0;
    FCount = FInfo->dciSpeed;
    if (!HasPicture(FInfo)) return;
    const TDibObject* dib = FInfo->dciDib;
    if (HasFrameList(dib)) {
        FInfo->dciFrames = uint16_t(std::min(dib->FrameCount(), 0xFFFF));
        FWidth = dib->Frames()->Width();
        FHeight = dib->Frames()->Height();
    } else {
        FWidth = dib->Width() / std::max<int>(FInfo->dciFrames, 1);
        FHeight = dib->Height();
    }
}

void TDibCursor::Action(TXQDibContext* ADib)
{
    if (!FInfo) return;
    // A replaced speed has no lower limit: the count is tested before it is lowered, so it never
    // runs below the integer range.
    if (FCount <= 1) {
        // A description of 0 frames wraps at once, like one of a single frame.
        const int next = FCurrentFrame + 1;
        FCurrentFrame = uint16_t(next > int(FInfo->dciFrames) - 1 ? 0 : next);
        FCount = FInfo->dciSpeed;
    } else
        --FCount;
    DrawOn(ADib);
}

void TDibCursor::DrawOn(TXQDibContext* ADib)
{
    if (!ADib || !HasPicture(FInfo)) return;
    const TDibObject* dib = FInfo->dciDib;
    const QPointF pt(double(FX) - FInfo->dciHotX, double(FY) - FInfo->dciHotY);
    if (HasFrameList(dib))
        ADib->DrawFrame(dib, pt, FCurrentFrame, QPointF(1, 1), 100);
    else
        ADib->DrawDib(dib, pt, QPointF(double(FCurrentFrame) * FWidth, 0), QSizeF(FWidth, FHeight), QPointF(1, 1),
                      100);
}

void TDibCursor::InvalidDib()
{
    if (FInfo) FInfo->dciDib = nullptr;
}

} // namespace pimoli
