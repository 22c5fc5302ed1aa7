// The character object (module Talvo.Character, scene type 29): an animated character from a
// character file that shows its pose, plays idle gestures and random walks, speaks guide sounds,
// falls with gravity and slides along solid pictures, with clickable hot regions.
#pragma once

#include "core/ScriptPin.h"
#include "objects/motion/DibChar.h"
#include "scene/ObjBase.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pimoli {

class TXQDibContext;

// One clickable region: a rectangle relative to the object's top-left and the macro it runs.
class THotRegionInfo : public TObject {
public:
    QRect hriRect;
    QString hriMacro;
    // The "Region" value: left,top,right,bottom, TAB, the macro with its line breaks as ESC.
    QString ToString() const;
    // Reads such a value; false (nothing set) for an empty one.
    bool FromString(const QString& Value);
};

// Script property ids of the character.
namespace charprop {
enum : uint16_t {
    pnFlipX = 12, pnFlipY = 13, pnOpacity = 14, pnScale = 52, pnPose = 83, pnBoundary = 84, pnForcePlay = 86,
    pnPoseIndex = 87, pnFast = 88, pnEnableIdle = 104, pnEnableGoing = 105, pnEnableGuide = 106,
    pnIdleInterval = 107, pnGuideInterval = 108, pnLeftBound = 109, pnRightBound = 110, pnRepeatTime = 111,
    pnSpeaking = 112, pnFX = 119, pnFY = 120, pnAngle = 125, pnOnGround = 161, pnEnableRegion = 172, pnPath = 181,
    pnAddPose = 190, pnGravity = 208, pnScaleX = 216, pnScaleY = 217, pnNotReturn = 231, pnGuides = 232,
    pnGoLeftPose = 252, pnGoRightPose = 253, pnSpeakingPose = 254, pnCenterX = 355, pnCenterY = 356,
    pnProportional = 365, pnPreloadGestures = 393, pnMarginLeft = 422, pnMarginTop = 423, pnMarginRight = 424,
    pnMarginBottom = 425,
};
} // namespace charprop

// Stored as the base record; its property text goes on after the base lines with, in this order:
//   Angle, ScaleX, ScaleY        floats (scales read as stored, not limited)
//   Proportional                 "1" / "0"
//   CenterX, CenterY             floats, 0.5 by default
//   Path, Pose                   texts
//   Boundary                     integer (16-bit)
//   Fast                         "1" / "0"
//   Gravity                      integer (16-bit, negative values kept)
//   NotReturn, CanIdle, CanGoing, CanGuide    "1" / "0"
//   IdelList                     idle gesture names, each followed by ESC
//   IdleInterval, LeftBound, RightBound       integers (16-bit)
//   GoLeft, GoRight, Speaking    texts (the walking and speaking poses)
//   RepeatTime                   integer (16-bit)
//   Guides                       comma-separated sound entry indexes
//   GuideInterval                integer (16-bit)
//   UseHotRegion                 "1" / "0"
//   PreloadGestures              comma-separated gesture names
//   MarginLeft .. MarginBottom   integers
//   Region                       one line per hot region (THotRegionInfo::ToString), last
// After the record the character file named by Path is loaded.
class TXQObjCharacter : public TXQObjBase {
public:
    static constexpr uint8_t CharacterStyle = 29;

    TXQObjCharacter();
    ~TXQObjCharacter() override;

    // The uniform source of the behaviour: Random(N) in 0 .. N - 1. Tests replace it.
    std::function<int(int)> Random;

    bool LoadCharacter();
    void DrawEx(TXQDibContext* ADib, float X, float Y, float ox, float oy, float w, float h, float Fx, float Fy,
                int Opacity);
    QPointF AbsolutePoint(float X, float Y) const;

    // ---- hot regions ----
    THotRegionInfo* GetHotRegion(int Index) const;
    int HotRegionCount() const { return int(FHotRegions.size()); }
    int GetIndexOfHotRegion(const THotRegionInfo* Region) const;
    THotRegionInfo* AddHotRegion(const QRect& Rect, const QString& Macro);

    // ---- properties ----
    TDibCharacter* DibChar() const { return FDibChar.get(); }
    const QString& Path() const { return FPath; }
    void SetPath(const QString& Value);
    const QString& Pose() const { return FPose; }
    void SetPose(const QString& Value);
    const QString& DefPose() const { return FDefPose; }
    int16_t Boundary() const { return FBoundary; }
    void SetBoundary(int Value);
    bool ForcePlayNext() const { return FForcePlay; }
    void SetForcePlayNext(bool Value) { FForcePlay = Value; }
    bool Fast() const { return FFast; }
    void SetFast(bool Value);
    int16_t Gravity() const { return FGravity; }
    void SetGravity(int Value) { FGravity = int16_t(std::max(Value, 0)); }
    bool NotReturn() const { return FNotReturn; }
    bool EnableIdle() const { return FEnableIdle; }
    void SetEnableIdle(bool Value) { FEnableIdle = Value; }
    bool EnableGoing() const { return FEnableGoing; }
    void SetEnableGoing(bool Value) { FEnableGoing = Value; }
    bool EnableGuide() const { return FEnableGuide; }
    void SetEnableGuide(bool Value) { FEnableGuide = Value; }
    QStringList& IdleList() { return FIdleList; }
    int16_t IdleInterval() const { return FIdleInterval; }
    void SetIdleInterval(int Value) { FIdleInterval = int16_t(Value <= 0 ? 1 : Value); }
    int16_t TimeCount() const { return FTimeCount; }
    const QString& Guides() const { return FGuides; }
    void SetGuides(const QString& Value) { FGuides = Value; }
    int16_t GuideInterval() const { return FGuideInterval; }
    void SetGuideInterval(int Value) { FGuideInterval = int16_t(Value <= 0 ? 1 : Value); }
    int GuideMax() const { return FGuideMax; }
    uint8_t GuideEntry(int i) const { return i >= 0 && i < 256 ? FGuideList[size_t(i)] : 0; }
    int16_t LeftBound() const { return FLeftBound; }
    void SetLeftBound(int Value) { FLeftBound = int16_t(Value); }
    int16_t RightBound() const { return FRightBound; }
    void SetRightBound(int Value) { FRightBound = int16_t(Value); }
    const QString& GoLeft() const { return FGoLeft; }
    void SetGoLeft(const QString& Value) { FGoLeft = Value; }
    const QString& GoRight() const { return FGoRight; }
    void SetGoRight(const QString& Value) { FGoRight = Value; }
    const QString& SpeakingPose() const { return FSpeaking; }
    void SetSpeakingPose(const QString& Value) { FSpeaking = Value; }
    int16_t RepeatTime() const { return FRepeatTime; }
    void SetRepeatTime(int Value) { FRepeatTime = int16_t(Value <= 0 ? 1 : Value); }
    int16_t PlayingTime() const { return FPlayingTime; }
    bool IdleActing() const { return FIdleActing; }
    bool Speaking() const { return FIsSpeaking; }
    float Angle() const { return FAngle; }
    void SetAngle(float Value);
    float ScaleX() const { return FScaleX; }
    float ScaleY() const { return FScaleY; }
    void SetScaleX(float Value);
    void SetScaleY(float Value);
    QPointF CenterPos() const { return FCenterPos; }
    void SetCenterX(float Value);
    void SetCenterY(float Value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value);
    bool EnableHotRegions() const { return FEnableHotRegions; }
    void SetEnableHotRegions(bool Value) { FEnableHotRegions = Value; }
    QRect CollideRegion() const { return FCollideRegion; } // left, top, width, height
    QRect CollideMargin() const { return FCollideMargin; } // the four margins as left, top, right, bottom
    void SetMargins(int Left, int Top, int Right, int Bottom) { FCollideMargin.setCoords(Left, Top, Right, Bottom); }
    bool OnGround() const { return FOnGround; }
    const QString& PermanentGestures() const { return FPermanentGestures; }
    void SetPermanentGestures(const QString& Value);
    void SetCharFlipX(int Value);
    void SetCharFlipY(int Value);
    void SetOpacity(int Value);

    // ---- the step's parts ----
    void IdleStep();
    bool TryWalk();
    void GuideStep();
    void ParseGuides();
    void CollectObstacles(const TXQObjList* List, std::vector<QRectF>& Obstacles) const;
    // Moves the W x H box at (X, Y) by (dx, dy) and slides it out of the obstacles; OnGround says
    // whether its top ended elsewhere than where the move put it.
    static QPointF ResolveMove(float X, float Y, float W, float H, float dx, float dy,
                               const std::vector<QRectF>& Obstacles, bool& OnGround);
    TCollideEdges CheckCollision(double dx, double dy, TXQObjBase*& Other);

    // ---- overrides ----
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    bool Read(TXQScene* AParent, TDibObject* ADib, QIODevice& f, uint32_t Version) override;
    void CopyFrom(const TXQObjBase* AObj) override;
    void Moved(float OldX, float OldY, float NewX, float NewY) override;
    void UpdateLocalRect() override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SoundEnded(int SoundID) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    void BeforePlay() override;
    QPointF GetCenterPos() const override { return FCenterPos; }
    QSizeF GetScale() const override { return QSizeF(FScaleX, FScaleY); }
    float GetAngle() const override { return FAngle; }
    void ChangePosition(QPointF Pt) override;
    QRectF ObjRect() const override;
    QRectF CollidedRect() const override { return ObjRect(); }
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;
    void CollideAction(TXQObjBase* CObj, TCollideEdges c) override;
    bool MouseDown(float X, float Y) override;

private:
    void UpdateCollideRegion();
    void Notified(int Code);
    void HandOverSettings();
    TXQObjBase* FindCollision(const TXQObjList* List, double dx, double dy, TCollideEdges& Edges);

    QString FPath;
    QString FPose = QStringLiteral("RestPose");
    QString FDefPose;
    int16_t FBoundary = 640;
    bool FForcePlay = true;
    bool FFast = false;
    int16_t FGravity = 0;
    bool FNotReturn = false;
    std::unique_ptr<TDibCharacter> FDibChar;
    // Replaced players: freed at once, or kept while a step of this object runs.
    TPinnedRelease<TDibCharacter> FRetiredChars;
    bool FEnableIdle = false;
    bool FEnableGoing = false;
    bool FEnableGuide = false;
    QStringList FIdleList;
    int16_t FIdleInterval = 40;
    int16_t FTimeCount = 0;
    QString FGuides;
    int16_t FGuideInterval = 800;
    int16_t FGuideCount = 0;
    int16_t FLeftBound = 20;
    int16_t FRightBound = 440;
    QString FGoLeft = QStringLiteral("GoLeft");
    QString FGoRight = QStringLiteral("GoRight");
    QString FSpeaking = QStringLiteral("Speaking");
    int16_t FRepeatTime = 3;
    int16_t FPlayingTime = 0;
    bool FIdleActing = false;
    std::array<uint8_t, 256> FGuideList{};
    int FGuideMax = 0;
    bool FIsSpeaking = false;
    float FAngle = 0;
    float FScaleX = 1;
    float FScaleY = 1;
    QPointF FCenterPos{0.5, 0.5};
    bool FProportional = true;
    std::vector<std::unique_ptr<THotRegionInfo>> FHotRegions;
    bool FEnableHotRegions = false;
    QRect FCollideRegion;
    QRect FCollideMargin{QPoint(0, 0), QPoint(0, 0)};
    bool FOnGround = false;
    QString FPermanentGestures;
};

// The registration line of the scene's kind list: type byte 29, without a picture of its own.
void RegisterCharacterObject();

} // namespace pimoli
