// Database files: a file replaced whole by a rename; bytes overwritten whole.
#include "database/ODFReplace.h"

#include "database/ODFProcs.h"
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pimoli {

TFileReplacement::TFileReplacement(const QString& Path, uint16_t Share)
    : FPath(QFileInfo(Path).absoluteFilePath()),
      FTemp(UniqueName(QFileInfo(FPath).absolutePath(), QStringLiteral("~odf"), QStringLiteral(".new"))),
      FFile(std::make_unique<QFile>(FTemp))
{
    if (!OpenShared(*FFile, QIODevice::ReadWrite | QIODevice::NewOnly, Share)) return;
    // The new file keeps the permissions of the one it replaces.
    struct stat st {};
    if (::stat(QFile::encodeName(FPath).constData(), &st) == 0) ::fchmod(FFile->handle(), st.st_mode & 07777);
}

TFileReplacement::~TFileReplacement()
{
    if (!FDone) QFile::remove(FTemp);
}

bool TFileReplacement::Commit()
{
    if (!FFile || !FFile->isOpen() || !FFile->flush()) return false;
    FDone = ::rename(QFile::encodeName(FTemp).constData(), QFile::encodeName(FPath).constData()) == 0;
    return FDone;
}

namespace {

// All N bytes at At: read into Buf, or written from it when it is const.
template <class T> bool AllAt(int Fd, T* Buf, qint64 N, qint64 At)
{
    constexpr bool writes = std::is_const_v<T>;
    auto* p = reinterpret_cast<std::conditional_t<writes, const uint8_t, uint8_t>*>(Buf);
    while (N > 0) {
        ssize_t done;
        if constexpr (writes) done = ::pwrite(Fd, p, size_t(N), off_t(At));
        else done = ::pread(Fd, p, size_t(N), off_t(At));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        p += done;
        At += done;
        N -= done;
    }
    return true;
}

constexpr qint64 Page = 4096;

// The note: 0 8 mark "ODFOVW01" (zeros while the rest is written), 8 8 where, 16 8 how many
// bytes (N), 24 8 the file's device, 32 8 its inode, 40 8 its size, 48 N the old bytes, 48+N N
// the new ones.
constexpr char OverwriteMark[8] = {'O', 'D', 'F', 'O', 'V', 'W', '0', '2'};
constexpr qint64 NoteBody = 48, MaxNoted = 1 << 20;
struct TNoted {
    uint64_t At, Count, Device, Inode, Size;
};
static_assert(sizeof(TNoted) == NoteBody - 8);

QByteArray NoteOf(const QString& Path)
{
    return QFile::encodeName(Path + QStringLiteral(".ovw"));
}

// The note under Name, open and locked, when it is the file under that name; -1 otherwise.
// Wait tells how long to wait for a writer that holds it, in milliseconds.
int LockedNote(const QByteArray& Name, int Flags, int Wait)
{
    for (int tries = 0;; ++tries) {
        const int fd = ::open(Name.constData(), Flags | O_CLOEXEC, 0644);
        if (fd < 0) return -1;
        struct stat held {}, named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (::fstat(fd, &held) == 0 && ::stat(Name.constData(), &named) == 0 && held.st_ino == named.st_ino &&
                held.st_dev == named.st_dev)
                return fd;
            ::close(fd); // its writer removed it meanwhile
            continue;
        }
        ::close(fd);
        if (tries >= Wait) return -1;
        ::usleep(1000);
    }
}

enum class TSettled { Unchanged, Changed, Blocked };

// Puts back the old bytes of the write a complete note describes when the file is still the one
// the note was made for (same inode and size) and holds part of it; anything else is left as it
// is. Blocked: the file cannot be written now, so the note must stay.
TSettled Settle(int Note, const QByteArray& Path)
{
    char mark[8] = {};
    TNoted w{};
    struct stat ns {};
    if (::fstat(Note, &ns) != 0 || !AllAt(Note, mark, 8, 0) || std::memcmp(mark, OverwriteMark, 8) != 0 ||
        !AllAt(Note, &w, sizeof w, 8) || w.Count == 0 || w.Count > uint64_t(MaxNoted) ||
        w.At > uint64_t(INT64_MAX / 2) || qint64(ns.st_size) != NoteBody + 2 * qint64(w.Count))
        return TSettled::Unchanged; // incomplete: the write never started
    const qint64 at = qint64(w.At), n = qint64(w.Count);
    QByteArray old(qsizetype(n), '\0'), now(qsizetype(n), '\0'), file(qsizetype(n), '\0');
    if (!AllAt(Note, old.data(), n, NoteBody) || !AllAt(Note, now.data(), n, NoteBody + n)) return TSettled::Blocked;
    const int fd = ::open(Path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? TSettled::Unchanged : TSettled::Blocked;
    struct stat fs {};
    const bool same = ::fstat(fd, &fs) == 0 && uint64_t(fs.st_dev) == w.Device && uint64_t(fs.st_ino) == w.Inode &&
                      uint64_t(fs.st_size) == w.Size;
    TSettled settled = TSettled::Unchanged;
    if (same && AllAt(fd, file.data(), n, at) && file != old && file != now) {
        // A cut write holds, page by page, either bytes (a settle cut in turn too).
        bool torn = true;
        for (qint64 from = 0; torn && from < n;) {
            const qint64 to = std::min<qint64>(n, (at + from) / Page * Page + Page - at);
            const auto piece = [&](const QByteArray& B) { return QByteArrayView(B).sliced(from, to - from); };
            torn = piece(file) == piece(old) || piece(file) == piece(now);
            from = to;
        }
        if (torn)
            settled = AllAt(fd, old.constData(), n, at) ? TSettled::Changed : TSettled::Blocked;
    }
    ::close(fd);
    return settled;
}

} // namespace

bool ReadAllAt(int Fd, void* Dst, qint64 N, qint64 At) { return AllAt(Fd, Dst, N, At); }
bool WriteAllAt(int Fd, const void* Src, qint64 N, qint64 At) { return AllAt(Fd, Src, N, At); }

bool WithinFileSizeLimit(qint64 End)
{
    rlimit limit{};
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || End <= qint64(limit.rlim_cur);
}

bool CrossesPage(qint64 Pos, qint64 N)
{
    return N > 0 && Pos / Page != (Pos + N - 1) / Page;
}

TOverwriteNote::TOverwriteNote(const QString& Path, qint64 Pos, const void* Old, const void* New, qint64 N)
{
    if (!CrossesPage(Pos, N)) return;
    FOk = false;
    if (N > MaxNoted || !WithinFileSizeLimit(NoteBody + 2 * N)) return;
    FName = NoteOf(Path);
    FFd = LockedNote(FName, O_RDWR | O_CREAT, 1000);
    if (FFd < 0) return;
    // A note a killed writer left is settled first: its write may lie under this one.
    const TSettled earlier = Settle(FFd, QFile::encodeName(Path));
    if (earlier == TSettled::Blocked) {
        ::close(FFd);
        FFd = -1;
        return;
    }
    FSettled = earlier == TSettled::Changed;
    struct stat fs {};
    if (::stat(QFile::encodeName(Path).constData(), &fs) != 0) return;
    const TNoted w{uint64_t(Pos), uint64_t(N), uint64_t(fs.st_dev), uint64_t(fs.st_ino), uint64_t(fs.st_size)};
    QByteArray body(qsizetype(NoteBody), '\0');
    std::memcpy(body.data() + 8, &w, sizeof w);
    body.append(static_cast<const char*>(Old), qsizetype(N)).append(static_cast<const char*>(New), qsizetype(N));
    FOk = ::ftruncate(FFd, 0) == 0 && AllAt(FFd, body.constData(), body.size(), 0) && AllAt(FFd, OverwriteMark, 8, 0);
}

TOverwriteNote::~TOverwriteNote()
{
    if (FFd < 0) return;
    // A note that cannot go is emptied, so that no open takes it for a write cut short.
    if (::unlink(FName.constData()) != 0 && ::ftruncate(FFd, 0) != 0) {}
    ::close(FFd);
}

bool FinishInterruptedOverwrite(const QString& Path)
{
    const QByteArray name = NoteOf(Path);
    const int fd = LockedNote(name, O_RDWR, 0);
    if (fd < 0) return false;
    const TSettled settled = Settle(fd, QFile::encodeName(Path));
    if (settled != TSettled::Blocked) ::unlink(name.constData());
    ::close(fd);
    return settled == TSettled::Changed;
}

void DropOverwriteNote(const QString& Path)
{
    ::unlink(NoteOf(Path).constData());
}

} // namespace pimoli
