// Filling texts: the first byte picks the exercise style (unknown styles included), the rest is
// the authoring text in UTF-8. Every blank becomes its cells, the layout places them, and the page
// paints and scores.
#include "FuzzCommon.h"

#include "exercises/models/ExerFilling.h"

#include <cstdlib>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    if (Size == 0 || Size > 4096) return 0; // longer texts only repeat what short ones reach
    TExerFillingModel page(QRectF(0, 0, 220, 160));
    page.DibCanvas()->SetScaleFactor(1);
    page.SetExerciseStyle(uint8_t(Data[0] % 9));
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data + 1), qsizetype(Size - 1));
    page.SetDataText(text);
    const int blanks = int(FillingBlanks(text).size());
    const int perBlank = page.FillingStyle() == TExerciseFillingType::efsRepair ? 2 : 1;
    if (page.ItemCount() != blanks * perBlank || page.Children().Count() != page.ItemCount())
        std::abort(); // one set of cells for every blank
    page.UpdateControl();
    if (!text.isEmpty() && page.ExerciseHeight() < page.LineHeight) std::abort();
    TDibCanvas& c = *page.DibCanvas();
    if (c.BeginScene()) {
        page.DrawControl(c);
        c.EndScene();
    }
    page.SetEditContents(text.left(64));
    const float score = page.Done();
    if (score < 0 || score > 1) std::abort();
    page.Answer();
    page.SetDataText(QString());
    if (page.ItemCount() != 0) std::abort();
    return 0;
}
