// The scroll bar object (module Talvo.Scrollbar, scene type 33): a position 0 .. Max that drives a
// related object through its VScroll (vertical bar) or HScroll (horizontal bar), with a picture or
// a painted look.
#pragma once

#include "scene/ObjBase.h"
#include "scene/SceneKinds.h"

#include <QPointF>
#include <QRectF>
#include <memory>

namespace pimoli {

class TXQDibContext;

// Everything is in the base record's property text, after the base lines:
//   key       value                       read default (value that is not a number)
//   UpID      decimal                     -1
//   DownID    decimal                     -1
//   BoxID     decimal                     -1
//   Max       decimal                     0
//   RelObj    the related object's name
//   Orient    decimal (1 vertical)        1
//   Color     colour text (track)
//   BoxColor  colour text (thumb)
//   Small     "1" / "0"
//   Angle     number, two decimals        0
//   CenterX   number, two decimals        0.5
//   CenterY   number, two decimals        0.5
class TXQObjScrollbar : public TXQObjBase, public IXQScrollbarKind {
public:
    static constexpr uint8_t ScrollbarStyle = 33;
    // Pressed parts.
    enum : uint8_t { bpNone = 0, bpUp = 1, bpDown = 2, bpTrackBefore = 3, bpTrackAfter = 4, bpThumb = 5 };

    TXQObjScrollbar(); // Create: vertical, 12 x 150, Max 100, painted in small style
    ~TXQObjScrollbar() override;

    // ---- setters other objects drive it through ----
    float Position() const { return FPosition; }
    // Clamped to 0 .. Max; never calls the related object back.
    void SetPosition(float Value);
    using TXQObjBase::SetPosition; // the place (X, Y)
    int Max() const { return FMax; }
    void SetMax(int Value); // the position is not clamped again
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor BoxColor() const { return FThumbColor; }
    void SetBoxColor(TColor Value);
    uint8_t Orientation() const { return FOrient; }
    void SetOrientation(int Value); // above 1 stored as 1
    bool Vertical() const { return FOrient == 1; }
    bool SmallStyle() const { return FSmallStyle; }
    void SetSmallStyle(bool Value) override;
    float Angle() const { return FAngle; }
    void SetAngle(float Value);
    QPointF CenterPos() const { return FCenterPos; }
    void SetCenterX(float Value);
    void SetCenterY(float Value);
    int UpButtonID() const { return FUpID; }
    void SetUpButtonID(int Value) override;
    int DownButtonID() const { return FDownID; }
    void SetDownButtonID(int Value) override;
    int BoxButtonID() const { return FBoxID; }
    void SetBoxButtonID(int Value) override;
    const QString& AffectObject() const { return FRelObjName; }
    void SetAffectObject(const QString& Value) { FRelObjName = Value; }
    TXQObjBase* RelObject() const; // none once it has left the scene
    void SetRelObject(TXQObjBase* Value) { FRelObj = Value; }
    int ThumbSize() const { return FThumbSize; }
    uint8_t Pressed() const { return FPressed; }
    const TDibObject* TrackBitmap() const { return FDibBk.get(); }
    const TDibObject* ThumbBitmap() const { return FDibThumb.get(); }

    // A scene point in the bar's own unrotated frame, relative to its top-left corner.
    QPointF AbsolutePoint(float X, float Y) const;
    // Scene rectangle of part 1 (up), 2 (down) or 5 (thumb); empty for a part without a picture.
    QRectF PartRect(int Part) const;
    int HitPart(QPointF p) const; // p in the unrotated frame, scene units
    float PaintedThumbOffset() const;
    void UpdateLinks();

    // ---- overrides ----
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    void SizeChanged() override;
    void UpdateLocalRect() override;
    void SetParent(TXQScene* Value) override;
    void SetDibObject(TDibObject* Value) override;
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
    void Changed() override { UpdateLinks(); }
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;
    void ValidateID(TDibObject* ADib, int AID) override;
    void ValidateDibID(TDibObject* ADib, int AID) override;
    bool UseDib(const TDibObject* ADib) const override;
    bool MouseMove(float X, float Y) override;
    bool MouseDown(float X, float Y) override;
    bool MouseUp(float X, float Y, TMouseGestureInfo* info) override;
    void BeforeFree() override; // a scroll box that names the bar forgets it

private:
    int Length() const { return Vertical() ? FHeight : FWidth; }
    void PaintTrack();
    void PaintThumb();
    void UpdateThumbSize();
    float ThumbStart() const;
    // Moves to Value (clamped), tells the related object the whole-number change and runs OnClick.
    void ChangeBy(float NewPosition);
    void RequestDraw();
    // The button pictures, found in the scene's library at each use (an entry may unload them).
    TDibObject* ButtonDib(int ID) const;
    TDibObject* DibUp() const { return ButtonDib(FUpID); }
    TDibObject* DibDown() const { return ButtonDib(FDownID); }
    TDibObject* DibBox() const { return ButtonDib(FBoxID); }

    std::unique_ptr<TDibObject> FDibBk;
    std::unique_ptr<TDibObject> FDibThumb;
    bool FSmallStyle = true;
    TColor FColor = 0x505050;
    uint8_t FOrient = 1;
    TColor FThumbColor = 0x202020;
    int FThumbSize = 50;
    float FAngle = 0;
    QPointF FCenterPos{0.5, 0.5};
    int FUpID = -1;
    int FDownID = -1;
    int FBoxID = -1;
    int FMax = 100;
    float FPosition = 0;
    float FOffs = 0;
    QString FRelObjName;
    TXQObjRef<TXQObjBase> FRelObj;
    uint8_t FPressed = bpNone;
};

// The registration line of the scene's kind list: type byte 33, which receives the picture of its
// record's picture index (its track).
void RegisterScrollbarObject();

} // namespace pimoli
