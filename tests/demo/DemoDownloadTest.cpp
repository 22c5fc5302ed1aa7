// The demo's download corner on the motion page: the downloader as stored, and the page played
// through the headless runner: tapping the cloud asks the local address, which nobody serves, and
// the note tells the child to try later.
#include "DemoDataFixture.h"
#include "DemoScenes.h"

#include "objects/widgets/Downloader.h"
#include "scene/HeadlessRun.h"
#include "scene/Player.h"
#include "scene/Scene.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

using DemoDownload = test::DemoDataTest;

QString TextOf(TXQObjBase* Obj)
{
    double v = 0;
    QString s;
    TObject* o = nullptr;
    Obj->GetValue(131, v, s, o);
    return s;
}

} // namespace

TEST_F(DemoDownload, TheMotionPageHoldsADownloaderOfALocalAddress)
{
    TXQScene s;
    ASSERT_TRUE(s.LoadFromFile(QDir(Data).filePath(QStringLiteral("Motion.gmf"))));
    auto* fetcher = dynamic_cast<TXQObjDownloader*>(s.GetObjectName(QStringLiteral("Fetcher")));
    ASSERT_NE(fetcher, nullptr);
    EXPECT_EQ(QUrl(fetcher->URL()).host(), QStringLiteral("127.0.0.1")) << "never the internet";
    EXPECT_FALSE(fetcher->ToFile());
    ASSERT_NE(fetcher->macroOnEnd, nullptr);
    ASSERT_NE(s.GetObjectName(QStringLiteral("Cloud")), nullptr);
    ASSERT_NE(s.GetObjectName(QStringLiteral("Cloud"))->macroOnClick, nullptr);
    EXPECT_NE(s.GetObjectName(QStringLiteral("Note")), nullptr);
}

TEST_F(DemoDownload, TappingTheCloudFailsSoftlyWithANote)
{
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("Motion.gmf"), Data, User)) << run.LastError().toStdString();
    TXQScene* scene = run.Player()->MainScene();
    ASSERT_NE(scene, nullptr);
    TXQObjBase* note = scene->GetObjectName(QStringLiteral("Note"));
    auto* fetcher = dynamic_cast<TXQObjDownloader*>(scene->GetObjectName(QStringLiteral("Fetcher")));
    ASSERT_NE(note, nullptr);
    ASSERT_NE(fetcher, nullptr);
    EXPECT_EQ(TextOf(note), QStringLiteral("Chạm đám mây để tải bài hát."));

    THeadlessInput tap;
    tap.Frame = 1;
    tap.From = scene->GetObjectName(QStringLiteral("Cloud"))->ObjRect().center();
    run.AddInput(tap);
    run.RunFrames(3);
    EXPECT_EQ(TextOf(note), QStringLiteral("Đang tải bài hát..."));

    // The runner plays frames without the event loop; the worker's end arrives through it.
    QElapsedTimer t;
    t.start();
    while (fetcher->Transferring() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        run.RunFrames(1);
    }
    EXPECT_FALSE(fetcher->Transferring());
    EXPECT_FALSE(fetcher->Success());
    EXPECT_EQ(TextOf(note), QStringLiteral("Chưa tải được bài hát. Con thử lại sau nhé!"));
}
