// The sound player object (module Talvo.SoundPlayer, scene type 45): an invisible object that
// plays one sound on a stream of its own, outside the scene's sound manager (a file of the scene
// folder, a sound-table entry, or a sound the media formula functions load), with an optional
// range, position cues and the custom macros "OnPlay", "OnStopped" and "OnPosChanged($Position)".
#pragma once

#include "platform/audio/Bass.h"
#include "scene/ObjBase.h"
#include "scene/SceneKinds.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

class TSoundEntry;

// One position cue: a macro run once when playback passes Position (ms).
class TXQSoundPosItem {
public:
    int64_t Position = 0;
    QString OnPosition;
    std::unique_ptr<TMacroList> macroPosition; // none until prepared

    static std::unique_ptr<TXQSoundPosItem> CreateFromObject(const TXQSoundPosItem& AObj);
    // The record form; none unless it has at least two lines.
    static std::unique_ptr<TXQSoundPosItem> CreateFromText(const QString& st);
    void PrepareMacro(TXQScene* AParent, TXQObjBase* AObj);
    void Execute(TXQObjBase* AObj);
    QString ToString() const; // position, TAB, the macro text as a record field
};

// Property text, after the base lines:
//   key        value                                     read
//   Filename   the sound file's name                     as is
//   SoundName  a sound-table entry's name                as is
//   Record     one line per cue: position (ms), TAB,     adds a cue (position 0 when not a
//              the macro with line breaks as ESC         number); the cues are sorted after reading
// Nothing is appended after the base record. The sound is opened only when the object is
// activated (or loaded by a formula function); a read player is closed.
class TXQObjSoundPlayer : public TXQObjBase, public IXQSoundPlayerKind {
public:
    static constexpr uint8_t SoundPlayerStyle = 45;
    static constexpr int CheckFrames = 10; // the position is polled every tenth logic step

    TXQObjSoundPlayer(); // Create: no picture, inactive, closed
    ~TXQObjSoundPlayer() override;

    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& Value) { FFilename = Value; }
    const QString& SoundName() const { return FSoundName; }
    void SetSoundName(const QString& Value) { FSoundName = Value; }
    bool Ready() const { return FReady; }
    uint32_t StartPos() const { return FStartPos; }
    uint32_t EndPos() const { return FEndPos; }
    uint32_t Length() const { return FLength; }
    bool MediaPlaying() const { return FMediaPlaying; }
    bool MediaPausing() const { return FMediaPausing; }
    bool Playing() const;          // the channel is not stopped (playing or paused)
    int64_t CurrentPosition() const; // ms; 0 when not ready
    int CueCount() const { return int(PosItems.size()); }
    const TXQSoundPosItem* Cue(int Index) const;
    void AddCue(int64_t APosition, const QString& AMacro);
    void ClearPositions() { PosItems.clear(); }

    // Opens the file of the scene folder, or the sound-table entry SoundName when that is set.
    void OpenSound();
    // Both free the current stream first; false (and not Ready) when nothing could be opened.
    bool OpenFromFile(const QString& AFilename);
    // Plays from a copy of the bytes, so that their owner may free them at any time.
    bool OpenFromMemory(const QByteArray& Bytes);
    // The sound stored in memo field AField of the database's current record.
    bool LoadFromODFMemo(IXQDatabaseKind* ODF, const QString& AField);
    void Play();
    void Stop() override;   // when playing: "OnStopped"; Active stays
    void Close() override;  // frees the stream and lets a loaded-when-used entry drop its bytes
    void SetStartPos(int64_t Value);
    void SetEndPos(int64_t Value);
    void SeekTo(int64_t Ms);      // a refusal goes to the scene's log
    void ApplyRangeText(const QString& AText);

    // ---- overrides ----
    void SetActive(bool Value) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* /*ADib*/) override {}
    void BeforePlay() override;
    bool MouseMove(float, float) override { return false; }
    bool MouseDown(float, float) override { return false; }
    bool MouseUp(float, float, TMouseGestureInfo*) override { return false; }
    void ClearMacros() override;
    uint16_t GetCustomMacroCount() const override { return 3; }
    TMacroList* GetCustomMacroIndex(int idx) const override;
    QString GetCustomMacroName(int idx) const override;
    QString GetCustomMacroPrototype(int idx) const override;
    bool SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro) override;
    void Pause() override;
    void Resume() override;

    std::unique_ptr<TMacroList> macroOnPlay, macroOnStop, macroOnPosition;

private:
    bool Designing() const;
    void FreeStream();
    bool PrepareStream(HSTREAM Stream);
    bool RangeApplies() const { return FEndPos > FStartPos; }
    void CheckPosition();
    void RunMacro(TMacroList* List, const int64_t* PositionMs = nullptr);
    void SortCues();
    TSoundEntry* LiveSoundEntry() const; // the entry played, when the scene still has it

    QString FFilename;
    QString FSoundName;
    bool FReady = false;
    TSoundEntry* FSoundEntry = nullptr;
    QByteArray FSoundBuffer;   // the player's own copy of the bytes a memory stream plays
    HSTREAM sndStream = 0;
    uint32_t FStartPos = 0;
    uint32_t FEndPos = 0;
    uint32_t FLength = 0;
    int64_t FBytesLength = 0;
    bool FMediaPlaying = false;
    bool FMediaPausing = false;
    int FCount = 0;
    QString FCurrentText;
    int FCurrentPos = -1;
    std::vector<std::unique_ptr<TXQSoundPosItem>> PosItems;
};

// The kind and the formula functions MEDIALOADFROMFILE and MEDIALOADFROMODF.
void RegisterSoundPlayerObject();

} // namespace pimoli
