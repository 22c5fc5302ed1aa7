// The sprite object: frame play with its end rules, the per-step work, stored and scripted forms,
// drawing and hit tests.
#include "objects/motion/Sprite.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <utility>

namespace pimoli {

using namespace spriteprop;

namespace {

// Plays a range of picture frames and moves the sprite, one logic step per Action call. Action
// counts FSpeedCount down, turns or moves the sprite, and on reaching zero steps FCount by
// FDCount; ChangeFrame then wraps or reverses at the ends and counts loops. StartRange sets the
// order and direction of the range, and must run after the bounds change for a backward range to
// play. Frame numbers are 1-based in the fields and become 0-based when passed on for drawing and
// hit tests. The size is derived from the picture, so it has to be refreshed before the local
// bounds.
int16_t ToInt16(int Value)
{
    // Holds the value at the 16-bit limits: 40000 becomes 32767, where a plain cast would give
    // -25536.
    return int16_t(std::clamp<int>(Value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

} // namespace

TXQObjSprite::TXQObjSprite() : TXQMotion(true, 0.01f)
{
    FStyle = SpriteStyle;
    // Set directly, not through SetActive, so no range is started during construction; BeforePlay
    // does that later.
    FActive = true;
    FRegion = QRectF(0, 0, 320, 200);
}

std::unique_ptr<TXQObjBase> TXQObjSprite::NewInstance() const { return std::make_unique<TXQObjSprite>(); }

void TXQObjSprite::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    const auto* src = dynamic_cast<const TXQObjSprite*>(AObj);
    // An object of another kind makes the cast null, and then only the base part is copied.
    if (!src || src == this) return;
    CopyTransformFrom(src);
    CopyMotionFrom(src);
    FSourceFrame = src->FSourceFrame;
    FReturn = src->FReturn;
    FDCount = src->FDCount;
    FMaxCount = src->FMaxCount;
    FSpeed = src->FSpeed;
    FStartFrame = src->FStartFrame;
    FStandFrameStr = src->FStandFrameStr;
    FStandFrames = src->FStandFrames;
    FEndFrame = src->FEndFrame;
    FLoopCount = src->FLoopCount;
    FMoveByFrame = src->FMoveByFrame;
    FAutoDie = src->FAutoDie;
    FLoop = 0;
    // FMaxCount and FSourceFrame must already be copied, since the size is worked out from them.
    // ClampToFrames needs FMaxCount as well, and the bounds need the final size and transform. The
    // copy begins at its first frame, not at the source's current one.
    UpdateSizeFromPicture();
    FCount = ClampToFrames(FStartFrame);
    macroUserName = QStringLiteral("OnFrameChange");
    UpdateLocalRect();
    if (FAutoMove) NewAutoTarget();
}

// ---------------------------------------------------------------------------------------------
// Frames

int16_t TXQObjSprite::ClampToFrames(int Value) const { return ToInt16(std::clamp(Value, 1, std::max<int>(FMaxCount, 1))); }

bool TXQObjSprite::IsStandFrame(int Frame) const
{
    return std::find(FStandFrames.begin(), FStandFrames.end(), Frame) != FStandFrames.end();
}

void TXQObjSprite::ResetCurrentFrame(int Value)
{
    // The value is held to 16 bits but not to the play range. Action passes a number one past the
    // end and leaves ChangeFrame to bring it back, so with frames 1 to 4 wrapping forward the
    // frame event runs for 4 to 5 and then for 5 to 1.
    const int16_t v = ToInt16(Value);
    if (v == FCount) return;
    const int16_t old = FCount;
    // Stored before the event, so a macro that asks for the current frame gets the new one.
    FCount = v;
    FrameChanged(old, v);
    // On a stand frame Action skips MoveOneStep, so the sprite stays in place until a frame
    // outside the list comes up.
    FCanMove = !IsStandFrame(v);
}

void TXQObjSprite::EndPlay()
{
    // The sprite is already inactive when DoEnd runs, so a restart made there is not switched off
    // again here.
    SetActive(false);
    DoEnd();
    if (FAutoDie) Die();
}

void TXQObjSprite::ChangeFrame()
{
    if (FStartFrame < 1) FStartFrame = 1;
    if (FReturn) {
        // Going past the top returns to the end frame and reverses, so the end frames last two
        // periods: a range of 1 to 4 shows 1, 2, 3, 4, 4, 3, 2, 1, 1, 2.
        if (FCount > FEndFrame) {
            ResetCurrentFrame(FEndFrame);
            FDCount = int16_t(-FDCount);
        }
        if (FCount < FStartFrame) {
            ResetCurrentFrame(FStartFrame);
            FDCount = int16_t(-FDCount);
            // In ping-pong play a loop is counted only at the bottom. FLoop starts at 1, so with
            // FLoopCount 2 the first return makes it 2 and play goes on, and the second makes it 3
            // and ends it. A count of 0 or less never ends the play.
            if (FLoopCount > 0 && ++FLoop > FLoopCount) EndPlay();
        }
        return;
    }
    // Kept in a local because ResetCurrentFrame runs the frame macro, and the lines after it must
    // use the direction that reached the end.
    const bool forward = FDCount > 0;
    if (forward ? FCount <= FEndFrame : FCount >= FStartFrame) return;
    ResetCurrentFrame(forward ? FStartFrame : FEndFrame);
    if (FLoopCount > 0 && ++FLoop > FLoopCount) {
        // The wrap has already happened when the last loop is noticed, so the frame is put back to
        // the one the play should rest on. For a single forward loop of 1 to 4 the frame goes 5,
        // 1, 4, with an event for each change.
        ResetCurrentFrame(forward ? FEndFrame : FStartFrame);
        EndPlay();
    }
}

// Plays the range from its first frame: down from the top when it was given backwards.
void TXQObjSprite::StartRange()
{
    FStartFrame = std::max<int16_t>(FStartFrame, 1);
    FEndFrame = std::max<int16_t>(FEndFrame, 1);
    // Leaves the start at or below the end, which ChangeFrame relies on. A range from 8 to 3 is
    // stored as 3 to 8, with frame 8 current and a step of -1, so PlayFrom then reads 3.
    if (FStartFrame > FEndFrame) {
        std::swap(FStartFrame, FEndFrame);
        ResetCurrentFrame(FEndFrame);
        FDCount = -1;
    } else {
        ResetCurrentFrame(FStartFrame);
        FDCount = 1;
    }
}

void TXQObjSprite::SetActive(bool Value)
{
    TXQObjBase::SetActive(Value);
    // Tests the state the base call left behind. Activating a sprite that is already playing also
    // restarts its range and its loop count.
    if (!FActive) return;
    StartRange();
    FLoop = 1;
    FSpeedCount = FSpeed;
    if (FAutoMove) NewAutoTarget();
}

void TXQObjSprite::Reset()
{
    // Both bounds are held to the frame count first, because StartRange enforces only the lower
    // limit of 1.
    FStartFrame = ClampToFrames(FStartFrame);
    FEndFrame = ClampToFrames(FEndFrame);
    StartRange();
    // Zero makes the next Action change the frame at once, where SetActive waits a full FSpeed
    // period. FLoop is left alone, so loops already counted still count.
    FSpeedCount = 0;
    if (FParent) FParent->NeedDrawNow = true;
}

void TXQObjSprite::PlayFrames(int Start, int Stop)
{
    // A start of 0 or less means the current frame, and a stop of 0 or less means frame 1. At
    // frame 5, a call with 0 and 0 plays down from 5 to 1. An inactive sprite stays inactive.
    SetPlayFrom(Start > 0 ? Start : FCount);
    SetPlayTo(Stop > 0 ? Stop : 1);
    Reset();
}

void TXQObjSprite::PlayFramesEx(int Start, int Stop)
{
    // Within a frame set the numbers count from its first frame; a start of 0 or less still
    // plays from the current frame.
    if (FSourceFrame > 0) {
        // 64-bit, then held to the int range: script numbers may be anywhere in it.
        const auto counted = [this](int N) { return int(std::min<int64_t>(int64_t(N) + FSourceFrame - 1, std::numeric_limits<int>::max())); };
        // Replaced before the offset is added, so a missing stop means the first frame of the set.
        // With FSourceFrame 10, frames 1 to 5 become 10 to 14. A start of 0 or less gets no
        // offset, since FCount already counts from the picture's first frame.
        if (Stop <= 0) Stop = 1;
        if (Start > 0) Start = counted(Start);
        Stop = counted(Stop);
    }
    PlayFrames(Start, Stop);
}

int16_t TXQObjSprite::NextFrame() const
{
    // Action lowers the counter before testing it, so a count of 1 already means that the next
    // step changes the frame.
    if (!FActive || FSpeedCount > 1) return -1;
    const int next = FCount + FDCount;
    // Clamping gives the same frame as the turn in ChangeFrame: at the top of 1 to 4 the answer is
    // 4 again. The inner max keeps the limits valid for std::clamp while the bounds are still
    // stored backwards.
    if (FReturn) return ToInt16(std::clamp<int>(next, FStartFrame, std::max(FStartFrame, FEndFrame)));
    if (FDCount > 0) return next > FEndFrame ? FStartFrame : ToInt16(next);
    return next < FStartFrame ? FEndFrame : ToInt16(next);
}

void TXQObjSprite::SetMaxFrames(int Value)
{
    if (FDib && FDib->FrameCount() > 0)
        FMaxCount = ToInt16(FDib->FrameCount());
    else
        FMaxCount = ToInt16(std::max(Value, 1));
}

void TXQObjSprite::SetPlayFrom(int Value)
{
    // Only the bound changes. The two bounds may stand in reverse order until Reset or SetActive
    // sorts them and sets the direction.
    if (Value != FStartFrame) FStartFrame = ClampToFrames(Value);
}

void TXQObjSprite::SetPlayTo(int Value)
{
    if (Value != FEndFrame) FEndFrame = ClampToFrames(Value);
}

void TXQObjSprite::SetSpeed(int Value) { FSpeed = ToInt16(std::max(Value, 1)); }

void TXQObjSprite::SetLoopCount(int Value) { FLoopCount = ToInt16(Value); }

void TXQObjSprite::SetSourceFrame(int Value)
{
    if (Value == FSourceFrame || Value < 0) return;
    // Without a picture or a frame list the limit is 0, so the only change accepted is back to 0.
    if (Value > (FDib ? FDib->FrameCount() : 0)) return;
    FSourceFrame = Value;
    UpdateSizeFromPicture();
    UpdateLocalRect();
    // Assigned directly, so no frame event runs. A value of 0 returns to the sheet's cell size and
    // keeps the current frame.
    if (Value > 0) FCount = ClampToFrames(Value);
}

void TXQObjSprite::SetStandFrames(const QString& Value)
{
    FStandFrames.clear();
    FStandFrameStr.clear();
    for (const QString& part : Value.split(QLatin1Char(','))) {
        const int n = PropTextToInt(MacroTrim(part), 0);
        // Empty parts fall back to 0 and are dropped here, including the one after the trailing
        // comma of the stored text. With 8 frames, "3,,9" leaves "3,". FMaxCount has to be known
        // by now.
        if (n < 1 || n > FMaxCount) continue;
        FStandFrames.push_back(n);
        FStandFrameStr += QString::number(n) + QLatin1Char(',');
    }
    FCanMove = !IsStandFrame(FCount);
}

void TXQObjSprite::UpdateSizeFromPicture()
{
    if (!FDib) return;
    const int frames = FDib->FrameCount();
    // No frame list: the picture is a strip, and integer division gives the cell width, so 320
    // pixels in 5 frames make 64. The height is left as it is.
    if (frames == 0) {
        FWidth = FDib->Width() / std::max<int>(FMaxCount, 1);
        return;
    }
    // Anything outside the frame list, including the -1 stored for unreadable text, falls back to
    // the sheet's cell size.
    if (FSourceFrame <= 0 || FSourceFrame > frames) {
        FWidth = FDib->FrameWidth();
        FHeight = FDib->FrameHeight();
    } else if (const TDexFrameItem* item = FDib->GetFrameInfo(FSourceFrame - 1)) {
        FWidth = item->OriginSize.width();
        FHeight = item->OriginSize.height();
    }
}

void TXQObjSprite::SetDibObject(TDibObject* Value)
{
    TXQObjBase::SetDibObject(Value);
    if (!FDib) return;
    // A frame list dictates the count and pulls the range down to fit. A strip keeps FMaxCount,
    // since its cell width is worked out from it.
    if (FDib->FrameCount() > 0) {
        FMaxCount = ToInt16(FDib->FrameCount());
        FStartFrame = std::min(FStartFrame, FMaxCount);
        FEndFrame = std::min(FEndFrame, FMaxCount);
    }
    UpdateSizeFromPicture();
    UpdateLocalRect();
}

void TXQObjSprite::UpdateChildCenters()
{
    // Refreshed first so that the base call works with the picture's current size.
    UpdateSizeFromPicture();
    TXQObjBase::UpdateChildCenters();
}

// ---------------------------------------------------------------------------------------------
// Positions set by scripts pick a new target while wandering

void TXQObjSprite::SetXPos(float Value)
{
    // The base call comes first, so the new position is in place when the next target is picked.
    TXQObjBase::SetXPos(Value);
    if (FAutoMove) NewAutoTarget();
}

void TXQObjSprite::SetYPos(float Value)
{
    TXQObjBase::SetYPos(Value);
    if (FAutoMove) NewAutoTarget();
}

void TXQObjSprite::SetPosition(float X, float Y)
{
    TXQObjBase::SetPosition(X, Y);
    if (FAutoMove) NewAutoTarget();
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

bool TXQObjSprite::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    // Keys arrive one at a time and are stored as they are, so size, current frame, stand state
    // and bounds are worked out once the whole record is in. This happens after a failed read too.
    UpdateSizeFromPicture();
    FCount = ClampToFrames(FStartFrame);
    FCanMove = !IsStandFrame(FCount);
    UpdateLocalRect();
    return ok;
}

QString TXQObjSprite::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    auto num = [](int v) { return QString::number(v); };
    AppendMoveLines(out);
    AppendPropLine(out, "AlphaSens", PropBoolToText(FAlphaSensitive));
    AppendFlipLines(out);
    AppendPropLine(out, "Return", PropBoolToText(FReturn));
    AppendPropLine(out, "MaxCount", num(FMaxCount));
    AppendPropLine(out, "Speed", num(FSpeed));
    AppendPropLine(out, "StartFrame", num(FStartFrame));
    AppendPropLine(out, "EndFrame", num(FEndFrame));
    AppendPropLine(out, "LoopCount", num(FLoopCount));
    AppendPropLine(out, "AutoDie", PropBoolToText(FAutoDie));
    AppendTransformLines(out);
    AppendAutoMoveLines(out);
    // Has to follow MaxCount, because on reading SetStandFrames drops numbers above the FMaxCount
    // it finds.
    AppendPropLine(out, "StandFrames", FStandFrameStr);
    AppendWaveLines(out);
    AppendPropLine(out, "Bouncing", PropBoolToText(FEnableBouncing));
    AppendPropLine(out, "MoveByFrame", PropBoolToText(FMoveByFrame));
    AppendPropLine(out, "SourceFrame", num(FSourceFrame));
    return out;
}

void TXQObjSprite::SetPropText(const QString& Key, const QString& Value)
{
    if (ReadMotionKey(Key, Value) || ReadTransformKey(Key, Value)) return;
    // Numbers are stored without the setters' limits. A Speed of 0 is kept, and Action then
    // changes the frame on each active step, as the counter falls to -1 at once.
    if (Key == u"Return")
        FReturn = PropTextToBool(Value);
    else if (Key == u"MaxCount")
        FMaxCount = ToInt16(std::max(PropTextToInt(Value, 0), 1));
    else if (Key == u"Speed")
        FSpeed = ToInt16(PropTextToInt(Value, 0));
    else if (Key == u"StartFrame")
        FStartFrame = ToInt16(PropTextToInt(Value, 0));
    else if (Key == u"EndFrame")
        FEndFrame = ToInt16(PropTextToInt(Value, 0));
    else if (Key == u"LoopCount")
        FLoopCount = ToInt16(PropTextToInt(Value, 0));
    else if (Key == u"AutoDie")
        FAutoDie = PropTextToBool(Value);
    else if (Key == u"StandFrames")
        SetStandFrames(Value);
    else if (Key == u"Bouncing")
        FEnableBouncing = PropTextToBool(Value);
    else if (Key == u"MoveByFrame")
        FMoveByFrame = PropTextToBool(Value);
    else if (Key == u"SourceFrame")
        FSourceFrame = PropTextToInt(Value, -1);
    else
        TXQObjBase::SetPropText(Key, Value);
}

void TXQObjSprite::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    if (SetMotionValue(pn, IValue)) return;
    const bool on = IValue != 0;
    switch (pn) {
    case pnReturn: FReturn = on; break;
    case pnSpeed: SetSpeed(RoundInt(IValue)); break;
    case pnMaxFrames: SetMaxFrames(RoundInt(IValue)); break;
    case pnPlayFrom: SetPlayFrom(RoundInt(IValue)); break;
    case pnPlayTo: SetPlayTo(RoundInt(IValue)); break;
    case pnLoopCount: SetLoopCount(RoundInt(IValue)); break;
    case pnAutoDie: FAutoDie = on; break;
    case pnFrame:
        // Goes around ResetCurrentFrame, so no frame event runs, and a frame macro that sets this
        // property does not start itself again.
        FCount = ClampToFrames(RoundInt(IValue));
        if (FParent) FParent->NeedDrawNow = true;
        break;
    case pnStandFrames: SetStandFrames(SValue); break;
    case pnBouncing: FEnableBouncing = on; break;
    case pnMoveByFrame: FMoveByFrame = on; break;
    case pnSourceFrame: SetSourceFrame(RoundInt(IValue)); break;
    default: TXQScaledObject::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjSprite::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    double v = 0;
    if (!GetMotionValue(pn, v)) {
        switch (pn) {
        case pnReturn: v = FReturn; break;
        case pnSpeed: v = FSpeed; break;
        case pnMaxFrames: v = FMaxCount; break;
        case pnPlayFrom: v = FStartFrame; break;
        case pnPlayTo: v = FEndFrame; break;
        case pnLoopCount: v = FLoopCount; break;
        case pnAutoDie: v = FAutoDie; break;
        case pnFrame: v = FCount; break;
        // Returns early because this value is text; the common ending would clear SValue and
        // report a number.
        case pnStandFrames:
            Value = 0;
            SValue = FStandFrameStr;
            return vkString;
        case pnBouncing: v = FEnableBouncing; break;
        case pnMoveByFrame: v = FMoveByFrame; break;
        case pnSourceFrame: v = FSourceFrame; break;
        default: return TXQScaledObject::GetValue(pn, Value, SValue, retObj);
        }
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjSprite::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (uint16_t id : {pnAlphaSensitive, pnDX, pnDY, pnRegionLeft, pnRegionTop, pnRegionRight, pnRegionBottom, pnFlip,
                        pnEnableFlipX, pnEnableFlipY, pnReturn, pnSpeed, pnMaxFrames, pnPlayFrom, pnPlayTo,
                        pnLoopCount, pnAutoDie, pnFrame, pnAngle, pnScaleX, pnScaleY, pnProportional, pnCenterX,
                        pnCenterY, pnAutoMove, pnAutoRotate, pnStep, pnStandFrames, pnTurbulence, pnFrequency,
                        pnAmplify, pnMoving, pnTransChilds, pnBouncing, pnMoveByFrame, pnSourceFrame})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Play cycle and drawing

void TXQObjSprite::BeforePlay()
{
    TXQObjBase::BeforePlay();
    // These starting values matter for an inactive sprite, because SetActive at the end returns
    // early for it. An active sprite has them set again there.
    FSpeedCount = FSpeed;
    FCount = FStartFrame;
    FLoop = 1;
    if (FTransformChildren) {
        // Also refreshes the sprite's own size, so it runs before the children are transformed.
        UpdateChildCenters();
        TransformChildren();
    }
    if (FAutoMove) NewAutoTarget();
    SetActive(FActive); // restarts the range
}

void TXQObjSprite::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled) return;
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (!FDib || !FActive) return;
    FSpeedCount = int16_t(std::max(FSpeedCount - 1, -32768)); // held, not wrapped, for a stored -32768
    // TurnStep stands first so that it runs on each active step, even on a stand frame, and a step
    // it takes replaces the move. With FMoveByFrame the sprite moves only on steps that also
    // change the frame.
    if (!TurnStep() && FCanMove && (!FMoveByFrame || FSpeedCount <= 0)) {
        const float oldX = Fx, oldY = Fy;
        MoveOneStep();
        if (Fx != oldX || (Fy != oldY && !FParentSetPos)) Moved(oldX, oldY, Fx, Fy);
    }
    if (FTransformChildren) ChangeFlipChildren();
    // With FSpeed 3 the counter goes 2, 1, 0 and the frame changes on every third step. It is
    // reloaded before ChangeFrame, so a counter set while the play ends is not overwritten.
    if (FSpeedCount <= 0) {
        ResetCurrentFrame(FCount + FDCount);
        FSpeedCount = FSpeed;
        ChangeFrame();
        FParentSetPos = false;
    }
}

void TXQObjSprite::Draw(TXQDibContext* ADib)
{
    if (!FEnabled) return;
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (!ADib || !FDib || FDib->IsEmpty()) return;
    const uint16_t opacity = uint16_t(std::clamp<int>(FTrans, 0, 100));
    if (FDib->FrameCount() == 0) {
        // The source offset picks the cell: frame 3 of a strip with 64-pixel cells starts at 128.
        ADib->DrawDib(FDib, QPointF(Fx, Fy), QPointF(qreal(FWidth) * (FCount - 1), 0), QSizeF(FWidth, FHeight),
                      QPointF(FFlipX, FFlipY), opacity);
        return;
    }
    // Taken again here because Action and Draw assign a reloaded picture to FDib directly, without
    // the update in SetDibObject.
    FMaxCount = ToInt16(FDib->FrameCount());
    DrawSheetFrame(ADib, FCount - 1);
}

bool TXQObjSprite::PtInObject(float X, float Y) { return HitsFrame(X, Y, FCount - 1, FMaxCount); }

// Takes a point relative to the sprite's position and turns it into a scene point: with Fx at 100,
// an X of 5 tests 105.
bool TXQObjSprite::IsSolidAt(float X, float Y) { return PtInObject(X + Fx, Y + Fy); }

// ---------------------------------------------------------------------------------------------

void RegisterSpriteObject()
{
    // The style byte here must stay the one the constructor puts in FStyle.
    RegisterSceneObjectKind(TXQObjSprite::SpriteStyle, SceneObjectKindOf<TXQObjSprite>("TXQObjSprite", true));
}

} // namespace pimoli
