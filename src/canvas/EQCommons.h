// Stretched glyph paths: symbol glyphs reshaped point by point to span a rectangle (arrows and
// bars over expressions, angle marks, horizontal braces), and the arc over an expression.
#pragma once

#include <QPainterPath>
#include <QRectF>

namespace pimoli {

class TDibCanvas;
class TPathDataEx;

// Every routine takes its glyph at the canvas font size times its ScaleFactor and R in logical
// units (ArcPath: in pixels), and gives the path in canvas pixels. A glyph outline that lacks a
// point a routine reads (the fallback dot of a missing database) is placed unstretched.
QPainterPath StretchedArrowPath(const TDibCanvas& Canvas, const QRectF& R, int Type); // 2 left, 3 both ways, else right
QPainterPath StretchedRightArrowPath(const TDibCanvas& Canvas, const QRectF& R);
QPainterPath StretchedLeftArrowPath(const TDibCanvas& Canvas, const QRectF& R);
QPainterPath StretchedDoubleArrowPath(const TDibCanvas& Canvas, const QRectF& R);
QPainterPath StretchedBarPath(const TDibCanvas& Canvas, const QRectF& R);
QPainterPath StretchedAnglePath(const TDibCanvas& Canvas, const QRectF& R);
QPainterPath StretchedBracePath(const TDibCanvas& Canvas, const QRectF& R);
// The upper part of the ellipse in R: from 200 to 340 degrees, clockwise from the right.
QPainterPath ArcPath(const TDibCanvas& Canvas, const QRectF& R);
QPainterPath ArrowHeadPath(const TDibCanvas& Canvas);

// Glyph numbers of the symbol database that the routines reshape.
enum : int {
    SymRightArrow = 21, SymLeftArrow = 22, SymDoubleArrow = 23, SymBar = 26, SymAngleMark = 27,
    SymArrowHead = 29, SymHorizontalBrace = 38
};

// Shifts the points First..Last (0-based, inclusive) of Points by (Dx, Dy); points the list lacks
// are left out.
void ShiftPoints(TPathDataEx& Points, int First, int Last, float Dx, float Dy);

} // namespace pimoli
