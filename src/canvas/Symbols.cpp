// Symbol glyphs read from the symbol database, with the per-file record cache.
#include "canvas/Symbols.h"
#include "canvas/KQZGraphs.h"
#include "database/ODFComps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace pimoli {

// Supplies symbol outlines and their metrics from a database file, with a built-in dot for when no
// usable record exists. Lookups go through one shared, locked cache that checks the file's
// identity each time and reads the records again when it has changed. A TSymbolObject takes a
// glyph from the cache, scales it to a point size and from then on owns its path, so later file
// changes do not reach it. The remaining code packs a path into a byte buffer and writes a new
// symbol database.
const char* const SymbolFallbackData =
    "M 81.73828125,144.7265625 "
    "C 81.73828125,154.20703125 77.9765625,163.296875 71.28515625,170 "
    "C 64.58984375,176.703125 55.51171875,180.46875 46.046875,180.46875 "
    "C 36.578125,180.46875 27.5,176.703125 20.8046875,170 "
    "C 14.11328125,163.296875 10.3515625,154.20703125 10.3515625,144.7265625 "
    "C 10.3515625,135.2734375 14.11328125,126.20703125 20.8046875,119.5234375 "
    "C 27.5,112.8359375 36.578125,109.08203125 46.04296875,109.08203125 "
    "C 55.51171875,109.08203125 64.58984375,112.8359375 71.28515625,119.5234375 "
    "C 77.9765625,126.20703125 81.73828125,135.2734375 81.73828125,144.7265625 Z";

namespace {

// Tells whether the file behind a name is still the one that was loaded. Device and inode reveal a
// file swapped in under the same name, while size and the nanosecond time reveal one changed in
// place.
struct TFileIdentity {
    QString Name;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = -1;
    timespec MTime{};

    bool operator==(const TFileIdentity& O) const
    {
        return Name == O.Name && Device == O.Device && Inode == O.Inode && Size == O.Size &&
               MTime.tv_sec == O.MTime.tv_sec && MTime.tv_nsec == O.MTime.tv_nsec;
    }
};

// One database record. The outline stays empty until the glyph is first asked for, so loading a
// large file does not parse every path string.
struct TSymbolRecord {
    QString Data;
    double Height = SymbolFallbackHeight;
    double Baseline = SymbolFallbackBaseline;
    std::optional<QPainterPath> Outline; // parsed on first use, glyph units
};

// One glyph as the lookups hand it out: the outline in glyph units and its metrics.
struct TGlyph {
    QString Data;
    QPainterPath Outline;
    double Height = SymbolFallbackHeight;
    double Baseline = SymbolFallbackBaseline;
};

class TSymbolCache {
public:
    // Glyph Index of the current file, or the fallback dot.
    TGlyph Glyph(int Index)
    {
        // Public methods take the lock and the private ones count on it being held. The mutex is
        // not recursive, so a private method must not call a public one.
        std::lock_guard lock(FLock);
        Refresh();
        // Index is 1-based, so 0, negative values and values past the last record get the dot. The
        // glyph is returned by value and stays valid when a later Refresh clears FRecords.
        if (FOpened && Index > 0 && size_t(Index) <= FRecords.size()) {
            TSymbolRecord& r = FRecords[size_t(Index) - 1];
            if (!r.Outline) r.Outline = PathFromString(r.Data);
            return {r.Data, *r.Outline, r.Height, r.Baseline};
        }
        return Fallback();
    }

    int Count()
    {
        std::lock_guard lock(FLock);
        Refresh();
        // Without an opened file the count is 1, standing for the fallback dot.
        return FOpened ? int(FRecords.size()) : 1;
    }

    void SetOverride(const QString& AFile)
    {
        std::lock_guard lock(FLock);
        // Nothing is loaded here. The name is part of the file identity, so the next lookup sees
        // the difference and reloads; an empty name goes back to the default file.
        FOverride = AFile;
    }

    QString FileName()
    {
        std::lock_guard lock(FLock);
        return CurrentName();
    }

private:
    QString CurrentName() const
    {
        if (!FOverride.isEmpty()) return FOverride;
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Symbols.oda"));
    }

    static TGlyph Fallback()
    {
        // Parsed once, on first use, and copied out after that. Height and Baseline keep the
        // fallback values of TGlyph.
        static const TGlyph dot = [] {
            TGlyph g;
            g.Data = QString::fromLatin1(SymbolFallbackData);
            g.Outline = PathFromString(g.Data);
            return g;
        }();
        return dot;
    }

    // Reads the records again when the file's identity differs from the one they came from.
    void Refresh()
    {
        TFileIdentity id;
        id.Name = CurrentName();
        struct stat st {};
        const QByteArray local = QFile::encodeName(id.Name);
        if (::stat(local.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
            // A file that is missing or not a regular one drops everything held from before. With
            // the identity gone, the file is loaded as soon as it appears.
            FIdentity.reset();
            FOpened = false;
            FRecords.clear();
            return;
        }
        id.Device = st.st_dev;
        id.Inode = st.st_ino;
        id.Size = st.st_size;
        id.MTime = st.st_mtim;
        if (FIdentity && *FIdentity == id) return;
        // The identity is recorded before loading, so a file that cannot be opened is not tried
        // again on each lookup, only once it changes. As it was taken before the read, a change
        // made during the read shows up as a difference next time.
        FIdentity = id;
        Load(id.Name);
    }

    void Load(const QString& Name)
    {
        FRecords.clear();
        TODFObj obj;
        obj.SetFilename(Name);
        obj.SetActive(true);
        // Decides between records and fallback for the lookups. FRecords was cleared above, so a
        // failed open leaves no old glyphs behind.
        FOpened = obj.Active() && obj.ODF();
        if (!FOpened) return;
        TODFFile* f = obj.ODF();
        const uint32_t count = f->Reccount();
        FRecords.resize(count);
        // Records are numbered from 1 in the database and from 0 in the vector, hence the i - 1.
        for (uint32_t i = 1; i <= count; ++i) {
            TSymbolRecord& r = FRecords[i - 1];
            // The memo as 8-bit text up to its first NUL, each byte the character of its code.
            // (Read here rather than through the fixed-field text helper, which stops at 256 bytes.)
            f->Go(i);
            QByteArray raw = f->ReadFromMemo(QStringLiteral("Data"));
            if (const qsizetype nul = raw.indexOf('\0'); nul >= 0) raw.truncate(nul);
            r.Data = QString::fromLatin1(raw);
            r.Height = f->GetFr(QStringLiteral("Height"));
            r.Baseline = f->GetFr(QStringLiteral("Baseline"));
        }
    }

    std::mutex FLock;
    QString FOverride;
    std::optional<TFileIdentity> FIdentity;
    bool FOpened = false;
    std::vector<TSymbolRecord> FRecords;
};

TSymbolCache& Cache()
{
    // Built on the first call, which C++ makes safe across threads, and shared by every lookup in
    // the process.
    static TSymbolCache cache;
    return cache;
}

void PutU32(std::vector<uint8_t>& Buf, size_t At, uint32_t V)
{
    // Writes the low byte first whatever the machine's byte order: 0x01020304 is stored as 04 03
    // 02 01.
    for (int i = 0; i < 4; ++i) Buf[At + size_t(i)] = uint8_t(V >> (8 * i));
}

void PutSingle(std::vector<uint8_t>& Buf, size_t At, float V)
{
    uint32_t bits;
    // Copies the bit pattern without converting the value, so 1.0 goes out as 0x3F800000.
    std::memcpy(&bits, &V, 4);
    PutU32(Buf, At, bits);
}

} // namespace

QString SymbolsFilePath()
{
    return Cache().FileName();
}

void SetSymbolsFilePath(const QString& AFile)
{
    Cache().SetOverride(AFile);
}

float TSymbolObject::SymbolScale(float pointSize)
{
    // Points become whole pixels at 96 per inch before the division by 200. 12 points give 16
    // pixels and a scale of 0.08; 10 points give 13.33, rounded to 13, and 0.065.
    return float(std::nearbyint(double(pointSize) * 96.0 / 72.0) / 200.0);
}

TSymbolObject::TSymbolObject(int Index, float pointSize)
{
    const float s = SymbolScale(pointSize);
    const TGlyph g = Cache().Glyph(Index);
    FHeight = float(g.Height * s);
    FBaseline = float(g.Baseline * s);
    // Outline, height and baseline all take the same scale, which keeps them in proportion. The
    // bounding rectangle is measured after scaling, because the Align methods work in scaled
    // units.
    FPath = QTransform::fromScale(s, s).map(g.Outline);
    FBoundRect = FPath.boundingRect();
    FSize = pointSize;
}

void TSymbolObject::MoveBy(qreal Dx, qreal Dy)
{
    // Path and rectangle must move together, since the Align methods take their offsets from the
    // rectangle without measuring the path again.
    FPath.translate(Dx, Dy);
    FBoundRect.translate(Dx, Dy);
}

void TSymbolObject::AlignHorizonToZero()
{
    MoveBy(-FBoundRect.left(), 0);
}

void TSymbolObject::AlignVerticalToZero()
{
    MoveBy(0, -FBoundRect.top());
    // From here the height is that of the outline itself and no longer the scaled Height of the
    // record.
    FHeight = float(FBoundRect.height());
}

void TSymbolObject::AlignOriginToZero()
{
    MoveBy(-FBoundRect.left(), -FBoundRect.top());
    FHeight = float(FBoundRect.height());
}

void TSymbolObject::Draw(QPainter* Canvas, QPointF Pt, TAlphaColor AColor, float Opacity) const
{
    if (!Canvas) return;
    Canvas->save();
    Canvas->translate(Pt);
    // Replaces the painter's opacity instead of multiplying it, and acts on top of the alpha in
    // AColor. The restore below gives the caller its own opacity and transform back.
    Canvas->setOpacity(Opacity);
    Canvas->fillPath(FPath, QColor::fromRgba(AColor));
    Canvas->restore();
}

QString TSymbolObject::GetSymbolData(int Index)
{
    return Cache().Glyph(Index).Data;
}

int TSymbolObject::GetSymbolCount()
{
    return Cache().Count();
}

std::vector<uint8_t> TSymbolObject::GetPathDataBuffer(const QPainterPath& APath)
{
    // The platform path keeps no close elements: a subpath that ends where it started is closed
    // there. Its closing line becomes the close point; after a closing curve one is added.
    struct TPoint {
        uint32_t Kind;
        QPointF At;
    };
    std::vector<TPoint> points;
    const int count = APath.elementCount();
    points.reserve(size_t(count) + 1);
    for (int i = 0, start = 0; i < count; ++i) {
        const QPainterPath::Element& e = APath.elementAt(i);
        // Kinds are 0 move, 1 line, 2 curve and 3 close. A cubic fills three entries of kind 2:
        // two control points and the end point.
        uint32_t kind = 2;
        if (e.type == QPainterPath::MoveToElement) {
            kind = 0;
            start = i;
        } else if (e.type == QPainterPath::LineToElement) {
            kind = 1;
        }
        points.push_back({kind, QPointF(e.x, e.y)});
        const bool subpathEnds = i + 1 == count || APath.elementAt(i + 1).type == QPainterPath::MoveToElement;
        const QPointF first(APath.elementAt(start).x, APath.elementAt(start).y);
        // A lone move also ends on its own start, and the i == start test keeps it from being
        // closed.
        if (!subpathEnds || i == start || QPointF(e.x, e.y) != first) continue;
        // A triangle drawn as a move and three lines gives kinds 0, 1, 1, 3. A circle of four
        // curves has 1 + 12 entries and gets a close as its 14th.
        if (kind == 1) points.back().Kind = 3;
        else points.push_back({3, first});
    }
    const size_t n = points.size();
    // The layout is a two-byte count, low byte first, then 12 bytes per point: kind, x and y. Four
    // points take 50 bytes.
    std::vector<uint8_t> buf(12 * n + 2);
    buf[0] = uint8_t(n);
    buf[1] = uint8_t(n >> 8);
    for (size_t i = 0; i < n; ++i) {
        const size_t at = 2 + 12 * i;
        PutU32(buf, at, points[i].Kind);
        PutSingle(buf, at + 4, float(points[i].At.x()));
        PutSingle(buf, at + 8, float(points[i].At.y()));
    }
    return buf;
}

std::unique_ptr<TSymbolObject> CreateSymbolObject(int Index, float pointSize)
{
    return std::make_unique<TSymbolObject>(Index, pointSize);
}

QPainterPath SymbolPath(int Index, float pointSize)
{
    return TSymbolObject(Index, pointSize).Path();
}

bool WriteSymbolDatabase(const QString& AFile, const std::vector<TSymbolRecordData>& Records)
{
    // The table is built in a temporary directory and only the finished archive goes to AFile. f
    // is declared after work and so is destroyed before the directory is removed.
    QTemporaryDir work;
    if (!work.isValid()) return false;
    auto s = std::make_unique<TODFStructure>();
    s->Add(ftMemo, QStringLiteral("Data"), 0, 0);
    s->Add(ftReal, QStringLiteral("Height"), 0, 0);
    s->Add(ftReal, QStringLiteral("Baseline"), 0, 0);
    s->UpdatePosition();
    auto f = TODFFile::CreateNew(work.filePath(QStringLiteral("symbols.odf")), std::move(s));
    if (!f || f->State() != 0) return false;
    constexpr uint16_t textMemo = 1;
    for (const TSymbolRecordData& r : Records) {
        if (!f->AppendBlank()) return false;
        if (f->SaveToMemo(QStringLiteral("Data"), r.Data.constData(), uint32_t(r.Data.size()), textMemo) != 0)
            return false;
        f->SetFr(QStringLiteral("Height"), r.Height);
        f->SetFr(QStringLiteral("Baseline"), r.Baseline);
    }
    if (!f->Flush()) return false;
    // An existing file is removed only after all records have been written and flushed, so a
    // failure before this point leaves it untouched. The result is ignored because there may be no
    // file to remove.
    QFile::remove(AFile);
    return f->CreateArchive(AFile);
}

} // namespace pimoli
