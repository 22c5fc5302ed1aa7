// Shared state of one formatted document and the character classes of its text.
#include "document/model/FETypes.h"

#include "document/model/FEBuffer.h"
#include "document/model/FEFonts.h"
#include "document/model/FELines.h"
#include "document/model/FELinks.h"
#include "document/model/FEMarks.h"
#include "document/model/FEObjects.h"
#include "document/model/FEParas.h"

#include <utility>

namespace pimoli {

// Sorts text units into the classes that word, sentence and line searches need, and builds, fills
// and tears down the state one document's parts share. The constructor gives each table a pointer
// back to this state, then FillTables enters the default font and paragraph. The position and text
// queries hold nothing themselves: they pass straight to the buffer or line table, so they need
// those tables alive.
bool IsWordDelimiter(char16_t Ch)
{
    switch (Ch) {
    case chCR: case chLF: case chTab: case u' ': case chObject: case u'(': case u')': case u'.':
    case u',': case u'?': case u'!': case u':': case u';': case u'/': case u'\\': case chNull:
    case 0x2014: case 0x2013:
        return true;
    default:
        // Digits end a word too: in "abc123" the word is "abc", and each digit counts as a
        // delimiter.
        return Ch >= u'0' && Ch <= u'9';
    }
}

bool IsLineEnd(char16_t Ch) { return Ch == chCR || Ch == chLF || Ch == chNull; }

bool IsSentenceEndChar(char16_t Ch)
{
    return IsLineEnd(Ch) || Ch == u'.' || Ch == u'!' || Ch == u'?' || Ch == u';';
}

// An object anchor breaks a run of text just as a line end does, because its format byte is an
// object ID and not a font index.
bool IsBreakChar(char16_t Ch) { return IsLineEnd(Ch) || Ch == chObject; }

void SwapIntegers(int32_t& A, int32_t& B) { std::swap(A, B); }
void SwapCardinals(uint32_t& A, uint32_t& B) { std::swap(A, B); }

TEditorInfo::TEditorInfo(QWidget* AEditor, const QRectF& ABoundRect)
    : eiDocument(AEditor)
{
    eiBoundRect = {RoundInt(ABoundRect.left()), RoundInt(ABoundRect.top()), RoundInt(ABoundRect.right()),
                   RoundInt(ABoundRect.bottom())};
    eiBuffers = std::make_unique<TEditorBuffer>(this);
    eiFonts = MakeOwned<TEditorFonts>(this);
    eiParas = MakeOwned<TEditorParagraphs>(this);
    // LastBullet has to exist before FillTables runs, which assigns through the pointer.
    LastBullet = MakeOwned<TBullet>();
    eiObjects = std::make_unique<TEditorObjects>(this);
    eiLines = std::make_unique<TEditorLines>(this);
    eiLinks = std::make_unique<THyperLinks>(this);
    eiPages = std::make_unique<TEditorPages>(this);
    FillTables();
}

TEditorInfo::~TEditorInfo()
{
    // Freed in a fixed order: the text first, then the tables its bytes index.
    eiBuffers.reset();
    eiFonts.reset();
    eiParas.reset();
    eiObjects.reset();
    eiLines.reset();
    eiLinks.reset();
    eiPages.reset();
    eiDocument = nullptr;
}

void TEditorInfo::FillTables()
{
    eiFonts->Clear();
    eiFonts->CreateDefaultFont();
    eiParas->Clear();
    // The default paragraph must be in the table before entry 0 is read for its bullet.
    eiParas->CreateDefaultPara();
    *LastBullet = eiParas->GetFormatItem(0)->Format().ptBullet;
}

TCharFormat TEditorInfo::GetDefaultCharFormat()
{
    TCharFormat f{};
    StringToAnsiField(QStringLiteral("Times New Roman"), f.ftFaceName);
    f.ftHeight = 14;
    return f;
}

TParaFormat TEditorInfo::GetDefaultParaFormat() { return TParagraphItem::DefaultFormat(); }

void TEditorInfo::RepaintParent() {}

// Without an override there is no object data: the size is set to 0 along with the null result, so
// a caller never reads a stale size.
void* TEditorInfo::ObjectGetData(TObjectInfo*, uint32_t& dataSize)
{
    dataSize = 0;
    return nullptr;
}

void TEditorInfo::ObjectClick(TObject*, int32_t, int32_t) {}

const char16_t* TEditorInfo::TextBuffer() const { return eiBuffers->TextBuffer(); }
const uint8_t* TEditorInfo::FormatBuffer() const { return eiBuffers->FormatBuffer(); }
uint32_t TEditorInfo::TextLength() const { return eiBuffers->TextLength(); }
int32_t TEditorInfo::AbsTopLinePos() const { return eiLines->AbsTopLinePos(); }
int32_t TEditorInfo::GetLinePos(uint32_t Idx) const { return eiLines->GetLinePos(Idx); }
uint32_t TEditorInfo::GetAbsPosition(int32_t AtLine) const { return eiLines->GetAbsPos(AtLine); }

} // namespace pimoli
