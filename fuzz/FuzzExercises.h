// What the exercise-model targets share: a four-frame button strip and one painting pass.
#pragma once

#include "exercises/models/DEXCtrls.h"
#include "exercises/models/ExerciseModel.h"

#include <QImage>

namespace pimoli::fuzz {

inline TDEXImage* Strip()
{
    static TDEXImage* img = [] {
        auto* d = new TDEXImage();
        QImage strip(80, 20, QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::gray);
        TDibObject dib(false);
        dib.AssignBitmap(new QImage(strip), true);
        d->AssignDib(&dib);
        d->SetCount(4);
        return d;
    }();
    return img;
}

inline void Paint(TExerciseModel& M)
{
    TDibCanvas& c = *M.DibCanvas();
    if (!c.BeginScene()) return;
    c.Clear();
    M.DrawControl(c);
    c.EndScene();
}

} // namespace pimoli::fuzz
