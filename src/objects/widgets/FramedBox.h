// The framed box behind and around a piece of text: a fill, a border or both, square or with
// rounded corners, at an opacity.
#pragma once

#include "canvas/DibCanvas.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QRectF>

namespace pimoli {

// Square borders are drawn as one-pixel outlines, one inside the other, on the GPU canvas (on in
// this program) and as one thick outline otherwise.
bool UseGPUCanvas();
void SetUseGPUCanvas(bool Value);

// Draws the box on a canvas the caller is painting on. The brushes are the caller's: the stroke's
// width is set to what the box needs and left so; the fill's colour changes only during one fill.
// ARect is in canvas pixels; its corners are first moved to whole pixels (halves to even).
//   radius > 0: a rounded fill and a stroke inside ARect, the stroke narrowed to fit a box smaller
//               than the border (the fill is then dropped);
//   radius <= 0: fill and border as two square fills (border colour, then the fill inside), a
//               fill alone, or a border alone; nothing without either, or for a negative border.
void DrawFramedBox(QPainter& ACanvas, const QRectF& ARect, QBrush& AFill, QPen& AStroke, bool AFillFlag,
                   int ABorderSize, int ARadius, TCorners ACorners, float AOpacity);

} // namespace pimoli
