// The marker object: the scroll-crossing and collision triggers and its property text.
#include "objects/motion/Marker.h"

#include "scene/Scene.h"
#include "scene/SceneKinds.h"

#include <cmath>

namespace pimoli {

namespace {

// From above the edge to it or past it, or from below it to above it.
bool Crossed(float Old, float New) { return (Old > 0 && New <= 0) || (Old < 0 && New > 0); }

} // namespace

TXQObjMarker::TXQObjMarker()
{
    FStyle = MarkerStyle;
    FID = -1;
    FWidth = 20;
    FHeight = 50;
    macroUserName = QStringLiteral("OnInView");
}

std::unique_ptr<TXQObjBase> TXQObjMarker::NewInstance() const { return std::make_unique<TXQObjMarker>(); }

void TXQObjMarker::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    if (const auto* src = dynamic_cast<const TXQObjMarker*>(AObj); src && src != this) FNameID = src->FNameID;
    FID = -1;
    FDib = nullptr;
    FStyle = MarkerStyle;
    macroUserName = QStringLiteral("OnInView");
}

QString TXQObjMarker::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, "NameID", QString::number(FNameID));
    return out;
}

void TXQObjMarker::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"NameID")
        FNameID = int16_t(PropTextToInt(Value, 0));
    else
        TXQObjBase::SetPropText(Key, Value);
}

void TXQObjMarker::ChangePosition(QPointF Pt)
{
    const float oldX = Fx, oldY = Fy;
    TXQObjBase::ChangePosition(Pt);
    if (!FEnabled || !FActive || !FParent) return;
    FParent->SetEventValue1(0);
    FParent->SetEventValue2(0);
    // One scroll is judged on one axis: a horizontal crossing ends the test, fired or not.
    if (Crossed(oldX, Fx)) {
        if (double(FParent->ViewWidth()) > std::fabs(double(Fx) - oldX)) FireInView();
        return;
    }
    if (Crossed(oldY, Fy) && double(FParent->ViewHeight()) > std::fabs(double(Fy) - oldY)) FireInView();
}

void TXQObjMarker::FireInView()
{
    if (macroOnUser) RunEventMacro(macroOnUser.get(), 10);
}

void TXQObjMarker::Action(TXQDibContext* /*ADib*/)
{
    if (!FActive || !FCollide || !macroOnCollide) return;
    const TXQObjBase* target = CollideObj();
    // Edges that only touch do not overlap.
    if (!target || !ObjRect().intersects(target->ObjRect())) return;
    // Off before the macro runs, so that the macro can arm it again.
    FCollide = false;
    RunEventMacro(macroOnCollide.get(), 6);
}

void RegisterMarkerObject()
{
    RegisterSceneObjectKind(TXQObjMarker::MarkerStyle, SceneObjectKindOf<TXQObjMarker>("TXQObjMarker", false));
}

} // namespace pimoli
