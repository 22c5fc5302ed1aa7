// Database files: opening, creating, moving, records, fields by name and memos.
#include "database/ODFFile.h"

#include "core/Stream.h"
#include "database/ODFFormula.h"
#include "database/ODFMemo.h"
#include "database/ODFProcs.h"
#include "database/ODFReplace.h"
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <type_traits>
#include <unordered_set>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <cerrno>
#include <unistd.h>
#include <cstring>

namespace pimoli {

namespace {

constexpr qint64 PageSize = 4096;
constexpr size_t CacheSlots = 8192; // 32 MiB at most for the process, allocated as pages are met
constexpr int ReadAhead = 15;       // pages read with the next one of a scan
constexpr char KorveltaCode[] = "Korvelta DBF";
constexpr char QJCode[] = "QJ Database File";

// One read at an offset, without moving the device: the page cache's only way to the file.
qint64 ReadAt(QFile& File, qint64 Offset, uint8_t* Dst, qint64 N)
{
    const int fd = File.handle();
    if (fd < 0) return File.seek(Offset) ? File.read(reinterpret_cast<char*>(Dst), N) : -1;
    for (;;) {
        const ssize_t got = ::pread(fd, Dst, size_t(N), off_t(Offset));
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Pages of the open data files, shared by every file object of the process, so that what one
// object writes is what the others read; writes go to the file and into the pages they touch.
// Direct-mapped by file and page. Another program's writes are seen once the file is opened
// again, as the open drops the file's pages.
//
// A file object that reads one page again and again (a scan) keeps a private copy of it and
// reads that without the lock for as long as no page of the process has changed: every write
// and every drop counts in FChanges, so a copy older than the count is never used.
class TDataPages {
public:
    static TDataPages& Instance()
    {
        static TDataPages pages;
        return pages;
    }

    bool Read(QFile& File, uint64_t Device, uint64_t Inode, qint64 Pos, void* Dst, qint64 N, TDataPageCopy& Copy)
    {
        const qint64 first = Pos / PageSize, start = Pos % PageSize;
        if (Copy.Number == first && start + N <= Copy.Valid &&
            Copy.Changes == FChanges.load(std::memory_order_acquire)) {
            std::memcpy(Dst, Copy.Bytes.get() + start, size_t(N));
            return true;
        }
        std::lock_guard<std::mutex> lock(FLock);
        auto* dst = static_cast<uint8_t*>(Dst);
        while (N > 0) {
            const qint64 number = Pos / PageSize, offset = Pos % PageSize;
            const qint64 take = std::min(N, PageSize - offset);
            std::unique_ptr<TPage>& page = FSlots[SlotOf(Device, Inode, number)];
            if (!page) page = std::make_unique<TPage>();
            if (!page->Holds(Device, Inode, number) || offset + take > page->Valid) {
                page->Number = -1;
                // Reading on from the page before: the pages after come in the same call.
                const qint64 got = Load(File, Device, Inode, number, Copy.Missed == number - 1 ? ReadAhead : 0);
                if (got < offset + take) return false;
                page->Device = Device;
                page->Inode = Inode;
                page->Number = number;
                page->Valid = got;
            }
            std::memcpy(dst, page->Bytes + offset, size_t(take));
            dst += take;
            Pos += take;
            N -= take;
            // The second read of a page in a row is taken for a scan: the page is copied then,
            // so that looking up scattered records copies nothing.
            if (N == 0 && Copy.Missed == number) {
                if (!Copy.Bytes) Copy.Bytes = std::make_unique<uint8_t[]>(PageSize);
                std::memcpy(Copy.Bytes.get(), page->Bytes, size_t(page->Valid));
                Copy.Number = number;
                Copy.Valid = page->Valid;
                Copy.Changes = FChanges.load(std::memory_order_relaxed);
            }
            if (N == 0) Copy.Missed = number;
        }
        return true;
    }

    // After Src went to the file at Pos: the pages that hold those bytes take them.
    void Written(uint64_t Device, uint64_t Inode, qint64 Pos, const void* Src, qint64 N)
    {
        std::lock_guard<std::mutex> lock(FLock);
        FChanges.fetch_add(1, std::memory_order_release);
        for (qint64 number = Pos / PageSize; number * PageSize < Pos + N; ++number) {
            const std::unique_ptr<TPage>& page = FSlots[SlotOf(Device, Inode, number)];
            if (!page || !page->Holds(Device, Inode, number)) continue;
            const qint64 base = number * PageSize;
            const qint64 from = std::max(Pos, base) - base, to = std::min(Pos + N, base + PageSize) - base;
            if (from > page->Valid) {
                page->Number = -1; // the bytes between would be unknown
                continue;
            }
            std::memcpy(page->Bytes + from, static_cast<const uint8_t*>(Src) + (base + from - Pos), size_t(to - from));
            page->Valid = std::max(page->Valid, to);
        }
    }

    void Forget(uint64_t Device, uint64_t Inode)
    {
        std::lock_guard<std::mutex> lock(FLock);
        FChanges.fetch_add(1, std::memory_order_release);
        for (const std::unique_ptr<TPage>& page : FSlots)
            if (page && page->Device == Device && page->Inode == Inode) page->Number = -1;
    }

private:
    struct TPage {
        uint64_t Device = 0, Inode = 0;
        qint64 Number = -1;
        qint64 Valid = 0;
        uint8_t Bytes[PageSize];
        bool Holds(uint64_t D, uint64_t I, qint64 N) const { return Number == N && Inode == I && Device == D; }
    };
    TDataPages() : FSlots(CacheSlots) {}

    // Reads page Number into its slot, and up to More pages after it that no slot holds into
    // theirs; the bytes the file gave for page Number (its slot is the caller's to mark).
    qint64 Load(QFile& File, uint64_t Device, uint64_t Inode, qint64 Number, int More)
    {
        TPage* first = FSlots[SlotOf(Device, Inode, Number)].get();
        const int fd = File.handle();
        if (fd < 0 || More == 0) return ReadAt(File, Number * PageSize, first->Bytes, PageSize);
        TPage* pages[ReadAhead + 1];
        iovec parts[ReadAhead + 1];
        int count = 0;
        for (; count <= More; ++count) {
            std::unique_ptr<TPage>& slot = FSlots[SlotOf(Device, Inode, Number + count)];
            if (!slot) slot = std::make_unique<TPage>();
            if (count > 0 && slot->Holds(Device, Inode, Number + count)) break;
            if (count > 0) slot->Number = -1;
            pages[count] = slot.get();
            parts[count] = {slot->Bytes, size_t(PageSize)};
        }
        ssize_t got;
        do got = ::preadv(fd, parts, count, off_t(Number * PageSize));
        while (got < 0 && errno == EINTR);
        for (int k = 1; k < count; ++k) {
            const qint64 valid = std::clamp<qint64>(qint64(got) - k * PageSize, 0, PageSize);
            if (valid == 0) break;
            pages[k]->Device = Device;
            pages[k]->Inode = Inode;
            pages[k]->Number = Number + k;
            pages[k]->Valid = valid;
        }
        return std::min<qint64>(got, PageSize);
    }
    static size_t SlotOf(uint64_t Device, uint64_t Inode, qint64 Number)
    {
        const uint64_t h = (Inode * 0x9E3779B97F4A7C15ULL) ^ (Device * 0xC2B2AE3D27D4EB4FULL);
        return size_t((h + uint64_t(Number)) % CacheSlots);
    }

    std::mutex FLock;
    std::atomic<uint64_t> FChanges{0};
    std::vector<std::unique_ptr<TPage>> FSlots;
};

// The identity of an open file; 0, 0 when the system gives none.
std::pair<uint64_t, uint64_t> IdentityOf(const QFile& File)
{
    struct stat st {};
    if (File.handle() < 0 || fstat(File.handle(), &st) != 0) return {0, 0};
    return {uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

// The header as a file of version Version has it: its offset and bytes.
std::pair<qint64, QByteArray> HeaderImage(uint16_t Version, const TODFHeader& Header, TODFHeaderV2 Old, bool QJHeader)
{
    if (Version == 3) return {0, QByteArray(reinterpret_cast<const char*>(&Header), sizeof Header)};
    Old.hdfRecNum = Header.hdfRecNum;
    if (QJHeader) {
        // The identification text covers bytes 0..16 and the two words after it: the deleted
        // count is not kept in this variant.
        constexpr qint64 from = offsetof(TODFHeaderV2, hdfRecNum);
        return {from, QByteArray(reinterpret_cast<const char*>(&Old) + from, qsizetype(sizeof Old - from))};
    }
    Old.hdfDeleteds = Header.hdfDeleteds;
    return {0, QByteArray(reinterpret_cast<const char*>(&Old), sizeof Old)};
}


// N bytes from From in one file to To in another, in pieces.
bool CopyBetween(int InFd, qint64 From, int OutFd, qint64 To, qint64 N)
{
    std::vector<uint8_t> piece(size_t(std::min<qint64>(std::max<qint64>(N, 1), 1 << 20)));
    for (qint64 done = 0; done < N;) {
        const qint64 k = std::min<qint64>(qint64(piece.size()), N - done);
        if (!ReadAllAt(InFd, piece.data(), k, From + done) || !WriteAllAt(OutFd, piece.data(), k, To + done))
            return false;
        done += k;
    }
    return true;
}

// The journal of an insert, beside the data file: the records from the gap on, as they were,
// written before any of them moves. Until its mark is written it is incomplete and the data file
// untouched; from then on it holds all the insert needs to be finished again.
//   0   8  mark "ODFINS01" (zeros while the rest is written)
//   8   8  gap offset           16  8  gap size           24  8  data file size before
//   32  4  header offset        36  4  header length H
//   40  H  the header after the insert
//   40+H   the bytes from the gap offset to the old end
// Its writer holds an exclusive lock on it for as long as it exists.
constexpr char InsertMark[8] = {'O', 'D', 'F', 'I', 'N', 'S', '0', '1'};
#pragma pack(push, 1)
struct TInsertPlan {
    uint64_t Pos, Count, OldSize;
    uint32_t HeaderAt, HeaderLen;
};
#pragma pack(pop)
static_assert(sizeof(TInsertPlan) == 32);
constexpr qint64 InsertPlanAt = 8, InsertHeaderAt = 40;

QByteArray InsertJournalOf(const QString& DataPath)
{
    return QFile::encodeName(DataPath + QStringLiteral(".ins"));
}

// An insert stopped after its journal was complete is finished; an incomplete journal is
// dropped. Nothing happens while the journal's writer still works on it, nor when the data file
// cannot be written now (the journal waits for an open that can).
void FinishInterruptedInsert(const QString& DataPath)
{
    const QByteArray name = InsertJournalOf(DataPath);
    const int j = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (j < 0) return;
    struct stat js {}, ns {};
    const bool ours = ::flock(j, LOCK_EX | LOCK_NB) == 0 && ::fstat(j, &js) == 0 && ::stat(name.constData(), &ns) == 0 &&
                      js.st_ino == ns.st_ino && js.st_dev == ns.st_dev;
    if (!ours) {
        ::close(j);
        return;
    }
    char mark[8] = {};
    TInsertPlan plan{};
    const bool complete = ReadAllAt(j, mark, 8, 0) && std::memcmp(mark, InsertMark, 8) == 0 &&
                          ReadAllAt(j, &plan, sizeof plan, InsertPlanAt) && plan.HeaderLen <= 4096 &&
                          plan.Pos <= plan.OldSize && plan.Count > 0 &&
                          qint64(js.st_size) == InsertHeaderAt + qint64(plan.HeaderLen) + qint64(plan.OldSize - plan.Pos);
    bool done = !complete;
    if (complete) {
        const int d = ::open(QFile::encodeName(DataPath).constData(), O_RDWR | O_CLOEXEC);
        struct stat ds {};
        if (d >= 0 && ::fstat(d, &ds) == 0) {
            const uint64_t size = uint64_t(ds.st_size);
            if (size != plan.OldSize && size != plan.OldSize + plan.Count) {
                done = true; // the journal belongs to another file that stood under this name
            } else {
                QByteArray header(qsizetype(plan.HeaderLen), '\0');
                const std::vector<uint8_t> zeros(size_t(std::min<uint64_t>(plan.Count, 1 << 20)), 0);
                // The file takes its final size first, so that a replay stopped part-way leaves
                // a size that the next open still knows the journal by.
                bool ok = ::ftruncate(d, off_t(plan.OldSize + plan.Count)) == 0 &&
                          ReadAllAt(j, header.data(), header.size(), InsertHeaderAt) &&
                          CopyBetween(j, InsertHeaderAt + plan.HeaderLen, d, qint64(plan.Pos + plan.Count),
                                      qint64(plan.OldSize - plan.Pos));
                for (uint64_t at = 0; ok && at < plan.Count; at += zeros.size())
                    ok = WriteAllAt(d, zeros.data(), qint64(std::min<uint64_t>(zeros.size(), plan.Count - at)),
                                    qint64(plan.Pos + at));
                done = ok && WriteAllAt(d, header.constData(), header.size(), plan.HeaderAt);
            }
        }
        if (d >= 0) ::close(d);
    }
    if (done) ::unlink(name.constData());
    ::close(j);
}

// The journal while an insert runs: written and locked; dropped when the insert is finished or
// undone, and otherwise left for the next open to finish.
class TInsertJournal {
public:
    explicit TInsertJournal(const QString& DataPath) : FName(InsertJournalOf(DataPath)) {}
    ~TInsertJournal()
    {
        if (FFd < 0) return;
        // A journal that cannot go is emptied, so that no open takes it for a stopped insert.
        if (FDrop && ::unlink(FName.constData()) != 0 && ::ftruncate(FFd, 0) != 0) {}
        ::close(FFd);
    }
    TInsertJournal(const TInsertJournal&) = delete;
    TInsertJournal& operator=(const TInsertJournal&) = delete;

    bool Write(int DataFd, const TInsertPlan& Plan, const QByteArray& Header)
    {
        FFd = ::open(FName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (FFd < 0) return false;
        char mark[8] = {};
        // A journal another writer holds, or a complete one that no open could finish yet, stays.
        if (::flock(FFd, LOCK_EX | LOCK_NB) != 0 ||
            (ReadAllAt(FFd, mark, 8, 0) && std::memcmp(mark, InsertMark, 8) == 0)) {
            ::close(FFd);
            FFd = -1;
            return false;
        }
        FDrop = true;
        FPlan = Plan;
        QByteArray head(InsertHeaderAt, '\0');
        std::memcpy(head.data() + InsertPlanAt, &Plan, sizeof Plan);
        head.append(Header);
        // Until it is complete the journal goes with this object; from then on it stays unless
        // the insert is finished or undone.
        const bool complete = ::ftruncate(FFd, 0) == 0 && WriteAllAt(FFd, head.constData(), head.size(), 0) &&
                              CopyBetween(DataFd, qint64(Plan.Pos), FFd, head.size(), qint64(Plan.OldSize - Plan.Pos)) &&
                              WriteAllAt(FFd, InsertMark, 8, 0);
        FDrop = !complete;
        return complete;
    }
    // Puts the data file back as it was; the journal goes only when that worked.
    bool Undo(int DataFd)
    {
        const qint64 tail = qint64(FPlan.OldSize - FPlan.Pos);
        FDrop = CopyBetween(FFd, InsertHeaderAt + FPlan.HeaderLen, DataFd, qint64(FPlan.Pos), tail) &&
                ::ftruncate(DataFd, off_t(FPlan.OldSize)) == 0;
        return FDrop;
    }
    void Finished() { FDrop = true; }

private:
    QByteArray FName;
    int FFd = -1;
    bool FDrop = false;
    TInsertPlan FPlan{};
};

} // namespace

QString MemoPathOf(const QString& Path)
{
    const QFileInfo info(Path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QChar('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    return info.absoluteDir().filePath(base + QStringLiteral(".odm"));
}

namespace {

QIODevice::OpenMode AccessOf(uint16_t AMode)
{
    switch (AMode & 3) {
    case 0: return QIODevice::ReadOnly;
    case 1: return QIODevice::WriteOnly;
    default: return QIODevice::ReadWrite;
    }
}

// Whether a memo field of the record bytes Rec names the chain at Position.
bool RecordNamesMemo(const TODFStructure& Struct, const std::vector<uint8_t>& Rec, uint32_t Position)
{
    for (int i = 0; i < Struct.Count(); ++i) {
        const TStructItem* f = Struct.GetItem(i);
        if (f->FieldType() != ftMemo || f->FieldPosition() + sizeof(TMemoField) > Rec.size()) continue;
        TMemoField m;
        std::memcpy(&m, Rec.data() + f->FieldPosition(), sizeof m);
        if (m.mfStyle != 0 && m.mfPosition == Position) return true;
    }
    return false;
}

// Every file object alive in the process.
std::unordered_set<const TODFFile*>& LiveFiles()
{
    static std::unordered_set<const TODFFile*> files;
    return files;
}

} // namespace

bool ODFFileInUse(const QString& Path)
{
    struct stat target {};
    if (Path.isEmpty() || ::stat(QFile::encodeName(Path).constData(), &target) != 0) return false;
    const auto same = [&target](uint64_t Device, uint64_t Inode) {
        return Inode != 0 && Inode == uint64_t(target.st_ino) && Device == uint64_t(target.st_dev);
    };
    for (const TODFFile* f : LiveFiles()) {
        if (!f->odfHandle) continue;
        if (same(f->FDevice, f->FInode)) return true;
        struct stat memo {};
        if (!f->FArchived && ::stat(QFile::encodeName(f->odfMemoFile).constData(), &memo) == 0 &&
            same(uint64_t(memo.st_dev), uint64_t(memo.st_ino)))
            return true;
    }
    return false;
}

bool TODFFile::OpenElsewhere() const { return !OthersOnThisFile().empty(); }

std::vector<TODFFile*> TODFFile::OthersOnThisFile() const
{
    std::vector<TODFFile*> out;
    if (!FInode) return out;
    for (const TODFFile* f : LiveFiles())
        if (f != this && f->odfHandle && f->FInode == FInode && f->FDevice == FDevice) out.push_back(const_cast<TODFFile*>(f));
    return out;
}

bool TODFFile::MemoNamedElsewhere(uint32_t Position) const
{
    for (const TODFFile* f : OthersOnThisFile())
        if (f->odfStructure && (RecordNamesMemo(*f->odfStructure, f->odfBuffer, Position) ||
                                RecordNamesMemo(*f->odfStructure, f->odfTempBuffer, Position)))
            return true;
    return false;
}

bool TODFFile::HoldsAmongAll(const TODFFile* File)
{
    if (!LiveFiles().count(File)) return false;
    FHeldLast = File;
    FHeldAt = FEnded;
    return true;
}

TODFFile::TODFFile()
{
    LiveFiles().insert(this);
}

TODFFile::TODFFile(const QString& AFile, uint16_t AMode) : TODFFile()
{
    OpenAt(AFile, AMode, 0, false);
}

std::unique_ptr<TODFFile> TODFFile::OpenInFile(const QString& AFile, qint64 AtPosition)
{
    std::unique_ptr<TODFFile> file(new TODFFile);
    file->OpenAt(AFile, 0, AtPosition, true);
    return file;
}

void TODFFile::OpenAt(const QString& AFile, uint16_t AMode, qint64 AtPosition, bool InFile)
{
    FArchived = false;
    FIndexFieldType = -1;
    odfState = -1;
    odfFileName = QFileInfo(AFile).absoluteFilePath();
    odfMemoFile = MemoPathOf(odfFileName);
    if (!InFile) {
        // A write a kill cut short is undone before anything reads the files.
        FinishInterruptedOverwrite(odfFileName);
        if (FinishInterruptedOverwrite(odfMemoFile)) MemoFileChanged(odfMemoFile);
        FinishInterruptedInsert(odfFileName);
    }
    auto handle = std::make_unique<QFile>(odfFileName);
    const uint16_t share = (AMode & 0x70) ? (AMode & 0x70) : fmShareDenyNone;
    if (AtPosition < 0 || !OpenShared(*handle, AccessOf(AMode) | QIODevice::ExistingOnly, share)) return;
    odfHandle = std::move(handle);
    std::tie(FDevice, FInode) = IdentityOf(*odfHandle);
    DataChanged();
    odfMode = InFile ? 0 : AMode;
    const qint64 size = odfHandle->size();

    uint32_t signature = 0;
    bool ok = odfHandle->seek(AtPosition) && ReadLE(*odfHandle, signature);
    if (ok && signature == ODFVersion3) {
        ok = odfHandle->seek(AtPosition) && ReadBytes(*odfHandle, &odfHeader, sizeof odfHeader) &&
             odfHeader.hdStructSize == ODFHeaderSize;
        odfVersion = 3;
    } else if (ok) {
        ok = odfHandle->seek(AtPosition) && ReadBytes(*odfHandle, &odfOldHeader, sizeof odfOldHeader);
        const bool korvelta = ok && std::memcmp(odfOldHeader.hdfCode, KorveltaCode, sizeof KorveltaCode) == 0;
        FQJHeader = ok && std::memcmp(&odfOldHeader, QJCode, sizeof QJCode) == 0;
        ok = korvelta || FQJHeader;
        if (ok) {
            odfHeader = TODFHeader{};
            odfHeader.hdVersion = ODFVersion3;
            odfHeader.hdDatabaseVersion = ODFDefaultDatabaseVersion;
            odfHeader.hdStructSize = ODFHeaderV2Size;
            odfHeader.hdfDeleteds = FQJHeader ? 0 : odfOldHeader.hdfDeleteds;
            odfHeader.hdfStyle = FQJHeader ? 0 : odfOldHeader.hdfReserved;
            odfHeader.hdfRecNum = odfOldHeader.hdfRecNum;
            odfHeader.hdfOffset = odfOldHeader.hdfOffset;
            odfHeader.hdfRecSize = odfOldHeader.hdfRecSize;
            odfVersion = 2;
        }
    }
    // The header's sizes and counts must describe bytes the file has.
    const TODFHeader& h = odfHeader;
    ok = ok && h.hdfRecSize >= 1 && h.hdfOffset >= h.hdStructSize && AtPosition + h.hdfOffset <= size;
    const int fields = ok ? (h.hdfOffset - h.hdStructSize) / ODFFieldSize : 0;
    const bool archive = ok && !InFile && odfVersion == 3 && h.hdfStyle == 1;
    if (ok && !archive)
        ok = AtPosition + h.hdfOffset + qint64(h.hdfRecNum) * h.hdfRecSize <= size;
    ok = ok && ReadStructure(AtPosition + h.hdStructSize, fields);
    if (ok && archive) {
        ok = ReadBytes(*odfHandle, &archivedHeader, sizeof archivedHeader) &&
             qint64(archivedHeader.hdaAddressTableOfset) + 4 * qint64(h.hdfRecNum) <= size;
    }
    if (!ok) {
        odfHandle.reset();
        odfStructure.reset();
        return;
    }
    FDataOffset = AtPosition + h.hdfOffset;
    odfState = 0;
    FUseFilter = true;
    idxRemoveBlank = false;
    if (archive) {
        FArchived = true;
        odfMode = 0;
        ClearBuffers();
        CurrentRecord = 0;
        FPosition = 0;
        if (h.hdfRecNum > 0) Go(1);
        FinishOpen();
        FIndexFieldType = GetIndexFieldType();
        return;
    }
    FHeaderOnFile = odfHeader;
    odfHeader.hdfHasMemo = odfStructure->HasMemo() ? 0xFF : 0;
    if (odfStructure->HasMemo() && !QFileInfo::exists(odfMemoFile)) odfState = -2;
    if (odfHeader.hdfRecNum > 0 && odfState == 0) {
        CurrentRecord = 1;
        ReadCurrent();
        odfTempBuffer = odfBuffer;
    } else {
        CurrentRecord = 0;
        ClearBuffers();
    }
    FPosition = CurrentRecord;
    FinishOpen();
}

bool TODFFile::ReadStructure(qint64 At, int Count)
{
    odfBuffer.assign(odfHeader.hdfRecSize, 0);
    odfTempBuffer.assign(odfHeader.hdfRecSize, 0);
    odfStructure = std::make_unique<TODFStructure>();
    if (!odfHandle->seek(At)) return false;
    for (int i = 0; i < Count; ++i) {
        auto item = TStructItem::Read(*odfHandle, odfBuffer.data());
        if (!item) return false;
        odfStructure->AddItem(std::move(item));
    }
    return odfStructure->FitsRecord(odfHeader.hdfRecSize);
}

void TODFFile::FinishOpen()
{
    odfAlias = QStringLiteral("A%1").arg(RegisterODF(this));
}

std::unique_ptr<TODFFile> TODFFile::CreateNew(const QString& AFile, std::unique_ptr<TODFStructure> Struct)
{
    std::unique_ptr<TODFFile> file(new TODFFile);
    file->odfStructure = std::move(Struct);
    file->odfState = -1;
    file->odfFileName = QFileInfo(AFile).absoluteFilePath();
    file->odfMemoFile = MemoPathOf(file->odfFileName);
    const TODFStructure* s = file->odfStructure.get();
    if (!s || s->RecordSize() > 0xFFFF || ODFHeaderSize + s->Size() > 0xFFFF || !s->FitsRecord(s->RecordSize()))
        return file;
    TODFHeader& h = file->odfHeader;
    h = TODFHeader{};
    h.hdVersion = ODFVersion3;
    h.hdDatabaseVersion = ODFDefaultDatabaseVersion;
    h.hdStructSize = ODFHeaderSize;
    h.hdfRecSize = uint16_t(s->RecordSize());
    h.hdfOffset = uint16_t(ODFHeaderSize + s->Size());
    h.hdfHasMemo = s->HasMemo() ? 0xFF : 0;
    file->odfVersion = 3;
    file->FDataOffset = h.hdfOffset;
    file->ClearBuffers();
    file->odfStructure->SetBuffer(file->odfBuffer.data());

    // Replacing a file that an open object holds would leave that object writing over the new one.
    if (ODFFileInUse(file->odfFileName) || (s->HasMemo() && ODFFileInUse(file->odfMemoFile))) return file;
    auto handle = std::make_unique<QFile>(file->odfFileName);
    if (!OpenShared(*handle, QIODevice::ReadWrite | QIODevice::Truncate, fmShareDenyNone)) return file;
    // An old file's unfinished insert or overwrite.
    ::unlink(InsertJournalOf(file->odfFileName).constData());
    DropOverwriteNote(file->odfFileName);
    if (s->HasMemo()) DropOverwriteNote(file->odfMemoFile);
    if (!WriteBytes(*handle, &h, sizeof h) || !s->Write(*handle)) return file;
    file->FHeaderOnFile = h;
    file->odfHandle = std::move(handle);
    std::tie(file->FDevice, file->FInode) = IdentityOf(*file->odfHandle);
    file->DataChanged();
    file->odfMode = 2;
    file->odfState = 0;
    if (s->HasMemo() && !CreateMemoFile(file->odfMemoFile)) file->odfState = -2;
    file->CurrentRecord = 0;
    file->FPosition = 0;
    file->FUseFilter = true;
    file->FinishOpen();
    return file;
}

TODFFile::~TODFFile()
{
    if (Writable()) {
        WriteBack();
        WriteHeader();
    }
    UnregisterODF(this);
    LiveFiles().erase(this);
    ++FEnded;
}

void TODFFile::ClearBuffers()
{
    FMemoHeld.clear();
    odfBuffer.assign(odfHeader.hdfRecSize, 0);
    odfTempBuffer.assign(odfHeader.hdfRecSize, 0);
    if (odfStructure) odfStructure->SetBuffer(odfBuffer.data());
}

QString TODFFile::ODFName() const
{
    const QString name = QFileInfo(odfFileName).fileName();
    const qsizetype dot = name.indexOf(QChar('.'));
    return dot >= 0 ? name.left(dot) : name;
}

void TODFFile::DataChanged()
{
    if (FInode) TDataPages::Instance().Forget(FDevice, FInode);
}

bool TODFFile::ReadData(qint64 Pos, void* Dst, qint64 N) const
{
    if (!FInode) return ReadAt(*odfHandle, Pos, static_cast<uint8_t*>(Dst), N) == N;
    return TDataPages::Instance().Read(*odfHandle, FDevice, FInode, Pos, Dst, N, FPageCopy);
}

bool TODFFile::WriteData(qint64 Pos, const void* Src, qint64 N)
{
    const bool written = WithinFileSizeLimit(Pos + N) && odfHandle->seek(Pos) && WriteBytes(*odfHandle, Src, N);
    if (!FInode) return written;
    if (written) TDataPages::Instance().Written(FDevice, FInode, Pos, Src, N);
    else DataChanged();
    return written;
}

void TODFFile::TakeInCountsOnFile()
{
    if (FArchived || !odfHandle) return;
    uint32_t recNum = 0, deleteds = FHeaderOnFile.hdfDeleteds;
    if (odfVersion == 3) {
        TODFHeader h;
        if (!ReadData(0, &h, sizeof h)) return;
        recNum = h.hdfRecNum;
        deleteds = h.hdfDeleteds;
    } else {
        TODFHeaderV2 h;
        if (!ReadData(0, &h, sizeof h)) return;
        recNum = h.hdfRecNum;
        if (!FQJHeader) deleteds = h.hdfDeleteds;
    }
    if (recNum == FHeaderOnFile.hdfRecNum && deleteds == FHeaderOnFile.hdfDeleteds) return;
    const auto moved = [](uint32_t Now, uint32_t Was, uint32_t Other) {
        return uint32_t(std::clamp<int64_t>(int64_t(Other) + int64_t(Now) - int64_t(Was), 0, UINT32_MAX));
    };
    odfHeader.hdfRecNum = moved(odfHeader.hdfRecNum, FHeaderOnFile.hdfRecNum, recNum);
    odfHeader.hdfDeleteds = std::min(moved(odfHeader.hdfDeleteds, FHeaderOnFile.hdfDeleteds, deleteds), odfHeader.hdfRecNum);
    FHeaderOnFile.hdfRecNum = recNum;
    FHeaderOnFile.hdfDeleteds = deleteds;
}

bool TODFFile::OverwriteData(qint64 Pos, const void* Src, const void* Old, qint64 N)
{
    const TOverwriteNote note(odfFileName, Pos, Old, Src, N);
    if (note.Settled()) DataChanged();
    if (!note.Ok()) return false;
    if (WriteData(Pos, Src, N)) return true;
    WriteData(Pos, Old, N);
    return false;
}

void TODFFile::ReadCurrent()
{
    FMemoHeld.clear(); // changes not written back are dropped, and the saved record keeps these
    const uint16_t recSize = odfHeader.hdfRecSize;
    if (!FArchived) {
        if (!ReadData(RecordOffset(CurrentRecord), odfBuffer.data(), recSize))
            std::fill(odfBuffer.begin(), odfBuffer.end(), uint8_t(0));
        if (!ReadOnly()) odfTempBuffer = odfBuffer;
        return;
    }
    // An archived record: its address from the table, then each field packed to its contents.
    std::fill(odfBuffer.begin(), odfBuffer.end(), uint8_t(0));
    uint32_t address = 0;
    if (!ReadData(archivedHeader.hdaAddressTableOfset + 4 * qint64(CurrentRecord - 1), &address, 4)) return;
    qint64 at = address;
    const qint64 size = FileSize();
    for (int i = 0; i < odfStructure->Count(); ++i) {
        const TStructItem* f = odfStructure->GetItem(i);
        uint8_t* dst = odfBuffer.data() + f->FieldPosition();
        const qint64 room = f->FieldSize();
        if (f->FieldType() == ftString || f->FieldType() == ftUnicode) {
            uint16_t n = 0;
            if (!ReadData(at, &n, 2)) return;
            const qint64 bytes = f->FieldType() == ftString ? n : 2 * qint64(n);
            if (at + 2 + bytes > size || !ReadData(at + 2, dst, std::min(bytes, room))) return;
            at += 2 + bytes;
        } else if (f->FieldType() == ftMemo) {
            uint32_t s = 0;
            if (!ReadData(at, &s, 4)) return;
            TMemoField m{0, 0, 0, s};
            at += 4;
            if (s) {
                if (!ReadData(at, &m.mfStyle, 1)) return;
                m.mfPosition = uint32_t(at + 1);
                at += 1 + ArchiveMemoLength(m);
            }
            std::memcpy(dst, &m, sizeof m);
        } else {
            const qint64 n = ArchivedFieldSize(f->FieldType());
            if (n && !ReadData(at, dst, std::min(n, room))) return;
            at += n;
        }
    }
}

qint64 TODFFile::ArchiveMemoLength(const TMemoField& M) const
{
    if (archivedHeader.hdaVersion < 2) return M.mfSize;
    return M.mfSize >= MemoBlockHeaderSize ? M.mfSize - MemoBlockHeaderSize : 0;
}

bool TODFFile::WriteBack()
{
    if (!Writable() || CurrentRecord < 1 || CurrentRecord > odfHeader.hdfRecNum) return true;
    if (odfBuffer == odfTempBuffer) return true;
    if (!OverwriteData(RecordOffset(CurrentRecord), odfBuffer.data(), odfTempBuffer.data(), odfHeader.hdfRecSize))
        return false;
    odfTempBuffer = odfBuffer;
    ReleaseHeldMemos();
    return true;
}

bool TODFFile::SavedMemo(uint32_t Position) const
{
    return odfStructure && RecordNamesMemo(*odfStructure, odfTempBuffer, Position);
}

void TODFFile::ReleaseHeldMemos()
{
    if (FMemoHeld.empty()) return;
    // Only once the record that no longer names them is on file; a failed flush leaks them.
    if (odfHandle->flush())
        for (const uint32_t p : FMemoHeld)
            if (!RecordNamesMemo(*odfStructure, odfBuffer, p) &&
                std::find(FMemoUnused.begin(), FMemoUnused.end(), p) == FMemoUnused.end())
                FMemoUnused.push_back(p);
    FMemoHeld.clear();
    FreeUnusedMemos(nullptr);
}

void TODFFile::FreeUnusedMemos(QFile* Memo)
{
    if (FMemoUnused.empty()) return;
    QFile own(odfMemoFile);
    if (!Memo) {
        // Held by another handle: they wait for the next write to the memo file.
        if (!OpenShared(own, QIODevice::ReadWrite | QIODevice::ExistingOnly, fmShareExclusive)) return;
        Memo = &own;
    }
    // A chain that another object's buffer still names is left in use: that object may write
    // the reference back.
    for (const uint32_t p : FMemoUnused)
        if (!MemoNamedElsewhere(p)) FreeMemoChain(*Memo, p);
    FMemoUnused.clear();
}

bool TODFFile::WriteHeader()
{
    if (ReadOnly() || !odfHandle) return true;
    // A header this object did not change is not written; one it changed carries the counts
    // another object wrote since.
    TakeInCountsOnFile();
    if (std::memcmp(&odfHeader, &FHeaderOnFile, sizeof odfHeader) == 0) return true;
    const auto [at, bytes] = HeaderImage(odfVersion, odfHeader, odfOldHeader, FQJHeader);
    const QByteArray old = HeaderImage(odfVersion, FHeaderOnFile, odfOldHeader, FQJHeader).second;
    if (!OverwriteData(at, bytes.constData(), old.constData(), bytes.size())) return false;
    FHeaderOnFile = odfHeader;
    return true;
}

bool TODFFile::Flush()
{
    if (!Writable()) return true;
    const bool record = WriteBack();
    const bool header = WriteHeader();
    return record && header && odfHandle->flush();
}

inline uint32_t TODFFile::MapPosition(uint32_t Num) const
{
    if (odfFilter && FUseFilter) Num = Num <= odfFilter->Quantity() ? odfFilter->RecordAt(Num) : 0;
    if (odfIndexer) Num = odfIndexer->RecordAt(Num);
    return Num <= odfHeader.hdfRecNum ? Num : 0;
}

void TODFFile::GoWithoutUpdate(uint32_t Num)
{
    if (odfState != 0 || Num == 0 || Num > Reccount()) return;
    Place(Num);
}

void TODFFile::Place(uint32_t Num)
{
    FPosition = Num;
    CurrentRecord = MapPosition(Num);
    if (CurrentRecord) ReadCurrent();
    else ClearBuffers();
}

bool TODFFile::Go(uint32_t Num)
{
    if (odfState != 0 || Num == 0 || Num > Reccount()) return false;
    if (Writable() && !WriteBack()) return false;
    Place(Num);
    if (pArea.IsSet() && CurrentRecord) FollowRelation();
    return true;
}

int TODFFile::RecnoWithouFilter(int idx) const
{
    if (odfFilter) return int(idx >= 1 && uint32_t(idx) <= odfFilter->Quantity() ? odfFilter->RecordAt(uint32_t(idx)) : 0);
    return idx;
}

void TODFFile::MoveFirst()
{
    FPosition = 1;
    CurrentRecord = MapPosition(1);
    if (CurrentRecord) ReadCurrent();
    else ClearBuffers();
}

bool TODFFile::AppendBlank()
{
    if (!Writable() || FArchived) return false;
    if (!WriteBack()) return false;
    // After the records other objects appended.
    TakeInCountsOnFile();
    // The blank record is written from zeros of its own: an append the file refuses leaves the
    // current record with its buffers, and the file at its old size.
    const uint32_t rec = odfHeader.hdfRecNum + 1;
    const qint64 size = odfHandle->size();
    const std::vector<uint8_t> blank(odfHeader.hdfRecSize, 0);
    bool written = WriteData(RecordOffset(rec), blank.data(), qint64(blank.size()));
    if (written) {
        odfHeader.hdfRecNum = rec;
        written = WriteHeader();
        if (!written) odfHeader.hdfRecNum = rec - 1;
    }
    if (!written) {
        if (odfHandle->size() > size && ResizeStream(*odfHandle, size)) DataChanged();
        return false;
    }
    ClearBuffers();
    CurrentRecord = rec;
    // The new record joins the end of the active order, so that its position names it.
    if (odfIndexer) odfIndexer->RecordInserted(rec, odfIndexer->Count() + 1);
    if (odfFilter && FUseFilter) {
        const uint32_t key = odfIndexer ? odfIndexer->Count() : rec;
        odfFilter->NumberInserted(key, odfFilter->Quantity() + 1);
    }
    FPosition = Reccount();
    return true;
}

// The records from the gap on are journalled before they move (see TInsertJournal), so that a
// stop at any moment leaves every saved record once, in the file or in the journal that the next
// open finishes the insert with.
bool TODFFile::InsertBlank()
{
    if (!Writable() || FArchived) return false;
    if (CurrentRecord == 0) return odfHeader.hdfRecNum == 0 && AppendBlank();
    if (!WriteBack()) return false;
    TakeInCountsOnFile();
    const uint32_t rec = CurrentRecord;
    const qint64 size = odfHandle->size();
    odfHeader.hdfRecNum += 1;
    const auto [headerAt, header] = HeaderImage(odfVersion, odfHeader, odfOldHeader, FQJHeader);
    odfHeader.hdfRecNum -= 1;
    const TInsertPlan plan{uint64_t(RecordOffset(rec)), odfHeader.hdfRecSize, uint64_t(size), uint32_t(headerAt),
                           uint32_t(header.size())};
    TInsertJournal journal(odfFileName);
    if (!journal.Write(odfHandle->handle(), plan, header)) return false;
    bool moved = StreamInsertGap(*odfHandle, RecordOffset(rec), odfHeader.hdfRecSize);
    if (moved) {
        odfHeader.hdfRecNum += 1;
        moved = WriteHeader();
        if (!moved) odfHeader.hdfRecNum -= 1;
    }
    DataChanged();
    if (!moved) {
        // The file goes back to the records its header counts, the current one among them.
        journal.Undo(odfHandle->handle());
        DataChanged();
        ReadCurrent();
        return false;
    }
    journal.Finished();
    // The other objects on the file follow their records to the places they moved to, and count
    // the new one, so that their write-backs land where the record now is.
    for (TODFFile* f : OthersOnThisFile()) {
        f->odfHeader.hdfRecNum += 1;
        f->FHeaderOnFile.hdfRecNum += 1;
        if (f->CurrentRecord >= rec) {
            f->CurrentRecord += 1;
            if (!f->odfIndexer && !(f->odfFilter && f->FUseFilter)) f->FPosition = f->CurrentRecord;
        }
    }
    ClearBuffers();
    // Every later record's number has grown by one: the index and the filter follow, and the
    // blank record takes the current position, ahead of the record that held it.
    const bool filtered = odfFilter && FUseFilter;
    const uint32_t indexPos = filtered ? odfFilter->RecordAt(FPosition) : FPosition;
    if (odfIndexer) odfIndexer->RecordInserted(rec, indexPos);
    if (odfFilter) odfFilter->NumberInserted(odfIndexer ? indexPos : rec, filtered ? FPosition : 0);
    return true;
}

bool TODFFile::Remove()
{
    if (!Writable() || CurrentRecord == 0) return false;
    bool ok = true;
    for (int i = 0; i < odfStructure->Count(); ++i) {
        const TStructItem* f = odfStructure->GetItem(i);
        if (f->FieldType() == ftMemo && !DeleteMemo(f->Fieldname())) ok = false;
    }
    SetDeleted(true);
    if (odfIndexer) {
        // The index entry of this record, reached through the filter when that is in use.
        const uint32_t indexPos = odfFilter && FUseFilter ? odfFilter->RecordAt(FPosition) : FPosition;
        const bool listed = indexPos >= 1 && indexPos <= odfIndexer->Count();
        const bool removed = odfIndexer->RemoveAt(indexPos);
        if (removed && odfFilter) odfFilter->NumberRemoved(indexPos);
        // An index read from its file as needed is not changed, which is no refusal.
        if (listed && !removed && !odfIndexer->MemoryIndex()) ok = false;
    }
    return Go(1) && ok;
}

bool TODFFile::Deleted() const
{
    if (odfState != 0 || FArchived || odfBuffer.empty()) return false;
    return odfBuffer[0] != 0;
}

void TODFFile::SetDeleted(bool Value)
{
    if (!Writable() || CurrentRecord == 0 || Deleted() == Value) return;
    odfBuffer[0] = Value ? 1 : 0;
    if (Value && odfHeader.hdfDeleteds < odfHeader.hdfRecNum) odfHeader.hdfDeleteds += 1;
    if (!Value && odfHeader.hdfDeleteds > 0) odfHeader.hdfDeleteds -= 1;
}

bool TODFFile::SetFilterTo(const QString& Pathname)
{
    if (odfState != 0) return false;
    if (!WriteBack()) return false;
    odfFilter.reset();
    if (!Pathname.isEmpty() && ODFPathAllowed(Pathname)) {
        odfFilter = TODFFilter::Open(Pathname);
        if (odfFilter->State() != 0) odfFilter.reset();
    }
    MoveFirst();
    return true;
}

bool TODFFile::SetFilterTo(std::unique_ptr<TODFFilter> AFilter)
{
    if (odfState != 0 || !WriteBack()) return false;
    odfFilter = std::move(AFilter);
    MoveFirst();
    return true;
}

bool TODFFile::SetIndex(const QString& AName, bool InMemory)
{
    if (odfState != 0 || !WriteBack()) return false;
    odfIndexer = InMemory ? TODFIndex::Load(AName) : TODFIndex::Open(AName);
    FIndexFieldType = GetIndexFieldType();
    MoveFirst();
    return true;
}

bool TODFFile::SetInFileIndex(const QString& AName, qint64 AtPosition)
{
    if (odfState != 0 || !WriteBack()) return false;
    odfIndexer = TODFIndex::OpenSub(AName, AtPosition);
    MoveFirst();
    return true;
}

void TODFFile::RemoveIndex()
{
    if (odfState == 0) odfIndexer.reset();
}

bool TODFFile::Indexing() const
{
    return FArchived ? archivedHeader.hdaIndexed != 0 : odfIndexer != nullptr;
}

QString TODFFile::IndexFieldname() const
{
    if (FArchived)
        return archivedHeader.hdaIndexed
                   ? AnsiBufferToString(reinterpret_cast<const uint8_t*>(archivedHeader.hdaIndexFieldname), 16)
                   : QString();
    return odfIndexer ? odfIndexer->FieldName() : QString();
}

int TODFFile::GetIndexFieldType() const
{
    const QString name = IndexFieldname();
    const TStructItem* f = name.isEmpty() ? nullptr : GetStructOfName(name);
    return f ? f->FieldType() : -1;
}

TStructItem* TODFFile::GetStructOfName(const QString& AName) const
{
    return odfStructure ? odfStructure->GetStructOfName(AName) : nullptr;
}

TStructItem* TODFFile::GetField(int Index) const
{
    return odfStructure ? odfStructure->GetItem(Index) : nullptr;
}

QString TODFFile::GetFieldName(int Index) const
{
    const TStructItem* f = GetField(Index);
    return f ? f->Fieldname() : QString();
}

const TStructItem* TODFFile::ReadableField(const QString& AName) const
{
    return odfState == 0 ? GetStructOfName(AName) : nullptr;
}

TStructItem* TODFFile::WritableField(const QString& AName)
{
    return odfState == 0 && CurrentRecord != 0 ? GetStructOfName(AName) : nullptr;
}

namespace {

template <class R> R ReadOr(const TStructItem* f, R (TStructItem::*Read)() const)
{
    return f ? (f->*Read)() : R{};
}

template <class V, class A> void WriteTo(TStructItem* f, void (TStructItem::*Write)(A), const V& Value)
{
    if (f) (f->*Write)(Value);
}

} // namespace

QByteArray TODFFile::GetFs(const QString& AName) const { return ReadOr(ReadableField(AName), &TStructItem::fs); }
void TODFFile::SetFs(const QString& AName, const QByteArray& V) { WriteTo(WritableField(AName), &TStructItem::SetFs, V); }
QString TODFFile::GetFu(const QString& AName) const { return ReadOr(ReadableField(AName), &TStructItem::fu); }
void TODFFile::SetFu(const QString& AName, const QString& V) { WriteTo(WritableField(AName), &TStructItem::SetFu, V); }
uint8_t TODFFile::GetFc(const QString& AName) const { return ReadOr(ReadableField(AName), &TStructItem::fc); }
void TODFFile::SetFc(const QString& AName, uint8_t V) { WriteTo(WritableField(AName), &TStructItem::SetFc, V); }
uint8_t TODFFile::GetFb(const QString& AName) const { return ReadOr(ReadableField(AName), &TStructItem::fb); }
void TODFFile::SetFb(const QString& AName, uint8_t V) { WriteTo(WritableField(AName), &TStructItem::SetFb, V); }
uint16_t TODFFile::GetFw(const QString& AName) const { return ReadOr(ReadableField(AName), &TStructItem::fw); }
void TODFFile::SetFw(const QString& AName, uint16_t V) { WriteTo(WritableField(AName), &TStructItem::SetFw, V); }
int16_t TODFFile::GetFi(const QString& AName) const { return ReadOr(ReadableField(AName), &TStructItem::fi); }
void TODFFile::SetFi(const QString& AName, int16_t V) { WriteTo(WritableField(AName), &TStructItem::SetFi, V); }
int32_t TODFFile::GetFl(const QString& AName) const { return ReadOr(ReadableField(AName), &TStructItem::fl); }
void TODFFile::SetFl(const QString& AName, int32_t V) { WriteTo(WritableField(AName), &TStructItem::SetFl, V); }
double TODFFile::GetFr(const QString& AName) const { return ReadOr(ReadableField(AName), &TStructItem::fr); }
void TODFFile::SetFr(const QString& AName, double V) { WriteTo(WritableField(AName), &TStructItem::SetFr, V); }
double TODFFile::GetFe(const QString& AName) const { return ReadOr(ReadableField(AName), &TStructItem::fe); }
void TODFFile::SetFe(const QString& AName, double V) { WriteTo(WritableField(AName), &TStructItem::SetFe, V); }
bool TODFFile::GetFlog(const QString& AName) const { return ReadOr(ReadableField(AName), &TStructItem::flog); }
void TODFFile::SetFlog(const QString& AName, bool V) { WriteTo(WritableField(AName), &TStructItem::SetFlog, V); }
TODFDate TODFFile::GetFd(const QString& AName) const { return ReadOr(ReadableField(AName), &TStructItem::fd); }
void TODFFile::SetFd(const QString& AName, TODFDate V) { WriteTo(WritableField(AName), &TStructItem::SetFd, V); }
TMemoField TODFFile::GetFm(const QString& AName) const { return ReadOr(ReadableField(AName), &TStructItem::fm); }
void TODFFile::SetFm(const QString& AName, const TMemoField& V) { WriteTo(WritableField(AName), &TStructItem::SetFm, V); }

QVariant TODFFile::GetValue(const QString& AName) const
{
    const TStructItem* f = ReadableField(AName);
    return f ? f->Value() : QVariant(0);
}

void TODFFile::SetValue(const QString& AName, const QVariant& AValue)
{
    if (TStructItem* f = WritableField(AName)) f->SetValue(AValue);
}

QString TODFFile::GetStringValue(const QString& FieldName) const
{
    const TStructItem* f = ReadableField(FieldName);
    if (!f) return {};
    switch (f->FieldType()) {
    case ftString: return Win1252ToString(f->fs().constData());
    case ftReal: case ftExtended: {
        QLocale locale = QLocale::system();
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(f->FieldType() == ftReal ? f->fr() : f->fe(), 'g', 15);
    }
    case ftDate: return {};
    case ftMemo: return QStringLiteral("Memo Data");
    default: return f->GetDataStr();
    }
}

void TODFFile::SetStringValue(const QString& AName, const QString& Value)
{
    TStructItem* f = WritableField(AName);
    if (f && (f->FieldType() == ftString || f->FieldType() == ftUnicode)) f->SetDataString(Value);
}

bool TODFFile::GetUseField(const QString& AName) const
{
    const TStructItem* f = GetStructOfName(AName);
    return f && f->UsedField();
}

void TODFFile::SetUseField(const QString& AName, bool OnOff)
{
    if (TStructItem* f = GetStructOfName(AName)) f->SetUsedField(OnOff);
}

// Memos.

const TStructItem* TODFFile::MemoField(const QString& AName) const
{
    const TStructItem* f = ReadableField(AName);
    return f && f->FieldType() == ftMemo ? f : nullptr;
}

int TODFFile::SaveToMemo(const QString& AName, const void* p, uint32_t Size, uint16_t AType)
{
    if (!Writable() || FArchived || CurrentRecord == 0 || (!p && Size)) return -1;
    QFile memo(odfMemoFile);
    if (!OpenShared(memo, QIODevice::ReadWrite | QIODevice::ExistingOnly, fmShareExclusive)) return -1;
    TStructItem* f = WritableField(AName);
    if (!f || f->FieldType() != ftMemo) return -1;
    FreeUnusedMemos(&memo);
    TMemoField m = f->fm();
    // A chain the saved record (or another object's buffer) names stays until the record's new
    // reference is on file; one that only the buffer names is replaced at once.
    const bool had = m.mfStyle != 0 && m.mfPosition != 0,
               saved = had && (SavedMemo(m.mfPosition) || MemoNamedElsewhere(m.mfPosition));
    uint32_t used = Size;
    const uint32_t first =
        had && !saved ? ReplaceMemoChain(memo, m.mfPosition, p, used) : WriteMemoChain(memo, p, used);
    if (!first) return -1;
    if (saved) FMemoHeld.push_back(uint32_t{m.mfPosition});
    m.mfPosition = first;
    m.mfSize = used;
    m.mfStyle = uint8_t(AType);
    m.mfReserved = 0;
    f->SetFm(m);
    return 0;
}

QByteArray TODFFile::ReadFromMemo(const QString& AName, uint32_t* Size) const
{
    const TStructItem* f = MemoField(AName);
    if (!f) return {};
    const TMemoField m = f->fm();
    QByteArray out;
    if (m.mfSize != 0 && m.mfPosition != 0) {
        if (FArchived) {
            const qint64 n = std::min(ArchiveMemoLength(m), FileSize() - qint64(m.mfPosition));
            out.resize(qsizetype(std::max<qint64>(n, 0)));
            if (!out.isEmpty() && !ReadData(m.mfPosition, out.data(), out.size())) out.clear();
        } else {
            QFile memo(odfMemoFile);
            if (OpenShared(memo, QIODevice::ReadOnly, fmShareDenyNone)) {
                out.reserve(qsizetype(std::min<qint64>(m.mfSize, memo.size())));
                ReadMemoChain(memo, out, m.mfPosition, m.mfSize);
            }
        }
    }
    if (out.isNull()) out = QByteArray("", 0);
    if (Size) *Size = uint32_t(out.size());
    return out;
}

uint32_t TODFFile::ReadMemoToStream(QIODevice* AStream, const QString& AName) const
{
    const TStructItem* f = AStream ? MemoField(AName) : nullptr;
    if (!f) return 0;
    const TMemoField m = f->fm();
    if (m.mfStyle == 0 || m.mfPosition == 0) return 0;
    if (FArchived) {
        const QByteArray data = ReadFromMemo(AName);
        return WriteBytes(*AStream, data.constData(), data.size()) ? uint32_t(data.size()) : 0;
    }
    QFile memo(odfMemoFile);
    if (!OpenShared(memo, QIODevice::ReadOnly, fmShareDenyNone)) return 0;
    return CopyMemoChain(memo, *AStream, m.mfPosition, m.mfSize);
}

uint32_t TODFFile::ReadMemoToFile(const QString& AFile, const QString& AName) const
{
    if (!MemoField(AName) || !ODFPathAllowed(AFile) || ODFFileInUse(AFile)) return 0;
    QFile out(AFile);
    if (!OpenShared(out, QIODevice::WriteOnly | QIODevice::Truncate, fmShareDenyNone)) return 0;
    return ReadMemoToStream(&out, AName);
}

bool TODFFile::DeleteMemo(const QString& AName)
{
    if (!Writable() || FArchived || CurrentRecord == 0) return false;
    TStructItem* f = WritableField(AName);
    if (!f || f->FieldType() != ftMemo) return false;
    QFile memo(odfMemoFile);
    if (!OpenShared(memo, QIODevice::ReadWrite | QIODevice::ExistingOnly, fmShareExclusive)) return false;
    FreeUnusedMemos(&memo);
    const TMemoField m = f->fm();
    if (m.mfStyle != 0 && m.mfPosition != 0) {
        if (SavedMemo(m.mfPosition) || MemoNamedElsewhere(m.mfPosition)) FMemoHeld.push_back(uint32_t{m.mfPosition});
        else if (!FreeMemoChain(memo, m.mfPosition)) return false;
    }
    f->SetFm(TMemoField{});
    return true;
}

bool TODFFile::IsMemoContiguous(const QString& AName) const
{
    const TStructItem* f = MemoField(AName);
    if (!f) return false;
    const TMemoField m = f->fm();
    if (m.mfSize == 0 || m.mfPosition == 0) return false;
    if (FArchived) return true;
    QFile memo(odfMemoFile);
    return OpenShared(memo, QIODevice::ReadOnly, fmShareDenyNone) && MemoIsSingleBlock(memo, m.mfPosition, m.mfSize);
}

qint64 TODFFile::MemoPositionInFile(const QString& AName) const
{
    const TStructItem* f = MemoField(AName);
    if (!f) return -1;
    const TMemoField m = f->fm();
    if (m.mfSize == 0 || m.mfPosition == 0) return -1;
    return FArchived ? qint64(m.mfPosition) : qint64(MemoDataPosition(m.mfPosition));
}

} // namespace pimoli
