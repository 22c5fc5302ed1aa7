// The track bar object (module Talvo.TrackBar, scene type 44): a slider with a thumb that a child
// drags along a horizontal or vertical track, standing for a value between 0 and Max; the part
// before the thumb may show filled. OnClick runs when a drag changes the value (or once at the
// thumb's release). Its pictures are the author's (a track with an optional filled second frame,
// a thumb from the scene's table) or drawn by the object from its colours and sizes.
#pragma once

#include "core/GeneralTypes.h"
#include "scene/ObjBase.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

// Property text, after the base lines (stored straight, without the setters' limits):
//   key          value                              read when not well-formed
//   BoxID        decimal, thumb picture entry       -1
//   Max          decimal                            0
//   Orient       decimal, 0 horizontal              0
//   Tracking     "1" / "0"                          the property-text Boolean rule
//   Size         decimal, the generated track's thickness   10
//   Color        "$00" BB GG RR                     black
//   BorderColor  colour                             black
//   BorderSize   two decimals                       1
//   FillPass     "1" / "0"                          the property-text Boolean rule
//   PassColor    colour                             black
// The value is not stored: a bar read from a scene starts at 0. Nothing follows the base record.
//
// Every Orient other than 0 is vertical (values grow upwards).
class TXQObjTrackBar : public TXQObjBase {
public:
    static constexpr uint8_t TrackBarStyle = 44;

    // The part under a point.
    enum TPart : uint8_t { tpNone = 0, tpBefore = 1, tpAfter = 2, tpThumb = 5 };

    TXQObjTrackBar(); // Create: 100 x 20, Max 100, white track, blue fill, takes clicks
    ~TXQObjTrackBar() override;

    // The value. SetPosition(X, Y) of the base class still places the object.
    using TXQObjBase::SetPosition;
    float Position() const { return FPosition; }
    // Ignored while a part is pressed; held within 0 .. Max; runs no macro.
    void SetPosition(float Value);
    int Max() const { return FMax; }
    void SetMax(int Value); // below 0 becomes 0; the value is not limited until it next changes
    uint8_t Orientation() const { return FOrient; }
    void SetOrientation(uint8_t Value);
    bool Vertical() const { return FOrient != 0; }
    int16_t BoxID() const { return FBoxDibID; }
    void SetBoxID(int Value); // -1: the generated thumb
    bool Tracking() const { return FTracking; }
    void SetTracking(bool Value) { FTracking = Value; }
    int WaySize() const { return FWaySize; }
    void SetWaySize(int Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    float BorderSize() const { return FBorderSize; }
    void SetBorderSize(float Value); // held within 0 .. 10
    bool FillPass() const { return FFillPass; }
    void SetFillPass(bool Value);
    TColor PassColor() const { return FPassColor; }
    void SetPassColor(TColor Value);

    // State the tests and the scene look at.
    uint8_t Pressed() const { return FPressed; }
    QPointF BoxPos() const { return FBoxPos; } // thumb top-left relative to the object
    // The thumb in use: the scene's picture BoxID as the entry holds it now, else the generated one.
    // Looked up every time, so that no reloaded or removed entry leaves a stale picture here.
    const TDibObject* Thumb() const;
    const TDibObject* FillDib() const { return FFillDib.get(); }
    bool TrackGenerated() const { return FTrackDib && FDib == FTrackDib.get(); }
    QPointF ThumbPos() const;         // from the value; (0, 0) when Max is 0 or less
    QRectF PartRect(uint8_t Part) const; // in scene coordinates
    uint8_t PartAt(float X, float Y) const;

    // ---- overrides ----
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    void SizeChanged() override;
    void SetParent(TXQScene* Value) override;
    void SetDibObject(TDibObject* Value) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Draw(TXQDibContext* ADib) override;
    void BeforePlay() override;
    void Changed() override { UpdateImages(); }
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;
    void ValidateID(TDibObject* ADib, int AID) override;
    void ValidateDibID(TDibObject* ADib, int AID) override;
    bool UseDib(const TDibObject* ADib) const override;
    // The thumb's entry counts as shown, so that the scene does not unload it under the bar.
    bool UsedDibID(int AID, const TXQObjBase* Obj) const override;
    bool MouseMove(float X, float Y) override;
    bool MouseDown(float X, float Y) override;
    bool MouseUp(float X, float Y, TMouseGestureInfo* info) override;

    // Pictures: the track when the object has none, the thumb from BoxID or generated, and the
    // thumb placed again. Nothing without a scene.
    void UpdateImages();

private:
    void MakeTrack();
    void MakeFill();
    void MakeThumb();
    void RedrawTrack(); // the generated track (and fill) when the object shows it
    void RedrawThumb(); // the generated thumb when the object uses it
    QSize ThumbSize() const;
    void PlaceThumb() { FBoxPos = ThumbPos(); }
    // Before drawing: the scene's thumb loaded when it was let go, or the generated one made.
    void RefreshThumb();
    void DoChange();
    void Redraw();

    std::unique_ptr<TDibObject> FTrackDib;
    std::unique_ptr<TDibObject> FFillDib;
    std::unique_ptr<TDibObject> FAutoBoxDib; // generated while the scene has no picture BoxID
    uint8_t FOrient = 0;
    int16_t FBoxDibID = -1;
    int FMax = 100;
    bool FTracking = true;
    float FPosition = 0;
    QPointF FBoxPos;
    QPointF FOldBoxPos;
    uint8_t FPressed = tpNone;
    int FWaySize = 10;
    TColor FColor = 0xFFFFFF;
    TColor FBorderColor = 0x808080;
    float FBorderSize = 1;
    bool FFillPass = true;
    TColor FPassColor = 0xFF0000;
};

void RegisterTrackBarObject();

} // namespace pimoli
