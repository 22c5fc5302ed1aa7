// The scene sound manager (module Talvo.SoundManager): the sounds a scene plays, each tied to an
// owner object and an id, with their start, end and stop reports; and the process-wide start of
// the sound output.
#pragma once

#include "core/GeneralTypes.h"
#include "platform/audio/Bass.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pimoli {

// Sender is the manager, Obj the sound's owner (may be null), ID the sound's id or 0.
using TBassSoundNotifyEvent = std::function<void(TObject* Sender, TObject* Obj, int ID)>;

// No volume handed over (the sound starts at 100 %); any other value is clamped to 0..200.
inline constexpr int NoSoundVolume = INT32_MIN;

// One playing sound: a stream over the item's own copy of the sound bytes, which lives as long as
// the stream. Freeing the item frees the stream (which stops it) and the copy.
class TBassSoundItem : public TObject {
public:
    TBassSoundItem() = default;
    ~TBassSoundItem() override;
    TBassSoundItem(const TBassSoundItem&) = delete;
    TBassSoundItem& operator=(const TBassSoundItem&) = delete;

    // Both release any stream and copy first. No copy for ASize <= 0; a missing file leaves the
    // item empty ("\" in the name becomes "/").
    void LoadFromMemory(const void* p, int64_t ASize);
    void LoadFromFile(const QString& AFilename);
    // A new stream over the copy (looping when ALoop), started from its beginning; false without
    // a copy, when the bytes do not decode or when the output is not started.
    bool Play(bool ALoop);
    void Stop();     // stops and frees the stream and the copy
    void Pause();
    void Resume();   // only a paused stream

    bool Playing() const;
    int Volume() const { return FVolume; }
    // Percent, clamped to 0..200; the channel is told only when the value changes.
    void SetVolume(int Value);
    HSTREAM Stream() const { return FStream; }
    int64_t SoundSize() const { return FSound.size(); }
    const QString& SoundFilename() const { return FSoundFilename; }

    TObject* Manager = nullptr;
    TObject* ObjectID = nullptr;   // the owner; not owned
    int EventID = 0;
    bool SoundReady = false;       // the stream was created and started
    bool Looping = false;

private:
    friend class TBassSoundManager;
    void FreeStream();

    uint64_t FSerial = 0;          // order of start within the manager, never reused
    HSTREAM FStream = 0;
    QByteArray FSound;             // the copy the stream plays
    QString FSoundFilename;
    int FVolume = 100;
};

// Sounds in the order they were started (newest last). Handlers of the three events run inside
// the operation that fires them and may call the manager again; every walk stays valid when the
// list changes under it.
class TBassSoundManager : public TObject {
public:
    TBassSoundManager() = default;
    ~TBassSoundManager() override;   // frees every sound, no events
    TBassSoundManager(const TBassSoundManager&) = delete;
    TBassSoundManager& operator=(const TBassSoundManager&) = delete;

    // Null when Buf is null. With an owner, first stops that owner's sounds with the same id (all
    // of them for ID 0), each reported through OnStopped. The new sound is appended whether or
    // not it starts; a started one is reported through OnPlay. The result is null when a handler
    // has already removed the new sound again.
    TBassSoundItem* Play(const void* Buf, uint32_t ASize, TObject* Obj, int ID, bool Loop);
    TBassSoundItem* Play(const QByteArray& Bytes, TObject* Obj, int ID, bool Loop)
    {
        return Play(Bytes.constData(), uint32_t(Bytes.size()), Obj, ID, Loop);
    }
    // Null (nothing changed) when the file does not exist; otherwise as Play.
    TBassSoundItem* PlayFile(const QString& AFilename, TObject* Obj, int ID, bool Loop);

    void Stop(TObject* Obj, int ID);   // the oldest such sound; OnForceStop(Obj, 0) in any case
    void Stop(TObject* Obj);           // every sound of Obj, oldest first, one report each
    void StopAll();                    // newest first; reports the owned ones
    void StopAllNonNotify();
    void StopAllWithoutLoop();         // the sounds that do not loop, newest first
    void StopAllWithNotify();          // as StopAllWithoutLoop, reporting each through OnStopped
    // The per-frame end check: started sounds that no longer play (a paused one counts as
    // ended) leave the list, newest first, each reported once through OnStopped.
    void Check();
    void Pause();
    void Resume();
    void ObjectInvalid(TObject* AObj);   // its sounds play on without an owner
    void SetVolume(TObject* Obj, int ID, int AVolume);

    int Count() const { return int(FSoundList.size()); }
    TBassSoundItem* Items(int Index) const
    {
        return Index >= 0 && Index < Count() ? FSoundList[size_t(Index)].get() : nullptr;
    }
    TBassSoundItem* Find(TObject* Obj, int ID) const;   // the oldest sound of (Obj, ID)

    // Volume a sound-table entry hands over for the next Play; Play takes it (and sets it back to
    // NoSoundVolume) and starts the sound at that volume.
    int AutoSetVolume = NoSoundVolume;

    TBassSoundNotifyEvent OnStopped;
    TBassSoundNotifyEvent OnPlay;
    TBassSoundNotifyEvent OnForceStop;

private:
    TBassSoundItem* Start(std::unique_ptr<TBassSoundItem> Item, TObject* Obj, int ID, bool Loop);
    void StopOwnerSounds(TObject* Obj, int ID);
    int IndexOfSerial(uint64_t Serial) const;
    std::unique_ptr<TBassSoundItem> Take(int Index);
    void Fire(const TBassSoundNotifyEvent& Event, TObject* Obj, int ID);
    void StopUnlooped(bool NotifyAll);

    std::vector<std::unique_ptr<TBassSoundItem>> FSoundList;
    uint64_t FLastSerial = 0;
};

// What InitBassAudio started.
enum class TBassOutputKind { None, Device, Silent };

inline constexpr int BassInitOk = 0;
inline constexpr int BassInitNoOutput = -1;   // the output cannot run at all

// How InitBassAudio starts the output. Manual: neither device nor clock; whoever plays the frames
// advances it (BASS_MixFrames), so that a headless run, whose frames take as long as they compute,
// still hears each sound last its length in frame time and end.
enum class TBassOutputStart { Device, Manual };

// Starts the sound output once per process (the default device at 44100 Hz, a 1000 ms buffer).
// 0 when sound works: on a device, or, when no device opens, on the silent clock that still lets
// sounds play for their length and end; AKind says which. BassInitNoOutput when the output cannot
// start. A second call returns 0 at once without touching the output.
int InitBassAudio(void* Window, TBassOutputKind* AKind = nullptr, TBassOutputStart Start = TBassOutputStart::Device);
// What drives the output now (a lost device hands over to the silent clock); None before start.
TBassOutputKind BassOutputKind();
// Closes what InitBassAudio started, so that the next call starts it anew. The program never
// calls it (its output lives until the process ends); tests do.
void DoneBassAudio();

// The application folder, kept for the sound layer; the linked layer needs no library file.
void SetSoundLibraryFolder(const QString& Folder);
QString SoundLibraryFolder();

} // namespace pimoli
