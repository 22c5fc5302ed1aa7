// The scene's sound table (module Talvo.SoundEntry): one entry per stored sound, its bytes in
// memory or only in the scene file, and the play requests queued during a logic step.
#pragma once

#include "core/GeneralTypes.h"
#include "scene/SceneLibraryHost.h"
#include "scene/SoundManager.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

// Sound-table entry in the scene file (little-endian, packed):
//   offset   size   field
//   0        2      NameLength n: the style character plus the name; 0 = no name stored
//   2        n + 1  only when n > 0: style code 1..4, the name in Windows-1252, a NUL
//   ..       4      Position: the data offset the entry held when written; readers ignore it
//   ..       4      Size of Data
//   ..       1      LoadWhenUsed: 0 or 1 (a reader takes anything but 0 as 1)
//   ..       Size   Data: the sound file's bytes
// The name field is read into and written from a 256-byte area, so a name has at most 254
// characters; the writer cuts longer ones and the reader keeps the first 256 bytes of a longer
// field (and still moves past all of it).
inline constexpr int SoundNameFieldSize = 256;

class TSoundEntry : public TObject {
public:
    TSoundEntry() = default;
    TSoundEntry(const TSoundEntry&) = delete;
    TSoundEntry& operator=(const TSoundEntry&) = delete;

    TSceneLibraryHost* Parent() const { return FParent; }
    void SetParent(TSceneLibraryHost* Value) { FParent = Value; }

    // Reads one entry; its bytes now, or later from the scene file when it loads when used.
    // false when the stream ends inside the entry (the entry then holds no bytes).
    bool LoadFromStream(QIODevice& f);
    // Writes one entry; bytes not in memory are read from the scene file first. false (nothing
    // written) when the entry has a size but its bytes cannot be had, or the device fails.
    bool SaveToStream(QIODevice& f);
    // Reads Size bytes at the current position when the entry holds none; false when they are
    // not all there (the entry keeps none).
    bool LoadSoundFromStream(QIODevice& f);
    bool SaveSoundToStream(QIODevice& f) const;
    // Reads the bytes again from the scene file (nothing without a position or a file).
    void Reload();
    void Remove() { FBuffer.clear(); }
    // Starts the sound at once through the scene's sound manager at the entry's Volume (then set
    // back to none); an entry that loads when used drops its bytes again afterwards. The new
    // sound, or null when nothing started.
    TBassSoundItem* Play(TObject* AObj, int ID, bool Loop);
    // Stops every sound of the scene and drops the bytes of an entry that loads when used.
    void Stop();

    // New sound bytes held in memory (an entry made in a scene being built).
    void AssignSound(const QByteArray& Bytes);
    bool HasBuffer() const { return !FBuffer.isEmpty(); }
    const uint8_t* Buffer() const
    {
        return FBuffer.isEmpty() ? nullptr : reinterpret_cast<const uint8_t*>(FBuffer.constData());
    }
    const QByteArray& Bytes() const { return FBuffer; }

    uint8_t SoundStyle = 1;        // 1..4, stored as the name's first character
    QString SoundName = QStringLiteral("Sound_");
    uint32_t Position = 0;         // offset of the bytes in the scene file; 0 = not in a file
    uint32_t Size = 0;
    bool LoadWhenUsed = true;
    // Volume (0..200 %) the script's volume command gave the entry's queued requests; applied to
    // the next start. NoSoundVolume: none given, the sound starts at 100 %.
    int Volume = NoSoundVolume;

private:
    bool Designing() const { return FParent && FParent->LibraryDesigning(); }

    TSceneLibraryHost* FParent = nullptr;
    QByteArray FBuffer;   // the bytes while in memory (Size of them), else empty
};

// One queued play request; the entry is referenced, not owned.
class TSoundItem : public TObject {
public:
    TObject* Obj = nullptr;
    int ID = 0;
    TSoundEntry* Entry = nullptr;
    int Volume = NoSoundVolume;    // given by SetVolume while the request waits
};

// The requests of one logic step, in the order they were made.
class TSoundList : public TObject {
public:
    TSoundList() = default;
    TSoundList(const TSoundList&) = delete;
    TSoundList& operator=(const TSoundList&) = delete;

    void Add(TSoundItem* p) { List.emplace_back(p); }   // the list owns p
    void Add(std::unique_ptr<TSoundItem> p) { List.push_back(std::move(p)); }
    TSoundItem* GetItem(int Index) const
    {
        return Index >= 0 && Index < Count() ? List[size_t(Index)].get() : nullptr;
    }
    int Count() const { return int(List.size()); }
    void Clear() { List.clear(); }

    // The script's volume command: every waiting request, and its entry, takes the volume.
    void SetVolume(int AVolume);
    // The end of a logic step: starts the requests from the last made to the first, none looping,
    // each at its own volume, and empties the list. Requests that the starts' handlers make
    // (sound-end macros) wait for the next step.
    void PlayQueued();

    std::vector<std::unique_ptr<TSoundItem>> List;
};

} // namespace pimoli
