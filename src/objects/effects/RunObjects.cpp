// Running objects: the delta's stored and scripted forms, the per-frame advance and wrap of the
// origin, and the two-part drawing that fills the frame from the picture's start again.
#include "objects/effects/RunObjects.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"

#include <QRectF>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

enum : uint16_t { pnDX = 19, pnDY = 20 };

} // namespace

TXQRunningObject::TXQRunningObject(uint8_t AStyle, bool AVertical) : FVertical(AVertical)
{
    FStyle = AStyle;
    FOrg = float(AVertical ? FOriginY : FOriginX);
}

TXQObjRunHorz::TXQObjRunHorz() : TXQRunningObject(RunHorzStyle, false) {}
TXQObjRunVert::TXQObjRunVert() : TXQRunningObject(RunVertStyle, true) {}

std::unique_ptr<TXQObjBase> TXQObjRunHorz::NewInstance() const { return std::make_unique<TXQObjRunHorz>(); }
std::unique_ptr<TXQObjBase> TXQObjRunVert::NewInstance() const { return std::make_unique<TXQObjRunVert>(); }

void TXQRunningObject::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    const auto* src = dynamic_cast<const TXQRunningObject*>(AObj);
    if (!src || src == this) return;
    FDelta = src->FDelta;
}

// ---------------------------------------------------------------------------------------------
// Size: the dimension across the running axis is fixed

void TXQRunningObject::SetWidth(int Value)
{
    if (!FVertical) TXQObjBase::SetWidth(Value);
}

void TXQRunningObject::SetHeight(int Value)
{
    if (FVertical) TXQObjBase::SetHeight(Value);
}

void TXQRunningObject::SetSize(int AWidth, int AHeight)
{
    TXQObjBase::SetSize(FVertical ? FWidth : AWidth, FVertical ? AHeight : FHeight);
}

// ---------------------------------------------------------------------------------------------
// Stored and scripted forms

QString TXQRunningObject::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, FVertical ? "DY" : "DX", PropFloatToText(FDelta));
    return out;
}

void TXQRunningObject::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == QStringView(FVertical ? u"DY" : u"DX"))
        FDelta = float(PropTextToFloat(Value, 1));
    else
        TXQObjBase::SetPropText(Key, Value);
}

void TXQRunningObject::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    if (pn == (FVertical ? pnDY : pnDX))
        FDelta = FVertical ? float(RoundInt(IValue)) : float(IValue);
    else
        TXQObjBase::SetValue(pn, IValue, SValue, ObjValue);
}

uint8_t TXQRunningObject::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    if (pn != (FVertical ? pnDY : pnDX)) return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    Value = FDelta;
    SValue.clear();
    return vkNumber;
}

void TXQRunningObject::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    AddPropertyToList(List, FVertical ? pnDY : pnDX);
}

// ---------------------------------------------------------------------------------------------
// Play cycle and drawing

void TXQRunningObject::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled) return;
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (!FActive) return;
    if (FPathMoving) PathStep(); // the run goes on while the path carries the frame

    int& origin = FVertical ? FOriginY : FOriginX;
    FOrg += FDelta;
    // A delta that is no number (0 / 0 in a script) leaves the run where it was.
    if (std::isnan(FOrg)) FOrg = float(origin);
    origin = RoundInt(FOrg);
    if (FDib && !FDib->IsEmpty()) {
        const int length = FVertical ? FDib->Height() : FDib->Width();
        // The overshoot past the end is dropped: the run restarts at 1, not at 0.
        if (Forward()) {
            if (origin > length) {
                origin = 1;
                FOrg = 1;
            }
        } else if (origin < 0) {
            origin = length - 1;
            FOrg = float(length - 1);
        }
    }
    FParentSetPos = false;
}

bool TXQRunningObject::HasSecondPart(int PictureWidth, int PictureHeight) const
{
    // 64-bit: stored origins and sizes may be anywhere in the int range.
    const int64_t origin = FVertical ? FOriginY : FOriginX;
    const int64_t frame = FVertical ? FHeight : FWidth;
    const int64_t length = FVertical ? PictureHeight : PictureWidth;
    if (Forward()) return origin + frame > length;
    if (FDelta < 0) return length - origin < frame;
    return false;
}

void TXQRunningObject::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !ADib) return;
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (!FDib || FDib->IsEmpty()) return;

    const double pw = FDib->Width(), ph = FDib->Height(), w = FWidth, h = FHeight;
    const double org = FOrg, ox = FOriginX, oy = FOriginY;
    const QPointF unflipped(1, 1);
    if (!FVertical) {
        DrawPart(ADib, QPointF(Fx, Fy), QPointF(org, oy), QSizeF(pw - org, ph - oy), QPointF(FFlipX, FFlipY));
        if (HasSecondPart(FDib->Width(), FDib->Height()))
            DrawPart(ADib, QPointF(Fx + pw - org - 1, Fy), QPointF(0, oy), QSizeF(org + w - pw, ph - oy), unflipped);
    } else {
        DrawPart(ADib, QPointF(Fx, Fy), QPointF(ox, org), QSizeF(pw - ox, ph - org), QPointF(FFlipX, FFlipY));
        if (HasSecondPart(FDib->Width(), FDib->Height()))
            DrawPart(ADib, QPointF(Fx, Fy + ph - org), QPointF(ox, 0), QSizeF(w - ox, org + h - ph), unflipped);
    }
}

void TXQRunningObject::DrawPart(TXQDibContext* ADib, QPointF Pt, QPointF Org, QSizeF Size, QPointF Flip) const
{
    // The area is not cut to the frame (the first part runs on to the picture's end), only to
    // the picture, which keeps stored origins far outside it to sizes a draw can take.
    if (!(Size.width() > 0 && Size.height() > 0)) return;
    const QRectF area(Org, Size);
    const QRectF shown = area.intersected(QRectF(0, 0, FDib->Width(), FDib->Height()));
    if (shown.isEmpty()) return;
    // A mirrored area shows its far end at the near edge, so a cut there moves the place.
    const double cutLeft = shown.left() - area.left(), cutRight = area.right() - shown.right();
    const double cutTop = shown.top() - area.top(), cutBottom = area.bottom() - shown.bottom();
    const QPointF at(Pt.x() + (Flip.x() < 0 ? cutRight : cutLeft), Pt.y() + (Flip.y() < 0 ? cutBottom : cutTop));
    ADib->DrawDib(FDib, at, shown.topLeft(), shown.size(), Flip, uint16_t(std::max<int16_t>(FTrans, 0)));
}

// ---------------------------------------------------------------------------------------------
// Hit tests over the frame

bool TXQRunningObject::PtInObject(float X, float Y)
{
    const double x = X, y = Y;
    return x >= Fx && x < double(Fx) + FWidth && y >= Fy && y < double(Fy) + FHeight;
}

bool TXQRunningObject::IsSolidAt(float X, float Y) { return X >= 0 && X < FWidth && Y >= 0 && Y < FHeight; }

// ---------------------------------------------------------------------------------------------

void RegisterRunHorzObject()
{
    RegisterSceneObjectKind(TXQObjRunHorz::RunHorzStyle, SceneObjectKindOf<TXQObjRunHorz>("TXQObjRunHorz", true));
}

void RegisterRunVertObject()
{
    RegisterSceneObjectKind(TXQObjRunVert::RunVertStyle, SceneObjectKindOf<TXQObjRunVert>("TXQObjRunVert", true));
}

} // namespace pimoli
