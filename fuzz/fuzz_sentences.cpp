// Narration sentence lists from a device, from memory and from a file: every reader agrees, and a
// list that was read writes and reads back the same.
#include "FuzzCommon.h"

#include "exercises/models/WaveItems.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    fuzz::TInputDevice in(Data, Size);
    TSentenceList fromStream, fromMemory, fromFile;
    const bool streamOk = fromStream.LoadFromStream(in.Device());
    const bool memoryOk = fromMemory.LoadFromMemory(Data, int32_t(std::min<size_t>(Size, INT32_MAX)));
    const bool fileOk = fromFile.LoadFromFile(fuzz::InputFile(Data, Size, QStringLiteral("sentences.bin")));
    if (streamOk != memoryOk || streamOk != fileOk || fromStream.Count() != fromMemory.Count()
        || fromStream.Count() != fromFile.Count())
        std::abort(); // the three forms are the same bytes
    if (!streamOk) {
        if (fromStream.Count() != 0) std::abort(); // a refused list is empty
        return 0;
    }

    std::vector<uint8_t> bytes(fromStream.Size()), again(fromStream.Size());
    if (bytes.size() > Size || !fromStream.SaveToMemory(bytes.data(), bytes.size()))
        std::abort(); // a list holds no more than its input
    TSentenceList back;
    if (!back.LoadFromMemory(bytes.data(), int32_t(bytes.size())) || back.Count() != fromStream.Count()
        || !back.SaveToMemory(again.data(), again.size()) || again != bytes)
        std::abort(); // a list this program wrote reads back whole
    fromStream.ItemInTime(uint32_t(Size) * 100);
    fromStream.WaveOfText(uint32_t(Size));
    fromStream.Optimize();
    return 0;
}
