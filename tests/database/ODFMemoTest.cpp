// Memo store: first fit with splitting, chains, freeing and copying, and hostile chains.
#include "DatabaseFixtures.h"
#include "database/ODFMemo.h"
#include "database/ODFProcs.h"
#include <QBuffer>

namespace pimoli::test {
namespace {

QByteArray Bytes(int N, char Seed)
{
    QByteArray b;
    for (int i = 0; i < N; ++i) b.append(char(Seed + i));
    return b;
}

class ODFMemoTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        F = TODFFile::CreateNew(Path("memo.odf"), MakeStructure({{ftMemo, "A", 0, 0}, {ftMemo, "B", 0, 0}}));
        ASSERT_EQ(F->State(), 0);
        ASSERT_TRUE(F->AppendBlank());
    }
    QByteArray Memo() const { return ReadAll(Path("memo.odm")); }
    TMemoBlock Block(uint32_t Pos) const { return At<TMemoBlock>(Memo(), Pos); }
    TMemoHeader Head() const { return At<TMemoHeader>(Memo(), 0); }

    std::unique_ptr<TODFFile> F;
};

TEST_F(ODFMemoTest, AllocatorScenarioSplitsReusesAndChains)
{
    // 100 bytes into a new memo file: one block at 58.
    const QByteArray hundred = Bytes(100, 'a');
    ASSERT_EQ(F->SaveToMemo("A", hundred.constData(), 100, 1), 0);
    EXPECT_EQ(+(F->GetFm("A").mfPosition), 58u);
    EXPECT_EQ(+(F->GetFm("A").mfSize), 112u);
    EXPECT_EQ(+(F->GetFm("A").mfStyle), 1);
    EXPECT_EQ(+(Block(58).mbCapacity), 112u);
    EXPECT_EQ(+(Block(58).mbUsed), 112u);
    EXPECT_EQ(+(Head().mhUsed), 112u);
    EXPECT_EQ(+(Head().mhEnd), 170u);
    EXPECT_EQ(+(Head().mhCount), 1u);
    uint32_t n = 0;
    EXPECT_EQ(F->ReadFromMemo("A", &n), hundred);
    EXPECT_EQ(n, 100u);
    EXPECT_EQ(F->MemoPositionInFile("A"), 70);

    // 50 bytes over it: the new chain is written first (appended, as nothing is free), then the
    // old block is freed, so that a refused write would have left the old memo whole.
    const QByteArray fifty = Bytes(50, 'A');
    ASSERT_EQ(F->SaveToMemo("A", fifty.constData(), 50, 1), 0);
    EXPECT_EQ(+(F->GetFm("A").mfPosition), 170u);
    EXPECT_EQ(+(F->GetFm("A").mfSize), 62u);
    EXPECT_EQ(+(Block(170).mbCapacity), 62u);
    EXPECT_EQ(+(Block(170).mbUsed), 62u);
    EXPECT_EQ(+(Block(58).mbCapacity), 112u);
    EXPECT_EQ(+(Block(58).mbUsed), 0u);
    EXPECT_EQ(+(Head().mhUsed), 62u);
    EXPECT_EQ(+(Head().mhEnd), 232u);
    EXPECT_EQ(+(Head().mhCount), 1u);

    // 30 bytes into the other field take the freed block, its capacity kept.
    const QByteArray thirty = Bytes(30, '0');
    ASSERT_EQ(F->SaveToMemo("B", thirty.constData(), 30, 7), 0);
    EXPECT_EQ(+(F->GetFm("B").mfPosition), 58u);
    EXPECT_EQ(+(F->GetFm("B").mfSize), 42u);
    EXPECT_EQ(+(Block(58).mbCapacity), 112u);
    EXPECT_EQ(+(Block(58).mbUsed), 42u);
    EXPECT_EQ(F->ReadFromMemo("A"), fifty);
    EXPECT_EQ(F->ReadFromMemo("B"), thirty);
    EXPECT_EQ(+(Head().mhCount), 2u);

    // Freeing both and saving 150 bytes fills the first block and appends a linked second one.
    ASSERT_TRUE(F->DeleteMemo("B"));
    ASSERT_TRUE(F->DeleteMemo("A"));
    EXPECT_EQ(+(F->GetFm("A").mfSize), 0u);
    EXPECT_EQ(+(Head().mhUsed), 0u);
    EXPECT_EQ(+(Head().mhCount), 0u);
    const QByteArray big = Bytes(150, 'k');
    ASSERT_EQ(F->SaveToMemo("A", big.constData(), 150, 1), 0);
    EXPECT_EQ(+(F->GetFm("A").mfPosition), 58u);
    EXPECT_EQ(F->ReadFromMemo("A"), big);
    const QByteArray m = Memo();
    QBuffer buf;
    buf.setData(m);
    buf.open(QIODevice::ReadOnly);
    EXPECT_TRUE(MemoBlocksConsistent(buf));
    EXPECT_FALSE(F->IsMemoContiguous("A"));
}

TEST_F(ODFMemoTest, LoneFreedBlockThenLargerMemoAppendsASecondBlock)
{
    const QByteArray hundred = Bytes(100, 'a'), more = Bytes(150, 'z');
    ASSERT_EQ(F->SaveToMemo("A", hundred.constData(), 100, 1), 0);
    ASSERT_TRUE(F->DeleteMemo("A"));
    ASSERT_EQ(F->SaveToMemo("A", more.constData(), 150, 1), 0);
    const TMemoField ref = F->GetFm("A");
    EXPECT_EQ(+(ref.mfPosition), 58u);
    EXPECT_EQ(+(ref.mfSize), 174u);
    EXPECT_EQ(+(Block(58).mbUsed), 112u);
    EXPECT_EQ(+(Block(58).mbNext), 170u);
    EXPECT_EQ(+(Block(170).mbCapacity), 62u);
    EXPECT_EQ(+(Block(170).mbNext), 0u);
    EXPECT_EQ(F->ReadFromMemo("A"), more);
}

TEST_F(ODFMemoTest, ReferencesReachTheDataFileWithTheRecord)
{
    const QByteArray text("hello");
    ASSERT_EQ(F->SaveToMemo("A", text.constData(), 5, 1), 0);
    F->Flush();
    F.reset();
    TODFFile again(Path("memo.odf"), 0);
    EXPECT_EQ(again.ReadFromMemo("A"), text);
    EXPECT_EQ(again.GetStructOfName("A")->GetDataStr(), "(Text)");
    EXPECT_EQ(again.GetStructOfName("B")->GetDataStr(), "(None)");
    EXPECT_EQ(again.SaveToMemo("A", "x", 1, 1), -1); // read-only
}

TEST_F(ODFMemoTest, EmptyMemosStreamsAndFiles)
{
    EXPECT_TRUE(F->DeleteMemo("A")); // style 0: cleared, true
    uint32_t n = 99;
    EXPECT_TRUE(F->ReadFromMemo("A", &n).isEmpty());
    EXPECT_EQ(n, 0u);
    n = 99;
    EXPECT_TRUE(F->ReadFromMemo("nofield", &n).isNull());
    EXPECT_EQ(n, 99u);
    EXPECT_EQ(F->ReadMemoToFile(Path("out.bin"), "A"), 0u);
    EXPECT_TRUE(QFile::exists(Path("out.bin")));
    EXPECT_EQ(ReadAll(Path("out.bin")).size(), 0);
    EXPECT_EQ(F->MemoPositionInFile("A"), -1);

    const QByteArray data = Bytes(3000, 'q');
    ASSERT_EQ(F->SaveToMemo("B", data.constData(), uint32_t(data.size()), 6), 0);
    EXPECT_EQ(F->ReadMemoToFile(Path("out.bin"), "B"), 3000u);
    EXPECT_EQ(ReadAll(Path("out.bin")), data);
    QByteArray sink("pre");
    QBuffer buf(&sink);
    buf.open(QIODevice::ReadWrite);
    buf.seek(3);
    EXPECT_EQ(F->ReadMemoToStream(&buf, "B"), 3000u);
    EXPECT_EQ(sink, "pre" + data);
    EXPECT_EQ(F->ReadMemoToStream(nullptr, "B"), 0u);
    EXPECT_TRUE(F->IsMemoContiguous("B"));
    EXPECT_TRUE(F->MemoExists());
}

TEST_F(ODFMemoTest, WritesFailWhileAnotherHandleHoldsTheMemoFile)
{
    QFile other(Path("memo.odm"));
    ASSERT_TRUE(OpenShared(other, QIODevice::ReadOnly, fmShareDenyNone));
    EXPECT_EQ(F->SaveToMemo("A", "abc", 3, 1), -1);
    EXPECT_FALSE(F->DeleteMemo("A"));
    EXPECT_EQ(+(F->GetFm("A").mfSize), 0u);
    other.close();
    EXPECT_EQ(F->SaveToMemo("A", "abc", 3, 1), 0);
    EXPECT_EQ(F->ReadFromMemo("A"), QByteArray("abc")); // readers share
}

TEST(ODFMemoChainTest, HostileChainsStopAtTheFileAndAtCycles)
{
    // A header and two blocks whose links point at each other.
    QByteArray m(58, 0);
    auto put = [&](qsizetype at, uint32_t v) {
        if (m.size() < at + 4) m.resize(at + 4);
        std::memcpy(m.data() + at, &v, 4);
    };
    put(46, 48); put(50, 106); put(54, 1);
    put(58, 24); put(62, 24); put(66, 82);  // block at 58: 12 data bytes, next 82
    put(82, 24); put(86, 24); put(90, 58);  // block at 82: next back to 58
    m.resize(106);
    QBuffer buf;
    buf.setData(m);
    buf.open(QIODevice::ReadWrite);
    QByteArray out;
    EXPECT_EQ(ReadMemoChain(buf, out, 58, 0xFFFFFFFF), 24u);
    EXPECT_EQ(out.size(), 24);
    QByteArray sink;
    QBuffer dest(&sink);
    dest.open(QIODevice::WriteOnly);
    EXPECT_EQ(CopyMemoChain(buf, dest, 58, 0xFFFFFFFF), 24u);
    EXPECT_TRUE(FreeMemoChain(buf, 58));
    // A link beyond the file, a block that claims more than the file holds, a zero capacity.
    for (uint32_t bad : {5000u, 100u, 3u}) {
        QByteArray copy = m;
        std::memcpy(copy.data() + 66, &bad, 4);
        QBuffer b2;
        b2.setData(copy);
        b2.open(QIODevice::ReadWrite);
        QByteArray got;
        EXPECT_LE(ReadMemoChain(b2, got, 58, 0xFFFFFFFF), 24u) << bad;
    }
    put(58, 0); // the first block now has no capacity
    const QByteArray zeroCap = m;
    QBuffer b3;
    b3.setData(zeroCap);
    b3.open(QIODevice::ReadWrite);
    QByteArray got;
    EXPECT_EQ(ReadMemoChain(b3, got, 58, 100), 0u);
    uint32_t size = 10;
    // Allocation over a broken block sequence appends at the end instead of looping.
    EXPECT_NE(WriteMemoChain(b3, "0123456789", size), 0u);
}

TEST(ODFMemoChainTest, InterruptedAllocationPastTheEndIsWrittenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.odm");
    ASSERT_TRUE(CreateMemoFile(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    uint32_t size = 20;
    ASSERT_EQ(WriteMemoChain(f, "aaaaaaaaaaaaaaaaaaaa", size), 58u);
    // A block header that an interrupted append left after the recorded end.
    f.seek(f.size());
    const uint32_t torn[3] = {5000, 5000, 0};
    f.write(reinterpret_cast<const char*>(torn), 12);
    size = 5;
    EXPECT_EQ(WriteMemoChain(f, "bbbbb", size), 58u + 32u);
    EXPECT_TRUE(MemoBlocksConsistent(f));
    QByteArray out;
    EXPECT_EQ(ReadMemoChain(f, out, 90, size), 5u);
    EXPECT_EQ(out, "bbbbb");
}

} // namespace
} // namespace pimoli::test
