// Index files (building, layouts, mapping, updates, key orders) and filter files.
#include "DatabaseFixtures.h"
#include "database/ODFProcs.h"

namespace pimoli::test {
namespace {

// Builds indexes from key records and checks their order, bytes and updates, then checks filter
// files, which list record numbers as written. A key record pairs a record number with its key;
// Create sorts a file of them and stores the record numbers alone. The tests read the result back
// through RecordAt, whose positions start at 1 and which answers 0 outside the list. Keys reuses
// one temporary file, so each key set must be consumed by Create before the next call. Open gives
// a view that refuses changes, Load a changeable copy in memory.
class ODFIndexTest : public DatabaseTest {
protected:
    // The records are written as raw memory with no count in front, which is why Create is told
    // the number separately. R must be a plain struct without pointers for this to hold.
    template <class R> QString Keys(const std::vector<R>& Records)
    {
        QByteArray b;
        for (const R& r : Records) b.append(reinterpret_cast<const char*>(&r), sizeof r);
        WriteAll(Path("k.tmp"), b);
        return Path("k.tmp");
    }
    static std::vector<uint32_t> Entries(const TODFIndex& Index)
    {
        std::vector<uint32_t> out;
        for (uint32_t p = 1; p <= Index.Count(); ++p) out.push_back(Index.RecordAt(p));
        return out;
    }
    // Clearing the record first leaves defined bytes behind the text; at most 255 characters are
    // taken.
    static TIdxRec Text(uint32_t Pos, const char* S)
    {
        TIdxRec r{};
        r.Position = Pos;
        std::strncpy(r.Contents, S, 255);
        return r;
    }
    static TIdxWideRec Wide(uint32_t Pos, const QString& S)
    {
        TIdxWideRec r{};
        r.Position = Pos;
        // The limit counts UTF-16 units, and the zeros from r{} end the text.
        std::copy(S.utf16(), S.utf16() + std::min<qsizetype>(S.size(), 255), r.Contents);
        return r;
    }
};

TEST_F(ODFIndexTest, LongSharedStartsOrderByTheFirstDifferenceOrTheEnd)
{
    // Differences and ends of text just before, at and after the 8- and 16-byte marks; a text
    // that starts another comes first, and bytes above 127 sort after the ASCII ones.
    const auto keys = std::vector<TIdxRec>{
        Text(1, "ABCDEFGHIJKLMNOPz"), Text(2, "ABCDEFGHIJKLMNOP"), Text(3, "ABCDEFGH"), Text(4, "ABCDEFGHA"),
        Text(5, "ABCDEFG\xE9"), Text(6, "ABCDEFGHIJKLMNOPa"), Text(7, "ABCDEFGHIJKLMNO"), Text(8, "ABCDEFGz")};
    // Record 3 ends at 8 letters and starts the longer ones, 7 and 2 end at 15 and 16, then 6 and
    // 1 differ at the 17th. "ABCDEFGz" follows since z is above H, and the 0xE9 byte comes last;
    // compared as a signed char it would come first.
    const std::vector<uint32_t> expected{3, 4, 7, 2, 6, 1, 8, 5};
    auto fromFile = TODFIndex::Create("NAME", Path("t.idx"), Keys(keys), 8, ikText, true);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(Entries(*fromFile), expected);
    std::vector<uint8_t> bytes(sizeof(TIdxRec) * keys.size());
    std::memcpy(bytes.data(), keys.data(), bytes.size());
    // The buffer is handed over by move. Both ways of building must give the same order.
    auto fromMemory = TODFIndex::CreateFromKeys("NAME", Path("m.idx"), std::move(bytes), 8, ikText, true);
    ASSERT_NE(fromMemory, nullptr);
    EXPECT_EQ(Entries(*fromMemory), expected);
    // Ten bytes cannot hold the one record announced, so no index is made.
    EXPECT_EQ(TODFIndex::CreateFromKeys("NAME", Path("s.idx"), std::vector<uint8_t>(10), 1, ikText, true), nullptr);
}

TEST_F(ODFIndexTest, EachKeyKindSortsByItsOrder)
{
    using V = std::vector<uint32_t>;
    const auto text = std::vector<TIdxRec>{Text(1, "abc"), Text(2, "ABD"), Text(3, "ABC"), Text(4, "Abb")};
    struct Case { const char* What; int Kind; bool Case; V Expected; };
    // By code, "ABC" < "ABD" < "Abb" < "abc". Without case, "Abb" leads and "ABD" closes; "ABC"
    // and "abc" tie, and the code puts the capitals first.
    const Case textCases[] = {
        {"case-sensitive by code", ikText, true, V{3, 2, 4, 1}},
        {"case-blind, ties by code", ikText, false, V{4, 3, 1, 2}},
    };
    for (const Case& c : textCases) {
        auto index = TODFIndex::Create("NAME", Path("t.idx"), Keys(text), 4, c.Kind, c.Case);
        ASSERT_NE(index, nullptr);
        EXPECT_EQ(Entries(*index), c.Expected) << c.What;
    }
    // The advanced kind ignores the stored case flag; its ties come out in no set order.
    auto advanced = TODFIndex::Create("NAME", Path("t.idx"), Keys(text), 4, ikAdvancedText, true);
    // Just the two ends are checked, because "ABC" and "abc" tie in the middle.
    EXPECT_EQ(advanced->RecordAt(1), 4u);
    EXPECT_EQ(advanced->RecordAt(4), 2u);
    EXPECT_TRUE(advanced->Advanced());
    EXPECT_TRUE(advanced->CaseSensitive());

    std::vector<TIdxRecNum> nums;
    for (auto [pos, v] : {std::pair{1u, 2.5}, {2u, -1.0}, {3u, 100.0}, {4u, 0.0}}) {
        TIdxRecNum r{};
        r.Position = pos;
        // The key is a 6-byte real, so the order has to come from decoded values: -1, 0, 2.5, 100.
        DoubleToReal48(v, r.Value);
        nums.push_back(r);
    }
    EXPECT_EQ(Entries(*TODFIndex::Create("N", Path("n.idx"), Keys(nums), 4, ikNumber, false)), (V{2, 4, 1, 3}));

    // Year, month and day count in that order: February 9 precedes March 7 although its day is
    // larger. The zero date comes before real ones.
    std::vector<TIdxDateRec> dates{{1, {2024, 3, 7}}, {2, {0, 0, 0}}, {3, {1999, 12, 31}}, {4, {2024, 2, 9}}};
    EXPECT_EQ(Entries(*TODFIndex::Create("D", Path("d.idx"), Keys(dates), 4, ikDate, false)), (V{2, 3, 4, 1}));

    std::vector<TIdxWideRec> wide{Wide(1, "b"), Wide(2, "A"), Wide(3, "a1"), Wide(4, "B0")};
    auto w = TODFIndex::Create("U", Path("w.idx"), Keys(wide), 4, ikWide, true);
    EXPECT_EQ(w->RecordAt(1), 2u);
    // By code "B0" would be second, ahead of the small letters. Finding "a1" here shows that this
    // kind folds case even though true was passed.
    EXPECT_EQ(w->RecordAt(2), 3u);
    EXPECT_FALSE(w->Advanced());
    // By code point đ lies far behind e, so "đá" landing between "da" and "e" needs the Vietnamese
    // letter order.
    auto viet = TODFIndex::Create("U", Path("v.idx"), Keys(std::vector<TIdxWideRec>{
                                       Wide(1, QString::fromUtf8("đá")), Wide(2, "da"), Wide(3, "e")}),
                                  3, ikVietWide, true);
    EXPECT_EQ(Entries(*viet), (V{2, 1, 3}));
    EXPECT_TRUE(viet->Advanced());
}

TEST_F(ODFIndexTest, BuiltFileLayoutAndMapping)
{
    auto index = TODFIndex::Create("NAME", Path("t.idx"), Keys(std::vector<TIdxRec>{Text(7, "b"), Text(9, "a")}), 2,
                                   ikText, true);
    // Closes the index so that the whole file can be read back.
    index.reset();
    const QByteArray b = ReadAll(Path("t.idx"));
    // A 23-byte header is followed by 4 bytes per entry. "a" belongs to record 9, so 9 is stored
    // before 7, and the keys themselves are not kept.
    ASSERT_EQ(b.size(), 23 + 8);
    EXPECT_EQ(At<uint32_t>(b, 0), 0x00030000u);
    EXPECT_EQ(b.mid(4, 11), QByteArray("NAME\0\0\0\0\0\0\0", 11));
    EXPECT_EQ(At<uint32_t>(b, 15), 2u);
    EXPECT_EQ(At<uint8_t>(b, 19), 1);
    EXPECT_EQ(At<uint8_t>(b, 20), 0);
    EXPECT_EQ(At<uint16_t>(b, 21), 0);
    EXPECT_EQ(At<uint32_t>(b, 23), 9u);
    EXPECT_EQ(At<uint32_t>(b, 27), 7u);

    auto open = TODFIndex::Open(Path("t.idx"));
    EXPECT_EQ(open->FieldName(), "NAME");
    EXPECT_EQ(open->RecordAt(0), 0u);
    EXPECT_EQ(open->RecordAt(1), 9u);
    EXPECT_EQ(open->RecordAt(3), 0u);
    EXPECT_EQ(open->Skip(5), 7u);   // past the last entry: stays on it
    EXPECT_EQ(open->Skip(-9), 9u);  // back past the first
    // An index from Open refuses both changes, and the comparison with b proves that the file was
    // left alone.
    EXPECT_FALSE(open->InsertAt(1, 3));
    EXPECT_FALSE(open->RemoveAt(1));
    EXPECT_EQ(ReadAll(Path("t.idx")), b);

    // No keys is a valid case: the file is a bare header and lookups give 0. A key file that does
    // not exist gives a null pointer instead.
    auto empty = TODFIndex::Create("X", Path("e.idx"), Keys(std::vector<TIdxRec>{}), 0, ikText, false);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Count(), 0u);
    EXPECT_EQ(empty->RecordAt(1), 0u);
    EXPECT_EQ(empty->Skip(1), 0u);
    EXPECT_EQ(ReadAll(Path("e.idx")).size(), 23);
    EXPECT_EQ(TODFIndex::Create("X", Path("e.idx"), Path("nokeys"), 1, ikText, false), nullptr);
}

TEST_F(ODFIndexTest, UpdatesShiftEntriesAndRewriteTheHeader)
{
    auto index = TODFIndex::Create("N", Path("u.idx"), Keys(std::vector<TIdxRec>{Text(1, "a"), Text(2, "b")}), 2,
                                   ikText, false);
    ASSERT_TRUE(index->InsertAt(2, 5));
    // Position 4 is one past the three entries, which appends; 9 would leave a gap and is refused.
    // The list goes from 1, 2 to 1, 5, 2 and then 1, 5, 2, 6.
    ASSERT_TRUE(index->InsertAt(4, 6));
    EXPECT_FALSE(index->InsertAt(9, 1));
    EXPECT_EQ(Entries(*index), (std::vector<uint32_t>{1, 5, 2, 6}));
    ASSERT_TRUE(index->RemoveAt(1));
    // The index is still open, so removal must at once lower the stored count to 3 and cut the
    // file to 35 bytes.
    EXPECT_EQ(At<uint32_t>(ReadAll(Path("u.idx")), 15), 3u);
    EXPECT_EQ(ReadAll(Path("u.idx")).size(), 23 + 12);

    auto loaded = TODFIndex::Load(Path("u.idx"));
    ASSERT_TRUE(loaded->InsertAt(1, 8));
    EXPECT_EQ(loaded->RecordAt(1), 8u);
    EXPECT_EQ(ReadAll(Path("u.idx")).size(), 23 + 12); // the copy changes, not the file
}

TEST_F(ODFIndexTest, OlderLayoutReadsAndKeepsItsHeaderWhenChanged)
{
    QByteArray b("WORD\0\0\0\0\0\0\0", 11);
    // The first 3 is the count, the others are the entries. This layout begins with the field
    // name, where the newer one has its version number, and has no flags, so the reader supplies
    // version and case setting itself.
    const uint32_t entries[] = {3, 3, 1, 2};
    b.append(reinterpret_cast<const char*>(entries), 16);
    WriteAll(Path("old.idx"), b);
    auto index = TODFIndex::Load(Path("old.idx"));
    EXPECT_EQ(+(index->Info().idxVersion), 0x00020000u);
    EXPECT_TRUE(index->CaseSensitive());
    EXPECT_FALSE(index->Advanced());
    EXPECT_EQ(index->FieldName(), "WORD");
    EXPECT_EQ(Entries(*index), (std::vector<uint32_t>{3, 1, 2}));
    // The list becomes 4, 3, 1, 2, and removing position 3 drops the 1. Treating the header as the
    // newer 23-byte one would damage the name or shift the entries.
    ASSERT_TRUE(index->InsertAt(1, 4));
    ASSERT_TRUE(index->RemoveAt(3));
    EXPECT_EQ(Entries(*index), (std::vector<uint32_t>{4, 3, 2}));
    EXPECT_EQ(index->FieldName(), "WORD");
}

TEST_F(ODFIndexTest, IndexInsideAnotherFile)
{
    auto index = TODFIndex::Create("N", Path("s.idx"), Keys(std::vector<TIdxRec>{Text(4, "a"), Text(2, "b")}), 2,
                                   ikText, false);
    index.reset();
    WriteAll(Path("pack.bin"), QByteArray(33, 'x') + ReadAll(Path("s.idx")));
    auto sub = TODFIndex::OpenSub(Path("pack.bin"), 33);
    EXPECT_EQ(Entries(*sub), (std::vector<uint32_t>{4, 2}));
    // Offset 40 falls inside the embedded header. The result is an object with no entries, not a
    // null pointer, and the same goes for a missing file.
    EXPECT_EQ(TODFIndex::OpenSub(Path("pack.bin"), 40)->Count(), 0u);
    EXPECT_EQ(TODFIndex::Open(Path("missing.idx"))->RecordAt(1), 0u);
}

TEST(ODFIndexCompareTest, TextComparisons)
{
    // StrICompEx settles a tie without case by code, so capitals come first; ExStrComp leaves such
    // texts equal.
    EXPECT_LT(TODFIndex::StrICompEx("ABC", "abc"), 0);
    EXPECT_EQ(TODFIndex::ExStrComp("ABC", "abc"), 0);
    EXPECT_GT(TODFIndex::StrCompEx("abc", "ABC"), 0);
    EXPECT_LT(TODFIndex::StrCompEx("ab", "abc"), 0);
    // Punctuation is skipped in the second text but not in the first: "a-b" matches "ab", while
    // "a-" does not match "ab". The number limits how much is compared.
    EXPECT_EQ(StrNearCompEx("ab", "a-b", 2), 0);
    EXPECT_NE(StrNearCompEx("a-", "ab", 2), 0);
    EXPECT_EQ(StrNearCompEx("ac", "a.c(/", 2), 0);
    EXPECT_EQ(WideStrNearComp(u"abX", u"ABy", 2), 0);
    EXPECT_LT(WideStrNearComp(u"ab", u"ac", 2), 0);
}

class ODFFilterTest : public DatabaseTest {};

TEST_F(ODFFilterTest, WrittenFilesReadBackInOrder)
{
    {
        auto empty = TODFFilter::Create(Path("e.flt"));
        EXPECT_EQ(empty->State(), 0);
    }
    // The 2-byte mark and a 4-byte field form a 6-byte header, which is there even when nothing
    // was written.
    EXPECT_EQ(ReadAll(Path("e.flt")), QByteArray("\xBF\xDC\0\0\0\0", 6));
    EXPECT_EQ(TODFFilter::Open(Path("e.flt"))->State(), 0);
    {
        auto f = TODFFilter::Create(Path("f.flt"));
        // The repeated 9 and the unsorted order are deliberate: a filter neither sorts nor drops
        // duplicates. Four entries of 4 bytes follow the header, 22 bytes in all.
        for (uint32_t v : {9u, 2u, 9u, 5u}) f->Write(v);
    }
    auto r = TODFFilter::Open(Path("f.flt"));
    ASSERT_EQ(r->State(), 0);
    EXPECT_EQ(r->Quantity(), 4u);
    EXPECT_EQ(r->RecordAt(1), 9u);
    EXPECT_EQ(r->RecordAt(3), 9u);
    EXPECT_EQ(r->RecordAt(4), 5u);
    r->Write(1); // read mode: ignored
    EXPECT_EQ(ReadAll(Path("f.flt")).size(), 6 + 16);
}

TEST_F(ODFFilterTest, InvalidFilesHaveStateMinusOne)
{
    {
        auto f = TODFFilter::Create(Path("f.flt"));
        f->Write(1);
    }
    const QByteArray good = ReadAll(Path("f.flt"));
    QByteArray wrongId = good;
    wrongId[0] = 1;
    // A good file has 6 + 4 = 10 bytes. One byte more or less leaves a broken entry, the third has
    // a wrong mark, and the last lacks even a header.
    for (const QByteArray& bytes : {good + QByteArray(1, 0), good.left(9), wrongId, QByteArray()}) {
        WriteAll(Path("bad.flt"), bytes);
        auto f = TODFFilter::Open(Path("bad.flt"));
        EXPECT_EQ(f->State(), -1) << bytes.size();
        EXPECT_EQ(f->RecordAt(1), 0u);
    }
    EXPECT_EQ(TODFFilter::Open(Path("none.flt"))->State(), -1);
}

TEST_F(ODFFilterTest, MemoryFilterCountsOnlyAfterFinish)
{
    auto f = TODFFilter::CreateMemory();
    f->Write(4);
    f->Write(2);
    // Entries can be read by position straight away, but a loop bounded by Quantity would see none
    // until Finish is called.
    EXPECT_EQ(f->Quantity(), 0u);
    EXPECT_EQ(f->RecordAt(2), 2u);
    f->Finish();
    EXPECT_EQ(f->Quantity(), 2u);
}

} // namespace
} // namespace pimoli::test
