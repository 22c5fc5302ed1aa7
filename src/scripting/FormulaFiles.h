// The formula functions over the scene's script handle table (arrays, files, file searches and
// database memos) and the host's answers.
#pragma once

namespace pimoli {

// Installs them into the built-in table and holds the database writers to the script folders;
// once per process, before scenes run (every scene's constructor makes sure it has run).
void RegisterScriptHandleFunctions();

} // namespace pimoli
