// Border and frame drawing of paragraphs and text boxes, and the break count of a justified run.
#pragma once

#include "document/model/FEParas.h"
#include "document/model/FETypes.h"
#include <QChar>
#include <cstdint>

class QPainter;

namespace pimoli {

// Width in layout units of an edge of a style (low four bits); 0 for no line.
int EdgeWidth(uint8_t Style);
// The edges of a border whose style is not 0 around Rect (layout units, right and bottom
// exclusive), drawn at Scale device pixels per unit; an effect group $20 adds a soft shadow.
void DrawBorder(QPainter& Canvas, const TRect& Rect, const TBorder& Border, float Scale);
// A text-box frame: styles 1 to 8 single and double lines, 9 and 10 thin-thick pairs; other
// styles draw nothing.
void DrawObjectFrame(QPainter& Canvas, const TRect& Rect, int Style, TColor Color, float Scale);
// Spaces before the last non-blank character among the first Count; 0 when Count is below 2.
uint16_t GetBreakCount(const QChar* Text, uint16_t Count);

} // namespace pimoli
