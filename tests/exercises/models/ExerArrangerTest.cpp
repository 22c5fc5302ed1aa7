// The put-in-order exercise: data texts and targets, shuffling, scoring, hints, answers with
// ill-formed targets, and picking rows up and placing them by taps.
#include "exercises/models/ExerArranger.h"

#include "ExModelsTestUtil.h"
#include <QPainter>
#include <gtest/gtest.h>

namespace pimoli {
namespace {

using test::PixelIs;

QString Order(const TExerciseArrangerModel& m)
{
    QString out;
    for (int i = 0; i < m.Count(); ++i) out += m.GetItem(i);
    return out;
}

std::vector<int32_t> Targets(const TExerciseArrangerModel& m)
{
    std::vector<int32_t> out;
    for (int i = 0; i < m.Count(); ++i) out.push_back(m.GetItemData(i));
    return out;
}

// A 300 x 400 arranger of one-letter rows, each 44 (the minimum height) high.
struct ArrangerFixture {
    TExerciseArrangerModel m{QRectF(0, 0, 300, 400)};
    int creates = 0, hides = 0, changes = 0;
    float dx = 0, dy = 0;
    QSize draggerSize;
    ArrangerFixture(const QString& Data = QString(), bool WithDragger = true)
    {
        m.SetAutoShuffle(false);
        if (WithDragger)
            m.OnCreateDragger = [this](TObject* Sender, float x, float y, std::unique_ptr<QImage> bm) {
                EXPECT_EQ(Sender, &m);
                ++creates;
                dx = x;
                dy = y;
                draggerSize = bm ? bm->size() : QSize();
            };
        m.OnHideDragger = [this](TObject*) { ++hides; };
        m.OnChanged = [this](TObject*) { ++changes; };
        if (!Data.isEmpty()) m.SetDataBuffer(Data);
    }
    void Tap(int Row) { m.DoTapped({}, 150, Row < 0 ? 390 : Row * 44 + 22); }
    QImage Paint()
    {
        QImage img = test::Canvas(300, 400);
        QPainter p(&img);
        m.PaintContent(p, QPointF(0, 0), 1, 1);
        return img;
    }
};

// ---- data text ----

TEST(ExerArrangerData, ItemsAndTargets)
{
    const struct {
        const char* text;
        QString order;
        std::vector<int32_t> targets;
    } cases[] = {
        {"A\r\nB\r\nC", "ABC", {1, 2, 3}},
        {"B\r\nA\r\nC\\2,1,3", "BAC", {2, 1, 3}},
        {"A\r\nB\\\r\n2,1", "AB", {2, 1}},       // the targets may start on the next line
        {"A\r\nB\r\nC\\2,x,9,1", "ABC", {2, 0, 0}}, // unreadable, out of range and extra entries are ignored
        {"A\r\nB\r\nC\\ 3 ,\r\n1", "ABC", {3, 0, 1}},  // line breaks separate entries too: B's is empty
        {"A\r\n\r\nB\r\n  \r\n", "AB", {1, 2}},    // empty lines add nothing; the end is trimmed
        {"A\nB\rC", "ABC", {1, 2, 3}},
        {"A\\", "A", {0}},
        {"A\\B\r\nC", "A", {0}}, // everything after the first backslash is targets
    };
    for (const auto& c : cases) {
        ArrangerFixture f(QString::fromUtf8(c.text));
        EXPECT_EQ(Order(f.m), c.order) << c.text;
        EXPECT_EQ(Targets(f.m), c.targets) << c.text;
        EXPECT_TRUE(f.m.EnableUpdated()) << c.text;
        EXPECT_EQ(f.m.MaxHeight(), 44 * f.m.Count()) << c.text; // laid out at once
    }
}

TEST(ExerArrangerData, BlankTextChangesNothing)
{
    for (const char* text : {"", "   ", " \r\n \r\n", "\n"}) {
        ArrangerFixture f(QStringLiteral("A"));
        f.m.SetEnableUpdated(false);
        f.m.SetDataBuffer(QString::fromUtf8(text));
        EXPECT_EQ(Order(f.m), QStringLiteral("A")) << text;
        EXPECT_FALSE(f.m.EnableUpdated()) << text;
    }
}

TEST(ExerArrangerData, SecondTextAppends)
{
    ArrangerFixture f(QStringLiteral("B\r\nA\\2,1"));
    f.m.SetDataBuffer(QStringLiteral("D\r\nC"));
    EXPECT_EQ(Order(f.m), QStringLiteral("BADC"));
    // Without targets the order of the whole list is the answer.
    EXPECT_EQ(Targets(f.m), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(ExerArrangerData, NumbersStartAtStartNumber)
{
    ArrangerFixture f;
    f.m.SetStartNumber(5);
    f.m.SetDataBuffer(QStringLiteral("A\r\nB\r\nC"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.m.GetListItem(i)->Number, 5 + i);
}

// ---- shuffle ----

TEST(ExerArrangerShuffle, KeepsItemsWithTheirTargets)
{
    ArrangerFixture f(QStringLiteral("A\r\nB\r\nC\r\nD\r\nE\r\nF"));
    f.m.SetRandomSeed(7);
    bool moved = false;
    for (int round = 0; round < 20; ++round) {
        f.m.Shuffle();
        QString order = Order(f.m);
        moved = moved || order != QStringLiteral("ABCDEF");
        for (int i = 0; i < f.m.Count(); ++i) // each item keeps its own target
            EXPECT_EQ(f.m.GetItemData(i), f.m.GetItem(i)[0].unicode() - u'A' + 1);
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, QStringLiteral("ABCDEF"));
    }
    EXPECT_TRUE(moved);
}

TEST(ExerArrangerShuffle, FewItemsAndAutoShuffle)
{
    ArrangerFixture one(QStringLiteral("A"));
    one.m.Shuffle();
    EXPECT_EQ(Order(one.m), QStringLiteral("A"));
    // Two items swap at the first position and swap back at the second.
    ArrangerFixture two(QStringLiteral("A\r\nB"));
    two.m.Shuffle();
    EXPECT_EQ(Order(two.m), QStringLiteral("AB"));

    TExerciseArrangerModel shuffled(QRectF(0, 0, 300, 400));
    shuffled.SetRandomSeed(3);
    QString seen;
    for (int round = 0; round < 10 && seen.isEmpty(); ++round) {
        TExerciseArrangerModel m(QRectF(0, 0, 300, 400));
        m.SetRandomSeed(uint32_t(round));
        m.SetDataBuffer(QStringLiteral("A\r\nB\r\nC\r\nD"));
        if (Order(m) != QStringLiteral("ABCD")) seen = Order(m);
    }
    EXPECT_FALSE(seen.isEmpty()); // AutoShuffle is on by default
}

// ---- scoring, hints and answers ----

TEST(ExerArrangerScore, DoneCountsItemsInPlaceLessHints)
{
    const struct {
        const char* text;
        int hints; // taken with row 0 current
        float score;
    } cases[] = {
        {"A\r\nB\r\nC", 0, 1.0f},
        {"A\r\nB\r\nC", 1, 2.0f / 3},  // the hint counts though the item already was in place
        {"B\r\nA\r\nC", 0, 1.0f}, // without targets the text's order is right
        {"B\r\nA\r\nC\\2,1,3", 0, 1.0f / 3},
        {"C\r\nA\r\nB\\3,1,2", 1, 2.0f / 3},  // C hinted to the end puts all three in place
        {"C\r\nA\r\nB\\3,1,2", 2, 1.0f / 3},
        {"A\r\nB\r\nC\\2,3,1", 2, -1.0f / 3}, // more hints than right items: below zero
        {"A", 0, 1.0f},
        {"A", 1, 0.0f},
        {"A\r\nB\\2,2", 0, 0.5f}, // a repeated target: only one item can be right
    };
    for (const auto& c : cases) {
        ArrangerFixture f(QString::fromUtf8(c.text));
        for (int h = 0; h < c.hints; ++h) {
            f.m.SetItemIndex(-1);
            f.m.SetItemIndex(0);
            f.m.Hint();
        }
        EXPECT_EQ(f.m.HintCount(), c.hints) << c.text;
        EXPECT_FLOAT_EQ(f.m.Done(), c.score) << c.text;
        EXPECT_EQ(f.m.Status(), TExerciseState::esDone) << c.text;
        EXPECT_FLOAT_EQ(f.m.Done(), c.score) << c.text; // computed again, the same
    }
}

TEST(ExerArrangerScore, DoneOnEmptyOrAnsweredGivesZero)
{
    ArrangerFixture empty;
    EXPECT_EQ(empty.m.Done(), 0.0f);
    EXPECT_EQ(empty.m.Status(), TExerciseState::esDoing);

    ArrangerFixture f(QStringLiteral("B\r\nA\\2,1"));
    f.m.Answer();
    EXPECT_EQ(Order(f.m), QStringLiteral("AB"));
    EXPECT_EQ(f.m.Status(), TExerciseState::esAnswered);
    EXPECT_EQ(f.m.Done(), 0.0f);
    EXPECT_EQ(f.m.Status(), TExerciseState::esAnswered);
}

TEST(ExerArrangerScore, AnswerPlacesByTarget)
{
    const struct {
        const char* text;
        QString answered;
    } cases[] = {
        {"C\r\nA\r\nB\\3,1,2", "ABC"},
        {"E\r\nD\r\nC\r\nB\r\nA\\5,4,3,2,1", "ABCDE"},
        {"A\r\nB\r\nC\\2,2,1", "CAB"},     // repeated targets keep their order
        {"A\r\nB\r\nC\\2,2,2", "ABC"},
        {"A\r\nB\r\nC\\0,1", "BAC"},       // items without a target go last, in their order
        {"A\r\nB\\9,9", "AB"},
        {"A\r\nB\r\nC\r\nD\\4,4,1,1", "CDAB"},
    };
    for (const auto& c : cases) {
        ArrangerFixture f(QString::fromUtf8(c.text));
        f.m.Answer();
        EXPECT_EQ(Order(f.m), c.answered) << c.text;
        EXPECT_EQ(f.m.Status(), TExerciseState::esAnswered) << c.text;
    }
    ArrangerFixture empty;
    empty.m.Answer();
    EXPECT_EQ(empty.m.Status(), TExerciseState::esDoing);
}

TEST(ExerArrangerScore, HintMovesTheCurrentItemToItsPlace)
{
    ArrangerFixture f(QStringLiteral("A\r\nB\r\nC\\3,1,2"));
    f.m.Hint(); // no current item: no hint used
    EXPECT_EQ(f.m.HintCount(), 0);
    f.m.SetItemIndex(0);
    f.m.Hint();
    EXPECT_EQ(Order(f.m), QStringLiteral("BCA"));
    EXPECT_EQ(f.m.ItemIndex(), 2);
    EXPECT_TRUE(f.m.GetSelected(2));
    EXPECT_FALSE(f.m.GetSelected(0));
    f.m.SetItemIndex(0);
    f.m.Hint();
    EXPECT_EQ(f.m.HintCount(), 2);
    f.m.SetItemIndex(1);
    f.m.Hint(); // beyond the hints allowed: nothing
    EXPECT_EQ(Order(f.m), QStringLiteral("BCA"));
    EXPECT_EQ(f.m.HintCount(), 2);

    ArrangerFixture lost(QStringLiteral("A\r\nB\\2"));
    lost.m.SetItemIndex(1); // B has no target: it stays, the hint is taken
    lost.m.Hint();
    EXPECT_EQ(Order(lost.m), QStringLiteral("AB"));
    EXPECT_EQ(lost.m.HintCount(), 1);
}

TEST(ExerArrangerScore, ReDoShufflesAndKeepsHints)
{
    ArrangerFixture f(QStringLiteral("A\r\nB\r\nC\r\nD\r\nE"));
    f.m.SetRandomSeed(11);
    f.m.SetItemIndex(0);
    f.m.Hint();
    f.m.Done();
    f.m.ReDo();
    EXPECT_EQ(f.m.Status(), TExerciseState::esDoing);
    EXPECT_EQ(f.m.HintCount(), 1);
    QString order = Order(f.m);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, QStringLiteral("ABCDE"));
}

// ---- picking up and placing ----

TEST(ExerArrangerTaps, Sequences)
{
    const struct {
        std::vector<int> taps; // rows; -1 is below the rows
        QString order;
        int itemIndex;
        int picked; // CurrentDrag afterwards
    } cases[] = {
        {{2, 2, 0}, "CABDE", 0, -1},
        {{0, 0, 4}, "BCDEA", 4, -1},
        {{4, 4, 1}, "AEBCD", 1, -1},
        {{1, 1, 1}, "ABCDE", 1, -1},     // dropped on itself
        {{1, 3}, "ABCDE", 3, -1},        // a tap on another row only selects it
        {{1, 3, 3}, "ABCDE", 3, 3},      // picked up
        {{1, 3, 3, -1}, "ABCDE", -1, -1}, // dropped outside the rows: nothing moves, nothing is current
        {{3, 3, 1, 1, 0, 0, 4}, "ABCED", 4, -1},
        {{-1, -1}, "ABCDE", -1, -1},     // nothing current: a tap outside picks nothing up
    };
    for (const auto& c : cases) {
        ArrangerFixture f(QStringLiteral("A\r\nB\r\nC\r\nD\r\nE"));
        for (int row : c.taps) f.Tap(row);
        EXPECT_EQ(Order(f.m), c.order);
        EXPECT_EQ(f.m.ItemIndex(), c.itemIndex) << c.order.toStdString();
        EXPECT_EQ(f.m.CurrentDrag(), c.picked) << c.order.toStdString();
        EXPECT_EQ(f.m.Arranging(), c.picked >= 0);
        EXPECT_EQ(f.creates - f.hides, c.picked >= 0 ? 1 : 0);
        for (int i = 0; i < f.m.Count(); ++i) // only the current row is selected
            EXPECT_EQ(f.m.GetSelected(i), i == c.itemIndex) << c.order.toStdString() << " row " << i;
    }
}

TEST(ExerArrangerTaps, PickUpShowsTheRowPictureBesideTheList)
{
    ArrangerFixture f(QStringLiteral("A\r\nB\r\nC"));
    f.Tap(1);
    EXPECT_EQ(f.creates, 0);
    f.Tap(1);
    ASSERT_EQ(f.creates, 1);
    EXPECT_FLOAT_EQ(f.dx, 300 - 75);
    EXPECT_FLOAT_EQ(f.dy, 200);
    const float s = f.m.DibCanvas()->ScaleFactor();
    EXPECT_EQ(f.draggerSize, QSize(int(std::nearbyint(300 * s)), int(std::nearbyint(44 * s))));
    f.Tap(0);
    EXPECT_EQ(f.hides, 1);
    EXPECT_EQ(Order(f.m), QStringLiteral("BAC"));
}

TEST(ExerArrangerTaps, NoDraggerNoPickUp)
{
    ArrangerFixture f(QStringLiteral("A\r\nB\r\nC"), false);
    f.Tap(1);
    f.Tap(1);
    EXPECT_EQ(f.m.CurrentDrag(), -1);
    f.Tap(0);
    EXPECT_EQ(Order(f.m), QStringLiteral("ABC"));
    EXPECT_EQ(f.m.ItemIndex(), 0);
}

TEST(ExerArrangerTaps, OnlyDoingTakesPickUps)
{
    ArrangerFixture f(QStringLiteral("A\r\nB\r\nC"));
    f.m.Done();
    f.Tap(1);
    f.Tap(1);
    EXPECT_EQ(f.creates, 0);
    EXPECT_EQ(f.m.ItemIndex(), 1);
}

TEST(ExerArrangerTaps, CommandsDropThePickedItem)
{
    for (int command = 0; command < 4; ++command) {
        ArrangerFixture f(QStringLiteral("A\r\nB\r\nC"));
        f.Tap(2);
        f.Tap(2);
        ASSERT_EQ(f.m.CurrentDrag(), 2);
        switch (command) {
        case 0: f.m.Answer(); break;
        case 1: f.m.ReDo(); break;
        case 2: f.m.Done(); break;
        default: f.m.Hint(); break;
        }
        EXPECT_EQ(f.m.CurrentDrag(), -1) << command;
        EXPECT_FALSE(f.m.Arranging()) << command;
        EXPECT_EQ(f.hides, 1) << command;
    }
}

TEST(ExerArrangerTaps, OtherRowsShowArrowsWhilePicked)
{
    ArrangerFixture f(QStringLiteral("A\r\nB\r\nC"));
    f.Tap(1);
    const QImage before = f.Paint();
    f.Tap(1);
    const QImage picked = f.Paint();
    // The number column (left of the indent) changes on every row: arrows on rows 0 and 2, and
    // nothing on the picked row 1.
    for (int row = 0; row < 3; ++row)
        EXPECT_NE(before.copy(0, row * 44, 30, 44), picked.copy(0, row * 44, 30, 44)) << row;
    EXPECT_EQ(before.copy(30, 0, 270, 132), picked.copy(30, 0, 270, 132)); // the texts stay
    f.Tap(1); // dropped where it was
    EXPECT_EQ(f.Paint(), before);
}

TEST(ExerArrangerTaps, ItemBitmap)
{
    ArrangerFixture f(QStringLiteral("A\r\nB\r\nC"));
    EXPECT_EQ(f.m.CreateItemBitmap(-1), nullptr);
    EXPECT_EQ(f.m.CreateItemBitmap(3), nullptr);
    const auto bm = f.m.CreateItemBitmap(2);
    ASSERT_NE(bm, nullptr);
    const float s = f.m.DibCanvas()->ScaleFactor();
    EXPECT_FLOAT_EQ(float(bm->devicePixelRatio()), s);
    const QRgb number = 0xFF800000; // NumberColor $00000080
    const auto px = [&](float x, float y) { return QPoint(int(x * s), int(y * s)); };
    EXPECT_TRUE(PixelIs(*bm, px(20, 22).x(), px(20, 22).y(), number)); // the triangle's body
    EXPECT_TRUE(PixelIs(*bm, px(2, 2).x(), px(2, 2).y(), 0)); // outside the triangle
    EXPECT_TRUE(PixelIs(*bm, px(28, 2).x(), px(28, 2).y(), number)); // the bar, from 25 on
    EXPECT_TRUE(PixelIs(*bm, px(290, 40).x(), px(290, 40).y(), number));
    EXPECT_FALSE(f.m.SpecialDrawing());
}

} // namespace
} // namespace pimoli
