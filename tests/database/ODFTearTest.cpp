// Writes over saved bytes cut where a kill can cut them (at a page crossing), and the notes that
// let the next open undo them: every path that writes across a page, kills while the note is
// made or settled, and objects that were open on the file when its writer died.
#include "DatabaseFixtures.h"
#include "PageCut.h"
#include "database/ODFMemo.h"
#include "database/ODFReplace.h"
#include <QDir>
#include <QFileInfo>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pimoli::test {
namespace {

// A file of Records records (A, B = the record's number; A before the middle of the record, B at
// its end) with memos in M: record 1 a big one (block 58), record 3 a small one in block 4095,
// whose header crosses a page (1012 bytes, 62 used), record 2 none; the last record deleted.
struct TTornFile {
    QTemporaryDir Dir;
    QString Data = Dir.filePath("tear.odf"), Memo = Dir.filePath("tear.odm");
    uint32_t Records = 0;
    qint64 Offset = 0, RecSize = 0;
    const QByteArray Big = QByteArray(4025, '\xFF'), Freed = QByteArray(1000, '\xEE'), Small = QByteArray(50, 's');

    explicit TTornFile(uint32_t N = 40) : Records(N)
    {
        auto f = TODFFile::CreateNew(Data, MakeStructure({{ftLongint, "A", 0, 0}, {ftString, "FILL", 250, 0},
                                                          {ftString, "MORE", 40, 0}, {ftLongint, "B", 0, 0},
                                                          {ftMemo, "M", 0, 0}}));
        EXPECT_EQ(f->State(), 0);
        for (uint32_t i = 1; i <= N; ++i) {
            EXPECT_TRUE(f->AppendBlank());
            f->SetFl("A", int32_t(i));
            f->SetFl("B", int32_t(i));
        }
        f->Go(1);
        EXPECT_EQ(f->SaveToMemo("M", Big.constData(), uint32_t(Big.size()), 1), 0);
        f->Go(2);
        EXPECT_EQ(f->SaveToMemo("M", Freed.constData(), uint32_t(Freed.size()), 1), 0);
        EXPECT_TRUE(f->Flush());
        EXPECT_EQ(f->MemoPositionInFile("M"), 4095 + 12);
        EXPECT_TRUE(f->DeleteMemo("M"));
        EXPECT_TRUE(f->Flush());
        f->Go(3);
        EXPECT_EQ(f->SaveToMemo("M", Small.constData(), uint32_t(Small.size()), 1), 0);
        EXPECT_TRUE(f->Flush());
        EXPECT_EQ(f->MemoPositionInFile("M"), 4095 + 12);
        f->Go(N);
        f->SetDeleted(true);
        EXPECT_TRUE(f->Flush());
        f.reset();
        const QByteArray header = ReadAll(Data);
        Offset = At<uint16_t>(header, 20);
        RecSize = At<uint16_t>(header, 22);
    }

    // The first record from From on that crosses a page between its A and its B.
    // Record 3's memo deleted, so that block 4095 is free.
    void FreeBlock4095() const
    {
        TODFFile f(Data, 2);
        f.Go(3);
        EXPECT_TRUE(f.DeleteMemo("M"));
        EXPECT_TRUE(f.Flush());
    }
    uint32_t Crossing(uint32_t From = 2) const
    {
        for (uint32_t i = From; i < Records; ++i) {
            const qint64 start = Offset + (i - 1) * RecSize, crossing = (start / 4096 + 1) * 4096;
            if (start + 5 < crossing && start + RecSize - 20 > crossing) return i;
        }
        return 0;
    }

    // Every record holds (i, i) or (100 i, 100 i + 1); the memos are those of Memos (record and
    // the bytes it may hold, any of them; records not named hold what they were made with); the
    // memo file's blocks cover it; no note is left; and later writes work.
    void ExpectWhole(const std::map<uint32_t, std::vector<QByteArray>>& Memos = {}) const
    {
        TODFFile f(Data, 2);
        ASSERT_EQ(f.State(), 0);
        for (uint32_t i = 1; i <= f.FullReccount(); ++i) {
            f.Go(i);
            const std::pair<int, int> ab{f.GetFl("A"), f.GetFl("B")};
            EXPECT_TRUE(ab == std::make_pair(int(i), int(i)) || ab == std::make_pair(int(100 * i), int(100 * i + 1)))
                << "record " << i << " holds " << ab.first << ", " << ab.second;
        }
        const auto memoOk = [&] {
            QFile m(Memo);
            return m.open(QIODevice::ReadOnly) && MemoBlocksConsistent(m);
        };
        EXPECT_TRUE(memoOk());
        const auto expectMemos = [&](const char* When) {
            std::map<uint32_t, std::vector<QByteArray>> all{{1, {Big}}, {2, {{}}}, {3, {Small}}};
            for (const auto& [r, v] : Memos) all[r] = v;
            for (const auto& [r, v] : all) {
                f.Go(r);
                const QByteArray got = f.ReadFromMemo("M");
                EXPECT_NE(std::find(v.begin(), v.end(), got), v.end())
                    << When << ": record " << r << " memo of " << got.size() << " bytes";
            }
        };
        expectMemos("after the kill");
        for (const QString& name : QDir(Dir.path()).entryList(QDir::Files))
            EXPECT_FALSE(name.endsWith(".ovw")) << name.toStdString() << " left";
        // Later writes: memos into the room there is, a record edit.
        const QByteArray later(700, 'L');
        f.Go(5);
        ASSERT_EQ(f.SaveToMemo("M", Small.constData(), uint32_t(Small.size()), 1), 0);
        f.Go(6);
        ASSERT_EQ(f.SaveToMemo("M", later.constData(), uint32_t(later.size()), 1), 0);
        f.SetFl("A", 600);
        f.SetFl("B", 601);
        EXPECT_TRUE(f.Flush());
        EXPECT_TRUE(memoOk());
        expectMemos("after later stores");
        f.Go(5);
        EXPECT_EQ(f.ReadFromMemo("M"), Small);
        f.Go(6);
        EXPECT_EQ(f.ReadFromMemo("M"), later);
        for (const QString& name : QDir(Dir.path()).entryList(QDir::Files))
            EXPECT_FALSE(name.endsWith(".ovw")) << name.toStdString() << " left after later writes";
    }
};

void EditRecord(TODFFile& F, uint32_t R)
{
    F.Go(R);
    F.SetFl("A", int32_t(100 * R));
    F.SetFl("B", int32_t(100 * R + 1));
}

// A child's write-back of record R, edited to (100 R, 100 R + 1), cut at its page crossing.
void CutRecordWrite(const TTornFile& T, uint32_t R)
{
    KilledWhile(T.Data, T.Data, TKill::Tear, 1, [&](TODFFile& F) {
        EditRecord(F, R);
        F.Flush();
    });
    EXPECT_TRUE(QFileInfo::exists(T.Data + ".ovw"));
}

// A child's split of memo block 4095 for a small memo of record 4, cut at the block's header.
void CutMemoSplit(const TTornFile& T)
{
    KilledWhile(T.Data, T.Memo, TKill::Tear, 1, [&](TODFFile& F) {
        F.Go(4);
        F.SaveToMemo("M", T.Small.constData(), uint32_t(T.Small.size()), 1);
    });
    EXPECT_TRUE(QFileInfo::exists(T.Memo + ".ovw"));
}

// Every write over saved bytes that crosses a page, cut at the crossing: the next open finds every
// record and memo as saved or whole new.
TEST(ODFTearTest, EveryWriteAcrossAPageCutThereIsUndoneByTheNextOpen)
{
    struct Case {
        const char* What;
        bool Memo; // the cut write is on the memo file
        std::function<void(TTornFile&, TODFFile&, uint32_t R)> Cut;
        std::map<uint32_t, std::vector<QByteArray>> Memos;
    };
    const QByteArray fill(990, 'f');
    const Case cases[] = {
        {"write-back by Flush", false, [](TTornFile&, TODFFile& F, uint32_t R) { EditRecord(F, R); F.Flush(); }, {}},
        {"write-back by Go", false, [](TTornFile&, TODFFile& F, uint32_t R) { EditRecord(F, R); F.Go(1); }, {}},
        {"write-back by Compact", false, [](TTornFile&, TODFFile& F, uint32_t R) { EditRecord(F, R); F.Compact(); },
         {}},
        {"write-back by CopyTo", false,
         [](TTornFile& T, TODFFile& F, uint32_t R) { EditRecord(F, R); F.CopyTo(T.Dir.filePath("copy.odf")); }, {}},
        {"write-back by CreateArchive", false,
         [](TTornFile& T, TODFFile& F, uint32_t R) { EditRecord(F, R); F.CreateArchive(T.Dir.filePath("arc.odf")); },
         {}},
        {"write-back by IndexOn", false,
         [](TTornFile& T, TODFFile& F, uint32_t R) { EditRecord(F, R); F.IndexOn("A", T.Dir.filePath("a.idx"), 0); },
         {}},
        // Record 3's memo goes: its block (4095) is freed, its header crossing the page.
        {"memo block freed", true,
         [](TTornFile&, TODFFile& F, uint32_t) { F.Go(3); F.DeleteMemo("M"); F.Flush(); }, {{3, {{}}}}},
        // Record 3's memo is replaced by a bigger one: the new chain fills block 4095's room
        // (split), the old memo is freed.
        {"memo replaced, block split", true,
         [fill](TTornFile&, TODFFile& F, uint32_t) {
             F.Go(3);
             F.SaveToMemo("M", fill.constData(), uint32_t(fill.size()), 1);
             F.Flush();
         },
         {{3, {QByteArray(50, 's'), fill}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TTornFile t;
        const uint32_t r = t.Crossing();
        ASSERT_NE(r, 0u);
        KilledWhile(t.Data, c.Memo ? t.Memo : t.Data, TKill::Tear, 1, [&](TODFFile& F) { c.Cut(t, F, r); });
        t.ExpectWhole(c.Memos);
    }
}

// Memo block 4095 freed first, then taken whole by a store that fits it: the header that changes
// from free to used crosses the page.
TEST(ODFTearTest, AFreeBlockTakenWholeCutAtItsHeaderIsUndone)
{
    TTornFile t;
    t.FreeBlock4095();
    const QByteArray fits(990, 'w');
    KilledWhile(t.Data, t.Memo, TKill::Tear, 1, [&](TODFFile& F) {
        F.Go(4);
        F.SaveToMemo("M", fits.constData(), uint32_t(fits.size()), 1);
        F.Flush();
    });
    t.ExpectWhole({{3, {{}}}, {4, {{}, fits}}});
}

// A file of 6 records bigger than a page (A, strings S0..S19, B); gives the first record that
// crosses two pages, 0 when none does.
uint32_t MakeWide(const QString& Path)
{
    auto s = std::make_unique<TODFStructure>();
    s->Add(ftLongint, QStringLiteral("A"), 0, 0);
    for (int i = 0; i < 20; ++i) s->Add(ftString, QStringLiteral("S%1").arg(i), 250, 0);
    s->Add(ftLongint, QStringLiteral("B"), 0, 0);
    s->UpdatePosition();
    {
        auto f = TODFFile::CreateNew(Path, std::move(s));
        if (f->State() != 0) return 0;
        for (int i = 1; i <= 6; ++i) {
            if (!f->AppendBlank()) return 0;
            f->SetFl("A", i);
            f->SetFl("B", i);
            f->SetStringValue("S10", QStringLiteral("middle %1").arg(i));
        }
        if (!f->Flush()) return 0;
    }
    const QByteArray header = ReadAll(Path);
    const qint64 off = At<uint16_t>(header, 20), size = At<uint16_t>(header, 22);
    for (uint32_t i = 1; i <= 6 && size > 4096; ++i) {
        const qint64 start = off + (i - 1) * size;
        if ((start + size - 1) / 4096 - start / 4096 == 2 && start % 4096 < 4096 - 8) return i;
    }
    return 0;
}

void EditWide(TODFFile& F, uint32_t R)
{
    F.Go(R);
    F.SetFl("A", int32_t(100 * R));
    F.SetStringValue("S10", QStringLiteral("changed"));
    F.SetFl("B", int32_t(100 * R + 1));
}

void ExpectWideWhole(const QString& Path, uint32_t R)
{
    TODFFile f(Path, 2);
    ASSERT_EQ(f.State(), 0);
    f.Go(R);
    const std::tuple<int, QString, int> got{f.GetFl("A"), f.GetStringValue("S10"), f.GetFl("B")};
    EXPECT_TRUE(got == std::make_tuple(int(R), QStringLiteral("middle %1").arg(R), int(R)) ||
                got == std::make_tuple(int(100 * R), QStringLiteral("changed"), int(100 * R + 1)))
        << std::get<0>(got) << " " << std::get<1>(got).toStdString() << " " << std::get<2>(got);
    EXPECT_EQ(QDir(QFileInfo(Path).path()).entryList(QDir::Files), QStringList{QFileInfo(Path).fileName()});
}

// A record bigger than a page crosses two: cut at either.
TEST(ODFTearTest, ARecordOverTwoPagesCutAtEitherCrossingIsUndone)
{
    for (const int crossing : {1, 2}) {
        SCOPED_TRACE(crossing);
        QTemporaryDir dir;
        const QString path = dir.filePath("wide.odf");
        const uint32_t r = MakeWide(path);
        ASSERT_NE(r, 0u);
        KilledWhile(path, path, TKill::Tear, crossing, [&](TODFFile& F) {
            EditWide(F, r);
            F.Flush();
        });
        ExpectWideWhole(path, r);
    }
}

// Killed while the note is made (at its mark), or after it was made and before the data write:
// the next open finds the record as saved and no note.
TEST(ODFTearTest, AKillWhileTheNoteIsMadeOrBeforeTheWriteLeavesTheRecordAsSaved)
{
    for (const TKill kill : {TKill::Mark, TKill::Tear}) {
        SCOPED_TRACE(kill == TKill::Mark ? "at the mark" : "before the data write");
        TTornFile t;
        const uint32_t r = t.Crossing();
        KilledWhile(t.Data, t.Data, kill, 0, [&](TODFFile& F) {
            EditRecord(F, r);
            F.Flush();
        });
        {
            TODFFile f(t.Data, 0);
            f.Go(r);
            EXPECT_EQ(f.GetFl("A"), int(r));
            EXPECT_EQ(f.GetFl("B"), int(r));
        }
        t.ExpectWhole();
    }
}

// The open of a child that settles the note left, with its own writes cut at the page crossing
// number Crossing as a kill cuts them; fails unless the cut came.
void KilledWhileSettling(const QString& Path, int Crossing)
{
    std::memset(TearPath, 0, sizeof TearPath);
    std::strncpy(TearPath, QFile::encodeName(QFileInfo(Path).canonicalFilePath()).constData(), sizeof TearPath - 1);
    TearCrossing = Crossing;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!TrapWrites(true)) _exit(9);
        TODFFile f(Path, 2);
        _exit(10);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "no system call filter here";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the settle wrote nothing across a page";
}

// A note left by a torn write; the open that settles it is killed in its own write, cut at a
// page it crosses: the open after that settles it. A record over two pages is cut first at its
// second crossing, so that the cut settle leaves old, new and old pages.
TEST(ODFTearTest, AKillDuringTheSettleIsSettledByTheNextOpen)
{
    {
        SCOPED_TRACE("record over one crossing");
        TTornFile t;
        const uint32_t r = t.Crossing();
        CutRecordWrite(t, r);
        KilledWhileSettling(t.Data, 1);
        t.ExpectWhole();
    }
    {
        SCOPED_TRACE("record over two crossings");
        QTemporaryDir dir;
        const QString path = dir.filePath("wide.odf");
        const uint32_t r = MakeWide(path);
        ASSERT_NE(r, 0u);
        KilledWhile(path, path, TKill::Tear, 2, [&](TODFFile& F) {
            EditWide(F, r);
            F.Flush();
        });
        KilledWhileSettling(path, 1);
        ASSERT_TRUE(QFileInfo::exists(path + ".ovw"));
        ExpectWideWhole(path, r);
    }
}

// A note left behind, then the file opened read-only, made anew or opened by two objects.
TEST(ODFTearTest, ANoteLeftBehindMeetsReadOnlyOpensAndNewFiles)
{
    {
        SCOPED_TRACE("read-only open first");
        TTornFile t;
        const uint32_t r = t.Crossing();
        CutRecordWrite(t, r);
        {
            TODFFile ro(t.Data, 0);
            ASSERT_EQ(ro.State(), 0);
            ro.Go(r);
            EXPECT_EQ(ro.GetFl("A"), int(r));
            EXPECT_EQ(ro.GetFl("B"), int(r));
            TODFFile second(t.Data, 2);
            second.Go(r);
            EXPECT_EQ(second.GetFl("A"), int(r));
        }
        t.ExpectWhole();
    }
    {
        SCOPED_TRACE("made anew");
        TTornFile t;
        CutMemoSplit(t);
        auto f = TODFFile::CreateNew(t.Data, MakeStructure({{ftLongint, "A", 0, 0}, {ftMemo, "M", 0, 0}}));
        ASSERT_EQ(f->State(), 0);
        EXPECT_FALSE(QFileInfo::exists(t.Memo + ".ovw"));
        EXPECT_FALSE(QFileInfo::exists(t.Data + ".ovw"));
    }
}

// A note left for a record that an object open when the writer died then moves (an insert before
// it): the bytes the note names are no longer the cut record's, and a saved record that now lies
// there, whose pages happen to hold the note's new bytes before the crossing and its old ones
// after, must not be "put back".
TEST(ODFTearTest, ANoteIsNotAppliedToARecordThatMovedUnderIt)
{
    TTornFile t(400);
    const uint32_t r = t.Crossing(uint32_t(100 * 1024 / t.RecSize));
    ASSERT_NE(r, 0u);
    {
        // Record r - 1 saved as (100 r, r): the cut record r will look so.
        TODFFile f(t.Data, 2);
        f.Go(r - 1);
        f.SetFl("A", int32_t(100 * r));
        f.SetFl("B", int32_t(r));
        ASSERT_TRUE(f.Flush());
    }
    {
        TODFFile p(t.Data, 2);
        ASSERT_EQ(p.State(), 0);
        CutRecordWrite(t, r);
        p.Go(r - 1);
        ASSERT_TRUE(p.InsertBlank());
        ASSERT_TRUE(p.Flush());
    }
    TODFFile f(t.Data, 0);
    ASSERT_EQ(f.State(), 0);
    // The saved record (100 r, r) is now at r.
    f.Go(r);
    EXPECT_EQ(f.GetFl("A"), int(100 * r));
    EXPECT_EQ(f.GetFl("B"), int(r));
    EXPECT_FALSE(QFileInfo::exists(t.Data + ".ovw"));
}

// A memo note left behind; an object open when the writer died compacts, which makes the memo file
// anew: the note of the old memo file does not change the new one, and every memo reads back.
TEST(ODFTearTest, ACompactThatReplacesTheMemoFileOutlivesItsNote)
{
    TTornFile t;
    {
        TODFFile p(t.Data, 2);
        ASSERT_EQ(p.State(), 0);
        CutMemoSplit(t);
        EXPECT_EQ(p.Compact(), 0);
    }
    t.ExpectWhole();
}

// A store that takes free block 4095 (its header across the page) and is then refused at the end
// of the memo file gives the block back; that give-back is cut at the crossing.
TEST(ODFTearTest, TheGiveBackOfARefusedStoreCutAtTheCrossingIsUndone)
{
    TTornFile t;
    t.FreeBlock4095();
    const qint64 memoSize = QFileInfo(t.Memo).size();
    const QByteArray wide(3000, 'g');
    KilledWhile(t.Data, t.Memo, TKill::Tear, 1, [&](TODFFile& F) {
        // Nothing may grow the memo file; the header that takes the block is written whole.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(memoSize), rlim_t(memoSize)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);
        TearSkip = 1;
        F.Go(4);
        F.SaveToMemo("M", wide.constData(), uint32_t(wide.size()), 1);
        _exit(12);
    });
    t.ExpectWhole({{3, {{}}}, {4, {{}}}});
}

} // namespace
} // namespace pimoli::test
