// Sprite frame lists from memory and from a device; a list that was read must write and read back.
#include "FuzzCommon.h"

#include "core/XQDibObj.h"

#include <cstdlib>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TDexFrameList list;
    TByteReader r(Data, Size);
    const int n = list.LoadFromBuffer(r);

    fuzz::TInputDevice in(Data, Size);
    TDexFrameList fromDevice;
    fromDevice.LoadFromStream(in.Device());
    if (n == 0)
        return 0;

    QByteArray bytes;
    TByteWriter w(bytes);
    list.SaveToBuffer(w);
    TDexFrameList back;
    TByteReader br(bytes);
    if (back.LoadFromBuffer(br) != int(bytes.size()) || back.Count() != list.Count())
        std::abort(); // a list this program wrote must read back whole
    list.Scale(2.5f);
    list.Scale(0.1f);
    return 0;
}
