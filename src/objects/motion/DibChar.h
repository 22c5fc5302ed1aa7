// Animated characters (module FMX.DibChar): the character file with its gesture index and gesture
// records, and the player that loads gestures on demand, queues, returns and chains them, moves
// the character by its frames' offsets and draws the current frame.
#pragma once

#include "core/GeneralTypes.h"

#include <QByteArray>
#include <QIODevice>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pimoli {

class TDibObject;
class TXQDibContext;
class TDibCharacter;

// Character file (little-endian, packed):
//   position                size         content
//   0                       54           header TCharFileHeader
//   54                      21 x count   gesture index, one entry per gesture
//   each entry's address    variable     gesture record, anywhere in the file, in any order
//
// Header:                                     Index entry (21 bytes):
//   offset size field                           offset size field
//   0      16   "DibCharacter", NUL padded      0      16   gesture name (ANSI, NUL padded)
//   16     4    version 1.0, 2.0 or 3.0         16     4    file position of the record
//   20     16   name (not used)                 20     1    enable return (non-zero: 1)
//   36     4    file size, must match
//   40     8    width, height at scale 1
//   48     4    offset (not used)
//   52     2    gesture count
//
// Gesture record:                             Frame record:
//   0      1    style: 0 once, 1 ping-pong,     0      4    display time in ticks
//               2 loop, other values once       4      4    dx (signed, at scale 1)
//   1      16   previous (lead-in) gesture      8      4    dy
//   17     16   next (chained) gesture          12     var  DEX picture (1.0 and 2.0 only)
//   33     var  DEX strip of all frames (3.0 only; frame n is entry n - 1 of its frame list)
//   then   2    frame count N, then N frame records
//   then   4    extra length E, then E bytes that are skipped
//
// The reader checks every count, offset and length against the file before it accepts it, so a
// record that runs past the end refuses the whole file.
#pragma pack(push, 1)
struct TCharFileHeader {
    char cfhIdentifier[16];
    uint32_t cfhVersion;
    char cfhName[16];
    uint32_t cfhFilesize;
    int32_t cfhDimensionCx;
    int32_t cfhDimensionCy;
    uint32_t cfhOffset;
    uint16_t cfhGesCount;
};
#pragma pack(pop)
static_assert(sizeof(TCharFileHeader) == 54);

inline constexpr const char* CharIdentifier = "DibCharacter";
inline constexpr uint32_t CharVersion1 = 0x00010000;
inline constexpr uint32_t CharVersion2 = 0x00020000;
inline constexpr uint32_t CharVersion3 = 0x00030000;
inline constexpr int CharHeaderSize = 54;
inline constexpr int CharIndexEntrySize = 21;
inline constexpr int CharNameSize = 16;
inline constexpr int CharFrameHeadSize = 12;
inline constexpr const char* RestPoseName = "RestPose";

// Notification codes of TDibCharacter::OnNotify.
inline constexpr int CharNotifyEnded = 1;    // the playing gesture ended (not after a return)
inline constexpr int CharNotifyStep = 2;     // a tick of the playing gesture is about to be timed
inline constexpr int CharNotifyBoundary = 3; // the walk stopped at the boundary

using TCharacterAction = std::function<void(TObject* Sender, int AIndex)>;
using TCharacterNotify = std::function<void(TObject* Sender, int NotifyCode)>;

// One frame of a loaded gesture.
class TFrameObj : public TObject {
public:
    ~TFrameObj() override;
    bool Action(); // one tick; true while the frame is still to be shown
    // Reads one record at the device position; false when it does not fit the device's bytes.
    bool Load(QIODevice& f);
    bool Write(QIODevice& f) const; // the 1.0 / 2.0 layout with the frame's own picture
    void Draw(TXQDibContext* ADib, QPointF Pt, QSizeF Scale, float Angle, QPointF CenterPos, QPointF Flip,
              int Opacity) const;
    void DrawEx(float X, float Y, TXQDibContext* ADib, float ox, float oy, float w, float h, float fx, float fy,
                int Opacity) const;
    uint8_t AlphaAt(int X, int Y) const;

    TDibObject* FDib = nullptr; // owned only in the old layout
    uint32_t FDuring = 0;
    int32_t FDx = 0;
    int32_t FDy = 0;
    int FCount = 0;
    int FIndex = 0;
    bool FOldVersion = false;
};

// One entry of the gesture index, with the two names at the start of its record.
class TGestureItem : public TObject {
public:
    bool ReadFromStream(QIODevice& f);
    bool PreloadInfo(QIODevice& f); // false when the record's names lie outside the device
    bool SaveToStream(QIODevice& f) const;

    QString giName;
    uint32_t giAddress = 0;
    bool giEnableReturn = false;
    QString PrevGes;
    QString NextGes;
};

// One gesture in memory and its playing state.
class TGesture : public TObject {
public:
    explicit TGesture(TDibCharacter* AParent);
    ~TGesture() override;
    TGesture(const TGesture&) = delete;
    TGesture& operator=(const TGesture&) = delete;

    // Reads the record at the device position; false (gesture left without frames) when it is
    // malformed or runs past the device's end.
    bool Load(QIODevice& f, uint32_t AVersion);
    bool Write(QIODevice& f) const; // style, names, count and frames: no strip, no extra length
    int FrameCount() const { return int(FFrames.size()); }
    TFrameObj* Frame(int Index) const
    {
        return Index >= 0 && Index < FrameCount() ? FFrames[size_t(Index)].get() : nullptr;
    }

    void Start();
    void Reset();
    void ResetFrames();
    void Return();
    void FastReturn();
    bool Action();
    void Draw(TXQDibContext* ADib, QPointF Pt, QSizeF Scale, float Angle, QPointF CenterPos, QPointF Flip,
              int Opacity) const;
    void DrawEx(float X, float Y, TXQDibContext* ADib, float ox, float oy, float w, float h, float fx, float fy,
                int Opacity) const;
    uint8_t AlphaAt(int X, int Y) const;

    TDibCharacter* FParent;
    std::vector<std::unique_ptr<TFrameObj>> FFrames;
    TFrameObj* FCurrent = nullptr;
    TFrameObj* FDrawing = nullptr;
    int FCurrentIndex = -1;
    int FOrientation = 1;
    uint8_t FStyle = 0;
    bool FMustStop = false;
    bool FReturning = false;
    bool FCanReturn = true;
    QString FPrevGes;
    QString FNextGes;
    float FDx = 0;
    float FDy = 0;
    bool FEnableReposition = true;
    std::unique_ptr<TDibObject> FImage;
    QString GestureName;
    bool Permanent = false;

private:
    void FromLastWhenEnded(); // frame counts cleared; an ended gesture stands on its last frame
};

// The pieces of a whole character file, for the writer.
struct TCharFrameSource {
    uint32_t During = 1;
    int32_t Dx = 0;
    int32_t Dy = 0;
    const TDibObject* Picture = nullptr; // 1.0 / 2.0: the frame's picture
};
struct TCharGestureSource {
    QString Name;
    bool EnableReturn = false;
    uint8_t Style = 0;
    QString PrevGes;
    QString NextGes;
    std::vector<TCharFrameSource> Frames;
    const TDibObject* Strip = nullptr; // 3.0: every frame in one sheet with a frame list
    uint32_t ExtraLength = 0;          // zero bytes written after the frames
};
// A whole character file: header (its size field the final size), index, then the records in
// index order. False when a picture cannot be written or a version is not one of the three.
bool WriteCharacterFile(QIODevice& f, const QString& AName, QSize ADimension,
                        const std::vector<TCharGestureSource>& AGestures, uint32_t AVersion = CharVersion2);
QByteArray CharacterFileBytes(const QString& AName, QSize ADimension, const std::vector<TCharGestureSource>& AGestures,
                              uint32_t AVersion = CharVersion2);

class TDibCharacter : public TObject {
    friend class TGesture;

public:
    TDibCharacter() = default;
    ~TDibCharacter() override;
    TDibCharacter(const TDibCharacter&) = delete;
    TDibCharacter& operator=(const TDibCharacter&) = delete;

    bool LoadFromFile(const QString& Filename);
    // The same over a device opened for reading, which the player takes and keeps.
    bool LoadFromDevice(std::unique_ptr<QIODevice> Device);
    void Play(const QString& Command, bool Wait);
    void ForcePlay(const QString& Command);
    void Return();
    void DoAction();
    void Draw(float X, float Y, TXQDibContext* ADib);
    void DrawOn(TXQDibContext* ADib);
    void DrawExOn(float X, float Y, TXQDibContext* ADib, float ox, float oy, float w, float h, float fx, float fy,
                  int AOpacity);
    uint8_t AlphaAt(int X, int Y) const;
    void CreatePermanetGestures(const QString& ANames);
    TGestureItem* GetGestureInfo(int i) const;
    QString GetGestureName(int Index) const;
    int GetGestureStyle(int Index) const;
    bool IsRepeating() const;
    void Close();
    void WalkTo(int X, int Y, float StepX, float StepY);
    void StopWalking();
    void MoveTo(float /*X*/, float /*Y*/) {}

    // ---- properties ----
    const TCharFileHeader& Header() const { return FHeader; }
    bool Active() const { return FActive; }
    bool Playing() const { return FGesture != nullptr; }
    int GestureCount() const { return FHeader.cfhGesCount; }
    int Width() const;
    int Height() const;
    TGesture* CurrentGesture() const { return FGesture ? FGesture : FResGesture.get(); }
    TGesture* PlayingGesture() const { return FGesture; }
    TGesture* RestGesture() const { return FResGesture.get(); }
    int PermanentGestureCount() const { return int(FPermanentGestures.size()); }
    QString CurrentCommand() const { return FGesture ? FCurCommand : QString(); }
    int CurrentCommandIdx() const { return FCurCommandIdx; }
    const QStringList& Commands() const { return FCommands; }
    bool Returnable() const { return FReturnable; }
    void SetReturnable(bool Value) { FReturnable = Value; }
    float XPos() const { return float(FPos.x()); }
    float YPos() const { return float(FPos.y()); }
    void SetXPos(float Value) { FPos.setX(Value); }
    void SetYPos(float Value) { FPos.setY(Value); }
    QPointF CenterPos() const { return FCenterPos; }
    void SetCenterPos(QPointF Value) { FCenterPos = Value; }
    float Angle() const { return FAngle; }
    void SetAngle(float Value) { FAngle = Value; }
    int Boundary() const { return FBoundary; }
    void SetBoundary(int Value) { FBoundary = Value; }
    bool MinimumSpeed() const { return FMinimumSpeed; }
    void SetMinimumSpeed(bool Value) { FMinimumSpeed = Value; }
    bool JustAction() const { return FJustAction; }
    int FlipX() const { return int(FFlip.x()); }
    int FlipY() const { return int(FFlip.y()); }
    void SetFlipX(int Value) { FFlip.setX(Value < 0 ? -1 : 1); }
    void SetFlipY(int Value) { FFlip.setY(Value < 0 ? -1 : 1); }
    float ScaleX() const { return float(FScale.width()); }
    float ScaleY() const { return float(FScale.height()); }
    void SetScaleX(float Value);
    void SetScaleY(float Value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value);
    QPoint WalkTarget() const { return FWalkTo; }
    QSizeF WalkStep() const { return QSizeF(FStepX, FStepY); }

    TCharacterAction OnCharAction;
    TCharacterNotify OnNotify;
    int Opacity = 100;
    QString NextGesture;

private:
    int IndexOfGesture(const QString& Name) const;
    bool StartGesture(const QString& Name);
    TGesture* AcquireGesture(TGestureItem* Item, int Index);
    void FreeCurrentGesture();
    bool ReturnToGesture(const QString& Name);
    // True when the playing gesture now plays back (itself, or its lead-in when the file has it).
    bool ReturnCurrent();
    void PlayNextCommand();
    bool Step();
    bool MoveBy(float dx, float dy);
    void LoadRestGesture();
    void ClearGestures();
    std::unique_ptr<TGesture> ReadGesture(const TGestureItem* Item);
    bool CheckFile();
    void Notify(int Code);

    TCharFileHeader FHeader{};
    std::vector<std::unique_ptr<TGestureItem>> FGestures;
    std::vector<std::unique_ptr<TGesture>> FPermanentGestures;
    std::unique_ptr<TGesture> FResGesture;
    TGesture* FGesture = nullptr; // owned unless Permanent
    unsigned FGeneration = 0;     // counts every change of FGesture
    QStringList FCommands;
    std::unique_ptr<QIODevice> FStream;
    bool FActive = false;
    QString FCurCommand;
    int FCurCommandIdx = 0;
    bool FReturnable = true;
    QPointF FPos{0, 0};
    QPointF FCenterPos{0.5, 0.5};
    float FAngle = 0;
    float FStepX = 0;
    float FStepY = 0;
    int FBoundary = 0;
    QPoint FWalkTo{0, 0};
    bool FMinimumSpeed = false;
    bool FJustAction = false;
    QPointF FFlip{1, 1};
    QSizeF FScale{1, 1};
    bool FProportional = true;
};

} // namespace pimoli
