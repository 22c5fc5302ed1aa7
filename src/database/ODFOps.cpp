// Database files: expression searches, replacing, compacting, appending, copying and archiving.
#include "database/ODFFile.h"

#include "core/Stream.h"
#include "database/ODFFormula.h"
#include "database/ODFMemo.h"
#include "database/ODFProcs.h"
#include "database/ODFReplace.h"
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pimoli {

namespace {

bool IsNumberField(uint8_t T)
{
    return T == ftByte || T == ftWord || T == ftSmallint || T == ftLongint || T == ftReal || T == ftExtended;
}

// Numbers into integer fields rounded (halves to even, kept within the field's range), into
// real and extended fields unchanged.
void SetNumber(TStructItem* F, double V)
{
    const double r = std::isnan(V) ? 0 : std::nearbyint(V);
    auto clamp = [r](double Lo, double Hi) { return std::clamp(r, Lo, Hi); };
    switch (F->FieldType()) {
    case ftChar: F->SetFc(uint8_t(clamp(0, 255))); break;
    case ftByte: F->SetFb(uint8_t(clamp(0, 255))); break;
    case ftWord: F->SetFw(uint16_t(clamp(0, 65535))); break;
    case ftSmallint: F->SetFi(int16_t(clamp(-32768, 32767))); break;
    case ftLongint: F->SetFl(int32_t(clamp(-2147483648.0, 2147483647.0))); break;
    case ftReal: F->SetFr(V); break;
    case ftExtended: F->SetFe(V); break;
    case ftLogical: F->SetFlog(V != 0); break;
    default: break;
    }
}

// Fills field D of Dst from field S of Src by the conversion table of appending and copying;
// false when a memo could not be stored.
bool ConvertField(TODFFile& Dst, TStructItem* D, const TODFFile& Src, const TStructItem* S)
{
    const uint8_t st = S->FieldType(), dt = D->FieldType();
    switch (st) {
    case ftString: {
        const QByteArray b = S->fs();
        const uint8_t first = b.isEmpty() ? 0 : uint8_t(b[0]);
        if (dt == ftString) D->SetFs(b);
        else if (dt == ftChar) D->SetFc(first);
        else if (IsNumberField(dt)) SetNumber(D, first);
        else if (dt == ftUnicode)
            D->SetFu(b.size() < 255 ? AnsiBufferToString(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()))
                                    : QString());
        break;
    }
    case ftChar:
        if (dt == ftChar) D->SetFc(S->fc());
        else if (IsNumberField(dt)) SetNumber(D, S->fc());
        break;
    case ftByte: case ftWord: case ftSmallint: case ftLongint: case ftReal: case ftExtended:
        if (IsNumberField(dt)) SetNumber(D, S->GetDataValue());
        break;
    case ftLogical: if (dt == ftLogical) D->SetFlog(S->flog()); break;
    case ftDate: if (dt == ftDate) D->SetFd(S->fd()); break;
    case ftMemo:
        if (dt == ftMemo) {
            const TMemoField m = S->fm();
            const QByteArray data = Src.ReadFromMemo(S->Fieldname());
            if (m.mfSize != 0 && !data.isEmpty())
                return Dst.SaveToMemo(D->Fieldname(), data.constData(), uint32_t(data.size()), m.mfStyle) == 0;
        }
        break;
    case ftUnicode: {
        const QString t = S->fu();
        const char16_t first = t.isEmpty() ? 0 : char16_t(t[0].unicode());
        if (dt == ftString) {
            uint8_t text[256];
            StringToAnsiBuffer(t, text, 255);
            D->SetFs(QByteArray(reinterpret_cast<const char*>(text)));
        } else if (dt == ftChar) D->SetFc(uint8_t(first));
        else if (IsNumberField(dt)) SetNumber(D, first);
        else if (dt == ftUnicode) D->SetFu(t);
        break;
    }
    default:
        if (dt == ftByte) D->SetFb(S->fb());
        break;
    }
    return true;
}

// Every field of Dst's current record from Src's; false when a memo could not be stored.
bool FillFrom(TODFFile& Dst, const TODFFile& Src)
{
    bool ok = true;
    for (int i = 0; i < Dst.FieldCount(); ++i) {
        TStructItem* d = Dst.GetField(i);
        if (const TStructItem* s = Src.GetStructOfName(d->Fieldname())) ok = ConvertField(Dst, d, Src, s) && ok;
    }
    return ok;
}

bool SyncFile(const QString& Path)
{
    const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

QString UniqueName(const QString& Folder, const QString& Prefix, const QString& Suffix)
{
    for (;;) {
        // Joined, not formatted: a "%" in Prefix or Suffix stays as it is.
        const QString name = Prefix + QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0')) + Suffix;
        const QString path = QDir(Folder).filePath(name);
        if (!QFileInfo::exists(path)) return path;
    }
}

uint32_t TODFFile::Find(const QString& AFor)
{
    if (odfState != 0) return 0;
    FFindingFormula = ParseODFFormula(this, AFor);
    FFindingAt = 1;
    // Only a record whose changes could not be written keeps an open file from moving.
    if (!Go(1) && Reccount() > 0) return 0;
    double v = 0;
    QString s;
    const int kind = FFindingFormula->GetValue(v, s);
    if (kind != fkNumber && kind != fkLogical) return 0;
    const uint32_t count = Reccount();
    while (!(v > 0)) {
        if (FFindingAt >= count || !Go(++FFindingAt)) break;
        FFindingFormula->GetValue(v, s);
    }
    return v > 0 ? FFindingAt : 0;
}

uint32_t TODFFile::FindNext()
{
    if (odfState != 0 || !FFindingFormula) return 0;
    const uint32_t count = Reccount();
    while (FFindingAt < count) {
        if (!Go(++FFindingAt)) return 0;
        double v = 0;
        QString s;
        FFindingFormula->GetValue(v, s);
        if (v > 0) return FFindingAt;
    }
    return 0;
}

int TODFFile::Replace(const QString& AField, const QString& ARep, const QString& ACriteria)
{
    if (odfState != 0 || ReadOnly()) return 0;
    TStructItem* f = GetStructOfName(AField);
    if (!f) return 0;
    const TStructureHold hold(*this);
    const std::unique_ptr<TODFFormula> rep = ParseODFFormula(this, ARep);
    Go(1);
    double v = 0;
    QString s;
    const uint8_t t = f->FieldType();
    // A text suits the text fields, a char field taking its first character.
    auto suits = [t](int Kind) {
        return (Kind == fkNumber && (IsNumberField(t) || t == ftLogical)) ||
               (Kind == fkText && (t == ftString || t == ftChar || t == ftUnicode)) ||
               (Kind == fkDate && t == ftDate) || (Kind == fkLogical && t == ftLogical);
    };
    if (!suits(rep->GetValue(v, s))) return 0;
    const std::unique_ptr<TODFFormula> criteria = ACriteria.isEmpty() ? nullptr : ParseODFFormula(this, ACriteria);
    int written = 0;
    for (uint32_t p = 1, count = Reccount(); p <= count; ++p) {
        if (!Go(p)) break; // a record that could not be written stays current, changed
        bool take = CurrentRecord != 0;
        if (take && criteria) {
            double c = 0;
            QString cs;
            const int ck = criteria->GetValue(c, cs);
            take = (ck == fkNumber || ck == fkLogical) && c != 0;
        }
        if (take) {
            v = 0;
            s.clear();
            // Each record's value is of the kind the field takes, or the record is left alone;
            // every write counts, whether or not it changed the field.
            const int k = rep->GetValue(v, s);
            if (suits(k)) {
                if (k == fkText) f->SetDataString(s);
                else if (k == fkDate) f->SetFd(TODFDate::FromPacked(DateTimeToPackedDate(v)));
                else SetNumber(f, v);
                ++written;
            }
        }
        if (OnProgress) OnProgress(this, p);
    }
    return written;
}

bool TODFFile::CreateStructureCopy(const QString& AName) const
{
    if (!odfStructure) return false;
    auto s = std::make_unique<TODFStructure>();
    for (int i = 0; i < odfStructure->Count(); ++i) {
        const TStructItem* f = odfStructure->GetItem(i);
        if (f->UsedField()) s->AddItem(TStructItem::CreateFrom(f->FieldInfo()));
    }
    s->UpdatePosition();
    const auto file = CreateNew(AName, std::move(s));
    return file->State() >= 0 && file->ODFStream();
}

bool TODFFile::CopyStructureTo(const QString& AName)
{
    return ODFPathAllowed(AName) && CreateStructureCopy(AName);
}

// The compacted file is written beside the data file under a name of its own and put in place
// by a rename, with the original kept under a second link until then, so that a stop at any
// moment leaves the data file whole under its name. Memos of dropped records are freed only
// once the new file is in place.
int TODFFile::Compact(const TODFProcessingViewProc& viewProcessing)
{
    if (odfState != 0) return -1;
    if (ReadOnly() || FArchived) return -3;
    if (odfHeader.hdfDeleteds == 0) return -5;
    // The file is replaced by another: another object of the process that has it open would go
    // on writing to the old one.
    if (FStructureHolds || OpenElsewhere()) return -4;
    // The new file is made from what is on file: the current record's changes must be there.
    if (!WriteBack() || !WriteHeader() || !odfHandle->flush()) return -4;
    const TStructureHold hold(*this);
    const QString folder = QFileInfo(odfFileName).absolutePath();
    const QString temp = UniqueName(folder, QStringLiteral("~odf"), QStringLiteral(".odf"));
    const QString tempMemo = temp.left(temp.size() - 4) + QStringLiteral(".odm");
    for (int i = 0; i < odfStructure->Count(); ++i) odfStructure->GetItem(i)->SetUsedField(true);
    auto fail = [&](int Code) {
        QFile::remove(temp);
        QFile::remove(tempMemo);
        return Code;
    };
    if (!CreateStructureCopy(temp)) return fail(-4);
    QFile out(temp);
    if (!OpenShared(out, QIODevice::ReadWrite | QIODevice::ExistingOnly, fmShareExclusive)) return fail(-4);

    std::vector<TMemoField> freed;
    std::vector<uint8_t> record(odfHeader.hdfRecSize);
    uint32_t kept = 0;
    const qint64 dataStart = ODFHeaderSize + odfStructure->Size();
    QByteArray block;
    bool ok = out.seek(dataStart);
    const uint32_t total = odfHeader.hdfRecNum;
    for (uint32_t i = 1; i <= total && ok; ++i) {
        ok = ReadData(RecordOffset(i), record.data(), qint64(record.size()));
        if (!ok) break;
        if (record[0] != 0) {
            for (int k = 0; k < odfStructure->Count(); ++k) {
                const TStructItem* f = odfStructure->GetItem(k);
                if (f->FieldType() != ftMemo || f->FieldPosition() + sizeof(TMemoField) > record.size()) continue;
                TMemoField m;
                std::memcpy(&m, record.data() + f->FieldPosition(), sizeof m);
                if (m.mfStyle != 0 && m.mfPosition != 0) freed.push_back(m);
            }
        } else {
            block.append(reinterpret_cast<const char*>(record.data()), qsizetype(record.size()));
            ++kept;
        }
        if (block.size() >= (1 << 20)) {
            ok = WriteBytes(out, block.constData(), block.size());
            block.clear();
        }
        if (viewProcessing) viewProcessing(int(i), int(total));
    }
    ok = ok && WriteBytes(out, block.constData(), block.size());
    TODFHeader h = odfHeader;
    h.hdfRecNum = kept;
    h.hdfDeleteds = 0;
    h.hdVersion = ODFVersion3;
    h.hdStructSize = ODFHeaderSize;
    h.hdfOffset = uint16_t(dataStart);
    ok = ok && out.seek(0) && WriteBytes(out, &h, sizeof h) && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    if (!ok) return fail(-4);

    // Swap: a second link keeps the original until the new file has its name.
    const QByteArray original = QFile::encodeName(odfFileName);
    const QString aside = UniqueName(folder, QStringLiteral("~odf"), QStringLiteral(".old"));
    const QByteArray asideName = QFile::encodeName(aside);
    const uint16_t mode = odfMode;
    DataChanged();
    odfHandle.reset();
    const bool linked = ::link(original.constData(), asideName.constData()) == 0;
    const bool renamed = !linked && ::rename(original.constData(), asideName.constData()) == 0;
    const bool moved = (linked || renamed) && ::rename(QFile::encodeName(temp).constData(), original.constData()) == 0;
    if (moved) SyncFile(folder);
    // Without the swap the original goes back under its name, and the second name goes.
    if (moved || linked) ::unlink(asideName.constData());
    else if (renamed) ::rename(asideName.constData(), original.constData());
    QFile::remove(tempMemo);
    if (!moved) QFile::remove(temp);

    if (moved && !freed.empty()) {
        QFile memo(odfMemoFile);
        if (OpenShared(memo, QIODevice::ReadWrite | QIODevice::ExistingOnly, fmShareExclusive))
            for (const TMemoField& m : freed) FreeMemoChain(memo, m.mfPosition);
    }
    // The filter and the index named the old record numbers.
    odfFilter.reset();
    odfIndexer.reset();
    UnregisterODF(this);
    const QString name = odfFileName;
    const QString memoFile = odfMemoFile;
    OpenAt(name, uint16_t((mode & ~0x70) | fmShareDenyNone), 0, false);
    odfMemoFile = memoFile;
    if (odfState != 0) return -4;
    CurrentRecord = 0;
    Go(1);
    return moved ? 0 : -4;
}

bool TODFFile::AppendFrom(TODFFile* aodf, const TODFProcessingViewProc& viewProcessing)
{
    if (!Writable() || FArchived || !aodf || aodf == this || aodf->State() != 0) return false;
    const uint32_t count = aodf->Reccount();
    // Stops at the first record that could not be appended whole.
    for (uint32_t p = 1; p <= count; ++p) {
        if (!aodf->Go(p)) return false;
        if (!aodf->Deleted() && !(AppendBlank() && FillFrom(*this, *aodf))) return false;
        if (viewProcessing) viewProcessing(int(p), int(count));
    }
    return true;
}

bool TODFFile::CopyTo(const QString& AFile, const TODFProcessingViewProc& viewProcessing)
{
    if (odfState != 0 || !CopyStructureTo(AFile)) return false;
    TODFFile copy(AFile, 2 | fmShareDenyNone);
    if (copy.State() != 0) return false;
    const uint32_t count = Reccount();
    bool ok = true;
    for (uint32_t p = 1; p <= count && ok; ++p) {
        ok = Go(p) && copy.AppendBlank() && FillFrom(copy, *this);
        if (viewProcessing) viewProcessing(int(p), int(count));
    }
    return copy.Flush() && ok;
}

bool TODFFile::CreateArchive(const QString& AFilename, const TODFProcessingViewProc& viewProcessing)
{
    if (odfState != 0 || FArchived || !ODFPathAllowed(AFilename) || ODFFileInUse(AFilename)) return false;
    // The current record's changes go to the file first; refused, they stay in its buffer.
    if (!WriteBack()) return false;
    // Written aside and renamed in: a stop on the way leaves the archive that was there whole.
    TFileReplacement replacement(AFilename, fmShareExclusive);
    QFile& out = replacement.File();
    if (!out.isOpen()) return false;
    const TStructureHold hold(*this);
    std::vector<const TStructItem*> used;
    for (int i = 0; i < odfStructure->Count(); ++i)
        if (odfStructure->GetItem(i)->UsedField()) used.push_back(odfStructure->GetItem(i));
    // With a filter the archive holds the records the filter passes, in its order.
    const uint32_t count = Reccount();
    TODFHeader h = odfHeader;
    h.hdStructSize = ODFHeaderSize;
    h.hdfStyle = 1;
    h.hdfOffset = uint16_t(ODFHeaderSize + ODFFieldSize * used.size());
    h.hdfRecNum = count;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    bool ok = WriteBytes(buffer, &h, sizeof h);
    for (const TStructItem* f : used) ok = ok && f->Write(buffer);
    TODAHeader a{};
    if (odfIndexer) {
        a.hdaIndexed = 1;
        StringToAnsiField(odfIndexer->FieldName().left(15), a.hdaIndexFieldname);
        a.hdaIndexCaseSensitive = odfIndexer->CaseSensitive() ? 1 : 0;
        a.hdaIndexAdvanced = odfIndexer->Advanced() ? 1 : 0;
    }
    a.hdaAddressTableOfset = uint32_t(buffer.pos() + sizeof a);
    a.hdaDataOfset = a.hdaAddressTableOfset + 4 * count;
    a.hdaVersion = 2;
    ok = ok && WriteBytes(buffer, &a, sizeof a);
    QByteArray& bytes = buffer.buffer();
    bytes.append(qsizetype(4) * count, '\0');
    buffer.seek(bytes.size());
    for (uint32_t i = 1; i <= count && ok; ++i) {
        const uint32_t at = uint32_t(bytes.size());
        std::memcpy(bytes.data() + a.hdaAddressTableOfset + 4 * qsizetype(i - 1), &at, 4);
        if (!Go(i)) {
            ok = false;
            break;
        }
        for (const TStructItem* f : used) {
            switch (f->FieldType()) {
            case ftString: {
                const QByteArray b = f->fs();
                const uint16_t n = uint16_t(b.size());
                bytes.append(reinterpret_cast<const char*>(&n), 2).append(b);
                break;
            }
            case ftUnicode: {
                const QString t = f->fu();
                const uint16_t n = uint16_t(t.size());
                bytes.append(reinterpret_cast<const char*>(&n), 2).append(reinterpret_cast<const char*>(t.utf16()), 2 * n);
                break;
            }
            case ftMemo: {
                const TMemoField m = f->fm();
                const QByteArray data = ReadFromMemo(f->Fieldname());
                const uint32_t len = data.isEmpty() ? 0 : uint32_t(data.size()) + MemoBlockHeaderSize;
                bytes.append(reinterpret_cast<const char*>(&len), 4);
                if (len) bytes.append(char(m.mfStyle)).append(data);
                break;
            }
            default: {
                const int n = ArchivedFieldSize(f->FieldType());
                QByteArray raw(n, '\0');
                const std::span<const uint8_t> b = f->Bytes();
                std::memcpy(raw.data(), b.data(), std::min<size_t>(b.size(), size_t(n)));
                bytes.append(raw);
                break;
            }
            }
        }
        if (viewProcessing) viewProcessing(int(i), int(count));
    }
    return ok && WriteBytes(out, bytes.constData(), bytes.size()) && replacement.Commit();
}

QByteArray TODFFile::GetMetaData() const
{
    if (!odfHandle) return {};
    QByteArray out(qsizetype(std::min<qint64>(FDataOffset + odfHeader.hdfRecSize, FileSize())), '\0');
    if (!ReadData(0, out.data(), out.size())) return {};
    return out;
}

QByteArray TODFFile::GetWholeFile() const
{
    if (!odfHandle) return {};
    QByteArray out(qsizetype(FileSize()), '\0');
    if (!out.isEmpty() && !ReadData(0, out.data(), out.size())) return {};
    return out;
}

uint8_t* TODFFile::GetRowBuffer(uint32_t* ASize)
{
    if (ASize) *ASize = odfHeader.hdfRecSize;
    return odfBuffer.data();
}

QString TODFFile::LastError(bool ClearErrorAfterRead)
{
    const QString e = FLastError;
    if (ClearErrorAfterRead) FLastError.clear();
    return e;
}

} // namespace pimoli
