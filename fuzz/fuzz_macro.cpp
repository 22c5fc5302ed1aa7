// Macros: the bytes as source text (UTF-8) through the parser with and without the parenthesis
// check, the rebuilt source parsed again, and the same bytes as a stored macro record and text.
#include "FuzzCommon.h"

#include "core/Stream.h"
#include "scripting/Macros.h"

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    for (bool check : {false, true}) {
        if (auto list = ParseMacroText(text, check)) {
            MacroBlockOverflowLine(*list);
            const QString again = list->Decode(0);
            ParseMacroText(again, check);
            EncodeMacroBytes(again);
        }
    }
    TByteReader r(Data, Size);
    ReadMacroText(r);
    fuzz::TInputDevice in(Data, Size);
    ReadMacroString(in.Device());
    DecodeRecordText(fuzz::Bytes(Data, Size));
    return 0;
}
