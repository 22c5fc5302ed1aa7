// The scene sound manager and the start of the sound output.
#include "scene/SoundManager.h"

#include <QFile>

#include <algorithm>

namespace pimoli {

// ---- TBassSoundItem ------------------------------------------------------------------------------

TBassSoundItem::~TBassSoundItem() { FreeStream(); }

// The handle is zeroed, so calling this again does nothing.
void TBassSoundItem::FreeStream()
{
    if (FStream) BASS_StreamFree(FStream);
    FStream = 0;
}

void TBassSoundItem::LoadFromMemory(const void* p, int64_t ASize)
{
    // The stream reads straight from FSound's memory, so it must be freed before those bytes are
    // replaced.
    FreeStream();
    FSound.clear();
    if (p && ASize > 0) FSound = QByteArray(static_cast<const char*>(p), qsizetype(ASize));
}

// A file that is missing or cannot be opened leaves the item without bytes, and Play then returns
// false.
void TBassSoundItem::LoadFromFile(const QString& AFilename)
{
    FreeStream();
    FSound.clear();
    QString name = AFilename;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QFile file(name);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
    FSound = file.readAll();
    FSoundFilename = name;
}

bool TBassSoundItem::Play(bool ALoop)
{
    FreeStream();
    if (FSound.isEmpty()) return false;
    const uint32_t flags = BASS_SAMPLE_FX | (ALoop ? BASS_SAMPLE_LOOP : 0);
    FStream = BASS_StreamCreateFile(true, FSound.constData(), 0, uint64_t(FSound.size()), flags);
    if (!FStream) return false;
    // A volume given before the stream existed takes effect before the first sample.
    if (FVolume != 100) BASS_ChannelSetAttribute(FStream, BASS_ATTRIB_VOL, float(FVolume) / 100.0f);
    // True restarts from the beginning, unlike Resume, which passes false to go on from the paused
    // position.
    return BASS_ChannelPlay(FStream, true);
}

// The bytes go too, so the item has to be loaded again before it can play.
void TBassSoundItem::Stop()
{
    if (FStream) BASS_ChannelStop(FStream);
    FreeStream();
    FSound.clear();
}

void TBassSoundItem::Pause()
{
    if (FStream) BASS_ChannelPause(FStream);
}

void TBassSoundItem::Resume()
{
    // Only a paused channel is continued; one that has ended or was stopped is not started again.
    if (FStream && BASS_ChannelIsActive(FStream) == BASS_ACTIVE_PAUSED) BASS_ChannelPlay(FStream, false);
}

bool TBassSoundItem::Playing() const
{
    return FStream && BASS_ChannelIsActive(FStream) == BASS_ACTIVE_PLAYING;
}

void TBassSoundItem::SetVolume(int Value)
{
    // Percent becomes a factor for the output: 50 gives 0.5, and 250 is first cut to 200 and gives
    // 2.0.
    Value = std::clamp(Value, 0, 200);
    if (Value == FVolume) return;
    FVolume = Value;
    if (FStream) BASS_ChannelSetAttribute(FStream, BASS_ATTRIB_VOL, float(Value) / 100.0f);
}

// ---- TBassSoundManager ---------------------------------------------------------------------------

TBassSoundManager::~TBassSoundManager() { FSoundList.clear(); }

// Serials identify items across event handlers. A handler may destroy an item, and a new one may
// get the same address, so a kept pointer would prove nothing.
int TBassSoundManager::IndexOfSerial(uint64_t Serial) const
{
    for (size_t i = 0; i < FSoundList.size(); ++i)
        if (FSoundList[i]->FSerial == Serial) return int(i);
    return -1;
}

// Index must be valid. Callers destroy the returned item before firing an event, so the handler
// finds the sound already silent and out of the list.
std::unique_ptr<TBassSoundItem> TBassSoundManager::Take(int Index)
{
    std::unique_ptr<TBassSoundItem> item = std::move(FSoundList[size_t(Index)]);
    FSoundList.erase(FSoundList.begin() + Index);
    return item;
}

// Handlers may start or stop sounds and so change FSoundList. Callers therefore copy owner and id
// beforehand and do not rely on an index or item pointer afterwards.
void TBassSoundManager::Fire(const TBassSoundNotifyEvent& Event, TObject* Obj, int ID)
{
    if (Event) Event(this, Obj, ID);
}

// The oldest match wins, since Start appends. An ID of 0 matches only 0 here, while in
// StopOwnerSounds it matches every ID.
TBassSoundItem* TBassSoundManager::Find(TObject* Obj, int ID) const
{
    for (const auto& item : FSoundList)
        if (item->ObjectID == Obj && item->EventID == ID) return item.get();
    return nullptr;
}

void TBassSoundManager::StopOwnerSounds(TObject* Obj, int ID)
{
    for (int i = Count() - 1; i >= 0; --i) {
        // A handler may have shortened the list: if it leaves two sounds while i is 3, the index
        // drops to 1 instead of running past the end.
        i = std::min(i, Count() - 1);
        if (i < 0) break;
        TBassSoundItem* item = FSoundList[size_t(i)].get();
        if (item->ObjectID != Obj || (ID != 0 && item->EventID != ID)) continue;
        TObject* owner = item->ObjectID;
        const int id = item->EventID;
        Take(i).reset();
        Fire(OnStopped, owner, id);
    }
}

TBassSoundItem* TBassSoundManager::Start(std::unique_ptr<TBassSoundItem> Item, TObject* Obj, int ID, bool Loop)
{
    const int volume = AutoSetVolume;
    // Cleared before any handler runs, so a sound started from OnPlay does not take over this
    // volume.
    AutoSetVolume = NoSoundVolume;
    TBassSoundItem* item = Item.get();
    const uint64_t serial = item->FSerial = ++FLastSerial;
    item->Manager = this;
    item->ObjectID = Obj;
    item->EventID = ID;
    item->Looping = Loop;
    if (volume != NoSoundVolume) item->SetVolume(volume);
    // Listed before it plays, so an OnPlay handler can find or stop it. The raw pointer stays
    // valid because the vector moves only the owning pointers.
    FSoundList.push_back(std::move(Item));
    if (item->Play(Loop)) {
        // Check skips items without this mark, so only a sound that really started is reported as
        // ended.
        item->SoundReady = true;
        Fire(OnPlay, Obj, ID);
    }
    // The OnPlay handler may already have stopped and destroyed the item, so the pointer is
    // returned only if its serial is still listed.
    return IndexOfSerial(serial) >= 0 ? item : nullptr;
}

TBassSoundItem* TBassSoundManager::Play(const void* Buf, uint32_t ASize, TObject* Obj, int ID, bool Loop)
{
    if (!Buf) return nullptr;
    // An owner's sound with the same ID is replaced. If it has sounds 1 and 2, playing 2 stops
    // only 2, and playing 0 stops both. Sounds without an owner replace nothing and can overlap.
    if (Obj) StopOwnerSounds(Obj, ID);
    auto item = std::make_unique<TBassSoundItem>();
    item->LoadFromMemory(Buf, ASize);
    return Start(std::move(item), Obj, ID, Loop);
}

TBassSoundItem* TBassSoundManager::PlayFile(const QString& AFilename, TObject* Obj, int ID, bool Loop)
{
    QString name = AFilename;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Checked before the owner's sounds are stopped, so a missing file leaves them playing.
    if (name.isEmpty() || !QFile::exists(name)) return nullptr;
    if (Obj) StopOwnerSounds(Obj, ID);
    auto item = std::make_unique<TBassSoundItem>();
    item->LoadFromFile(name);
    return Start(std::move(item), Obj, ID, Loop);
}

// Removes at most one sound, the oldest match. OnForceStop is fired once with ID 0, even when
// nothing matched.
void TBassSoundManager::Stop(TObject* Obj, int ID)
{
    for (int i = 0; i < Count(); ++i) {
        TBassSoundItem* item = FSoundList[size_t(i)].get();
        if (item->ObjectID == Obj && item->EventID == ID) {
            Take(i).reset();
            break;
        }
    }
    Fire(OnForceStop, Obj, 0);
}

void TBassSoundManager::Stop(TObject* Obj)
{
    // Only the sounds Obj has now: a handler that starts a new sound for Obj (a sound-end macro)
    // keeps it, instead of being stopped again and again.
    std::vector<uint64_t> mine;
    for (const auto& item : FSoundList)
        if (item->ObjectID == Obj) mine.push_back(item->FSerial);
    for (const uint64_t serial : mine) {
        const int i = IndexOfSerial(serial);
        // An earlier handler may have removed this sound or detached it from Obj, so both are
        // checked again.
        if (i < 0 || FSoundList[size_t(i)]->ObjectID != Obj) continue;
        Take(i).reset();
        Fire(OnForceStop, Obj, 0);
    }
}

void TBassSoundManager::StopAll()
{
    std::vector<std::unique_ptr<TBassSoundItem>> sounds;
    // The swap empties the live list first, so sounds that handlers start meanwhile are not
    // stopped by this loop.
    sounds.swap(FSoundList);
    while (!sounds.empty()) {
        std::unique_ptr<TBassSoundItem> item = std::move(sounds.back());
        sounds.pop_back();
        TObject* owner = item->ObjectID;
        item.reset();
        if (owner) Fire(OnForceStop, owner, 0);
    }
}

// Destroying the items frees their streams; no event is fired.
void TBassSoundManager::StopAllNonNotify() { FSoundList.clear(); }

void TBassSoundManager::StopUnlooped(bool NotifyAll)
{
    // As in Stop(Obj): the sounds present now, newest first, so that handlers starting sounds
    // cannot keep the walk going.
    std::vector<uint64_t> plain;
    for (auto it = FSoundList.rbegin(); it != FSoundList.rend(); ++it)
        if (!(*it)->Looping) plain.push_back((*it)->FSerial);
    for (const uint64_t serial : plain) {
        const int i = IndexOfSerial(serial);
        if (i < 0) continue;
        TObject* owner = FSoundList[size_t(i)]->ObjectID;
        const int id = FSoundList[size_t(i)]->EventID;
        Take(i).reset();
        // With NotifyAll each sound reports OnStopped with its own ID, the event Check fires for a
        // natural end, even without an owner. Otherwise only owned sounds report, as OnForceStop
        // with ID 0.
        if (NotifyAll)
            Fire(OnStopped, owner, id);
        else if (owner)
            Fire(OnForceStop, owner, 0);
    }
}

void TBassSoundManager::StopAllWithoutLoop() { StopUnlooped(false); }

void TBassSoundManager::StopAllWithNotify() { StopUnlooped(true); }

// Finds sounds that have ended by polling, so OnStopped for a natural end comes only when this is
// called. Walking backwards keeps the unvisited indexes in place when an item is removed.
void TBassSoundManager::Check()
{
    for (int i = Count() - 1; i >= 0; --i) {
        i = std::min(i, Count() - 1);
        if (i < 0) break;
        TBassSoundItem* item = FSoundList[size_t(i)].get();
        if (!item->SoundReady || item->Playing()) continue;
        TObject* owner = item->ObjectID;
        const int id = item->EventID;
        Take(i).reset();
        Fire(OnStopped, owner, id);
    }
}

void TBassSoundManager::Pause()
{
    for (const auto& item : FSoundList) item->Pause();
}

void TBassSoundManager::Resume()
{
    for (const auto& item : FSoundList) item->Resume();
}

// The sounds play on without an owner, so later events do not carry a pointer to an object that is
// gone.
void TBassSoundManager::ObjectInvalid(TObject* AObj)
{
    for (const auto& item : FSoundList)
        if (item->ObjectID == AObj) item->ObjectID = nullptr;
}

void TBassSoundManager::SetVolume(TObject* Obj, int ID, int AVolume)
{
    if (TBassSoundItem* item = Find(Obj, ID)) item->SetVolume(AVolume);
}

// ---- the output ----------------------------------------------------------------------------------

namespace {

struct TAudioStart {
    bool Started = false;
    bool Owned = false;   // started by InitBassAudio, not found running
    QString LibraryFolder;
};

TAudioStart& AudioStart()
{
    // Created on first use and shared by all the functions below, so the folder can be set before
    // the output is started.
    static TAudioStart state;
    return state;
}

} // namespace

TBassOutputKind BassOutputKind()
{
    const bool silent = BASS_IsSilentOutput();
    // The error code belongs to the latest library call, so it is read right after the query. It
    // tells "not silent" from "not initialised", which both return false.
    if (!silent && BASS_ErrorGetCode() == BASS_ERROR_INIT) return TBassOutputKind::None;
    return silent ? TBassOutputKind::Silent : TBassOutputKind::Device;
}

int InitBassAudio(void* Window, TBassOutputKind* AKind, TBassOutputStart Start)
{
    TAudioStart& s = AudioStart();
    auto result = [&](int code) {
        if (AKind) *AKind = code == BassInitOk ? BassOutputKind() : TBassOutputKind::None;
        return code;
    };
    // Once started, the output stays as it is: Window and Start of a later call have no effect.
    if (s.Started) return result(BassInitOk);
    const bool manual = Start == TBassOutputStart::Manual;
    if (!BASS_Init(manual ? BASS_DEVICE_SILENT : BASS_DEVICE_DEFAULT, 44100, manual ? BASS_DEVICE_MANUAL : 0, Window,
                   nullptr)) {
        if (BASS_ErrorGetCode() != BASS_ERROR_ALREADY) return result(BassInitNoOutput);
        s.Started = true;   // someone opened it before us; it is theirs to close
        s.Owned = false;
        return result(BassInitOk);
    }
    if (BASS_ErrorGetCode() != BASS_OK) {
        // Started is still false here, so freeing the device lets a later call try again.
        BASS_Free();
        return result(BassInitNoOutput);
    }
    BASS_Start();
    BASS_SetConfig(BASS_CONFIG_BUFFER, 1000);
    s.Started = true;
    s.Owned = true;
    return result(BassInitOk);
}

void DoneBassAudio()
{
    TAudioStart& s = AudioStart();
    // An output opened by someone else is only forgotten, not closed. With both flags cleared,
    // InitBassAudio can run again.
    if (s.Started && s.Owned) BASS_Free();
    s.Started = false;
    s.Owned = false;
}

void SetSoundLibraryFolder(const QString& Folder) { AudioStart().LibraryFolder = Folder; }

QString SoundLibraryFolder() { return AudioStart().LibraryFolder; }

} // namespace pimoli
