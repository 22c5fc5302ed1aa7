// The formula functions that draw and measure text in the font of a scene object.
#pragma once

namespace pimoli {

// TEXTOUT, TEXTWIDTH and TEXTHEIGHT; once per process, before scenes run (every scene's
// constructor makes sure it has run).
void RegisterSceneTextFunctions();

} // namespace pimoli
