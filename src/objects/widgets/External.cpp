// The external object: its identifier and the pointer events it reports to the host.
#include "objects/widgets/External.h"

#include "scene/Scene.h"

namespace pimoli {

// Reports pointer events over the object to the scene's OnMouseEvent handler and returns the
// handler's answer. The three mouse methods share one order: leave if the object is disabled or
// inactive, run the base handling, leave if no handler is set, then go through AskHost. The
// identifier sent with each event is kept in the property text and carried over by CopyFrom.
TXQObjExternal::TXQObjExternal()
{
    FStyle = ExternalStyle;
    FID = -1;
    FMouseIn = false;
}

std::unique_ptr<TXQObjBase> TXQObjExternal::NewInstance() const { return std::make_unique<TXQObjExternal>(); }

void TXQObjExternal::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    // Set again after the base copy, so the object stays external whatever style the source has. A
    // null source or one of another kind leaves the identifier as it was.
    FStyle = ExternalStyle;
    if (const auto* src = dynamic_cast<const TXQObjExternal*>(AObj); src && src != this) FNameID = src->FNameID;
}

QString TXQObjExternal::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, "NameID", QString::number(FNameID));
    return out;
}

void TXQObjExternal::SetPropText(const QString& Key, const QString& Value)
{
    // The cast keeps the low 16 bits: 65537 is stored as 1.
    if (Key == u"NameID")
        FNameID = int16_t(PropTextToInt(Value, 0));
    else
        TXQObjBase::SetPropText(Key, Value);
}

// ---------------------------------------------------------------------------------------------
// Pointer events

bool TXQObjExternal::AskHost(TMouseTask Task)
{
    // A handler that leaves the flag alone counts as not having processed the event.
    bool processed = false;
    if (FParent && FParent->OnMouseEvent) FParent->OnMouseEvent(FParent, Task, FNameID, this, processed);
    return processed;
}

bool TXQObjExternal::MouseMove(float X, float Y)
{
    if (!FEnabled || !FActive) return false;
    const bool inside = PtInObject(X, Y);
    const bool base = TXQObjBase::MouseMove(X, Y);
    // Without a host the hover state stays as the base handling left it.
    if (!FParent || !FParent->OnMouseEvent) return base;
    bool result = false;
    if (inside != FMouseIn)
        result = AskHost(inside ? TMouseTask::mtOver : TMouseTask::mtLeave);
    else if (inside)
        result = AskHost(TMouseTask::mtMove);
    SetMouseIn(inside);
    return result;
}

bool TXQObjExternal::MouseDown(float X, float Y)
{
    if (!FEnabled || !FActive) return false;
    TXQObjBase::MouseDown(X, Y);
    if (!FParent || !FParent->OnMouseEvent) return false;
    // The left and top edges belong to the area, the right and bottom ones do not: with Fx 10 and
    // a width of 100, X = 10 hits and X = 110 misses.
    const bool inRect = X >= Fx && Y >= Fy && X < Fx + float(FWidth) && Y < Fy + float(FHeight);
    if (!inRect) return false;
    return AskHost(TMouseTask::mtDown);
}

bool TXQObjExternal::MouseUp(float X, float Y, TMouseGestureInfo* info)
{
    if (!FEnabled || !FActive) return false;
    TXQObjBase::MouseUp(X, Y, info);
    if (!FParent || !FParent->OnMouseEvent) return false;
    // No position test here, so a press that began inside still gets its release after the pointer
    // has left.
    return AskHost(TMouseTask::mtUp);
}

void RegisterExternalObject()
{
    RegisterSceneObjectKind(TXQObjExternal::ExternalStyle,
                            SceneObjectKindOf<TXQObjExternal>("TXQObjExternal", false));
}

} // namespace pimoli
