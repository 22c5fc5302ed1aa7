// The posed sprite object: the timeline and its play cycle, poses, positions that carry the
// timeline along, drawing and hit tests, the stored and scripted forms.
#include "objects/motion/SpriteEx.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>

namespace pimoli {

using namespace spriteprop;

namespace {

// SetValue and GetValue switch on these ids together with the ones from spriteprop, so each must
// differ from every other id in those switches or the code won't compile.
enum : uint16_t { pnPose = 83, pnCount = 169, pnRelativePos = 191, pnLocated = 230 };

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536. Counts
// and frame numbers held in 16 bits go through here so that a large scripted or stored value keeps
// its sign.
int16_t ToInt16(int Value)
{
    return int16_t(std::clamp<int>(Value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

} // namespace

TXQObjSpriteEx::TXQObjSpriteEx() : TXQScaledObject(0.01f) { FStyle = SpriteExStyle; }

std::unique_ptr<TXQObjBase> TXQObjSpriteEx::NewInstance() const { return std::make_unique<TXQObjSpriteEx>(); }

TFrameItem* TXQObjSpriteEx::Item(int Index) const
{
    // Index counts from 1 while the vector counts from 0. Index 0, which FCount holds right after
    // a reset or with an empty timeline, gives null, so callers must test the result. The list
    // keeps ownership, and the pointer is good until the item is removed.
    return Index >= 1 && Index <= int(FFrames.size()) ? FFrames[size_t(Index - 1)].get() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Items

void TXQObjSpriteEx::ApplyItemLook(const TFrameItem& Item)
{
    // The place, picture frame and interval are taken from the item even when the sprite is not
    // located; FrameX and FrameY then just record it without moving the sprite.
    FrameX = Item.fiX;
    FrameY = Item.fiY;
    FFrame = Item.fiFrame;
    FSpeed = Item.fiInterval;
    // A sprite that is not located keeps its own angle and scales, so the item's values for them
    // are ignored.
    if (!FLocated) return;
    FAngle = Item.fiAngle;
    FScaleX = Item.fiScaleX;
    FScaleY = Item.fiScaleY;
    if (FTransformChildren) TransformChildren();
}

// A relative sprite walks by the item's step, mirrored with the sprite, backwards when inverse.
void TXQObjSpriteEx::StepByItem(const TFrameItem& Item)
{
    if (FInverse) {
        Fx -= Item.FDx;
        Fy -= Item.FDy;
    } else {
        // With FDx 5 and FFlipX -1 the sprite goes 5 to the left, so a mirrored walk cycle moves
        // the way the picture faces.
        Fx += FFlipX > 0 ? Item.FDx : -Item.FDx;
        Fy += FFlipY > 0 ? Item.FDy : -Item.FDy;
    }
}

void TXQObjSpriteEx::SetItemIndex(int Value)
{
    // The order of min and max matters: with an empty timeline the result is 0, not 1, and Item(0)
    // then finds nothing. With 6 items, 9 becomes 6 and -2 becomes 1.
    const int v = std::min(std::max(Value, 1), int(FFrames.size()));
    // The early return also leaves FSpeedCount as it is, so a timeline that stays on the same item
    // steps again on the next Action rather than waiting another interval.
    if (v == FCount) return;
    const int old = FCount;
    // Stored before the macro runs, so a script that reads the frame property inside the event
    // already gets the new index.
    FCount = v;
    // The event comes before the item is applied.
    if (macroOnUser) {
        // The old index goes in the first event value and the new one in the second. After
        // StartPlay the old one is 0, as FCount was reset there.
        if (FParent) {
            FParent->SetEventValue1(old);
            FParent->SetEventValue2(v);
        }
        RunEventMacro(macroOnUser.get(), 17);
    }
    // The macro may have changed the timeline: the item is looked up afterwards, and copied, as
    // placing the children runs their macros, which may change it again (see core/ScriptPin.h).
    const TFrameItem* found = Item(FCount);
    if (!found) return;
    const TFrameItem item = *found;
    ApplyItemLook(item);
    if (FLocated) {
        if (FRelativePos) {
            StepByItem(item);
        } else {
            // Items of a sprite that is not relative hold content places, so it jumps to the place
            // instead of adding a step.
            Fx = FrameX;
            Fy = FrameY;
        }
    }
    UpdateLocalRect();
    // Reloads the countdown that Action lowers; the next timeline step comes when it reaches 0.
    FSpeedCount = FSpeed;
    if (FParent) FParent->NeedDrawNow = true;
}

void TXQObjSpriteEx::SyncItemCount()
{
    // A negative FMaxItems counts as 0, as a plain conversion to size_t would ask for a huge list.
    const size_t want = size_t(std::max<int>(FMaxItems, 0));
    while (FFrames.size() < want) {
        auto item = std::make_unique<TFrameItem>();
        item->fiInterval = 1;
        // New items start at the sprite's present place, so a located sprite that reaches one
        // before it is edited stays where it was when the item was made.
        item->fiX = Fx;
        item->fiY = Fy;
        item->fiFrame = ToInt16(FSourceFrame > 0 ? FSourceFrame : 1);
        FFrames.push_back(std::move(item));
    }
    // Cutting destroys the items at the end, and pointers to them obtained from Item go with them.
    // The items that remain keep their values.
    if (FFrames.size() > want) FFrames.resize(want);
}

void TXQObjSpriteEx::ComputeItemDeltas()
{
    for (size_t i = 0; i < FFrames.size(); ++i) {
        TFrameItem& item = *FFrames[i];
        // Items at x 10, 15 and 25 get the steps 0, 5 and 10. The first item's step is 0, so a
        // relative sprite that loops back to item 1 walks on from where it stands instead of
        // jumping. Moving all items by the same amount leaves the steps right.
        item.FDx = i == 0 ? 0 : item.fiX - FFrames[i - 1]->fiX;
        item.FDy = i == 0 ? 0 : item.fiY - FFrames[i - 1]->fiY;
    }
}

void TXQObjSpriteEx::ApplyStartItem()
{
    if (FFrames.empty()) return;
    // Sets the index directly rather than through SetItemIndex, so the frame change macro does not
    // run and the interval countdown is not reloaded.
    FCount = std::min(std::max(FStartFrame, 1), int(FFrames.size()));
    if (const TFrameItem* found = Item(FCount)) {
        // A copy: placing the children runs their macros (see core/ScriptPin.h).
        const TFrameItem item = *found;
        ApplyItemLook(item);
        if (FLocated && FRelativePos) StepByItem(item);
    }
    UpdateLocalRect();
}

void TXQObjSpriteEx::ShiftFramePos(float Dx, float Dy)
{
    if (Dx == 0 && Dy == 0) return;
    // Every item moves by the same amount, which keeps the shape of the path and the steps between
    // the items.
    for (const auto& item : FFrames) {
        item->fiX += Dx;
        item->fiY += Dy;
    }
}

// ---------------------------------------------------------------------------------------------
// Play cycle

int TXQObjSpriteEx::TimelineItem() const
{
    // A range of one item has no length; returning here also avoids dividing by zero below.
    if (FDuration <= 0) return FStartFrame;
    const float t = float(FTickCount) / float(FDuration);
    // Runs in either direction: from 8 to 3 the duration is 5, and tick 2 gives 8 - 5 * 0.4 = 6.
    // The duration is fixed in StartPlay, so if the end goes from 5 to 9 while 1 to 5 is playing,
    // tick 2 of 4 gives item 5: the new range is spread over the old number of ticks until the
    // next start.
    return RoundInt(float(FStartFrame) + float(FEndFrame - FStartFrame) * t);
}

void TXQObjSpriteEx::StartPlay()
{
    // One tick per item, whichever end is larger.
    FDuration = std::abs(FEndFrame - FStartFrame);
    FTickCount = 0;
    FInverse = false;
    // Counts the pass now being played, so it begins at 1, not 0.
    FLoop = 1;
    // Makes SetItemIndex see a change even when the first item is already the current one; without
    // this its early return would skip the event, the look and the interval.
    FCount = 0;
    SetItemIndex(TimelineItem());
    FPreItem = FCount;
    if (!FLocated && FAutoMove) AutoMoveToRandomPoint();
}

void TXQObjSpriteEx::StopPlay()
{
    // The sprite must be inactive before the rest runs. SetActive starts the range again only when
    // the sprite is left active.
    SetActive(false);
    DoEnd();
    // TimelineStep has gone one tick past the range by now. With a duration of 4 the tick is 5 and
    // is brought back to 4, the end item; on the way back it is -1 and becomes 0, the start item.
    FTickCount = FInverse ? 0 : FDuration;
    SetItemIndex(TimelineItem());
    if (FAutoDie) Die();
}

void TXQObjSpriteEx::RewindCycle()
{
    // With return on, the tick is held at the end it passed and the direction turns. For a
    // duration of 2 the ticks run 0, 1, 2, 2, 1, 0, 0, 1. The repeated tick names the item already
    // shown, so SetItemIndex does nothing and that item stays one more Action.
    if (FReturn) {
        if (FTickCount < 0) {
            FTickCount = 0;
            FInverse = false;
        } else if (FTickCount > FDuration) {
            FTickCount = FDuration;
            FInverse = true;
        }
    } else {
        // Without return each pass starts again from the first item, going forward. This also
        // covers a sprite whose return was switched off while it was running backwards.
        FTickCount = 0;
        FInverse = false;
    }
}

void TXQObjSpriteEx::TimelineStep()
{
    FTickCount += FInverse ? -1 : 1;
    // With return on, a cycle is the way there and back, so it ends below 0 on the way back and
    // not at the far end. Without return, passing the far end closes it.
    const bool cycleEnded = FReturn ? FInverse && FTickCount < 0 : FTickCount > FDuration;
    if (cycleEnded) {
        // A loop count of 0 is endless, and the short circuit then leaves FLoop uncounted. With a
        // count of 2, FLoop goes from 1 to 2 after the first cycle and play goes on; after the
        // second it becomes 3 and play stops.
        if (FLoopCount > 0 && ++FLoop > FLoopCount) {
            StopPlay();
            // StopPlay has already chosen the final item, so the tick must not be rewound or
            // applied again here.
            return;
        }
        // Forward play past the end with return on is not a finished cycle, so it comes through
        // the branch below, which turns around without counting a loop.
        RewindCycle();
    } else if (FInverse ? FTickCount < 0 : FTickCount > FDuration) {
        RewindCycle();
    }
    SetItemIndex(TimelineItem());
}

void TXQObjSpriteEx::Restart()
{
    if (FActive) StartPlay();
}

void TXQObjSpriteEx::SetActive(bool Value)
{
    TXQObjBase::SetActive(Value);
    // Any assignment that leaves the sprite active starts its range again.
    if (FActive) StartPlay();
}

void TXQObjSpriteEx::SetPose(const QString& Name)
{
    const auto it = std::find_if(FPoses.begin(), FPoses.end(), [&Name](const auto& p) {
        return p->FName.compare(Name, Qt::CaseInsensitive) == 0;
    });
    // An unknown name leaves the range, the flips and the current pose as they were. When two
    // poses share a name, the earlier one in the list is used.
    if (it == FPoses.end()) return;
    const TXQSpritePose& pose = **it;
    // The fields are written directly because the setters clear the pose name and hold the range
    // within FMaxItems. A pose may therefore reach past the timeline; SetItemIndex then holds the
    // index at the last item.
    FStartFrame = pose.FStart;
    FEndFrame = pose.FEnd;
    FLoopCount = ToInt16(pose.FLoopCount);
    FReturn = pose.FReturn;
    FFlipX = pose.FFlipX ? -1 : 1;
    FFlipY = pose.FFlipY ? -1 : 1;
    // Keeps the spelling stored in the pose, not the one asked for. The pose is copied out
    // completely before StartPlay, whose event macro may run script.
    FCurrentPose = pose.FName;
    if (FActive) StartPlay();
}

void TXQObjSpriteEx::PlayFrames(int Start, int Stop)
{
    // A start of 0 or less means from the current item, and a stop of 0 or less means item 1. With
    // item 4 current, PlayFrames(0, 0) plays 4 down to 1. An inactive sprite just keeps the range
    // for later, as Restart does nothing for it.
    SetPlayFrom(Start > 0 ? Start : FCount);
    SetPlayTo(Stop > 0 ? Stop : 1);
    Restart();
}

void TXQObjSpriteEx::BeforePlay()
{
    TXQObjBase::BeforePlay();
    if (FTransformChildren) {
        UpdateChildCenters();
        TransformChildren();
    }
    // Must come before SetActive: for an active sprite that applies the first item, and a relative
    // sprite reads the item's step there.
    ComputeItemDeltas();
    // Assigning the same value is not idle: for an active sprite it is what starts the play cycle.
    SetActive(FActive);
    ApplyStartItem();
}

void TXQObjSpriteEx::Changed()
{
    // Comes first, because the index below is held within the resulting list. For an empty list
    // the index becomes 0.
    SyncItemCount();
    FFrame = ToInt16(std::min<int>(std::max<int>(FFrame, 1), FMaxCount));
    FCount = std::min(std::max(FCount, 1), int(FFrames.size()));
}

void TXQObjSpriteEx::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled || !FActive) return;
    // The picture is fetched on first need and the pointer is kept; while there is none, neither
    // the motion nor the timeline advances.
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (!FDib) return;
    // A picture with its own frame list decides the count. A plain strip reports 0 frames and
    // keeps the count that was stored or set.
    if (FDib->FrameCount() > 0) FMaxCount = ToInt16(FDib->FrameCount());
    // Taken before both the motion and the timeline, so Moved gets one report covering what the
    // two did together. Just one of the four motions below runs, and being located comes before a
    // path, a path before an automatic trip.
    const float oldX = Fx, oldY = Fy;
    if (FLocated)
        RegionTest();
    else if (FPathMoving)
        PathStep();
    else if (FAutoMoving)
        AutoMoveStep();
    else
        MoveByDelta();
    // The saturating step matters when the timeline stays on one item: the countdown is then not
    // reloaded and goes further below 0 on each Action.
    FSpeedCount = ToInt16(FSpeedCount - 1);
    if (FSpeedCount <= 0) TimelineStep();
    // A position set by the parent is not reported as the sprite's own move. The flag is cleared
    // at the end, so it holds back the report for one Action.
    if (!FParentSetPos && (Fx != oldX || Fy != oldY)) Moved(oldX, oldY, Fx, Fy);
    if (FTransformChildren) ChangeFlipChildren();
    FParentSetPos = false;
}

// ---------------------------------------------------------------------------------------------
// Setters

void TXQObjSpriteEx::SetPlayFrom(int Value)
{
    // Setting the value already in use must not lose the pose name, hence the return before
    // ClearPose.
    if (Value == FStartFrame) return;
    // With no items the upper bound wins and the start becomes 0.
    FStartFrame = std::min<int>(std::max(Value, 1), FMaxItems);
    FFrame = ToInt16(FStartFrame);
    // A range changed by hand no longer matches the pose, so the pose property reads as empty from
    // here on.
    ClearPose();
}

void TXQObjSpriteEx::SetPlayTo(int Value)
{
    if (Value == FEndFrame) return;
    // The running duration is left alone; the new end gets one tick per item from the next
    // StartPlay.
    FEndFrame = std::min<int>(std::max(Value, 1), FMaxItems);
    ClearPose();
}

void TXQObjSpriteEx::SetLoopCount(int Value)
{
    if (Value == FLoopCount) return;
    // Negative counts become 0, which plays endlessly.
    FLoopCount = ToInt16(std::max(Value, 0));
    ClearPose();
}

void TXQObjSpriteEx::SetReturn(bool Value)
{
    if (Value == FReturn) return;
    FReturn = Value;
    ClearPose();
}

void TXQObjSpriteEx::SetFlip(bool Value)
{
    if (Value == FFlip) return;
    FFlip = Value;
    ClearPose();
}

void TXQObjSpriteEx::SetMaxFrames(int Value)
{
    // The frame count of a loaded picture wins over Value, so the setter has an effect of its own
    // just for strips or before a picture is there.
    FMaxCount = ToInt16(FDib && FDib->FrameCount() > 0 ? FDib->FrameCount() : Value);
}

void TXQObjSpriteEx::SetMaxItems(int Value)
{
    if (Value == FMaxItems) return;
    FMaxItems = ToInt16(Value);
    // The list follows at once, but the index and the played range are not adjusted here;
    // SetItemIndex holds the index within the new list when it is next called.
    SyncItemCount();
}

void TXQObjSpriteEx::SetSourceFrame(int Value)
{
    if (Value == FSourceFrame || Value < 0) return;
    // A strip reports 0 frames, so with one loaded only 0, meaning no source frame, gets through.
    // Without a picture any value from 0 up is taken.
    if (FDib && Value > FDib->FrameCount()) return;
    FSourceFrame = Value;
    if (Value > 0) FFrame = ToInt16(Value);
    UpdateSizeFromFrame();
}

void TXQObjSpriteEx::UpdateSizeFromFrame()
{
    if (!FDib) return;
    const int frames = FDib->FrameCount();
    if (frames == 0) {
        // A strip holds its cells side by side: 320 wide with 8 cells gives 40 each. CellCount is
        // at least 1, so the division holds. The height is left as it is.
        FWidth = FDib->Width() / CellCount();
    } else if (const TDexFrameItem* item = FSourceFrame >= 1 ? FDib->GetFrameInfo(FSourceFrame - 1) : nullptr) {
        FWidth = item->OriginSize.width();
        FHeight = item->OriginSize.height();
    } else {
        // Reached when no source frame is chosen or the picture has no data for it.
        FWidth = FDib->FrameWidth();
        FHeight = FDib->FrameHeight();
    }
}

void TXQObjSpriteEx::SetDibObject(TDibObject* Value)
{
    TXQObjBase::SetDibObject(Value);
    if (FDib && FDib->FrameCount() > 0) {
        FMaxCount = ToInt16(FDib->FrameCount());
        // The range is only lowered, not stretched: 1 to 12 becomes 1 to 8 with a picture of 8
        // frames, and 1 to 4 stays.
        FStartFrame = std::min<int>(FStartFrame, FMaxCount);
        FEndFrame = std::min<int>(FEndFrame, FMaxCount);
    }
    UpdateSizeFromFrame();
}

void TXQObjSpriteEx::UpdateChildCenters()
{
    // The size is renewed first so that the base method works with the size of the present
    // picture.
    UpdateSizeFromFrame();
    TXQObjBase::UpdateChildCenters();
}

// ---------------------------------------------------------------------------------------------
// Positions carry the timeline along

void TXQObjSpriteEx::PositionSet(float OldX, float OldY)
{
    // The shift is what the base setter really did to Fx and Fy, so if it left them alone the
    // items stay put too. Otherwise a located sprite would jump back to its old path at the next
    // item.
    ShiftFramePos(Fx - OldX, Fy - OldY);
    // A trip under way was aimed from the old place, so a new one is chosen.
    if (FAutoMove) AutoMoveToRandomPoint();
}

void TXQObjSpriteEx::SetXPos(float Value)
{
    // Must be read before the base call overwrites them, as PositionSet works from the difference.
    const float oldX = Fx, oldY = Fy;
    TXQObjBase::SetXPos(Value);
    PositionSet(oldX, oldY);
}

void TXQObjSpriteEx::SetYPos(float Value)
{
    const float oldX = Fx, oldY = Fy;
    TXQObjBase::SetYPos(Value);
    PositionSet(oldX, oldY);
}

void TXQObjSpriteEx::SetPosition(float X, float Y)
{
    const float oldX = Fx, oldY = Fy;
    TXQObjBase::SetPosition(X, Y);
    PositionSet(oldX, oldY);
}

void TXQObjSpriteEx::ChangePosition(QPointF Pt)
{
    TXQObjBase::ChangePosition(Pt);
    // Pt is an offset, not a place. For a locked sprite the region and the items must stay where
    // they are.
    if (FLocked) return;
    FRegion.translate(Pt);
    // A relative sprite uses the differences between items, which a shift would not change.
    if (!FRelativePos) ShiftFramePos(float(Pt.x()), float(Pt.y()));
    // The place of the current item moves as well, so that FramePos agrees with the shifted
    // timeline.
    FrameX += float(Pt.x());
    FrameY += float(Pt.y());
}

// ---------------------------------------------------------------------------------------------
// Drawing and hit tests

int TXQObjSpriteEx::ShownFrame() const { return std::clamp<int>(FFrame, 1, CellCount()); }

void TXQObjSpriteEx::Draw(TXQDibContext* ADib)
{
    if (!FEnabled) return;
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (!ADib || !FDib || FDib->IsEmpty()) return;
    if (FDib->FrameCount() == 0) {
        const uint16_t opacity = uint16_t(std::clamp<int>(FTrans, 0, 100));
        // The source starts at cell width times the frame less one: frame 3 of a strip with cells
        // 40 wide is cut from x 80.
        ADib->DrawDib(FDib, QPointF(Fx, Fy), QPointF(qreal(FWidth) * (ShownFrame() - 1), 0), QSizeF(FWidth, FHeight),
                      QPointF(FFlipX, FFlipY), opacity);
        return;
    }
    // Renewed before ShownFrame, which holds the frame within this count. The sheet is indexed
    // from 0, hence the minus one.
    FMaxCount = ToInt16(FDib->FrameCount());
    DrawSheetFrame(ADib, ShownFrame() - 1);
}

// Tests the same frame that Draw shows, so the hit area changes with the animation.
bool TXQObjSpriteEx::PtInObject(float X, float Y) { return HitsFrame(X, Y, ShownFrame() - 1, CellCount()); }

// Takes a point relative to the sprite's position and adds the position back, as PtInObject
// expects content coordinates.
bool TXQObjSpriteEx::IsSolidAt(float X, float Y) { return PtInObject(X + Fx, Y + Fy); }

// ---------------------------------------------------------------------------------------------
// Copies

void TXQObjSpriteEx::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    // Set again after the base copy, so the object keeps its own type even when the source is of
    // another kind.
    FStyle = SpriteExStyle;
    const auto* src = dynamic_cast<const TXQObjSpriteEx*>(AObj);
    // A source of another kind gives just the base fields. Copying from itself has to stop here,
    // as clearing FFrames below would empty the source before it is read.
    if (!src || src == this) return;
    FDx = src->FDx;
    FDy = src->FDy;
    FRegion = src->FRegion;
    FFlip = src->FFlip;
    FReturn = src->FReturn;
    FMaxItems = src->FMaxItems;
    FMaxCount = src->FMaxCount;
    FSourceFrame = src->FSourceFrame;
    FFrames.clear();
    // Each item is duplicated, so the two sprites own separate timelines and editing one does not
    // touch the other.
    for (const auto& item : src->FFrames) FFrames.push_back(std::make_unique<TFrameItem>(*item));
    FPoses.clear();
    for (const auto& pose : src->FPoses) FPoses.push_back(TXQSpritePose::CreateFrom(*pose));
    // The play state is not copied: the copy starts with no current item, no pose and no trip
    // under way, and StartPlay below begins its cycle when it is active.
    FCount = 0;
    FPreItem = 0;
    FFrame = 1;
    FSpeed = 1;
    FLocated = src->FLocated;
    FStartFrame = src->FStartFrame;
    FEndFrame = src->FEndFrame;
    FLoopCount = src->FLoopCount;
    FAutoDie = src->FAutoDie;
    FRelativePos = src->FRelativePos;
    FCenterPos = src->FCenterPos;
    FScaleX = src->FScaleX;
    FScaleY = src->FScaleY;
    FProportional = src->FProportional;
    FTransformChildren = src->FTransformChildren;
    FAngle = 0;
    FCurrentPose.clear();
    FAutoMoving = false;
    FAutoMove = src->FAutoMove;
    FStep = src->FStep;
    FTurbulent = src->FTurbulent;
    FAmplifier = src->FAmplifier;
    FFreq = src->FFreq;
    macroUserName = QStringLiteral("OnFrameChange");
    UpdateSizeFromFrame();
    if (FActive) StartPlay();
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

bool TXQObjSpriteEx::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    // SetPropText stores the source frame without its setter, so the size and the shown frame are
    // worked out once everything is read. This is done even when the base read fails, and its
    // result is still what the caller gets.
    UpdateSizeFromFrame();
    if (FSourceFrame > 0) FFrame = ToInt16(FSourceFrame);
    return ok;
}

QString TXQObjSpriteEx::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    auto num = [](int v) { return QString::number(v); };
    auto two = [](double v) { return PropFloatToText(v); };
    AppendPropLine(out, "Angle", two(FAngle));
    AppendPropLine(out, "CenterX", two(FCenterPos.x()));
    AppendPropLine(out, "CenterY", two(FCenterPos.y()));
    AppendPropLine(out, "ScaleX", two(FScaleX));
    AppendPropLine(out, "ScaleY", two(FScaleY));
    AppendPropLine(out, "Proportional", PropBoolToText(FProportional));
    AppendPropLine(out, "TransChilds", PropBoolToText(FTransformChildren));
    AppendPropLine(out, "DX", two(FDx));
    AppendPropLine(out, "DY", two(FDy));
    AppendPropLine(out, "Region", RectFToPropText(FRegion));
    AppendPropLine(out, "Flip", PropBoolToText(FFlip));
    AppendPropLine(out, "Return", PropBoolToText(FReturn));
    AppendPropLine(out, "MaxCount", num(FMaxCount));
    AppendPropLine(out, "MaxItems", num(FMaxItems));
    AppendPropLine(out, "Located", PropBoolToText(FLocated));
    AppendPropLine(out, "StartFrame", num(FStartFrame));
    AppendPropLine(out, "EndFrame", num(FEndFrame));
    AppendPropLine(out, "LoopCount", num(FLoopCount));
    AppendPropLine(out, "AutoDie", PropBoolToText(FAutoDie));
    AppendPropLine(out, "Relative", PropBoolToText(FRelativePos));
    AppendPropLine(out, "AutoMove", PropBoolToText(FAutoMove));
    AppendPropLine(out, "Step", num(FStep));
    AppendPropLine(out, "Turbulent", PropBoolToText(FTurbulent));
    AppendPropLine(out, "Freq", two(FFreq));
    AppendPropLine(out, "Amplify", two(FAmplifier));
    AppendPropLine(out, "SourceFrame", num(FSourceFrame));
    for (int i = 1; i <= FMaxItems; ++i) {
        const TFrameItem* item = Item(i);
        // MaxItems can be larger than the list until SyncItemCount has run; the items that exist
        // are written and the loop ends.
        if (!item) break;
        AppendPropLine(out, "Item",
                       QStringLiteral("%1,%2,%3,%4,%5,%6,%7,")
                           .arg(item->fiFrame)
                           .arg(item->fiInterval)
                           .arg(two(item->fiX), two(item->fiY), two(item->fiAngle), two(item->fiScaleX),
                                two(item->fiScaleY)));
    }
    for (const auto& pose : FPoses)
        AppendPropLine(out, "Pose",
                       // One pass, so a "%1" in the name stays as it is.
                       QStringLiteral("%1,%2,%3,%4,%5,%6,%7,")
                           .arg(pose->FName, num(pose->FStart), num(pose->FEnd), num(pose->FLoopCount),
                                PropBoolToText(pose->FReturn), PropBoolToText(pose->FFlipX),
                                PropBoolToText(pose->FFlipY)));
    return out;
}

void TXQObjSpriteEx::SetPropText(const QString& Key, const QString& Value)
{
    auto f = [&Value](double Default) { return float(PropTextToFloat(Value, Default)); };
    auto i = [&Value]() { return PropTextToInt(Value, 0); };
    const bool b = PropTextToBool(Value);
    if (Key == u"AlphaSens") // not the posed sprite's: its hit test always looks at the pixel
        TXQObjBase::SetPropText(Key, Value);
    else if (ReadTransformKey(Key, Value))
        return;
    else if (Key == u"DX")
        FDx = f(0);
    else if (Key == u"DY")
        FDy = f(0);
    else if (Key == u"Region")
        FRegion = PropTextToRectSides(Value);
    else if (Key == u"Flip")
        FFlip = b;
    else if (Key == u"Return")
        FReturn = b;
    else if (Key == u"MaxCount")
        FMaxCount = ToInt16(i());
    else if (Key == u"MaxItems")
        FMaxItems = ToInt16(i());
    else if (Key == u"Located")
        FLocated = b;
    else if (Key == u"StartFrame")
        FStartFrame = i();
    else if (Key == u"EndFrame")
        FEndFrame = i();
    else if (Key == u"LoopCount")
        FLoopCount = ToInt16(i());
    else if (Key == u"AutoDie")
        FAutoDie = b;
    else if (Key == u"Relative")
        FRelativePos = b;
    else if (Key == u"AutoMove")
        FAutoMove = b;
    else if (Key == u"Step")
        FStep = PropTextToInt(Value, 1);
    else if (Key == u"Turbulent")
        FTurbulent = b;
    else if (Key == u"Freq")
        SetFrequency(f(2));
    else if (Key == u"Amplify")
        SetAmplify(f(2));
    else if (Key == u"SourceFrame")
        FSourceFrame = i();
    else if (Key == u"Item") {
        // The written form ends with a comma, which gives an empty eighth part here; it is
        // ignored.
        const QStringList p = Value.split(QLatin1Char(','));
        if (p.size() < 4) return;
        auto item = std::make_unique<TFrameItem>();
        item->fiFrame = ToInt16(PropTextToInt(p[0], 0));
        // Text that is not a number reads as 0 and is dropped with it.
        if (item->fiFrame < 1) return;
        item->fiInterval = ToInt16(PropTextToInt(p[1], 0));
        item->fiX = float(PropTextToFloat(p[2], 0));
        item->fiY = float(PropTextToFloat(p[3], 0));
        if (p.size() > 4) item->fiAngle = float(PropTextToFloat(p[4], 0));
        if (p.size() > 5) item->fiScaleX = float(PropTextToFloat(p[5], 1));
        if (p.size() > 6) item->fiScaleY = float(PropTextToFloat(p[6], 1));
        // Items are added in the order read and are not checked against FMaxItems; Changed later
        // cuts or fills the list to that count. Reading the same text twice would add the items
        // twice.
        FFrames.push_back(std::move(item));
    } else if (Key == u"Pose") {
        if (Value.isEmpty()) return;
        const QStringList p = Value.split(QLatin1Char(','));
        auto pose = std::make_unique<TXQSpritePose>(p[0]);
        // Missing parts keep the defaults of the pose class, so a pose with just a name plays item
        // 1 endlessly with return on. A loop part that is there but is not a number gives 1
        // instead.
        if (p.size() > 1) pose->FStart = PropTextToInt(p[1], 1);
        if (p.size() > 2) pose->FEnd = PropTextToInt(p[2], 1);
        if (p.size() > 3) pose->FLoopCount = PropTextToInt(p[3], 1);
        if (p.size() > 4) pose->FReturn = PropTextToBool(p[4]);
        if (p.size() > 5) pose->FFlipX = PropTextToBool(p[5]);
        if (p.size() > 6) pose->FFlipY = PropTextToBool(p[6]);
        FPoses.push_back(std::move(pose));
    } else
        TXQObjBase::SetPropText(Key, Value);
}

void TXQObjSpriteEx::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    const bool on = IValue != 0;
    const float v = float(IValue);
    switch (pn) {
    case pnDX: FDx = v; break;
    case pnDY: FDy = v; break;
    case pnRegionLeft:
    case pnRegionTop:
    case pnRegionRight:
    // The side is found by subtraction, so the four region ids must stay consecutive and in the
    // order SetSide expects.
    case pnRegionBottom: FRegion.SetSide(pn - pnRegionLeft, IValue); break;
    case pnFlip: SetFlip(on); break;
    case pnReturn: SetReturn(on); break;
    case pnMaxFrames: SetMaxFrames(RoundInt(IValue)); break;
    // Scripted changes go through the setters, unlike stored text, so they are held in range and
    // clear the pose name.
    case pnPlayFrom: SetPlayFrom(RoundInt(IValue)); break;
    case pnPlayTo: SetPlayTo(RoundInt(IValue)); break;
    case pnLoopCount: SetLoopCount(RoundInt(IValue)); break;
    case pnAutoDie: FAutoDie = on; break;
    case pnPose: SetPose(SValue); break;
    // This is the index in the timeline, not the picture frame, and it runs the frame change
    // macro.
    case pnFrame: SetItemIndex(RoundInt(IValue)); break;
    case pnCount: SetMaxItems(RoundInt(IValue)); break;
    case pnRelativePos: FRelativePos = on; break;
    case pnTurbulence: FTurbulent = on; break;
    case pnLocated: FLocated = on; break;
    case pnStep: SetStep(RoundInt(IValue)); break;
    case pnAutoMove: SetAutoMove(on); break;
    case pnFrequency: SetFrequency(v); break;
    case pnAmplify: SetAmplify(v); break;
    case pnMoving: SetMoving(on); break;
    case pnSourceFrame: SetSourceFrame(RoundInt(IValue)); break;
    // Goes straight to the object base, past TXQScaledObject; GetValue takes the same way, so both
    // sides use the same value.
    case pnAlphaSensitive: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    default: TXQScaledObject::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjSpriteEx::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnDX: Value = FDx; break;
    case pnDY: Value = FDy; break;
    case pnRegionLeft: Value = FRegion.left(); break;
    case pnRegionTop: Value = FRegion.top(); break;
    case pnRegionRight: Value = FRegion.right(); break;
    case pnRegionBottom: Value = FRegion.bottom(); break;
    case pnFlip: Value = FFlip; break;
    case pnReturn: Value = FReturn; break;
    case pnMaxFrames: Value = FMaxCount; break;
    case pnPlayFrom: Value = FStartFrame; break;
    case pnPlayTo: Value = FEndFrame; break;
    case pnLoopCount: Value = FLoopCount; break;
    case pnAutoDie: Value = FAutoDie; break;
    case pnPose:
        Value = 0;
        SValue = FCurrentPose;
        // Returns at once, as the shared ending below clears the string and reports a number.
        return vkString;
    case pnFrame: Value = FCount; break;
    case pnCount: Value = FMaxItems; break;
    case pnRelativePos: Value = FRelativePos; break;
    case pnTurbulence: Value = FTurbulent; break;
    case pnLocated: Value = FLocated; break;
    case pnStep: Value = FStep; break;
    case pnAutoMove: Value = FAutoMove; break;
    case pnFrequency: Value = FFreq; break;
    case pnAmplify: Value = FAmplifier; break;
    case pnMoving: Value = Moving(); break;
    case pnSourceFrame: Value = FSourceFrame; break;
    case pnAlphaSensitive: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    default: return TXQScaledObject::GetValue(pn, Value, SValue, retObj);
    }
    SValue.clear();
    return vkNumber;
}

void TXQObjSpriteEx::GetPropsToList(TPropertyList& List)
{
    // Starts from the object base's list, not the scaled object's, which is why the angle, scale
    // and center ids are added by hand below. An id handled in SetValue and GetValue is not listed
    // by itself; it has to be added here too.
    TXQObjBase::GetPropsToList(List);
    for (uint16_t id : std::initializer_list<uint16_t>{pnMaxFrames, pnPlayFrom, pnPlayTo, pnLoopCount, pnAutoDie, pnDX, pnDY, pnRegionLeft,
                        pnRegionTop, pnRegionRight, pnRegionBottom, pnFlip, pnReturn, pnFrame, pnRelativePos,
                        pnAngle, pnScaleX, pnScaleY, pnProportional, pnCenterX, pnCenterY, pnPose, pnAutoMove,
                        pnStep, pnTurbulence, pnFrequency, pnAmplify, pnMoving, pnTransChilds, pnSourceFrame})
        AddPropertyToList(List, id);
}

void RegisterSpriteExObject()
{
    // The number must be the one the constructor and CopyFrom put in FStyle, as it ties a sprite
    // to this kind.
    RegisterSceneObjectKind(TXQObjSpriteEx::SpriteExStyle, SceneObjectKindOf<TXQObjSpriteEx>("TXQObjSpriteEx", true));
}

} // namespace pimoli
