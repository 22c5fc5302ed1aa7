// Index files: the record numbers of a data file in the order of one field's keys.
#pragma once

#include "core/GeneralTypes.h"
#include "database/ODFTypes.h"
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>
#include <vector>

namespace pimoli {

// Key kinds of the key file that an index is built from.
enum : int { ikText = 0, ikNumber = 1, ikDate = 2, ikAdvancedText = 3, ikWide = 4, ikVietWide = 5 };
int IndexKeyRecordSize(int Kind); // 0 for a kind that does not exist

// Stored form (little-endian, packed): the 23-byte TIndexInfo, then idxCount u32 record numbers
// from byte 23. The older form: name (11) and count (4), entries from byte 15.
class TODFIndex : public TObject {
public:
    // Sorts the key file ATemp (MaxRec records of kind RecType) and writes the index file AName
    // from it, keeping it open for updates. Nil when a file cannot be opened. A key file of up to
    // 1 GiB is sorted in memory and left unchanged; a larger one is sorted in place.
    static std::unique_ptr<TODFIndex> Create(const QString& AField, const QString& AName, const QString& ATemp,
                                             uint32_t MaxRec, int RecType, bool CaseSensitive);
    // The same from key records already in memory (MaxRec of them, back to back): the same order.
    static std::unique_ptr<TODFIndex> CreateFromKeys(const QString& AField, const QString& AName,
                                                     std::vector<uint8_t> Keys, uint32_t MaxRec, int RecType,
                                                     bool CaseSensitive);
    // The most key bytes a build sorts in memory.
    static constexpr qint64 MaxKeysInMemory = qint64(1) << 30;
    // Read-only from the file; updates are ignored.
    static std::unique_ptr<TODFIndex> Open(const QString& AName);
    // The whole file in memory; updates change the copy only.
    static std::unique_ptr<TODFIndex> Load(const QString& AName);
    // Read-only, the index stored inside AName from byte AtPosition on.
    static std::unique_ptr<TODFIndex> OpenSub(const QString& AName, qint64 AtPosition);
    ~TODFIndex() override;

    virtual uint32_t Skip(int Num);
    uint32_t RecordAt(uint32_t Pos) const;
    bool InsertAt(uint32_t APosition, uint32_t ARecNo);
    bool RemoveAt(uint32_t APosition);
    // Keeps the index naming the same records after a record was inserted before RecNo: every
    // entry from RecNo on grows by 1, and RecNo itself goes in at APosition (when not 0). An
    // index read from a file is first taken into memory.
    bool RecordInserted(uint32_t RecNo, uint32_t APosition);

    QString FieldName() const;
    uint32_t Count() const { return FInfo.idxCount; }
    bool CaseSensitive() const { return FInfo.idxCaseSensitive != 0; }
    bool Advanced() const { return FInfo.idxAdvanced != 0; }
    bool MemoryIndex() const { return FMemoryIndex; }
    bool Valid() const { return FHandle != nullptr; }
    const TIndexInfo& Info() const { return FInfo; }

    static int ExStrComp(const char* st1, const char* st2);
    static int StrICompEx(const char* Str1, const char* Str2);
    static int StrCompEx(const char* Str1, const char* Str2);
    static int idxVietStrComp(const char16_t* wst1, const char16_t* wst2);
    static int idxVietStrIComp(const char16_t* wst1, const char16_t* wst2);

private:
    // The index file AName over record numbers already in key order.
    static std::unique_ptr<TODFIndex> FromOrder(const QString& AField, const QString& AName, int RecType,
                                                bool CaseSensitive, const std::vector<uint32_t>& Entries);
    TODFIndex() = default;
    bool ReadHeader(qint64 AtPosition);
    bool WriteHeader();
    bool DetachToMemory();
    void Fail();

    TIndexInfo FInfo{};
    qint64 FStart = 0;      // where the header lies in the stream
    qint64 FOffset = 0;     // where entry 1 lies
    bool FOldLayout = false;
    uint32_t idxIndex = 0;
    std::unique_ptr<QIODevice> FHandle; // idxHandle
    QByteArray FMemory;                  // the bytes of a loaded index
    bool FMemoryIndex = false;
};

int StrNearCompEx(const char* ASt, const char* ARec, int Len);
int WideStrNearComp(const char16_t* A, const char16_t* B, int Len);

} // namespace pimoli
