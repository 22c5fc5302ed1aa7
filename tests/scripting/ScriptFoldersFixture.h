// Temporary Data and User folders that are the only ones scripts reach, an Outside folder beside
// them, and whole-file helpers for the tests that use them.
#pragma once

#include "database/DatabaseFixtures.h"
#include "scripting/ScriptFolderSet.h"
#include "scripting/ScriptPaths.h"

#include <gtest/gtest.h>

namespace pimoli::script_test {

// The file helpers of the database tests.
using test::ReadAll;
using test::WriteAll;

class ScriptFolders : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FFolders.IsValid()); }

    test::TScriptFolderSet FFolders;
    const QString &Data = FFolders.Data, &User = FFolders.User, &Outside = FFolders.Outside;
};

} // namespace pimoli::script_test
