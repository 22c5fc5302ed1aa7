// Killing a writer at random moments: after each kill the files open, every record flushed
// before the kill reads back whole, and the memo chains are sound.
#include "DatabaseFixtures.h"
#include "database/ODFMemo.h"
#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <cstddef>
#include <cerrno>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pimoli::test {
namespace {

// What version Ver of record N holds: deterministic from both, of varied lengths (some empty).
QByteArray Content(uint32_t N, uint32_t Ver, int Which)
{
    std::mt19937 rng(N * 31 + Ver * 7919 + uint32_t(Which));
    const int len = (N + Ver) % 9 == 0 ? 0 : int(rng() % 2600);
    QByteArray b(len, 0);
    for (char& c : b) c = char(rng());
    return b;
}

bool KeepsTemp(uint32_t N, uint32_t Ver) { return (N + Ver) % 3 == 0; }
QString Name(uint32_t N, uint32_t Ver) { return QStringLiteral("r%1v%2").arg(N).arg(Ver); }

// Writes version Ver of the current record N whole: scratch memos first, so that chains are
// freed, split and reused.
void WriteRecord(TODFFile& F, uint32_t N, uint32_t Ver)
{
    F.SetStringValue("NAME", Name(N, Ver));
    F.SetFl("NUM", int32_t(N));
    F.SetFl("VER", int32_t(Ver));
    const QByteArray scratch = Content(N, Ver, 7), data = Content(N, Ver, 1), temp = Content(N, Ver, 2);
    F.SaveToMemo("DATA", scratch.constData(), uint32_t(scratch.size()), 6);
    F.SaveToMemo("TEMP", scratch.constData(), uint32_t(scratch.size() / 2), 6);
    F.SaveToMemo("DATA", data.constData(), uint32_t(data.size()), 1);
    if (KeepsTemp(N, Ver)) F.SaveToMemo("TEMP", temp.constData(), uint32_t(temp.size()), 6);
    else F.DeleteMemo("TEMP");
}

void WriteNextVersion(TODFFile& F, uint32_t N)
{
    F.Go(N);
    WriteRecord(F, N, uint32_t(F.GetFl("VER")) + 1);
}

// Sent after each flush, in one write (so whole or not at all): the flushed count and the
// saved records edited since the flush before, with the version each got.
struct TFlushNote {
    uint32_t Count = 0;
    uint32_t Edited[2] = {0, 0};
    uint32_t Version[2] = {0, 0};
};

// The writer: completes the records after the last one reported flushed, then edits saved
// records and appends more, flushing after every one or two appends.
[[noreturn]] void Writer(const QString& Path, uint32_t Flushed, uint32_t Seed, int Pipe)
{
    TODFFile f(Path, 2);
    if (f.State() != 0) _exit(3);
    for (uint32_t n = Flushed + 1; n <= f.FullReccount(); ++n) WriteNextVersion(f, n);
    std::mt19937 rng(Seed);
    TFlushNote note;
    int edits = 0;
    for (uint32_t round = 0; round < 5000; ++round) {
        if (Flushed > 0) {
            const uint32_t n = 1 + rng() % Flushed;
            WriteNextVersion(f, n);
            if (edits < 2) {
                note.Edited[edits] = n;
                note.Version[edits++] = uint32_t(f.GetFl("VER"));
            }
        }
        if (!f.AppendBlank()) _exit(4);
        WriteRecord(f, f.FullReccount(), 1);
        if (round % 2 == 0 || f.FullReccount() % 5 == 0) {
            if (!f.Flush()) _exit(5);
            Flushed = note.Count = f.FullReccount();
            if (write(Pipe, &note, sizeof note) != sizeof note) _exit(6);
            note = TFlushNote{};
            edits = 0;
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

// Killed while it edits saved records (their texts and memos) and appends more: every record
// flushed before reads back whole, at the version flushed or a later one it wrote in full, with
// memos of its own.
TEST(ODFKillTest, RecordsFlushedBeforeAKillSurviveIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kill.odf");
    TODFFile::CreateNew(path, MakeStructure({{ftString, "NAME", 12, 0}, {ftLongint, "NUM", 0, 0},
                                             {ftLongint, "VER", 0, 0}, {ftMemo, "DATA", 0, 0},
                                             {ftMemo, "TEMP", 0, 0}}))
        .reset();
    std::mt19937 rng(20240613);
    uint32_t flushed = 0;
    std::map<uint32_t, uint32_t> flushedVersion; // of the saved records edited; 1 for the others
    int killedWhileWriting = 0;
    constexpr int Rounds = 30;
    for (int round = 0; round < Rounds; ++round) {
        const auto r = KillWriterAfter<TFlushNote>(useconds_t(2000 + rng() % 60000),
                                                   [&](int Pipe) { Writer(path, flushed, uint32_t(round), Pipe); });
        if (r.Killed) ++killedWhileWriting;
        else ASSERT_EQ(r.ExitCode, 0) << "round " << round;
        for (const TFlushNote& note : r.Notes) {
            flushed = std::max(flushed, note.Count);
            for (int i = 0; i < 2; ++i)
                if (note.Edited[i]) flushedVersion[note.Edited[i]] = note.Version[i];
        }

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
            const uint32_t ver = uint32_t(f.GetFl("VER"));
            const auto known = flushedVersion.find(n);
            ASSERT_GE(ver, known == flushedVersion.end() ? 1u : known->second) << n << " round " << round;
            ASSERT_EQ(f.GetStringValue("NAME"), Name(n, ver)) << n;
            ASSERT_EQ(f.GetFl("NUM"), int32_t(n));
            ASSERT_EQ(data, Content(n, ver, 1)) << "record " << n << " version " << ver << " round " << round;
            ASSERT_EQ(temp, KeepsTemp(n, ver) ? Content(n, ver, 2) : QByteArray()) << n;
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
    EXPECT_FALSE(flushedVersion.empty());
    EXPECT_GT(killedWhileWriting, Rounds / 2);
}

// Runs Body in a child process whose files may not grow beyond Limit bytes (writes beyond it
// refused, without the signal; Body may lift the limit up to the hard one again); gives Body's
// result, -1 when the child did not end by itself.
int UnderSizeLimit(rlim_t Limit, const std::function<int()>& Body)
{
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = Limit;
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(Body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Writes that the system refuses (here: beyond a file size limit) come back as results.
TEST(ODFKillTest, RefusedWritesAreResultsNotFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("full.odf");
    TODFFile::CreateNew(path, MakeStructure({{ftString, "NAME", 200, 0}, {ftMemo, "DATA", 0, 0}})).reset();
    EXPECT_EQ(UnderSizeLimit(4096, [&] {
        TODFFile f(path, 2);
        int appended = 0;
        while (appended < 100 && f.AppendBlank()) ++appended;
        if (appended == 0 || appended == 100) return 10; // the limit must have refused one
        const QByteArray big(8000, 'x');
        if (f.SaveToMemo("DATA", big.constData(), uint32_t(big.size()), 1) != -1) return 11;
        f.SetStringValue("NAME", "kept in the buffer");
        return f.Flush() ? 0 : 12;
    }), 0);
    TODFFile f(path, 0);
    EXPECT_EQ(f.State(), 0);
    EXPECT_GT(f.FullReccount(), 0u);
}

// The used sizes of the blocks from offset 58 to the header's end.
uint32_t UsedInBlocks(const QByteArray& Memo)
{
    uint32_t used = 0;
    const uint32_t end = At<TMemoHeader>(Memo, 0).mhEnd;
    for (uint32_t p = 58; p + 12 <= end && p + 12 <= uint32_t(Memo.size());) {
        const TMemoBlock b = At<TMemoBlock>(Memo, p);
        if (b.mbCapacity < 12) return ~0u;
        used += b.mbUsed;
        p += b.mbCapacity;
    }
    return used;
}

// A memo replaced by data that the file refuses (beyond a file size limit, after first fit has
// taken a freed block) keeps the old memo readable, and the memo file's counts right.
TEST(ODFKillTest, RefusedMemoReplaceKeepsTheOldMemo)
{
    const QByteArray saved = QByteArray(300, 's'), buffered = QByteArray(100, 'b'), big(8000, 'x');
    for (const bool inBuffer : {false, true}) {
        SCOPED_TRACE(inBuffer ? "memo only in the record buffer" : "memo of a saved record");
        QTemporaryDir dir;
        const QString path = dir.filePath("full.odf");
        {
            // Record 1 holds a memo; record 2's memo was freed, leaving a free block before the end.
            auto f = TODFFile::CreateNew(path, MakeStructure({{ftString, "NAME", 20, 0}, {ftMemo, "M", 0, 0}}));
            ASSERT_TRUE(f->AppendBlank());
            ASSERT_EQ(f->SaveToMemo("M", saved.constData(), uint32_t(saved.size()), 1), 0);
            ASSERT_TRUE(f->AppendBlank());
            ASSERT_EQ(f->SaveToMemo("M", saved.constData(), 200, 1), 0);
            ASSERT_TRUE(f->Flush());
            ASSERT_TRUE(f->DeleteMemo("M"));
            ASSERT_TRUE(f->Flush());
        }
        EXPECT_EQ(UnderSizeLimit(4096, [&] {
            TODFFile f(path, 2);
            if (inBuffer) {
                if (!f.AppendBlank() || f.SaveToMemo("M", buffered.constData(), uint32_t(buffered.size()), 1) != 0)
                    return 10;
            } else {
                f.Go(1);
            }
            const QByteArray before = f.ReadFromMemo("M");
            if (f.SaveToMemo("M", big.constData(), uint32_t(big.size()), 1) != -1) return 11;
            if (f.ReadFromMemo("M") != before) return 12;
            return f.Flush() ? 0 : 13;
        }), 0);

        TODFFile f(path, 0);
        ASSERT_EQ(f.FullReccount(), inBuffer ? 3u : 2u);
        const QByteArray expected[] = {saved, QByteArray(), buffered};
        uint32_t memos = 0, sizes = 0;
        for (uint32_t n = 1; n <= f.FullReccount(); ++n) {
            f.Go(n);
            EXPECT_EQ(f.ReadFromMemo("M"), expected[n - 1]) << n;
            memos += f.GetFm("M").mfSize ? 1 : 0;
            sizes += f.GetFm("M").mfSize;
        }
        const QByteArray memo = ReadAll(dir.filePath("full.odm"));
        QBuffer memoBuffer;
        memoBuffer.setData(memo);
        memoBuffer.open(QIODevice::ReadOnly);
        EXPECT_TRUE(MemoBlocksConsistent(memoBuffer));
        EXPECT_EQ(+(At<TMemoHeader>(memo, 0).mhCount), memos);
        EXPECT_EQ(+(At<TMemoHeader>(memo, 0).mhUsed), sizes);
        EXPECT_EQ(UsedInBlocks(memo), sizes);
    }
}

void LiftSizeLimit()
{
    struct rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Makes every later write(2) of exactly Size bytes in this process fail with EIO.
bool RefuseWritesOfSize(uint32_t Size)
{
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Size, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{uint16_t(std::size(code)), code};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A file of NAME (text) and NUM fields with records 1..Count, NUM holding the number.
bool MakeNumbers(const QString& Path, int Count)
{
    auto f = TODFFile::CreateNew(Path, MakeStructure({{ftString, "NAME", 10, 0}, {ftLongint, "NUM", 0, 0}}));
    for (int i = 1; i <= Count; ++i) {
        if (!f->AppendBlank()) return false;
        f->SetFl("NUM", i);
    }
    return f->Flush();
}

// A record whose write-back the file refuses stays current with its changes, which a later
// write-back stores once the file takes them.
TEST(ODFKillTest, RefusedWriteBackKeepsTheRecordAndItsChanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("wb.odf");
    ASSERT_TRUE(MakeNumbers(path, 300));
    // Record 290 lies beyond 4096 bytes, record 1 below.
    EXPECT_EQ(UnderSizeLimit(4096, [&] {
        TODFFile f(path, 2);
        f.Go(290);
        f.SetStringValue("NAME", "changed");
        f.Go(1);
        if (f.RecNo() != 290 || f.GetStringValue("NAME") != "changed") return 10;
        LiftSizeLimit();
        f.Go(1);
        return f.RecNo() == 1 ? 0 : 11;
    }), 0);
    TODFFile f(path, 0);
    f.Go(290);
    EXPECT_EQ(f.GetStringValue("NAME"), "changed");
    EXPECT_EQ(f.GetFl("NUM"), 290);
}

// A blank record the file refuses room for (beyond a file size limit, wholly or after part of
// it) leaves the saved record current with its buffer: an edit written back after it keeps the
// record's other fields, and the file keeps its records and its size.
TEST(ODFKillTest, RefusedBlankRecordKeepsTheCurrentRecord)
{
    struct Case {
        const char* Which;
        bool Insert;
        int Room;   // bytes the file may still grow by
    };
    const Case cases[] = {{"append", false, 0}, {"append", false, 5}, {"insert", true, 0}, {"insert", true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Which) + " with room for " + std::to_string(c.Room));
        QTemporaryDir dir;
        const QString path = dir.filePath("blank.odf");
        ASSERT_TRUE(MakeNumbers(path, 3));
        const qint64 size = QFileInfo(path).size();
        EXPECT_EQ(UnderSizeLimit(rlim_t(size + c.Room), [&] {
            TODFFile f(path, 2);
            f.Go(2);
            if (c.Insert ? f.InsertBlank() : f.AppendBlank()) return 10;
            const bool kept = f.RecNo() == 2 && f.GetFl("NUM") == 2;
            f.SetStringValue("NAME", "edited");
            if (!f.Flush()) return 12;
            return kept ? 0 : 11;
        }), 0);
        EXPECT_EQ(QFileInfo(path).size(), size);
        TODFFile f(path, 0);
        ASSERT_EQ(f.FullReccount(), 3u);
        for (uint32_t n = 1; n <= 3; ++n) {
            f.Go(n);
            EXPECT_EQ(f.GetFl("NUM"), int(n));
            EXPECT_EQ(f.GetStringValue("NAME"), n == 2 ? "edited" : "") << n;
        }
    }
}

// An inserted record whose header the file refuses is taken out again: the file keeps every
// record where it was, under the count its header gives.
TEST(ODFKillTest, InsertWithARefusedHeaderLeavesTheRecordsInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ins.odf");
    ASSERT_TRUE(MakeNumbers(path, 5));
    const QByteArray before = ReadAll(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TODFFile f(path, 2);
        f.Go(3);
        if (!RefuseWritesOfSize(sizeof(TODFHeader))) _exit(9);
        if (f.InsertBlank()) _exit(10);
        _exit(f.FullReccount() == 5 && f.RecNo() == 3 && f.GetFl("NUM") == 3 ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 9) << "no system call filter here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(path), before);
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
            const QByteArray data = Content(uint32_t(i + 1), 0, 1).left(300 + 100 * i);
            uint32_t size = uint32_t(data.size());
            const uint32_t pos = WriteMemoChain(d, data.constData(), size);
            live.push_back({pos, size, data});
        }
        ASSERT_TRUE(FreeMemoChain(d, live[1].Pos));
        live.erase(live.begin() + 1);
        const QByteArray small = Content(5, 0, 1).left(100); // into B's block, leaving slack
        uint32_t size = uint32_t(small.size());
        const uint32_t pos = WriteMemoChain(d, small.constData(), size);
        ASSERT_EQ(+(At<TMemoBlock>(base, pos).mbCapacity), 412u);
        live.push_back({pos, size, small});
    }
    const QByteArray wanted = Content(9, 0, 1).left(700); // takes the freed block, splits, appends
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
