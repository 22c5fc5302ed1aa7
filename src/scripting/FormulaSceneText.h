// The formula functions that draw and measure text in the font of a scene object, and make
// pictures of it.
#pragma once

namespace pimoli {

// TEXTOUT, TEXTWIDTH, TEXTHEIGHT and CREATEDIBFROMTEXT; once per process, before scenes run
// (every scene's constructor makes sure it has run).
void RegisterSceneTextFunctions();

} // namespace pimoli
