// Justification shared by every document while it measures and draws a justified line.
#pragma once

#include "core/DibFont.h"

namespace pimoli {

// The record the document's bitmap fonts point at; only its first four fields are set here.
TTextJustificationInfo& DocumentJustificationInfo();
// Extra layout units given to every space by system fonts.
float SpaceJustifyExtra();

// Spreads Extra layout units over BreakCount spaces: Round(Extra * Scale) device pixels for
// bitmap fonts (any break), Extra / BreakCount layout units for system fonts (two breaks or
// more). (0, 0, 1) switches justification off.
void SetTextJustification(int Extra, int BreakCount, float Scale);

} // namespace pimoli
