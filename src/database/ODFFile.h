// Database files: one open data file with its structure, current record, memo file, filter and
// index.
#pragma once

#include "core/CheckedRef.h"
#include "core/GeneralTypes.h"
#include "database/ODFField.h"
#include "database/ODFIndex.h"
#include "database/ODFTypes.h"
#include "database/ODFilter.h"
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace pimoli {

class TODFFormula;

// The memo file that belongs to the data file Path: its name with the extension ".odm".
QString MemoPathOf(const QString& Path);

// Whether Path names (as the same file) the data or memo file of a database file object open in
// this process. The writers that create or replace a file by name refuse such a file.
bool ODFFileInUse(const QString& Path);

// A file object's own copy of the data page it reads most recently, and the count of page
// changes it was taken at.
struct TDataPageCopy {
    std::unique_ptr<uint8_t[]> Bytes;
    int64_t Number = -1;  // the page copied, -1 none
    int64_t Valid = 0;    // bytes of it the file had
    int64_t Missed = -1;  // the page read last through the shared pages
    uint64_t Changes = 0;
};

// Options of IndexOn (bit values).
enum : uint8_t { idxo_CaseSensitive = 1, idxo_Advanced = 2 };
using TIndexOptions = uint8_t;

// Key events: may change the key record that IndexOn is about to write.
using TStringIndexEvent = std::function<void(TODFFile* Sender, const QString& FieldName, TIdxRec& Rec)>;
using TWideStringIndexEvent = std::function<void(TODFFile* Sender, const QString& FieldName, TIdxWideRec& Rec)>;
using TNumberIndexEvent = std::function<void(TODFFile* Sender, const QString& FieldName, TIdxRecNum& Rec)>;
// Comparison events: FResult is 0 on entry, negative, 0 or positive on return.
using TStrCompEvent = std::function<void(TODFFile* Sender, const QString& st1, const QString& st2, int& FResult)>;
using TStrNearCompEvent =
    std::function<void(TODFFile* Sender, const QString& st1, const QString& st2, int Len, int& FResult)>;
using TODFProgressEvent = std::function<void(TODFFile* Sender, uint32_t APosition)>;
// Progress of whole-file operations: the position just handled and the total.
using TODFProcessingViewProc = std::function<void(int currentPos, int maxPosition)>;

// Positions are 1-based and pass through the filter (while it is in use) and then through the
// index to become physical record numbers. Changes are made in the record buffer and reach the
// file when the object moves, appends, inserts, changes its filter or index, flushes or is
// destroyed. Every operation of a file whose State() is not 0 does nothing and gives an empty
// result; field writes are refused while no record is current.
class TODFFile : public TObject, public TSerialed {
public:
    // Opens an existing data file. AMode: bits 0..1 the access (0 read, 1 write, 2 read and
    // write), bits 4..6 the sharing ($10 exclusive, $20 deny writing, $30 deny reading, $40 deny
    // nobody; none given shares with everybody).
    TODFFile(const QString& AFile, uint16_t AMode);
    // Read-only, a database stored inside a larger file from byte AtPosition on.
    static std::unique_ptr<TODFFile> OpenInFile(const QString& AFile, qint64 AtPosition);
    // A new, empty data file (and memo file) of the given structure, whose positions must be
    // assigned. The file owns Struct whether or not the creation succeeds. A data or memo file
    // that a file object of the process has open is not replaced: the new object stays not open.
    static std::unique_ptr<TODFFile> CreateNew(const QString& AFile, std::unique_ptr<TODFStructure> Struct);
    ~TODFFile() override;
    TODFFile(const TODFFile&) = delete;
    TODFFile& operator=(const TODFFile&) = delete;

    // 0 open and usable; -1 not opened; -2 opened, but the memo file is missing.
    int State() const { return odfState; }
    // Whether File is a file object alive in this process: what references to files kept
    // across calls resolve through (TCheckedRef). Files are made and ended on one thread.
    static bool Holds(const TODFFile* File)
    {
        // A search asks for the same file once per record: the last answer stands while no
        // file ends.
        return (File && File == FHeldLast && FHeldAt == FEnded) || HoldsAmongAll(File);
    }
    const TODFHeader& Header() const { return odfHeader; }
    const QString& AliasName() const { return odfAlias; }
    QString ODFName() const;
    const QString& FileName() const { return odfFileName; }
    const QString& MemoFileName() const { return odfMemoFile; }
    QIODevice* ODFStream() const { return odfHandle.get(); }
    bool Archived() const { return FArchived; }
    uint16_t FileVersion() const { return odfVersion; }
    uint32_t Position() const { return CurrentRecord; }
    uint32_t RecNo() const { return odfState == 0 ? FPosition : 0; }
    void SetRecNo(uint32_t Num) { Go(Num); }
    uint32_t Reccount() const
    {
        if (odfState != 0) return 0;
        if (odfFilter && FUseFilter) return odfFilter->Quantity();
        if (odfIndexer) return odfIndexer->Count();
        return odfHeader.hdfRecNum;
    }
    uint32_t FullReccount() const { return odfState == 0 ? odfHeader.hdfRecNum : 0; }
    bool Deleted() const;
    void SetDeleted(bool Value);
    int FieldCount() const { return odfStructure ? odfStructure->Count() : 0; }
    bool UseFilter() const { return FUseFilter; }
    void SetUseFilter(bool On) { FUseFilter = On; }
    qint64 FileSize() const { return odfHandle ? odfHandle->size() : 0; }
    bool ReadOnly() const { return (odfMode & 2) == 0; }
    uint32_t Version() const { return odfHeader.hdDatabaseVersion; }
    void SetVersion(uint32_t V) { odfHeader.hdDatabaseVersion = V; }
    const TODFStructure* Structure() const { return odfStructure.get(); }
    TODFFilter* Filter() const { return odfFilter.get(); }
    TODFIndex* Index() const { return odfIndexer.get(); }

    // False when position Num is not current afterwards: out of range, or the current record's
    // changes could not be written, in which case it stays current with them.
    bool Go(uint32_t Num);
    void GoWithoutUpdate(uint32_t Num);
    int RecnoWithouFilter(int idx) const;
    bool Flush(); // false when a write failed

    bool AppendBlank();
    bool InsertBlank();
    bool Remove(); // false when a part of it was refused: the record stays current, marked

    // Changing the filter or the index writes the current record back first. When that is
    // refused nothing changes: the record stays current with its changes, and they give false.
    bool SetFilterTo(const QString& Pathname);
    bool SetFilterTo(std::unique_ptr<TODFFilter> AFilter);
    void SetMemoFile(const QString& Path) { odfMemoFile = Path; }

    // The active index: a file read whole into memory or read as needed, dropped again.
    bool SetIndex(const QString& AName, bool InMemory);
    bool SetInFileIndex(const QString& AName, qint64 AtPosition);
    void RemoveIndex();
    bool Indexing() const;
    QString IndexFieldname() const;
    int GetIndexFieldType() const;

    // Building an index (0, or -1 when not open, without the field, refused or failed; a refused
    // write-back changes nothing) and adding the record just appended to the active text index at the place of its key (the place, or -1).
    int IndexOn(const QString& Field, const QString& AName, TIndexOptions Options);
    int UpdateStrIndex(const QString& ASt);
    // Exact seeks over the current order: the 1-based position found (current), 0 when none.
    int Seek(const char* ASt);          // 8-bit text, key field string or char
    int Seek(const char16_t* ASt);      // UTF-16 text, key field unicode string
    int Seek(const QString& ASt);
    int ISeek(const char* ASt);
    int Seek(double AValue);            // number keys
    int SeekDate(TDateTime AValue);     // date keys
    // Prefix seeks: the first matching position; see the source for what stays current.
    int SeekNear(const char* ASt);
    int SeekNear(const char16_t* ASt);
    int SeekNear(const QString& ASt);
    int ISeekNear(const char* ASt);
    // Makes ODF follow this file through the field AName; nil or an empty name ends it.
    bool SetRelation(TODFFile* ODF, const QString& AName);

    // Expression searches and whole-file operations.
    uint32_t Find(const QString& AFor);
    uint32_t FindNext();
    int Replace(const QString& AField, const QString& ARep, const QString& ACriteria);
    bool CopyStructureTo(const QString& AName);
    // 0, -1 not open, -3 read-only, -4 failed, refused (the current record could not be written,
    // or another file object of the process has the file open) or asked from an event of an
    // operation under way, -5 nothing to do.
    int Compact(const TODFProcessingViewProc& viewProcessing = {});
    // False when a record of aodf could not be appended whole (it stops there) or nothing ran.
    bool AppendFrom(TODFFile* aodf, const TODFProcessingViewProc& viewProcessing = {});
    bool CopyTo(const QString& AFile, const TODFProcessingViewProc& viewProcessing = {});
    bool CreateArchive(const QString& AFilename, const TODFProcessingViewProc& viewProcessing = {});
    QByteArray GetMetaData() const;
    QByteArray GetWholeFile() const;
    uint8_t* GetRowBuffer(uint32_t* ASize);
    QString LastError(bool ClearErrorAfterRead);
    bool FieldExists(const QString& AName) const { return GetStructOfName(AName) != nullptr; }

    TStringIndexEvent OnStringIndex;
    TWideStringIndexEvent OnWideStringIndex;
    TNumberIndexEvent OnNumberIndex;
    TStrCompEvent OnStrComp;
    TStrNearCompEvent OnStrNearComp;
    TODFProgressEvent OnProgress;
    void SetRemoveBlank(bool On) { idxRemoveBlank = On; }

    TStructItem* GetStructOfName(const QString& AName) const;
    TStructItem* GetField(int Index) const;
    QString GetFieldName(int Index) const;

    QByteArray GetFs(const QString& AName) const;
    void SetFs(const QString& AName, const QByteArray& V);
    QString GetFu(const QString& AName) const;
    void SetFu(const QString& AName, const QString& V);
    uint8_t GetFc(const QString& AName) const;
    void SetFc(const QString& AName, uint8_t V);
    uint8_t GetFb(const QString& AName) const;
    void SetFb(const QString& AName, uint8_t V);
    uint16_t GetFw(const QString& AName) const;
    void SetFw(const QString& AName, uint16_t V);
    int16_t GetFi(const QString& AName) const;
    void SetFi(const QString& AName, int16_t V);
    int32_t GetFl(const QString& AName) const;
    void SetFl(const QString& AName, int32_t V);
    double GetFr(const QString& AName) const;
    void SetFr(const QString& AName, double V);
    double GetFe(const QString& AName) const;
    void SetFe(const QString& AName, double V);
    bool GetFlog(const QString& AName) const;
    void SetFlog(const QString& AName, bool V);
    TODFDate GetFd(const QString& AName) const;
    void SetFd(const QString& AName, TODFDate V);
    TMemoField GetFm(const QString& AName) const;
    void SetFm(const QString& AName, const TMemoField& V);

    QVariant GetValue(const QString& AName) const;
    void SetValue(const QString& AName, const QVariant& AValue);
    QString GetStringValue(const QString& FieldName) const;
    void SetStringValue(const QString& AName, const QString& Value);
    bool GetUseField(const QString& AName) const;
    void SetUseField(const QString& AName, bool OnOff);

    // Memos of the current record. The memo file is opened for each call: unshared to write,
    // shared to read.
    int SaveToMemo(const QString& AName, const void* p, uint32_t Size, uint16_t AType); // 0 or -1
    // The memo's data; a null array (Size untouched) for no memo field, an empty one (Size 0)
    // for an empty memo.
    QByteArray ReadFromMemo(const QString& AName, uint32_t* Size = nullptr) const;
    uint32_t ReadMemoToStream(QIODevice* AStream, const QString& AName) const;
    uint32_t ReadMemoToFile(const QString& AFile, const QString& AName) const;
    bool DeleteMemo(const QString& AName);
    bool IsMemoContiguous(const QString& AName) const;
    qint64 MemoPositionInFile(const QString& AName) const;
    bool MemoExists() const { return odfStructure && odfStructure->HasMemo(); }

    // Drops what the process holds of the data file's pages; for callers that wrote to it
    // through ODFStream().
    void DataChanged();

private:
    friend bool ODFFileInUse(const QString& Path);
    TODFFile();
    static bool HoldsAmongAll(const TODFFile* File);
    // Whether another file object of the process has this data file open.
    bool OpenElsewhere() const;
    // Every other file object of the process open on this data file.
    std::vector<TODFFile*> OthersOnThisFile() const;
    // Takes in the record and deletion counts that another object wrote to the header since this
    // one last read or wrote it, keeping this object's own pending change of each.
    void TakeInCountsOnFile();
    // Whether another file object of the process holds the memo chain at Position in its record
    // buffers (changed or as read), so that it may still write a reference to it.
    bool MemoNamedElsewhere(uint32_t Position) const;
    // For the length of an operation that keeps fields it found while it calls out to an event:
    // the structure stays as it is, Compact (which rebuilds it) refusing meanwhile.
    class TStructureHold {
    public:
        explicit TStructureHold(TODFFile& AFile) : FFile(AFile) { ++FFile.FStructureHolds; }
        ~TStructureHold() { --FFile.FStructureHolds; }
        TStructureHold(const TStructureHold&) = delete;
        TStructureHold& operator=(const TStructureHold&) = delete;

    private:
        TODFFile& FFile;
    };
    void OpenAt(const QString& AFile, uint16_t AMode, qint64 AtPosition, bool InFile);
    bool ReadStructure(qint64 At, int Count);
    void FinishOpen();
    uint32_t MapPosition(uint32_t Num) const;
    void Place(uint32_t Num); // GoWithoutUpdate to a position known to be valid
    void ReadCurrent();
    bool WriteBack();
    bool WriteHeader();
    // Memo chains that the current record names on file but no longer in its buffer wait in
    // FMemoHeld until the record's write-back is on file; then (or at once, for chains that no
    // saved record names) they go to FMemoUnused, freed at the next write to the memo file. A
    // writer stopped before its write-back so leaves the saved record's memos whole.
    bool SavedMemo(uint32_t Position) const;
    void ReleaseHeldMemos();
    void FreeUnusedMemos(QFile* Memo);
    void MoveFirst();
    void FollowRelation();
    // Binary search over positions 1..Reccount: Cmp(position) is the key there against the sought
    // one. Gives the last probe and whether it compared equal.
    std::pair<uint32_t, bool> BinarySearch(const std::function<int()>& Cmp);
    bool KeyField(const TStructItem** Field, bool* CaseSensitive, bool* Advanced) const;
    int ExactSeekFinish(uint32_t Probe, bool Found, const std::function<int()>& Walk);
    int PrefixSeekFinish(uint32_t Probe, bool Found, const std::function<int()>& Walk);
    bool CreateStructureCopy(const QString& AName) const;
    void ClearBuffers();
    bool Writable() const { return odfState == 0 && !ReadOnly() && odfHandle; }
    const TStructItem* ReadableField(const QString& AName) const;
    TStructItem* WritableField(const QString& AName);
    const TStructItem* MemoField(const QString& AName) const;
    qint64 RecordOffset(uint32_t Rec) const { return FDataOffset + qint64(Rec - 1) * odfHeader.hdfRecSize; }
    qint64 ArchiveMemoLength(const TMemoField& M) const;
    bool ReadData(qint64 Pos, void* Dst, qint64 N) const;
    bool WriteData(qint64 Pos, const void* Src, qint64 N);
    // Writes Src over N saved bytes that Old holds; a write refused part-way puts Old back, so a
    // refusal never leaves a record or the header half new.
    bool OverwriteData(qint64 Pos, const void* Src, const void* Old, qint64 N);

    static inline const TODFFile* FHeldLast = nullptr; // the file Holds found last
    static inline uint64_t FHeldAt = 0;                // the count of ends it was found at
    static inline uint64_t FEnded = 0;                 // file objects destroyed so far

    bool FArchived = false;
    uint16_t odfVersion = 3;
    TODFHeader odfHeader{};
    TODFHeader FHeaderOnFile{}; // the header as last read from or written to the file
    TODAHeader archivedHeader{};
    TODFHeaderV2 odfOldHeader{};
    bool FQJHeader = false; // the version 2 text that reaches over the deleted count
    uint16_t odfMode = 0;
    QString odfFileName;
    QString odfMemoFile;
    std::unique_ptr<QFile> odfHandle;
    std::vector<uint8_t> odfBuffer;
    std::vector<uint8_t> odfTempBuffer;
    QString FLastError;
    std::unique_ptr<TODFFilter> odfFilter;
    std::unique_ptr<TODFIndex> odfIndexer;
    QString odfAlias = QStringLiteral("A0");
    int32_t FIndexFieldType = -1;
    qint64 FDataOffset = 0;
    uint32_t CurrentRecord = 0;
    uint32_t FPosition = 0;
    bool FUseFilter = true;
    std::unique_ptr<TODFStructure> odfStructure;
    int32_t odfState = -1;
    bool idxRemoveBlank = false;
    // Fields of a relation are kept as their places in the structure, found again at each use,
    // so that they hold across the rebuilt structure of a compaction.
    TCheckedRef<TODFFile> pArea;        // the file that follows this one
    int pRelate = -1;                   // this file's field it follows by
    int pField = -1;                    // set on the follower: its own key field
    bool FFollowing = false;
    std::vector<uint32_t> FMemoHeld;
    std::vector<uint32_t> FMemoUnused;
    std::unique_ptr<TODFFormula> FFindingFormula;
    int FStructureHolds = 0;
    uint32_t FFindingAt = 0;

    // Identity of the open data file, under which its pages are shared (0, 0: not shared).
    uint64_t FDevice = 0;
    uint64_t FInode = 0;
    mutable TDataPageCopy FPageCopy;
};

} // namespace pimoli
