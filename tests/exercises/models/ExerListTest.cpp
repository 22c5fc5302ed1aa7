// The list model: items and texts, layout, scrolling, selection, sort, search and the row caches.
#include "exercises/models/ExerList.h"

#include "ExModelsTestUtil.h"
#include "database/ODFProcs.h"
#include "exercises/models/DEXCtrls.h"
#include <QPainter>
#include <gtest/gtest.h>
#include <climits>
#include <map>

namespace pimoli {
namespace {

using test::PixelIs;

// Collects the texts in list order, so that a test can compare the whole list in one expectation
// and see both sides when it fails.
QStringList Texts(const TKQZListModel& m)
{
    QStringList out;
    for (int i = 0; i < m.Count(); ++i) out << m.GetItem(i);
    return out;
}

// A 200 x 300 list whose rows are all MinimumHeight (44) high.
struct ListFixture {
    TKQZListModel m{QRectF(0, 0, 200, 300)};
    int refreshes = 0, changes = 0, origins = 0, stops = 0;
    std::map<int, int> renders; // item index -> row renders
    ListFixture()
    {
        // The handlers keep a pointer to this fixture, so it must not be copied or moved: a copy's
        // model would go on counting in the original.
        m.OnRefreshEvent = [this](TObject*) { ++refreshes; };
        m.OnChanged = [this](TObject*) { ++changes; };
        m.OnOriginChanged = [this](TObject*) { ++origins; };
        m.OnStopSwiping = [this](TObject*) { ++stops; };
    }
    // Appends to what is already there and starts the names again at "row 0". The rows are added
    // first and laid out together by the one UpdateControl at the end.
    void Fill(int n)
    {
        for (int i = 0; i < n; ++i) m.AddItem(QStringLiteral("row %1").arg(i), false);
        m.UpdateControl();
    }
    void CountRenders()
    {
        // This handler takes the place of the normal row drawing, so it calls DrawItem itself.
        // Without that call the rows would be counted but stay blank.
        m.OnDrawItem = [this](TObject*, TDibCanvas& c, int32_t idx, TKQZListItem& p, bool sel) {
            ++renders[idx];
            m.DrawItem(c, idx, p, sel);
        };
    }
    // Paints the list at scale 1 with no offset on an image of the view's size, so pixel positions
    // equal view positions.
    QImage Paint()
    {
        QImage img = test::Canvas(200, 300);
        QPainter p(&img);
        m.PaintContent(p, QPointF(0, 0), 1, 1);
        return img;
    }
};

// ---- texts and items ----

TEST(ExerListText, SetterSplitsLinesAndIgnoresBlankText)
{
    // The three kinds of line break all split the text. An empty line becomes an empty item, and a
    // break at the very end adds one more empty item.
    struct Case {
        QString text;
        QStringList items;
    } cases[] = {
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"one", {"one"}},
        {"x\r\n", {"x", ""}},
    };
    for (const Case& c : cases) {
        TKQZListModel m(QRectF(0, 0, 200, 300));
        m.SetText(c.text);
        EXPECT_EQ(Texts(m), c.items) << c.text.toStdString();
        // Reading the text back joins the items with CR LF, whichever breaks came in.
        EXPECT_EQ(m.Text(), c.items.join("\r\n"));
    }
    TKQZListModel m(QRectF(0, 0, 200, 300));
    m.SetText("keep\r\nme");
    m.SetText(" \r\n \t");
    EXPECT_EQ(Texts(m), QStringList({"keep", "me"}));
    // Updates must still be switched on after a text that was ignored.
    EXPECT_TRUE(m.EnableUpdate());
}

TEST(ExerListItems, AddAndInsertDefaults)
{
    TKQZListModel m(QRectF(0, 0, 200, 300));
    m.SetTextColor(0x123456);
    m.SetIndent(40);
    TKQZListItem* a = m.AddItem("a", true);
    // Inserting at 0 pushes "a" to position 1. Unlike an added item, an inserted one takes the
    // list's current text colour, and its number stays 0 until a layout.
    TKQZListItem* b = m.InsertItem("b", 0, true);
    EXPECT_EQ(a->Number, 1);
    EXPECT_EQ(a->Indent, 40);
    EXPECT_EQ(a->TextColor, clListDefault);
    EXPECT_EQ(a->Color, clListDefault);
    EXPECT_TRUE(a->Enabled);
    EXPECT_EQ(b->Number, 0);
    EXPECT_EQ(b->TextColor, 0x123456u);
    // Position 5 lies beyond the two items, so the result is null and nothing is added.
    EXPECT_EQ(m.InsertItem("c", 5, true), nullptr);
    EXPECT_EQ(Texts(m), QStringList({"b", "a"}));
    // EnableUpdated is off: additions stay unmeasured until the next layout.
    EXPECT_EQ(a->Height, 0);
    m.UpdateControl();
    EXPECT_EQ(a->Height, 44);
    // The layout numbers the rows again from their positions: "a" now stands second and changes
    // from 1 to 2.
    EXPECT_EQ(a->Number, 2);
    // From here on an added item is measured at once, so "c" has its 44 without another
    // UpdateControl.
    m.SetEnableUpdated(true);
    TKQZListItem* c = m.AddItemData("c", 7);
    EXPECT_EQ(c->Height, 44);
    EXPECT_EQ(m.GetItemData(2), 7);
}

TEST(ExerListItems, OutOfRangeReadsAndWrites)
{
    ListFixture f;
    f.Fill(2);
    f.m.SetItemIndex(1);
    // Reads outside the list give an empty value of their type: an empty text, 0, null or a null
    // rectangle.
    EXPECT_EQ(f.m.GetItem(5), QString());
    EXPECT_EQ(f.m.GetItemData(-1), 0);
    EXPECT_EQ(f.m.GetItemObject(2), nullptr);
    EXPECT_TRUE(f.m.GetItemRect(3).isNull());
    // Writes with an index outside the list change nothing, neither the count nor the current
    // item.
    f.m.DeleteItem(9);
    f.m.MoveItem(0, 9);
    f.m.SetSelected(4, true);
    EXPECT_EQ(f.m.Count(), 2);
    EXPECT_EQ(f.m.ItemIndex(), 1);
    f.m.MoveItem(0, 1);
    EXPECT_EQ(Texts(f.m), QStringList({"row 1", "row 0"}));
    f.m.DeleteItem(0);
    // After the deletion there is no current item; the selection does not pass to the row that
    // moved up.
    EXPECT_EQ(f.m.ItemIndex(), -1);
    f.m.Clear();
    EXPECT_EQ(f.m.Count(), 0);
    EXPECT_EQ(f.m.MaxHeight(), 0);
}

// ---- layout ----

TEST(ExerListLayout, RowsAndSpacing)
{
    // The height is the rows plus the bottom spacing: 3 * 44 = 132, and 2 * 50 + 6 = 106. The top
    // spacing shifts the first row without adding to it.
    struct Case {
        int top, bottom, minimum, count;
        int firstY, maxHeight;
    } cases[] = {
        {0, 0, 44, 3, 0, 132},
        {10, 0, 44, 3, 10, 132}, // the top spacing is not part of the content height
        {0, 6, 50, 2, 0, 106},
    };
    for (const Case& c : cases) {
        TKQZListModel m(QRectF(0, 0, 200, 300));
        m.SetTopSpacing(c.top);
        m.SetBottomSpacing(c.bottom);
        m.SetMinimumHeight(c.minimum);
        for (int i = 0; i < c.count; ++i) m.AddItem("x", false);
        m.UpdateControl();
        EXPECT_EQ(m.GetListItem(0)->y, c.firstY);
        EXPECT_EQ(m.GetListItem(1)->y, c.firstY + c.minimum);
        EXPECT_EQ(m.MaxHeight(), c.maxHeight);
    }
}

TEST(ExerListLayout, MeasureHandlerAndSeparators)
{
    TKQZListModel m(QRectF(0, 0, 200, 300));
    m.SetMinimumHeight(20);
    // With automatic heights off, the handler below decides the text height. The row adds 4 to it
    // and is then raised to the minimum of 20, so 30 becomes 34.
    m.SetAutoLineHeight(false);
    m.OnMeasureItem = [](TObject*, int32_t idx, TKQZListItem&, int32_t& h) { h = idx == 1 ? 30 : 10; };
    m.AddItem("a", false);
    m.AddItem("b", false);
    m.AddItem("---", false);
    m.UpdateControl();
    EXPECT_EQ(m.GetListItem(0)->Height, 20); // 10 + 4, raised to the minimum
    EXPECT_EQ(m.GetListItem(1)->Height, 34);
    EXPECT_EQ(m.GetListItem(1)->TextHeight, 30);
    EXPECT_EQ(m.GetListItem(2)->Height, 8); // no minimum for a measured separator
    // With automatic heights the separator is measured like text.
    m.SetAutoLineHeight(true);
    m.UpdateControl();
    // The separator's fixed 8 is gone; it is now as tall as the plain text row at the top.
    EXPECT_EQ(m.GetListItem(2)->Height, m.GetListItem(0)->Height);
    EXPECT_GT(m.GetListItem(2)->Height, 8);
}

TEST(ExerListLayout, AbsurdSizesStayBounded)
{
    ListFixture f;
    // Plain 32-bit sums of these settings would overflow at the first row, so the layout has to
    // limit them.
    f.m.SetMinimumHeight(INT32_MAX);
    f.m.SetTopSpacing(INT32_MAX);
    f.m.SetBottomSpacing(INT32_MAX);
    f.m.SetIndent(INT32_MAX);
    f.Fill(3);
    const TKQZListItem& last = *f.m.GetListItem(2);
    EXPECT_GT(last.y, 0);
    EXPECT_GT(int64_t(last.y) + last.Height, last.y) << "a row's bottom edge is representable";
    // The content height stops at the largest 32-bit value and does not wrap round to a negative
    // one.
    EXPECT_EQ(f.m.MaxHeight(), INT32_MAX);
    f.m.SetOrgY(1e12f);
    // The last origin is the content height less the view's 300. It is compared as a double, since
    // a float cannot hold this value exactly.
    EXPECT_EQ(f.m.Origin().y(), double(INT32_MAX) - 300);
    const QImage img = f.Paint(); // rows no canvas could hold are not painted
    EXPECT_EQ(qAlpha(img.pixel(100, 100)), 0);
    // The opposite extreme: a negative minimum does not make rows negative, because the text still
    // gives them a height, while a negative top spacing does move the first row above zero.
    f.m.SetMinimumHeight(-5);
    f.m.SetTopSpacing(INT32_MIN);
    f.m.UpdateControl();
    EXPECT_LT(f.m.GetListItem(0)->y, 0);
    EXPECT_GT(f.m.GetListItem(0)->Height, 0);
}

TEST(ExerListLayout, ColumnSettingsAreClamped)
{
    // Widths are held to 0 to 400 and spacings to 0 to 50; the last case lies inside both ranges
    // and passes unchanged.
    struct Case {
        int width, spacing;
        int expectWidth, expectSpacing;
    } cases[] = {{500, 80, 400, 50}, {-3, -1, 0, 0}, {120, 10, 120, 10}};
    for (const Case& c : cases) {
        TKQZListModel m(QRectF(0, 0, 600, 300));
        m.SetColumnWidth(c.width);
        m.SetColumnSpacing(c.spacing);
        EXPECT_EQ(m.ColumnWidth(), c.expectWidth);
        EXPECT_EQ(m.ColumnSpacing(), c.expectSpacing);
    }
}

TEST(ExerListLayout, ColumnsBreakAtTheViewHeight)
{
    // Two rows take 88 of the 100 and a third would reach 132, so the items fall into columns as 0
    // and 1, 2 and 3, and 4.
    TKQZListModel m(QRectF(0, 0, 600, 100));
    int columnEvents = 0;
    m.OnColumnChanged = [&](TObject*) { ++columnEvents; };
    m.SetColumnWidth(100);
    m.SetColumnSpacing(10);
    for (int i = 0; i < 5; ++i) m.AddItem("x", false); // 44 high: two per column
    m.UpdateControl();
    ASSERT_EQ(m.ColumnCount(), 3);
    EXPECT_EQ(m.Column(1)->startIndex, 2);
    EXPECT_EQ(m.Column(1)->endIndex, 3);
    // Columns stand 100 + 10 apart, so column 2 begins at 220. The total width counts the spacing
    // after the last column too: 3 * 110 = 330.
    EXPECT_EQ(m.Column(2)->position, 220);
    EXPECT_EQ(m.GetListItem(3)->x, 110);
    EXPECT_EQ(m.GetListItem(3)->y, 44);
    EXPECT_EQ(m.MaxWidth(), 330);
    EXPECT_GE(columnEvents, 1);
    // A first item taller than the view leaves column 0 empty.
    m.SetMinimumHeight(150);
    m.UpdateControl();
    // An end index of -1 marks the empty column. Item 0 then stands in column 1, which begins at
    // 110.
    EXPECT_EQ(m.Column(0)->endIndex, -1);
    EXPECT_EQ(m.GetItemRect(0).left(), 110);
}

// ---- scrolling ----

TEST(ExerListScroll, OriginIsClampedAndStopsAtTheEnds)
{
    ListFixture f;
    f.Fill(10); // 440 high in a 300 high view
    // Filling the list may already have raised these events, so the counters start again from
    // zero.
    f.stops = f.origins = 0;
    // The origin can go as far as 440 - 300 = 140. A move raises the origin event, even when it is
    // cut short at the end as with 1000. A request that leaves the origin where it is, such as -5
    // at the top or 139.6 at the bottom, raises the stop event instead.
    struct Step {
        float value;
        double origin;
        int origins, stops;
    } steps[] = {
        {-5, 0, 0, 1}, {50, 50, 1, 1}, {1000, 140, 2, 1}, {139.6f, 140, 2, 2}, {0, 0, 3, 2},
    };
    for (const Step& s : steps) {
        f.m.SetOrgY(s.value);
        EXPECT_EQ(f.m.Origin().y(), s.origin) << s.value;
        EXPECT_EQ(f.origins, s.origins) << s.value;
        EXPECT_EQ(f.stops, s.stops) << s.value;
    }
    // The result tells whether the list moved. Going from 0 to 16 succeeds, while the same step
    // from 140 has nowhere to go.
    EXPECT_TRUE(f.m.ChangeOrigin(16));
    EXPECT_EQ(f.m.GetItemAt(10, 0), 0);
    EXPECT_EQ(f.m.GetItemAt(10, 29), 1); // row 1 starts at 44 - 16
    EXPECT_EQ(f.m.GetItemAt(200, 29), -1); // right edge excluded
    f.m.SetOrgY(140);
    EXPECT_FALSE(f.m.ChangeOrigin(16));
}

TEST(ExerListScroll, ScrollbarReportsRange)
{
    ListFixture f;
    // The starting values are ones the first report must change, so a handler that is not called
    // fails the checks below.
    int max = -1, pos = -1;
    bool visible = true;
    f.m.OnScrollbarUpdate = [&](TObject*, int AMax, int APos, bool AVisible) {
        max = AMax;
        pos = APos;
        visible = AVisible;
    };
    f.Fill(3);
    EXPECT_EQ(max, 0);
    EXPECT_FALSE(visible);
    // Seven more rows make ten, so the range becomes 440 - 300 = 140 and the bar appears.
    f.Fill(7);
    f.m.SetOrgY(30);
    f.m.UpdateScrollbar();
    EXPECT_EQ(max, 140);
    EXPECT_EQ(pos, 30);
    EXPECT_TRUE(visible);
}

// ---- selection ----

TEST(ExerListSelection, CurrentItemAndDisabledItems)
{
    ListFixture f;
    f.Fill(10);
    f.m.GetListItem(3)->Enabled = false;
    f.m.SetItemIndex(2);
    EXPECT_EQ(f.changes, 1);
    EXPECT_TRUE(f.m.GetSelected(2));
    // Choosing the current item again raises no change event, so the counter stays at 1.
    f.m.SetItemIndex(2);
    EXPECT_EQ(f.changes, 1);
    f.m.SetItemIndex(3); // disabled: the selection clears, the current item stays
    EXPECT_EQ(f.m.ItemIndex(), 2);
    EXPECT_EQ(f.m.SelCount(), 0);
    EXPECT_EQ(f.changes, 1);
    f.m.SetItemIndex(50);
    EXPECT_EQ(f.m.ItemIndex(), 2);
    // Row 9 ends at 440, so the view moves just far enough to show its bottom edge: 440 - 300 =
    // 140.
    f.m.SetItemIndex(9); // brought into view at the bottom
    EXPECT_EQ(f.m.Origin().y(), 140);
    f.m.SetItemIndex(0);
    EXPECT_EQ(f.m.Origin().y(), 0);
    // A negative index clears the current item and is stored as -1, whereas one past the end is
    // ignored.
    f.m.SetItemIndex(-7);
    EXPECT_EQ(f.m.ItemIndex(), -1);
}

TEST(ExerListSelection, MultipleSelectionByShiftAndCtrl)
{
    ListFixture f;
    f.Fill(8);
    f.m.SetMultiSelect(true);
    f.m.GetListItem(4)->Enabled = false;
    // The height is 5 units into row 2. This tap sets the current item, from which the Shift tap
    // then extends.
    f.m.DoTapped({}, 10, 2 * 44 + 5);
    f.m.DoTapped(Qt::ShiftModifier, 10, 5 * 44 + 5);
    EXPECT_EQ(f.m.ItemIndex(), 2);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f.m.GetSelected(i), i >= 2 && i <= 5 && i != 4) << i;
    // Control switches a single row and leaves the others alone; Meta does the same, so the next
    // tap turns row 3 on again.
    f.m.DoTapped(Qt::ControlModifier, 10, 3 * 44 + 5);
    EXPECT_FALSE(f.m.GetSelected(3));
    f.m.DoTapped(Qt::MetaModifier, 10, 3 * 44 + 5);
    EXPECT_TRUE(f.m.GetSelected(3));
    // The height works out as 6 * 44 + 5, which is row 6 and still inside the 300 high view. With
    // both keys the range is added, so earlier selections remain.
    f.m.DoTapped(Qt::ControlModifier | Qt::ShiftModifier, 10, 7 * 44 + 5 - 44);
    EXPECT_TRUE(f.m.GetSelected(6));
    EXPECT_TRUE(f.m.GetSelected(3));
    f.m.DoTapped({}, 10, 4 * 44 + 5); // a disabled row takes no tap
    EXPECT_EQ(f.m.ItemIndex(), 2);
    f.m.ClearSelection();
    EXPECT_EQ(f.m.SelCount(), 0);
}

TEST(ExerListSelection, KeyboardMovesSkipDisabledItems)
{
    ListFixture f;
    f.Fill(5);
    f.m.GetListItem(0)->Enabled = false;
    f.m.GetListItem(2)->Enabled = false;
    f.m.GetListItem(4)->Enabled = false;
    // Rows 1 and 3 are the ones that can be chosen. A move with no enabled row left in its
    // direction stays put, and End and Home settle on the nearest enabled row, 3 and 1, not on the
    // disabled 4 and 0.
    struct Step {
        void (TKQZListModel::*move)();
        int expect;
    } steps[] = {
        {&TKQZListModel::MoveDownItem, 1}, {&TKQZListModel::MoveDownItem, 3}, {&TKQZListModel::MoveDownItem, 3},
        {&TKQZListModel::MoveUpItem, 1},   {&TKQZListModel::MoveUpItem, 1},   {&TKQZListModel::MoveEndItem, 3},
        {&TKQZListModel::MoveHomeItem, 1},
    };
    for (const Step& s : steps) {
        (f.m.*s.move)();
        EXPECT_EQ(f.m.ItemIndex(), s.expect);
    }
    TKQZListModel empty(QRectF(0, 0, 100, 100));
    empty.MoveDownItem();
    empty.MoveEndItem();
    // In an empty list the moves find nothing and leave no current item.
    EXPECT_EQ(empty.ItemIndex(), -1);
}

// ---- sort and search ----

TEST(ExerListSort, AutoSortOrders)
{
    // Capitals sort with their small letters, so "A" comes before "b", but the original spelling
    // is kept in the result.
    struct Case {
        QStringList in, out;
    } cases[] = {
        {{"b", "A", "c"}, {"A", "b", "c"}},
        {{"ab", "B", "a"}, {"a", "ab", "B"}}, // a prefix comes first
        {{"z"}, {"z"}},
        {{"ă", "a", "b"}, {"a", "b", "ă"}}, // only A..Z fold; other letters sort by code
        {{"5", "3", "9", "1", "7", "2"}, {"1", "2", "3", "5", "7", "9"}},
    };
    for (const Case& c : cases) {
        TKQZListModel m(QRectF(0, 0, 200, 300));
        m.SetText(c.in.join("\n"));
        m.AutoSort();
        EXPECT_EQ(Texts(m), c.out) << c.in.join(",").toStdString();
    }
}

TEST(ExerListSort, SwappedItemsLoseSelectionAndKeepEnabledByPosition)
{
    TKQZListModel m(QRectF(0, 0, 200, 300));
    m.SetText("b\nA\nc");
    // Enabled is set on position 1 and Data on the item "b" at position 0, so the sort can show
    // which of the two travels with the text.
    m.GetListItem(1)->Enabled = false;
    m.GetListItem(0)->Data = 42;
    m.SetItemIndex(0);
    m.AutoSort();
    EXPECT_EQ(Texts(m), QStringList({"A", "b", "c"}));
    // Position 1 stays disabled although it now holds "b", while the 42 has moved there along with
    // "b".
    EXPECT_FALSE(m.GetListItem(1)->Enabled);
    EXPECT_EQ(m.GetItemData(1), 42);
    EXPECT_EQ(m.SelCount(), 0);
    // Passing the two texts in reverse order turns the comparison round and sorts downwards.
    m.Sort([](const QString& a, const QString& b) { return CompareTextAZ(b, a); });
    EXPECT_EQ(Texts(m), QStringList({"c", "b", "A"}));
}

TEST(ExerListSearch, ExactAndPrefix)
{
    TKQZListModel m(QRectF(0, 0, 200, 300));
    // Searching before any text is set covers the empty list.
    EXPECT_EQ(m.IndexOf("a"), -1);
    EXPECT_EQ(m.SeekNear("a"), -1);
    m.SetText("Mèo\nCon chó\nmèo con\n~Babc\nĐá");
    // Exact wants the whole text and prefix the first item that begins with it. "ab" finds item 3
    // once special text is on, because the leading "~B" is then passed over. An empty text matches
    // no item exactly but is a prefix of the first.
    struct Case {
        bool specialText;
        QString text;
        int exact, prefix;
    } cases[] = {
        {false, "MÈO", -1, -1}, // only A..Z fold
        {false, "mèo", 0, 0},
        {false, "con", -1, 1},
        {false, "mèo c", -1, 2},
        {false, "ab", -1, -1},
        {true, "ab", -1, 3},
        {false, "đá", -1, -1},
        {false, "Đá", 4, 4},
        {false, "", -1, 0},
    };
    for (const Case& c : cases) {
        m.SetUseSpecText(c.specialText);
        EXPECT_EQ(m.IndexOf(c.text), c.exact) << c.text.toStdString();
        EXPECT_EQ(m.SeekNear(c.text), c.prefix) << c.text.toStdString();
    }
}

TEST(ExerListSearch, ScrollSeekNearBringsAFarRowToTheTop)
{
    ListFixture f;
    f.Fill(20);
    // Row 12 begins at 528, below the furthest origin of 880 - 300 = 580, so it can be brought
    // right to the top.
    EXPECT_EQ(f.m.ScrollSeekNear("row 12"), 12);
    EXPECT_EQ(f.m.Origin().y(), 12 * 44);
    EXPECT_EQ(f.m.ScrollSeekNear("row 1"), 1); // its content position lies in the view: no scroll
    EXPECT_EQ(f.m.Origin().y(), 12 * 44);
}

// ---- caches and drawing ----

TEST(ExerListCache, EachVisibleRowRendersOnce)
{
    ListFixture f;
    f.CountRenders();
    f.Fill(1000);
    f.Paint();
    // The second paint must come from the caches; the counts of 1 below depend on it.
    f.Paint();
    ASSERT_EQ(f.renders.size(), 7u); // rows 0..6 reach into the 300 high view
    for (const auto& [idx, n] : f.renders) EXPECT_EQ(n, 1) << idx;
    // This puts the origin at 22010. Row 500 begins at 22000 and is cut at the top, and row 507
    // begins at 22308, two units above the bottom edge, so eight rows are painted.
    f.m.SetOrgY(44 * 500 + 10);
    f.Paint();
    EXPECT_EQ(f.renders.count(499), 0u);
    EXPECT_EQ(f.renders[500], 1);
    EXPECT_EQ(f.renders[507], 1); // reaches past the bottom: the last one painted
    EXPECT_EQ(f.renders.count(508), 0u);
    // A selection change re-renders the rows whose flag changed, nothing else.
    f.renders.clear();
    f.m.SetItemIndex(502);
    f.Paint();
    EXPECT_EQ(f.renders.size(), 1u);
    EXPECT_EQ(f.renders[502], 1);
    f.m.SetItemIndex(503);
    // No paint comes before these checks: the change itself renders the row that loses the
    // selection and the one that gains it.
    EXPECT_EQ(f.renders[502], 2);
    EXPECT_EQ(f.renders[503], 1);
    // A layout clears every cache.
    f.m.UpdateControl();
    // Cleared after the layout, so the count covers the paint alone.
    f.renders.clear();
    f.Paint();
    EXPECT_EQ(f.renders.size(), 8u);
}

TEST(ExerListCache, ColumnsRenderOnceAndRedrawOneRow)
{
    TKQZListModel m(QRectF(0, 0, 300, 100));
    std::map<int, int> renders;
    m.OnDrawItem = [&](TObject*, TDibCanvas& c, int32_t idx, TKQZListItem& p, bool sel) {
        ++renders[idx];
        m.DrawItem(c, idx, p, sel);
    };
    // Five columns of two rows result, beginning at 0, 110, 220 and so on. The fourth would start
    // at 330, outside the 300 wide view, and is not rendered.
    m.SetColumnWidth(100);
    for (int i = 0; i < 10; ++i) m.AddItem("x", false);
    m.UpdateControl();
    QImage img = test::Canvas(300, 100);
    {
        // The painter lives in a block of its own, so it has let go of the image before the image
        // is read or cleared.
        QPainter p(&img);
        m.PaintContent(p, {}, 1, 1);
        m.PaintContent(p, {}, 1, 1);
    }
    EXPECT_EQ(renders.size(), 6u); // three columns of two rows reach into the view
    for (const auto& [idx, n] : renders) EXPECT_EQ(n, 1) << idx;
    m.SetItemIndex(3);
    EXPECT_EQ(renders[3], 2);
    // Row 2 shares a column with row 3 but is not drawn again, so the cached column is updated one
    // row at a time.
    EXPECT_EQ(renders[2], 1);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        m.PaintContent(p, {}, 1, 1);
    }
    const QRgb bar = qRgb(0x00, 0x6C, 0xCB); // HighlightBarColor $00CB6C00
    // Item 3 is the second row of column 1, so its bar is looked for at 110 across and 44 down.
    // The row above it must not show the bar.
    EXPECT_TRUE(PixelIs(img, 110 + 90, 44 + 20, bar));
    EXPECT_FALSE(PixelIs(img, 110 + 90, 20, bar));
}

TEST(ExerListDraw, RowsShowBarsBackgroundsAndLines)
{
    ListFixture f;
    // The three rows cover one state each: selected, empty with a background of its own, and
    // plain. They begin at 0, 44 and 88, so 43 is the last pixel of a row.
    f.m.SetShowNumber(false);
    f.m.AddItem("a", false);
    f.m.AddItem("", false);
    f.m.AddItem("c", false);
    f.m.GetListItem(1)->Color = 0x0000FF; // red
    f.m.UpdateControl();
    f.m.SetItemIndex(0);
    const QImage img = f.Paint();
    const QRgb bar = qRgb(0x00, 0x6C, 0xCB);
    const QRgb line = qRgb(0xB0, 0xDA, 0xF2); // 15915696 = $F2DAB0
    EXPECT_TRUE(PixelIs(img, 190, 20, bar));
    EXPECT_TRUE(PixelIs(img, 190, 43, line));    // under the first row
    EXPECT_TRUE(PixelIs(img, 190, 44 + 43, qRgb(255, 0, 0))); // the empty row: background only, no line
    EXPECT_TRUE(PixelIs(img, 190, 88 + 20, 0)); // no background of its own
    EXPECT_FALSE(PixelIs(img, 190, 88 + 43, line)); // the last row has no line
}

TEST(ExerListDraw, DisabledRowsPaintAtTheDisableOpacity)
{
    ListFixture f;
    f.Fill(2);
    f.m.SetDisableOpacity(0.5f);
    // Both rows get a background, because a row without one is transparent at the pixels read and
    // would not show the opacity.
    f.m.GetListItem(0)->Color = 0x0000FF;
    f.m.GetListItem(1)->Color = 0x0000FF;
    f.m.GetListItem(1)->Enabled = false;
    const QImage img = f.Paint();
    EXPECT_EQ(qAlpha(img.pixel(190, 10)), 255);
    // Half of 255 is about 128, with 2 allowed for rounding.
    EXPECT_NEAR(qAlpha(img.pixel(190, 54)), 128, 2);
}

TEST(ExerListDraw, SeparatorDrawsAMiddleLine)
{
    ListFixture f;
    f.m.SetShowNumber(false);
    // Row lines are off, so the line found in the middle can only belong to the separator.
    f.m.SetShowLines(false);
    f.m.AddItem("---", false);
    f.m.AddItem("x", false);
    f.m.UpdateControl();
    const int h = f.m.GetListItem(0)->Height;
    const QImage img = f.Paint();
    EXPECT_EQ(qAlpha(img.pixel(100, h / 2 - 1)), 255);
    EXPECT_EQ(qAlpha(img.pixel(100, h / 2 - 4)), 0);
    EXPECT_EQ(qAlpha(img.pixel(1, h / 2 - 1)), 0); // the line starts 2 in
}

TEST(ExerListDraw, NumbersAreDrawnInTheIndent)
{
    ListFixture f;
    f.m.AddItem("", false);
    f.m.AddItem("b", false);
    f.m.UpdateControl();
    QImage img = f.Paint();
    // The image is captured by reference, so the later call counts in the repainted picture. The
    // 22 columns lie within the indent of 30, to the left of the text.
    const auto inked = [&](int top) {
        int n = 0;
        for (int y = top; y < top + 44; ++y)
            for (int x = 0; x < 22; ++x) n += qAlpha(img.pixel(x, y)) > 0;
        return n;
    };
    EXPECT_EQ(inked(0), 0); // an empty row shows no number
    EXPECT_GT(inked(44), 0);
    f.m.SetShowNumber(false);
    f.m.UpdateControl();
    img = f.Paint();
    EXPECT_EQ(inked(44), 0);
}

TEST(ExerListDraw, LeadingAndTrailingIcons)
{
    ListFixture f;
    TDEXImage icons;
    icons.AssignDib(test::DibOf(test::StripImage(3, 10, 10)).get());
    // The strip is cut into three frames, each 10 wide at scale 1, which the width check below
    // confirms.
    icons.SetCount(3);
    icons.SetScale(1);
    f.m.SetShowLines(false);
    // With automatic numbering on, the layout would replace the numbers 3 and 0 that choose the
    // icons.
    f.m.SetAutoNumbering(false);
    f.m.SetIcons(&icons);
    f.m.SetTrailIcons(&icons);
    f.m.AddItem("a", false)->Number = 3;
    TKQZListItem* b = f.m.AddItem("b", false);
    b->Number = 0;
    b->TrailIconIndex = 1;
    f.m.UpdateControl();
    ASSERT_EQ(icons.Width(), 10);
    const QImage img = f.Paint();
    // Frame Number - 1 left of the text: Indent 30 - margin 4 - width 10.
    int x0 = -1, y0 = -1;
    // Finds the first blue pixel from the top; the test on x0 ends the outer loop, as the break
    // leaves just the inner one.
    for (int y = 0; y < 44 && x0 < 0; ++y)
        for (int x = 0; x < 30; ++x)
            if (PixelIs(img, x, y, test::Blue)) {
                x0 = x, y0 = y;
                break;
            }
    EXPECT_EQ(x0, 16);
    EXPECT_GE(y0, 0);
    // The icon covers columns 16 to 25, so this is its last column.
    EXPECT_TRUE(PixelIs(img, 25, y0 + 5, test::Blue));
    // Number 0: no icon; the trailing frame 1 sits 4 in from the right edge, centred on the row.
    for (int x = 0; x < 30; ++x) EXPECT_EQ(qAlpha(img.pixel(x, 44 + 22)), 0) << x;
    EXPECT_TRUE(PixelIs(img, 186, 44 + 22, test::Green));
    // The trailing icon covers columns 186 to 195, and its top row is (44 - 10) / 2 = 17 into the
    // row. Both checks together fix its corners.
    EXPECT_TRUE(PixelIs(img, 195, 44 + 17, test::Green));
    EXPECT_EQ(qAlpha(img.pixel(197, 44 + 22)), 0);
}

TEST(ExerListDraw, NumberHandlerMayTakeOver)
{
    ListFixture f;
    int asked = 0;
    f.m.OnDrawNumber = [&](TObject*, TDibCanvas& c, TKQZListItem& p, bool& handled) {
        ++asked;
        // The first row is drawn here and marked as handled. The second row leaves the flag alone,
        // so the list draws its number itself.
        if (p.Number == 1) {
            c.FillRect(QRectF(0, p.y, 10, 10), 0x0000FF, 1);
            handled = true;
        }
    };
    f.m.AddItem("a", false);
    f.m.AddItem("b", false);
    f.m.UpdateControl();
    const QImage img = f.Paint();
    // The handler is asked once for each row, including the one it leaves to the list.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(PixelIs(img, 5, 5, qRgb(255, 0, 0)));
    const auto inked = [&](int top) {
        int n = 0;
        // Counting starts at column 11, to the right of the handler's 10 wide square, so any ink
        // found would be a number drawn by the list.
        for (int y = top; y < top + 40; ++y) // above the row's bottom line
            for (int x = 11; x < 22; ++x) n += qAlpha(img.pixel(x, y)) > 0;
        return n;
    };
    EXPECT_EQ(inked(0), 0) << "handled: no number of its own";
    EXPECT_GT(inked(44), 0);
}

TEST(ExerListDraw, ColumnGapsGetLines)
{
    TKQZListModel m(QRectF(0, 0, 300, 100));
    m.SetShowNumber(false);
    m.SetColumnWidth(100);
    m.SetColumnSpacing(20);
    // Empty texts leave no ink of their own. Six rows at two per column give three columns and two
    // gaps, from 100 to 120 and from 220 to 240.
    for (int i = 0; i < 6; ++i) m.AddItem("", false);
    m.UpdateControl();
    QImage img = test::Canvas(300, 100);
    {
        QPainter p(&img);
        m.PaintContent(p, {}, 1, 1);
    }
    const QRgb line = qRgb(0xB0, 0xDA, 0xF2);
    EXPECT_TRUE(PixelIs(img, 109, 50, line)); // 100 + 20 / 2 - 0.5
    EXPECT_TRUE(PixelIs(img, 229, 50, line));
    // Still inside the gap but away from its middle, so the gap is not simply filled.
    EXPECT_EQ(qAlpha(img.pixel(105, 50)), 0);
    // Switching the lines off needs no new layout; the next paint already leaves them out.
    m.SetColumnLines(false);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        m.PaintContent(p, {}, 1, 1);
    }
    EXPECT_EQ(qAlpha(img.pixel(109, 50)), 0);
    // Three columns of 120 in a 300 wide view scroll sideways by at most 60.
    EXPECT_TRUE(m.ChangeOrigin(120));
    // With columns the step moves the list sideways. The content is 3 * 120 = 360 wide, so a step
    // of 120 is cut to 360 - 300 = 60, and the vertical origin stays at 0.
    EXPECT_EQ(m.Origin().x(), 60);
    EXPECT_EQ(m.Origin().y(), 0);
}

} // namespace
} // namespace pimoli
