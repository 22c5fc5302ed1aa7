// Record database routines: sharing, stream gaps, packed dates, text helpers.
#include "database/ODFProcs.h"

#include <QBuffer>
#include <QDate>
#include <fcntl.h>
#include <algorithm>
#include <vector>

namespace pimoli {

namespace {

// Sharing is kept as open-file-description locks on four bytes far beyond any data: a read
// lock on "reads", "writes", "denies reading" or "denies writing" for each handle that does so.
constexpr off_t ShareBase = off_t(0x7FFF000000000000LL);
// Each value is a byte offset from ShareBase, so every program sharing these files must agree on
// the order.
enum { lkReads, lkWrites, lkDeniesRead, lkDeniesWrite };

// Asks whether a write lock could be placed on the byte. A read lock of another open file
// description conflicts and is reported, while locks taken through this same descriptor are not,
// so a handle never refuses itself. The zeroed struct matters too: open-file-description locks
// require l_pid to be 0.
bool Held(int fd, int which)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = ShareBase + which;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

// Read locks coexist, so many handles can record the same fact on one byte. The call does not
// wait.
bool Take(int fd, int which)
{
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = ShareBase + which;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

constexpr qint64 CopyBlock = 64 * 1024;

} // namespace

bool OpenShared(QFile& File, QIODevice::OpenMode Mode, uint16_t Share)
{
    const bool truncate = Mode.testFlag(QIODevice::Truncate);
    Mode &= ~QIODevice::OpenMode(QIODevice::Truncate);
    if (!File.open(Mode | QIODevice::Unbuffered)) return false;
    const int fd = File.handle();
    const bool reads = Mode.testFlag(QIODevice::ReadOnly);
    const bool writes = Mode.testFlag(QIODevice::WriteOnly);
    // Only bits 4..6 count: 0x42 becomes 0x40, which denies nothing.
    const uint16_t share = Share & 0x70;
    const bool denyRead = share == fmShareExclusive || share == fmShareDenyRead;
    const bool denyWrite = share == fmShareExclusive || share == fmShareDenyWrite;
    // Both directions are checked: what others deny against what this handle wants, and what this
    // handle denies against what others already do. Asking for fmShareDenyWrite while another
    // handle has lkWrites is refused.
    const bool refused = (reads && Held(fd, lkDeniesRead)) || (writes && Held(fd, lkDeniesWrite)) ||
                         (denyRead && Held(fd, lkReads)) || (denyWrite && Held(fd, lkWrites));
    // A read lock needs a readable descriptor; a write-only handle records nothing.
    const bool recorded = !reads || (Take(fd, lkReads) && (!writes || Take(fd, lkWrites)) &&
                                     (!denyRead || Take(fd, lkDeniesRead)) &&
                                     (!denyWrite || Take(fd, lkDeniesWrite)));
    // Locks may already be taken when the open is refused; closing the file releases them with its
    // description.
    if (refused || !recorded || (truncate && !File.resize(0))) {
        File.close();
        return false;
    }
    return true;
}

bool ResizeStream(QIODevice& Stream, qint64 Size)
{
    if (auto* file = qobject_cast<QFileDevice*>(&Stream)) return file->resize(Size);
    if (auto* buffer = qobject_cast<QBuffer*>(&Stream)) {
        // Shrinking may leave the position past the end, so it is clamped first: position 100 with
        // a new size of 40 becomes 40.
        const qint64 pos = std::min(buffer->pos(), Size);
        buffer->buffer().resize(qsizetype(Size));
        return buffer->seek(pos);
    }
    return false;
}

bool StreamInsertGap(QIODevice& Stream, qint64 Pos, qint64 Count)
{
    const qint64 size = Stream.size();
    if (Pos < 0 || Count < 0 || Pos > size) return false;
    if (Count == 0) return true;
    if (!ResizeStream(Stream, size + Count)) return false;
    // At least one byte, even when Pos is the end and there is no tail to move.
    std::vector<char> block(size_t(std::min<qint64>(CopyBlock, std::max<qint64>(size - Pos, 1))));
    // Copies from the end backwards, because the target lies above the source and a forward copy
    // would overwrite bytes not yet read. With size 10, Pos 4 and Count 3, bytes 4..9 go to 7..12
    // and 4..6 are then zeroed.
    for (qint64 end = size; end > Pos;) {
        const qint64 n = std::min<qint64>(qint64(block.size()), end - Pos);
        const qint64 from = end - n;
        if (!Stream.seek(from) || Stream.read(block.data(), n) != n) return false;
        if (!Stream.seek(from + Count) || Stream.write(block.data(), n) != n) return false;
        end = from;
    }
    std::vector<char> zeros(size_t(std::min<qint64>(Count, CopyBlock)), 0);
    if (!Stream.seek(Pos)) return false;
    for (qint64 left = Count; left > 0;) {
        const qint64 n = std::min<qint64>(left, qint64(zeros.size()));
        if (Stream.write(zeros.data(), n) != n) return false;
        left -= n;
    }
    return true;
}

bool StreamDeleteGap(QIODevice& Stream, qint64 Pos, qint64 Count)
{
    const qint64 size = Stream.size();
    if (Pos < 0 || Count < 0 || Pos + Count > size) return false;
    if (Count == 0) return true;
    std::vector<char> block(static_cast<size_t>(CopyBlock));
    // Copies forwards, as the target lies below the source. With size 10, Pos 2 and Count 3, bytes
    // 5..9 go to 2..6, and only then is the stream cut to 7.
    for (qint64 from = Pos + Count; from < size;) {
        const qint64 n = std::min<qint64>(CopyBlock, size - from);
        if (!Stream.seek(from) || Stream.read(block.data(), n) != n) return false;
        if (!Stream.seek(from - Count) || Stream.write(block.data(), n) != n) return false;
        from += n;
    }
    return ResizeStream(Stream, size - Count);
}

TDateTime PackedDateToDateTime(uint32_t P)
{
    return TODFDate::FromPacked(P).ToDate();
}

uint32_t DateTimeToPackedDate(TDateTime D)
{
    TODFDate date{};
    date.FromDate(D);
    return date.Packed();
}

// The fields are printed without a validity check, so 0 gives 00-00-0000.
QString PackedDateToText(uint32_t P)
{
    const TODFDate d = TODFDate::FromPacked(P);
    return QStringLiteral("%1-%2-%3")
        .arg(d.Month, 2, 10, QChar('0'))
        .arg(d.Day, 2, 10, QChar('0'))
        .arg(d.Year, 4, 10, QChar('0'));
}

void PackedDateToTextBuffer(uint32_t P, char16_t* Dest)
{
    const QString text = PackedDateToText(P);
    std::copy(text.utf16(), text.utf16() + text.size(), Dest);
    Dest[text.size()] = 0;
}

TDateTime TextToDateTime(QStringView Text)
{
    const qsizetype first = Text.indexOf(QChar('/'));
    if (first < 0) return 0;
    const qsizetype second = Text.indexOf(QChar('/'), first + 1);
    if (second < 0) return 0;
    bool okM = false, okD = false, okY = false;
    const int month = Text.left(first).toInt(&okM);
    const int day = Text.mid(first + 1, second - first - 1).toInt(&okD);
    const QStringView yearText = Text.mid(second + 1);
    int year = yearText.toInt(&okY);
    if (!okM || !okD || !okY) return 0;
    // The length of the text decides, not its value: in the 2000s "25" becomes 2025, while "0025"
    // stays year 25.
    if (yearText.size() <= 2) year += QDate::currentDate().year() / 100 * 100;
    // The ranges also keep the narrowing casts below from wrapping, as month 257 would become 1.
    // Day 31 passes here for any month.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
    return TODFDate{uint16_t(year), uint8_t(month), uint8_t(day)}.ToDate();
}

int ComparePackedDates(uint32_t A, uint32_t B)
{
    const TODFDate a = TODFDate::FromPacked(A), b = TODFDate::FromPacked(B);
    const bool va = a.IsValidDate(), vb = b.IsValidDate();
    if (va != vb) return va ? 1 : -1;
    // 64 bits hold any raw uint32_t without turning it negative.
    const int64_t ka = va ? a.ToInt() : A, kb = vb ? b.ToInt() : B;
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

// Returns the code unit difference, so callers may rely only on the sign. "a" against "B" gives
// 31; "AB" against "ABC" gives -1.
int CompareStr(QStringView A, QStringView B)
{
    const qsizetype n = std::min(A.size(), B.size());
    for (qsizetype i = 0; i < n; ++i)
        if (A[i] != B[i]) return int(A[i].unicode()) - int(B[i].unicode());
    return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

// Folding upwards affects order as well as equality: "a" sorts before "_" here (65 - 95), but
// after it in CompareStr. Accented letters stay distinct by case.
int CompareTextAZ(QStringView A, QStringView B)
{
    const auto fold = [](QChar c) {
        const char16_t u = c.unicode();
        return int(u >= 'a' && u <= 'z' ? u - 32 : u);
    };
    const qsizetype n = std::min(A.size(), B.size());
    for (qsizetype i = 0; i < n; ++i)
        if (const int d = fold(A[i]) - fold(B[i])) return d;
    return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

QString IntToHexText(int32_t Value)
{
    // The cast shows negative values as two's complement: -1 gives FFFFFFFF.
    return QStringLiteral("%1").arg(uint32_t(Value), 8, 16, QChar('0')).toUpper();
}

QString ByteToBinText(uint32_t Value)
{
    // Higher bits are dropped: 0x105 gives 00000101.
    return QStringLiteral("%1").arg(Value & 0xFF, 8, 2, QChar('0'));
}

QString RepeatText(const QString& S, int N)
{
    return N > 0 ? S.repeated(N) : QString();
}

QString SpaceText(int N)
{
    return N > 0 ? QString(N, QChar(' ')) : QString();
}

QString LeftText(const QString& S, int N)
{
    // QString::left returns the whole text for a negative count, hence the guard.
    return N > 0 ? S.left(N) : QString();
}

QString RightText(const QString& S, int N)
{
    return N > 0 ? S.right(N) : QString();
}

QString MidText(const QString& S, int Index, int N)
{
    if (N <= 0) return {};
    // Index counts from 1. A lower one is raised to 1 without shortening N: "abcdef" with -2 and 3
    // gives "abc".
    return S.mid(std::max(Index, 1) - 1, N);
}

// The result keeps the length of Dest, and what would run past its end is dropped: "XYZ" over
// "abcd" at 3 gives "abXY".
QString OverwriteText(const QString& Source, const QString& Dest, int Index)
{
    if (Source.isEmpty() || Index < 1 || Index > Dest.size()) return Dest;
    QString out = Dest;
    const qsizetype n = std::min<qsizetype>(Source.size(), Dest.size() - (Index - 1));
    for (qsizetype i = 0; i < n; ++i) out[Index - 1 + i] = Source[i];
    return out;
}

namespace {
// A local static is built on first use, so the check can be set during static initialisation
// elsewhere.
TODFPathCheck& PathCheck()
{
    static TODFPathCheck check;
    return check;
}
} // namespace

void SetODFPathCheck(TODFPathCheck Check)
{
    PathCheck() = std::move(Check);
}

bool ODFPathAllowed(const QString& Path)
{
    const TODFPathCheck& check = PathCheck();
    // The emptiness test must come first, since calling an empty std::function throws.
    return !check || check(Path);
}

} // namespace pimoli
