// Authoring texts of the question-answer, checker and arranger exercises: the first byte picks
// the model (modulo 3), the rest is the text as UTF-8. The model lays it out, is painted, tapped
// over a grid of points, scrolled, scored, hinted, answered and done again.
#include "FuzzCommon.h"
#include "FuzzExercises.h"

#include "exercises/models/ExerArranger.h"
#include "exercises/models/ExerChecker.h"
#include "exercises/models/ExerQAs.h"

#include <functional>

using namespace pimoli;
using fuzz::Paint;
using fuzz::Strip;

namespace {

constexpr int W = 240, H = 160;

// Painted, scored and revealed, then painted again.
void Play(TExerciseModel& M, const std::function<void(float, float)>& Tap)
{
    Paint(M);
    for (int y = -8; y < H + 16; y += 11)
        for (int x = 0; x < W; x += 13) Tap(float(x), float(y));
    Paint(M);
    M.Hint();
    M.Done();
    M.Answer();
    Paint(M);
    M.ReDo();
    Paint(M);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    if (Size == 0) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data + 1), qsizetype(Size - 1));
    const QRectF region(0, 0, W, H);
    switch (Data[0] % 3) {
    case 0: {
        TQAExerciseModel m(region);
        m.DibCanvas()->SetScaleFactor(1);
        m.SetCheckBitmap(Strip());
        m.SetDataText(text);
        m.WaitUpdateTimer();
        m.ChangeOrigin(40);
        Play(m, [&m](float X, float Y) { m.MouseDown(X, Y); });
        break;
    }
    case 1: {
        TExerciseCheckerModel m(region);
        m.DibCanvas()->SetScaleFactor(1);
        m.SetCheckBitmap(Strip());
        m.SetDataText(text);
        m.ChangeOrigin(40);
        Play(m, [&m](float X, float Y) {
            m.MouseMove({}, X, Y);
            m.MouseDown({}, X, Y);
        });
        break;
    }
    default: {
        TExerciseArrangerModel m(region);
        m.DibCanvas()->SetScaleFactor(1);
        m.SetRandomSeed(1);
        m.SetDataBuffer(text);
        Play(m, [&m](float X, float Y) { m.DoTapped({}, X, Y); });
        break;
    }
    }
    return 0;
}
