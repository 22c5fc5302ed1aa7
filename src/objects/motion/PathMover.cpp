// The path mover object: collecting the moved objects, the movement steps, the point-key lookups,
// the stored and scripted forms.
#include "objects/motion/PathMover.h"

#include "canvas/KQZGraphs.h"
#include "objects/motion/ScaledObject.h"
#include "scene/Scene.h"
#include "scripting/Formulas.h"

#include <QStringList>
#include <algorithm>

namespace pimoli {

namespace {

// Property numbers that SetValue and GetValue switch on. pnAngle has a second use: MoveObject
// sends it to a moved object to turn it. pnCount, pnXPos and pnYPos are only read here; writing
// them falls through to the base class.
enum : uint16_t {
    pnXPos = 5, pnYPos = 6, pnReturn = 28, pnSpeed = 30, pnAngle = 125, pnItemIndex = 165, pnCount = 169,
    pnTurbulence = 193, pnEnableRotate = 223, pnStep = 251, pnFrequency = 360, pnAmplify = 361,
};

// Keeps the low eight bits, so 256 becomes 0 and -1 becomes 255.
uint8_t ToByte(int Value) { return uint8_t(Value); }

// The distance from the object's left edge to the point that rides on the path, in whole units: a
// width of 25 gives 12 for centre. Callers subtract it from the path's X. Unknown values count as
// left.
int HAlignOffset(const TPathObjectInfo& I, const TXQObjBase& O)
{
    switch (I.HAlign) {
    case 1: return O.Width() / 2;
    case 2: return O.Width();
    default: return 0;
    }
}

int VAlignOffset(const TPathObjectInfo& I, const TXQObjBase& O)
{
    switch (I.VAlign) {
    case 1: return O.Height() / 2;
    case 2: return O.Height();
    default: return 0;
    }
}

// The zero padding makes text order agree with number order for 0 to 9999: 7 becomes "0007" and
// sorts before "0012", where plain "7" would sort after "12".
QString SortKey(float Value) { return IntToStrZeroPad(RoundInt(Value), 4); }

} // namespace

// The deletion listener set on a moved object: it reaches the mover only while the mover lives.
struct TXQObjPathMover::TListener {
    // Watches the mover's FAlive without owning it, so a listener left on an object cannot keep
    // the mover's token alive.
    std::weak_ptr<TXQObjPathMover*> Mover;
    void operator()(TObject* Sender) const
    {
        if (const auto mover = Mover.lock()) (*mover)->ObjectDeleted(Sender);
    }
};

// The field order must match the "Source" branch of SetPropText. "Ball", relative, point by point,
// centre, bottom gives "Ball,1,0,1,2".
QString TPathObjectSource::ToString() const
{
    // One pass, so a "%1" in the name stays as it is.
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(ObjName, QString::number(PosStyle), QString::number(PathStyle), QString::number(HAlign),
             QString::number(VAlign));
}

// FAlive holds the mover's own address and has no other lasting owner, so every listener's weak
// pointer expires with the mover.
TXQObjPathMover::TXQObjPathMover() : FAlive(std::make_shared<TXQObjPathMover*>(this))
{
    FStyle = PathMoverStyle;
    FID = -1;
    macroUserName = QStringLiteral("OnMoveObject");
}

// FAlive is the last member declared and so the first destroyed: listeners stop reaching the mover
// before its lists go. Objects are unhooked in BeforeFree, not here.
TXQObjPathMover::~TXQObjPathMover() = default;

std::unique_ptr<TXQObjBase> TXQObjPathMover::NewInstance() const { return std::make_unique<TXQObjPathMover>(); }

void TXQObjPathMover::AddSource(const TPathObjectSource& Source)
{
    auto s = std::make_unique<TPathObjectSource>();
    s->Assign(Source);
    FObjNames.push_back(std::move(s));
}

// ---------------------------------------------------------------------------------------------
// Moved objects

void TXQObjPathMover::CollectObjects()
{
    // An empty path gives (0, 0) as the starting point.
    const QPointF p0 = Maximum() > 0 ? QPointF(FPath.GetItem(0)->X, FPath.GetItem(0)->Y) : QPointF();
    FObjs.clear();
    if (!FParent) return;
    for (const auto& source : FObjNames) {
        TXQObjBase* obj = FParent->GetObjectName(source->ObjName);
        // An object follows one mover at most; a listener whose mover is gone does not count.
        if (!obj) continue;
        // A listener of another type, or one whose mover lives, leaves the object alone. This
        // mover's own listener counts too, so a name listed twice yields one entry with the
        // settings of its first line.
        if (const TNotifyEvent& listener = obj->OnDeleted()) {
            const TListener* mine = listener.target<TListener>();
            if (!mine || !mine->Mover.expired()) continue;
        }
        obj->SetOnDeleted(TListener{FAlive});
        // FListened outlives the FObjs entries, so the object may be in it already; one entry is
        // enough for Unlisten.
        if (std::none_of(FListened.begin(), FListened.end(), [obj](const auto& r) { return r.Names(obj); }))
            FListened.emplace_back(obj);
        auto info = std::make_unique<TPathObjectInfo>();
        info->Obj = obj;
        // The place at collection time is the base for relative movement; later moves do not
        // change it.
        info->OrgX = RoundInt(obj->XPos());
        info->OrgY = RoundInt(obj->YPos());
        info->PosStyle = source->PosStyle;
        info->PathStyle = source->PathStyle;
        info->HAlign = source->HAlign;
        info->VAlign = source->VAlign;
        // Point 0 counts as the starting place, so the first step goes to point 1. On a path of
        // one point MoveObject clamps this to 0.
        info->Current = 1;
        info->currentPos = p0;
        info->Delta = 1;
        FObjs.push_back(std::move(info));
    }
}

// Runs from the deleted object's own notice. The entry in FObjs is emptied but not removed, so an
// Action loop in progress keeps its indexes and its reference to the entry.
void TXQObjPathMover::ObjectDeleted(TObject* Sender)
{
    for (const auto& info : FObjs)
        if (info->Obj.Address() == Sender) info->Obj.Reset();
    std::erase_if(FListened, [Sender](const auto& r) { return r.Address() == Sender; });
    // The names go too: the next collection finds none of them.
    FObjNames.clear();
}

// Works from FListened rather than FObjs, because a later collection may have dropped objects that
// still carry the listener. Those already gone resolve to null and are skipped.
void TXQObjPathMover::Unlisten()
{
    for (const auto& listened : FListened)
        if (TXQObjBase* obj = Resolve(listened)) obj->SetOnDeleted(nullptr);
    FListened.clear();
    for (const auto& info : FObjs) info->Obj.Reset();
}

void TXQObjPathMover::BeforeFree()
{
    TXQObjBase::BeforeFree();
    Unlisten();
}

// ---------------------------------------------------------------------------------------------
// Play

void TXQObjPathMover::BeforePlay()
{
    TXQObjBase::BeforePlay();
    CollectObjects();
    // Corrected before it is copied to the counter. A value of 0 or less set during play is not
    // corrected and makes every frame a step.
    if (FSpeed <= 0) FSpeed = 1;
    // A full count delays the first step: with Speed 3 the counter goes 2, 1, 0 and the objects
    // move in the third frame.
    FSpeedCount = FSpeed;
    BuildSortKeys();
}

// Each key carries its point's index as data, so the index survives the sorting. Later edits of
// the path do not reach these lists.
void TXQObjPathMover::BuildSortKeys()
{
    // Appended to what the lists hold, as a second play start finds them.
    for (int i = 0; i < Maximum(); ++i) {
        const TPathItem* p = FPath.GetItem(i);
        FSortX.AddData(SortKey(p->X), i);
        FSortY.AddData(SortKey(p->Y), i);
    }
    FSortX.Sort();
    FSortY.Sort();
}

int TXQObjPathMover::FindIndex(const TDataStringList& Keys, float Value)
{
    // On a miss, Find leaves the place where the key would be inserted, and one before it is the
    // greatest smaller key. With keys 0010, 0020, 0030, the value 24 gives place 2, then 1, which
    // is 0020; the value 5 gives 0, then -1, so no point. The result is the stored point index,
    // not the place in the list.
    int at = 0;
    if (!Keys.Find(SortKey(Value), at)) --at;
    return at >= 0 && at < Keys.Count() ? Keys.GetData(at) : -1;
}

int TXQObjPathMover::FindIndexByX(float Value) const { return FindIndex(FSortX, Value); }

int TXQObjPathMover::FindIndexByY(float Value) const { return FindIndex(FSortY, Value); }

// FActive is read after the base call has settled it. Activating sends every moved object back to
// point 1, even if the mover was active before.
void TXQObjPathMover::SetActive(bool Value)
{
    TXQObjBase::SetActive(Value);
    if (FActive)
        for (const auto& info : FObjs) info->Current = 1;
}

void TXQObjPathMover::Action(TXQDibContext* /*ADib*/)
{
    // The frame counter stands still too while the mover is off.
    if (!FEnabled || !FActive) return;
    if (--FSpeedCount > 0) return;
    // ChangePosition ignores scrolling, so the scene's position is added to each point instead. A
    // locked mover, or one without a scene, uses the path's coordinates as they are.
    FOrg = FLocked || !FParent ? QPointF() : QPointF(FParent->PositionX(), FParent->PositionY());
    // By index: a macro run by a step may not change the list, but the guard costs nothing.
    for (size_t i = 0; i < FObjs.size(); ++i) {
        TPathObjectInfo& info = *FObjs[i];
        // An object that left the scene without notice (freed with a container) is let go of.
        if (TXQObjBase* obj = Resolve(info.Obj); obj && obj->Visible() && obj->Active()) MoveObject(info, *obj);
    }
    // Reloaded after the steps, so a Speed set by a macro counts for the very next wait.
    FSpeedCount = FSpeed;
}

void TXQObjPathMover::MoveObject(TPathObjectInfo& I, TXQObjBase& O)
{
    const int max = Maximum();
    const TPathItem* first = FPath.GetItem(0);
    // Copied by value, as the pointer may not outlive the first macro.
    const QPointF p0 = first ? QPointF(first->X, first->Y) : QPointF();
    // Placing the object runs its macros (OnMove, collisions, OnTransform), which may clear this
    // mover's path: the point is copied before (see core/ScriptPin.h).
    auto turn = [this, &O](const TPathItem* p) {
        if (FEnableRotate) O.SetValue(pnAngle, p->Angle, QString(), nullptr);
    };
    switch (I.PathStyle) {
    case 0:
        // An index a script or an emptied path left outside the path reads the nearest point.
        if (max > 0) {
            // Also covers the starting index 1 on a path of one point.
            I.Current = std::clamp(I.Current, 0, max - 1);
            const TPathItem point = *FPath.GetItem(I.Current);
            const TPathItem* p = &point;
            if (I.PosStyle == 1) {
                // Relative: the object keeps its own place and adds the path's travel since point
                // 0. With OrgX 200, point 0 at X 50 and this point at X 80, it lands at 230 plus
                // the scroll origin. Alignment plays no part.
                O.SetXPos(float(FOrg.x() + I.OrgX + (p->X - p0.x())));
                O.SetYPos(float(FOrg.y() + I.OrgY + (p->Y - p0.y())));
            } else {
                // Absolute: the aligned spot of the object lands on the point. A point at X 80 and
                // a centred object 40 wide give a left edge at 60, plus the scroll origin.
                O.SetXPos(float(FOrg.x() + p->X - HAlignOffset(I, O)));
                O.SetYPos(float(FOrg.y() + p->Y - VAlignOffset(I, O)));
            }
            turn(p);
            I.currentPos = QPointF(p->X, p->Y);
            I.Current += I.Delta;
            if (I.Current > max - 1 || I.Current < 0) {
                // With four points and Return on, Current 3 steps to 4, Delta becomes -1 and
                // Current goes back to 3. An end point is thus used for two steps in a row: 2, 3,
                // 3, 2. Without Return the run restarts at 1, not at 0.
                if (FReturn) {
                    I.Delta = -I.Delta;
                    I.Current += I.Delta;
                } else {
                    I.Current = 1;
                }
            }
        }
        break;
    case 1:
    case 2: {
        const bool horizontal = I.PathStyle == 1;
        // The object's own position on one axis picks the point, and only the other axis is set,
        // so something else has to move it along. Current is neither read nor advanced here.
        const int k = horizontal ? FindIndexByX(O.XPos()) : FindIndexByY(O.YPos());
        // The first and the last point never match. The key lists are those of play start: a
        // point index they hold may be gone since.
        if (k > 0 && k < max - 1) {
            const TPathItem point = *FPath.GetItem(k);
            const TPathItem* p = &point;
            // Here 0 is absolute and any other value relative. With OrgY 100, point 0 at Y 40 and
            // the matched point at Y 55, the relative form gives 115.
            if (horizontal)
                O.SetYPos(float(I.PosStyle == 0 ? p->Y - VAlignOffset(I, O) : I.OrgY + (p->Y - p0.y())));
            else
                O.SetXPos(float(I.PosStyle == 0 ? p->X - HAlignOffset(I, O) : I.OrgX + (p->X - p0.x())));
            turn(p);
        }
        break;
    }
    default: break;
    }
    // Runs after every step, even when no point matched or the path style is unknown.
    if (macroOnUser) {
        if (FParent) {
            FParent->SetEventValue1(ObjectReference(&O));
            FParent->EventObject = &O;
            // Point by point, Current has already advanced, so the macro sees the index of the
            // next point, not of the one just reached.
            FParent->SetEventValue2(I.Current);
        }
        RunEventMacro(macroOnUser.get(), 22);
    }
}

// ---------------------------------------------------------------------------------------------
// Editing

void TXQObjPathMover::Clear()
{
    FPath.Clear();
    // With no point selected, setting the mover's position moves only the mover.
    FCurrent = -1;
}

// The mover itself stays put, so a chain of segments needs its position set between calls. The
// straight form rounds both ends to whole numbers, while the sine form and the heading use the
// exact values.
void TXQObjPathMover::PathTo(float X, float Y)
{
    TXQPathObject segment;
    if (FTurbulent)
        segment.CreateSineLine(Fx, Fy, X, Y, FAmplifier, FFreq, FStep);
    else
        segment.CreateLinear(RoundInt(Fx), RoundInt(Fy), RoundInt(X), RoundInt(Y), FStep);
    // Must precede the copy, which is what brings the heading into the path.
    segment.SetAngle(float(PointAngle(Fx, Fy, X, Y)));
    segment.CopyToPathMover(&FPath);
}

// Edits the selected point along with the mover. EditablePoint leaves out the last point: on a
// path of four, indexes 0 to 2 can be edited. The keys in FSortX are not updated.
void TXQObjPathMover::SetXPos(float Value)
{
    if (EditablePoint()) FPath.GetItem(FCurrent)->X = Value;
    Fx = Value;
}

void TXQObjPathMover::SetYPos(float Value)
{
    if (EditablePoint()) FPath.GetItem(FCurrent)->Y = Value;
    Fy = Value;
}

// Goes through both setters so that the selected point follows.
void TXQObjPathMover::SetPosition(float X, float Y)
{
    SetXPos(X);
    SetYPos(Y);
}

// ---------------------------------------------------------------------------------------------
// Stored and scripted forms

void TXQObjPathMover::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FStyle = PathMoverStyle;
    const auto* src = dynamic_cast<const TXQObjPathMover*>(AObj);
    // Copying from itself would empty the source list before reading it, hence the second test.
    if (src && src != this) {
        FObjNames.clear();
        for (const auto& s : src->FObjNames) AddSource(*s);
        FObjs.clear();
        // Must come before CollectObjects, which reads point 0 for the starting position.
        FPath.CopyFrom(&src->FPath);
        // Objects the source mover still listens to stay with it and are not collected here.
        CollectObjects();
        FSortX.Assign(&src->FSortX);
        FSortY.Assign(&src->FSortY);
        FCurrent = 0;
        FReturn = src->FReturn;
        FSpeed = src->FSpeed;
        FEnableRotate = src->FEnableRotate;
        FOriginCurveData = src->FOriginCurveData;
        FStep = src->FStep;
        FTurbulent = src->FTurbulent;
        FAmplifier = src->FAmplifier;
        FFreq = src->FFreq;
    }
    FSpeedCount = 0; // the clone moves in its first frame
    macroUserName = QStringLiteral("OnMoveObject");
}

bool TXQObjPathMover::ReadFromStream(QIODevice& f, uint32_t Version)
{
    // "Source" lines are appended one by one, so old ones must go before reading starts.
    FObjNames.clear();
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    // Set again whatever was read, and also when reading failed.
    FStyle = PathMoverStyle;
    FID = -1;
    return ok;
}

// "Source" is the one key that may repeat, one line for each entry of FObjNames.
QString TXQObjPathMover::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    AppendPropLine(out, "Return", PropBoolToText(FReturn));
    AppendPropLine(out, "Speed", QString::number(FSpeed));
    AppendPropLine(out, "EnableRotate", PropBoolToText(FEnableRotate));
    AppendPropLine(out, "Path", FPath.ToText());
    AppendPropLine(out, "SourcePath", FOriginCurveData);
    AppendPropLine(out, "Step", QString::number(FStep));
    AppendPropLine(out, "Turbulent", PropBoolToText(FTurbulent));
    AppendPropLine(out, "Freq", PropFloatToText(FFreq));
    AppendPropLine(out, "Amplify", PropFloatToText(FAmplifier));
    for (const auto& s : FObjNames) AppendPropLine(out, "Source", s->ToString());
    return out;
}

// Freq and Amplify pass through their setters and their lower limits, so "1" for Freq is stored as
// 2. Step skips the 1 to 50 limit of SetStep. Speed is cut to 16 bits: "70000" becomes 4464.
void TXQObjPathMover::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"Return")
        FReturn = PropTextToBool(Value);
    else if (Key == u"Speed")
        FSpeed = int16_t(PropTextToInt(Value, 0));
    else if (Key == u"EnableRotate")
        FEnableRotate = PropTextToBool(Value);
    else if (Key == u"Path")
        FPath.SetItemsFromText(Value);
    else if (Key == u"SourcePath")
        FOriginCurveData = Value;
    else if (Key == u"Step")
        FStep = PropTextToInt(Value, 1);
    else if (Key == u"Turbulent")
        FTurbulent = PropTextToBool(Value);
    else if (Key == u"Freq")
        SetFrequency(float(PropTextToFloat(Value, 2)));
    else if (Key == u"Amplify")
        SetAmplify(float(PropTextToFloat(Value, 2)));
    else if (Key == u"Source") {
        // Parts beyond the fifth are ignored, and a number that cannot be read counts as 0.
        const QStringList parts = Value.split(QLatin1Char(','));
        if (parts.size() < 5) return;
        TPathObjectSource s;
        s.ObjName = parts[0];
        s.PosStyle = ToByte(PropTextToInt(parts[1], 0));
        s.PathStyle = ToByte(PropTextToInt(parts[2], 0));
        s.HAlign = ToByte(PropTextToInt(parts[3], 0));
        s.VAlign = ToByte(PropTextToInt(parts[4], 0));
        AddSource(s);
    } else
        TXQObjBase::SetPropText(Key, Value);
}

void TXQObjPathMover::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    const bool on = IValue != 0;
    switch (pn) {
    case pnReturn: FReturn = on; break;
    case pnSpeed: FSpeed = int16_t(RoundInt(IValue)); break;
    case pnItemIndex:
        // One number selects the point to edit and the next point of every moved object. It is not
        // limited here: EditablePoint and the clamp in MoveObject deal with values outside the
        // path.
        FCurrent = RoundInt(IValue);
        for (const auto& info : FObjs) info->Current = FCurrent;
        break;
    case pnEnableRotate: FEnableRotate = on; break;
    case pnAngle:
        // Turns the selected point, not the mover; without an editable point the value is dropped.
        if (EditablePoint()) FPath.GetItem(FCurrent)->Angle = float(IValue);
        break;
    case pnStep: SetStep(RoundInt(IValue)); break;
    case pnTurbulence: FTurbulent = on; break;
    case pnFrequency: SetFrequency(float(IValue)); break;
    case pnAmplify: SetAmplify(float(IValue)); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjPathMover::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    // Null for the last point and for any index outside the path. X and Y then read the mover's
    // own position, and the angle reads 0.
    const TPathItem* point = EditablePoint() ? FPath.GetItem(FCurrent) : nullptr;
    switch (pn) {
    case pnCount: Value = Maximum(); break;
    case pnReturn: Value = FReturn; break;
    case pnSpeed: Value = FSpeed; break;
    case pnItemIndex: Value = FCurrent; break;
    case pnEnableRotate: Value = FEnableRotate; break;
    case pnAngle: Value = point ? point->Angle : 0; break;
    case pnStep: Value = FStep; break;
    case pnTurbulence: Value = FTurbulent; break;
    case pnFrequency: Value = FFreq; break;
    case pnAmplify: Value = FAmplifier; break;
    case pnXPos: Value = point ? point->X : Fx; break;
    case pnYPos: Value = point ? point->Y : Fy; break;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    // Reached by the numeric properties above; the base class sets its own results and has already
    // returned.
    SValue.clear();
    return vkNumber;
}

void TXQObjPathMover::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    // These follow the base properties. Each id listed here has a case in GetValue.
    for (uint16_t id : {pnCount, pnReturn, pnSpeed, pnItemIndex, pnEnableRotate, pnAngle, pnStep, pnTurbulence,
                        pnFrequency, pnAmplify})
        AddPropertyToList(List, id);
}

void RegisterPathMoverObject()
{
    RegisterSceneObjectKind(TXQObjPathMover::PathMoverStyle,
                            SceneObjectKindOf<TXQObjPathMover>("TXQObjPathMover", false));
}

} // namespace pimoli
