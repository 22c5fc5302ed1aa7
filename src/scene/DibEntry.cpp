// The scene's picture library entries and their ".zqi" files.
#include "scene/DibEntry.h"

#include "core/Stream.h"
#include "scripting/ScriptPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>

namespace pimoli {

// Holds library pictures whose image lives in the scene stream or in a ".zqi" file of its own.
// Loading records where an entry's Data starts, and Reload later uses that offset to fetch an
// image that was left out or dropped. LoadDibFromStream and SaveDibToStream choose the storage by
// StoredInFile, and LoadZqi falls back on a drawn placeholder. Images change hands through
// TakeImage, so the host is told before one is freed.
int GetDibSaveQuality() { return 100; }

bool IsSafeZqiName(const QString& AName)
{
    // ".." is refused anywhere in the name, so "a..b" fails too.
    if (AName.isEmpty() || AName.contains(QLatin1String(".."))) return false;
    for (const QChar c : AName)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    return true;
}

namespace {

// The ".zqi" file of Name in Folder; empty for an unsafe name, without a folder, and where the
// file would lie outside the script folders (through a link too).
QString ZqiPathIn(const QString& Name, const QString& Folder)
{
    if (!IsSafeZqiName(Name) || Folder.isEmpty()) return {};
    return ResolveScriptPath(Name + QLatin1String(".zqi"), Folder);
}

} // namespace

std::unique_ptr<TDibObject> CreateMissingPicture()
{
    constexpr int side = 50;
    auto dib = std::make_unique<TDibObject>(true);
    dib->SetSize(side, side);
    QPainter p(dib->Image());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-wide pen on pixel centres: the outline runs from 0.5 to 49.5
    // and fills the outermost pixels, 0 and 49.
    p.drawRect(QRectF(0.5, 0.5, side - 1, side - 1));
    // The cross as drawn on a 110 x 115 grid, fitted to the square.
    QPainterPath cross;
    cross.moveTo(-5, 15);
    cross.lineTo(15, -5);
    cross.lineTo(50, 30);
    cross.lineTo(85, -5);
    cross.lineTo(105, 15);
    cross.lineTo(70, 50);
    cross.lineTo(105, 90);
    cross.lineTo(85, 110);
    cross.cubicTo(45.2179985046387, 70.2180023193359, 63.3330001831055, 88.3330001831055, 50, 75);
    cross.lineTo(15, 110);
    cross.lineTo(-5, 90);
    cross.lineTo(30, 55);
    cross.lineTo(-5, 15);
    cross.closeSubpath();
    const QRectF b = cross.boundingRect();
    QTransform fit;
    // A QTransform applies the step added last first, so points are shifted to the origin and then
    // scaled. The bounds are -5..105 by -5..110, so (105, 110) becomes (110, 115) and lands on
    // (50, 50).
    fit.scale(side / b.width(), side / b.height());
    fit.translate(-b.left(), -b.top());
    p.setPen(Qt::NoPen);
    p.fillPath(fit.map(cross), QColor::fromRgba(0xFFFF0000));
    p.end();
    dib->CreateAlphaBuffer();
    return dib;
}

void TDibEntry::TakeImage(std::unique_ptr<TDibObject> ADib)
{
    if (FDib && FDib != ADib && FParent) FParent->LibraryPictureFreed(FDib.get());
    FDib = std::move(ADib);
}

bool TDibEntry::LoadFromStream(QIODevice& f)
{
    // LoadDibFromStream returns at once when an image is present, so an old one must go first.
    TakeImage(nullptr);
    Filename.clear();
    uint32_t storedPosition = 0;
    uint8_t flags = 0;
    if (!ReadLE(f, storedPosition) || !ReadLE(f, Size) || !ReadLE(f, flags)) return false;
    LoadWhenUsed = (flags & 1) != 0;
    StoredInFile = (flags & 2) != 0;
    if (FParent && FParent->LibraryAlwaysLoadDib()) LoadWhenUsed = false;
    Position = uint32_t(f.pos());
    if (!LibraryHasBytes(f, Size)) return false;
    if (StoredInFile && Size >= 2) {
        uint16_t n = 0;
        ReadLE(f, n);
        // Three limits hold: the stored count, 256 units, and what fits in Data. For "tree", n is
        // 5 with the NUL and Size is 12, so (12 - 2) / 2 = 5 units are read and the loop stops at
        // the NUL.
        const uint32_t units = std::min<uint32_t>({n, 256, (Size - 2) / 2});
        QByteArray name;
        if (!LibraryReadExact(f, uint64_t(units) * 2, name)) return false;
        TByteReader r(name);
        for (uint32_t k = 0; k < units; ++k) {
            const uint16_t unit = r.Get<uint16_t>();
            if (unit == 0) break;
            Filename.append(QChar(unit));
        }
    }
    if (Designing() || !LoadWhenUsed) {
        if (!f.seek(qint64(Position))) return false;
        if (!LoadDibFromStream(f)) return false;
    }
    // Seeking to the end of Data, however much of it was read, leaves the stream at the next
    // entry.
    return f.seek(qint64(Position) + Size);
}

QString TDibEntry::ZqiFileName() const
{
    return FParent ? ZqiPathIn(Filename, FParent->LibraryScenePath()) : QString();
}

void TDibEntry::LoadZqi(const QString& APath)
{
    if (!APath.isEmpty() && QFile::exists(APath))
        TakeImage(TDibObject::CreateFromFile(APath, true));
    else
        TakeImage(CreateMissingPicture());
}

bool TDibEntry::LoadDibFromStream(QIODevice& f)
{
    if (FDib) return true;
    if (StoredInFile) {
        LoadZqi(ZqiFileName());
        return true;
    }
    TakeImage(std::make_unique<TDibObject>(true));
    QByteArray data;
    if (!LibraryReadExact(f, Size, data)) return false;
    FDib->LoadFromBytes(data);   // undecodable data leaves an empty picture, not a retry each frame
    return true;
}

bool TDibEntry::SaveDibToStream(QIODevice& f)
{
    if (StoredInFile) {
        QString name = Filename.left(DibFilenameMaxChars);
        // The reader stops at the first NUL, so the name is cut there, and the path below uses the
        // cut name to match what will be read back.
        if (const qsizetype nul = name.indexOf(QChar(0)); nul >= 0) name.truncate(nul);
        const uint16_t n = uint16_t(name.size() + 1);
        bool ok = WriteLE(f, n);
        for (const QChar c : name) ok = ok && WriteLE(f, uint16_t(c.unicode()));
        ok = ok && WriteLE(f, uint16_t(0));
        Size = 2u * n + 2u;
        const QString path = FParent ? ZqiPathIn(name, FParent->LibraryScenePath()) : QString();
        if (!path.isEmpty() && !QFile::exists(path) && FDib && !FDib->IsEmpty())
            FDib->SaveToDexFile(path, uint16_t(GetDibSaveQuality()));
        return ok;
    }
    Size = 0;
    // An entry without an image is valid and leaves Size at 0.
    if (!FDib || FDib->IsEmpty()) return true;
    Size = FDib->SaveDibExToStream(f, uint16_t(GetDibSaveQuality()));
    return Size > 0;
}

bool TDibEntry::SaveToStream(QIODevice& f)
{
    const bool hadImage = FDib != nullptr;
    const QString zqi = ZqiFileName();
    // Reload needs the old Position and Size, so it must run before they are cleared below. An
    // existing ".zqi" file is not rewritten, so its image need not be loaded.
    if (!hadImage && !(StoredInFile && !zqi.isEmpty() && QFile::exists(zqi))) Reload();
    const qint64 p = f.pos();
    Size = 0;
    Position = 0;
    const uint8_t flags = uint8_t((LoadWhenUsed ? 1 : 0) | (StoredInFile ? 2 : 0));
    // Position and Size go out as zeros and are filled in once the Data length is known, so the
    // device must be seekable. An entry starting at 100 gets Position 109.
    bool ok = WriteLE(f, uint32_t(0)) && WriteLE(f, uint32_t(0)) && WriteLE(f, flags) && SaveDibToStream(f);
    const qint64 end = f.pos();
    Position = uint32_t(p + DibEntryHeadSize);
    ok = ok && f.seek(p) && WriteLE(f, Position) && WriteLE(f, Size) && f.seek(end);
    if (!hadImage) Remove();
    return ok;
}

void TDibEntry::Reload()
{
    if (Position == 0 || FDib || !FParent) return;
    QIODevice* f = FParent->LibraryFileHandle();
    if (!f || !f->seek(qint64(Position))) return;
    // A failed read leaves an empty picture in FDib, which would stop later calls from trying
    // again.
    if (!LoadDibFromStream(*f)) TakeImage(nullptr);
}

void TDibEntry::Remove()
{
    if (LoadWhenUsed && !Designing()) TakeImage(nullptr);
}

void TDibEntry::Clean()
{
    if (!FHasReplaced && !Designing()) TakeImage(nullptr);
}

void TDibEntry::Replace(std::unique_ptr<TDibObject> ADib)
{
    TakeImage(std::move(ADib));
    FHasReplaced = true;
}

bool TDibEntry::IsValid() const { return !StoredInFile || IsSafeZqiName(Filename); }

void TDibEntry::Scale(float AScale)
{
    if (FDib) FDib->Rescale(AScale);
}

bool TDibEntry::Recheck()
{
    if (!StoredInFile || !FParent) return false;
    // The folder comes from the scene's file name here, not from LibraryScenePath as in
    // ZqiFileName.
    const QString path = ZqiPathIn(Filename, QFileInfo(FParent->LibrarySceneFilename()).path());
    if (path.isEmpty() || !QFile::exists(path)) return false;
    TakeImage(nullptr);
    LoadZqi(path);
    return true;
}

uint32_t TDibEntry::GetDibSize() const
{
    return FDib ? FDib->GetDEXSize(uint16_t(GetDibSaveQuality())) : 0;
}

} // namespace pimoli
