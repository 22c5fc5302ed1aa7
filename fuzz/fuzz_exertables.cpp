// Authoring texts of the matching and table exercises (the bytes as UTF-8): loaded into both
// models, laid out, painted, tapped and dragged over a grid of points, then scored and revealed.
#include "FuzzCommon.h"
#include "FuzzExercises.h"

#include "exercises/models/ExerMatcher.h"
#include "exercises/models/ExerMultiChecks.h"


using namespace pimoli;
using fuzz::Paint;
using fuzz::Strip;

// Runs two passes over the same text: one matcher, then one table per check style. In both passes
// the gestures come before scoring, so Hint and Done work on whatever state the taps and drags
// left behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));

    TExerciseMatcherModel matcher(QRectF(0, 0, 240, 160));
    matcher.DibCanvas()->SetScaleFactor(1);
    matcher.SetButtonBitmap(Strip());
    matcher.SetDataText(text);
    matcher.Shuffle();
    // Rows run from -8 to 172, so some presses start above and some below the 160-high area. Each
    // release is mirrored across the width and 7 lower: a press at (16, 4) ends at (224, 11).
    for (int y = -8; y < 176; y += 12)
        for (int x = 0; x < 240; x += 16) {
            matcher.MouseDown({}, float(x), float(y));
            matcher.MouseMove({}, float(240 - x), float(y + 7));
            matcher.MouseUp({}, float(240 - x), float(y + 7));
        }
    Paint(matcher);
    matcher.Hint();
    matcher.Done();
    Paint(matcher);

    for (auto style : {TExerciseMultiCheckStyle::mcOptions, TExerciseMultiCheckStyle::mcChecks}) {
        TExerMultiCheckModel table{QRectF()};
        table.DibCanvas()->SetScaleFactor(1);
        table.Resize(QRectF(0, 0, 240, 160));
        table.SetBitmapQA(Strip());
        table.SetBitmapCheck(Strip());
        table.SetStyle(style);
        table.SetDataText(text);
        for (int y = 0; y < 160; y += 9)
            for (int x = 0; x < 240; x += 7) table.MouseDown({}, float(x), float(y));
        // The origin moves only after the taps, so they land on the unshifted layout and both
        // paints use the shifted one.
        table.ChangeOrigin(40);
        Paint(table);
        table.Hint();
        table.Done();
        Paint(table);
        table.Answer();
    }
    return 0;
}
