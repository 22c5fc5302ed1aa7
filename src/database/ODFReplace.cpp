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
// bytes (N), 24 N the old bytes, 24+N N the new ones.
constexpr char OverwriteMark[8] = {'O', 'D', 'F', 'O', 'V', 'W', '0', '1'};
constexpr qint64 NoteBody = 24, MaxNoted = 1 << 20;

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

// Puts back the old bytes of the write a complete note describes when the file holds part of
// it; a file that holds all of it, none of it, or other bytes is left as it is. Blocked: the file
// cannot be written now, so the note must stay.
TSettled Settle(int Note, const QByteArray& Path)
{
    char mark[8] = {};
    uint64_t at = 0, n = 0;
    struct stat ns {};
    if (::fstat(Note, &ns) != 0 || !AllAt(Note, mark, 8, 0) || std::memcmp(mark, OverwriteMark, 8) != 0 ||
        !AllAt(Note, &at, 8, 8) || !AllAt(Note, &n, 8, 16) || n == 0 || n > uint64_t(MaxNoted) ||
        at > uint64_t(INT64_MAX / 2) || qint64(ns.st_size) != NoteBody + 2 * qint64(n))
        return TSettled::Unchanged; // incomplete: the write never started
    QByteArray old(qsizetype(n), '\0'), now(qsizetype(n), '\0'), file(qsizetype(n), '\0');
    if (!AllAt(Note, old.data(), qint64(n), NoteBody) || !AllAt(Note, now.data(), qint64(n), NoteBody + qint64(n)))
        return TSettled::Blocked;
    const int fd = ::open(Path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? TSettled::Unchanged : TSettled::Blocked;
    TSettled settled = TSettled::Unchanged;
    if (AllAt(fd, file.data(), qint64(n), qint64(at)) && file != old && file != now) {
        // A torn write holds, page by page, either bytes.
        bool torn = true;
        for (qint64 from = 0; torn && from < qint64(n);) {
            const qint64 to = std::min<qint64>(qint64(n), (qint64(at) + from) / Page * Page + Page - qint64(at));
            const auto piece = [&](const QByteArray& B) { return QByteArrayView(B).sliced(from, to - from); };
            torn = piece(file) == piece(old) || piece(file) == piece(now);
            from = to;
        }
        if (torn)
            settled = AllAt(fd, static_cast<const char*>(old.constData()), qint64(n), qint64(at)) ? TSettled::Changed
                                                                                                   : TSettled::Blocked;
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
    if (Settle(FFd, QFile::encodeName(Path)) == TSettled::Blocked) {
        ::close(FFd);
        FFd = -1;
        return;
    }
    const uint64_t where = uint64_t(Pos), count = uint64_t(N);
    QByteArray body(qsizetype(NoteBody), '\0');
    std::memcpy(body.data() + 8, &where, 8);
    std::memcpy(body.data() + 16, &count, 8);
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
