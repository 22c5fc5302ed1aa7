// Database files: a file replaced whole by a rename, and bytes overwritten whole, so that neither
// is ever seen half written.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

// A file that replaces Path whole: written under a name of its own beside it and renamed over it
// by Commit, so that a stop at any moment leaves Path as it was or the new file complete. Without
// a Commit that worked the new file goes with the object.
class TFileReplacement {
public:
    TFileReplacement(const QString& Path, uint16_t Share);
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;
    // The new file, open for reading and writing with the sharing Share; not open when it could
    // not be made.
    QFile& File() { return *FFile; }
    // Gives the file away, still open: after Commit it is the file under Path.
    std::unique_ptr<QFile> Release() { return std::move(FFile); }
    bool Commit();

private:
    QString FPath, FTemp;
    std::unique_ptr<QFile> FFile;
    bool FDone = false;
};

// All N bytes at At of the file open as Fd, read into Dst or written from Src.
bool ReadAllAt(int Fd, void* Dst, qint64 N, qint64 At);
bool WriteAllAt(int Fd, const void* Src, qint64 N, qint64 At);

// Whether a write ending at End stays within the process's file-size limit. One that would cross
// it is refused whole: the system would cut it at the limit, or end the process half way through
// when the limit's signal is not ignored.
bool WithinFileSizeLimit(qint64 End);

// Overwrites of saved bytes that a kill cannot tear. The system does a write inside one page of
// its cache whole or not at all, but a kill can stop a write that crosses pages at a crossing.
// Such a write is first noted beside the file ("<file>.ovw": where, the old bytes and the new,
// a mark written last), and the note goes when the write has ended; the next open puts the old
// bytes back when it finds the write half done. The note's writer holds an exclusive lock on it.
class TOverwriteNote {
public:
    // Notes the write of the N bytes New over Old at Pos of Path when they cross a page.
    TOverwriteNote(const QString& Path, qint64 Pos, const void* Old, const void* New, qint64 N);
    ~TOverwriteNote();
    TOverwriteNote(const TOverwriteNote&) = delete;
    TOverwriteNote& operator=(const TOverwriteNote&) = delete;
    // Whether the write may start: false when a note was needed and could not be made.
    bool Ok() const { return FOk; }
    // Whether an earlier writer's cut write was put back first: the file changed behind any copy
    // of its bytes.
    bool Settled() const { return FSettled; }

private:
    QByteArray FName;
    int FFd = -1;
    bool FOk = true, FSettled = false;
};

// Whether N bytes at Pos lie in more than one page.
bool CrossesPage(qint64 Pos, qint64 N);
// Settles a note that a killed writer left for Path (none while its writer lives): a write found
// half done is undone. True when it changed the file. A note stays while the file cannot be
// written (an open that can settles it).
bool FinishInterruptedOverwrite(const QString& Path);
// Removes a note left for a file that is being made anew.
void DropOverwriteNote(const QString& Path);

} // namespace pimoli
