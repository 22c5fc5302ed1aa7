// The scroll box object: item layout along the strip, the origin and its limits, centring glides,
// flicks, pointer and wheel input, the linked scroll bar, and drawing through its own canvas.
#include "objects/widgets/Scrollbox.h"

#include "canvas/DibCanvas.h"
#include "core/XQContext.h"
#include "objects/widgets/Scrollbar.h"
#include "scene/Scene.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

namespace pimoli {

namespace {

enum : uint16_t {
    pnPosition = 102, pnMax = 103, pnItemIndex = 165, pnOrientation = 213, pnScrollbar = 240,
    pnEnableUpdate = 257, pnSpacing = 297, pnAutoCenter = 400, pnLeading = 401, pnBottomSpace = 434,
};

constexpr float PanThreshold = 20;
constexpr float WheelStep = 10;
constexpr double SwipeSlowdown = 0.2;

} // namespace

TXQObjScrollbox::TXQObjScrollbox()
{
    FStyle = ScrollboxStyle;
    FWidth = 640;
    FHeight = 200;
    FIgnoreClick = false;
    NewCanvas();
}

TXQObjScrollbox::~TXQObjScrollbox() = default;

void TXQObjScrollbox::NewCanvas()
{
    FCanvasRelease.Release(std::move(FDibCanvas));
    FDibCanvas = std::make_unique<TDibCanvas>(TCanvasQuality::HighQuality);
    FDibCanvas->SetScaleFactor(1);
    FDibCanvas->SetCanvasSize(FWidth, FHeight);
}

std::unique_ptr<TXQObjBase> TXQObjScrollbox::NewInstance() const { return std::make_unique<TXQObjScrollbox>(); }

// ---------------------------------------------------------------------------------------------
// Settings

void TXQObjScrollbox::SetOrientation(int Value)
{
    const uint8_t v = uint8_t(std::clamp(Value, 0, 255));
    if (v == FOrient) return;
    FOrient = v;
    ArrangeItems();
}

void TXQObjScrollbox::SetLeading(int Value)
{
    Value = std::max(Value, 0);
    if (Value == FLeading) return;
    FLeading = Value;
    if (!FAutoCenter) StartGlide(-float(FLeading), float(FLeading) / GlideFrames);
}

void TXQObjScrollbox::SetMoreSpace(int Value)
{
    Value = std::max(Value, 0);
    if (Value == FMoreSpace) return;
    FMoreSpace = Value;
    ArrangeItems();
}

void TXQObjScrollbox::SetEnableUpdate(bool Value)
{
    if (Value == FEnableUpdate) return;
    FEnableUpdate = Value;
    if (FEnableUpdate) {
        ArrangeItems();
        CenterItem(0);
    }
}

TXQObjScrollbar* TXQObjScrollbox::Scrollbar() const
{
    return dynamic_cast<TXQObjScrollbar*>(Resolve(FScrollbar));
}

void TXQObjScrollbox::Unlink()
{
    if (TXQObjScrollbar* bar = Scrollbar(); bar && bar->RelObject() == this) bar->SetRelObject(nullptr);
    FScrollbar.Reset();
}

void TXQObjScrollbox::LinkScrollbar()
{
    if (!FParent || FParent->Designing || FScrollbarName.isEmpty()) return;
    auto* bar = dynamic_cast<TXQObjScrollbar*>(FParent->GetObjectName(FScrollbarName));
    if (!bar || bar->Style() != TXQObjScrollbar::ScrollbarStyle) return;
    FScrollbar = bar;
    bar->SetRelObject(this);
}

void TXQObjScrollbox::SetScrollbarName(const QString& Value)
{
    if (Value == FScrollbarName && Scrollbar()) return;
    FScrollbarName = Value;
    Unlink();
    LinkScrollbar();
}

void TXQObjScrollbox::ScrollbarGone(const TXQObjBase* Bar)
{
    if (Bar && FScrollbar.Names(Bar)) FScrollbar.Reset();
}

// ---------------------------------------------------------------------------------------------
// Layout and origin

void TXQObjScrollbox::ArrangeItems()
{
    const float lead = FAutoCenter ? 0 : float(FLeading);
    float a = -FOrg;
    double sum = 0;
    for (int i = 0; i < FObjs.Count(); ++i) {
        TXQObjBase* item = FObjs.Items(i);
        if (!item->Visible()) continue; // hidden items take no room
        if (IsRow()) {
            item->SetXPos(Fx + a + lead);
            item->SetYPos(Fy + float(FHeight - item->Height()) / 2);
        } else {
            item->SetXPos(Fx + float(FWidth - item->Width()) / 2);
            item->SetYPos(Fy + a + lead);
        }
        item->SetFloatWhenClick(false);
        a += float(ItemSize(item) + FSpacing);
        sum += ItemSize(item) + FSpacing;
    }
    sum += FMoreSpace;
    if (FObjs.Count() > 1 && FAutoCenter) sum += Length() / 2 - ItemSize(FObjs.Last()) / 2;
    FMaxScroll = float(std::max(sum - Length(), 0.0));
    SyncScrollbar();
}

void TXQObjScrollbox::SyncScrollbar()
{
    TXQObjScrollbar* bar = Scrollbar();
    if (!bar) return;
    bar->SetMax(RoundInt(FMaxScroll));
    bar->SetPosition(float(RoundInt(FOrg)));
    bar->SetVisible(bar->Max() > 0);
}

float TXQObjScrollbox::MinOrigin() const
{
    if (!FAutoCenter) return -float(FLeading);
    if (FObjs.Count() < 2) return 0;
    return -(float(Length()) / 2 - float(ItemSize(FObjs.Items(0))) / 2);
}

void TXQObjScrollbox::SetOrigin(float X)
{
    if (std::isnan(X)) return; // no number: the origin stays, or every step after it is NaN too
    X = std::max(X, MinOrigin());
    X = std::min(X, FMaxScroll);
    if (X == FOrg) return;
    FOrg = X;
    ArrangeItems();
}

int TXQObjScrollbox::ItemAtCenter() const
{
    const float centre = IsRow() ? Fx + float(FWidth) / 2 : Fy + float(FHeight) / 2;
    for (int i = 0; i < FObjs.Count(); ++i) {
        const TXQObjBase* item = FObjs.Items(i);
        if (ItemPos(item) < centre && ItemPos(item) + float(ItemSize(item) + FSpacing) >= centre) return i;
    }
    return FObjs.Count() - 1;
}

void TXQObjScrollbox::CenterItem(int i)
{
    if (!FAutoCenter || i < 0 || i >= FObjs.Count()) return;
    const TXQObjBase* item = FObjs.Items(i);
    const float offset =
        ItemPos(item) - (BoxPos() + float(Length()) / 2 - float(ItemSize(item) + FSpacing) / 2);
    if (offset != 0)
        StartGlide(FOrg + offset, offset / GlideFrames);
    else
        UpdateItemIndex();
}

void TXQObjScrollbox::ShowItem(int i)
{
    if (i < 0 || i >= FObjs.Count()) return;
    SetOrigin(ItemPos(FObjs.Items(i)) - BoxPos());
    FSwiping = false;
    FRebouncing = false;
}

void TXQObjScrollbox::StartGlide(float Target, float Step)
{
    FRequirePos = Target;
    FBounceDelta = Step;
    FRebouncing = true;
}

void TXQObjScrollbox::GlideStep()
{
    SetOrigin(FOrg + FBounceDelta);
    const bool reached = FBounceDelta > 0 ? FOrg >= FRequirePos : FOrg <= FRequirePos;
    if (!reached) return;
    FRebouncing = false;
    SetOrigin(FRequirePos);
    UpdateItemIndex();
}

void TXQObjScrollbox::StartSwipe(float Velocity)
{
    FRebouncing = false;
    FSwipeDirection = Velocity < 0 ? 1 : -1;
    FSwipeDistance = std::abs(double(Velocity)) / 100;
    FSwiping = true;
}

void TXQObjScrollbox::StopSwipe()
{
    FSwiping = false;
    SnapToCenter();
}

void TXQObjScrollbox::SwipeStep()
{
    SetOrigin(float(double(FOrg) + FSwipeDistance * FSwipeDirection));
    FSwipeDistance -= SwipeSlowdown;
    // 0.2 has no exact binary form: what is left after the last whole slowdown is rounding, not a step.
    if (FSwipeDistance <= 1e-9) StopSwipe();
}

void TXQObjScrollbox::ChangeItemIndex(int n)
{
    if (n == FItemIndex) return;
    if (FItemIndex >= 0 && FItemIndex < FObjs.Count()) RunItemMacro(macroOnDecenter.get(), FItemIndex);
    FItemIndex = n;
    if (n >= 0 && n < FObjs.Count()) RunItemMacro(macroOnCenter.get(), n);
}

void TXQObjScrollbox::RunItemMacro(TMacroList* List, int Index)
{
    if (!List) return;
    TVariableList vars;
    vars.AddVar(QStringLiteral("$ItemIndex"), vkNumber, Index, QString(), nullptr);
    vars.AddVar(QStringLiteral("$Object"), vkObject, 0, QString(), FObjs.Items(Index));
    List->ExecuteCustom(this, &vars);
}

void TXQObjScrollbox::PlaceScrollbar()
{
    TXQObjScrollbar* bar = Scrollbar();
    if (!bar || bar->DibObject()) return;
    bar->SetOrientation(FOrient != 0 ? 1 : 0);
    if (bar->Vertical()) {
        bar->SetHeight(FHeight);
        bar->Fx = Fx + float(FWidth);
        bar->Fy = Fy;
    } else {
        bar->SetWidth(FWidth);
        bar->Fx = Fx;
        bar->Fy = Fy + float(FHeight);
    }
    bar->UpdateLocalRect();
}

// ---------------------------------------------------------------------------------------------
// Overrides

void TXQObjScrollbox::Moved(float OldX, float OldY, float NewX, float NewY)
{
    const float dx = NewX - OldX, dy = NewY - OldY;
    MoveTiedChildren(dx, dy);
    ArrangeItems();
    if (FParent) {
        FParent->SetEventValue1(dx);
        FParent->SetEventValue2(dy);
    }
    if ((dx != 0 || dy != 0) && macroOnMove) RunEventMacro(macroOnMove.get(), 2);
    PlaceScrollbar();
    UpdateLocalRect();
}

void TXQObjScrollbox::SizeChanged()
{
    TXQObjGroup::SizeChanged();
    // Resizing in place frees the context an item may be drawing into: while the box draws, a
    // new canvas replaces it (see core/ScriptPin.h).
    if (FCanvasRelease.Pinned())
        NewCanvas();
    else
        FDibCanvas->SetCanvasSize(FWidth, FHeight);
    ArrangeItems();
    PlaceScrollbar();
    UpdateLocalRect();
}

void TXQObjScrollbox::SetVisible(bool Value)
{
    TXQObjGroup::SetVisible(Value);
    if (TXQObjScrollbar* bar = Scrollbar()) bar->SetVisible(Value);
    FSwiping = false;
    FRebouncing = false;
}

QString TXQObjScrollbox::GetPropText()
{
    QString out = TXQObjGroup::GetPropText();
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    line("Orient", QString::number(FOrient));
    line("Spacing", QString::number(FSpacing));
    line("AutoCenter", PropBoolToText(FAutoCenter));
    line("Leading", QString::number(FLeading));
    line("MoreSpace", QString::number(FMoreSpace));
    line("Scrollbar", FScrollbarName);
    return out;
}

void TXQObjScrollbox::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"Orient")
        FOrient = uint8_t(std::clamp(PropTextToInt(Value, 10), 0, 255));
    else if (Key == u"Spacing")
        FSpacing = PropTextToInt(Value, 8);
    else if (Key == u"AutoCenter")
        FAutoCenter = PropTextToBool(Value);
    else if (Key == u"Leading")
        FLeading = PropTextToInt(Value, 0);
    else if (Key == u"MoreSpace")
        FMoreSpace = PropTextToInt(Value, 0);
    else if (Key == u"Scrollbar")
        FScrollbarName = Value;
    else
        TXQObjGroup::SetPropText(Key, Value);
}

void TXQObjScrollbox::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjGroup::CopyFrom(AObj);
    FStyle = ScrollboxStyle;
    if (const auto* src = dynamic_cast<const TXQObjScrollbox*>(AObj); src && src != this) {
        FOrient = src->FOrient;
        FSpacing = src->FSpacing;
        FAutoCenter = src->FAutoCenter;
        FLeading = src->FLeading;
        FMoreSpace = src->FMoreSpace;
        FScrollbarName = src->FScrollbarName;
        CopyAMacro(src->macroOnCenter.get(), macroOnCenter);
        CopyAMacro(src->macroOnDecenter.get(), macroOnDecenter);
    }
    FOrg = 0;
    FMaxScroll = 0;
    FSwiping = FRebouncing = FPanning = false;
    FLeftDown = false;
    FItemIndex = -1;
    FEnableUpdate = true;
    FScrollbar = nullptr;
    NewCanvas();
}

bool TXQObjScrollbox::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjGroup::ReadFromStream(f, Version);
    FStyle = ScrollboxStyle;
    SizeChanged();
    return ok;
}

void TXQObjScrollbox::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    case pnPosition: SetOrigin(float(IValue)); break;
    case pnMax: break;
    case pnItemIndex:
        if (FAutoCenter)
            CenterItem(RoundInt(IValue));
        else
            ShowItem(RoundInt(IValue));
        break;
    case pnOrientation: SetOrientation(RoundInt(IValue)); break;
    case pnScrollbar: SetScrollbarName(SValue); break;
    case pnEnableUpdate: SetEnableUpdate(IValue != 0); break;
    case pnSpacing: FSpacing = RoundInt(IValue); break;
    case pnAutoCenter: FAutoCenter = IValue != 0; break;
    case pnLeading: SetLeading(RoundInt(IValue)); break;
    case pnBottomSpace: SetMoreSpace(RoundInt(IValue)); break;
    default: TXQObjGroup::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjScrollbox::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    double v = 0;
    switch (pn) {
    case pnPosition: v = FOrg; break;
    case pnMax: v = FMaxScroll; break;
    case pnItemIndex: v = FItemIndex; break;
    case pnOrientation: v = FOrient; break;
    case pnScrollbar:
        Value = 0;
        SValue = FScrollbarName;
        return vkString;
    case pnEnableUpdate: v = FEnableUpdate ? 1 : 0; break;
    case pnSpacing: v = FSpacing; break;
    case pnAutoCenter: v = FAutoCenter ? 1 : 0; break;
    case pnLeading: v = FLeading; break;
    case pnBottomSpace: v = FMoreSpace; break;
    default: return TXQObjGroup::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjScrollbox::GetPropsToList(TPropertyList& List)
{
    TXQObjGroup::GetPropsToList(List);
    for (uint16_t id : {pnOrientation, pnItemIndex, pnEnableUpdate, pnSpacing, pnAutoCenter, pnLeading,
                        pnBottomSpace, pnMax, pnPosition})
        AddPropertyToList(List, id);
}

void TXQObjScrollbox::Action(TXQDibContext* ADib)
{
    if (!FEnabled || !FActive) return;
    TXQObjGroup::Action(ADib);
    if (FSwiping) SwipeStep();
    if (FRebouncing) GlideStep();
}

void TXQObjScrollbox::BeforePlay()
{
    TXQObjGroup::BeforePlay();
    if (!FScrollbarName.isEmpty()) LinkScrollbar();
    ArrangeItems();
    PlaceScrollbar();
    if (FAutoCenter)
        CenterItem(0);
    else
        StartGlide(-float(FLeading), float(FLeading) / GlideFrames);
}

void TXQObjScrollbox::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !FParent || FParent->Designing || !ADib) return;
    // The items' macros (and the items' own drawing, for containers) may resize the box, which
    // gives it a new canvas, and may delete, move or reorder items or delete the box. The canvas
    // is pinned for the draw and taken again after each script; the walk goes over the items as
    // they were and skips those that left (see core/ScriptPin.h). ADib is the caller's.
    TScriptPin<TDibCanvas> pin(FCanvasRelease);
    TXQScene::TKeepFreedObjects keep(*FParent);
    TDibCanvas* surface = nullptr;
    bool open = false;
    // The box's canvas as it is now; a new one is begun, cleared and given what was drawn so far.
    const auto takeSurface = [&] {
        if (surface == FDibCanvas.get()) return open;
        TDibCanvas* before = open ? surface : nullptr;
        if (before) before->EndScene();
        surface = FDibCanvas.get();
        open = surface && surface->Context() && surface->BeginScene();
        if (!open) return false;
        surface->Clear();
        if (QPainter* p = before ? surface->Canvas() : nullptr) {
            p->setWorldTransform(QTransform());
            before->Draw(*p, 0, 0, 1.0f);
        }
        return true;
    };
    if (!takeSurface()) return;
    const std::vector<TXQObjBase*> order(FObjs.begin(), FObjs.end());
    const uint32_t since = Generation();
    for (TXQObjBase* item : order) {
        if (!StillChild(item, since) || !item->Visible()) continue;
        RunChildMacro(item, item->macroOnBeforeDraw.get(), 23, false);
        if (!StillChild(item, since)) continue;
        if (item->Style() == ObjStyle::External) {
            if (FParent->OnTask) {
                const auto* external = dynamic_cast<const IXQExternalKind*>(item);
                FParent->OnTask(this, TAnimatorTask::atDraw, external ? external->NameID() : int16_t(0), item);
            }
        } else if (takeSurface()) {
            // The item goes back unless the box placed it anew meanwhile (a resize arranges).
            const float oldX = item->Fx, oldY = item->Fy;
            const float drawX = oldX - Fx, drawY = oldY - Fy;
            item->Fx = drawX;
            item->Fy = drawY;
            item->Draw(surface->Context());
            if (item->Fx == drawX) item->Fx = oldX;
            if (item->Fy == drawY) item->Fy = oldY;
        }
        if (!StillChild(item, since)) continue;
        RunChildMacro(item, item->macroOnDraw.get(), 14, false);
        if (StillChild(item, since) && takeSurface()) DrawChildFocusCaret(item, surface->Context());
    }
    takeSurface();
    if (open) surface->EndScene();
    // A box that its items' macros hid or deleted is not shown.
    if (!open || !FEnabled || (Generation() != since && !FParent->ObjectAlive(this))) return;
    ADib->BeginScene();
    if (QPainter* canvas = ADib->Canvas()) {
        canvas->setTransform(QTransform());
        surface->Draw(*canvas, Fx, Fy, 1.0f);
    }
    ADib->EndScene();
}

bool TXQObjScrollbox::PtInObject(float X, float Y)
{
    return X >= Fx && X < Fx + float(FWidth) && Y >= Fy && Y < Fy + float(FHeight);
}

bool TXQObjScrollbox::IsSolidAt(float X, float Y)
{
    return X >= 0 && X < float(FWidth) && Y >= 0 && Y < float(FHeight);
}

// ---------------------------------------------------------------------------------------------
// Input

bool TXQObjScrollbox::MouseDown(float X, float Y)
{
    if (!FActive || !PtInObject(X, Y)) return false;
    StopSwipe();
    FLeftDown = true;
    FPanning = false;
    FMousePressed = QPointF(X, Y);
    DoMouseDown(X, Y);
    if (FParent) FParent->SetCaptureMouseObj(nullptr);
    for (int i = FObjs.Count() - 1; i >= 0; --i) {
        TXQObjBase* item = FObjs.Items(i);
        if (item->Visible() && item->Active() && item->MouseDown(X, Y)) break;
    }
    if (FParent && FParent->CaptureMouseObj()) return false;
    if (FMaxScroll > 0) {
        FMouseX = X;
        FMouseY = Y;
    }
    return true;
}

bool TXQObjScrollbox::MouseMove(float X, float Y)
{
    if (!FActive) return false;
    bool taken = false;
    for (int i = FObjs.Count() - 1; i >= 0 && !taken; --i) {
        TXQObjBase* item = FObjs.Items(i);
        if (!item->Visible() || !item->Active() || !item->MouseMove(X, Y)) continue;
        taken = true;
        if (FParent && !IsContainer(item) && item->Sensitive()) FParent->SetHotObject(item);
    }
    if (!FLeftDown) return taken;
    if (IsRow())
        SetOrigin(FOrg + (FMouseX - X));
    else
        SetOrigin(FOrg + (FMouseY - Y));
    if (!FPanning) {
        const qreal along = IsRow() ? X - FMousePressed.x() : Y - FMousePressed.y();
        FPanning = std::abs(along) > PanThreshold;
    }
    FMouseX = X;
    FMouseY = Y;
    return true;
}

bool TXQObjScrollbox::MouseUp(float X, float Y, TMouseGestureInfo* info)
{
    if (!FActive) return false;
    if (FLeftDown) {
        FLeftDown = false;
        if (info && info->JustTapped) {
            if (EnableClickEvent && macroOnClick && PtInObject(X, Y)) DoClick();
        } else {
            bool flick = false;
            if (info && FOrient == 1 && info->SwipingY) {
                StartSwipe(info->VelocityY);
                flick = true;
            } else if (info && FOrient == 0 && info->SwipingX) {
                StartSwipe(info->VelocityX);
                flick = true;
            }
            if (!flick) SnapToCenter();
        }
        DoMouseUp(X - Fx, Y - Fy);
    }
    bool result = false;
    const bool dragged = FPanning || FSwiping;
    for (int i = FObjs.Count() - 1; i >= 0; --i) {
        TXQObjBase* item = FObjs.Items(i);
        if (!item->Visible()) continue;
        if (dragged) {
            // A drag or a flick never clicks an item.
            const bool clicks = item->EnableClickEvent;
            item->EnableClickEvent = false;
            item->MouseUp(X, Y, info);
            item->EnableClickEvent = clicks;
        } else if (item->MouseUp(X, Y, info)) {
            result = true;
            break;
        }
    }
    FPanning = false;
    return result;
}

bool TXQObjScrollbox::MouseWheel(int Delta, float X, float Y)
{
    if (!PtInObject(X, Y)) return false;
    SetOrigin(Delta < 0 ? FOrg + WheelStep : FOrg - WheelStep);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Custom macros and lifetime

void TXQObjScrollbox::ClearMacros()
{
    TXQObjGroup::ClearMacros();
    macroOnCenter.reset();
    macroOnDecenter.reset();
}

TMacroList* TXQObjScrollbox::GetCustomMacroIndex(int idx) const
{
    return idx == 1 ? macroOnCenter.get() : idx == 2 ? macroOnDecenter.get() : nullptr;
}

QString TXQObjScrollbox::GetCustomMacroName(int idx) const
{
    return idx == 1 ? QStringLiteral("OnObjCenter") : idx == 2 ? QStringLiteral("OnObjDeCenter") : QString();
}

QString TXQObjScrollbox::GetCustomMacroPrototype(int idx) const
{
    return idx == 1   ? QStringLiteral("OnObjCenter($ItemIndex, $Object)")
         : idx == 2 ? QStringLiteral("OnObjDeCenter($ItemIndex, $Object)")
                    : QString();
}

bool TXQObjScrollbox::SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro)
{
    if (idx == 1)
        macroOnCenter = std::move(macro);
    else if (idx == 2)
        macroOnDecenter = std::move(macro);
    else
        return false;
    return true;
}

void TXQObjScrollbox::BeforeFree()
{
    Unlink();
    TXQObjGroup::BeforeFree();
}

// ---------------------------------------------------------------------------------------------

void RegisterScrollboxObject()
{
    RegisterSceneObjectKind(TXQObjScrollbox::ScrollboxStyle,
                            SceneObjectKindOf<TXQObjScrollbox>("TXQObjScrollbox", false));
}

} // namespace pimoli
