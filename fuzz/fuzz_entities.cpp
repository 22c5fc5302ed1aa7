// Character entities ("&#" code "#"): the bytes as text (UTF-8) decoded, and encoded text decoded.
#include "FuzzCommon.h"

#include "core/VietCodes.h"

#include <cstdlib>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    DecodeCharEntities(text);
    DecodeCharEntities(EncodeCharEntities(text));
    DecodeCharEntities(EncodeCharEntitiesAscii(text));
    return 0;
}
