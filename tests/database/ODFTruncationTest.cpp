// Every file kind cut at every length: the readers give their failure result or a prefix of
// the data, and never read outside what the file holds.
#include "DatabaseFixtures.h"
#include "database/ODFMemo.h"

namespace pimoli::test {
namespace {

// Each test saves a whole file, rewrites it at every length from 0 to full (the last test patches
// single values instead), opens the result through the public readers and checks what they report.
// SetUp builds the shared source, full.odf with its memo file full.odm, and reshapes the memos so
// that cutting also hits a chain of blocks. ReadEverything then walks whatever opened, so that
// reads from a cut file are exercised and not only its opening.
class ODFTruncationTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        auto f = MakeNumbered("full.odf", {"one", "two", "three"}, true);
        for (uint32_t p = 1; p <= 3; ++p) {
            f->Go(p);
            const QByteArray memo = Memo(p);
            ASSERT_EQ(f->SaveToMemo("DATA", memo.constData(), uint32_t(memo.size()), 1), 0);
        }
        f->Go(2);
        f->SaveToMemo("DATA", "short", 5, 1); // frees and splits: a chain over two blocks for record 3
        f->Go(3);
        // Memo(3) is 40 + 3 * 30 = 130 bytes of 'd', so record 3 now holds 260 bytes.
        const QByteArray longer = Memo(3) + Memo(3);
        f->SaveToMemo("DATA", longer.constData(), uint32_t(longer.size()), 1);
    }
    static QByteArray Memo(uint32_t P) { return QByteArray(40 + int(P) * 30, char('a' + P)); }

    // Opens the data file and reads every field and memo of every record.
    static void ReadEverything(TODFFile& F, const QList<QByteArray>& Memos)
    {
        for (uint32_t p = 1; p <= F.Reccount(); ++p) {
            F.Go(p);
            for (int i = 0; i < F.FieldCount(); ++i) F.GetStringValue(F.GetFieldName(i));
            const QByteArray got = F.ReadFromMemo("DATA");
            // Records count from 1 and the list from 0. An empty list means the reads are made but
            // their content is not compared; an empty result passes as a prefix.
            if (int(p) <= Memos.size()) {
                EXPECT_TRUE(Memos[int(p) - 1].startsWith(got)) << p;
            }
            F.IsMemoContiguous("DATA");
        }
    }
};

TEST_F(ODFTruncationTest, DataFileCutAnywhereDoesNotOpen)
{
    const QByteArray full = ReadAll(Path("full.odf"));
    // The bound is inclusive: the last round uses the whole file and proves that the checks can
    // also succeed.
    for (qsizetype len = 0; len <= full.size(); ++len) {
        WriteAll(Path("cut.odf"), full.left(len));
        QFile::copy(Path("full.odm"), Path("cut.odm"));
        TODFFile f(Path("cut.odf"), 2);
        ASSERT_EQ(f.State(), len == full.size() ? 0 : -1) << len;
        ReadEverything(f, {});
        if (len < full.size()) {
            EXPECT_FALSE(f.AppendBlank());
        }
        // QFile::copy does not overwrite, so a leftover cut.odm would make the next round's copy
        // fail.
        QFile::remove(Path("cut.odm"));
    }
}

TEST_F(ODFTruncationTest, MemoFileCutAnywhereReadsPrefixesOnly)
{
    TODFFile reference(Path("full.odf"), 0);
    QList<QByteArray> memos;
    for (uint32_t p = 1; p <= 3; ++p) {
        reference.Go(p);
        memos << reference.ReadFromMemo("DATA");
    }
    // Proves that SetUp's rewrite took effect before the memos serve as the expected values.
    ASSERT_EQ(memos[1], "short");
    const QByteArray full = ReadAll(Path("full.odm"));
    const QByteArray data = ReadAll(Path("full.odf"));
    for (qsizetype len = 0; len <= full.size(); ++len) {
        WriteAll(Path("cut.odf"), data);
        WriteAll(Path("cut.odm"), full.left(len));
        {
            TODFFile f(Path("cut.odf"), 2);
            ASSERT_EQ(f.State(), 0);
            ReadEverything(f, memos);
            // ReadEverything leaves the file on its last record.
            f.Go(1);
            // Writing into a cut file must stay within what allocation can trust.
            f.SaveToMemo("DATA", "new data", 8, 1);
            const QByteArray back = f.ReadFromMemo("DATA");
            // Record 1 held 70 bytes of 'b'. Reading those back, or only part of the new text,
            // fails; a save that leaves nothing readable is accepted.
            EXPECT_TRUE(back.isEmpty() || back == "new data") << len;
        }
    }
}

TEST_F(ODFTruncationTest, IndexFileCutAnywhereMapsNothing)
{
    // The keys are written in descending order, so the smallest, "v", belongs to record 4, and
    // RecordAt(1) gives 4 only if the index is sorted.
    WriteTextKeys(Path("k.tmp"), {"y", "x", "w", "v"});
    TODFIndex::Create("NAME", Path("full.idx"), Path("k.tmp"), 4, ikText, true).reset();
    const QByteArray full = ReadAll(Path("full.idx"));
    ASSERT_EQ(full.size(), 23 + 16);
    for (qsizetype len = 0; len <= full.size(); ++len) {
        WriteAll(Path("cut.idx"), full.left(len));
        for (bool memory : {false, true}) {
            auto index = memory ? TODFIndex::Load(Path("cut.idx")) : TODFIndex::Open(Path("cut.idx"));
            const bool whole = len == full.size();
            EXPECT_EQ(index->Count(), whole ? 4u : 0u) << len;
            EXPECT_EQ(index->RecordAt(1), whole ? 4u : 0u) << len;
            // Moving must also be harmless on an index that mapped nothing, so this runs at every
            // length.
            index->Skip(3);
        }
        TODFFile f(Path("full.odf"), 0);
        f.SetIndex(Path("cut.idx"), false);
        ReadEverything(f, {});
    }
}

TEST_F(ODFTruncationTest, FilterFileCutAnywhereIsRefused)
{
    {
        // The inner scope destroys the filter before its file is read back.
        auto filter = TODFFilter::Create(Path("full.flt"));
        for (uint32_t v : {3u, 1u}) filter->Write(v);
    }
    const QByteArray full = ReadAll(Path("full.flt"));
    for (qsizetype len = 0; len <= full.size(); ++len) {
        WriteAll(Path("cut.flt"), full.left(len));
        EXPECT_EQ(TODFFilter::Open(Path("cut.flt"))->State(), len == full.size() ? 0 : -1) << len;
        TODFFile f(Path("full.odf"), 0);
        f.SetFilterTo(Path("cut.flt"));
        // An accepted filter shows its two entries; a refused one leaves all three records in
        // view.
        EXPECT_EQ(f.Reccount(), len == full.size() ? 2u : 3u);
        EXPECT_EQ(f.Filter() != nullptr, len == full.size()) << len;
    }
}

TEST_F(ODFTruncationTest, HostileDescriptorsAndCountsAreRefused)
{
    const QByteArray full = ReadAll(Path("full.odf"));
    struct Case { const char* What; qsizetype At; QByteArray Bytes; };
    // The record size is patched as two bytes, so it can't exceed 65535; farPos, 65536, lies
    // beyond any record.
    const uint32_t hugeCount = 0x7FFFFFFF, farPos = 0x10000;
    // Lengths are given explicitly because a zero byte would otherwise end the literal.
    const Case cases[] = {
        {"record count beyond the file", 16, QByteArray(reinterpret_cast<const char*>(&hugeCount), 4)},
        {"record size 0", 22, QByteArray("\0\0", 2)},
        {"offset before the header's end", 20, QByteArray("\x10\0", 2)},
        {"field beyond the record", 126 + 12, QByteArray(reinterpret_cast<const char*>(&farPos), 4)},
        {"memo field too short for its reference", 126 + 36 + 16, QByteArray("\x04", 1)},
    };
    for (const Case& c : cases) {
        QByteArray bad = full;
        // The replacement is as long as what it replaces, so the file keeps its size and only the
        // patched value can cause the refusal.
        bad.replace(c.At, c.Bytes.size(), c.Bytes);
        WriteAll(Path("bad.odf"), bad);
        QFile::copy(Path("full.odm"), Path("bad.odm"));
        TODFFile f(Path("bad.odf"), 2);
        EXPECT_EQ(f.State(), -1) << c.What;
        QFile::remove(Path("bad.odm"));
    }
}

} // namespace
} // namespace pimoli::test
