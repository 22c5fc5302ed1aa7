// The scroll bar object: links to its pictures and related object, the painted track and thumb,
// the parts under the pointer, per-frame button and track repeat, and drawing about its centre.
#include "objects/widgets/Scrollbar.h"

#include "core/PictureLimit.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/widgets/Scrollbox.h"
#include "scene/Scene.h"
#include "scene/Transforms.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

enum : uint16_t {
    pnPosition = 102, pnMax = 103, pnDibID = 121, pnAngle = 125, pnColor = 136, pnOrientation = 213,
    pnUpButtonID = 236, pnDownButtonID = 237, pnBoxButtonID = 238, pnAffectObject = 239, pnBoxColor = 255,
    pnSmallStyle = 256, pnCenterX = 355, pnCenterY = 356,
};

QColor Qc(TAlphaColor C) { return QColor::fromRgba(C); }

bool Inside(const QRectF& R, QPointF p)
{
    return p.x() >= R.left() && p.x() < R.right() && p.y() >= R.top() && p.y() < R.bottom();
}

} // namespace

TXQObjScrollbar::TXQObjScrollbar()
{
    FStyle = ScrollbarStyle;
    FWidth = 12;
    FHeight = 150;
    PaintTrack();
    UpdateThumbSize();
}

TXQObjScrollbar::~TXQObjScrollbar() = default;

std::unique_ptr<TXQObjBase> TXQObjScrollbar::NewInstance() const { return std::make_unique<TXQObjScrollbar>(); }

void TXQObjScrollbar::RequestDraw()
{
    if (FParent) FParent->NeedDrawNow = true;
}

// ---------------------------------------------------------------------------------------------
// Setters

void TXQObjScrollbar::SetPosition(float Value)
{
    if (Value == FPosition) return;
    FPosition = std::clamp(Value, 0.0f, float(std::max(FMax, 0)));
    RequestDraw();
}

void TXQObjScrollbar::SetMax(int Value)
{
    if (Value == FMax) return;
    FMax = Value;
    if (!DibBox()) UpdateThumbSize();
}

void TXQObjScrollbar::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    if (!FDib) PaintTrack();
}

void TXQObjScrollbar::SetBoxColor(TColor Value)
{
    if (Value == FThumbColor) return;
    FThumbColor = Value;
    if (!DibBox()) PaintThumb();
}

void TXQObjScrollbar::SetOrientation(int Value)
{
    const uint8_t v = uint8_t(std::clamp(Value, 0, 1));
    if (v == FOrient) return;
    FOrient = v;
    if (!FDib) PaintTrack();
    if (!DibBox()) UpdateThumbSize();
}

void TXQObjScrollbar::SetSmallStyle(bool Value)
{
    if (Value == FSmallStyle) return;
    FSmallStyle = Value;
    if (!FDib) PaintTrack();
    if (!DibBox()) UpdateThumbSize();
}

void TXQObjScrollbar::SetAngle(float Value)
{
    if (Value == FAngle) return;
    FAngle = Value;
    UpdateLocalRect();
}

void TXQObjScrollbar::SetCenterX(float Value)
{
    FCenterPos.setX(Value);
    UpdateLocalRect();
}

void TXQObjScrollbar::SetCenterY(float Value)
{
    FCenterPos.setY(Value);
    UpdateLocalRect();
}

void TXQObjScrollbar::SetUpButtonID(int Value)
{
    if (Value == FUpID) return;
    FUpID = Value;
    UpdateLinks();
}

void TXQObjScrollbar::SetDownButtonID(int Value)
{
    if (Value == FDownID) return;
    FDownID = Value;
    UpdateLinks();
}

void TXQObjScrollbar::SetBoxButtonID(int Value)
{
    if (Value == FBoxID) return;
    FBoxID = Value;
    UpdateLinks();
}

// ---------------------------------------------------------------------------------------------
// Links and painting

TDibObject* TXQObjScrollbar::ButtonDib(int ID) const { return FParent && ID >= 0 ? FParent->GetDib(ID) : nullptr; }

void TXQObjScrollbar::UpdateLinks()
{
    if (!FParent) return;
    if (!FRelObjName.isEmpty()) FRelObj = FParent->GetObjectName(FRelObjName);
    if (FID < 0) PaintTrack();
    if (!DibBox()) UpdateThumbSize();
    UpdateLocalRect();
}

void TXQObjScrollbar::PaintTrack()
{
    if (FWidth <= 0 || FHeight <= 0) return;
    const int w = FWidth, h = FHeight;
    const bool small = FSmallStyle, vertical = Vertical();
    const QColor fill = Qc(ColorToAlphaColor(FColor));
    const QColor outline = Qc(ChangeLightness(ColorToAlphaColor(FColor), -25));
    FDibBk = NewPaintedPicture(w, h, true, [&](QPainter& p) {
        if (small) {
            p.fillRect(QRectF(0, 0, w, h), fill);
            return;
        }
        const QRectF rail = vertical ? QRectF(QPointF(std::nearbyint(w / 2.0 - 2), 4), QPointF(std::nearbyint(w / 2.0 + 2), h - 4))
                                     : QRectF(QPointF(4, std::nearbyint(h / 2.0 - 2)), QPointF(w - 4, std::nearbyint(h / 2.0 + 2)));
        p.fillRect(rail, fill);
        QPen pen(outline, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(rail.adjusted(-0.5, -0.5, 0.5, 0.5), 2, 2);
    });
}

void TXQObjScrollbar::UpdateThumbSize()
{
    const int l = Length() - 1;
    FThumbSize = l > FMax ? ClampToInt(int64_t(l) - FMax + 1) : 50;
    if (FThumbSize < 50) FThumbSize = 50;
    PaintThumb();
}

void TXQObjScrollbar::PaintThumb()
{
    FDibThumb.reset();
    const QRectF r = Vertical() ? QRectF(0, 0, FWidth, FThumbSize) : QRectF(0, 0, FThumbSize, FHeight);
    const int w = RoundInt(r.width()), h = RoundInt(r.height());
    if (w <= 0 || h <= 0) return;
    const bool paint = FMax > 0, small = FSmallStyle, vertical = Vertical();
    const QColor fill = Qc(ColorToAlphaColor(FThumbColor)), line = Qc(ColorToAlphaColor(FColor));
    FDibThumb = NewPaintedPicture(w, h, true, [&](QPainter& p) {
        if (!paint) return;
        const QRectF box = small ? r : r.adjusted(2, 2, -2, -2);
        const qreal radius = small ? 0 : (vertical ? box.width() / 2 : box.height() / 2);
        p.setPen(QPen(line, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.setBrush(fill);
        if (small) p.setRenderHint(QPainter::Antialiasing, false);
        p.drawRoundedRect(small ? box.adjusted(0, 0, -1, -1) : box, radius, radius);
    });
}

// ---------------------------------------------------------------------------------------------
// Geometry

QPointF TXQObjScrollbar::AbsolutePoint(float X, float Y) const
{
    return SceneToLocalRotated(X, Y, TObjGeometry(Fx, Fy, FWidth, FHeight, FFlipX, FFlipY), FCenterPos, FAngle);
}

float TXQObjScrollbar::PaintedThumbOffset() const
{
    if (FMax < 1 || FPosition <= 1) return 0;
    float travel = float(Length() - FThumbSize);
    if (travel <= 0) travel = 1;
    return travel / float(FMax) * FPosition;
}

float TXQObjScrollbar::ThumbStart() const
{
    const TDibObject* box = DibBox();
    if (!box || FMax <= 0) return Vertical() ? Fy : Fx;
    if (Vertical()) return Fy + float(FHeight - box->FrameHeight()) / float(FMax) * FPosition;
    return Fx + float(FWidth - box->FrameWidth()) / float(FMax) * FPosition;
}

QRectF TXQObjScrollbar::PartRect(int Part) const
{
    const TDibObject* dib = Part == bpUp ? DibUp() : Part == bpDown ? DibDown() : Part == bpThumb ? DibBox() : nullptr;
    if (Part == bpThumb && !dib) {
        const float o = PaintedThumbOffset();
        const QRectF r = Vertical() ? QRectF(0, o, FWidth, FThumbSize) : QRectF(o, 0, FThumbSize, FHeight);
        return r.translated(Fx, Fy);
    }
    if (!dib) return {};
    const qreal fw = dib->FrameWidth(), fh = dib->FrameHeight();
    QPointF at;
    if (Part == bpUp)
        at = Vertical() ? QPointF(Fx, Fy - fh) : QPointF(Fx - fw, Fy);
    else if (Part == bpDown)
        at = Vertical() ? QPointF(Fx, Fy + FHeight) : QPointF(Fx + FWidth, Fy);
    else
        at = Vertical() ? QPointF(Fx + (FWidth - fw) / 2, ThumbStart()) : QPointF(ThumbStart(), Fy + (FHeight - fh) / 2);
    return QRectF(at, QSizeF(fw, fh));
}

int TXQObjScrollbar::HitPart(QPointF p) const
{
    if (Inside(PartRect(bpUp), p)) return bpUp;
    if (Inside(PartRect(bpDown), p)) return bpDown;
    const QRectF thumb = PartRect(bpThumb);
    const QRectF before = Vertical() ? QRectF(QPointF(Fx, Fy), QPointF(Fx + FWidth, thumb.top()))
                                     : QRectF(QPointF(Fx, Fy), QPointF(thumb.left(), Fy + FHeight));
    const QRectF after = Vertical() ? QRectF(QPointF(Fx, thumb.bottom()), QPointF(Fx + FWidth, Fy + FHeight))
                                    : QRectF(QPointF(thumb.right(), Fy), QPointF(Fx + FWidth, Fy + FHeight));
    if (Inside(before, p)) return bpTrackBefore;
    if (Inside(after, p)) return bpTrackAfter;
    if (Inside(thumb, p)) return bpThumb;
    return bpNone;
}

void TXQObjScrollbar::UpdateLocalRect()
{
    FLocalRect = RotatedBounds(TObjGeometry(Fx, Fy, FWidth, FHeight, FFlipX, FFlipY), FCenterPos, FAngle);
}

bool TXQObjScrollbar::PtInObject(float X, float Y) { return IsSolidAt(X - Fx, Y - Fy); }

bool TXQObjScrollbar::IsSolidAt(float X, float Y)
{
    const QPointF p = AbsolutePoint(X + Fx, Y + Fy);
    auto along = [this](const TDibObject* dib) -> qreal {
        return dib ? (Vertical() ? dib->FrameHeight() : dib->FrameWidth()) : 0;
    };
    const qreal up = along(DibUp()), down = along(DibDown());
    const QRectF r = Vertical() ? QRectF(QPointF(0, -up), QPointF(FWidth, FHeight + down))
                                : QRectF(QPointF(-up, 0), QPointF(FWidth + down, FHeight));
    return Inside(r, p);
}

// ---------------------------------------------------------------------------------------------
// Overrides of size, parent and picture

void TXQObjScrollbar::SetWidth(int Value)
{
    if (FDib) Value = FDib->Width();
    Value = std::max(Value, 0);
    if (Value == FWidth) return;
    FWidth = Value;
    SizeChanged();
}

void TXQObjScrollbar::SetHeight(int Value)
{
    if (FDib) Value = FDib->Height();
    Value = std::max(Value, 0);
    if (Value == FHeight) return;
    FHeight = Value;
    SizeChanged();
}

void TXQObjScrollbar::SizeChanged()
{
    TXQObjBase::SizeChanged();
    if (!FDib) PaintTrack();
    if (!DibBox()) UpdateThumbSize();
    UpdateLocalRect();
}

void TXQObjScrollbar::SetParent(TXQScene* Value)
{
    FParent = Value;
    UpdateLinks();
}

void TXQObjScrollbar::SetDibObject(TDibObject* Value)
{
    TXQObjBase::SetDibObject(Value);
    if (FDib) {
        SetWidth(FDib->Width());
        SetHeight(FDib->Height());
        FDibBk.reset();
    } else {
        PaintTrack();
    }
    UpdateLocalRect();
}

// ---------------------------------------------------------------------------------------------
// Record, copies, property text

void TXQObjScrollbar::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FStyle = ScrollbarStyle;
    if (const auto* src = dynamic_cast<const TXQObjScrollbar*>(AObj); src && src != this) {
        FUpID = src->FUpID;
        FDownID = src->FDownID;
        FBoxID = src->FBoxID;
        FMax = src->FMax;
        FColor = src->FColor;
        FThumbColor = src->FThumbColor;
        FSmallStyle = src->FSmallStyle;
        FOrient = src->FOrient;
        FAngle = src->FAngle;
        FCenterPos = src->FCenterPos;
        FRelObjName = src->FRelObjName;
    }
    FPosition = 0;
    FRelObj = nullptr;
    FPressed = bpNone;
    if (!FDib) PaintTrack();
    UpdateThumbSize();
    UpdateLinks();
}

bool TXQObjScrollbar::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    FStyle = ScrollbarStyle;
    if (!FDib) PaintTrack();
    if (!DibBox()) UpdateThumbSize();
    UpdateLinks();
    return ok;
}

QString TXQObjScrollbar::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    line("UpID", QString::number(FUpID));
    line("DownID", QString::number(FDownID));
    line("BoxID", QString::number(FBoxID));
    line("Max", QString::number(FMax));
    line("RelObj", FRelObjName);
    line("Orient", QString::number(FOrient));
    line("Color", ColorToPropText(FColor));
    line("BoxColor", ColorToPropText(FThumbColor));
    line("Small", PropBoolToText(FSmallStyle));
    line("Angle", PropFloatToText(FAngle));
    line("CenterX", PropFloatToText(FCenterPos.x()));
    line("CenterY", PropFloatToText(FCenterPos.y()));
    return out;
}

void TXQObjScrollbar::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"UpID")
        FUpID = PropTextToInt(Value, -1);
    else if (Key == u"DownID")
        FDownID = PropTextToInt(Value, -1);
    else if (Key == u"BoxID")
        FBoxID = PropTextToInt(Value, -1);
    else if (Key == u"Max")
        FMax = PropTextToInt(Value, 0);
    else if (Key == u"RelObj")
        FRelObjName = Value;
    else if (Key == u"Orient")
        FOrient = uint8_t(std::clamp(PropTextToInt(Value, 1), 0, 255)); // stored unchanged
    else if (Key == u"Color")
        FColor = PropTextToColor(Value);
    else if (Key == u"BoxColor")
        FThumbColor = PropTextToColor(Value);
    else if (Key == u"Small")
        FSmallStyle = PropTextToBool(Value);
    else if (Key == u"Angle")
        FAngle = float(PropTextToFloat(Value, 0));
    else if (Key == u"CenterX")
        FCenterPos.setX(PropTextToFloat(Value, 0.5));
    else if (Key == u"CenterY")
        FCenterPos.setY(PropTextToFloat(Value, 0.5));
    else
        TXQObjBase::SetPropText(Key, Value);
}

// ---------------------------------------------------------------------------------------------
// Script properties

void TXQObjScrollbar::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    case pnPosition: SetPosition(float(RoundInt(IValue))); break;
    case pnMax: SetMax(RoundInt(IValue)); break;
    case pnDibID:
        if (IValue < 0) {
            Clean();
            FID = -1;
            FDib = nullptr;
            SetDibObject(nullptr);
        }
        break;
    case pnAngle: SetAngle(float(IValue)); break;
    case pnColor: SetColor(TColor(RoundInt(IValue))); break;
    case pnOrientation: SetOrientation(RoundInt(IValue)); break;
    case pnUpButtonID: SetUpButtonID(RoundInt(IValue)); break;
    case pnDownButtonID: SetDownButtonID(RoundInt(IValue)); break;
    case pnBoxButtonID: SetBoxButtonID(RoundInt(IValue)); break;
    case pnAffectObject: FRelObjName = SValue; break;
    case pnBoxColor: SetBoxColor(TColor(RoundInt(IValue))); break;
    case pnSmallStyle: SetSmallStyle(IValue != 0); break;
    case pnCenterX: SetCenterX(float(IValue)); break;
    case pnCenterY: SetCenterY(float(IValue)); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjScrollbar::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    double v = 0;
    switch (pn) {
    case pnPosition: v = FPosition; break;
    case pnMax: v = FMax; break;
    case pnDibID: v = FID; break;
    case pnAngle: v = FAngle; break;
    case pnColor: v = FColor; break;
    case pnOrientation: v = FOrient; break;
    case pnUpButtonID: v = FUpID; break;
    case pnDownButtonID: v = FDownID; break;
    case pnBoxButtonID: v = FBoxID; break;
    case pnAffectObject:
        Value = 0;
        SValue = FRelObjName;
        return vkString;
    case pnBoxColor: v = FThumbColor; break;
    case pnSmallStyle: v = FSmallStyle ? 1 : 0; break;
    case pnCenterX: v = FCenterPos.x(); break;
    case pnCenterY: v = FCenterPos.y(); break;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjScrollbar::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (uint16_t id : {pnPosition, pnMax, pnAngle, pnCenterX, pnCenterY}) AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Play cycle, pictures and input

void TXQObjScrollbar::BeforePlay()
{
    TXQObjBase::BeforePlay();
    UpdateLinks();
}

void TXQObjScrollbar::ValidateID(TDibObject* ADib, int AID)
{
    TXQObjBase::ValidateID(ADib, AID);
    UpdateLinks();
}

void TXQObjScrollbar::ValidateDibID(TDibObject* ADib, int AID)
{
    TXQObjBase::ValidateDibID(ADib, AID);
    UpdateLinks();
}

bool TXQObjScrollbar::UseDib(const TDibObject* ADib) const
{
    const_cast<TXQObjScrollbar*>(this)->UpdateLinks();
    return ADib && (ADib == FDib || ADib == DibUp() || ADib == DibDown() || ADib == DibBox());
}

TXQObjBase* TXQObjScrollbar::RelObject() const { return Resolve(FRelObj); }

void TXQObjScrollbar::ChangeBy(float NewPosition)
{
    NewPosition = std::clamp(NewPosition, 0.0f, float(std::max(FMax, 0)));
    if (NewPosition == FPosition) return;
    const int delta = RoundInt(double(NewPosition) - FPosition);
    FPosition = NewPosition;
    if (TXQObjBase* rel = RelObject()) {
        if (Vertical())
            rel->VScroll(delta);
        else
            rel->HScroll(delta);
    }
    DoClick();
    RequestDraw();
}

void TXQObjScrollbar::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled || !FActive) return;
    if (FPathMoving) PathStep();
    switch (FPressed) {
    case bpUp: ChangeBy(FPosition - 1); break;
    case bpDown: ChangeBy(FPosition + 1); break;
    case bpTrackBefore: ChangeBy(FPosition - 8); break;
    case bpTrackAfter: ChangeBy(FPosition + 8); break;
    default: break;
    }
}

bool TXQObjScrollbar::MouseDown(float X, float Y)
{
    const QPointF p = AbsolutePoint(X, Y) + QPointF(Fx, Fy);
    FPressed = uint8_t(HitPart(p));
    if (FPressed == bpThumb) {
        const QRectF thumb = PartRect(bpThumb);
        FOffs = float(Vertical() ? p.y() - thumb.top() : p.x() - thumb.left());
        RequestDraw();
        if (FParent) FParent->SetCaptureMouseObj(this);
    }
    return FPressed != bpNone;
}

bool TXQObjScrollbar::MouseMove(float X, float Y)
{
    const QPointF p = AbsolutePoint(X, Y) + QPointF(Fx, Fy);
    if (FPressed == bpNone) {
        const int part = HitPart(p);
        return part == bpUp || part == bpDown || part == bpThumb;
    }
    if (FPressed == bpThumb) {
        const TDibObject* box = DibBox();
        const float thumb = box ? float(Vertical() ? box->Height() : box->Width()) : float(FThumbSize);
        // A track no longer than the thumb leaves the thumb nowhere to travel: the position stays.
        const float travel = float(Length()) - thumb;
        if (travel > 0) {
            const float along = float(Vertical() ? p.y() - FOffs - Fy : p.x() - FOffs - Fx);
            ChangeBy(along * float(FMax) / travel);
        }
    }
    return FPressed == bpUp || FPressed == bpDown || FPressed == bpThumb;
}

bool TXQObjScrollbar::MouseUp(float /*X*/, float /*Y*/, TMouseGestureInfo* /*info*/)
{
    FPressed = bpNone;
    RequestDraw();
    return false;
}

void TXQObjScrollbar::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !ADib) return;
    ADib->BeginScene();
    QPainter* canvas = ADib->Canvas();
    if (!canvas) {
        ADib->EndScene();
        return;
    }
    const qreal cx = FWidth * FCenterPos.x(), cy = FHeight * FCenterPos.y();
    QTransform t;
    t.translate(Fx + cx, Fy + cy);
    t.rotate(FAngle);
    t.translate(-cx, -cy);
    const QTransform saved = canvas->transform();
    canvas->setTransform(t);
    const float opacity = float(std::clamp<int>(FTrans, 0, 100)) / 100.0f;
    const TDibObject* track = FDib ? FDib : FDibBk.get();
    if (track && !track->IsEmpty())
        ADib->NormalDrawDib(track, QPointF(0, 0), QPointF(0, 0), QSizeF(track->Width(), track->Height()), opacity);
    TDibObject* const box = DibBox();
    const std::pair<int, TDibObject*> buttons[] = {{bpUp, DibUp()}, {bpDown, DibDown()}, {bpThumb, box}};
    for (const auto& [part, dib] : buttons) {
        if (!dib) continue;
        const QPointF at = PartRect(part).topLeft() - QPointF(Fx, Fy);
        ADib->NormalDrawFrame(dib, at, FPressed == part ? 1 : 0, opacity);
    }
    if (!box && FDibThumb) {
        const QPointF at = PartRect(bpThumb).topLeft() - QPointF(Fx, Fy);
        ADib->NormalDrawDib(FDibThumb.get(), at, QPointF(0, 0), QSizeF(FDibThumb->Width(), FDibThumb->Height()), 1.0f);
    }
    canvas->setTransform(saved);
    ADib->EndScene();
}

void TXQObjScrollbar::BeforeFree()
{
    if (auto* box = dynamic_cast<TXQObjScrollbox*>(RelObject())) box->ScrollbarGone(this);
    FRelObj.Reset();
    TXQObjBase::BeforeFree();
}

// ---------------------------------------------------------------------------------------------

void RegisterScrollbarObject()
{
    RegisterSceneObjectKind(TXQObjScrollbar::ScrollbarStyle,
                            SceneObjectKindOf<TXQObjScrollbar>("TXQObjScrollbar", true));
}

} // namespace pimoli
