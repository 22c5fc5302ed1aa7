// A model painted on its own canvas, as hosts paint it: cleared, then DrawControl.
#pragma once

#include "canvas/DibCanvas.h"
#include "exercises/models/ExerciseModel.h"

#include <QImage>

namespace pimoli::test {

inline QImage PaintModel(TExerciseModel& M)
{
    TDibCanvas& c = *M.DibCanvas();
    if (c.BeginScene()) {
        c.Clear();
        M.DrawControl(c);
        c.EndScene();
    }
    return *c.Bitmap();
}

} // namespace pimoli::test
