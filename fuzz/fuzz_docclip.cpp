// Clipboard fragments any program can put on the clipboard: pasting one inserts exactly the units
// it reports and leaves the text around the caret as it was.
#include "FuzzCommon.h"

#include "document/model/FEBuffer.h"
#include "document/model/FEClipboard.h"
#include "document/model/FEMarkup.h"

#include <cstdlib>
#include <vector>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    const QByteArray input(reinterpret_cast<const char*>(Data), qsizetype(Size));

    TEditorInfo info(nullptr, QRectF(0, 0, 400, 300));
    TEditorBuffer& b = *info.eiBuffers;
    SetFormatText(b, QStringLiteral("<f0>before<p0:0>after<e0:0>"));
    const std::vector<char16_t> text(b.TextBuffer(), b.TextBuffer() + b.TextLength());
    info.eiIndex = 6;
    const uint32_t n = InsertDataFrom(info, reinterpret_cast<const uint8_t*>(input.constData()), Size);
    if (b.TextLength() != text.size() + n || b.TextLength() + 2 > b.CurrentSize()) std::abort();
    for (size_t i = 0; i < text.size(); ++i)
        if (b.TextBuffer()[i < 6 ? i : i + n] != text[i]) std::abort();
    return 0;
}
