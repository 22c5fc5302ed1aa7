// Complex page buffers: a page that was read writes a buffer that reads back to the same bytes,
// and a refused buffer leaves the page empty; the read page answers pointer input and paints.
#include "FuzzCommon.h"

#include "exercises/models/ExerComplex.h"

#include <cstdlib>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    TExerComplexModel page(QRectF(0, 0, 200, 150));
    page.DibCanvas()->SetScaleFactor(1);
    page.Resize(QRectF(0, 0, 200, 150));
    if (!page.SetDataBuffer(Data, Size)) {
        if (page.ItemCount() != 0 || page.Picture() || page.Children().Count() != 0)
            std::abort(); // a refused buffer leaves nothing behind
        return 0;
    }
    uint32_t size = 0;
    const QByteArray written = page.GetDataBuffer(100, &size);
    if (!written.isEmpty()) {
        if (size != uint32_t(written.size())) std::abort();
        TExerComplexModel back(QRectF(0, 0, 200, 150));
        if (!back.SetDataBuffer(reinterpret_cast<const uint8_t*>(written.constData()), size_t(written.size()))
            || back.ItemCount() != page.ItemCount())
            std::abort(); // what this program wrote reads back whole
        if (back.GetDataBuffer(100, nullptr) != written) std::abort();
    }
    for (int i = 0; i < page.ItemCount() && i < 8; ++i) {
        const TComplexRect& r = page.GetItem(i)->frRegion;
        const float x = float(r.Left) + 1, y = float(r.Top) + 1;
        page.MouseDown({}, x, y);
        page.MouseMove({}, x + 5, y + 5);
        page.MouseUp({}, x + 5, y + 5);
        page.DoTapped({}, x, y);
    }
    TDibCanvas& c = *page.DibCanvas();
    if (c.BeginScene()) {
        page.DrawControl(c);
        c.EndScene();
    }
    page.Done();
    page.GetSentences();
    return 0;
}
