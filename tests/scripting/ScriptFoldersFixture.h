// Temporary Data and User folders that are the only ones scripts reach, an Outside folder beside
// them, and whole-file helpers for the tests that use them.
#pragma once

#include "database/DatabaseFixtures.h"
#include "scripting/ScriptPaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pimoli::script_test {

// The file helpers of the database tests.
using test::ReadAll;
using test::WriteAll;

class ScriptFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        Data = FDir.filePath(QStringLiteral("Data/"));
        User = FDir.filePath(QStringLiteral("User/"));
        Outside = FDir.filePath(QStringLiteral("Outside/"));
        for (const QString& folder : {Data, User, Outside}) QDir().mkpath(folder);
        FBefore = ScriptRootFolders();
        SetScriptRootFolders({Data, User});
    }
    void TearDown() override { SetScriptRootFolders(FBefore); }

    QTemporaryDir FDir;
    QStringList FBefore;
    QString Data, User, Outside;   // each ends with "/"
};

} // namespace pimoli::script_test
