// What the scene's sound-table and picture-library entries ask of their scene (its file, its
// loading and design settings, its folder and its sound manager), and the bounded reads they share.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <algorithm>
#include <cstdint>

namespace pimoli {

class TBassSoundManager;
class TDibObject;

// The scene implements this (the names keep clear of its own fields of the same meaning); the
// entries call nothing else of it.
class TSceneLibraryHost {
public:
    virtual ~TSceneLibraryHost() = default;

    // The open stream of the scene's file, opened again on demand; null when the scene has no
    // file. Entries seek it to their data and read from there.
    virtual QIODevice* LibraryFileHandle() = 0;
    // The scene is opened for editing: every entry keeps its data in memory.
    virtual bool LibraryDesigning() const = 0;
    // Read all sound or picture data at load, whatever the entries' own flags say.
    virtual bool LibraryAlwaysLoadSound() const = 0;
    virtual bool LibraryAlwaysLoadDib() const = 0;
    // The scene file's folder with a trailing delimiter, and the scene file's full name.
    virtual QString LibraryScenePath() const = 0;
    virtual QString LibrarySceneFilename() const = 0;
    // The scene's sound manager; null when it has none.
    virtual TBassSoundManager* LibrarySoundManager() = 0;
    // A picture entry is about to free Dib: nothing may go on naming it.
    virtual void LibraryPictureFreed(const TDibObject* /*Dib*/) {}
};

// A host made of plain values, for scenes built in memory, tools and tests.
class TSceneLibrarySettings : public TSceneLibraryHost {
public:
    QIODevice* FileHandle = nullptr;   // not owned
    bool Designing = false;
    bool AlwaysLoadSoundIntoMemory = false;
    bool AlwaysLoadDibIntoMemory = false;
    QString ScenePath;
    QString SceneFilename;
    TBassSoundManager* SoundManager = nullptr;   // not owned

    QIODevice* LibraryFileHandle() override { return FileHandle; }
    bool LibraryDesigning() const override { return Designing; }
    bool LibraryAlwaysLoadSound() const override { return AlwaysLoadSoundIntoMemory; }
    bool LibraryAlwaysLoadDib() const override { return AlwaysLoadDibIntoMemory; }
    QString LibraryScenePath() const override { return ScenePath; }
    QString LibrarySceneFilename() const override { return SceneFilename; }
    TBassSoundManager* LibrarySoundManager() override { return SoundManager; }
};

// Bytes left to read on a random-access device; a sequential one answers what it has buffered
// plus what it may still deliver, which is unknown, so it is not bounded here.
inline bool LibraryHasBytes(const QIODevice& f, uint64_t n)
{
    if (f.isSequential()) return true;
    const qint64 left = f.size() - f.pos();
    return left >= 0 && n <= uint64_t(left);
}

// Reads exactly n bytes; false (Out empty) when the device has fewer. A sequential device is read
// in chunks, so that a wrong length costs no more memory than the bytes that really come.
inline bool LibraryReadExact(QIODevice& f, uint64_t n, QByteArray& Out)
{
    Out.clear();
    if (!LibraryHasBytes(f, n)) return false;
    if (!f.isSequential()) {
        Out = f.read(qint64(n));
    } else {
        while (uint64_t(Out.size()) < n) {
            const QByteArray chunk = f.read(qint64(std::min<uint64_t>(n - uint64_t(Out.size()), 65536)));
            if (chunk.isEmpty()) break;
            Out.append(chunk);
        }
    }
    if (uint64_t(Out.size()) == n) return true;
    Out.clear();
    return false;
}

// Moves n bytes on; false when the device ends first.
inline bool LibrarySkip(QIODevice& f, uint64_t n)
{
    if (!f.isSequential()) return LibraryHasBytes(f, n) && f.seek(f.pos() + qint64(n));
    QByteArray chunk;
    while (n > 0) {
        chunk = f.read(qint64(std::min<uint64_t>(n, 65536)));
        if (chunk.isEmpty()) return false;
        n -= uint64_t(chunk.size());
    }
    return true;
}

} // namespace pimoli
