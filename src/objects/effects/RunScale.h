// The running-scale object (scene type 20): a picture that moves over and over along a track from
// a start line to an end line, scaled by how far it has come, which gives a perspective run. At
// either end of the track it is put back at the other end and its coordinate across the track is
// set anew.
#pragma once

#include "scene/ObjBase.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TXQDibContext;

// Everything the object keeps is in the base record's property text, after the base lines, in
// this order (integers decimal, read default 0 and held to their field's range; booleans by the
// property-text Boolean rule):
//   key        field      Create's default
//   Orient     Orient     1 (vertical track; any other value: horizontal)
//   FromX      FFromX     160
//   FromY      FFromY     120
//   DX         FDx        -2
//   DY         FDy        1
//   MinScale   MinScale   10 (percent, at the start of the track)
//   MaxScale   MaxScale   100 (percent, at its end)
//   Scale      FScale     10 (the current scale, recomputed by every track check)
//   ToX        ToX        0
//   ToY        ToY        240
//   Random     IsRandom   0 (the cross coordinate of a wrap becomes random)
//   Reverse    Reverse    0 (the scale runs from MaxScale down to MinScale)
// Nothing is appended after the base record. The track is in absolute scene coordinates.
class TXQObjRunScale : public TXQObjBase {
public:
    static constexpr uint8_t RunScaleStyle = 20;

    TXQObjRunScale(); // Create: type byte 20 and the defaults above

    // ---- settings ----
    uint8_t Orient() const { return FOrient; }
    void SetOrient(int Value);
    bool Vertical() const { return FOrient == 1; }
    int16_t Dx() const { return FDx; }
    void SetDx(int Value);
    int16_t Dy() const { return FDy; }
    void SetDy(int Value);
    int FromX() const { return FFromX; }
    void SetFromX(int Value) { FFromX = Value; }
    int FromY() const { return FFromY; }
    void SetFromY(int Value) { FFromY = Value; }
    int ToX() const { return FToX; }
    void SetToX(int Value) { FToX = Value; }
    int ToY() const { return FToY; }
    void SetToY(int Value) { FToY = Value; }
    int16_t MinScale() const { return FMinScale; }
    void SetMinScale(int Value);
    int16_t MaxScale() const { return FMaxScale; }
    void SetMaxScale(int Value);
    int16_t Scale() const { return FScale; }
    void SetScale(int Value);
    bool IsRandom() const { return FIsRandom; }
    void SetIsRandom(bool Value) { FIsRandom = Value; }
    bool Reverse() const { return FReverse; }
    void SetReverse(bool Value) { FReverse = Value; }

    // Puts a position that has left the track back at its other end (and, with CrossReset, sets
    // the cross coordinate: FromX or FromY, or with IsRandom a whole number from 0 to the cross
    // span), then recomputes the scale from the distance to the start.
    void TrackCheck(bool CrossReset);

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

private:
    uint8_t FOrient = 1;
    int16_t FDx = -2;
    int16_t FDy = 1;
    int FFromX = 160;
    int FFromY = 120;
    int FToX = 0;
    int FToY = 240;
    int16_t FMinScale = 10;
    int16_t FMaxScale = 100;
    int16_t FScale = 10;
    bool FIsRandom = false;
    bool FReverse = false;
};

// The registration line of the scene's kind list: type byte 20, which receives the picture of its
// record's picture index.
void RegisterRunScaleObject();

} // namespace pimoli
