// The scroll box object (module Talvo.Scrollbox, scene type 57): a group whose children (its items)
// lie in a strip inside a fixed frame; the strip is dragged, flicked, glided to a centred item,
// wheeled or driven by a linked scroll bar, and drawn clipped to the frame.
#pragma once

#include "core/ScriptPin.h"
#include "objects/widgets/Groups.h"

#include <QPointF>
#include <memory>

namespace pimoli {

class TDibCanvas;
class TXQObjScrollbar;

// Object record: the group's (base record, then the child stream of the items). Property text,
// after the base lines:
//   key         value                    read default (value that is not a number)
//   Orient      decimal (0 a row)        10 (a column)
//   Spacing     decimal                  8
//   AutoCenter  "1" / "0"
//   Leading     decimal                  0
//   MoreSpace   decimal                  0
//   Scrollbar   the linked bar's name
// Custom macros 1 "OnObjCenter($ItemIndex, $Object)" and 2 "OnObjDeCenter($ItemIndex, $Object)"
// are stored in the macro block as events 101 and 102.
class TXQObjScrollbox : public TXQObjGroup, public IXQScrollboxKind {
public:
    static constexpr uint8_t ScrollboxStyle = 57;
    static constexpr int GlideFrames = 8;

    TXQObjScrollbox(); // Create: type byte 57, 640 x 200, a row, Spacing 8, AutoCenter on
    ~TXQObjScrollbox() override;

    // ---- settings and state ----
    uint8_t Orientation() const { return FOrient; }
    void SetOrientation(int Value);
    bool IsRow() const { return FOrient == 0; }
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value) { FSpacing = Value; } // no re-arrangement until the next one
    bool AutoCenter() const { return FAutoCenter; }
    void SetAutoCenter(bool Value) { FAutoCenter = Value; }
    int Leading() const { return FLeading; }
    void SetLeading(int Value);
    int MoreSpace() const { return FMoreSpace; }
    void SetMoreSpace(int Value);
    bool EnableUpdate() const { return FEnableUpdate; }
    void SetEnableUpdate(bool Value);
    const QString& ScrollbarName() const { return FScrollbarName; }
    void SetScrollbarName(const QString& Value);
    // The linked bar while the scene still holds it; none (and the link forgotten) otherwise.
    TXQObjScrollbar* Scrollbar() const;
    float Origin() const { return FOrg; }
    float MaxScroll() const { return FMaxScroll; }
    int ItemIndex() const { return FItemIndex; }
    bool Swiping() const { return FSwiping; }
    bool Rebouncing() const { return FRebouncing; }
    bool Panning() const { return FPanning; }
    float GlideTarget() const { return FRequirePos; }

    // ---- operations ----
    void Scroll(int Delta) override { SetOrigin(FOrg + float(Delta)); }
    void ScrollTo(float APos) { SetOrigin(APos); }
    void UpdateContent() {}
    void ArrangeItems();
    void SetOrigin(float X); // clamped to MinOrigin .. MaxScroll
    float MinOrigin() const;
    int ItemAtCenter() const;
    void CenterItem(int i);
    void SnapToCenter() { CenterItem(ItemAtCenter()); }
    void ShowItem(int i);
    void StartSwipe(float Velocity);
    void StopSwipe();
    void PlaceScrollbar();
    // Forgets a bar that is going away.
    void ScrollbarGone(const TXQObjBase* Bar);

    // ---- overrides ----
    void Moved(float OldX, float OldY, float NewX, float NewY) override;
    void SizeChanged() override;
    void SetVisible(bool Value) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    void BeforePlay() override;
    void Initialize() override {}
    void VScroll(int Dy) override { SetOrigin(FOrg + float(Dy)); }
    void HScroll(int Dx) override { SetOrigin(FOrg + float(Dx)); }
    QRectF ObjRect() const override { return TXQObjBase::ObjRect(); }
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;
    bool MouseMove(float X, float Y) override;
    bool MouseDown(float X, float Y) override;
    bool MouseUp(float X, float Y, TMouseGestureInfo* info) override;
    bool MouseWheel(int Delta, float X, float Y) override;
    void ClearMacros() override;
    uint16_t GetCustomMacroCount() const override { return 2; }
    TMacroList* GetCustomMacroIndex(int idx) const override;
    QString GetCustomMacroName(int idx) const override;
    QString GetCustomMacroPrototype(int idx) const override;
    bool SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro) override;
    void BeforeFree() override;

    std::unique_ptr<TMacroList> macroOnCenter, macroOnDecenter;

private:
    int Length() const { return IsRow() ? FWidth : FHeight; }
    float ItemPos(const TXQObjBase* Item) const { return IsRow() ? Item->XPos() : Item->YPos(); }
    int ItemSize(const TXQObjBase* Item) const { return IsRow() ? Item->Width() : Item->Height(); }
    float BoxPos() const { return IsRow() ? Fx : Fy; }
    void SyncScrollbar();
    void LinkScrollbar();
    void Unlink();
    void StartGlide(float Target, float Step);
    void GlideStep();
    void SwipeStep();
    void UpdateItemIndex() { ChangeItemIndex(ItemAtCenter()); }
    void ChangeItemIndex(int n);
    void RunItemMacro(TMacroList* List, int Index);

    void NewCanvas(); // a fresh canvas of the box's size; the old one goes through FCanvasRelease

    bool FEnableUpdate = true;
    // The canvas the box draws its items into; while Draw runs, one it replaces is parked here.
    TPinnedRelease<TDibCanvas> FCanvasRelease;
    std::unique_ptr<TDibCanvas> FDibCanvas;
    int FItemIndex = -1;
    uint8_t FOrient = 0;
    float FOrg = 0;
    float FMaxScroll = 0;
    int FSpacing = 8;
    bool FPanning = false;
    float FMouseX = 0, FMouseY = 0;
    QPointF FMousePressed;
    double FSwipeDistance = 0;
    int FSwipeDirection = 1;
    bool FSwiping = false;
    bool FRebouncing = false;
    float FBounceDelta = 0;
    bool FAutoCenter = true;
    int FLeading = 0;
    int FMoreSpace = 0;
    float FRequirePos = 0;
    QString FScrollbarName;
    // The linked bar, resolved at each use: the bar tells only the object it is linked to of its
    // end, and another object may have taken it over.
    TXQObjRef<TXQObjBase> FScrollbar;
};

// The registration line of the scene's kind list: type byte 57, which receives no picture.
void RegisterScrollboxObject();

} // namespace pimoli
