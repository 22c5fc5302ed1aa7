// A scene's picture library and sound table entries, read one after another from the same bytes
// until one is refused: first as picture entries, then as sound entries.
#include "FuzzCommon.h"

#include "scene/DibEntry.h"
#include "scene/SoundEntry.h"

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    {
        fuzz::TInputDevice in(Data, Size);
        for (int i = 0; i < 8; ++i) {
            TDibEntry entry;
            if (!entry.LoadFromStream(in.Device()))
                break;
        }
    }
    fuzz::TInputDevice in(Data, Size);
    for (int i = 0; i < 8; ++i) {
        TSoundEntry entry;
        if (!entry.LoadFromStream(in.Device()))
            break;
    }
    return 0;
}
