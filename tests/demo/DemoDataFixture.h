// Shared pieces of the demo page tests: a Data folder written by the demo's own builder (with a
// short silent greeting) and an empty User folder, and a tap on a menu picture.
#pragma once

#include "DemoScenes.h"

#include "platform/SoundFixtures.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace pimoli::demo::test {

class TDemoData : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSceneObjectKinds();
        ASSERT_TRUE(Dir.isValid());
        Data = Dir.filePath(QStringLiteral("Data"));
        User = Dir.filePath(QStringLiteral("User"));
        ASSERT_TRUE(QDir().mkpath(User));
        QString error;
        ASSERT_TRUE(WriteDemoData(Data, pimoli::test::MakeWav(std::vector<int16_t>(441), 22050, 1), error))
            << error.toStdString();
    }

    // The scene tasks a tap on the middle of Name in the playing menu raises (none when the
    // picture is missing or the press is not taken); Mid receives the point tapped.
    std::vector<std::pair<int, QString>> TapMenu(const QString& Name, QPointF* Mid = nullptr)
    {
        TXQScene s;
        EXPECT_TRUE(s.LoadFromFile(QDir(Data).filePath(QStringLiteral("User.gmf"))));
        std::vector<std::pair<int, QString>> tasks;
        s.OnSceneTask = [&tasks](TObject*, int Id, double, double, const QString& N) { tasks.emplace_back(Id, N); };
        s.BeforePlay();
        s.SetPlaying(true);
        TXQObjBase* obj = s.GetObjectName(Name);
        if (!obj) return tasks;
        const QPointF mid = obj->ObjRect().center();
        if (Mid) *Mid = mid;
        if (!s.MouseDown(float(mid.x()), float(mid.y()))) return tasks;
        s.MouseUp(float(mid.x()), float(mid.y()), nullptr);
        return tasks;
    }

    QTemporaryDir Dir;
    QString Data, User;
};

} // namespace pimoli::demo::test
