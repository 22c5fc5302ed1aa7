// Narration sentence lists: lookups, pruning, and the stored form in every medium, whole and cut.
#include "exercises/models/WaveItems.h"
#include "SentenceFixture.h"

#include "database/ODFComps.h"
#include "database/ODFFile.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

std::unique_ptr<TSentenceList> MakeList(std::initializer_list<test::TSpan> Spans) { return test::MakeSentenceList(Spans); }

// The bytes are built in memory and returned by value. A failed save is reported but does not stop
// the test, so the caller would then compare whatever was written.
QByteArray StreamBytes(const TSentenceList& L)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(L.SaveToStream(b));
    return bytes;
}

// Every field of every sentence, in order, for comparing lists.
std::vector<std::tuple<uint32_t, uint32_t, uint16_t, uint16_t, bool>> Fields(const TSentenceList& L)
{
    // Content is not part of the tuple, so two lists that differ only there compare as equal. The
    // round-trip test needs this, as Content is not stored.
    std::vector<std::tuple<uint32_t, uint32_t, uint16_t, uint16_t, bool>> out;
    for (int i = 0; i < L.Count(); ++i) {
        const TWaveSentence* s = L.GetItems(i);
        out.emplace_back(s->WaveStart, s->WaveEnd, s->TextStart, s->TextLen, s->Used);
    }
    return out;
}

// -1 stands for a lookup that found nothing, and also for a pointer that is not in this list.
int IndexIn(const TSentenceList& L, const TWaveSentence* s) { return s ? L.IndexOf(s) : -1; }

} // namespace

TEST(SentenceListTest, TimeLookupsTakeTheFirstMatch)
{
    // The starts are deliberately out of order, so the first match means list position, not time.
    // At 1901 both 1500..2500 and 1234..3000 fit, and index 2 wins because it stands in front.
    const auto list = MakeList({{500, 500, 0, 0}, {1200, 1900, 0, 0}, {1500, 2500, 0, 0}, {1234, 3000, 0, 0}});
    const struct {
        uint32_t time;
        int inTime, atTime;
    } cases[] = {
        {500, -1, 0},     // an empty range holds nothing, but its start is found
        {1200, 1, 1},     {1234, 1, 1}, // 1234 is cut to 1200: the sentence starting at 1234 is not found
        {1700, 1, -1},    {1900, 1, -1}, // the end is inclusive
        {1901, 2, -1},    {2600, 3, -1},
        {3001, -1, -1},   {1299, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IndexIn(*list, list->ItemInTime(c.time)), c.inTime) << c.time;
        EXPECT_EQ(IndexIn(*list, list->ItemAtTime(c.time)), c.atTime) << c.time;
    }
}

TEST(SentenceListTest, TextLookupsAndTheGapBeforeASentence)
{
    // Texts 0..5, 10..14, 20..20.
    const auto list = MakeList({{0, 1, 0, 5}, {2, 3, 10, 4}, {4, 5, 20, 0}});
    // atText accepts start to start plus length, both ends included: 10 + 4 makes 14 a hit and 15
    // a miss. ofText takes the first sentence whose end is not before the position, so 6 to 9 go
    // to sentence 1 and 21 has none left.
    const struct {
        uint32_t pos;
        int atText, ofText;
    } cases[] = {
        {0, 0, 0}, {5, 0, 0}, {6, -1, 1}, {9, -1, 1}, {10, 1, 1}, {14, 1, 1},
        {15, -1, 2}, {20, 2, 2}, {21, -1, -1}, {70000, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IndexIn(*list, list->ItemAtText(c.pos)), c.atText) << c.pos;
        EXPECT_EQ(IndexIn(*list, list->WaveOfText(c.pos)), c.ofText) << c.pos;
    }
    // A range reaching past 65535 does not wrap around.
    const auto high = MakeList({{0, 1, 65535, 65535}});
    // 65535 + 65535 is 131070. Kept in 16 bits, the end would be 65534, before the start, and this
    // lookup would fail.
    EXPECT_NE(high->ItemAtText(131070), nullptr);
    EXPECT_EQ(high->ItemAtText(0), nullptr);
}

TEST(SentenceListTest, ListOperationsOwnAndForget)
{
    auto list = MakeList({{1, 2, 0, 0}, {3, 4, 0, 0}, {5, 6, 0, 0}});
    TWaveSentence* second = list->GetItems(1);
    EXPECT_EQ(list->IndexOf(second), 1);
    EXPECT_EQ(list->IndexOf(nullptr), -1);
    // This sentence lives on the stack and was never added. RemoveItem has to look it up first,
    // since deleting whatever pointer it is given would be undefined behaviour here.
    TWaveSentence stranger;
    EXPECT_EQ(list->IndexOf(&stranger), -1);
    list->RemoveItem(&stranger);
    EXPECT_EQ(list->Count(), 3);
    list->RemoveItem(second);
    EXPECT_EQ(list->Count(), 2);
    // The sentences behind a removed one move up, so the former index 2 is now index 1.
    EXPECT_EQ(list->GetItems(1)->WaveStart, 5u);
    // Two sentences are left, so 5 and -1 are out of range and ignored. Only index 0 removes one.
    list->DeleteItem(5);
    list->DeleteItem(-1);
    list->DeleteItem(0);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItems(1), nullptr);
    EXPECT_EQ(list->GetItems(-1), nullptr);
    list->Clear();
    EXPECT_EQ(list->Count(), 0);

    const TWaveSentence fresh;
    EXPECT_TRUE(fresh.Used);
    EXPECT_EQ(fresh.WaveStart + fresh.WaveEnd + fresh.TextStart + fresh.TextLen, 0u);
    EXPECT_TRUE(fresh.Content.isEmpty());
}

TEST(SentenceListTest, OptimizeKeepsOnlyTheInnermostRanges)
{
    // A sentence is dropped when another one's time range lies within its own. In the third row
    // 20..800 lies inside 10..900, which lies inside 0..1000, so only the start 20 remains. Twins
    // also shrink to one.
    const struct {
        std::initializer_list<test::TSpan> in;
        std::vector<uint32_t> keptStarts;
    } cases[] = {
        {{{0, 1000, 0, 0}, {100, 200, 1, 0}, {100, 200, 2, 0}}, {100}},
        {{{0, 100, 0, 0}, {200, 300, 0, 0}}, {0, 200}},
        {{{0, 1000, 0, 0}, {10, 900, 0, 0}, {20, 800, 0, 0}}, {20}},
        {{{0, 500, 0, 0}, {400, 900, 0, 0}}, {0, 400}}, // overlapping, neither inside the other
    };
    for (const auto& c : cases) {
        auto list = MakeList(c.in);
        list->Optimize();
        std::vector<uint32_t> starts;
        for (int i = 0; i < list->Count(); ++i) starts.push_back(list->GetItems(i)->WaveStart);
        EXPECT_EQ(starts, c.keptStarts);
    }
    // The starts alone cannot tell which twin survived, so the twins get different TextStart
    // values here.
    auto same = MakeList({{0, 1000, 0, 0}, {100, 200, 1, 0}, {100, 200, 2, 0}});
    same->Optimize();
    ASSERT_EQ(same->Count(), 1);
    EXPECT_EQ(same->GetItems(0)->TextStart, 1); // of equal ranges the front one stays
}

TEST(SentenceListTest, StoredFormBytes)
{
    // An empty list still has its header of 8 bytes, with the count in the last four.
    const auto empty = MakeList({});
    EXPECT_EQ(StreamBytes(*empty), QByteArray::fromHex("a0dc000000000000"));
    EXPECT_EQ(empty->Size(), 8u);

    // Each record takes 4 + 4 + 2 + 2 + 1 = 13 bytes, so two need 8 + 26 = 34. Numbers are stored
    // low byte first: 0x01020304 becomes 04 03 02 01. Used is the closing byte, 01 or 00.
    const auto two = MakeList({{0x01020304, 0x0A0B0C0D, 0x1122, 0x3344, true}, {7, 8, 9, 10, false}});
    EXPECT_EQ(two->Size(), 34u);
    EXPECT_EQ(StreamBytes(*two), QByteArray::fromHex("a0dc000002000000"
                                                     "040302010d0c0b0a2211443301"
                                                     "07000000080000000900" "0a0000"));
    // The filler shows which bytes were touched. With 33 bytes, one short, the save must refuse
    // before it writes anything, so even the first byte keeps its 0xEE.
    std::vector<uint8_t> mem(40, 0xEE);
    EXPECT_FALSE(two->SaveToMemory(mem.data(), 33));
    EXPECT_EQ(mem[0], 0xEE);
    ASSERT_TRUE(two->SaveToMemory(mem.data(), mem.size()));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(mem.data()), 34), StreamBytes(*two));
    EXPECT_EQ(mem[34], 0xEE); // nothing past Size
}

TEST(SentenceListTest, RoundTripsThroughStreamMemoryAndFile)
{
    // The third sentence has extreme values and ends before it starts. It must come back
    // unchanged, so loading may not reorder or reject ranges.
    const auto list = MakeList({{100, 900, 0, 12, true}, {1000, 1800, 13, 7, false}, {0xFFFFFFFF, 0, 65535, 1}});
    list->GetItems(0)->Content = QStringLiteral("0:key"); // not stored
    const QByteArray bytes = StreamBytes(*list);

    // QBuffer wants a non-const array. The cast does no harm because the buffer is opened for
    // reading only, and bytes outlives it.
    QBuffer in(const_cast<QByteArray*>(&bytes));
    in.open(QIODevice::ReadOnly);
    TSentenceList fromStream;
    EXPECT_TRUE(fromStream.LoadFromStream(in));
    EXPECT_EQ(Fields(fromStream), Fields(*list));
    EXPECT_TRUE(fromStream.GetItems(0)->Content.isEmpty());

    TSentenceList fromMemory;
    EXPECT_TRUE(fromMemory.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.constData()), int32_t(bytes.size())));
    EXPECT_EQ(Fields(fromMemory), Fields(*list));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.wav.txt"));
    ASSERT_TRUE(list->SaveToFile(path));
    TSentenceList fromFile;
    EXPECT_TRUE(fromFile.LoadFromFile(path));
    EXPECT_EQ(Fields(fromFile), Fields(*list));

    EXPECT_FALSE(list->SaveToFile(dir.filePath(QStringLiteral("no/such/folder/s"))));
    EXPECT_FALSE(fromFile.LoadFromFile(dir.filePath(QStringLiteral("missing"))));
    // The list held three sentences from the load before, so a file that cannot be opened empties
    // it too.
    EXPECT_EQ(fromFile.Count(), 0);
}

TEST(SentenceListTest, EveryCutOfTheStoredFormLoadsNothing)
{
    const auto list = MakeList({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
    const QByteArray whole = StreamBytes(*list);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut"));
    // The whole form is 8 + 3 * 13 = 47 bytes, and the loop includes that length as the one good
    // case. At 21 bytes the first record is complete, yet nothing may be kept: a load is all or
    // nothing.
    for (qsizetype n = 0; n <= whole.size(); ++n) {
        const QByteArray cut = whole.left(n);
        const bool full = n == whole.size();
        // The loader call is an argument, so it has finished before Count is read in here.
        auto check = [&](TSentenceList& l, bool ok, const char* medium) {
            EXPECT_EQ(ok, full) << medium << " " << n;
            EXPECT_EQ(l.Count(), full ? 3 : 0) << medium << " " << n;
        };
        TSentenceList s, m, f;
        // Each loader empties a list that held sentences before.
        for (TSentenceList* l : {&s, &m, &f}) l->Add(std::make_unique<TWaveSentence>());
        QBuffer in;
        in.setData(cut);
        in.open(QIODevice::ReadOnly);
        check(s, s.LoadFromStream(in), "stream");
        check(m, m.LoadFromMemory(reinterpret_cast<const uint8_t*>(cut.constData()), int32_t(n)), "memory");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(cut);
        // Closing writes out buffered data. Without it the loader could see a shorter file than
        // the cut under test.
        out.close();
        check(f, f.LoadFromFile(path), "file");
    }
}

TEST(SentenceListTest, HostileHeadersGiveAnEmptyList)
{
    const auto two = MakeList({{1, 2, 3, 4}, {5, 6, 7, 8}});
    const QByteArray good = StreamBytes(*two);
    QByteArray wrongMagic = good;
    wrongMagic[1] = '\xDB';
    QByteArray hugeCount = good;
    // Read as a signed number this count is -1, and 8 - 13 = -5 would pass a plain size check. It
    // must be refused in every medium.
    hugeCount.replace(4, 4, QByteArray::fromHex("ffffffff"));
    QByteArray tooFew = good;
    // Byte 4 is the low byte of the count, so 2 becomes 1. The 13 bytes left over do not make the
    // load fail, unlike missing ones.
    tooFew[4] = 1; // one record announced, two present: the first is read
    const struct {
        const char* name;
        QByteArray bytes;
        int count;
    } cases[] = {{"wrong magic", wrongMagic, 0}, {"huge count", hugeCount, 0}, {"smaller count", tooFew, 1}};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        QBuffer in;
        in.setData(c.bytes);
        in.open(QIODevice::ReadOnly);
        TSentenceList s, m, f;
        // In this table a load succeeds exactly when it yields sentences, so the count also gives
        // the expected result.
        EXPECT_EQ(s.LoadFromStream(in), c.count > 0) << c.name;
        EXPECT_EQ(s.Count(), c.count) << c.name;
        EXPECT_EQ(m.LoadFromMemory(reinterpret_cast<const uint8_t*>(c.bytes.constData()), int32_t(c.bytes.size())),
                  c.count > 0)
            << c.name;
        EXPECT_EQ(m.Count(), c.count) << c.name;
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        EXPECT_EQ(f.LoadFromFile(path), c.count > 0) << c.name; // a wrong magic is no list
        EXPECT_EQ(f.Count(), c.count) << c.name;
    }
    // The memory size decides, not the block behind it: 33 bytes cannot hold two records.
    TSentenceList m;
    EXPECT_FALSE(m.LoadFromMemory(reinterpret_cast<const uint8_t*>(good.constData()), 33));
    EXPECT_TRUE(m.LoadFromMemory(reinterpret_cast<const uint8_t*>(good.constData()), 34));
    EXPECT_EQ(m.Count(), 2);
    EXPECT_FALSE(m.LoadFromMemory(reinterpret_cast<const uint8_t*>(good.constData()), -5));
    EXPECT_FALSE(m.LoadFromMemory(nullptr, 34));
    // The good load left two sentences, so zero here shows that a refused size or pointer also
    // empties the list.
    EXPECT_EQ(m.Count(), 0);
}

TEST(SentenceListTest, MemosLoadAndAnEmptyOneChangesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("narration.odf"));
    const auto two = MakeList({{100, 200, 0, 3}, {300, 400, 4, 3}});
    const QByteArray stored = StreamBytes(*two);
    {
        auto s = std::make_unique<TODFStructure>();
        s->Add(ftMemo, QStringLiteral("WAVE"), 0, 0);
        s->UpdatePosition();
        auto odf = TODFFile::CreateNew(path, std::move(s));
        ASSERT_EQ(odf->State(), 0);
        // The memo is written to the record just appended, so AppendBlank has to come first.
        // Record 1 gets the list, record 2 stays without one.
        odf->AppendBlank();
        ASSERT_EQ(odf->SaveToMemo(QStringLiteral("WAVE"), stored.constData(), uint32_t(stored.size()), 9), 0);
        odf->AppendBlank(); // no memo
        odf->Flush();
    }
    TODFObj db;
    TSentenceList list;
    // One sentence serves as a marker. LoadFromODFMemo is checked only through the list, and an
    // unchanged count shows that it returned without clearing.
    list.Add(std::make_unique<TWaveSentence>());
    list.LoadFromODFMemo(&db, QStringLiteral("WAVE")); // not active yet
    EXPECT_EQ(list.Count(), 1);
    list.LoadFromODFMemo(nullptr, QStringLiteral("WAVE"));
    EXPECT_EQ(list.Count(), 1);

    db.SetFilename(path);
    db.SetActive(true);
    ASSERT_TRUE(db.Active());
    db.ODF()->Go(1);
    list.LoadFromODFMemo(&db, QStringLiteral("WAVE"));
    // The stored sentences replace the marker; they are not added to it.
    EXPECT_EQ(Fields(list), Fields(*two));
    db.ODF()->Go(2);
    list.LoadFromODFMemo(&db, QStringLiteral("WAVE"));
    // These are still the sentences of record 1. A caller that moves between records has to clear
    // the list itself if an absent memo should mean no sentences.
    EXPECT_EQ(list.Count(), 2);
    // Back on the record that has a memo, so the unknown field name is the only reason for nothing
    // to load.
    db.ODF()->Go(1);
    list.LoadFromODFMemo(&db, QStringLiteral("NOFIELD"));
    EXPECT_EQ(list.Count(), 2);
}
