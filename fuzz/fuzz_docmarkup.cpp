// Markup text from outside: any string reads within the buffer, and what it reads writes a markup
// that reads back to the same markup.
#include "FuzzCommon.h"

#include "document/model/FEBuffer.h"
#include "document/model/FELinks.h"
#include "document/model/FEMarkup.h"

#include <cstdlib>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    const QString markup = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));

    TEditorInfo info(nullptr, QRectF(0, 0, 400, 300));
    TEditorBuffer& b = *info.eiBuffers;
    SetFormatText(b, markup);
    if (b.TextLength() + 2 > b.CurrentSize() || b.TextBuffer()[b.TextLength() + 1] != chNull) std::abort();

    const QString once = GetFormatText(b);
    TEditorInfo back(nullptr, QRectF(0, 0, 400, 300));
    SetFormatText(*back.eiBuffers, once);
    if (GetMarkupText(*back.eiBuffers) != GetMarkupText(b)) std::abort();
    if (back.eiLinks->Count() != info.eiLinks->Count()) std::abort();

    // The same markup into a buffer too small for it stays inside.
    TEditorInfo small(nullptr, QRectF(0, 0, 400, 300));
    small.eiBuffers->PrepareLoad(2);
    ParseMarkupText(*small.eiBuffers, markup);
    if (small.eiBuffers->TextLength() + 2 > small.eiBuffers->CurrentSize()) std::abort();
    return 0;
}
