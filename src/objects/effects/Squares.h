// The squares (module Talvo.Squares, scene type 24): 4 to 100 square outlines that appear at random
// points and grow (or shrink) by a few pixels a frame until they reach the field's width (or
// vanish), then appear again elsewhere, optionally in random colours and fading as they go.
#pragma once

#include "scene/ObjBase.h"
#include "scene/Types.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

class TXQDibContext;
class TXQObjSquares;

// One square; its outline's bottom-right corner stays at the anchor (Fx, Fy).
class TXQObjSquareItem {
public:
    explicit TXQObjSquareItem(TXQObjSquares* AParent) : Parent(AParent) {}

    void Rebirth();
    void Move();
    void Draw(TXQDibContext* ADib) const;

    TXQObjSquares* Parent;
    int16_t Fx = 0, Fy = 0; // anchor in scene coordinates
    int16_t FSize = 0;      // side in pixels
    TColor FColor = 0xFFFFFF;
    int16_t FOpacity = 100; // percent
};

// Everything is kept in the base record's property text, after the base lines:
//   key         value                read (stored without clamping)
//   NumSquare   decimal              0 when not a number
//   Color       "$00BBGGRR"          the property-text colour rule
//   Speed       decimal              0 when not a number
//   Random      "1" / "0"            RandomColor
//   Merge       "1" / "0"            EnableMerge
//   Thick       decimal              0 when not a number
// Nothing is appended after the base record.
class TXQObjSquares : public TXQObjBase {
public:
    static constexpr uint8_t SquaresStyle = 24;
    static constexpr int MinSquares = 4;
    static constexpr int MaxSquares = 100;

    TXQObjSquares(); // Create: 10 white squares growing 2 pixels a frame

    bool RandomColor() const { return FRandomColor; }
    void SetRandomColor(bool Value) { FRandomColor = Value; } // takes effect at rebirths
    bool EnableMerge() const { return FMerge; }
    void SetEnableMerge(bool Value) { FMerge = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value); // without random colours every square takes it at once
    int Thickness() const { return FThick; }
    void SetThickness(int Value) { FThick = int16_t(Value); }
    int NumSquare() const { return FNumSquare; }
    void SetNumSquare(int Value); // a change builds the squares again
    int Speed() const { return FSpeed; }
    void SetSpeed(int Value) { FSpeed = int16_t(Value); }

    int SquareCount() const { return int(FSquares.size()); }
    const TXQObjSquareItem* Squares(int Index) const
    {
        return Index >= 0 && Index < SquareCount() ? FSquares[size_t(Index)].get() : nullptr;
    }
    void BuildSquares();

    // ---- overrides ----
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    void BeforePlay() override;
    void Changed() override;

private:
    friend class TXQObjSquareItem;
    bool FRandomColor = true;
    bool FMerge = true;
    TColor FColor = 0xFFFFFF;
    int16_t FThick = 2;
    std::vector<std::unique_ptr<TXQObjSquareItem>> FSquares;
    int16_t FNumSquare = 10;
    int16_t FSpeed = 2;
};

// The registration line of the scene's kind list: type byte 24, which takes no record picture.
void RegisterSquaresObject();

} // namespace pimoli
