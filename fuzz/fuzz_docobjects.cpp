// Object blocks of documents: a leading count byte, then the block. A taken block lies within
// the input, a refused one adds nothing, and what was read writes a block that reads back to the
// same bytes. The same bytes also go through the header's text form.
#include "FuzzCommon.h"

#include "document/model/FEObjects.h"

#include <cstdlib>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    if (Size < 1) return 0;
    static TEditorInfo info(nullptr, QRectF(0, 0, 400, 300));
    TEditorObjects& objects = *info.eiObjects;
    objects.Clear();
    const int64_t read = objects.LoadFrom(Data, Size, 1, Data[0]);
    if (read > int64_t(Size) || (read < 0 && objects.Count() != 0)) std::abort();

    TEditorObjects fromText(&info);
    fromText.NewObjectFromText(QString::fromLatin1(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    if (fromText.Count() > 0) (void)fromText.SaveToBytes();

    if (read >= 0 && objects.Count() > 0) {
        const QByteArray once = objects.SaveToBytes();
        if (uint32_t(once.size()) != objects.GetSize()) std::abort();
        TEditorObjects back(&info);
        const auto* p = reinterpret_cast<const uint8_t*>(once.constData());
        if (back.LoadFrom(p, uint64_t(once.size()), 0, uint16_t(objects.Count())) != once.size()
            || back.SaveToBytes() != once)
            std::abort();
        // The layout's questions over whatever was loaded.
        objects.ResetObjects();
        objects.FitObjects();
        objects.InvalidPositionObjects();
        objects.UpdateFloatedPositionAt(0, 100, 10);
        (void)objects.GetWrapObjectAt(0, 0);
        objects.PrintFloatedObjectAt(nullptr, 0, true, 0, 0);
        (void)objects.ObjectAt(10, 10);
    }
    objects.Clear();
    return 0;
}
