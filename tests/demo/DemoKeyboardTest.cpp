// While a child types, the on-screen keyboard covers the window's bottom and the viewer moves the
// page up until the field's bottom meets the keyboard's top: the page's check button still shows
// then, between the viewer's top and the keyboard, at every window size.
#include "DemoDataFixture.h"
#include "DemoRun.h"

#include "app/AppLayout.h"
#include "scene/KQZKeyboard.h"

#include <QApplication>
#include <QVariantAnimation>
#include <QWidget>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

using DemoKeyboard = test::DemoDataTest;

// The normal keyboard's rectangle in a window of Size, as the keyboard itself lays it out; empty
// when the platform activates no window.
QRect KeyboardIn(const QSize& Size)
{
    QWidget form;
    form.resize(Size);
    form.show();
    form.activateWindow();
    QCoreApplication::processEvents();
    if (QApplication::activeWindow() != &form) return {};
    ShowOnScreenKeyboard(1, false);
    QVariantAnimation* slide = OnScreenKeyboard()->FloatAnimation1();
    if (slide->state() == QAbstractAnimation::Running) slide->setCurrentTime(slide->duration());
    const QRect r = OnScreenKeyboard()->geometry();
    FreeOnScreenKeyboard();
    return r;
}

} // namespace

TEST_F(DemoKeyboard, TheCheckButtonShowsAboveTheKeyboardWhileAChildTypes)
{
    struct TCase {
        const char* File;
        const char* Field;  // what takes the keys
        const char* Check;  // what the child taps when done
    };
    const TCase cases[] = {
        {"Exercises.gmf", "Answer", "CheckQuiz"},
        {"Filling.gmf", "DienTu", "CheckFill"},
    };
    for (const QSize window : {QSize(1280, 720), QSize(1024, 768), QSize(1366, 768)}) {
        const QRect keyboard = KeyboardIn(window);
        if (keyboard.isEmpty()) GTEST_SKIP() << "the platform activates no window";
        TAppLayoutInput in;
        in.ClientWidth = float(window.width());
        in.ClientHeight = float(window.height());
        const TAppLayout layout = ComputeAppLayout(in);
        const double scale = layout.Viewer.height() / demo::SceneHeight;
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.File) + " at " + std::to_string(window.width()) + "x" + std::to_string(window.height()));
            THeadlessRun run;
            ASSERT_TRUE(run.Open(QString::fromLatin1(c.File), Data, User)) << run.LastError().toStdString();
            run.RunFrames(2);
            TXQScene* s = run.Player()->MainScene();
            TXQObjBase* field = s->GetObjectName(QString::fromLatin1(c.Field));
            TXQObjBase* check = s->GetObjectName(QString::fromLatin1(c.Check));
            ASSERT_TRUE(field && check);
            // A tap there gives it the keys (and brings the keyboard).
            test::TapInPlayer(run, field);
            run.RunFrames(1);
            if (TXQObjBase* focused = run.Player()->FocusObject()) {
                EXPECT_EQ(focused, field);
            }
            // The viewer's rule: a field the keyboard covers moves up until its bottom meets it.
            const auto onScreen = [&](const QRectF& r) {
                return QRectF(layout.Viewer.left() + r.left() * scale, layout.Viewer.top() + r.top() * scale,
                              r.width() * scale, r.height() * scale);
            };
            const QRectF typed = onScreen(field->ObjRect());
            const double up = typed.intersects(QRectF(keyboard)) ? keyboard.top() - typed.bottom() : 0;
            const QRectF shown = onScreen(check->ObjRect()).translated(0, up);
            EXPECT_GE(shown.top(), layout.Viewer.top()) << "pushed above the viewer";
            EXPECT_LE(shown.bottom(), keyboard.top()) << "under the keyboard";
        }
    }
}
