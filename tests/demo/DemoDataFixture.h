// The demo content written into a fresh Data folder beside an empty User folder, with a short
// silent greeting, for the tests that load or play the demo's pages.
#pragma once

#include "DemoScenes.h"

#include "platform/SoundFixtures.h"
#include "scene/SceneKinds.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace pimoli::test {

class DemoDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSceneObjectKinds();
        ASSERT_TRUE(Dir.isValid());
        Data = Dir.filePath(QStringLiteral("Data"));
        User = Dir.filePath(QStringLiteral("User"));
        ASSERT_TRUE(QDir().mkpath(User));
        QString error;
        ASSERT_TRUE(demo::WriteDemoData(Data, MakeWav(std::vector<int16_t>(441), 22050, 1), error))
            << error.toStdString();
    }

    QTemporaryDir Dir;
    QString Data, User;
};

} // namespace pimoli::test
