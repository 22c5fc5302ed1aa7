// The folders that scripts may reach with file names, and the one check every such name passes.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

namespace pimoli {

// Folders scripts may reach with file names (sounds played by name, scenes they load, the data and
// scene folders they set). By default the executable's "Data" and "User" folders.
void SetScriptRootFolders(const QStringList& Folders);
QStringList ScriptRootFolders();

// True when the absolute Path lies inside a root folder both as written (after "..") and after
// every link on it. A name that does not exist yet is judged by its nearest existing parent; a
// link that leads nowhere counts as outside, since it may come to point anywhere. A path holding
// a NUL is never inside.
bool InsideScriptFolders(const QString& Path);

// Name as a script means it: "\" becomes "/", a relative name is taken inside BaseFolder (the
// scene's data folder; the first root folder when that is empty). Empty when the result is not
// InsideScriptFolders, or when it names something that exists but is neither a regular file nor a
// folder (a named pipe, a socket, a device): opening one may wait for ever.
QString ResolveScriptPath(const QString& Name, const QString& BaseFolder);

// ResolveScriptPath when the result is an existing file, else empty.
QString ResolveScriptFile(const QString& Name, const QString& BaseFolder);

// Opens Path into F (closed before) with Mode, as a regular file only: the open itself never waits
// (a named pipe swapped in after the name was checked is opened without blocking, seen and
// refused), and Truncate empties the file only once it is known to be one. False: F stays closed.
bool OpenScriptRegularFile(QFile& F, const QString& Path, QIODevice::OpenMode Mode);

} // namespace pimoli
