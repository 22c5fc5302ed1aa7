// Database files: a file replaced whole by a rename, so that it is never seen half written.
#pragma once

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

} // namespace pimoli
