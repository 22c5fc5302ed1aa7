// Object blocks of documents: a leading count byte, then the block. A taken block lies within
// the input, a refused one adds nothing, and what was read writes a block that reads back whole
// and settles to fixed bytes. The same bytes also go through the header's text form and are
// pasted as a picture block.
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

    // The same block pasted as a picture: taken whole under ID 1, or not at all.
    TEditorObjects pasted(&info);
    if (TObjectItem* o = pasted.InsertImageFromBuffer(Data + 1, Size - 1)) {
        if (pasted.Count() != 1 || o->ObjectInfo().oiID != 1) std::abort();
        (void)pasted.SaveToBytes();
    } else if (pasted.Count() != 0) {
        std::abort();
    }

    TEditorObjects fromText(&info);
    fromText.NewObjectFromText(QString::fromLatin1(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    if (fromText.Count() > 0) (void)fromText.SaveToBytes();

    if (read >= 0 && objects.Count() > 0) {
        // A block written by the list reads back whole; from the second writing on (a picture
        // that failed to decode keeps its size only until then) the bytes are a fixed point.
        auto rewrite = [&](const QByteArray& Block) {
            TEditorObjects back(&info);
            const auto* p = reinterpret_cast<const uint8_t*>(Block.constData());
            if (back.LoadFrom(p, uint64_t(Block.size()), 0, uint16_t(objects.Count())) != Block.size()
                || back.Count() != objects.Count())
                std::abort();
            return back.SaveToBytes();
        };
        const QByteArray once = objects.SaveToBytes();
        if (uint32_t(once.size()) != objects.GetSize()) std::abort();
        const QByteArray twice = rewrite(once);
        if (rewrite(twice) != twice) std::abort();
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
