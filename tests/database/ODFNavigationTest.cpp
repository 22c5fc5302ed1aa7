// Moving through the filter and the index, keeping them right across inserts, appends and
// removals, the open-file slots and sharing.
#include "DatabaseFixtures.h"
#include "database/ODFProcs.h"

namespace pimoli::test {
namespace {

// Checks how a data file object moves through its records when a filter and an index sit between
// the caller's position and the record number. A view position goes first through the filter, if
// one is in use, then through the index, and the result is a record of the file. The cases then
// insert, append and remove records and walk the view again to see that both layers still lead to
// the right names. The later ones open several objects on one file to check cached pages, slot
// numbers and sharing modes. Each case starts from a fresh five-record file with a text index
// beside it.
class ODFNavigationTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        F = MakeNumbered("nav.odf", Names);
        WriteTextKeys(Path("keys.tmp"), Names);
        IndexPath = Path("nav.idx");
        auto index = TODFIndex::Create("NAME", IndexPath, Path("keys.tmp"), 5, ikText, false);
        ASSERT_NE(index, nullptr);
        // Lets go of the index object so that the cases open the finished index by its path.
        index.reset();
    }
    // The names met at positions 1..Reccount.
    QStringList Walk()
    {
        // Walking moves the current record: afterwards the file stands on the last view position,
        // so a case that needs a particular record must call Go again. A position whose entry
        // names no record of the file gives "?", which keeps the list as long as Reccount.
        QStringList out;
        for (uint32_t p = 1; p <= F->Reccount(); ++p) {
            F->Go(p);
            out << (F->Position() ? F->GetStringValue("NAME") : QStringLiteral("?"));
        }
        return out;
    }
    // Entries are walked in the order written here, not sorted: {5, 3, 1} shows record 5 first.
    // They are record numbers without an index, and index positions with one.
    std::unique_ptr<TODFFilter> MemoryFilter(std::initializer_list<uint32_t> Entries)
    {
        auto filter = TODFFilter::CreateMemory();
        for (uint32_t e : Entries) filter->Write(e);
        filter->Finish();
        return filter;
    }

    // Sorted by name these are records 4, 2, 5, 3, 1, the order the index yields. NUM holds each
    // record's own number, so a misplaced write shows up even where the names look right.
    const QStringList Names{"e", "b", "d", "a", "c"};
    QString IndexPath;
    std::unique_ptr<TODFFile> F;
};

TEST_F(ODFNavigationTest, PositionsPassThroughTheFilterThenTheIndex)
{
    // An empty Filter list means that no filter is set at all, not a filter that shows nothing.
    struct Case { const char* What; bool Index; std::vector<uint32_t> Filter; bool UseFilter; const char* Expected; };
    const Case cases[] = {
        {"plain", false, {}, true, "e b d a c"},
        {"index", true, {}, true, "a b c d e"},
        {"filter of record numbers", false, {5, 3, 1}, true, "c d e"},
        {"filter of index positions", true, {2, 4}, true, "b d"},
        {"filter not in use", true, {2, 4}, false, "a b c d e"},
        {"filter reaching past the file", false, {2, 99, 0}, true, "b ? ?"},
    };
    for (const Case& c : cases) {
        F->RemoveIndex();
        // The typed null picks the overload that takes a filter object over the one that takes a
        // path. Clearing both layers keeps a case from inheriting the previous one's view.
        F->SetFilterTo(std::unique_ptr<TODFFilter>());
        if (c.Index) F->SetIndex(IndexPath, true);
        if (!c.Filter.empty()) {
            auto filter = TODFFilter::CreateMemory();
            for (uint32_t e : c.Filter) filter->Write(e);
            filter->Finish();
            F->SetFilterTo(std::move(filter));
        }
        F->SetUseFilter(c.UseFilter);
        EXPECT_EQ(Walk().join(' '), c.Expected) << c.What;
    }
}

TEST_F(ODFNavigationTest, GoOutsideTheViewChangesNothingAndLosesNoEdit)
{
    // The view has three positions, and position 2 is record 3. RecNo reports the former and
    // Position the latter.
    F->SetFilterTo(MemoryFilter({5, 3, 1}));
    ASSERT_EQ(F->Reccount(), 3u);
    F->Go(2);
    F->SetFl("NUM", 300);
    for (uint32_t beyond : {0u, 4u, 5u, 6u}) {
        F->Go(beyond); // 4 and 5 are records of the file but no positions of the view
        EXPECT_EQ(F->RecNo(), 2u) << beyond;
        EXPECT_EQ(F->Position(), 3u) << beyond;
    }
    // Leaving the record and coming back shows that the edit was kept through the refused moves
    // and stored.
    F->Go(1);
    F->Go(2);
    EXPECT_EQ(F->GetFl("NUM"), 300);
}

TEST_F(ODFNavigationTest, FieldWritesAreRefusedWhileNoRecordIsCurrent)
{
    // Entry 99 exceeds the five records, so view position 2 exists but has no record behind it,
    // and Position is 0 there.
    F->SetFilterTo(MemoryFilter({2, 99}));
    F->Go(2); // names no record of the file
    EXPECT_EQ(F->Position(), 0u);
    EXPECT_EQ(F->GetStringValue("NAME"), "");
    F->SetStringValue("NAME", "lost");
    F->SetFl("NUM", 1234);
    EXPECT_EQ(F->SaveToMemo("NAME", "x", 1, 1), -1);
    F->SetDeleted(true);
    EXPECT_EQ(+(F->Header().hdfDeleteds), 0u);
    // Moving to a real record and then walking the unfiltered file would bring out a refused write
    // that had been held back and landed on some record.
    F->Go(1);
    F->SetFilterTo(std::unique_ptr<TODFFilter>());
    const QStringList names = Walk();
    EXPECT_EQ(names.join(' '), "e b d a c");
    for (uint32_t p = 1; p <= 5; ++p) {
        F->Go(p);
        EXPECT_EQ(F->GetFl("NUM"), int(p));
    }
}

TEST_F(ODFNavigationTest, InsertBlankKeepsEveryIndexAndFilterPositionOnItsRecord)
{
    struct Case { const char* What; bool InMemory; bool Filter; };
    for (const Case c : {Case{"index in memory", true, false}, Case{"index read from its file", false, false},
                         Case{"index and filter", true, true}}) {
        F = MakeNumbered(QStringLiteral("ins%1.odf").arg(c.What), Names);
        F->SetIndex(IndexPath, c.InMemory);
        // Over the index these entries show a, b, d. After the insert at view position 2 the
        // expected walk is a, new, b, d, so the entries behind the new one have to follow their
        // records to later index positions.
        if (c.Filter) F->SetFilterTo(MemoryFilter({1, 2, 4}));
        const QString before = Walk().join(' ');
        F->Go(2);
        const QString current = F->GetStringValue("NAME");
        ASSERT_TRUE(F->InsertBlank()) << c.What;
        F->SetStringValue("NAME", "new");
        EXPECT_EQ(F->RecNo(), 2u);
        QStringList expected = before.split(' ');
        // List indexes start at 0, so index 1 is view position 2, where the blank goes in.
        expected.insert(1, "new");
        EXPECT_EQ(Walk(), expected) << c.What << " (current was " << current.toStdString() << ")";
        EXPECT_EQ(F->FullReccount(), 6u);
    }
}

TEST_F(ODFNavigationTest, InsertBlankUpdatesAnIndexFileItBuilt)
{
    auto index = TODFIndex::Create("NAME", Path("own.idx"), Path("keys.tmp"), 5, ikText, false);
    ASSERT_NE(index, nullptr);
    ASSERT_TRUE(index->RecordInserted(2, 2));
    index.reset();
    const QByteArray b = ReadAll(Path("own.idx"));
    // The file is a 23-byte head, with the entry count at offset 15, followed by one 4-byte record
    // number per entry.
    ASSERT_EQ(b.size(), 23 + 6 * 4);
    EXPECT_EQ(At<uint32_t>(b, 15), 6u);
    std::vector<uint32_t> entries;
    for (int i = 0; i < 6; ++i) entries.push_back(At<uint32_t>(b, 23 + 4 * i));
    // a b c d e were records 4 2 5 3 1; from record 2 on each grew by one, and 2 went in at 2.
    EXPECT_EQ(entries, (std::vector<uint32_t>{5, 2, 3, 6, 4, 1}));
}

TEST_F(ODFNavigationTest, InsertBlankWithoutACurrentRecord)
{
    auto empty = TODFFile::CreateNew(Path("empty.odf"), MakeStructure({{ftByte, "B", 0, 0}}));
    ASSERT_TRUE(empty->InsertBlank()); // an empty file: the blank becomes record 1
    EXPECT_EQ(empty->FullReccount(), 1u);
    EXPECT_EQ(empty->Position(), 1u);
    // The only entry names no record, so there is no place to insert before, although the file
    // itself is not empty.
    F->SetFilterTo(MemoryFilter({99}));
    EXPECT_FALSE(F->InsertBlank()); // records, but none current
    EXPECT_EQ(F->FullReccount(), 5u);
}

TEST_F(ODFNavigationTest, AppendBlankJoinsTheEndOfTheActiveOrder)
{
    for (bool filtered : {false, true}) {
        F = MakeNumbered(filtered ? "app1.odf" : "app0.odf", Names);
        F->SetIndex(IndexPath, false);
        // Index positions 5 and 1 show "e a". The blank must become the last entry of the index
        // and of the filter, giving "e a z".
        if (filtered) F->SetFilterTo(MemoryFilter({5, 1}));
        const QStringList before = Walk();
        ASSERT_TRUE(F->AppendBlank());
        EXPECT_EQ(F->Position(), 6u);
        EXPECT_EQ(F->RecNo(), F->Reccount());
        F->SetStringValue("NAME", "z");
        EXPECT_EQ(Walk(), before + QStringList{"z"}) << filtered;
    }
}

TEST_F(ODFNavigationTest, RemoveTakesOutTheIndexEntryOfTheCurrentRecord)
{
    auto own = TODFIndex::Create("NAME", Path("rm.idx"), Path("keys.tmp"), 5, ikText, false);
    own.reset();
    F->SetIndex(Path("rm.idx"), true);
    // Index positions 2 to 4 are b, c, d. Once b leaves the index, c and d move down to positions
    // 2 and 3, and the filter entries must move with them or the view would show the wrong names.
    F->SetFilterTo(MemoryFilter({2, 3, 4}));
    EXPECT_EQ(Walk().join(' '), "b c d");
    F->Go(1);
    F->Remove();
    EXPECT_EQ(Walk().join(' '), "c d");
    EXPECT_EQ(+(F->Header().hdfDeleteds), 1u);
    F->UseFilter();
    // With the filter off the index alone is seen: b is gone from it, while a and e, which the
    // filter had hidden, are untouched.
    F->SetUseFilter(false);
    EXPECT_EQ(Walk().join(' '), "a c d e");
}

TEST_F(ODFNavigationTest, RemoveOfTheOnlyRecordLeavesItCurrentAsDeleted)
{
    F = MakeNumbered("one.odf", {"solo"});
    F->Remove();
    EXPECT_EQ(F->Position(), 1u);
    EXPECT_TRUE(F->Deleted());
    EXPECT_EQ(+(F->Header().hdfDeleteds), 1u);
}

TEST_F(ODFNavigationTest, DeletedCountStaysWithinTheRecords)
{
    F->Go(1);
    F->SetDeleted(true);
    // Repeating a mark must not count twice, and clearing it twice must not take the unsigned
    // count below zero.
    F->SetDeleted(true);
    EXPECT_EQ(+(F->Header().hdfDeleteds), 1u);
    F->SetDeleted(false);
    F->SetDeleted(false);
    EXPECT_EQ(+(F->Header().hdfDeleteds), 0u);
    for (uint32_t p = 1; p <= 5; ++p) {
        F->Go(p);
        F->SetDeleted(true);
    }
    F->Flush();
    // The deleted count is also read straight from the file at offset 10, to show that Flush
    // stored it and not just the object in memory.
    EXPECT_EQ(At<uint32_t>(ReadAll(Path("nav.odf")), 10), 5u);
    EXPECT_EQ(F->RecnoWithouFilter(3), 3);
}

TEST_F(ODFNavigationTest, FilterFileAndIndexFileReplaceEachOther)
{
    {
        auto filter = TODFFilter::Create(Path("f.flt"));
        filter->Write(3);
        filter->Write(1);
    }
    F->SetFilterTo(Path("f.flt"));
    EXPECT_EQ(Walk().join(' '), "d e");
    EXPECT_EQ(F->RecnoWithouFilter(1), 3);
    // A missing filter file drops the old filter and shows all records, whereas a missing index
    // file, further down, leaves an empty view until the index is removed.
    F->SetFilterTo(Path("missing.flt"));
    EXPECT_EQ(F->Filter(), nullptr);
    EXPECT_EQ(F->Reccount(), 5u);
    F->SetIndex(IndexPath, false);
    EXPECT_TRUE(F->Indexing());
    EXPECT_EQ(F->IndexFieldname(), "NAME");
    EXPECT_EQ(F->GetIndexFieldType(), int(ftString));
    EXPECT_EQ(F->Position(), 4u); // moved to the first position of the new order
    F->SetIndex(Path("missing.idx"), true);
    EXPECT_EQ(F->Reccount(), 0u);
    EXPECT_EQ(F->Position(), 0u);
    F->RemoveIndex();
    EXPECT_FALSE(F->Indexing());
    EXPECT_EQ(F->Reccount(), 5u);
}

TEST_F(ODFNavigationTest, TwoObjectsOnOneFileSeeEachOthersFlushedRecords)
{
    TODFFile reader(Path("nav.odf"), 0);
    // Reading every record first means that the reader may hold old page contents, so the later
    // check fails if it answers from them.
    for (uint32_t p = 1; p <= 5; ++p) reader.Go(p); // everything read once
    F->Go(3);
    F->SetStringValue("NAME", "changed");
    F->Flush();
    reader.Go(3);
    EXPECT_EQ(reader.GetStringValue("NAME"), "changed");
    EXPECT_TRUE(F->AppendBlank());
    F->SetStringValue("NAME", "sixth");
    F->Flush();
    TODFFile later(Path("nav.odf"), 0);
    later.Go(6);
    EXPECT_EQ(later.GetStringValue("NAME"), "sixth");
    F->Go(3); // the writer's own pages took its writes
    EXPECT_EQ(F->GetStringValue("NAME"), "changed");
}

// Records of 15 bytes straddle page boundaries; a forward scan reads pages ahead and keeps a
// copy of the page it is in, neither of which may hide another object's later writes.
TEST_F(ODFNavigationTest, ScansOverManyPagesSeeEveryRecordAndLaterWrites)
{
    QStringList names;
    for (int i = 0; i < 3000; ++i) names << QStringLiteral("n%1").arg(i);
    auto writer = MakeNumbered("many.odf", names);
    TODFFile reader(Path("many.odf"), 0);
    // Counts mismatches instead of asserting on each record, so a broken scan gives one number
    // rather than thousands of failures.
    const auto scan = [&reader] {
        int wrong = 0;
        for (uint32_t p = 1; p <= reader.Reccount(); ++p) {
            reader.Go(p);
            if (reader.GetStringValue("NAME") != QStringLiteral("n%1").arg(p - 1) || reader.GetFl("NUM") != int32_t(p)) ++wrong;
        }
        return wrong;
    };
    ASSERT_EQ(reader.Reccount(), 3000u);
    EXPECT_EQ(scan(), 0);
    // 263 and 2720 straddle page boundaries; 1500 lies inside a page the scan copied.
    for (const uint32_t p : {263u, 1500u, 2720u, 3000u}) {
        reader.Go(p);
        reader.Go(p); // the page of p is now the reader's copy
        writer->Go(p);
        writer->SetFl("NUM", -int32_t(p));
        writer->Flush();
        reader.Go(p);
        EXPECT_EQ(reader.GetFl("NUM"), -int32_t(p)) << p;
        // Puts the number back so that the full scan after the loop can expect every record to
        // hold its own number again.
        writer->SetFl("NUM", int32_t(p));
        writer->Flush();
    }
    EXPECT_EQ(scan(), 0);
    // Records appended after the reader opened come through its next scan.
    writer->AppendBlank();
    writer->SetStringValue("NAME", "n3000");
    writer->SetFl("NUM", 3001);
    writer->Flush();
    ASSERT_EQ(reader.FullReccount(), 3000u); // its header is its own
    TODFFile again(Path("many.odf"), 0);
    ASSERT_EQ(again.Reccount(), 3001u);
    again.Go(3001);
    EXPECT_EQ(again.GetStringValue("NAME"), "n3000");
}

TEST_F(ODFNavigationTest, FortyOneOpenFilesShareFortySlots)
{
    // The fixture's file occupies a slot itself, so it must be closed before slot 1 can be free.
    F.reset();
    ASSERT_EQ(FindFreeODFSlot(), 1);
    std::vector<std::unique_ptr<TODFFile>> open;
    for (int i = 1; i <= 41; ++i) {
        open.push_back(std::make_unique<TODFFile>(Path("nav.odf"), 0));
        // The 41st file finds no free slot and is named A0, the same name that a file which failed
        // to open gets below.
        EXPECT_EQ(open.back()->AliasName(), i <= 40 ? QStringLiteral("A%1").arg(i) : QStringLiteral("A0"));
    }
    EXPECT_EQ(ODFInSlot(3), open[2].get());
    // The vector counts from 0, so element 2 is the file in slot 3. The next file opened takes the
    // lowest free slot, which is this one and not slot 41.
    open[2].reset();
    EXPECT_EQ(ODFInSlot(3), nullptr);
    TODFFile next(Path("nav.odf"), 0);
    EXPECT_EQ(next.AliasName(), "A3");
    open.clear();
    EXPECT_EQ(FindFreeODFSlot(), 1);
    TODFFile failed(Path("none.odf"), 0);
    EXPECT_EQ(failed.AliasName(), "A0");
}

TEST_F(ODFNavigationTest, SharingModesRefuseWhatTheyDeny)
{
    F.reset();
    // Each mode joins the access, 0 for reading or 2 for reading and writing, with what the opener
    // denies to others.
    struct Case { uint16_t First; uint16_t Second; bool Opens; };
    const Case cases[] = {
        {2 | fmShareExclusive, 0, false},
        {0 | fmShareExclusive, 2, false},
        {2 | fmShareDenyWrite, 0, true},
        {2 | fmShareDenyWrite, 2, false},
        {0, 2 | fmShareDenyWrite, true},
        {2, 2 | fmShareDenyWrite, false},
        {2 | fmShareDenyRead, 0, false},
        {2 | fmShareDenyNone, 2 | fmShareDenyNone, true},
        {2, 2, true},
    };
    for (const Case& c : cases) {
        TODFFile first(Path("nav.odf"), c.First);
        ASSERT_EQ(first.State(), 0) << c.First;
        // Both objects live until the end of the pass, so the second open meets the first one's
        // mode, and the next case starts with the file closed.
        TODFFile second(Path("nav.odf"), c.Second);
        EXPECT_EQ(second.State() == 0, c.Opens) << c.First << " then " << c.Second;
    }
}

} // namespace
} // namespace pimoli::test
