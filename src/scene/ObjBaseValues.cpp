// The scene object's scripting properties: values read and written by id and the ids it lists.
#include "scene/ObjBase.h"
#include "scene/ObjBaseInternal.h"

#include "scene/Scene.h"

#include <algorithm>
#include <cmath>

namespace pimoli {

using namespace objbase;

namespace {

// Rounds to a whole colour value and limits it to 0 through 0xFFFFFFFF before the cast, since
// converting a double outside the target's range is undefined. Under the default rounding mode
// halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -7 gives 0 and 1e12 gives 0xFFFFFFFF.
TColor RoundToColor(double Value)
{
    // NaN fails both range comparisons below, so without this test it would reach the cast.
    if (std::isnan(Value)) return 0;
    const double r = std::nearbyint(Value);
    if (r <= 0) return 0;
    if (r >= 4294967295.0) return 0xFFFFFFFFu;
    return TColor(r);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Scripting properties

void TXQObjBase::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    // Switches test the raw number, not the rounded one: 0.3 and -1 both count as on, and only
    // zero is off.
    const bool on = IValue != 0;
    switch (pn) {
    case pnInfo: SetInfo(SValue); break;
    // The level is kept in 16 bits, so a number beyond that range wraps: 40000 is stored as
    // -25536.
    case pnLevel: FLevel = int16_t(RoundInt(IValue)); break;
    case pnCollision:
        FCollide = on;
        // Writing the switch forgets an earlier hit whichever way it is set, even when its value
        // does not change.
        FHasCollided = false;
        break;
    case pnActive: SetActive(on); break;
    case pnXPos: SetXPos(float(IValue)); break;
    case pnYPos: SetYPos(float(IValue)); break;
    case pnWidth: SetWidth(RoundInt(IValue)); break;
    case pnHeight: SetHeight(RoundInt(IValue)); break;
    case pnVisible: SetVisible(on); break;
    case pnOriginX: SetOriginX(RoundInt(IValue)); break;
    case pnOriginY: SetOriginY(RoundInt(IValue)); break;
    case pnFlipX: SetFlipX(RoundInt(IValue)); break;
    case pnFlipY: SetFlipY(RoundInt(IValue)); break;
    case pnOpacity: SetTransparent(RoundInt(IValue)); break;
    case pnCanFloat:
        FFloatWhenClick = on;
        // Floating on click excludes being a container and ignoring clicks, so turning it on drops
        // both flags. Turning it off does not bring them back.
        if (on) {
            FIgnoreClick = false;
            FContainer = false;
        }
        if (FParent) FParent->ResetCursor();
        break;
    case pnSensitive: SetSensitive(on); break;
    // The number and the object are stored together. A write with a null object therefore also
    // drops the earlier one, and GetValue goes back to reporting the number.
    case pnTag:
        FTag = RoundInt(IValue);
        FObjTag = ObjValue;
        break;
    case pnEnableClickEvent:
        EnableClickEvent = on;
        if (on) FIgnoreClick = false;
        break;
    case pnEnableCollideEvent: EnableCollideEvent = on; break;
    case pnEnableEndEvent: EnableEndEvent = on; break;
    // Stores the coordinate directly, without going through SetXPos as pnXPos does. Both ids read
    // back the same Fx.
    case pnFX: Fx = float(IValue); break;
    case pnFY: Fy = float(IValue); break;
    case pnContainer:
        FContainer = on;
        // The other half of the exclusion under pnCanFloat: an object that becomes a container
        // stops floating on click.
        if (on) FFloatWhenClick = false;
        break;
    case pnParent: SetParentObjName(SValue); break;
    case pnName: FName = SValue; break;
    case pnStore1:
        FStore1 = float(IValue);
        FObjStore1 = ObjValue;
        break;
    case pnStore2:
        FStore2 = float(IValue);
        FObjStore2 = ObjValue;
        break;
    case pnShowHottrack: FShowHotrack = on; break;
    case pnHotCursor: FHotCursor = int16_t(RoundInt(IValue)); break;
    case pnHottrackColor: FHottrackColor = RoundToColor(IValue); break;
    case pnIgnoreClick: SetIgnoreClick(on); break;
    case pnLocked: FLocked = on; break;
    case pnPathMoving: SetPathMoving(on); break;
    // Each of the four drag ids moves one edge and leaves the opposite edge where it is, so they
    // can be written in any order.
    case pnDragLeft: FDragRegion.setLeft(float(IValue)); break;
    case pnDragTop: FDragRegion.setTop(float(IValue)); break;
    case pnDragRight: FDragRegion.setRight(float(IValue)); break;
    case pnDragBottom: FDragRegion.setBottom(float(IValue)); break;
    case pnAutoMoveFront: FAutoToFront = on; break;
    case pnPathIndex: SetPathIndex(RoundInt(IValue)); break;
    case pnTagFloat: FTagFloat = IValue; break;
    case pnNegCollide: FNegCollide = on; break;
    case pnCollidedObj: SetCollideObjName(SValue); break;
    case pnOwnTransform: FOwnTransform = on; break;
    case pnAutoDragDrop: FAutoDragDrop = on; break;
    case pnFloatID: FFloatID = RoundInt(IValue); break;
    case pnDragOrgX: FOrgPos.setX(float(IValue)); break;
    case pnDragOrgY: FOrgPos.setY(float(IValue)); break;
    case pnContainerName: SetContainerName(SValue); break;
    case pnDropName: SetDropName(SValue); break;
    case pnTagString: FTagString = SValue; break;
    // Ids that only GetValue answers, such as pnMouseIn, pnStyle or pnAbsX, end here too, so
    // writing them changes nothing.
    default: break;
    }
}

// The returned kind tells the caller which output holds the answer. The number and the text are
// reset on entry, but retObj is assigned only when the kind is vkObject, so it must not be read
// for the other kinds.
uint8_t TXQObjBase::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    Value = 0;
    SValue.clear();
    auto number = [&Value](double v) {
        Value = v;
        return vkNumber;
    };
    auto text = [&SValue](const QString& v) {
        SValue = v;
        return vkString;
    };
    auto object = [&retObj](TObject* v) {
        retObj = v;
        return vkObject;
    };
    switch (pn) {
    case pnInfo: return text(FTextID);
    case pnLevel: return number(FLevel);
    case pnCollision: return number(FCollide);
    case pnActive: return number(FActive);
    case pnXPos: return number(Fx);
    case pnYPos: return number(Fy);
    case pnWidth: return number(FWidth);
    case pnHeight: return number(FHeight);
    case pnVisible: return number(FEnabled);
    case pnOriginX: return number(FOriginX);
    case pnOriginY: return number(FOriginY);
    case pnFlipX: return number(FFlipX);
    case pnFlipY: return number(FFlipY);
    case pnOpacity: return number(FTrans);
    case pnCanFloat: return number(FFloatWhenClick);
    case pnSensitive: return number(FSensitive);
    // A stored object hides the number: after a write of 7 with an object, this reports the object
    // and not 7. pnStore1 and pnStore2 follow the same rule.
    case pnTag: return FObjTag ? object(FObjTag) : number(FTag);
    case pnMousePressed: return number(FLeftDown);
    case pnMouseIn: return number(FMouseIn);
    case pnFX: return number(Fx);
    case pnFY: return number(Fy);
    case pnDibID: return number(FID);
    case pnContainer: return number(FContainer);
    case pnParent: return text(FParentName);
    case pnName: return text(FName);
    case pnStore1: return FObjStore1 ? object(FObjStore1) : number(FStore1);
    case pnStore2: return FObjStore2 ? object(FObjStore2) : number(FStore2);
    case pnSounding: return number(FSounding);
    // Without a parent there is no view to compare with, so the answer is 0. Otherwise only the
    // fact of an overlap counts, and the overlapping area itself is discarded.
    case pnIsInView: {
        if (!FParent) return number(0);
        const QRect& v = FParent->VisibleBounds();
        QRectF overlap;
        return number(Overlap(ObjRect(), QRectF(v.x(), v.y(), v.width(), v.height()), overlap) ? 1 : 0);
    }
    case pnShowHottrack: return number(FShowHotrack);
    case pnHotCursor: return number(FHotCursor);
    case pnStyle: return number(FStyle);
    case pnHottrackColor: return number(FHottrackColor);
    case pnIgnoreClick: return number(FIgnoreClick);
    case pnLocked: return number(FLocked);
    case pnPathMoving: return number(FPathMoving);
    case pnDragLeft: return number(FDragRegion.left());
    case pnDragTop: return number(FDragRegion.top());
    case pnDragRight: return number(FDragRegion.right());
    case pnDragBottom: return number(FDragRegion.bottom());
    case pnAutoMoveFront: return number(FAutoToFront);
    // FPathObj is used without a null test here, under pnPathIndex and in SetPathMoving, so it has
    // to exist before any of them runs.
    case pnPathPointCount: return number(FPathObj->MaxPoint());
    case pnPathIndex: return number(FPathObj->Index());
    case pnTagFloat: return number(FTagFloat);
    case pnAbsX: return number(FLocalRect.left());
    case pnAbsY: return number(FLocalRect.top());
    case pnNegCollide: return number(FNegCollide);
    case pnCollidedObj: return text(FWillCollideObjName);
    case pnAbsVisible: return number(GetObjectVisible());
    case pnOwnTransform: return number(FOwnTransform);
    case pnAutoDragDrop: return number(FAutoDragDrop);
    case pnFloatID: return number(FFloatID);
    case pnDragOrgX: return number(FOrgPos.x());
    case pnDragOrgY: return number(FOrgPos.y());
    // One field, FDragDropName, serves two ids, and FContainer decides which one shows it. With
    // "box" stored, a container reports an empty container name and the drop name "box"; any other
    // object reports the reverse.
    case pnContainerName: return text(FContainer ? QString() : FDragDropName);
    case pnDropName: return text(FContainer ? FDragDropName : QString());
    case pnTagString: return text(FTagString);
    default: return vkNumber; // unknown here: the number 0
    }
}

void TXQObjBase::GetPropsToList(TPropertyList& List)
{
    static constexpr uint16_t Listed[] = {
        200, 121, 135, 134, 1,   2,   3,   402, 403, 4,   199, 5,   6,   119, 120, 380, 381, 7,   8,
        9,   404, 10,  11,  12,  13,  14,  15,  16,  82,  378, 438, 100, 132, 157, 158, 116, 117, 118,
        177, 183, 101, 198, 203, 210, 219, 362, 363, 349, 350, 351, 352, 426, 427, 428, 429, 430, 431,
    };
    // The ids are passed on in the order of the table, which is not numeric, so sorting the table
    // would change the order in which they are added.
    for (uint16_t id : Listed) AddPropertyToList(List, id);
}

// A changed value only switches the flag, and switching off also empties the path. Repeating the
// current value instead checks the state against the points: with none the flag drops to false,
// otherwise the index is brought back into range.
void TXQObjBase::SetPathMoving(bool Value)
{
    if (Value != FPathMoving) {
        FPathMoving = Value;
        if (!Value) FPathObj->Clear();
        return;
    }
    const int count = FPathObj->MaxPoint();
    // The empty path has to be handled apart, because std::clamp is undefined when its upper
    // bound, here -1, lies below the lower one. With 5 points an index of 9 becomes 4.
    if (count == 0)
        FPathMoving = false;
    else
        FPathObj->SetIndex(std::clamp(FPathObj->Index(), 0, count - 1));
}

void TXQObjBase::SetCollideObjName(const QString& Name)
{
    // A name that matches the stored one ends here, so repeating it does not search for the object
    // again.
    if (MacroSameText(Name, FWillCollideObjName)) return;
    FWillCollideObjName = Name;
    // The search needs a parent and is skipped while that parent is designing; in those cases only
    // the name is recorded.
    if (!Name.isEmpty() && FParent && !FParent->Designing) FWillCollideObj = FParent->GetObjectName(Name);
}

} // namespace pimoli
