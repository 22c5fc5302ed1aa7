// Pointer, wheel, key and gesture input of the document view, through simulated presses, moves and
// releases with a scripted gesture recogniser, and the events the view reports.
#include "LayoutFixture.h"

#include "document/model/FELinks.h"
#include "document/model/FEMarkup.h"
#include "document/model/FEObjects.h"
#include "document/view/DocView.h"
#include "document/view/SelControl.h"
#include "exercises/models/DEXCtrls.h"

#include <QApplication>
#include <QGesture>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QDeadlineTimer>
#include <QClipboard>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// The recogniser's answers, set by each test for the release it simulates.
struct TScriptedGestures : TDocGestureSource {
    bool Tapped = false, FastX = false, FastY = false, Long = false;
    double VX = 0, VY = 0;
    TNotifyEvent LongPress;
    int Discards = 0;
    void MouseDown(float, float, TNotifyEvent ALongPressed) override { LongPress = std::move(ALongPressed); }
    void MouseMove(float, float) override {}
    void MouseUp(float, float) override {}
    bool LongPressed() const override { return Long; }
    void DiscardLongPress() override { ++Discards; }
    bool JustTapped() const override { return Tapped; }
    bool SwipedX() const override { return FastX; }
    bool SwipedY() const override { return FastY; }
    double VelocityX() const override { return VX; }
    double VelocityY() const override { return VY; }
};

class DocInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        View.resize(300, 200);
        View.SetGestureSource(&G);
        QString markup = QStringLiteral("<f0>");
        for (int i = 1; i <= 200; ++i) markup += QStringLiteral("Line %1 of the story<p0:0>").arg(i);
        View.SetFormatText(markup);
        View.OnDocTap = [this](TObject*, const QPointF& P) { Taps.push_back(P); };
        View.OnSwipe = [this](TObject*, int Style, float V) { Swipes.emplace_back(Style, V); };
        Paint();
    }
    // Hit tests find only lines that have been painted, as on screen.
    void Paint()
    {
        QImage img(View.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        View.Paint(p);
    }
    int OriginY() const { return View.Viewport().y(); }
    // A press, moves by (0, Dy) a pixel at a time, and a release without any gesture.
    void Drag(int Y0, int Dy)
    {
        View.MouseDown(TDocMouseButton::mbLeft, false, 50, float(Y0));
        const int step = Dy < 0 ? -1 : 1;
        for (int y = Y0 + step; y != Y0 + Dy + step; y += step) View.MouseMove(50, float(y));
    }
    void Release(float X, float Y) { View.MouseUp(TDocMouseButton::mbLeft, false, X, Y); }

    TDocumentView View;
    TScriptedGestures G;
    std::vector<QPointF> Taps;
    std::vector<std::pair<int, float>> Swipes;
};

TEST_F(DocInput, ATapReportsAfterItsDelay)
{
    G.Tapped = true;
    View.MouseDown(TDocMouseButton::mbLeft, false, 40, 10);
    Release(40, 10);
    EXPECT_TRUE(View.FTapTimer->isActive());
    EXPECT_EQ(View.FTapTimer->interval(), 100);
    EXPECT_TRUE(Taps.empty());
    View.TapTimerTick();
    ASSERT_EQ(Taps.size(), 1u);
    EXPECT_EQ(Taps[0], QPointF(40, 10));
    EXPECT_FALSE(View.FTapTimer->isActive());
}

TEST_F(DocInput, ASecondTapWhileOneIsPendingCancelsBoth)
{
    G.Tapped = true;
    View.MouseDown(TDocMouseButton::mbLeft, false, 40, 10);
    Release(40, 10);
    View.MouseDown(TDocMouseButton::mbLeft, false, 42, 10); // 60 ms later: the timer still runs
    EXPECT_FALSE(View.FTapTimer->isActive());
    Release(42, 10);
    EXPECT_FALSE(View.FTapTimer->isActive()); // the second press is no tap
    View.TapTimerTick();
    EXPECT_TRUE(Taps.empty());
}

TEST_F(DocInput, ADragScrollsFromTenPixelsOn)
{
    View.SetOriginY(100);
    Drag(150, -9);
    EXPECT_EQ(OriginY(), 100);
    EXPECT_FALSE(View.FPanning);
    View.MouseMove(50, 140); // 10 px from the press
    EXPECT_EQ(OriginY(), 110);
    EXPECT_TRUE(View.FPanning);
    View.MouseMove(50, 139); // then every pixel
    EXPECT_EQ(OriginY(), 111);
    EXPECT_GT(G.Discards, 0); // a drag is no long press
    Release(50, 139);
    EXPECT_FALSE(View.FPanning);
}

TEST_F(DocInput, PullingPastTheTopStretchesByAFifthAndBouncesBack)
{
    Drag(10, 200);
    EXPECT_EQ(OriginY(), 0);
    EXPECT_EQ(View.BouncingPos().y(), 40); // a fifth of the 200 px, while the finger is down
    Release(50, 210);
    EXPECT_TRUE(View.FBouncing);
    std::vector<int> steps;
    for (int i = 0; i < 10 && View.FBouncing; ++i) {
        View.SwipeTimerTick();
        steps.push_back(View.BouncingPos().y());
    }
    EXPECT_EQ(steps, (std::vector<int>{32, 24, 16, 8, 0}));
    EXPECT_FALSE(View.FSwipeTimer->isActive());

    Drag(10, 1000); // the stretch stops at 80 px
    EXPECT_EQ(View.BouncingPos().y(), 80);
}

TEST_F(DocInput, ASmallPullSettlesAndMovesAreTakenAgain)
{
    // Pulls of 10 to 12 px past the top (down) or the bottom (up) leave an offset of 2 px, whose
    // fifth rounds to no pixel at all.
    for (int pull : {10, 11, 12, -10, -11, -12}) {
        const int y0 = pull > 0 ? 10 : 150;
        View.SetOriginY(pull > 0 ? 0 : View.MaxVScroll());
        Drag(y0, pull);
        ASSERT_EQ(View.BouncingPos().y(), pull > 0 ? 2 : -2) << pull;
        Release(50, float(y0 + pull));
        ASSERT_TRUE(View.FBouncing) << pull;
        int ticks = 0;
        for (; ticks < 100 && View.FBouncing; ++ticks) View.SwipeTimerTick();
        EXPECT_FALSE(View.FBouncing) << pull;
        EXPECT_LE(ticks, 2) << pull;
        EXPECT_EQ(View.BouncingPos(), QPoint()) << pull;
        EXPECT_FALSE(View.FSwipeTimer->isActive()) << pull;
        // A move without a press hovers again: it finds the character under the pointer.
        Paint();
        const int32_t under = View.CharIndexAtPoint(45, 25);
        ASSERT_GT(under, 0);
        View.MouseIndex = -7;
        View.MouseMove(45, 25);
        EXPECT_EQ(View.MouseIndex, under) << pull;
    }
}

TEST_F(DocInput, AFlingGlidesAndSlowsByAFifthOfAPixelPerStep)
{
    View.MouseDown(TDocMouseButton::mbLeft, false, 50, 150);
    G.FastY = true;
    G.VY = -1500;
    Release(50, 60);
    ASSERT_TRUE(View.FSwiping);
    EXPECT_DOUBLE_EQ(View.FSwipeDistance, 15);
    EXPECT_EQ(View.FSwipeTimer->interval(), 2);
    int ticks = 0, last = OriginY();
    std::vector<int> moves;
    while (View.FSwiping && ticks < 500) {
        View.SwipeTimerTick();
        moves.push_back(OriginY() - last);
        last = OriginY();
        ++ticks;
    }
    EXPECT_NEAR(ticks, 75, 1);
    EXPECT_EQ(moves[0], 15);
    EXPECT_EQ(moves[10], 13);
    // A new press stops it.
    View.StartSwipe();
    View.MouseDown(TDocMouseButton::mbLeft, false, 50, 50);
    EXPECT_FALSE(View.FSwiping);
}

TEST_F(DocInput, HorizontalFlingsInScrollModeAreReported)
{
    View.MouseDown(TDocMouseButton::mbLeft, false, 150, 50);
    G.FastX = true;
    G.VX = -900;
    G.VY = 12;
    Release(20, 50);
    ASSERT_EQ(Swipes.size(), 1u);
    EXPECT_EQ(Swipes[0].first, 0);
    EXPECT_FLOAT_EQ(Swipes[0].second, 12);
    EXPECT_FALSE(View.FSwiping);
}

TEST_F(DocInput, PageModeTurnsBySwipeAndWheel)
{
    View.SetViewByPage(true);
    ASSERT_GT(View.PageCount(), 2);
    View.MouseDown(TDocMouseButton::mbLeft, false, 200, 50);
    G.FastX = true;
    G.VX = -1200;
    Release(20, 50);
    EXPECT_EQ(View.PageIndex(), 2);
    EXPECT_FALSE(View.FSwiping); // no kinetic scrolling in page mode

    EXPECT_TRUE(View.MouseWheel(-120));
    EXPECT_EQ(View.PageIndex(), 3);
    EXPECT_TRUE(View.MouseWheel(120));
    EXPECT_EQ(View.PageIndex(), 2);
    std::vector<int> asked;
    View.OnQueryNextPage = [&](TObject*, int Delta) { asked.push_back(Delta); };
    View.MouseWheel(120);
    EXPECT_EQ(asked, std::vector<int>{-120});
    EXPECT_EQ(View.PageIndex(), 2);

    View.KeyDown(Qt::Key_End, false);
    EXPECT_EQ(View.PageIndex(), View.PageCount());
    View.KeyDown(Qt::Key_Home, false);
    EXPECT_EQ(View.PageIndex(), 1);
}

TEST_F(DocInput, WheelAndKeysInScrollMode)
{
    struct Case {
        const char* name;
        std::function<void(TDocumentView&)> act;
        int origin;
    };
    for (const Case& c : {Case{"wheel away at the top", [](TDocumentView& v) { v.MouseWheel(120); }, 100 - 16},
                          Case{"wheel towards", [](TDocumentView& v) { v.MouseWheel(-120); }, 116},
                          Case{"down arrow", [](TDocumentView& v) { v.KeyDown(Qt::Key_Down, false); }, 116},
                          Case{"up arrow", [](TDocumentView& v) { v.KeyDown(Qt::Key_Up, false); }, 84},
                          Case{"left arrow does nothing", [](TDocumentView& v) { v.KeyDown(Qt::Key_Left, false); }, 100},
                          Case{"page down", [](TDocumentView& v) { v.KeyDown(Qt::Key_PageDown, false); }, 300},
                          Case{"home", [](TDocumentView& v) { v.KeyDown(Qt::Key_Home, false); }, 0}}) {
        View.SetOriginY(100);
        c.act(View);
        EXPECT_EQ(OriginY(), c.origin) << c.name;
    }
    View.KeyDown(Qt::Key_End, false);
    EXPECT_EQ(View.Engine()->eiIndex, View.TextLength());
    EXPECT_GT(OriginY(), 1000);
}

TEST_F(DocInput, CopyNeedsASelection)
{
    QClipboard* clip = QApplication::clipboard();
    clip->setText(QStringLiteral("kept"));
    View.KeyDown(Qt::Key_C, true);
    EXPECT_EQ(clip->text(), "kept");
    View.SetSelect(0, 4);
    View.KeyDown(Qt::Key_C, false); // without Ctrl: nothing
    EXPECT_EQ(clip->text(), "kept");
    View.KeyDown(Qt::Key_C, true);
    EXPECT_NE(clip->text(), "kept");
}

TEST_F(DocInput, DoubleClicksSelectAWordOncePerLockout)
{
    int clicks = 0;
    View.OnTextClick = [&](TObject*) { ++clicks; };
    View.DblClick(10, 10);
    ASSERT_TRUE(View.Engine()->eiSelecting);
    EXPECT_EQ(View.SelText().trimmed(), "Line");
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(View.FDblClickTimer->isActive());
    View.Deselect();
    View.DblClick(10, 10); // 300 ms later
    EXPECT_FALSE(View.Engine()->eiSelecting);
    EXPECT_FALSE(View.DoubleTap(10, 10)); // a double tap is locked out too
    View.DblClickTimerTick();
    EXPECT_TRUE(View.DoubleTap(10, 10));
    EXPECT_TRUE(View.Engine()->eiSelecting);
}

TEST_F(DocInput, ALongPressSelectsByDraggingOrGoesToItsHandler)
{
    View.MouseDown(TDocMouseButton::mbLeft, false, 5, 10);
    ASSERT_TRUE(G.LongPress);
    G.LongPress(nullptr);
    EXPECT_TRUE(View.FDoingSelecting);
    View.MouseMove(120, 10);
    EXPECT_TRUE(View.Engine()->eiSelecting);
    EXPECT_EQ(OriginY(), 0); // selecting does not scroll
    Release(120, 10);
    EXPECT_FALSE(View.FDoingSelecting);

    int longPresses = 0;
    View.OnLongPressed = [&](TObject*) { ++longPresses; };
    View.MouseDown(TDocMouseButton::mbLeft, false, 5, 40);
    G.LongPress(nullptr);
    EXPECT_EQ(longPresses, 1);
    EXPECT_FALSE(View.IsLeftDown);
    EXPECT_FALSE(View.FDoingSelecting);
}

TEST_F(DocInput, AHostFeedingThePointerScrollsAtOnce)
{
    View.SetOriginY(100);
    View.ExternalMouseDown(50, 100);
    EXPECT_TRUE(View.IsLeftDown);
    View.ExternalMouseMove(50, 97);
    EXPECT_EQ(OriginY(), 103); // no threshold
    EXPECT_EQ(View.BouncingPos(), QPoint()); // no rubber band
    View.ExternalMouseUp(50, 97);
    EXPECT_FALSE(View.IsLeftDown);
    View.ExternalMouseMove(50, 50); // no press: nothing
    EXPECT_EQ(OriginY(), 103);
    View.ExternalDblClick(10, 10);
    EXPECT_TRUE(View.Engine()->eiSelecting);
}

TEST_F(DocInput, DraggedHandlesMoveTheirEndOfTheSelection)
{
    View.SetAutoShowSelectors(true);
    View.SetSelect(5, 3);
    std::vector<QPoint> reported;
    View.OnDocSelect = [&](TObject*, int X, int Y) { reported.emplace_back(X, Y); };
    TSelectionControl& end = *View.EndSelector();
    const QSizeF sz = end.Size();
    // The end handle's point (its middle, 5 below its top) on the first line, far right.
    const int32_t far = View.NearestCharIndexAt(140, 10);
    end.SetPosition(QPointF(140 - sz.width() / 2, 10 - 5));
    View.EndSelectorTracked();
    EXPECT_EQ(View.Engine()->eiSelStart, 5u);
    EXPECT_EQ(View.Engine()->eiSelEnd, uint32_t(far));
    EXPECT_EQ(reported.size(), 1u);
    // Dragged before the start, the end stays one past it.
    end.SetPosition(QPointF(2 - sz.width() / 2, 10 - 5));
    View.EndSelectorTracked();
    EXPECT_EQ(View.Engine()->eiSelEnd, 6u);

    TSelectionControl& start = *View.StartSelector();
    const QSizeF ss = start.Size();
    start.SetPosition(QPointF(150 - ss.width() / 2, 10 - ss.height() + 2)); // past the end
    View.StartSelectorTracked();
    EXPECT_EQ(View.Engine()->eiSelStart, 5u); // the end - 1
    // Near the bottom edge the view scrolls by 44 and the handle stops following.
    start.SetPosition(QPointF(20 - ss.width() / 2, 190 - ss.height() + 2));
    View.StartSelectorTracked();
    EXPECT_EQ(OriginY(), 44);
    EXPECT_TRUE(start.DisableMoving());
    View.SelectorChanged();
    EXPECT_FALSE(start.DisableMoving());
}

TEST_F(DocInput, LinksAreClickedInsteadOfTapped)
{
    View.AddHyperLink(0, 3, QStringLiteral("target"), 7);
    std::vector<int16_t> links;
    View.OnHyperLink = [&](TObject*, const THyperTextInfo* Info) { links.push_back(Info->ikData); };
    G.Tapped = true;
    View.MouseDown(TDocMouseButton::mbLeft, false, 8, 10);
    Release(8, 10);
    View.TapTimerTick();
    EXPECT_EQ(links, std::vector<int16_t>{7});
    EXPECT_TRUE(Taps.empty());
    EXPECT_EQ(View.HitTestAt(8, 10), 2);
    EXPECT_EQ(View.FCurrentHotspot, View.Engine()->Links()->HyperLinkAt(1));
    View.SetSelect(20, 5);
    EXPECT_EQ(View.HitTestAt(8, 10 + 0), 2);
}

// A press on an embedded picture reports the object's header and its kept data block (a picture
// keeps none), never the object itself, so a host holds no pointer into the document's objects.
TEST_F(DocInput, AClickedObjectReportsItsHeaderAndNoPointerToItself)
{
    QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::darkGreen);
    View.MoveCaretTo(0);
    const uint8_t id = View.AppendImage(img);
    ASSERT_NE(id, 0);
    View.Refresh();
    Paint();
    TObjectItem* obj = View.Engine()->Objects()->ObjectOfID(id);
    ASSERT_NE(obj, nullptr);
    std::vector<std::pair<void*, uint8_t>> clicks;
    View.OnObjClick = [&](TObject*, void* AData, TObjectInfo* Attr) { clicks.emplace_back(AData, Attr->oiID); };
    const TRect r = obj->ObjectRect();
    const float x = float(obj->OriginX() + (r.Left + r.Right) / 2), y = float(obj->OriginY() + (r.Top + r.Bottom) / 2);
    View.ExternalMouseDown(x, y);
    View.ExternalMouseUp(x, y);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].first, nullptr);
    EXPECT_EQ(clicks[0].second, id);
    EXPECT_EQ(View.FCurrentObject, id);
}

// A left press and its release as the platform delivers them, at a time on the event clock.
void Click(QWidget& W, QPointF At, quint64 Time)
{
    QMouseEvent press(QEvent::MouseButtonPress, At, W.mapToGlobal(At), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    press.setTimestamp(Time);
    QApplication::sendEvent(&W, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, At, W.mapToGlobal(At), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    release.setTimestamp(Time + 20);
    QApplication::sendEvent(&W, &release);
}

// Two presses close in time and place are a double tap, which selects the word under them once
// the host has grabbed the gesture; the view grabs none itself.
TEST_F(DocInput, AGrabbedDoubleTapSelectsTheWord)
{
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const int slop = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    Click(View, QPointF(10, 10), 1000);
    Click(View, QPointF(10, 10), 1100);
    EXPECT_FALSE(View.Engine()->eiSelecting) << "no gesture grabbed";

    View.grabGesture(TDocumentView::DoubleTapGesture());
    struct Case { quint64 second; QPointF at; bool selects; } cases[] = {
        {100, QPointF(10, 10), true}, {quint64(interval) + 1, QPointF(10, 10), false},
        {100, QPointF(10 + slop + 2, 10), false}, {quint64(interval), QPointF(10 + slop, 10), true},
    };
    quint64 t = 10000;
    for (const Case& c : cases) {
        View.Deselect();
        View.DblClickTimerTick();
        Click(View, QPointF(10, 10), t);
        Click(View, c.at, t + c.second);
        EXPECT_EQ(View.Engine()->eiSelecting, c.selects) << c.second << " ms, " << c.at.x() << " px";
        if (c.selects) {
            EXPECT_EQ(View.SelText().trimmed(), "Line");
        }
        t += 10000;
    }
}

// A press held on a shown view that grabbed Qt's tap-and-hold gesture starts selecting by drag.
TEST_F(DocInput, AGrabbedLongTapStartsSelecting)
{
    const int timeout = QTapAndHoldGesture::timeout();
    QTapAndHoldGesture::setTimeout(50);
    View.grabGesture(Qt::TapAndHoldGesture);
    View.show();
    const QPointF at(5, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, View.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&View, &press);
    // The gesture fires from its own timer: events are run until it has, or for at most 5 s.
    const QDeadlineTimer deadline(5000);
    while (!View.FDoingSelecting && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(View.FDoingSelecting);
    QMouseEvent release(QEvent::MouseButtonRelease, at, View.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&View, &release);
    EXPECT_FALSE(View.FDoingSelecting);
    View.hide();
    QTapAndHoldGesture::setTimeout(timeout);
}

// Points far outside the view, as a host or a script may hand them (a document moved far away in
// mid-drag): a drag to one scrolls to the end it leads to, a double tap or a press there selects
// and scrolls nothing. The sanitized build also checks that no such point overflows as it becomes
// a pixel.
TEST_F(DocInput, FarPointsScrollToTheEndsAndSelectNothing)
{
    ASSERT_GT(View.MaxVScroll(), 1000);
    const struct {
        float x, y;
        bool toEnd; // the drag from (10, 100) scrolls to the end, else to the start
    } drags[] = {{10, -3e9f, true}, {10, 3e9f, false}, {10, -1e30f, true}, {10, 1e30f, false}};
    for (const auto& d : drags) {
        View.SetOriginY(500);
        View.ExternalMouseDown(10, 100);
        View.ExternalMouseMove(d.x, d.y);
        View.ExternalMouseUp(d.x, d.y);
        EXPECT_EQ(OriginY(), d.toEnd ? View.MaxVScroll() : 0) << d.y;
    }
    const float nan = std::nanf("");
    const std::pair<float, float> points[] = {{1e30f, -1e30f}, {-3e9f, 3e9f}, {3e9f, nan}};
    for (const auto& [x, y] : points) {
        View.SetOriginY(500);
        View.DblClickTimerTick();
        View.DoubleTap(x, y);
        EXPECT_FALSE(View.Engine()->eiSelecting) << x << ", " << y;
        View.ExternalMouseDown(x, y);
        View.ExternalMouseMove(x, y);
        View.ExternalMouseUp(x, y);
        EXPECT_EQ(OriginY(), 500) << x << ", " << y;
        EXPECT_FALSE(View.Engine()->eiSelecting) << x << ", " << y;
    }
}

} // namespace
} // namespace pimoli::test
