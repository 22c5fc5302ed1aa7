// Stored blocks of document marks; a list that was read writes the same bytes back.
#include "FuzzCommon.h"

#include "document/model/FEMarks.h"

#include <cstdlib>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TDocumentMarks marks;
    const int64_t read = marks.LoadFrom(Data, Size, 0);
    if (read < 0) {
        if (marks.Count() != 0) std::abort();
        return 0;
    }
    if (read > int64_t(Size)) std::abort();
    const QByteArray bytes = marks.SaveToBytes();
    if (marks.Count() > 0 && (bytes.size() != read || std::memcmp(bytes.constData(), Data, size_t(read)) != 0))
        std::abort();
    marks.UpdateAt(3, -2);
    for (const auto& m : marks.List)
        if (m->Info.miStart >= m->Info.miEnd) std::abort();
    return 0;
}
