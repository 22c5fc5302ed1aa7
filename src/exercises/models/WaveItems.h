// Narration sentences: time ranges of a narration recording tied to text ranges (and region
// keys), with their stored form in streams, memory, files and database memos.
#pragma once

#include "core/GeneralTypes.h"
#include "core/Stream.h"
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

class TODFObj;

// Sentence record (13 bytes, little-endian, packed):
//   offset  size  field
//   0       4     WaveStart
//   4       4     WaveEnd (inclusive)
//   8       2     TextStart
//   10      2     TextLen (the range covers TextStart .. TextStart + TextLen)
//   12      1     Used (0 or 1)
// Content is not stored.
class TWaveSentence : public TObject {
public:
    uint32_t WaveStart = 0;
    uint32_t WaveEnd = 0;
    uint16_t TextStart = 0;
    uint16_t TextLen = 0;
    bool Used = true;
    QString Content;

    // A range whose start is not below its end contains nothing.
    bool InTime(uint32_t ATime) const { return WaveStart < WaveEnd && WaveStart <= ATime && ATime <= WaveEnd; }

    bool Write(QIODevice& f) const;
    // Null when the device holds fewer than GetSize() bytes.
    static std::unique_ptr<TWaveSentence> Read(QIODevice& f);
    void WriteMem(TByteWriter& p) const;
    static std::unique_ptr<TWaveSentence> ReadMem(TByteReader& p); // null past the end
    static constexpr uint32_t GetSize() { return 13; }
};

// Stored form (little-endian, packed):
//   offset  size     field
//   0       4        magic $0000DCA0
//   4       4        count N
//   8       13 x N   the sentence records
// Every loader clears first and takes all or nothing: a wrong magic, or a count the data cannot
// hold, leaves the list empty.
class TSentenceList : public TObject {
public:
    static constexpr uint32_t Magic = 0xDCA0;

    TSentenceList() = default;
    TSentenceList(const TSentenceList&) = delete;
    TSentenceList& operator=(const TSentenceList&) = delete;

    int32_t Count() const { return int32_t(FList.size()); }
    uint32_t Size() const { return 8 + TWaveSentence::GetSize() * uint32_t(FList.size()); }

    void Clear() { FList.clear(); }
    TWaveSentence* Add(std::unique_ptr<TWaveSentence> p); // the list owns it; returns it
    TWaveSentence* GetItems(int Index) const;              // null outside the list
    int32_t IndexOf(const TWaveSentence* p) const;         // -1 for null or a stranger
    void DeleteItem(int idx);
    void RemoveItem(const TWaveSentence* p);

    // The first sentence that matches, from the front.
    TWaveSentence* ItemInTime(uint32_t ATime) const;
    TWaveSentence* ItemAtTime(uint32_t ATime) const; // WaveStart equal to ATime cut to hundreds
    TWaveSentence* ItemAtText(uint32_t APos) const;
    // As ItemAtText, but a position in the gap before a sentence belongs to that sentence.
    TWaveSentence* WaveOfText(uint32_t APos) const;

    bool SaveToStream(QIODevice& f) const;
    bool LoadFromStream(QIODevice& f); // false: the list is empty
    // Writes Size() bytes into Buf; false, nothing written, when BufSize is smaller.
    bool SaveToMemory(uint8_t* Buf, size_t BufSize) const;
    bool LoadFromMemory(const uint8_t* Buf, int32_t ASize); // false: the list is empty
    bool SaveToFile(const QString& APath) const;
    // False when the file cannot be opened or holds no whole list (the list is then empty).
    bool LoadFromFile(const QString& APath);
    // Memo AField of the database's current record; an inactive database or an empty or missing
    // memo leaves the list as it was.
    void LoadFromODFMemo(TODFObj* ODF, const QString& AField);

    // Drops every sentence whose time range encloses another sentence's.
    void Optimize();

private:
    std::vector<std::unique_ptr<TWaveSentence>> FList;
};

} // namespace pimoli
