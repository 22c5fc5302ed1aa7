// Document blocks (files, memos, exercise data) and templates from outside bytes: a block that
// was taken writes a block that reads back to the same bytes; a refused one changes nothing.
#include "FuzzCommon.h"

#include "document/model/FEBuffer.h"
#include "document/model/FEDocFile.h"
#include "document/model/FELinks.h"
#include "document/model/FEObjects.h"

#include <cstdlib>
#include <cstring>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    // Its own copy, so that a read past the input is seen.
    const QByteArray input(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const auto* bytes = reinterpret_cast<const uint8_t*>(input.constData());

    TEditorInfo info(nullptr, QRectF(0, 0, 400, 300));
    const QByteArray before = GetData(info);
    if (!LoadData(info, bytes, Size)) {
        if (GetData(info) != before) std::abort();
    } else {
        const TEditorBuffer& b = *info.eiBuffers;
        if (b.TextLength() + 2 > b.CurrentSize()) std::abort();
        const QByteArray once = GetData(info);
        TEditorInfo back(nullptr, QRectF(0, 0, 400, 300));
        if (!LoadData(back, reinterpret_cast<const uint8_t*>(once.constData()), size_t(once.size()))) std::abort();
        // Header, tables and text read back byte for byte; the object kinds may settle their own
        // records (sizes, defaults) on reading, so the objects are compared by count.
        const QByteArray twice = GetData(back);
        TDocumentHeader h;
        std::memcpy(&h, once.constData(), sizeof h);
        const qsizetype fixed = qsizetype(DocumentHeaderSize)
            + (h.Identifier == DocumentUseTemplateID ? 0 : qsizetype(h.TextOffset) - qsizetype(DocumentHeaderSize))
            + (h.Identifier == DocumentTemplateID ? 0 : qsizetype(h.StoredTextSize));
        if (twice.left(fixed) != once.left(fixed) || back.eiObjects->Count() != info.eiObjects->Count()
            || back.eiLinks->Count() != info.eiLinks->Count())
            std::abort();
    }

    TEditorInfo tmpl(nullptr, QRectF(0, 0, 400, 300));
    const int32_t r = LoadTemplateFromBuffer(tmpl, bytes, Size);
    if (r != 0 && r != 1) std::abort();
    return 0;
}
