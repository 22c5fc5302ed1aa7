// The main window: start-up and its failures, layout, covers, messages, host events and queries,
// part switches, pause and resume, store pages, and the version check's arming.
#include "app/Main.h"

#include "LoopbackHttp.h"
#include "ViewerProbe.h"
#include "app/HostRules.h"
#include "app/MainData.h"
#include "app/QVMessages.h"
#include "core/GeneralTypes.h"
#include "exercises/models/DexButton.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantAnimation>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace pimoli;
using namespace pimoli::testing;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// A window over its own temporary program folder. Times are short; the sound start is a stub.
struct Shell {
    QTemporaryDir dir;
    std::unique_ptr<TMainDataObj> data;
    std::unique_ptr<TMainFrm> frm;
    int soundResult = 0;
    QList<QUrl> opened;

    explicit Shell(const TVersionCheckSettings& version = {}, const QStringList& appList = {},
                   const QString& storeBase = {})
    {
        QApplication::setQuitOnLastWindowClosed(false);
        data = std::make_unique<TMainDataObj>(nullptr, dir.path(), version);
        TMainFrmSettings s;
        s.AppList = appList;
        s.StoreBase = storeBase;
        s.SoundInit = [this](TMainFrm*) { return soundResult; };
        s.OpenUrl = [this](const QUrl& u) { opened << u; };
        s.SplashDelay = 1;
        s.SplashZoomTime = 40;
        s.SplashFadeTime = 40;
        s.CoverSlideTime = 40;
        s.PartDelay = 20;
        s.ResumeDelay = 20;
        frm = std::make_unique<TMainFrm>(data.get(), s);
        frm->resize(1600, 1032);
        frm->show(); // a hidden window hears its resizes only when shown
    }
    ~Shell()
    {
        frm.reset();
        data.reset();
    }

    QString Path(const char* rel) const { return dir.path() + u'/' + S(rel); }
    void Scene(const char* rel) { ASSERT_TRUE(WriteEmptyScene(Path(rel))) << rel; }
    void AllScenes()
    {
        Scene("Data/User.gmf");
        Scene("Data/English/Start.gmf");
        Scene("Data/ABC/Start.gmf");
        Scene("Data/Math/Start.gmf");
    }
    // The zoom's end without waiting for the splash.
    void Start()
    {
        frm->timeFirst()->stop();
        frm->ZoomFinished();
    }
    QString Message() const
    {
        TQVMessageFrm* m = frm->MessageBox();
        return m && m->isVisibleTo(frm.get()) ? m->lbMessage()->text() : QString();
    }
    QString CurrentStart() const
    {
        return ViewerAlias(*frm)->GetFullPath(ViewerStartScene(*frm));
    }
};

QRect WorkArea(const TMainFrm& frm) { return QRect(0, 32, frm.width(), frm.height() - 32); }

// Above every other child of the window except the caption bar.
bool OnTopBelowCaption(const TMainFrm& frm, const QWidget* w)
{
    const QObjectList& kids = frm.children();
    qsizetype me = kids.indexOf(const_cast<QWidget*>(w)), caption = kids.indexOf(frm.panCaption());
    for (qsizetype i = me + 1; i < kids.size(); ++i) {
        auto* other = qobject_cast<QWidget*>(kids[i]);
        if (other && other->isVisibleTo(&frm) && i != caption) {
            ADD_FAILURE() << "above it: " << other->metaObject()->className() << " " << typeid(*other).name();
            return false;
        }
    }
    return !frm.panCaption()->isVisibleTo(&frm) || caption > me;
}

// Above every other child of the window.
bool OnTop(const TMainFrm& frm, const QWidget* w)
{
    const QObjectList& kids = frm.children();
    for (qsizetype i = kids.indexOf(const_cast<QWidget*>(w)) + 1; i < kids.size(); ++i) {
        auto* other = qobject_cast<QWidget*>(kids[i]);
        if (other && other->isVisibleTo(&frm)) return false;
    }
    return true;
}

void ClickOK(TQVMessageFrm* m)
{
    ASSERT_NE(m, nullptr);
    m->cmdOK()->click();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Start-up.
// ---------------------------------------------------------------------------------------------

TEST(MainFrmStartUp, MissingUserSceneShowsTheDataErrorAndStaysOpen)
{
    Shell sh;
    sh.frm->show();
    sh.Start();
    EXPECT_TRUE(sh.frm->InitBassSuccess());
    EXPECT_FALSE(sh.frm->Started());
    EXPECT_EQ(sh.Message(), MsgDataOpenError);
    TQVMessageFrm* m = sh.frm->MessageBox();
    EXPECT_EQ(m->geometry(), WorkArea(*sh.frm));
    EXPECT_FALSE(m->cmdOK()->isHidden());
    EXPECT_TRUE(m->cmdCancel()->isHidden());
    EXPECT_EQ(m->panMessage()->Fill().color(), QColor::fromRgba(MessageColorRed));
    EXPECT_TRUE(OnTop(*sh.frm, m));
    EXPECT_TRUE(sh.frm->panDemo()->isVisibleTo(sh.frm.get())); // the splash stays behind it
    EXPECT_FALSE(ViewerShown(*sh.frm));
    ClickOK(m);
    EXPECT_TRUE(sh.frm->isVisible()); // the program stays open
    EXPECT_FALSE(sh.frm->CheckNewVersionArmed());
}

TEST(MainFrmStartUp, UnreadableUserSceneEndsWithTheMessageWithoutName)
{
    Shell sh;
    QFile bad(sh.Path("Data/User.gmf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a scene at all, only some bytes");
    bad.close();
    sh.Start();
    EXPECT_FALSE(sh.frm->Started());
    EXPECT_EQ(sh.Message(), MsgDataOpenError);
}

TEST(MainFrmStartUp, SoundFailureShowsItsErrorAndOKEndsTheProgram)
{
    Shell sh;
    sh.AllScenes();
    sh.soundResult = -1;
    sh.frm->show();
    sh.Start();
    EXPECT_FALSE(sh.frm->InitBassSuccess());
    EXPECT_FALSE(sh.frm->Started());
    EXPECT_EQ(sh.Message(), MsgSoundInitError);
    EXPECT_FALSE(ViewerHasPlayer(*sh.frm)); // no scene was opened
    EXPECT_FALSE(sh.frm->CheckNewVersionArmed());
    ClickOK(sh.frm->MessageBox());
    EXPECT_FALSE(sh.frm->isVisible());
}

TEST(MainFrmStartUp, SoundFailureIsNotReplacedByAVersionNotice)
{
    LoopbackHttp server;
    ASSERT_TRUE(server.Listen());
    server.Replies["/Pimoli/PimoliAppVersion.inf"] = HttpResponse(200, "AppInfo=PIMOLI\nMajor=999\nMinor=0\n");
    TVersionCheckSettings v;
    v.BaseAddress = server.Base();
    v.RetryInterval = 20;
    Shell sh(v);
    sh.AllScenes();
    sh.soundResult = -1;
    sh.frm->show();
    sh.Start();
    Pump(300);
    EXPECT_EQ(server.Connections, 0);
    EXPECT_EQ(sh.Message(), MsgSoundInitError);
    EXPECT_TRUE(sh.frm->MessageBox()->HasCloseProc()); // its OK still ends the program
    ClickOK(sh.frm->MessageBox());
    EXPECT_FALSE(sh.frm->isVisible());
}

TEST(MainFrmStartUp, ASoundStartThatThrowsCountsAsFailure)
{
    Shell sh;
    sh.AllScenes();
    TMainFrmSettings s;
    s.SoundInit = [](TMainFrm*) -> int { throw std::runtime_error("no sound"); };
    TMainFrm frm(sh.data.get(), s);
    frm.timeFirst()->stop();
    frm.ZoomFinished();
    EXPECT_FALSE(frm.InitBassSuccess());
    EXPECT_FALSE(frm.Started());
}

TEST(MainFrmStartUp, StartPlaysUserSceneAndArmsTheVersionCheck)
{
    LoopbackHttp server;
    ASSERT_TRUE(server.Listen());
    server.Replies["/Pimoli/PimoliAppVersion.inf"] = HttpResponse(200, "AppInfo=PIMOLI\nMajor=999\nMinor=0\n");
    TVersionCheckSettings v;
    v.BaseAddress = server.Base();
    v.RetryInterval = 30;
    Shell sh(v);
    sh.AllScenes();
    sh.frm->show();
    sh.Start();
    EXPECT_TRUE(sh.frm->Started());
    EXPECT_TRUE(ViewerShown(*sh.frm));
    EXPECT_TRUE(ViewerPlaying(*sh.frm));
    EXPECT_EQ(sh.CurrentStart(), sh.Path("Data/User.gmf"));
    EXPECT_TRUE(sh.frm->panCaption()->isVisibleTo(sh.frm.get()));
    EXPECT_TRUE(sh.frm->CheckNewVersionArmed());
    EXPECT_EQ(sh.Message(), QString());
    ASSERT_TRUE(WaitFor([&] { return sh.data->HasNewVersion(); }));
    EXPECT_EQ(sh.Message(), MsgNewVersion);
    EXPECT_EQ(sh.frm->MessageBox()->panMessage()->Fill().color(), QColor::fromRgba(MessageColorBlue));
    EXPECT_TRUE(sh.data->AppVersionChecked());
}

TEST(MainFrmStartUp, TheWholeSequenceThroughItsTimers)
{
    Shell sh;
    sh.AllScenes();
    sh.frm->show();
    EXPECT_TRUE(sh.frm->panDemo()->isVisibleTo(sh.frm.get()));
    EXPECT_FALSE(sh.frm->panCaption()->isVisibleTo(sh.frm.get()));
    EXPECT_TRUE(sh.frm->imgManchette()->isHidden());
    EXPECT_TRUE(sh.frm->timeFirst()->isActive());
    ASSERT_TRUE(WaitFor([&] { return !sh.frm->imgManchette()->isHidden(); }));
    ASSERT_TRUE(WaitFor([&] { return sh.frm->Started(); }));
    // The zoom ended at full size, centred in the splash cover.
    const QRect pic = sh.frm->imgManchette()->geometry();
    EXPECT_EQ(pic.size(), QSize(385, 200));
    EXPECT_NEAR(pic.center().x(), sh.frm->panDemo()->width() / 2, 1);
    EXPECT_NEAR(pic.center().y(), sh.frm->panDemo()->height() / 2, 1);
    // The first frame of play reveals the scene: the splash fades out.
    ASSERT_TRUE(WaitFor([&] { return !sh.frm->panDemo()->isVisibleTo(sh.frm.get()); }));
    EXPECT_TRUE(sh.frm->panCaption()->isVisibleTo(sh.frm.get()));
}

TEST(MainFrmStartUp, SplashZoomGrowsFromTheCentreWithQuarticEaseOut)
{
    Shell sh;
    sh.frm->timeFirst()->stop();
    sh.frm->timeFirstTimer();
    QVariantAnimation* a = sh.frm->aniScale();
    EXPECT_EQ(a->easingCurve().type(), QEasingCurve::OutQuart);
    EXPECT_EQ(a->startValue().toDouble(), 0.0);
    EXPECT_EQ(a->endValue().toDouble(), 1.0);
    a->pause();
    a->setCurrentTime(20); // half way in time: 1 - (1/2)^4 of the size
    const float s = float(QEasingCurve(QEasingCurve::OutQuart).valueForProgress(0.5));
    const QRect g = sh.frm->imgManchette()->geometry();
    EXPECT_NEAR(g.width(), 385 * s, 1);
    EXPECT_NEAR(g.center().x(), sh.frm->panDemo()->width() / 2, 1);
    EXPECT_NEAR(g.center().y(), sh.frm->panDemo()->height() / 2, 1);
    a->stop();
}

// ---------------------------------------------------------------------------------------------
// Layout and painting.
// ---------------------------------------------------------------------------------------------

TEST(MainFrmLayout, ViewerAndBandsFollowTheWindow)
{
    Shell sh;
    sh.AllScenes();
    sh.Start();
    struct Case {
        int w, h;
        QRect viewer;
        bool bands;
        int band;
    };
    const Case cases[] = {
        {1600, 1032, QRect(-229, 57, 2058, 950), true, 25},
        {2560, 1112, QRect(110, 32, 2340, 1080), false, 0},
        {1024, 768, QRect(-147, 96, 1318, 608), true, 64},
    };
    for (const Case& c : cases) {
        sh.frm->resize(c.w, c.h);
        EXPECT_EQ(ViewerGeometry(*sh.frm), c.viewer) << c.w;
        EXPECT_EQ(sh.frm->panTop()->isVisibleTo(sh.frm.get()), c.bands) << c.w;
        EXPECT_EQ(sh.frm->panBottom()->isVisibleTo(sh.frm.get()), c.bands) << c.w;
        if (c.bands) {
            EXPECT_EQ(sh.frm->panTop()->geometry(), QRect(0, 32, c.w, c.band)) << c.w;
            EXPECT_EQ(sh.frm->panBottom()->geometry(), QRect(0, c.h - c.band, c.w, c.band)) << c.w;
        }
        EXPECT_EQ(sh.frm->TopPos(), 32);
        EXPECT_EQ(sh.frm->WorkHeight(), c.h - 32);
    }
}

TEST(MainFrmLayout, NothingMovesBeforeTheFirstScenePlays)
{
    Shell sh;
    const QRect before = ViewerGeometry(*sh.frm);
    sh.frm->resize(1024, 768);
    EXPECT_EQ(ViewerGeometry(*sh.frm), before);
    EXPECT_FALSE(sh.frm->panTop()->isVisibleTo(sh.frm.get()));
    // The splash cover keeps covering the work area (all of it while the caption bar hides).
    EXPECT_EQ(sh.frm->panDemo()->geometry(), QRect(0, 0, 1024, 768));
}

TEST(MainFrmLayout, BandsAndWaitingCoverPaint)
{
    Shell sh;
    sh.AllScenes();
    sh.Start();
    sh.frm->resize(1024, 768); // bands of 64 pixels
    const QImage top = sh.frm->panTop()->grab().toImage();
    const QImage bottom = sh.frm->panBottom()->grab().toImage();
    const QRgb stripe = qRgb(197, 218, 244);
    for (int y : {59, 60, 61}) EXPECT_EQ(top.pixel(500, y), stripe) << y;   // 2 in from the viewer
    for (int y : {2, 3, 4}) EXPECT_EQ(bottom.pixel(500, y), stripe) << y;
    EXPECT_NE(top.pixel(500, 62), stripe);
    EXPECT_NE(top.pixel(500, 58), stripe);
    EXPECT_NE(bottom.pixel(500, 1), stripe);
    EXPECT_NE(bottom.pixel(500, 5), stripe);
    // The pattern lies over the band colour, never replacing it with something far off.
    int plain = 0;
    for (int x = 0; x < top.width(); x += 7)
        if (top.pixel(x, 30) == qRgb(14, 63, 92)) ++plain;
    EXPECT_GT(plain, top.width() / 14);

    sh.frm->SwitchPart(1);
    const QImage cover = sh.frm->panWaiting()->grab().toImage();
    const int h = cover.height();
    EXPECT_EQ(h, 736);
    EXPECT_EQ(cover.pixel(10, h - 1), qRgb(139, 89, 2));
    EXPECT_EQ(cover.pixel(10, h - 8), qRgb(139, 89, 2));
    EXPECT_EQ(cover.pixel(10, h - 9), qRgb(210, 128, 11));
    EXPECT_EQ(cover.pixel(10, h - 17), qRgb(210, 128, 11));
    EXPECT_EQ(cover.pixel(10, h - 18), qRgb(252, 164, 13));
    EXPECT_EQ(cover.pixel(10, 10), qRgb(252, 164, 13));
}

TEST(MainFrmLayout, CaptionBar)
{
    Shell sh;
    sh.Start();
    sh.frm->resize(1280, 720);
    TAdvPanel* bar = sh.frm->panCaption();
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 1280, 32));
    EXPECT_EQ(bar->Fill().color(), QColor(0, 0, 0));
    EXPECT_EQ(sh.frm->cmdClose()->geometry(), QRect(1248, 0, 32, 32));
    EXPECT_EQ(sh.frm->cmdMinimize()->geometry(), QRect(1216, 0, 32, 32));
    EXPECT_EQ(sh.frm->Label1()->text(), S("PIMOLI"));
    EXPECT_EQ(sh.frm->Label1()->x(), 16);
    EXPECT_EQ(sh.frm->windowTitle(), S("PIMOLI — Dành cho trẻ em mẫu giáo"));
    EXPECT_TRUE(sh.frm->windowFlags() & Qt::FramelessWindowHint);
}

TEST(MainFrmLayout, CloseAndMinimiseButtons)
{
    Shell sh;
    sh.frm->showFullScreen();
    sh.frm->cmdMinimize()->click();
    EXPECT_TRUE(sh.frm->windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(sh.frm->windowState() & Qt::WindowFullScreen);
    sh.frm->cmdClose()->click();
    EXPECT_FALSE(sh.frm->isVisible());
}

// ---------------------------------------------------------------------------------------------
// Host events and queries, through the viewer's events.
// ---------------------------------------------------------------------------------------------

TEST(MainFrmHost, UserNameAndQueries)
{
    Shell sh;
    sh.AllScenes();
    sh.Start();
    QString v = S("x");
    RaiseQueryString(*sh.frm, S("Username"), v);
    EXPECT_EQ(v, QString()); // before any string event 100
    RaiseStringEvent(*sh.frm, 99, S("Khác"));
    RaiseStringEvent(*sh.frm, 100, S("Bé Na"));
    RaiseStringEvent(*sh.frm, 101, S("Khác"));
    EXPECT_EQ(sh.frm->CurrentUsername(), S("Bé Na"));

    struct Case {
        const char* id;
        QString answer;
    };
    const Case cases[] = {
        {"Username", S("Bé Na")},
        {"ConfigFile", sh.Path("User/users.inf")},
        {"username", QString()},
        {"Other", QString()},
    };
    for (const Case& c : cases) {
        QString a;
        RaiseQueryString(*sh.frm, S(c.id), a);
        EXPECT_EQ(a, c.answer) << c.id;
    }
    struct ValueCase {
        const char* id;
        float answer;
    };
    const ValueCase values[] = {{"ShowApp", 1}, {"showapp", 0}, {"Username", 0}};
    for (const ValueCase& c : values) {
        float a = 0;
        RaiseQueryValue(*sh.frm, S(c.id), a);
        EXPECT_EQ(a, c.answer) << c.id;
    }
}

TEST(MainFrmHost, LoadErrorsShowTheFileName)
{
    Shell sh;
    sh.AllScenes();
    sh.Start();
    RaiseError(*sh.frm, 7, S("script error"));
    EXPECT_EQ(sh.Message(), QString());
    RaiseError(*sh.frm, 2, sh.Path("Data/English/Bài 2.gmf"));
    EXPECT_EQ(sh.Message(), MsgDataOpenError + S(" (Bài 2)"));
    EXPECT_EQ(sh.frm->MessageBox()->geometry(), WorkArea(*sh.frm));
    EXPECT_TRUE(ViewerPlaying(*sh.frm)); // the host stops nothing
    ClickOK(sh.frm->MessageBox());
    RaiseError(*sh.frm, 1, S("/p/Data/Start.gmf"));
    EXPECT_EQ(sh.Message(), MsgDataOpenError + S(" (Start)"));
}

TEST(MainFrmHost, MissingSceneBeforeALoadUsesThePlatformDialog)
{
    Shell sh;
    sh.AllScenes();
    sh.frm->show();
    sh.Start();
    bool canLoad = true;
    RaisePrepareLoad(*sh.frm, sh.Path("Data/User.gmf"), canLoad);
    EXPECT_TRUE(canLoad);
    EXPECT_EQ(sh.frm->findChild<QMessageBox*>(), nullptr);

    RaisePrepareLoad(*sh.frm, sh.Path("Data/Missing.gmf"), canLoad);
    EXPECT_TRUE(canLoad); // the host refuses no load
    auto* box = sh.frm->findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), MsgInstallError);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_TRUE(sh.frm->isVisible());
    box->button(QMessageBox::Ok)->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(sh.frm->isVisible());
}

TEST(MainFrmHost, StorePages)
{
    Shell sh({}, {S("Toán;101;math;pimoli-math"), S("Short;1;s")}, S("https://store.example/apps/"));
    sh.AllScenes();
    sh.Start();
    RaiseUserEvent(*sh.frm, 500, 1);
    RaiseUserEvent(*sh.frm, 500, 2); // three fields only
    RaiseUserEvent(*sh.frm, 500, 3); // beyond the list
    RaiseUserEvent(*sh.frm, 500, 0);
    EXPECT_EQ(sh.opened, QList<QUrl>{QUrl(S("https://store.example/apps/pimoli-math"))});
    EXPECT_FALSE(sh.frm->panWaiting()->isVisibleTo(sh.frm.get()));
}

// ---------------------------------------------------------------------------------------------
// Part switches.
// ---------------------------------------------------------------------------------------------

TEST(MainFrmParts, SwitchesThroughTheWaitingCover)
{
    Shell sh;
    sh.AllScenes();
    sh.frm->show();
    sh.Start();
    struct Case {
        int event, part;
        const char* start; // the start scene that plays afterwards
    };
    const Case cases[] = {
        {101, 1, "Data/English/Start.gmf"},
        {101, 7, "Data/English/Start.gmf"},  // unknown part: the current part reopens
        {101, 2, "Data/ABC/Start.gmf"},
        {101, 3, "Data/Math/Start.gmf"},
        {102, 1, "Data/User.gmf"},           // 102 goes home whatever its value
        {101, -4, "Data/User.gmf"},
        {101, 1, "Data/English/Start.gmf"},
        {101, 0, "Data/User.gmf"},
    };
    for (const Case& c : cases) {
        RaiseUserEvent(*sh.frm, c.event, c.part);
        TAdvPanel* cover = sh.frm->panWaiting();
        // At once: the cover over the work area, on top (the caption bar above it); no switch yet.
        EXPECT_TRUE(cover->isVisibleTo(sh.frm.get())) << c.part;
        EXPECT_EQ(cover->geometry(), WorkArea(*sh.frm)) << c.part;
        EXPECT_TRUE(OnTopBelowCaption(*sh.frm, cover)) << c.part;
        EXPECT_TRUE(sh.frm->timeNewPart()->isActive()) << c.part;
        EXPECT_EQ(sh.frm->PendingPart(), c.event == 102 ? 0 : c.part);
        // Then the part's start scene plays and the cover slides up and away.
        ASSERT_TRUE(WaitFor([&] { return !sh.frm->timeNewPart()->isActive(); })) << c.part;
        EXPECT_EQ(sh.CurrentStart(), sh.Path(c.start)) << c.part;
        EXPECT_TRUE(ViewerPlaying(*sh.frm)) << c.part;
        ASSERT_TRUE(WaitFor([&] { return !cover->isVisibleTo(sh.frm.get()); })) << c.part;
        EXPECT_LE(cover->geometry().bottom(), 0) << c.part;
        EXPECT_EQ(sh.Message(), QString()) << c.part;
    }
}

TEST(MainFrmParts, OtherUserEventsDoNothing)
{
    Shell sh;
    sh.AllScenes();
    sh.Start();
    for (int e : {0, 100, 103, 499, 501}) RaiseUserEvent(*sh.frm, e, 1);
    EXPECT_FALSE(sh.frm->panWaiting()->isVisibleTo(sh.frm.get()));
    EXPECT_FALSE(sh.frm->timeNewPart()->isActive());
    EXPECT_EQ(sh.CurrentStart(), sh.Path("Data/User.gmf"));
}

TEST(MainFrmParts, MissingPartSceneLeavesTheCoverAndTheMessage)
{
    Shell sh;
    sh.Scene("Data/User.gmf");
    sh.Start();
    RaiseUserEvent(*sh.frm, 101, 3);
    ASSERT_TRUE(WaitFor([&] { return !sh.frm->timeNewPart()->isActive(); }));
    EXPECT_EQ(sh.Message(), MsgDataOpenError);
    Pump(100);
    EXPECT_TRUE(sh.frm->panWaiting()->isVisibleTo(sh.frm.get()));
    EXPECT_EQ(sh.frm->panWaiting()->geometry(), WorkArea(*sh.frm));
    EXPECT_TRUE(OnTop(*sh.frm, sh.frm->MessageBox()));
    // Going home works again.
    ClickOK(sh.frm->MessageBox());
    RaiseUserEvent(*sh.frm, 102, 0);
    ASSERT_TRUE(WaitFor([&] { return !sh.frm->panWaiting()->isVisibleTo(sh.frm.get()); }));
    EXPECT_TRUE(ViewerPlaying(*sh.frm));
}

// ---------------------------------------------------------------------------------------------
// Pause and resume.
// ---------------------------------------------------------------------------------------------

TEST(MainFrmLifecycle, BackgroundPausesAndActivationResumesLater)
{
    Shell sh;
    sh.AllScenes();
    // Before the first scene plays nothing reacts.
    sh.frm->FormDeactivate();
    sh.frm->FormActivate();
    EXPECT_FALSE(sh.frm->Timer1()->isActive());

    sh.Start();
    ASSERT_TRUE(ViewerPlaying(*sh.frm));
    sh.frm->FormActivate(); // not paused: no resume armed
    EXPECT_FALSE(sh.frm->Timer1()->isActive());

    struct Case {
        const char* name;
        std::function<void()> pause, resume;
    };
    const Case cases[] = {
        {"window", [&] { sh.frm->FormDeactivate(); }, [&] { sh.frm->FormActivate(); }},
        {"application", [&] { sh.frm->ApplicationStateChanged(Qt::ApplicationSuspended); },
         [&] { sh.frm->ApplicationStateChanged(Qt::ApplicationActive); }},
        {"hidden", [&] { sh.frm->ApplicationStateChanged(Qt::ApplicationHidden); },
         [&] { sh.frm->ApplicationStateChanged(Qt::ApplicationActive); }},
    };
    for (const Case& c : cases) {
        c.pause();
        EXPECT_TRUE(ViewerPausing(*sh.frm)) << c.name;
        c.resume();
        EXPECT_TRUE(sh.frm->Timer1()->isActive()) << c.name;
        EXPECT_TRUE(ViewerPausing(*sh.frm)) << c.name; // only after the delay
        ASSERT_TRUE(WaitFor([&] { return !ViewerPausing(*sh.frm); })) << c.name;
    }
    // An inactive application (another window in front) is the window's business only.
    sh.frm->ApplicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(ViewerPausing(*sh.frm));
}
