// The picture object (module Talvo.Draw, scene type 1): one picture of the scene's table, plain or
// repeated in a row or a column, optionally handed back to the scene while out of view, with its
// collision rectangle shrunk by four margins.
#pragma once

#include "scene/ObjBase.h"
#include "scene/SceneKinds.h"

#include <QMargins>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TXQDibContext;

// Everything the object keeps is in the base record's property text, after the base lines:
//   key            value                      read default (value that is not a number)
//   AutoDie        "1" / "0"                  the property-text Boolean rule
//   Repeat         decimal (RepeatTime)       1
//   Spacing        decimal                    1
//   Orient         decimal                    10 (a column)
//   MarginLeft     decimal                    0
//   MarginTop      decimal                    0
//   MarginRight    decimal                    0
//   MarginBottom   decimal                    0
// Nothing is appended after the base record.
class TXQObjDraw : public TXQObjBase, public IXQDrawKind {
public:
    static constexpr uint8_t DrawStyle = 1;

    TXQObjDraw(); // Create: type byte 1, picture style 0, one untiled picture

    // ---- settings ----
    bool AutoDie() const { return FAutoDie; }
    void SetAutoDie(bool Value) { FAutoDie = Value; }
    int16_t RepeatTime() const { return FRepeat; }
    // Below 1 becomes 1; an untiled object then takes its picture's size, a tiled one its tiles'.
    void SetRepeatTime(int Value);
    int Spacing() const { return FRepSpace; }
    void SetSpacing(int Value) { FRepSpace = Value; } // the size follows at the next draw
    uint8_t Orientation() const { return FOrient; }   // 0 a row to the right, else a column down
    void SetOrientation(int Value);
    // Margins cut from the matching edges of the collision rectangle.
    const QMargins& CollideMargins() const { return FCollideRect; }
    int MarginLeft() const { return FCollideRect.left(); }
    void SetMarginLeft(int Value) { FCollideRect.setLeft(Value); }
    int MarginTop() const { return FCollideRect.top(); }
    void SetMarginTop(int Value) { FCollideRect.setTop(Value); }
    int MarginRight() const { return FCollideRect.right(); }
    void SetMarginRight(int Value) { FCollideRect.setRight(Value); }
    int MarginBottom() const { return FCollideRect.bottom(); }
    void SetMarginBottom(int Value) { FCollideRect.setBottom(Value); }

    // With RepeatTime 2 or more: the size of the whole strip, the gap after the last tile
    // included (a row: (picture width + Spacing) x RepeatTime by picture height). Stored without
    // the size notification; nothing without a picture.
    void UpdateTileSize();
    // One tile at the object's position: the picture's whole size from the origin, flipped, at
    // the object's opacity; skipped when it does not meet the context.
    void DrawOriginDib(TXQDibContext* ADib);
    // An auto-dying object holding a picture hands it back to the scene (not while designing).
    void ReleaseResource() override;

    // ---- overrides ----
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    QRectF CollidedRect() const override;
    // Hit tests over the picture's alpha: X and Y in scene coordinates for PtInObject, relative to
    // the object for IsSolidAt. Along the tiling axis a point falls into its tile, so the gaps
    // between tiles miss.
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;

private:
    void DrawTileAt(TXQDibContext* ADib, float X, float Y);

    bool FAutoDie = false;
    int16_t FRepeat = 1;
    int FRepSpace = 0;
    uint8_t FOrient = 0;
    QMargins FCollideRect;
};

// The registration line of the scene's kind list: type byte 1, which receives the picture of its
// record's picture index.
void RegisterDrawObject();

} // namespace pimoli
