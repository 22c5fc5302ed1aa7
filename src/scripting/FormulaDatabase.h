// The formula functions on database objects (record seeks and searches, memo sizes and pictures,
// new files from a structure) and on data tables (cells, rows, searches).
#pragma once

namespace pimoli {

// Installs them into the built-in table; once per process, before scenes run.
void RegisterDatabaseFunctions();

} // namespace pimoli
