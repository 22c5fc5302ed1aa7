// Minimum and maximum expressions of equations.
#include "canvas/EQMinMax.h"

#include "canvas/DibCanvas.h"
#include "canvas/Equation.h"

namespace pimoli {

void TEQMinMax::InitItem()
{
    TEQLimitedItem::InitItem();
    FEQStyle = eqMinMax;
    InitLimits(false);
    Alignment = 0;
}

void TEQMinMax::Measure(TDibCanvas& ACanvas)
{
    TEquation* main = Row(0);
    TEquation* up = Row(1);
    TEquation* down = Row(2);
    if (!main || !up || !down) return;
    const double x = FBasePoint.x();
    main->SetFontSize(FFontSize);
    PlaceRow(main, ACanvas, FBasePoint);
    const double w = main->Width();
    // The rectangle starts as the main row's and is widened by the cases below. A limit that is
    // switched off counts as width 0.
    FRect = main->Region();
    const double a = FSuper ? LayOutSmallAtBase(up, ACanvas) : 0;
    const double b = FSub ? LayOutSmallAtBase(down, ACanvas) : 0;
    switch (Alignment) {
    case 0: {
        // With a main row of 40 and limits of 20 and 60, m is 60: the upper limit starts at x + 20
        // and the lower at x.
        const double m = std::max({w, a, b});
        FRect.setRight(FRect.left() + m);
        if (FSuper) {
            PlaceRow(up, ACanvas, QPointF(x + (m - a) / 2, main->Region().top()));
            FRect.setTop(std::min(FRect.top(), up->Region().top()));
        }
        if (FSub) {
            // A base point lies below the row's top, so AboveHeight is added to bring the lower
            // limit's top to the main row's bottom edge.
            PlaceRow(down, ACanvas, QPointF(x + (m - b) / 2, main->Region().bottom() + down->AboveHeight()));
            FRect.setBottom(std::max(FRect.bottom(), down->Region().bottom()));
        }
        break;
    }
    case 1:
        PlaceRightLimits(up, down, FSuper, FSub, FRect.right() + DefaultCharSpace(), ACanvas, true);
        break;
    case 2: {
        // The main row moves right to make room for the wider limit and a gap, and the limits end
        // at the same edge. With widths 10 and 16 the upper starts at x + 6, the lower at x, and
        // both end at x + 16.
        const double m = std::max(a, b);
        if (m > 0) PlaceRow(main, ACanvas, QPointF(x + m + DefaultCharSpace(), FBasePoint.y()));
        FRect.setRight(main->Region().right());
        if (FSuper && up->Count() > 0) {
            PlaceRow(up, ACanvas, QPointF(x + m - a, FRect.top() + up->AboveHeight() / 2));
            FRect.setTop(std::min(FRect.top(), up->Region().top()));
        }
        if (FSub && down->Count() > 0) {
            PlaceRow(down, ACanvas, QPointF(x + m - b, FRect.bottom() + down->AboveHeight() / 2));
            FRect.setBottom(std::max(FRect.bottom(), down->Region().bottom()));
        }
        break;
    }
    default: break;
    }
    FRect.setRight(FRect.right() + FSpace);
}

void TEQMinMax::Paint(TDibCanvas& ACanvas)
{
    DrawRow(Row(0), ACanvas);
    // The same flags as in Measure, which does not place a limit that is switched off.
    if (FSuper) DrawRow(Row(1), ACanvas);
    if (FSub) DrawRow(Row(2), ACanvas);
    SetCanvasFontSize(ACanvas, FFontSize);
}

} // namespace pimoli
