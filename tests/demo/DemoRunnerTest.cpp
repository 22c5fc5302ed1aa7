// The headless runner on the demo's own scenes: the menu's cards open their parts and the back
// buttons come home, a download's end reaches the page through the frames alone, and a run finds
// the symbol database where the program keeps it.
#include "DemoDataFixture.h"
#include "DemoRun.h"
#include "DemoScenes.h"

#include "objects/effects/RunObjects.h"
#include "objects/widgets/Downloader.h"
#include "objects/widgets/LabelObj.h"
#include "scene/HeadlessRun.h"
#include "scene/Player.h"
#include "scene/Scene.h"
#include "scene/Viewer.h"
#include "scripting/Macros.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

using DemoRunner = test::DemoDataTest;

QString SceneFileOf(const THeadlessRun& Run)
{
    const TXQScene* scene = Run.Player() ? Run.Player()->MainScene() : nullptr;
    return scene ? QFileInfo(scene->SceneFilename).absoluteFilePath() : QString();
}

} // namespace

TEST_F(DemoRunner, CardsOpenTheirPartsAndBackButtonsComeHome)
{
    const struct {
        const char* Card;
        const char* Start;
    } cases[] = {
        {"CardEnglish", "English/Start.gmf"},
        {"CardABC", "ABC/Start.gmf"},
        {"CardMath", "Math/Start.gmf"},
    };
    const QString home = QFileInfo(QDir(Data).filePath(QStringLiteral("User.gmf"))).absoluteFilePath();
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("User.gmf"), Data, User)) << run.LastError().toStdString();
    run.RunFrames(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Card);
        ASSERT_EQ(SceneFileOf(run), home);
        TXQObjBase* card = run.Player()->MainScene()->GetObjectName(QString::fromLatin1(c.Card));
        ASSERT_NE(card, nullptr);
        test::TapInPlayer(run, card);
        run.RunFrames(2);
        EXPECT_EQ(SceneFileOf(run), QFileInfo(QDir(Data).filePath(QString::fromLatin1(c.Start))).absoluteFilePath());
        EXPECT_TRUE(run.LastError().isEmpty()) << run.LastError().toStdString();
        EXPECT_EQ(QDir(run.Player()->DataPath()).absolutePath(), QDir(User).absolutePath());
        // The viewer takes the part's view size.
        EXPECT_EQ(run.Viewer()->size(), QSize(run.Player()->MainScene()->ViewWidth(), run.Player()->MainScene()->ViewHeight()));
        EXPECT_FALSE(run.Picture().isNull());

        TXQObjBase* back = run.Player()->MainScene()->GetObjectName(QStringLiteral("Back"));
        ASSERT_NE(back, nullptr);
        test::TapInPlayer(run, back);
        run.RunFrames(2);
    }
    EXPECT_EQ(SceneFileOf(run), home);
}

TEST_F(DemoRunner, ADownloadEndsThroughTheFramesAlone)
{
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("Motion.gmf"), Data, User)) << run.LastError().toStdString();
    TXQScene* scene = run.Player()->MainScene();
    auto* note = dynamic_cast<TXQObjLabel*>(scene->GetObjectName(QStringLiteral("Note")));
    auto* fetcher = dynamic_cast<TXQObjDownloader*>(scene->GetObjectName(QStringLiteral("Fetcher")));
    ASSERT_NE(note, nullptr);
    ASSERT_NE(fetcher, nullptr);
    test::TapInPlayer(run, scene->GetObjectName(QStringLiteral("Cloud")));
    run.RunFrames(1);
    ASSERT_TRUE(fetcher->Transferring());
    // Nothing but frames: the worker's end (the local address refuses) must come in through them.
    // A loaded machine may take a while to schedule the worker: the bound is generous.
    const QDeadlineTimer limit(60000);
    while (fetcher->Transferring() && !limit.hasExpired()) {
        QThread::msleep(2);
        run.RunFrames(1);
    }
    EXPECT_FALSE(fetcher->Transferring());
    EXPECT_EQ(note->ShownText(), QStringLiteral("Chưa tải được bài hát. Con thử lại sau nhé!"));
}

TEST_F(DemoRunner, ATimerStartedByTheHostFiresBetweenFrames)
{
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("User.gmf"), Data, User)) << run.LastError().toStdString();
    int fired = 0;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ++fired; }, Qt::QueuedConnection);
    run.RunFrames(1);
    EXPECT_EQ(fired, 1);
}

// The player's own frame clock runs no frames in a run, though the event queue runs each frame.
TEST_F(DemoRunner, OnlyTheRunsFramesMoveThePage)
{
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("Effects.gmf"), Data, User)) << run.LastError().toStdString();
    auto* clouds = dynamic_cast<TXQObjRunHorz*>(run.Player()->MainScene()->GetObjectName(QStringLiteral("Clouds")));
    ASSERT_NE(clouds, nullptr);
    run.RunFrames(1);
    const int from = clouds->OriginX();
    for (int i = 0; i < 5; ++i) {
        QThread::msleep(3 * TXQPlayer::DefaultSpeed); // the player's clock would tick meanwhile
        run.RunFrames(1);
    }
    EXPECT_EQ(clouds->OriginX(), from + 5) << "one pixel a frame";
}

TEST_F(DemoRunner, TheSymbolDatabaseIsTheOneBesideTheDataFolder)
{
    const QString base = QFileInfo(Dir.path()).absoluteFilePath();
    const QString beside = QDir(base).filePath(QStringLiteral("Symbols.oda"));
    const QString own = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Symbols.oda"));
    // Without a database beside the Data folder the runner's own folder is asked.
    EXPECT_EQ(HeadlessSymbolsFile(QString(), Data), own);
    QFile f(beside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(HeadlessSymbolsFile(QString(), Data), beside);
    EXPECT_EQ(HeadlessSymbolsFile(QString(), Data + QStringLiteral("/")), beside);
    // A folder of that name is no database.
    ASSERT_TRUE(QFile::remove(beside));
    ASSERT_TRUE(QDir().mkpath(beside));
    EXPECT_EQ(HeadlessSymbolsFile(QString(), Data), own);
    // The option names the file, wherever it is.
    EXPECT_EQ(HeadlessSymbolsFile(QStringLiteral("/elsewhere/S.oda"), Data), QStringLiteral("/elsewhere/S.oda"));
}

TEST_F(DemoRunner, AMacroAskingForPartsInOneEventOpensTheLastAndSurvivesItsOwnEnd)
{
    const auto start = [&](const char* Part) {
        return QFileInfo(QDir(Data).filePath(QString::fromLatin1(Part))).absoluteFilePath();
    };
    const struct {
        const char* Macro;
        const char* Opened;
    } cases[] = {
        // A part with no start of its own reopens the current start scene.
        {"RaiseEvent THIS 101, 2147483647", "User.gmf"},
        {"RaiseEvent THIS 101, -2147483648", "User.gmf"},
        {"RaiseEvent THIS 101, 99", "User.gmf"},
        {"RaiseEvent THIS 101, 2", "ABC/Start.gmf"},
        {"RaiseEvent THIS 101, 1\nRaiseEvent THIS 101, 2", "ABC/Start.gmf"},
        {"RaiseEvent THIS 101, 3\nDie THIS\nHide THIS", "Math/Start.gmf"},
        {"RaiseEvent THIS 101, 2\nRaiseEvent THIS 102, 7", "User.gmf"},
        {"RaiseEvent THIS 102, 0\nRaiseEvent THIS 101, 1", "English/Start.gmf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Macro);
        THeadlessRun run;
        ASSERT_TRUE(run.Open(QStringLiteral("User.gmf"), Data, User)) << run.LastError().toStdString();
        run.RunFrames(2);
        TXQScene* home = run.Player()->MainScene();
        TXQObjBase* card = home->GetObjectName(QStringLiteral("CardEnglish"));
        ASSERT_NE(card, nullptr);
        // As the card's own macro would between two frames; the switch comes after the next one.
        RunMacroText(home, card, QString::fromLatin1(c.Macro));
        run.RunFrames(2);
        EXPECT_EQ(SceneFileOf(run).toStdString(), start(c.Opened).toStdString());
        EXPECT_TRUE(run.LastError().isEmpty()) << run.LastError().toStdString();
        EXPECT_FALSE(run.Picture().isNull());
    }
}
