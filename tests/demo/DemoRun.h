// Shared steps of the demo tests that play the written Data folder in a headless player.
#pragma once

#include "DemoScenes.h"
#include "platform/SoundFixtures.h"
#include "scene/HeadlessRun.h"
#include "scene/Player.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "kinds/KindList.h"

#include <QDir>
#include <QPointF>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pimoli::test {

// A fresh Data folder with every demo scene written into it, a short tone for the greeting.
class DemoData : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSceneObjectKinds();
        ASSERT_TRUE(Dir.isValid());
        Data = Dir.filePath(QStringLiteral("Data"));
        QString error;
        ASSERT_TRUE(demo::WriteDemoData(Data, MakeWav(std::vector<int16_t>(800, 100), 22050, 1), error))
            << error.toStdString();
    }

    QTemporaryDir Dir;
    QString Data;
};

// Taps Obj's middle through the player: press, a frame, release.
inline void TapInPlayer(THeadlessRun& Run, TXQObjBase* Obj)
{
    const QPointF mid = Obj->ObjRect().center();
    Run.Press(mid);
    Run.RunFrames(1);
    Run.Release(mid);
}

// Taps the point Local of Obj (relative to its top left) through the player, a frame after.
inline void TapAt(THeadlessRun& Run, TXQObjBase* Obj, const QPointF& Local)
{
    const QPointF at = Local + QPointF(Obj->XPos(), Obj->YPos());
    Run.Press(at);
    Run.RunFrames(1);
    Run.Release(at);
    Run.RunFrames(1);
}

// Types Text through the player's keys, a frame after each character.
inline void TypeInPlayer(THeadlessRun& Run, const QString& Text)
{
    for (QChar c : Text) {
        Run.KeyDown(0, c);
        Run.KeyUp(0, c);
        Run.RunFrames(1);
    }
}

// Opens the menu ("User.gmf" of Data, with a User folder beside it), taps the menu's object
// Entry and plays three frames: the main scene then, none when something failed.
inline TXQScene* OpenFromMenu(THeadlessRun& Run, const QString& Data, const QString& User, const QString& Entry)
{
    EXPECT_TRUE(QDir().mkpath(User));
    if (!Run.Open(QStringLiteral("User.gmf"), Data, User)) {
        ADD_FAILURE() << Run.LastError().toStdString();
        return nullptr;
    }
    Run.RunFrames(2);
    TXQObjBase* entry = Run.Player()->MainScene()->GetObjectName(Entry);
    if (!entry) {
        ADD_FAILURE() << "no " << Entry.toStdString() << " on the menu";
        return nullptr;
    }
    TapInPlayer(Run, entry);
    Run.RunFrames(3);
    return Run.Player()->MainScene();
}

} // namespace pimoli::test
