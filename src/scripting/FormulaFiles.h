// The formula functions over the scene's script handle table: arrays, files and file searches.
#pragma once

namespace pimoli {

// Installs them into the built-in table; once per process, before scenes run (every scene's
// constructor makes sure it has run).
void RegisterScriptHandleFunctions();

} // namespace pimoli
