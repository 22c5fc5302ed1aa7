// Touch manager: finger slots driven by touch-event sequences, and the Qt event translation.
#include "scene/Multitouch.h"

#include <QApplication>
#include <QEventPoint>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWidget>
#include <QtTest/qtesttouch.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pimoli {
namespace {

// Records the slot events as "d0", "m1", "u2" (kind and slot), with the point on downs and moves.
class TouchTest : public ::testing::Test {
protected:
    // Handlers are set once on the manager, not slot by slot. The recorder finds the slot by
    // comparing the sender's address with Items(i), so slot 3 going down logs "d3". A sender that
    // is no slot of M would log nothing.
    void SetUp() override
    {
        // Kind is captured by value because the returned handler outlives this call; a reference
        // would dangle by the time M raises an event.
        auto record = [this](char Kind) {
            return [this, Kind](TObject* Sender) {
                for (int i = 0; i < TXQToucManager::MaxTouches; ++i)
                    if (M.Items(i) == Sender) Log.push_back(std::string(1, Kind) + char('0' + i));
            };
        };
        M.SetOnItemDown(record('d'));
        M.SetOnItemMove(record('m'));
        M.SetOnItemUp(record('u'));
    }
    // A point's place in the list decides its slot: the first point drives slot 0, the second slot
    // 1.
    void Send(std::initializer_list<QPointF> Points, TTouchAction Action)
    {
        TTouches touches;
        for (QPointF p : Points) touches.push_back(TTouch{p});
        M.TouchEvent(touches, Action);
    }
    // Swapping empties the log as it hands it over, so the next call returns just what was raised
    // in between. Tests also call it to drop events from their setup.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(Log);
        return out;
    }

    TXQToucManager M;
    std::vector<std::string> Log;
};

using Events = std::vector<std::string>;

// Slot 0 alone carries FirstFinger, touched or not. An index past either end, 5 or -1, gives a
// null pointer rather than a failure.
TEST_F(TouchTest, FreshManagerHasFiveIdleSlots)
{
    EXPECT_EQ(M.TouchCount(), 0);
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(M.Items(i), nullptr);
        EXPECT_EQ(M.Items(i)->FirstFinger, i == 0);
        EXPECT_FALSE(M.Items(i)->Touched);
        EXPECT_EQ(M.Items(i)->Location, QPointF(0, 0));
    }
    EXPECT_EQ(M.Items(5), nullptr);
    EXPECT_EQ(M.Items(-1), nullptr);
}

// Table test on one shared manager. The expected lists pin the order of the events as well as
// their number, and an empty list means that the step must raise nothing.
TEST_F(TouchTest, Sequences)
{
    struct TStep {
        std::vector<QPointF> Points;
        TTouchAction Action;
        Events Expected;
        // TouchCount after the step. An Up brings it to 0 although its points are still passed in.
        int Count;
    };
    struct TSequence {
        const char* What;
        std::vector<TStep> Steps;
    };
    const QPointF a(10, 10), b(200, 50), c(30, 300), d(1, 2), e(3, 4), f(5, 6);
    // A changed number of points releases the touched slots before pressing the new ones. Going
    // from {a, b} to {b} with a Move therefore gives u0, u1, d0: b was in slot 1 and now stands
    // first in the list, so it lands in slot 0. Points past the fifth are cut before the count is
    // compared, which is why moving from six points to five raises plain moves and no release.
    const std::vector<TSequence> sequences = {
        {"one finger: down, two moves, up",
         {{{a}, TTouchAction::Down, {"d0"}, 1},
          {{QPointF(12, 10)}, TTouchAction::Move, {"m0"}, 1},
          {{QPointF(14, 11)}, TTouchAction::Move, {"m0"}, 1},
          {{QPointF(14, 11)}, TTouchAction::Up, {"u0"}, 0}}},
        {"a move of a slot that is not down presses it",
         {{{a}, TTouchAction::Move, {"d0"}, 1}, {{a}, TTouchAction::Move, {"m0"}, 1}}},
        {"a second finger releases and presses the first again",
         {{{a}, TTouchAction::Down, {"d0"}, 1},
          {{a, b}, TTouchAction::Down, {"u0", "d0", "d1"}, 2},
          {{a, b}, TTouchAction::Move, {"m0", "m1"}, 2},
          {{b}, TTouchAction::Move, {"u0", "u1", "d0"}, 1},
          {{b}, TTouchAction::Up, {"u0"}, 0}}},
        {"up with two fingers releases both",
         {{{a, b}, TTouchAction::Down, {"d0", "d1"}, 2}, {{a, b}, TTouchAction::Up, {"u0", "u1"}, 0}}},
        {"a second down of a touched slot raises nothing",
         {{{a}, TTouchAction::Down, {"d0"}, 1}, {{b}, TTouchAction::Down, {}, 1}}},
        {"cancel and none do nothing while the count stays",
         {{{a}, TTouchAction::Down, {"d0"}, 1},
          {{b}, TTouchAction::Cancel, {}, 1},
          {{b}, TTouchAction::None, {}, 1}}},
        {"a sixth finger is ignored",
         {{{a, b, c, d, e, f}, TTouchAction::Down, {"d0", "d1", "d2", "d3", "d4"}, 5},
          {{a, b, c, d, e, f}, TTouchAction::Move, {"m0", "m1", "m2", "m3", "m4"}, 5},
          {{a, b, c, d, e}, TTouchAction::Move, {"m0", "m1", "m2", "m3", "m4"}, 5},
          {{a, b, c, d, e, f}, TTouchAction::Up, {"u0", "u1", "u2", "u3", "u4"}, 0}}},
    };
    for (const TSequence& s : sequences) {
        SCOPED_TRACE(s.What);
        // Some sequences end with slot 0 still down. Without this reset the next one would start
        // from a count of 1: its first Down with one finger would raise nothing instead of d0, and
        // one with several fingers would begin with u0.
        M.DisableTouches();
        Take();
        int n = 0;
        for (const TStep& step : s.Steps) {
            SCOPED_TRACE(n++);
            TTouches touches;
            for (QPointF p : step.Points) touches.push_back(TTouch{p});
            M.TouchEvent(touches, step.Action);
            EXPECT_EQ(Take(), step.Expected);
            EXPECT_EQ(M.TouchCount(), step.Count);
        }
    }
}

// A slot has no finger identity of its own; it takes the point at its index in the latest Down or
// Move.
TEST_F(TouchTest, SlotsFollowThePointsOfTheirPosition)
{
    Send({QPointF(1, 1), QPointF(2, 2)}, TTouchAction::Down);
    Send({QPointF(5, 6), QPointF(7, 8)}, TTouchAction::Move);
    EXPECT_EQ(M.Items(0)->Location, QPointF(5, 6));
    EXPECT_EQ(M.Items(1)->Location, QPointF(7, 8));
    // The release point is not stored: a slot keeps its last down or move point.
    Send({QPointF(9, 9), QPointF(9, 9)}, TTouchAction::Up);
    EXPECT_FALSE(M.Items(0)->Touched);
    EXPECT_EQ(M.Items(0)->Location, QPointF(5, 6));
    EXPECT_EQ(M.Items(1)->Location, QPointF(7, 8));
}

// Pins the order inside a release: the up handler runs first, then Control is set to null. A
// handler can thus still find out what the finger was holding.
TEST_F(TouchTest, ControlIsClearedAfterTheReleaseEvent)
{
    TObject attached;
    TObject* seenOnRelease = nullptr;
    // Replaces the recorder from SetUp for ups. The cast works because the sender is the slot
    // itself.
    M.SetOnItemUp([&](TObject* Sender) { seenOnRelease = static_cast<TXQTouchItem*>(Sender)->Control; });
    Send({QPointF(1, 1)}, TTouchAction::Down);
    M.Items(0)->Control = &attached;
    Send({QPointF(1, 1)}, TTouchAction::Up);
    EXPECT_EQ(seenOnRelease, &attached);   // the handler still sees it
    EXPECT_EQ(M.Items(0)->Control, nullptr);
}

TEST_F(TouchTest, DisableTouchesReleasesSilently)
{
    TObject attached;
    Send({QPointF(1, 1), QPointF(2, 2)}, TTouchAction::Down);
    M.Items(1)->Control = &attached;
    // Drops the d0 and d1 of the setup, so that the empty log checked below speaks for
    // DisableTouches alone.
    Take();
    M.DisableTouches();
    EXPECT_EQ(Take(), Events{});
    EXPECT_EQ(M.TouchCount(), 0);
    EXPECT_FALSE(M.Items(0)->Touched);
    EXPECT_FALSE(M.Items(1)->Touched);
    EXPECT_EQ(M.Items(1)->Control, nullptr);
    // The next event starts from nothing: a press, no release.
    Send({QPointF(3, 3)}, TTouchAction::Move);
    EXPECT_EQ(Take(), Events{"d0"});
}

// SetUp has already installed a down handler; setting another replaces it in the five slots at
// once, so five points give five calls.
TEST_F(TouchTest, EventsSetLaterReachEverySlot)
{
    int downs = 0;
    M.SetOnItemDown([&](TObject*) { ++downs; });
    Send({QPointF(1, 1), QPointF(2, 2), QPointF(3, 3), QPointF(4, 4), QPointF(5, 5)}, TTouchAction::Down);
    EXPECT_EQ(downs, 5);
    // An empty function removes the handler. The slots must cope with that and go down without a
    // call.
    M.SetOnItemDown({});
    Send({QPointF(1, 1)}, TTouchAction::Down);   // count changes: all up, slot 0 down unheard
    EXPECT_EQ(downs, 5);
    EXPECT_FALSE(bool(M.OnItemDown()));
}

// Both sides are rounded to whole pixels before they are compared, so points up to almost a pixel
// apart can match while closer ones may not.
TEST(TouchItem, HasTouchComparesRoundedPoints)
{
    TXQTouchItem item;
    item.Location = QPointF(10.4, 20.6);   // rounds to (10, 21)
    struct TCase {
        QPointF Point;
        bool Found;
    };
    const TCase cases[] = {
        {QPointF(10, 21), true},
        {QPointF(9.6, 21.4), true},
        {QPointF(10.5, 21), true},    // halves go to the even neighbour: 10
        {QPointF(9.5, 21), true},     // 10
        {QPointF(11.5, 21), false},   // 12
        {QPointF(10, 20.5), false},   // 20
        {QPointF(10, 21.5), false},   // 22
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Point.x());
        SCOPED_TRACE(c.Point.y());
        // The far point comes first, so a match has to be found beyond the head of the list.
        const TTouches list{TTouch{QPointF(500, 500)}, TTouch{c.Point}};
        EXPECT_EQ(item.HasTouch(list), c.Found);
    }
    EXPECT_FALSE(item.HasTouch({}));
}

// Takes every touch event it receives through the translation.
class TTouchWidget : public QWidget {
public:
    // Without this attribute Qt does not deliver touch events to the widget.
    TTouchWidget() { setAttribute(Qt::WA_AcceptTouchEvents); }
    // Accepting the event matters: Qt sends the later updates of a touch to the widget that
    // accepted its begin. Events that the translation refuses go on to QWidget, which needs them
    // for showing and painting.
    bool event(QEvent* Event) override
    {
        TTouches touches;
        TTouchAction action = TTouchAction::None;
        if (TouchEventFromQt(*Event, touches, action)) {
            Touches = touches;
            Action = action;
            ++Seen;
            Event->accept();
            return true;
        }
        return QWidget::event(Event);
    }
    TTouches Touches;
    TTouchAction Action = TTouchAction::None;
    int Seen = 0;
};

TEST(TouchEventFromQt, MapsEventTypesAndWidgetPoints)
{
    // Delivered through the window system, as a real screen would, so Qt maps the points to the
    // receiving widget.
    std::unique_ptr<QPointingDevice> owned(QTest::createTouchDevice());
    QPointingDevice* device = owned.get();
    TTouchWidget w;
    // The offset from the screen origin tells the coordinate systems apart: screen points would
    // come out about (100, 40) too large, so the checks against (3, 4) hold just for widget
    // points.
    w.setGeometry(100, 40, 400, 300);
    w.show();

    // The temporary sequence sends its event when it is destroyed at the end of the statement.
    // Each such statement is therefore one delivery, which the Seen count of 3 confirms.
    QTest::touchEvent(&w, device).press(1, QPoint(3, 4), &w);
    EXPECT_EQ(w.Action, TTouchAction::Down);
    ASSERT_EQ(w.Touches.size(), 1u);
    EXPECT_EQ(w.Touches[0].Location, QPointF(3, 4));

    // One finger moves while another lands. Qt reports this mix as an update, so it arrives as a
    // Move with both points, and the manager has to notice the second finger by the count.
    QTest::touchEvent(&w, device).move(1, QPoint(5, 6), &w).press(2, QPoint(50, 60), &w);
    EXPECT_EQ(w.Action, TTouchAction::Move);
    ASSERT_EQ(w.Touches.size(), 2u);
    EXPECT_EQ(w.Touches[0].Location, QPointF(5, 6));
    EXPECT_EQ(w.Touches[1].Location, QPointF(50, 60));

    // With the last fingers lifted Qt sends the end event. The released points stay in the list,
    // at their release positions.
    QTest::touchEvent(&w, device).release(1, QPoint(5, 6), &w).release(2, QPoint(51, 61), &w);
    EXPECT_EQ(w.Action, TTouchAction::Up);
    ASSERT_EQ(w.Touches.size(), 2u);
    EXPECT_EQ(w.Touches[1].Location, QPointF(51, 61));
    EXPECT_EQ(w.Seen, 3);

    // Passed straight to the translation. The list is filled beforehand to show that a cancel
    // empties it.
    QTouchEvent cancel(QEvent::TouchCancel, device);
    TTouches touches{TTouch{QPointF(1, 1)}};
    TTouchAction action = TTouchAction::None;
    ASSERT_TRUE(TouchEventFromQt(cancel, touches, action));
    EXPECT_EQ(action, TTouchAction::Cancel);
    EXPECT_TRUE(touches.empty());

    // An unrelated type returns false and leaves the action as the caller set it.
    QEvent other(QEvent::MouseButtonPress);
    action = TTouchAction::None;
    EXPECT_FALSE(TouchEventFromQt(other, touches, action));
    EXPECT_EQ(action, TTouchAction::None);
}

} // namespace
} // namespace pimoli
