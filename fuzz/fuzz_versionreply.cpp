// Version-check replies: bytes from the network parsed into their lines and fields, then judged
// against running versions at both ends of the range and in between.
#include "FuzzCommon.h"

#include "app/VersionCheck.h"

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const TVersionReply reply = ParseVersionReply(fuzz::Bytes(Data, Size));
    if (VersionReplyUsable(reply))
        for (uint32_t running : {0u, 0x00010000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) VersionReplyIsNewer(reply, running);
    return 0;
}
