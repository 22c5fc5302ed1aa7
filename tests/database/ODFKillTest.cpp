// Killing a writer at random moments: after each kill the files open, every record flushed
// before the kill reads back whole, and the memo chains are sound.
#include "DatabaseFixtures.h"
#include "database/ODFMemo.h"
#include <csignal>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pimoli::test {
namespace {

// What record N holds once written: deterministic from N, of varied lengths (some empty).
QByteArray Content(uint32_t N, int Which)
{
    std::mt19937 rng(N * 31 + uint32_t(Which));
    const int len = N % 9 == 0 ? 0 : int(rng() % 2600);
    QByteArray b(len, 0);
    for (char& c : b) c = char(rng());
    return b;
}

bool KeepsTemp(uint32_t N) { return N % 3 == 0; }

// Writes record N whole: scratch memos first, so that chains are freed, split and reused.
void WriteRecord(TODFFile& F, uint32_t N)
{
    F.SetStringValue("NAME", QStringLiteral("r%1").arg(N));
    F.SetFl("NUM", int32_t(N));
    const QByteArray scratch = Content(N, 7), data = Content(N, 1), temp = Content(N, 2);
    F.SaveToMemo("DATA", scratch.constData(), uint32_t(scratch.size()), 6);
    F.SaveToMemo("TEMP", scratch.constData(), uint32_t(scratch.size() / 2), 6);
    F.SaveToMemo("DATA", data.constData(), uint32_t(data.size()), 1);
    if (KeepsTemp(N)) F.SaveToMemo("TEMP", temp.constData(), uint32_t(temp.size()), 6);
    else F.DeleteMemo("TEMP");
}

// The writer: completes the records after the last one reported flushed, then appends more,
// flushing after every one or two and reporting the flushed count through the pipe.
[[noreturn]] void Writer(const QString& Path, uint32_t Flushed, int Pipe)
{
    TODFFile f(Path, 2);
    if (f.State() != 0) _exit(3);
    for (uint32_t n = Flushed + 1; n <= f.FullReccount(); ++n) {
        f.Go(n);
        WriteRecord(f, n);
    }
    for (uint32_t round = 0; round < 5000; ++round) {
        if (!f.AppendBlank()) _exit(4);
        WriteRecord(f, f.FullReccount());
        if (round % 2 == 0 || f.FullReccount() % 5 == 0) {
            if (!f.Flush()) _exit(5);
            const uint32_t count = f.FullReccount();
            if (write(Pipe, &count, sizeof count) != sizeof count) _exit(6);
        }
    }
    _exit(0);
}

// Every block of a chain, walked straight from the memo file's bytes.
std::vector<uint32_t> ChainBlocks(const QByteArray& Memo, uint32_t Pos)
{
    std::vector<uint32_t> blocks;
    while (Pos && blocks.size() < 100000) {
        if (Pos + 12 > uint32_t(Memo.size())) return {~0u};
        blocks.push_back(Pos);
        Pos = At<TMemoBlock>(Memo, Pos).mbNext;
    }
    return blocks;
}

TEST(ODFKillTest, RecordsFlushedBeforeAKillSurviveIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kill.odf");
    TODFFile::CreateNew(path, MakeStructure({{ftString, "NAME", 12, 0}, {ftLongint, "NUM", 0, 0},
                                             {ftMemo, "DATA", 0, 0}, {ftMemo, "TEMP", 0, 0}}))
        .reset();
    std::mt19937 rng(20240613);
    uint32_t flushed = 0;
    int killedWhileWriting = 0;
    constexpr int Rounds = 14;
    for (int round = 0; round < Rounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            Writer(path, flushed, fds[1]);
        }
        close(fds[1]);
        usleep(useconds_t(2000 + rng() % 60000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status)) ++killedWhileWriting;
        else ASSERT_EQ(WEXITSTATUS(status), 0) << "round " << round;
        uint32_t count;
        while (read(fds[0], &count, sizeof count) == sizeof count) flushed = std::max(flushed, count);
        close(fds[0]);

        TODFFile f(path, 0);
        ASSERT_EQ(f.State(), 0) << "round " << round;
        ASSERT_GE(f.FullReccount(), flushed) << "round " << round;
        const QByteArray memo = ReadAll(dir.filePath("kill.odm"));
        QBuffer memoBuffer;
        memoBuffer.setData(memo);
        memoBuffer.open(QIODevice::ReadOnly);
        ASSERT_TRUE(MemoBlocksConsistent(memoBuffer)) << "round " << round;
        std::set<uint32_t> owned;
        for (uint32_t n = 1; n <= f.FullReccount(); ++n) {
            f.Go(n);
            const QByteArray data = f.ReadFromMemo("DATA"), temp = f.ReadFromMemo("TEMP");
            if (n > flushed) continue; // written after the last flush: only read, never trusted
            ASSERT_EQ(f.GetStringValue("NAME"), QStringLiteral("r%1").arg(n)) << n;
            ASSERT_EQ(f.GetFl("NUM"), int32_t(n));
            ASSERT_EQ(data, Content(n, 1)) << "record " << n << " round " << round;
            ASSERT_EQ(temp, KeepsTemp(n) ? Content(n, 2) : QByteArray()) << n;
            for (const char* field : {"DATA", "TEMP"}) {
                const TMemoField ref = f.GetFm(field);
                for (uint32_t block : ChainBlocks(memo, ref.mfPosition)) {
                    ASSERT_NE(block, ~0u) << n;
                    ASSERT_GT(+(At<TMemoBlock>(memo, block).mbUsed), 0u) << "a flushed memo lost block " << block;
                    ASSERT_TRUE(owned.insert(block).second) << "block " << block << " in two chains";
                }
            }
        }
    }
    EXPECT_GT(flushed, 0u);
    EXPECT_GT(killedWhileWriting, Rounds / 2);
}

// Writes that the system refuses (here: beyond a file size limit) come back as results.
TEST(ODFKillTest, RefusedWritesAreResultsNotFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("full.odf");
    TODFFile::CreateNew(path, MakeStructure({{ftString, "NAME", 200, 0}, {ftMemo, "DATA", 0, 0}})).reset();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        TODFFile f(path, 2);
        int appended = 0;
        while (appended < 100 && f.AppendBlank()) ++appended;
        if (appended == 0 || appended == 100) _exit(10); // the limit must have refused one
        const QByteArray big(8000, 'x');
        if (f.SaveToMemo("DATA", big.constData(), uint32_t(big.size()), 1) != -1) _exit(11);
        f.SetStringValue("NAME", "kept in the buffer");
        _exit(f.Flush() ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    TODFFile f(path, 0);
    EXPECT_EQ(f.State(), 0);
    EXPECT_GT(f.FullReccount(), 0u);
}

// A memory device that stops taking writes after a given number of them, as a writer that was
// killed between two of its writes leaves the file.
class TCutDevice : public QIODevice {
public:
    TCutDevice(QByteArray& Data, int Writes) : FData(Data), FWrites(Writes) { open(QIODevice::ReadWrite); }
    qint64 size() const override { return FData.size(); }
    int WritesDone() const { return FDone; }

protected:
    qint64 readData(char* Data, qint64 Max) override
    {
        const qint64 n = std::max<qint64>(0, std::min(Max, FData.size() - pos()));
        std::memcpy(Data, FData.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char* Data, qint64 Len) override
    {
        if (FDone == FWrites) return -1;
        ++FDone;
        if (FData.size() < pos() + Len) FData.resize(pos() + Len);
        std::memcpy(FData.data() + pos(), Data, size_t(Len));
        return Len;
    }

private:
    QByteArray& FData;
    int FWrites;
    int FDone = 0;
};

TEST(ODFKillTest, MemoStoreCutAfterAnyWriteKeepsItsBlocksAndChains)
{
    // A store with live chains A, C and D, D in the block of a freed chain with room to spare:
    // the next allocation splits that block and appends another.
    QTemporaryDir dir;
    ASSERT_TRUE(CreateMemoFile(dir.filePath("m.odm")));
    QByteArray base = ReadAll(dir.filePath("m.odm"));
    struct Live { uint32_t Pos, Size; QByteArray Data; };
    std::vector<Live> live;
    {
        TCutDevice d(base, 1 << 30);
        for (int i = 0; i < 3; ++i) {
            const QByteArray data = Content(uint32_t(i + 1), 1).left(300 + 100 * i);
            uint32_t size = uint32_t(data.size());
            const uint32_t pos = WriteMemoChain(d, data.constData(), size);
            live.push_back({pos, size, data});
        }
        ASSERT_TRUE(FreeMemoChain(d, live[1].Pos));
        live.erase(live.begin() + 1);
        const QByteArray small = Content(5, 1).left(100); // into B's block, leaving slack
        uint32_t size = uint32_t(small.size());
        const uint32_t pos = WriteMemoChain(d, small.constData(), size);
        ASSERT_EQ(+(At<TMemoBlock>(base, pos).mbCapacity), 412u);
        live.push_back({pos, size, small});
    }
    const QByteArray wanted = Content(9, 1).left(700); // takes the freed block, splits, appends
    for (int cut = 0;; ++cut) {
        QByteArray bytes = base;
        TCutDevice d(bytes, cut);
        uint32_t size = uint32_t(wanted.size());
        const uint32_t pos = WriteMemoChain(d, wanted.constData(), size);
        ASSERT_TRUE(MemoBlocksConsistent(d)) << "cut after " << cut << " writes";
        for (const Live& l : live) {
            QByteArray out;
            ASSERT_EQ(ReadMemoChain(d, out, l.Pos, l.Size), uint32_t(l.Data.size())) << cut;
            ASSERT_EQ(out, l.Data) << cut;
        }
        if (d.WritesDone() < cut || pos != 0) {
            QByteArray out;
            ReadMemoChain(d, out, pos, size);
            EXPECT_EQ(out, wanted);
            break;
        }
    }
}

} // namespace
} // namespace pimoli::test
