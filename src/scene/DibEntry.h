// The scene's picture library (module Talvo.DibEntry): one entry per picture, its image in
// memory, only in the scene file, or in a ".zqi" file of its own beside the scene.
#pragma once

#include "core/GeneralTypes.h"
#include "core/XQDibObj.h"
#include "scene/SceneLibraryHost.h"

#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

// Picture entry in the scene file (little-endian, packed):
//   offset   size   field
//   0        4      Position: offset of Data (this head + 9) as written; readers ignore it
//   4        4      Size of Data
//   8        1      Flags: bit 0 LoadWhenUsed, bit 1 StoredInFile, the other bits 0
//   9        Size   Data, one of
//                     StoredInFile:  2       n = the file name's length + 1
//                                    2n      the name in UTF-16 and a NUL (Size = 2n + 2)
//                     otherwise:     the image in the DEX form at quality 100
// The reader takes at most 256 characters of the name, so a name has at most 255 characters
// (the writer cuts longer ones). A ".zqi" file is the entry's name plus ".zqi" in the scene
// folder, and is read and written as a DEX image.
inline constexpr int DibEntryHeadSize = 9;
inline constexpr int DibFilenameMaxChars = 255;

// The quality picture entries are saved with; the scene header records it.
int GetDibSaveQuality();

// True for a ".zqi" name that stays in the scene folder: not empty, no separator, no drive,
// no "..".
bool IsSafeZqiName(const QString& AName);

// The picture shown for a ".zqi" file that is missing: 50 x 50, transparent, a thin dark
// square outline and a red cross over it.
std::unique_ptr<TDibObject> CreateMissingPicture();

class TDibEntry : public TObject {
public:
    TDibEntry() = default;
    TDibEntry(const TDibEntry&) = delete;
    TDibEntry& operator=(const TDibEntry&) = delete;

    TSceneLibraryHost* Parent() const { return FParent; }
    void SetParent(TSceneLibraryHost* Value) { FParent = Value; }

    // Reads one entry and leaves the stream after its Data; the image is decoded now unless it
    // loads when used. false when the stream ends inside the entry.
    bool LoadFromStream(QIODevice& f);
    // Writes one entry; an image not in memory is read first. false when the device fails.
    bool SaveToStream(QIODevice& f);
    // Nothing when the image is in memory; a stored-in-file entry reads its ".zqi" file (or gets
    // the placeholder), any other reads Size bytes of DEX at the current position. false when
    // those bytes are not all there.
    bool LoadDibFromStream(QIODevice& f);
    // Writes Data and sets Size; a stored-in-file entry also writes its ".zqi" file when none
    // exists yet (an existing one is never overwritten, an unsafe name or a place outside the
    // script folders never written).
    bool SaveDibToStream(QIODevice& f);

    void Reload();    // from the scene file, when the entry has a position and no image
    void Remove();    // drops the image of an entry that loads when used (not while designing)
    void Clean();     // drops the image unless it was replaced (not while designing)
    void Replace(std::unique_ptr<TDibObject> ADib);   // takes ADib; Clean keeps it from now on
    void SetDib(std::unique_ptr<TDibObject> ADib) { TakeImage(std::move(ADib)); }   // a new picture
    bool IsValid() const;   // false for a stored-in-file entry without a usable name
    void Scale(float AScale);
    // For a stored-in-file entry: when its ".zqi" file is in the scene file's folder, loads it
    // and answers true.
    bool Recheck();
    uint32_t GetDibSize() const;
    uint32_t DibSize() const { return GetDibSize(); }

    TDibObject* Dib() const { return FDib.get(); }
    bool HasReplaced() const { return FHasReplaced; }
    // The ".zqi" file of the entry; empty without a parent, for an unsafe name and where the file
    // would lie outside the folders scripts reach (a link leading out included).
    QString ZqiFileName() const;

    uint32_t Position = 0;   // offset of Data in the scene file; 0 = not in a file
    uint32_t Size = 0;
    bool LoadWhenUsed = true;
    bool StoredInFile = false;
    QString Filename;        // without folder and extension

private:
    bool Designing() const { return FParent && FParent->LibraryDesigning(); }
    void LoadZqi(const QString& APath);
    // Every change of the image goes through here: the host hears of an image before it is freed.
    void TakeImage(std::unique_ptr<TDibObject> ADib);

    TSceneLibraryHost* FParent = nullptr;
    bool FHasReplaced = false;
    std::unique_ptr<TDibObject> FDib;
};

} // namespace pimoli
