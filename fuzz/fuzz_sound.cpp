// Sounds decoded from memory (every container and codec the decoder accepts).
#include "FuzzCommon.h"

#include "platform/audio/Decoder.h"

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TDecodedSound sound;
    DecodeSoundFromMemory(Data, Size, sound);
    return 0;
}
