// Document marks and the page table: range services, edits with unsigned indexes, the stored
// block and the change event.
#include "document/model/FEMarks.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace pimoli {
namespace {

// Tests of the mark table and the page table. Marks are unsigned index ranges with both ends
// included; the cases set, find, remove, shift and store them, mostly through a fixture whose
// handler counts change events. SetMarkAt, LoadFrom and Delete of a listed mark raise one event a
// call, while RemoveAt and UpdateAt raise none. Fill writes to the list directly, so that the
// count reflects the calls under test. The page table is checked without the fixture.
struct Range { uint32_t start, end; };

std::vector<std::pair<uint32_t, uint32_t>> Ranges(const TDocumentMarks& Marks)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& m : Marks.List) out.emplace_back(m->Info.miStart, m->Info.miEnd);
    return out;
}

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

class MarksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Marks.SetOnChanged([this](TObject* Sender) {
            EXPECT_EQ(Sender, &Marks);
            ++Changes;
        });
    }
    void Fill(std::initializer_list<Range> List)
    {
        for (Range r : List) Marks.List.push_back(std::make_unique<TDocumentMarkItem>(r.start, r.end));
    }
    TDocumentMarks Marks;
    int Changes = 0;
};

TEST_F(MarksTest, SetMarkAtOrdersItsEndsAndReplacesWhatItMeets)
{
    Marks.SetMarkAt(9, 3);
    EXPECT_EQ(Ranges(Marks), (Pairs{{3, 9}}));
    EXPECT_EQ(Changes, 1);
    Marks.Clear();
    Fill({{0, 3}, {4, 6}, {8, 20}});
    Marks.SetMarkAt(5, 9);
    EXPECT_EQ(Ranges(Marks), (Pairs{{0, 3}, {5, 9}}));
    // One more event for Clear, Fill and SetMarkAt together, though 4..6 and 8..20 were both
    // replaced.
    EXPECT_EQ(Changes, 2);
}

TEST_F(MarksTest, LookupsAndRemoval)
{
    Fill({{2, 30}, {5, 8}});
    EXPECT_EQ(Marks.MarkAt(6), Marks.GetItems(0)); // the one added first
    EXPECT_EQ(Marks.MarkAt(30), Marks.GetItems(0));
    EXPECT_EQ(Marks.MarkAt(31), nullptr);
    Marks.RemoveAt(10, 12); // neither end inside
    EXPECT_EQ(Marks.Count(), 2);
    // 30 lies inside the range and 8 on its edge, so both marks go.
    Marks.RemoveAt(8, 40);
    EXPECT_EQ(Ranges(Marks), Pairs{});
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Marks.GetItems(-1), nullptr);
    EXPECT_EQ(Marks.GetItems(0), nullptr);
}

TEST_F(MarksTest, DeleteRaisesChangedOnlyForAMarkOfTheList)
{
    Fill({{1, 2}, {3, 4}});
    // Same range as the first mark but another object: Delete goes by identity, not by value.
    TDocumentMarkItem stranger(1, 2);
    Marks.Delete(&stranger);
    EXPECT_EQ(Changes, 0);
    Marks.Delete(Marks.GetItems(0));
    EXPECT_EQ(Ranges(Marks), (Pairs{{3, 4}}));
    EXPECT_EQ(Changes, 1);
}

TEST_F(MarksTest, UpdateAtTable)
{
    struct Case { Range before; uint32_t idx; int32_t delta; bool kept; Range after; };
    // With a negative delta a start among the removed indexes moves to idx and an end to idx - 1.
    // For 3..4 with idx 0 that end would be -1, which wraps to UINT32_MAX and would leave a mark
    // of 0..UINT32_MAX, so the mark is dropped instead. 0..4 loses the indexes 0 and 1 and becomes
    // 0..2.
    const Case cases[] = {
        {{10, 15}, 10, 3, true, {10, 18}},
        {{10, 15}, 16, 3, true, {10, 15}},
        {{16, 20}, 10, 3, true, {19, 23}},
        {{10, 20}, 8, -5, true, {8, 15}},
        {{5, 12}, 8, -10, true, {5, 7}},
        {{3, 4}, 0, -10, false, {}},   // both ends before index 0 would wrap: dropped
        {{0, 4}, 0, -2, true, {0, 2}},
        {{7, 7}, 100, 1, false, {}},   // a single index goes at the next edit
        {{UINT32_MAX - 1, UINT32_MAX}, 0, 5, false, {}}, // both ends held at the top meet there
    };
    for (const Case& c : cases) {
        TDocumentMarks marks;
        marks.List.push_back(std::make_unique<TDocumentMarkItem>(c.before.start, c.before.end));
        marks.UpdateAt(c.idx, c.delta);
        ASSERT_EQ(marks.Count(), c.kept ? 1 : 0) << c.before.start << ".." << c.before.end << " @" << c.idx;
        if (c.kept) {
            EXPECT_EQ(Ranges(marks), (Pairs{{c.after.start, c.after.end}})) << c.before.start;
        }
    }
    // Indexes 2 and 3 go: 1..5 becomes 1..3, 2..3 becomes 2..1 and is dropped, 6..9 becomes 4..7.
    Fill({{1, 5}, {2, 3}, {6, 9}});
    Marks.UpdateAt(2, -2);
    EXPECT_EQ(Ranges(Marks), (Pairs{{1, 3}, {4, 7}}));
    EXPECT_EQ(Changes, 0);
}

TEST_F(MarksTest, StoredBlock)
{
    EXPECT_EQ(Marks.DataSize(), 0);
    Fill({{1, 0x01020304}, {7, 9}});
    const QByteArray b = Marks.SaveToBytes();
    // A 2-byte count and 8 bytes a mark: 2 + 2 * 8.
    ASSERT_EQ(b.size(), 18);
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData());
    EXPECT_EQ(qFromLittleEndian<uint16_t>(p), 2);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(p + 2), 1u);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(p + 6), 0x01020304u);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(p + 10), 7u);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(p + 14), 9u);

    TDocumentMarks back;
    int changes = 0;
    back.SetOnChanged([&](TObject*) { ++changes; });
    back.List.push_back(std::make_unique<TDocumentMarkItem>(50, 60));
    EXPECT_EQ(back.LoadFrom(p, 18, 0), 18);
    EXPECT_EQ(Ranges(back), (Pairs{{50, 60}, {1, 0x01020304}, {7, 9}}));
    // One event for the load, not one for each mark added.
    EXPECT_EQ(changes, 1);
    // From n = 10 on the first mark is whole, but a cut block adds nothing and raises no event.
    for (size_t n = 0; n < 18; ++n) {
        TDocumentMarks cut;
        cut.SetOnChanged([&](TObject*) { ++changes; });
        EXPECT_EQ(cut.LoadFrom(p, n, 0), -1) << n;
        EXPECT_EQ(cut.Count(), 0) << n;
    }
    EXPECT_EQ(changes, 1);
    QByteArray hostile(10, '\0');
    // The count asks for 2 + 65535 * 8 = 524282 bytes where the block has 10.
    qToLittleEndian<uint16_t>(0xFFFF, hostile.data());
    EXPECT_EQ(back.LoadFrom(reinterpret_cast<const uint8_t*>(hostile.constData()), 10, 0), -1);
}

TEST(EditorPages, PagesAreKeptInOrder)
{
    TEditorPages pages(nullptr);
    pages.Add(std::make_unique<TPageItem>(0, 0));
    pages.Add(std::make_unique<TPageItem>(40, 1200));
    pages.Add(std::make_unique<TPageItem>(65535, 90000));
    ASSERT_EQ(pages.Count(), 3);
    EXPECT_EQ(pages.GetItems(1)->AtLine, 40);
    EXPECT_EQ(pages.GetItems(1)->Index, 1200u);
    EXPECT_EQ(pages.GetItems(-1), nullptr);
    EXPECT_EQ(pages.GetItems(3), nullptr);
    pages.Delete(1);
    pages.Delete(7);
    ASSERT_EQ(pages.Count(), 2);
    EXPECT_EQ(pages.GetItems(1)->AtLine, 65535);
    pages.Clear();
    EXPECT_EQ(pages.Count(), 0);
}

} // namespace
} // namespace pimoli
