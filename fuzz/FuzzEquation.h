// What the equation fuzz targets share: a row that was read is laid out, drawn and written back
// in all three forms, as a document would after loading it.
#pragma once

#include "FuzzCommon.h"

#include "canvas/DibCanvas.h"
#include "canvas/Equation.h"

#include <QBuffer>
#include <QFont>

namespace pimoli::fuzz {

inline void ExerciseEquation(TEquation& Eq)
{
    static TDibCanvas* canvas = [] {
        auto* c = new TDibCanvas();
        c->SetCanvasSize(160, 64);
        return c;
    }();
    canvas->SetFontSize(12);
    Eq.SetFontSize(12);
    Eq.UpdateSpacing(canvas->SpaceWidth());
    Eq.SetColor(0x112233);
    Eq.SetBasePoint(QPointF(2, 20));
    Eq.Invalidate(canvas);
    Eq.PtInExpression(QPointF(10, 15));
    canvas->Clear();
    canvas->BeginScene();
    Eq.Draw(canvas);
    canvas->EndScene();

    QByteArray stream;
    QBuffer b(&stream);
    b.open(QIODevice::WriteOnly);
    Eq.Write(b);
    const QByteArray buffer = Eq.SaveToBuffer(QFont());
    QString text;
    int index = 0;
    Eq.ExportTo(text, index);
    // What was written reads back whole.
    TEquation again;
    index = 0;
    if (!again.ImportFrom(text, index) || !again.LoadFromBuffer(buffer, nullptr)) __builtin_trap();
}

} // namespace pimoli::fuzz
