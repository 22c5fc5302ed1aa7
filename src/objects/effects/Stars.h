// The star field (module Talvo.Stars, scene type 22): 5 to 200 small pictures that travel along the
// field's axis at a speed that grows with their size, leave at one edge and are born again beyond
// the other; they may pulse, fade, change speed, keep lanes by size, wave and travel on a slant.
#pragma once

#include "scene/ObjBase.h"
#include "scene/Types.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

class TDibObject;
class TXQDibContext;
class TXQObjStars;

// One star of a field. Its picture is the field's star picture or a scene picture, never its own.
class TStar {
public:
    explicit TStar(TXQObjStars* AParent) : Parent(AParent) {}

    TDibObject* Dib() const { return FDib; }
    // Frames and counters start again for the new picture.
    void SetDib(TDibObject* Value);

    void Rebirth();
    void Move();
    void Draw(TXQDibContext* ADib);
    // Where Draw puts the picture's unscaled top-left: the wave and the slant applied.
    QPointF DrawPosition() const;

    TXQObjStars* Parent;
    float X = 0, Y = 0;   // top-left of the picture before scaling
    float X0 = 0, Y0 = 0; // the position at birth, base of the wave
    int FFrameCount = 0;
    int FFrame = 0;
    int FTickCount = 0;
    int FTimeCount = 0;
    float FCurrentSpeed = 0;
    float FCurrentOpacity = 1;
    float FDeltaTrans = 0;
    bool FDied = false;
    float FScale = 0;
    float FMinScale = 0.1f;
    float FMaxScale = 1;
    float ds = 0;

private:
    friend class TXQObjStars;
    void FirstPlacement();
    // Size, size step, speed, birth place and opacity of a star just placed.
    void StartLife(float Scale, float ScaleStep);
    void ChangeSpeed();
    TDibObject* FDib = nullptr;
};

// Everything is kept in the base record's property text, after the base lines:
//   key          value                 read default
//   NumStar      decimal               0 (a build makes it 5 .. 200)
//   Color        "$00BBGGRR"           the property-text colour rule
//   Orient       decimal               0 (0 .. 1 once the record is read)
//   Speed        two decimals          1
//   MinScale     two decimals          0.1 (not clamped)
//   MaxScale     two decimals          1 (not clamped)
//   Sparkle, VariOpacity, VariSpeed, Fading, Perspective, NearEnd, UseImage   "1" / "0"
//   Images       indexes joined by "," through the ImageList setter
//   Delay        decimal               1 (not clamped)
//   Turbulent    "1" / "0"
//   Freq         two decimals          2, through the Frequency setter
//   Amplify      two decimals          2, through the Amplify setter
//   Angle        two decimals          0
//   StartEmpty   "1" / "0"
// Nothing is appended after the base record.
class TXQObjStars : public TXQObjBase {
public:
    static constexpr uint8_t StarsStyle = 22;
    static constexpr int MinStars = 5;
    static constexpr int MaxStars = 200;

    TXQObjStars(); // Create: 100 white stars in a 320 x 240 field
    ~TXQObjStars() override;

    // ---- settings ----
    int NumStar() const { return FNumStar; }
    void SetNumStar(int Value); // below 5 becomes 5; a change rebuilds
    TColor Color() const { return FColor; }
    void SetColor(TColor Value); // a change tints the star picture again
    int Orientation() const { return FOrient; }
    void SetOrientation(int Value) { FOrient = int16_t(Value); } // no clamp, no rebuild
    float Speed() const { return FSpeed; }
    void SetSpeed(float Value) { FSpeed = Value; } // moving stars keep theirs until reborn
    float MinScale() const { return FMinScale; }
    void SetMinScale(float Value); // clamped to 0.25 .. 1; a change rebuilds
    float MaxScale() const { return FMaxScale; }
    void SetMaxScale(float Value);
    bool Sparkle() const { return FSparkle; }
    void SetSparkle(bool Value);
    bool VariousOpacity() const { return FVariousOpacity; }
    void SetVariousOpacity(bool Value) { FVariousOpacity = Value; }
    bool VariousSpeed() const { return FVariousSpeed; }
    void SetVariousSpeed(bool Value) { FVariousSpeed = Value; }
    bool Fading() const { return FFading; }
    void SetFading(bool Value) { FFading = Value; }
    bool UseImage() const { return FUseImages; }
    void SetUseImage(bool Value);
    const QString& ImageList() const { return FImagesText; }
    // Keeps the indexes that name an existing scene picture; a different text only.
    void SetImageList(const QString& Value);
    const std::vector<int>& ImageIndexes() const { return FImageList; }
    int FrameDelay() const { return FFrameDelay; }
    void SetFrameDelay(int Value) { FFrameDelay = Value < 1 ? 1 : Value; }
    bool Turbulent() const { return FTurbulent; }
    void SetTurbulent(bool Value) { FTurbulent = Value; }
    float Amplify() const { return FAmplifier; }
    void SetAmplify(float Value) { FAmplifier = Value < 0.5f ? 0.5f : Value; }
    float Frequency() const { return FFreq; }
    void SetFrequency(float Value) { FFreq = Value < 2 ? 2 : Value; }
    float Angle() const { return FAngle; }
    void SetAngle(float Value) { FAngle = Value; }
    // The next three take effect at the next build.
    bool Perspective() const { return FPerspective; }
    void SetPerspective(bool Value) { FPerspective = Value; }
    bool NearEnd() const { return FNearEnd; }
    void SetNearEnd(bool Value) { FNearEnd = Value; }
    bool StartEmpty() const { return FStartEmpty; }
    void SetStartEmpty(bool Value) { FStartEmpty = Value; }
    bool Ending() const { return FEnding; }
    void SetEnding(bool Value); // switched off: a new full field

    const TDibObject* StarDib() const { return FStarDib.get(); }
    int StarCount() const { return int(FStars.size()); }
    TStar* Stars(int Index) const
    {
        return Index >= 0 && Index < StarCount() ? FStars[size_t(Index)].get() : nullptr;
    }

    // The field's stars made anew (see the class comment in the source).
    void BuildField();
    // The picture a new or reborn star takes.
    TDibObject* ChoosePicture();

    // ---- overrides ----
    void SizeChanged() override;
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
    void Changed() override;
    void SetNullImage() override;
    void ValidateID(TDibObject* ADib, int AID) override;
    void ValidateDibID(TDibObject* ADib, int AID) override;
    // Stars show scene pictures by reference: a listed picture counts as in use, so the scene
    // does not unload it under them.
    bool UsedDibID(int AID, const TXQObjBase* Obj) const override;
    void PictureFreed(const TDibObject* ADib) override;

private:
    friend class TStar;
    void TintStarDib();
    void SetLane(TStar& Star) const;
    // The field along its axis (x for orientation 0, y otherwise) and across it.
    bool AlongX() const { return FOrient == 0; }
    float AxisStart() const { return AlongX() ? Fx : Fy; }
    float AxisSize() const { return float(AlongX() ? FWidth : FHeight); }
    float CrossStart() const { return AlongX() ? Fy : Fx; }
    float CrossSize() const { return float(AlongX() ? FHeight : FWidth); }

    std::unique_ptr<TDibObject> FStarDib;
    bool FUseImages = false;
    QString FImagesText;
    std::vector<int> FImageList;
    TColor FColor = 0xFFFFFF;
    std::vector<std::unique_ptr<TStar>> FStars;
    int16_t FNumStar = 0;
    float FMinScale = 0.1f;
    float FMaxScale = 1.0f;
    int16_t FOrient = 0;
    float FSpeed = 6;
    bool FSparkle = true;
    bool FVariousOpacity = true;
    bool FVariousSpeed = false;
    int FFrameDelay = 1;
    bool FTurbulent = false;
    float FAmplifier = 10;
    float FFreq = 8;
    float FAngle = 0;
    bool FFading = false;
    bool FPerspective = false;
    bool FNearEnd = true;
    bool FStartEmpty = false;
    bool FEnding = false;
};

// The registration line of the scene's kind list: type byte 22, which takes no record picture.
void RegisterStarsObject();

} // namespace pimoli
