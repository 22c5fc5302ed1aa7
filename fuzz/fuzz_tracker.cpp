// Picture tracker buffers from memory and from a stream: the reader keeps within the bytes it is
// given, a model that was read writes a buffer that reads back the same, and the narration keys,
// selection, hit tests and drawing run on whatever was read.
#include "FuzzCommon.h"

#include "canvas/DibCanvas.h"
#include "exercises/models/Tracker.h"

#include <QRectF>
#include <cstdlib>
#include <vector>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    // An exact copy, so that a read past the end is a read past the allocation.
    const std::vector<uint8_t> input(Data, Data + Size);
    TTrackerModel m(QRectF(0, 0, 64, 48));
    m.SetDataBuffer(input.empty() ? nullptr : input.data(), input.size());
    if (!m.HasPicture() && m.ItemCount() != 0) std::abort(); // regions come only with a picture

    fuzz::TInputDevice in(Data, Size);
    TTrackerModel s(QRectF(0, 0, 64, 48));
    s.LoadFromStream(in.Device());

    const QByteArray out = m.GetDataBuffer(nullptr, 100);
    if (m.HasPicture()) {
        if (out.isEmpty()) std::abort(); // a model with a picture always writes a buffer
        TTrackerModel back(QRectF(0, 0, 64, 48));
        back.SetDataBuffer(out);
        if (back.ItemCount() != m.ItemCount() || back.ScrollOrient() != m.ScrollOrient()) std::abort();
        for (int i = 0; i < m.ItemCount(); ++i)
            if (!(back.GetItem(i)->Region == m.GetItem(i)->Region) || back.GetItem(i)->Text() != m.GetItem(i)->Text())
                std::abort(); // what this program wrote reads back whole
    }
    m.SetShowHotRegion(true);
    std::unique_ptr<TSentenceList> sentences = m.GetSentences();
    if (sentences && sentences->Count() > 0) m.SetSelText(sentences->GetItems(0)->Content);
    else if (m.ItemCount() > 0) m.SetSelText(m.GetItem(0)->Text());
    m.FindItemAt(10, 10);
    m.ChangeOrigin(int(Size % 500));
    if (TDibCanvas* c = m.DibCanvas(); c && c->BeginScene()) {
        c->Clear();
        m.DrawControl(*c);
        c->EndScene();
    }
    return 0;
}
