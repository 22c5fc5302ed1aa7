// Index files: building from a key file, opening, loading, mapping positions, updates.
#include "database/ODFIndex.h"

#include "core/Stream.h"
#include "core/VietCodes.h"
#include "database/ODFProcs.h"
#include "database/ODFReplace.h"
#include <QBuffer>
#include <QFile>
#include <cstddef>
#include <cstring>
#include <vector>

namespace pimoli {

namespace {

// The old layout has no version number: 11 bytes of field name and a 4-byte count, 11 + 4 = 15,
// then the entries.
constexpr qint64 OldHeaderSize = 15;

QString Widen(const char* P, size_t Max)
{
    return AnsiBufferToString(reinterpret_cast<const uint8_t*>(P), strnlen(P, Max));
}

// The view borrows P's memory and copies nothing, so P must outlive it. A text that fills its
// array needs no NUL: the scan stops at Max.
QStringView WideView(const char16_t* P, size_t Max)
{
    size_t n = 0;
    while (n < Max && P[n]) ++n;
    return QStringView(P, qsizetype(n));
}

// The text key orders straight on the bytes (each byte is the character of the same code):
// by code, or with a..z folded and then by code. Whole says both texts lie in buffers of 256
// bytes (key records), which the word-wise start may read past the end of a text.
int KeyTextCompare(const char* A, const char* B, bool Fold, bool Whole = false)
{
    const auto* a = reinterpret_cast<const uint8_t*>(A);
    const auto* b = reinterpret_cast<const uint8_t*>(B);
    const auto fold = [](uint8_t c) { return int(c >= 'a' && c <= 'z' ? c - 32 : c); };
    // One pass: the end of a text (its NUL, or 256 bytes) sorts before any byte, so a text
    // that is the start of the other comes first; texts equal when folded go by their bytes.
    size_t i = 0;
    if (!Fold && Whole) {
        // Eight bytes at a time past the common start that holds no end of text.
        for (; i < 256; i += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            // The second test is non-zero when x holds a zero byte. As x equals y at that point,
            // testing one of them is enough. Breaking leaves i at the start of this block, so the
            // byte loop below finds the exact place of the difference or the end.
            if (x != y || ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull)) break;
        }
    }
    // Holds the first difference in case, used when the folded texts turn out equal. "ab" against
    // "aB" folds equal and gives 98 - 66 = 32, so "aB" comes first. "ab" against "aBc" is settled
    // earlier by the folded end: 0 - 67 is negative, so "ab" comes first.
    int raw = 0;
    for (; i < 256; ++i) {
        const int ca = a[i], cb = b[i];
        if (Fold) {
            if (const int d = fold(uint8_t(ca)) - fold(uint8_t(cb))) return d;
            if (!raw) raw = ca - cb;
        } else if (ca != cb) {
            return ca - cb;
        }
        if (ca == 0) break;
    }
    return raw;
}

// Key order of one kind over two key records.
int CompareKeys(int Kind, bool CaseSensitive, const uint8_t* A, const uint8_t* B)
{
    switch (Kind) {
    case ikText: {
        const auto* a = reinterpret_cast<const TIdxRec*>(A);
        const auto* b = reinterpret_cast<const TIdxRec*>(B);
        return KeyTextCompare(a->Contents, b->Contents, !CaseSensitive, true);
    }
    case ikAdvancedText:
        return TODFIndex::ExStrComp(reinterpret_cast<const TIdxRec*>(A)->Contents,
                                    reinterpret_cast<const TIdxRec*>(B)->Contents);
    case ikNumber: {
        const double a = Real48ToDouble(reinterpret_cast<const TIdxRecNum*>(A)->Value);
        const double b = Real48ToDouble(reinterpret_cast<const TIdxRecNum*>(B)->Value);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    case ikDate:
        return ComparePackedDates(reinterpret_cast<const TIdxDateRec*>(A)->Date.Packed(),
                                  reinterpret_cast<const TIdxDateRec*>(B)->Date.Packed());
    case ikWide: {
        const auto* a = reinterpret_cast<const TIdxWideRec*>(A);
        const auto* b = reinterpret_cast<const TIdxWideRec*>(B);
        return CompareTextAZ(WideView(a->Contents, 256), WideView(b->Contents, 256));
    }
    case ikVietWide: {
        const auto* a = reinterpret_cast<const TIdxWideRec*>(A);
        const auto* b = reinterpret_cast<const TIdxWideRec*>(B);
        return CaseSensitive ? VietStrComp(WideView(a->Contents, 256), WideView(b->Contents, 256))
                             : VietStrIComp(WideView(a->Contents, 256), WideView(b->Contents, 256));
    }
    default: return 0;
    }
}

// The quicksort over the key file itself: each key access is one seek and one read.
class TKeyFileSorter {
public:
    // File may be nil when the keys are handed over in memory (Adopt).
    TKeyFileSorter(QFile* File, int Kind, bool CaseSensitive)
        : FFile(File), FKind(Kind), FCase(CaseSensitive), FSize(IndexKeyRecordSize(Kind)),
          FPivot(size_t(FSize) + 2), FA(size_t(FSize) + 2), FB(size_t(FSize) + 2)
    {}
    // Partitions around the middle key, then sorts both parts. Keys equal to the pivot stop both
    // scans and are swapped, so equal keys need not keep their order in the file. False means a
    // seek, read or write failed, perhaps with the records partly moved.
    bool Sort(qint64 L, qint64 R)
    {
        if (!Get(L + (R - L) / 2, FPivot.data())) return false;
        const std::vector<uint8_t> pivot = FPivot;
        qint64 i = L, j = R;
        do {
            while (true) {
                if (!Get(i, FA.data())) return false;
                if (!(Less(FA.data(), pivot.data()) && i < R)) break;
                ++i;
            }
            while (true) {
                if (!Get(j, FB.data())) return false;
                if (!(Less(pivot.data(), FB.data()) && j > 1)) break;
                --j;
            }
            if (i <= j) {
                // FA and FB still hold records i and j from the scans that just stopped, so the
                // exchange takes two writes and no further read.
                if (i != j && !(Put(i, FB.data()) && Put(j, FA.data()))) return false;
                ++i;
                --j;
            }
        } while (i <= j);
        if (L < j && !Sort(L, j)) return false;
        if (i < R && !Sort(i, R)) return false;
        return true;
    }

private:
    bool Less(const uint8_t* A, const uint8_t* B) const { return CompareKeys(FKind, FCase, A, B) < 0; }
    bool Get(qint64 N, uint8_t* Dst)
    {
        // The texts of a key end within the record even when the file's bytes do not.
        Dst[FSize] = Dst[FSize + 1] = 0;
        if (FInMemory) {
            std::memcpy(Dst, FMemory.data() + (N - 1) * FSize, size_t(FSize));
            return true;
        }
        return FFile && FFile->seek((N - 1) * FSize) && ReadBytes(*FFile, Dst, FSize);
    }
    bool Put(qint64 N, const uint8_t* Src)
    {
        if (FInMemory) {
            std::memcpy(FMemory.data() + (N - 1) * FSize, Src, size_t(FSize));
            return true;
        }
        return FFile && FFile->seek((N - 1) * FSize) && WriteBytes(*FFile, Src, FSize);
    }

public:
    void Adopt(std::vector<uint8_t>&& Keys)
    {
        FMemory = std::move(Keys);
        FInMemory = true;
    }
    // Sorts records L..R; a key file that fits is sorted in memory, by the same steps, and then
    // left as it was.
    bool SortFile(qint64 L, qint64 R)
    {
        // Counts from the start of the file and not from L, because FMemory is indexed by absolute
        // record number.
        const qint64 bytes = R * FSize;
        if (FInMemory) {
            if (qint64(FMemory.size()) < bytes) return false;
        } else if (bytes <= TODFIndex::MaxKeysInMemory && FFile) {
            FMemory.resize(size_t(bytes));
            // When this read fails FInMemory stays false, and the sort falls back to working in
            // the file itself.
            FInMemory = FFile->seek(0) && ReadBytes(*FFile, FMemory.data(), bytes);
        }
        // A single key needs no sorting and leaves FOrder empty; Position allows for that.
        if (R <= L) return true;
        if (!FInMemory) return Sort(L, R);
        FOrder.resize(size_t(R));
        for (qint64 n = 0; n < R; ++n) FOrder[size_t(n)] = {PrefixOf(FMemory.data() + n * FSize), uint32_t(n)};
        SortMemory(L, R);
        return true;
    }
    // The record numbers of sorted keys 1..Count.
    bool Positions(uint32_t Count, std::vector<uint32_t>& Out)
    {
        // With Count 0 the result is emptied and nothing is read, which is how an index over no
        // records gets its empty entry list.
        Out.resize(Count);
        for (uint32_t i = 1; i <= Count; ++i)
            if (!Position(i, Out[i - 1])) return false;
        return true;
    }
    // The record number of sorted key N, from memory when sorted there.
    bool Position(qint64 N, uint32_t& Pos)
    {
        if (FInMemory) {
            // FOrder is empty when SortFile had nothing to sort; the keys then stand in their own
            // order in FMemory. Otherwise At finds the record through the sorted numbers.
            std::memcpy(&Pos, FOrder.empty() ? FMemory.data() + (N - 1) * FSize : At(N), 4);
            return true;
        }
        return FFile && FFile->seek((N - 1) * FSize) && ReadLE(*FFile, Pos);
    }

private:
    // The same steps as Sort on the keys in memory, moving their numbers in FOrder instead of the
    // records, compared where they lie: every text of a key ends within its record (the
    // comparisons stop at the record's text size).
    // Each key carries the first 8 bytes of its text as the comparison sees them (folded when
    // it folds, zeros after the end), big-endian: keys whose prefixes differ order by them alone.
    struct TEntry {
        uint64_t Prefix;
        uint32_t Index;
    };
    // Other kinds get 0, which makes EntryLess compare the full records. For a folded text "ab"
    // the result is 0x4142000000000000: the first byte lands highest, so comparing the integers
    // orders like comparing the bytes.
    uint64_t PrefixOf(const uint8_t* Rec) const
    {
        if (FKind != ikText) return 0;
        const uint8_t* text = Rec + offsetof(TIdxRec, Contents);
        uint64_t p = 0;
        bool ended = false;
        for (int k = 0; k < 8; ++k) {
            // Bytes after the NUL count as zero whatever the record holds there, because
            // KeyTextCompare never looks at them. Left in, they would order keys that it calls
            // equal.
            uint8_t c = ended ? 0 : text[k];
            ended = ended || c == 0;
            if (!FCase && c >= 'a' && c <= 'z') c = uint8_t(c - 32);
            p = p << 8 | c;
        }
        return p;
    }
    uint8_t* At(qint64 N) { return FMemory.data() + qint64(FOrder[size_t(N - 1)].Index) * FSize; }
    bool EntryLess(const TEntry& A, const TEntry& B) const
    {
        if (A.Prefix != B.Prefix) return A.Prefix < B.Prefix;
        // The pivot meets itself once per pass: no need to fetch its record from memory.
        if (A.Index == B.Index) return false;
        // Equal prefixes do not mean equal keys: "customer1" and "customer2" share their first
        // eight bytes and differ in the ninth.
        return Less(FMemory.data() + qint64(A.Index) * FSize, FMemory.data() + qint64(B.Index) * FSize);
    }
    // Pivot choice, scan conditions and swaps must stay in step with Sort, or equal keys would
    // come out in a different order depending on whether the key file fitted in memory.
    void SortMemory(qint64 L, qint64 R)
    {
        // Taken by value, since the swaps below may move the pivot's own entry. L and R count from
        // 1 and FOrder from 0, hence the - 1: for 1..6 the pivot is record 3, at FOrder[2].
        const TEntry pivot = FOrder[size_t(L + (R - L) / 2 - 1)];
        qint64 i = L, j = R;
        do {
            while (EntryLess(FOrder[size_t(i - 1)], pivot) && i < R) ++i;
            while (EntryLess(pivot, FOrder[size_t(j - 1)]) && j > 1) --j;
            if (i <= j) {
                if (i != j) std::swap(FOrder[size_t(i - 1)], FOrder[size_t(j - 1)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (L < j) SortMemory(L, j);
        if (i < R) SortMemory(i, R);
    }

    std::vector<TEntry> FOrder; // key records in sorted order, by their place in FMemory
    // Once set, Get, Put and Position work on FMemory and no longer touch the file.
    bool FInMemory = false;
    std::vector<uint8_t> FMemory;

    // Not owned: the caller keeps the file open for as long as the sorter is used.
    QFile* FFile;
    int FKind;
    bool FCase;
    int FSize;
    std::vector<uint8_t> FPivot, FA, FB;
};

} // namespace

// The size one key takes in a key file. 0 marks an unknown kind, which Create and CreateFromKeys
// refuse before any sorter is built.
int IndexKeyRecordSize(int Kind)
{
    switch (Kind) {
    case ikText: case ikAdvancedText: return int(sizeof(TIdxRec));
    case ikNumber: return int(sizeof(TIdxRecNum));
    case ikDate: return int(sizeof(TIdxDateRec));
    case ikWide: case ikVietWide: return int(sizeof(TIdxWideRec));
    default: return 0;
    }
}

TODFIndex::~TODFIndex() = default;

void TODFIndex::Fail()
{
    // The handle goes first because it may be a QBuffer working on FMemory. Without a handle and
    // with a count of 0, RecordAt and Skip answer 0, so a failed index can still be used as an
    // empty one.
    FHandle.reset();
    FMemory.clear();
    FInfo.idxCount = 0;
}

// Returns null on failure, unlike Open and Load, which return an empty index. ATemp must already
// exist and is opened for writing because a key file too large for memory is sorted in place.
std::unique_ptr<TODFIndex> TODFIndex::Create(const QString& AField, const QString& AName, const QString& ATemp,
                                             uint32_t MaxRec, int RecType, bool CaseSensitive)
{
    const int recSize = IndexKeyRecordSize(RecType);
    if (!recSize) return nullptr;
    QFile temp(ATemp);
    if (!OpenShared(temp, QIODevice::ReadWrite | QIODevice::ExistingOnly, fmShareDenyNone)) return nullptr;
    // The file may be longer than needed; keys past MaxRec are ignored.
    if (temp.size() < qint64(MaxRec) * recSize) return nullptr;
    TKeyFileSorter sorter(&temp, RecType, CaseSensitive);
    if (MaxRec > 0 && !sorter.SortFile(1, MaxRec)) return nullptr;
    std::vector<uint32_t> entries;
    if (!sorter.Positions(MaxRec, entries)) return nullptr;
    return FromOrder(AField, AName, RecType, CaseSensitive, entries);
}

// Does the work of Create without a key file. Keys is taken by value so that a caller can move a
// large buffer in, and the sorter takes it over without copying.
std::unique_ptr<TODFIndex> TODFIndex::CreateFromKeys(const QString& AField, const QString& AName,
                                                     std::vector<uint8_t> Keys, uint32_t MaxRec, int RecType,
                                                     bool CaseSensitive)
{
    const int recSize = IndexKeyRecordSize(RecType);
    if (!recSize || qint64(Keys.size()) < qint64(MaxRec) * recSize) return nullptr;
    TKeyFileSorter sorter(nullptr, RecType, CaseSensitive);
    sorter.Adopt(std::move(Keys));
    if (MaxRec > 0 && !sorter.SortFile(1, MaxRec)) return nullptr;
    std::vector<uint32_t> entries;
    if (!sorter.Positions(MaxRec, entries)) return nullptr;
    return FromOrder(AField, AName, RecType, CaseSensitive, entries);
}

// Entries holds record numbers in key order and is written as it stands behind the header. Nothing
// here checks the numbers or their order.
std::unique_ptr<TODFIndex> TODFIndex::FromOrder(const QString& AField, const QString& AName, int RecType,
                                                bool CaseSensitive, const std::vector<uint32_t>& Entries)
{
    const auto MaxRec = uint32_t(Entries.size());
    std::unique_ptr<TODFIndex> index(new TODFIndex);
    TIndexInfo& info = index->FInfo;
    info.idxVersion = MakeLong(0, 3);
    StringToAnsiField(AField, info.idxFieldName);
    info.idxCount = MaxRec;
    info.idxCaseSensitive = CaseSensitive ? 1 : 0;
    info.idxAdvanced = (RecType == ikAdvancedText || RecType == ikVietWide) ? 1 : 0;
    index->FOffset = sizeof(TIndexInfo);

    // Written aside and renamed in: a stop on the way leaves the index file that was there whole.
    TFileReplacement out(AName, fmShareDenyNone);
    if (!out.File().isOpen() || !WriteBytes(out.File(), &info, sizeof info) ||
        !WriteBytes(out.File(), Entries.data(), qint64(Entries.size()) * 4) || !out.Commit())
        return nullptr;
    // The index goes on working with the file just written, so it need not be opened again.
    index->FHandle = out.Release();
    return index;
}

// Fills FInfo, FStart and FOffset from the header at AtPosition. On false they may be half set, so
// the callers follow with Fail.
bool TODFIndex::ReadHeader(qint64 AtPosition)
{
    QIODevice& s = *FHandle;
    FStart = AtPosition;
    uint32_t version = 0;
    if (!s.seek(AtPosition) || !ReadLE(s, version)) return false;
    FInfo = TIndexInfo{};
    if (version == ODFVersion3) {
        if (!s.seek(AtPosition) || !ReadBytes(s, &FInfo, sizeof FInfo)) return false;
        FOffset = AtPosition + qint64(sizeof FInfo);
        FOldLayout = false;
    } else {
        uint32_t count = 0;
        // Without the version 3 mark, the four bytes read as a version were the start of the field
        // name, so reading begins again at AtPosition.
        if (!s.seek(AtPosition) || !ReadBytes(s, FInfo.idxFieldName, 11) || !ReadLE(s, count)) return false;
        FInfo.idxCount = count;
        FInfo.idxVersion = MakeLong(0, 2);
        // The old header stores no case flag, so its keys are taken as case sensitive.
        FInfo.idxCaseSensitive = 1;
        FOffset = AtPosition + OldHeaderSize;
        FOldLayout = true;
    }
    idxIndex = 0;
    // The entries must fit in the stream: an old layout at position 0 with 10 entries needs 15 +
    // 40 = 55 bytes. The 64-bit product keeps a huge count from wrapping round and passing.
    return FOffset + 4 * qint64(FInfo.idxCount) <= s.size();
}

std::unique_ptr<TODFIndex> TODFIndex::Open(const QString& AName)
{
    return OpenSub(AName, 0);
}

// Opens an index that starts at AtPosition inside a file. An index object always comes back; when
// the file cannot be opened or the header does not fit, it has no handle.
std::unique_ptr<TODFIndex> TODFIndex::OpenSub(const QString& AName, qint64 AtPosition)
{
    std::unique_ptr<TODFIndex> index(new TODFIndex);
    // Marks the entries as lying in a file opened for reading. InsertAt and RemoveAt refuse to
    // work until DetachToMemory has made a private copy.
    index->FMemoryIndex = true;
    auto file = std::make_unique<QFile>(AName);
    if (OpenShared(*file, QIODevice::ReadOnly, fmShareDenyNone)) {
        index->FHandle = std::move(file);
        if (AtPosition < 0 || !index->ReadHeader(AtPosition)) index->Fail();
    }
    return index;
}

std::unique_ptr<TODFIndex> TODFIndex::Load(const QString& AName)
{
    std::unique_ptr<TODFIndex> index(new TODFIndex);
    QFile file(AName);
    if (!OpenShared(file, QIODevice::ReadOnly, fmShareDenyNone)) return index;
    index->FMemory = file.readAll();
    // The buffer works directly on FMemory, so later changes land there and never reach the file,
    // which is closed on return.
    auto buffer = std::make_unique<QBuffer>(&index->FMemory);
    buffer->open(QIODevice::ReadWrite);
    index->FHandle = std::move(buffer);
    if (!index->ReadHeader(0)) index->Fail();
    return index;
}

QString TODFIndex::FieldName() const
{
    return AnsiBufferToString(reinterpret_cast<const uint8_t*>(FInfo.idxFieldName), 11);
}

// Pos counts from 1. The result 0 means there is no such entry or it could not be read. An index
// held in memory is read by direct copy, which leaves the handle's position alone.
uint32_t TODFIndex::RecordAt(uint32_t Pos) const
{
    if (!FHandle || Pos < 1 || Pos > FInfo.idxCount) return 0;
    const qint64 at = FOffset + 4 * qint64(Pos - 1);
    uint32_t rec = 0;
    if (!FMemory.isNull()) {
        if (at + 4 > FMemory.size()) return 0;
        std::memcpy(&rec, FMemory.constData() + at, 4);
        return rec;
    }
    if (!FHandle->seek(at) || !ReadLE(*FHandle, rec)) return 0;
    return rec;
}

uint32_t TODFIndex::Skip(int Num)
{
    // Must come before the clamp, whose upper bound would be -1 for an empty index, below its
    // lower bound.
    if (FInfo.idxCount == 0) {
        idxIndex = 0;
        return 0;
    }
    // Signed 64-bit arithmetic lets a step go below zero before it is clamped. With 5 entries and
    // idxIndex 3, Skip(4) aims at 7, stops at 4 and returns RecordAt(5); Skip(-9) stops at 0.
    const int64_t target = int64_t(idxIndex) + Num;
    idxIndex = uint32_t(std::clamp<int64_t>(target, 0, int64_t(FInfo.idxCount) - 1));
    return RecordAt(idxIndex + 1);
}

bool TODFIndex::WriteHeader()
{
    QIODevice& s = *FHandle;
    if (!s.seek(FStart)) return false;
    // The old layout gets its 15 bytes and no more: a full TIndexInfo would overwrite the first
    // entries.
    if (FOldLayout) return WriteBytes(s, FInfo.idxFieldName, 11) && WriteLE(s, FInfo.idxCount);
    return WriteBytes(s, &FInfo, sizeof FInfo);
}

// Positions run from 1 to idxCount + 1, the last of which appends. The entry is put in place
// before the header is written with the new count.
bool TODFIndex::InsertAt(uint32_t APosition, uint32_t ARecNo)
{
    if (FMemoryIndex || !FHandle || APosition < 1 || APosition > FInfo.idxCount + 1) return false;
    const qint64 at = FOffset + 4 * qint64(APosition - 1);
    if (!StreamInsertGap(*FHandle, at, 4) || !FHandle->seek(at) || !WriteLE(*FHandle, ARecNo)) return false;
    FInfo.idxCount += 1;
    return WriteHeader();
}

// Closes the 4-byte gap and lowers the count. The record numbers in the remaining entries stay as
// they are.
bool TODFIndex::RemoveAt(uint32_t APosition)
{
    if (FMemoryIndex || !FHandle || APosition < 1 || APosition > FInfo.idxCount) return false;
    if (!StreamDeleteGap(*FHandle, FOffset + 4 * qint64(APosition - 1), 4)) return false;
    FInfo.idxCount -= 1;
    return WriteHeader();
}

// Makes the index changeable without touching its file. An index that is not marked by
// FMemoryIndex is left as it is and reports success.
bool TODFIndex::DetachToMemory()
{
    if (!FHandle) return false;
    if (!FMemoryIndex) return true;
    // Copies this index alone, header and entries, even when it lies in the middle of a larger
    // file.
    QByteArray copy(qsizetype(FOffset - FStart) + 4 * qsizetype(FInfo.idxCount), 0);
    if (!FHandle->seek(FStart) || !ReadBytes(*FHandle, copy.data(), copy.size())) return false;
    FMemory = copy;
    auto buffer = std::make_unique<QBuffer>(&FMemory);
    buffer->open(QIODevice::ReadWrite);
    // Offsets now count from the start of the copy. An old-layout index at 1000 had FOffset 1015
    // and gets 15. FStart must be cleared after this subtraction, not before.
    FOffset -= FStart;
    FStart = 0;
    FHandle = std::move(buffer);
    FMemoryIndex = false;
    return true;
}

// Adjusts the index to a new record RecNo, which pushes the records from there on up by one. An
// APosition of 0 renumbers without adding an entry for the new record.
bool TODFIndex::RecordInserted(uint32_t RecNo, uint32_t APosition)
{
    if (!DetachToMemory()) return false;
    const qint64 n = FInfo.idxCount;
    std::vector<uint32_t> entries(static_cast<size_t>(n));
    if (n && (!FHandle->seek(FOffset) || !ReadBytes(*FHandle, entries.data(), 4 * n))) return false;
    bool changed = false;
    // Renumbering comes before InsertAt, or the new entry would be raised too. With entries 3, 1,
    // 2, RecNo 2 and APosition 1, this gives 4, 1, 3, and the insertion then 2, 4, 1, 3.
    for (uint32_t& e : entries)
        if (e >= RecNo) { ++e; changed = true; }
    if (changed && (!FHandle->seek(FOffset) || !WriteBytes(*FHandle, entries.data(), 4 * n))) return false;
    return APosition == 0 || InsertAt(APosition, RecNo);
}

int TODFIndex::StrCompEx(const char* Str1, const char* Str2)
{
    // Whole stays false because these texts may lie in buffers shorter than 256 bytes, where
    // reading eight bytes at a time could run past the end.
    return KeyTextCompare(Str1, Str2, false);
}

int TODFIndex::StrICompEx(const char* Str1, const char* Str2)
{
    return KeyTextCompare(Str1, Str2, true);
}

int TODFIndex::ExStrComp(const char* st1, const char* st2)
{
    return CompareTextAZ(Widen(st1, 256), Widen(st2, 256));
}

int TODFIndex::idxVietStrComp(const char16_t* wst1, const char16_t* wst2)
{
    return VietStrComp(wst1, wst2);
}

int TODFIndex::idxVietStrIComp(const char16_t* wst1, const char16_t* wst2)
{
    return VietStrIComp(wst1, wst2);
}

// Compares the first Len characters of ASt with those of ARec once the ignored characters are gone
// from ARec. ASt is used as given.
int StrNearCompEx(const char* ASt, const char* ARec, int Len)
{
    static const QString Ignored = QStringLiteral(" -'\u2019\u201C,.;:(/\\");
    QString rec = PAnsiCharToString(ARec);
    // Removing comes before cutting to Len, so Len counts the characters that remain: "O'Brien"
    // with Len 3 is compared as "OBr".
    rec.removeIf([](QChar c) { return Ignored.contains(c); });
    const QString st = PAnsiCharToString(ASt);
    const qsizetype n = std::max(Len, 0);
    return CompareTextAZ(QStringView(st).left(n), QStringView(rec).left(n));
}

int WideStrNearComp(const char16_t* A, const char16_t* B, int Len)
{
    const qsizetype n = std::max(Len, 0);
    // size_t(-1) sets no limit on the scan, so both texts must end in a NUL. Here no characters
    // are left out, and a negative Len compares two empty texts.
    return CompareTextAZ(WideView(A, size_t(-1)).left(n), WideView(B, size_t(-1)).left(n));
}

} // namespace pimoli
