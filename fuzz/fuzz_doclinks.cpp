// Hyperlink blocks of documents and the link text form; a table that was read must write a
// block that reads back to the same bytes.
#include "FuzzCommon.h"

#include "document/model/FELinks.h"

#include <cstdlib>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    THyperLinks links(nullptr);
    const int64_t read = links.LoadFrom(Data, Size, 0);
    if (read > int64_t(Size) || (read < 0 && links.Count() != 0))
        std::abort(); // a refused block adds nothing, a taken one lies within the input

    // The text form of one entry, from the same bytes.
    THyperLinks fromText(nullptr);
    fromText.NewLinkFromText(QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    (void)fromText.GetItems(0)->GetTextData();

    if (read < 0 || links.Count() == 0) return 0; // an empty table stores no block at all
    const QByteArray once = links.SaveToBytes();
    THyperLinks back(nullptr);
    if (back.LoadFrom(reinterpret_cast<const uint8_t*>(once.constData()), size_t(once.size()), 0) != once.size()
        || back.SaveToBytes() != once)
        std::abort();
    // Edits over the loaded ranges must keep every entry a range.
    const int32_t at = links.GetItems(0)->Info.ikStart;
    links.UpdateAt(at, 5);
    links.UpdateAt(at, -7);
    for (const auto& item : links.List)
        if (item->Info.ikStart >= item->Info.ikEnd) std::abort();
    return 0;
}
