// The running objects (scene types 10 and 11): a picture that scrolls endlessly inside a fixed
// frame, sideways (TXQObjRunHorz) or up and down (TXQObjRunVert). The object stays where it is;
// each frame the origin inside the picture advances and wraps, and what falls off one edge is
// drawn again at the other.
#pragma once

#include "scene/ObjBase.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TXQDibContext;

// What both kinds keep is in the base record's property text, after the base lines:
//   key   value                          read default (value that is not a number)
//   DX    float, the delta (run sideways)  1
//   DY    float, the delta (run vertical)  1
// Nothing is appended after the base record. The exact origin along the running axis is neither
// stored nor copied: a read or copied object starts its run from 0.
//
// The twins differ only along their axis (P the picture, W x H the frame, Org the exact origin):
//                           sideways                         vertical
//   script property         19 DX, stored as it comes        20 DY, rounded to a whole number
//   forward branch when     DX >= 0                          DY > 0
//   second part when        forward and OriginX + W > Pw,    forward and OriginY + H > Ph,
//                           or DX < 0 and Pw - OriginX < W   or DY < 0 and Ph - OriginY < H
//   second part at          (X + Pw - Org - 1, Y)            (X, Y + Ph - Org)
//   second part's area      from (0, OriginY),               from (OriginX, 0),
//                           (Org + W - Pw) x (Ph - OriginY)  (W - OriginX) x (Org + H - Ph)
//   fixed dimension         height                           width
// Both parts are cut to the frame, so the picture never shows outside the object.
class TXQRunningObject : public TXQObjBase {
public:
    float Delta() const { return FDelta; }
    void SetDelta(float Value) { FDelta = Value; }
    // The exact origin along the running axis; the base origin on that axis follows it rounded.
    float Origin() const { return FOrg; }

    // ---- overrides ----
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void CopyFrom(const TXQObjBase* AObj) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    // The fixed dimension keeps its current value.
    void SetSize(int AWidth, int AHeight) override;
    // The frame, no alpha test: X, Y in scene coordinates for PtInObject (left and top edges in,
    // right and bottom out), relative to the object for IsSolidAt.
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;

protected:
    TXQRunningObject(uint8_t AStyle, bool AVertical);

private:
    bool Forward() const { return FVertical ? FDelta > 0 : FDelta >= 0; }
    bool HasSecondPart(int PictureWidth, int PictureHeight) const;
    // The area of the picture at Org, of size Size, placed at Pt and mirrored by Flip; what lies
    // outside the frame is drawn too.
    void DrawPart(TXQDibContext* ADib, QPointF Pt, QPointF Org, QSizeF Size, QPointF Flip) const;

    bool FVertical;
    float FDelta = 1;
    float FOrg = 0;
};

class TXQObjRunHorz : public TXQRunningObject {
public:
    static constexpr uint8_t RunHorzStyle = 10;
    TXQObjRunHorz(); // Create: type byte 10, delta 1, run from the base origin
    std::unique_ptr<TXQObjBase> NewInstance() const override;
};

class TXQObjRunVert : public TXQRunningObject {
public:
    static constexpr uint8_t RunVertStyle = 11;
    TXQObjRunVert(); // Create: type byte 11, delta 1, run from the base origin
    std::unique_ptr<TXQObjBase> NewInstance() const override;
};

// The registration lines of the scene's kind list: type bytes 10 and 11, which receive the
// picture of their record's picture index.
void RegisterRunHorzObject();
void RegisterRunVertObject();

} // namespace pimoli
