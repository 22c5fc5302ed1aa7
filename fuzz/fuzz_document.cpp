// Document blocks (files, memos, exercise data) and templates from outside bytes: a block that
// was taken writes a block that reads back to the same bytes; a refused one changes nothing.
#include "FuzzCommon.h"

#include "document/model/FEBuffer.h"
#include "document/model/FEDocFile.h"

#include <cstdlib>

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
        if (!LoadData(back, reinterpret_cast<const uint8_t*>(once.constData()), size_t(once.size()))
            || GetData(back) != once)
            std::abort();
    }

    TEditorInfo tmpl(nullptr, QRectF(0, 0, 400, 300));
    const int32_t r = LoadTemplateFromBuffer(tmpl, bytes, Size);
    if (r != 0 && r != 1) std::abort();
    return 0;
}
