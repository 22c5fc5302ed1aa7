// The brightness object (module Talvo.Bright, scene type 19): a picture object that carries the
// settings of a brightness cycle (a level stepping between a lowest and a highest value, turning
// back at the ends, over a set of colour values). The settings are stored, copied and scripted;
// the frame step leaves the level alone and the picture is drawn as a plain picture object draws.
#pragma once

#include "scene/ObjBase.h"

#include <QIODevice>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

namespace pimoli {

class TXQDibContext;

// Property text, after the base lines, in this order:
//   key           value          read default (value that is not a number)
//   Min           decimal        0
//   Max           decimal        0
//   Current       decimal        0
//   Increasement  decimal        0
//   Return        "1" / "0"      the property-text Boolean rule
// Levels are 16-bit: values beyond that range are held at its limits.
//
// Object record: the base record followed by the colour set:
//   offset  size  field
//   0       32    Colors: value i is a member when bit (i mod 8) of byte (i div 8) is set
class TXQObjBright : public TXQObjBase {
public:
    static constexpr uint8_t BrightStyle = 19;
    using TColorSet = std::array<uint8_t, 32>;

    TXQObjBright(); // Create: levels 0 .. 255 from 0 in steps of 5, turning back, every colour value

    // ---- settings ----
    int16_t Min() const { return FMin; }
    void SetMin(int Value);
    int16_t Max() const { return FMax; }
    void SetMax(int Value);
    int16_t Current() const { return FCurrent; }
    void SetCurrent(int Value);
    int16_t Increasement() const { return FIncreasement; }
    void SetIncreasement(int Value);
    bool Return() const { return FReturn; }
    void SetReturn(bool Value) { FReturn = Value; }
    const TColorSet& Colors() const { return FColors; }
    void SetColors(const TColorSet& Value) { FColors = Value; }
    bool HasColor(uint8_t Value) const { return (FColors[Value / 8] >> (Value % 8)) & 1; }
    void SetHasColor(uint8_t Value, bool Member);

    // ---- overrides ----
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    // The base part, then the 32 bytes of the set; false (set unchanged) when they are missing.
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    // The base record and the set, all or nothing.
    bool Write(QIODevice& f) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;

private:
    int16_t FMin = 0;
    int16_t FMax = 255;
    bool FReturn = true;
    int16_t FIncreasement = 5;
    int16_t FCurrent = 0;
    TColorSet FColors;
};

// The registration line of the scene's kind list: type byte 19, which receives the picture of
// its record's picture index.
void RegisterBrightObject();

} // namespace pimoli
