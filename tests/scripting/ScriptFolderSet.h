// Data, User and Outside folders in a temporary folder; while the set lives, scripts reach only
// its Data and User folders.
#pragma once

#include "scripting/ScriptPaths.h"

#include <QDir>
#include <QTemporaryDir>

namespace pimoli::test {

class TScriptFolderSet {
public:
    TScriptFolderSet() : FBefore(ScriptRootFolders())
    {
        for (const QString& folder : {Data, User, Outside}) QDir().mkpath(folder);
        SetScriptRootFolders({Data, User});
    }
    ~TScriptFolderSet() { SetScriptRootFolders(FBefore); }
    TScriptFolderSet(const TScriptFolderSet&) = delete;
    TScriptFolderSet& operator=(const TScriptFolderSet&) = delete;

    bool IsValid() const { return FDir.isValid(); }

private:
    QTemporaryDir FDir;   // before the folders, which lie inside it
    QStringList FBefore;

public:
    const QString Data = FDir.filePath(QStringLiteral("Data/"));   // each ends with "/"
    const QString User = FDir.filePath(QStringLiteral("User/"));
    const QString Outside = FDir.filePath(QStringLiteral("Outside/"));
};

} // namespace pimoli::test
