// Text buffer of a formatted document: UTF-16 units with one format byte beside each, and the
// low-level editing on them (gaps, deletions, words, sentences, paragraph removal).
#pragma once

#include "document/model/FETypes.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace pimoli {

// Both buffers always hold FCurrentSize entries; the text ends with the pair #0 #0 at
// TextLength, whose two format bytes belong to the last paragraph.
class TEditorBuffer {
public:
    static constexpr uint32_t BlockUnits = 512;
    static constexpr uint32_t InitialUnits = 256;

    explicit TEditorBuffer(TEditorInfo* AInfo);

    TEditorInfo* EditorInfo() const { return FEditorInfo; }
    const char16_t* TextBuffer() const { return FText.data(); }
    const uint8_t* FormatBuffer() const { return FFormat.data(); }
    // Writable views for the readers of stored documents; they stay within CurrentSize().
    char16_t* TextData() { return FText.data(); }
    uint8_t* FormatData() { return FFormat.data(); }
    uint32_t TextLength() const { return FTextLength; }
    uint32_t CurrentSize() const { return FCurrentSize; }
    uint32_t BufferSize() const;
    uint32_t MaximumSize() const { return FMaxSize; }
    void SetMaximumSize(uint32_t Value) { FMaxSize = Value; }

    void Clear();
    // Applies the block rule for N units; true when the capacity holds N units afterwards.
    bool SetBufferSize(uint32_t N);
    // Readers call this before writing a stored text: room for Units units, every unit and byte 0.
    // False, with nothing changed, when the capacity may not grow that far.
    bool PrepareLoad(uint32_t Units);

    bool InsertBuffer(uint32_t Index, uint32_t Size);
    void DeleteBuffer(uint32_t Index, uint32_t Size);
    bool InsertChar(const char16_t* Buffer, uint8_t FormatByte, uint32_t Count, uint32_t Index);
    bool DeleteChar(uint32_t Index, uint32_t Count);
    void UpdateLength();

    char16_t CharAt(uint32_t Idx) const;
    uint8_t FormatAt(uint32_t Idx) const;

    bool GetWordRangeAt(uint32_t Idx, int32_t& AStart, int32_t& AEnd) const;
    QString GetWordAt(uint32_t Idx) const;
    QString GetWordAtString(uint32_t Idx) const { return GetWordAt(Idx); }
    bool GetSentenceRangeAt(uint32_t Idx, int32_t& AStart, int32_t& AEnd) const;
    int32_t LeftWord(int32_t Idx) const;
    int32_t RightWord(int32_t Idx) const;

    void DeleteParas(uint8_t FormatID);
    void DeleteDoubleSpaceParas();

private:
    // Unit at i, #0 beyond the capacity, so that every scan ends.
    char16_t At(int64_t i) const { return i >= 0 && i < int64_t(FCurrentSize) ? FText[size_t(i)] : chNull; }
    bool IsSentenceEndAt(int64_t i) const;
    int32_t WordStart(uint32_t Idx) const;
    uint32_t ParagraphEnd(uint32_t From) const; // index of the CR ending the paragraph, or TextLength
    void UpdateLinks(uint32_t Index, int64_t Delta);

    TEditorInfo* FEditorInfo;
    std::vector<char16_t> FText;
    std::vector<uint8_t> FFormat;
    uint32_t FMaxSize = 0;
    uint32_t FCurrentSize = 0;
    uint32_t FTextLength = 0;
};

} // namespace pimoli
