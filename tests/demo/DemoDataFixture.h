// A fresh Data folder written by the demo builder, with a User folder beside it, for the tests
// that open the demo's pages.
#pragma once

#include "DemoScenes.h"

#include "platform/SoundFixtures.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "kinds/KindList.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>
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
        ASSERT_TRUE(demo::WriteDemoData(Data, MakeWav(std::vector<int16_t>(441), 22050, 1), error)) << error.toStdString();
    }

    // The scene tasks a tap on the menu's object Name raises, and where the tap went.
    using TTasks = std::vector<std::pair<int, QString>>;
    TTasks TapOnMenu(const QString& Name, QPointF& At)
    {
        TXQScene s;
        TTasks tasks;
        if (!s.LoadFromFile(QDir(Data).filePath(QStringLiteral("User.gmf")))) return tasks;
        s.OnSceneTask = [&tasks](TObject*, int Id, double, double, const QString& Task) { tasks.emplace_back(Id, Task); };
        s.BeforePlay();
        s.SetPlaying(true);
        TXQObjBase* door = s.GetObjectName(Name);
        if (!door) return tasks;
        At = door->ObjRect().center();
        if (s.MouseDown(float(At.x()), float(At.y()))) s.MouseUp(float(At.x()), float(At.y()), nullptr);
        return tasks;
    }

    QTemporaryDir Dir;
    QString Data, User;
};

} // namespace pimoli::test
