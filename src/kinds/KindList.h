// The list of every scene object kind, above the kinds and the scene that keeps their table.
#pragma once

namespace pimoli {

// Enters every kind into the scene's kind table (one call per kind module, in type-byte order)
// with the formula functions that come with them. Runs once per process; the program, the
// runner, the tests and the fuzz targets call it at start, before any scene is read.
void RegisterSceneObjectKinds();

} // namespace pimoli
