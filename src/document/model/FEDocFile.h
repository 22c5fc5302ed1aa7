// The stored block of a formatted document (files, memos, exercise data) and templates: writing,
// reading every stored version, and taking the format tables of a template.
#pragma once

#include "document/model/FETypes.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

class QIODevice;

namespace pimoli {

class TKQZResourceFile;
class TEditorBuffer;

// Header (little-endian, packed):
//   offset  size  field
//   0       2     identifier: $0701 own formats, $0702 uses a template, $0703 template
//                 ($05xx and $06xx: the old form, read only)
//   2       4     text size: 2 x TextLength + 2
//   6       4     stored text size: UTF-8 markup bytes with the closing zero (old form: run list)
//   10      2     font count            12  2  paragraph count
//   14      4     text offset: 23 + 84 x fonts + 722 x paragraphs (not read)
//   18      4     object count          22  1  1 when a link block follows
// Then, current form: fonts (84 each) and paragraphs (722 each) unless $0702; unless $0703 the
// markup text and its zero byte, the object block, the link block when flagged.
// Old form: tables, raw UTF-16 text of text size bytes, objects, format bytes as (count, value)
// runs of stored text size bytes, links.
#pragma pack(push, 1)
struct TDocumentHeader {
    uint16_t Identifier = 0;
    uint32_t TextSize = 0;
    uint32_t StoredTextSize = 0;
    uint16_t FontCount = 0;
    uint16_t ParaCount = 0;
    uint32_t TextOffset = 0;
    uint32_t ObjectCount = 0;
    uint8_t HasLinks = 0;
};
#pragma pack(pop)
static_assert(sizeof(TDocumentHeader) == 23);

inline constexpr uint16_t DocumentNormalID = 0x0701;
inline constexpr uint16_t DocumentUseTemplateID = 0x0702;
inline constexpr uint16_t DocumentTemplateID = 0x0703;
inline constexpr uint32_t DocumentHeaderSize = sizeof(TDocumentHeader);

bool ValidVersion(uint32_t Identifier);
// The current identifier of a stored one ($05xx and $06xx map to $07xx); Old tells which form.
uint16_t MapDocumentID(uint16_t Identifier, bool& Old);
// The identifier the document is written under, from its eiEditorType.
uint16_t DocumentID(const TEditorInfo& Info);

// Header and tables, objects and links as written, plus 1; with the UTF-8 text, GetData's size.
uint32_t DocumentDataSize(TEditorInfo& Info);
bool SaveToStream(TEditorInfo& Info, QIODevice* AStream);
QByteArray GetData(TEditorInfo& Info);

// Reads a block of Size bytes. False, with the document unchanged, for a missing buffer, an
// identifier that is refused, or sizes and counts that disagree with the bytes there.
bool LoadData(TEditorInfo& Info, const uint8_t* Buffer, size_t Size);

// 1 when the font and paragraph tables were replaced from a $0701 or $0703 block, else 0.
int32_t LoadTemplate(TEditorInfo& Info, const QString& FileName);
int32_t LoadTemplateFromBuffer(TEditorInfo& Info, const uint8_t* Buf, size_t ASize);
int32_t LoadTemplateFromResource(TEditorInfo& Info, TKQZResourceFile* ResFile, int ID);

// A raw UTF-16 text file as unformatted text; false (buffer cleared) when it cannot be read.
bool LoadTextFrom(TEditorBuffer& Buffer, const QString& FileName);
// Appends TBuf (up to a NUL) with its format bytes; FBuf holds the text's bytes and those of its
// end pair, so at least length + 2 of them. False, the document unchanged, when they are missing
// or the buffer may not grow.
bool AddFormatText(TEditorBuffer& Buffer, const char16_t* TBuf, size_t TLen, const uint8_t* FBuf, size_t FLen);

} // namespace pimoli
