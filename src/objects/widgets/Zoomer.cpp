// The zoomer object: the factor, the zoom centre that follows the object, and its property text.
#include "objects/widgets/Zoomer.h"

#include "scene/Scene.h"
#include "scene/SceneKinds.h"

namespace pimoli {

namespace {

// Lets an object zoom its scene: while it is active, its factor is passed on as the scene's zoom
// and its position as the zoom centre. Moved keeps the centre with the object, SetZoom passes on a
// new factor, and SetActive applies both or puts the scene back to 1. Reading and copying just
// store the factor, so the scene sees nothing of it until SetActive runs.
enum : uint16_t { pnZoom = 407 };

} // namespace

TXQObjZoomer::TXQObjZoomer()
{
    FStyle = ZoomerStyle;
    FID = -1;
    FDib = nullptr;
    FActive = false;
}

std::unique_ptr<TXQObjBase> TXQObjZoomer::NewInstance() const { return std::make_unique<TXQObjZoomer>(); }

void TXQObjZoomer::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FStyle = ZoomerStyle;
    if (const auto* src = dynamic_cast<const TXQObjZoomer*>(AObj); src && src != this) FZoom = src->FZoom;
    // Cleared directly, since SetActive would set the scene's zoom to 1.
    FActive = false;
}

bool TXQObjZoomer::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    FStyle = ZoomerStyle;
    // Cleared directly: reading must not touch the scene's zoom.
    FActive = false;
    return ok;
}

void TXQObjZoomer::SetZoom(float Value)
{
    // 0.5 becomes 1. The factor is kept while inactive too, and SetActive passes it on later.
    FZoom = Value < 1 ? 1.0f : Value;
    if (FParent && FActive) FParent->SetZoom(FZoom);
}

void TXQObjZoomer::UpdateZoomCenter()
{
    if (!FParent || !FActive) return;
    if (FParent->Designing)
        FParent->SetZoomCenter(QPointF(Fx - FParent->PositionX(), Fy - FParent->PositionY()));
    else
        FParent->SetZoomCenter(QPointF(Fx, Fy));
}

void TXQObjZoomer::Moved(float OldX, float OldY, float NewX, float NewY)
{
    TXQObjBase::Moved(OldX, OldY, NewX, NewY);
    // Works from Fx and Fy, not from the parameters, so they must hold the new position by now.
    UpdateZoomCenter();
}

void TXQObjZoomer::SetActive(bool Value)
{
    TXQObjBase::SetActive(Value);
    if (!FParent) return;
    if (FActive) {
        // Centre before factor, so the scene does not zoom about an old centre first.
        UpdateZoomCenter();
        FParent->SetZoom(FZoom);
    } else {
        FParent->SetZoom(1);
    }
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjZoomer::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, "Zoom", PropFloatToText(FZoom));
    return out;
}

void TXQObjZoomer::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"Zoom")
        FZoom = float(PropTextToFloat(Value, 1.0));
    else
        TXQObjBase::SetPropText(Key, Value);
}

void TXQObjZoomer::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    if (pn == pnZoom)
        SetZoom(float(IValue));
    else
        TXQObjBase::SetValue(pn, IValue, SValue, ObjValue);
}

uint8_t TXQObjZoomer::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    if (pn != pnZoom) return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    Value = FZoom;
    SValue.clear();
    return vkNumber;
}

void TXQObjZoomer::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    AddPropertyToList(List, pnZoom);
}

void RegisterZoomerObject()
{
    RegisterSceneObjectKind(TXQObjZoomer::ZoomerStyle, SceneObjectKindOf<TXQObjZoomer>("TXQObjZoomer", false));
}

} // namespace pimoli
