// Bitmap fonts drawn from a system font: every glyph of the font's table rendered with Qt, the
// tone marks as glyphs of their own placed over each Vietnamese letter.
#pragma once

#include "core/DibFont.h"
#include <QFont>
#include <memory>

namespace pimoli {

// The character a glyph of the table stands for (the tone marks as combining characters); 0 for
// a glyph without one.
char16_t DibFontGlyphChar(int Glyph);

// A font in memory with AFont's glyphs at its pixel size: one cell of ascent + descent rows per
// glyph, one pixel of bearing on either side. Each letter row's mark offset is measured from the
// system font's own precomposed letter, so a tone mark lands where the system font puts it.
// AOutline adds an outline strip (the glyphs grown by one pixel), AShadow a shadow strip (the
// glyphs two pixels right and down).
// SaveToFile writes the result as a font file.
std::unique_ptr<TDibFont> CreateDibFontFromSystemFont(const QFont& AFont, bool AOutline = false,
                                                      bool AShadow = false);

} // namespace pimoli
