// Drawing one laid-out line of a formatted document (runs, highlight, marks, tabs and leaders,
// objects, shading, bullet, border), and the two questions carets and hit tests ask of a line:
// where a character lies and which character lies under an x.
#pragma once

#include "document/model/FETypes.h"

#include <QChar>
#include <cstdint>

class QPainter;

namespace pimoli {

class TParagraphItem;

// Every routine reads the line in the engine's eiCurrentLine (as the line table loads it) and
// measures in layout units; the canvas receives layout units times eiScale. Text and Fmt point
// at the line's first character and its format byte inside the engine's buffers. The shared
// justification state is left reset.

// Draws the current line with its top at Y; the line's height, 0 without a paragraph.
int32_t DrawTextLine(QPainter& Canvas, int32_t Y, TParagraphItem* Para, TEditorInfo& Engine);
// Draws Count characters from text index Start as runs of equal format on the baseline BaseY.
void DrawLineText(QPainter& Canvas, int32_t BaseY, uint32_t Start, int32_t Count, TParagraphItem* Para,
                  TEditorInfo& Engine);
// x of the character Count places after the line start.
float CharPosInLine(const QChar* Text, const uint8_t* Fmt, int32_t Count, TParagraphItem* Para, TEditorInfo& Engine);
// Offset of the first character whose right edge reaches X: 0 left of the line, the line's
// length right of its text.
int32_t CharIndexInLine(const QChar* Text, const uint8_t* Fmt, float X, TParagraphItem* Para, TEditorInfo& Engine);
// Width of Count characters, a leading TAB skipped.
int32_t RangeWidth(const QChar* Text, const uint8_t* Fmt, int32_t Count, TEditorInfo& Engine);
// Width of the text after the TAB at Text up to the next TAB or line end, at most Count + 1
// characters.
int32_t TabTextWidth(const QChar* Text, const uint8_t* Fmt, TEditorInfo& Engine, int32_t Count);

} // namespace pimoli
