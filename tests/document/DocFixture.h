// Builds document texts for the model tests: a state over a text whose paragraph breaks and
// end pair carry given paragraph bytes.
#pragma once

#include "document/model/FEBuffer.h"
#include "document/model/FETypes.h"

#include <QString>
#include <memory>
#include <vector>

namespace pimoli::test {

// The buffer's text as a string, up to its end.
inline QString TextOf(const TEditorBuffer& b)
{
    return QString(reinterpret_cast<const QChar*>(b.TextBuffer()), qsizetype(b.TextLength()));
}

// Inserts Text at the end with one format byte; "\r\n" in it makes paragraph breaks.
inline bool Append(TEditorBuffer& b, const QString& Text, uint8_t FormatByte = 0)
{
    return b.InsertChar(reinterpret_cast<const char16_t*>(Text.utf16()), FormatByte, uint32_t(Text.size()),
                        b.TextLength());
}

// Paragraphs joined by CR LF; ParaBytes[i] is the paragraph byte of paragraph i, written on its
// CR or, for the last one, on the end pair's first unit.
inline std::unique_ptr<TEditorInfo> Document(const std::vector<QString>& Paragraphs,
                                             const std::vector<uint8_t>& ParaBytes = {})
{
    auto info = std::make_unique<TEditorInfo>(nullptr, QRectF(0, 0, 400, 300));
    TEditorBuffer& b = *info->eiBuffers;
    for (size_t i = 0; i < Paragraphs.size(); ++i) {
        Append(b, Paragraphs[i]);
        if (i + 1 < Paragraphs.size()) Append(b, QStringLiteral("\r\n"));
        const uint8_t para = i < ParaBytes.size() ? ParaBytes[i] : 0;
        b.FormatData()[b.TextLength() - (i + 1 < Paragraphs.size() ? 2 : 0)] = para;
    }
    return info;
}

} // namespace pimoli::test
