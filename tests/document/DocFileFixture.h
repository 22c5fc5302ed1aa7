// Documents for the stored-form suites (markup, document block, clipboard): built from markup,
// with extra formats, and compared through the document writer.
#pragma once

#include "canvas/CanvasTestUtil.h" // readable QString failures
#include "document/model/FEBuffer.h"
#include "document/model/FEDocFile.h"
#include "document/model/FEFonts.h"
#include "document/model/FEMarkup.h"
#include "document/model/FEParas.h"
#include "document/model/FETypes.h"

#include <QByteArray>
#include <QString>
#include <cstring>
#include <memory>
#include <vector>

namespace pimoli::test {

inline std::unique_ptr<TEditorInfo> NewDoc() { return std::make_unique<TEditorInfo>(nullptr, QRectF(0, 0, 400, 300)); }

// A document whose text and format bytes are the markup's.
inline std::unique_ptr<TEditorInfo> DocOf(const QString& Markup)
{
    auto info = NewDoc();
    SetFormatText(*info->eiBuffers, Markup);
    return info;
}

// The text with its end pair and every format byte through the pair.
struct TTextState {
    std::vector<char16_t> Text;
    std::vector<uint8_t> Format;
    bool operator==(const TTextState&) const = default;
};
inline TTextState StateOf(const TEditorBuffer& B)
{
    const uint32_t n = B.TextLength() + 2;
    return {std::vector<char16_t>(B.TextBuffer(), B.TextBuffer() + n),
            std::vector<uint8_t>(B.FormatBuffer(), B.FormatBuffer() + n)};
}

// A bold font and an indented paragraph format added to the document's tables; their indexes.
inline int AddBold(TEditorInfo& Info)
{
    TCharFormat f = Info.GetDefaultCharFormat();
    f.ftAttr = faBold;
    return Info.eiFonts->AddFontFormat(&f);
}
inline int AddIndented(TEditorInfo& Info, double Inches = 0.5)
{
    TParaFormat p = Info.GetDefaultParaFormat();
    p.ptIndent.inLeft = Inches;
    return Info.eiParas->AddParaFormat(&p);
}

inline const uint8_t* Data(const QByteArray& B) { return reinterpret_cast<const uint8_t*>(B.constData()); }

// The document read back from its own block. Reading numbers each font entry, so a document
// built in memory and one read from a block differ in that field; tests that compare tables
// byte for byte start from a document read back.
inline std::unique_ptr<TEditorInfo> Reloaded(TEditorInfo& Info)
{
    const QByteArray block = GetData(Info);
    auto back = NewDoc();
    LoadData(*back, Data(block), size_t(block.size()));
    return back;
}

inline TDocumentHeader HeaderOf(const QByteArray& Block)
{
    TDocumentHeader h;
    std::memcpy(&h, Block.constData(), sizeof h);
    return h;
}
inline void PutHeader(QByteArray& Block, const TDocumentHeader& H) { std::memcpy(Block.data(), &H, sizeof H); }

} // namespace pimoli::test
