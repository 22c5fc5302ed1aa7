// Probes from outside: writers stopped by a file-size limit at every offset (the write refused,
// or the process killed by the limit's signal), an insert journal replayed under a limit, and
// two objects on one file. After each: every saved record and memo reads back as saved (or as
// the operation's new whole value), the file opens and takes a later write.
#include "DatabaseFixtures.h"
#include "database/ODFComps.h"
#include <QDir>
#include <QFileInfo>
#include <cctype>
#include <csignal>
#include <functional>
#include <map>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pimoli::test {
namespace {

// How a child ended: exit code, or -(signal) when a signal ended it.
int ChildEnd(const std::function<int()>& Body)
{
    const pid_t child = fork();
    if (child == 0) _exit(Body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1000;
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

// Writes at or beyond Bytes fail from now on; Kills: the limit's signal ends the process.
void LimitFileSize(rlim_t Bytes, bool Kills)
{
    signal(SIGXFSZ, Kills ? SIG_DFL : SIG_IGN);
    struct rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = Bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

QByteArray MemoOf(int I) { return QByteArray(4 + 3 * I, char('a' + I)); }

struct TRec {
    bool Deleted = false;
    QString Name;
    int32_t Num = 0;
    QByteArray Memo;
    bool operator==(const TRec&) const = default;
};

std::string Show(const std::vector<TRec>& Recs)
{
    std::string out;
    for (const TRec& r : Recs)
        out += (r.Deleted ? "*" : "") + r.Name.toStdString() + "/" + std::to_string(r.Num) + "/" +
               std::to_string(r.Memo.size()) + (r.Memo.isEmpty() ? "" : std::string(1, r.Memo[0])) + " ";
    return out;
}

class ODFBreakTest : public DatabaseTest {
protected:
    // Every record of the file, or nothing with Opened false.
    static std::vector<TRec> Records(const QString& File, bool* Opened)
    {
        std::vector<TRec> out;
        TODFFile f(File, 0);
        *Opened = f.State() == 0;
        if (!*Opened) return out;
        for (uint32_t p = 1; p <= f.Reccount(); ++p) {
            f.Go(p);
            out.push_back({f.Deleted(), f.GetStringValue("NAME"), f.GetFl("NUM"), f.ReadFromMemo("DATA")});
        }
        return out;
    }

    // p.odf: records r1..r8, NUM i, a memo each; records 3 and 6 deleted.
    std::vector<TRec> MakeBase(const QString& Name = "p.odf")
    {
        auto f = MakeNumbered(Name, {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8"}, true);
        std::vector<TRec> out;
        for (uint32_t p = 1; p <= 8; ++p) {
            f->Go(p);
            const QByteArray m = MemoOf(int(p));
            EXPECT_EQ(f->SaveToMemo("DATA", m.constData(), uint32_t(m.size()), 1), 0);
            if (p == 3 || p == 6) f->SetDeleted(true);
            out.push_back({p == 3 || p == 6, QStringLiteral("r%1").arg(p), int32_t(p), m});
        }
        EXPECT_TRUE(f->Flush());
        return out;
    }

    // Every file of the scratch folder, to put back between runs.
    std::map<QString, QByteArray> Snapshot() const
    {
        std::map<QString, QByteArray> out;
        for (const QString& n : QDir(FDir.path()).entryList(QDir::Files)) out[n] = ReadAll(Path(n));
        return out;
    }
    // Files that differ are written again in place; files not among them go.
    void Restore(const std::map<QString, QByteArray>& Files) const
    {
        for (const QString& n : QDir(FDir.path()).entryList(QDir::Files))
            if (!Files.count(n)) QFile::remove(Path(n));
        for (const auto& [n, b] : Files)
            if (ReadAll(Path(n)) != b || !QFileInfo::exists(Path(n))) WriteAll(Path(n), b);
    }
    // What the folder holds, as one key.
    QByteArray Contents() const
    {
        QByteArray key;
        for (const auto& [n, b] : Snapshot()) key += n.toUtf8() + '\0' + QByteArray::number(b.size()) + '\0' + b;
        return key;
    }
};

// An insert killed once its journal is complete, the journal then replayed by an open that a
// file-size limit stops inside the replay: the next open must still finish or undo the insert.
TEST_F(ODFBreakTest, AnInsertJournalReplayStoppedPartWayIsFinishedLater)
{
    const std::vector<TRec> base = MakeBase();
    const qint64 size = QFileInfo(Path("p.odf")).size();
    for (const bool replayKilled : {false, true}) {
        SCOPED_TRACE(replayKilled ? "replay killed by the limit" : "replay refused by the limit");
        WriteAll(Path("p.odf"), ReadAll(Path("p.odf"))); // keep the inode
        const auto files = Snapshot();
        // The insert: its journal fits, the data file cannot grow, so the limit's signal ends it
        // before anything moves.
        const int insert = ChildEnd([&] {
            TODFFile f(Path("p.odf"), 2);
            if (f.State() != 0 || !f.Go(4)) return 10;
            LimitFileSize(rlim_t(size + 1), true);
            f.InsertBlank();
            return 11;
        });
        ASSERT_EQ(insert, -SIGXFSZ);
        ASSERT_TRUE(QFileInfo::exists(Path("p.odf.ins")));
        const int replay = ChildEnd([&] {
            LimitFileSize(rlim_t(size + 1), replayKilled);
            TODFFile f(Path("p.odf"), 2);
            return 0;
        });
        EXPECT_EQ(replay, replayKilled ? -SIGXFSZ : 0);
        bool opened = false;
        const std::vector<TRec> after = Records(Path("p.odf"), &opened);
        ASSERT_TRUE(opened);
        std::vector<TRec> inserted = base;
        inserted.insert(inserted.begin() + 3, TRec{});
        EXPECT_TRUE(after == base || after == inserted) << Show(after);
        Restore(files);
    }
}

// Two objects on one file: what one saved stays saved whatever the other writes next.
TEST_F(ODFBreakTest, TwoObjectsOnOneFileKeepWhatEitherSaved)
{
    MakeBase();
    const auto files = Snapshot();
    struct Case {
        const char* Name;
        std::function<void(TODFFile&)> Second; // what the second object does after the first appended
    };
    const Case cases[] = {
        {"delete flag and flush", [](TODFFile& b) { b.Go(1); b.SetDeleted(true); EXPECT_TRUE(b.Flush()); }},
        {"undelete and flush", [](TODFFile& b) { b.Go(3); b.SetDeleted(false); EXPECT_TRUE(b.Flush()); }},
        {"edit and flush", [](TODFFile& b) { b.Go(2); b.SetStringValue("NAME", "b2"); EXPECT_TRUE(b.Flush()); }},
        {"append and flush", [](TODFFile& b) { ASSERT_TRUE(b.AppendBlank()); b.SetStringValue("NAME", "b9"); EXPECT_TRUE(b.Flush()); }},
        {"insert and flush", [](TODFFile& b) { b.Go(2); ASSERT_TRUE(b.InsertBlank()); b.SetStringValue("NAME", "bi"); EXPECT_TRUE(b.Flush()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Restore(files);
        {
            TODFFile a(Path("p.odf"), 2), b(Path("p.odf"), 2);
            ASSERT_EQ(a.State(), 0);
            ASSERT_EQ(b.State(), 0);
            ASSERT_TRUE(a.AppendBlank());
            a.SetStringValue("NAME", "a9");
            a.SetFl("NUM", 9);
            ASSERT_TRUE(a.Flush());
            c.Second(b);
        }
        TODFFile g(Path("p.odf"), 0);
        ASSERT_EQ(g.State(), 0);
        EXPECT_TRUE(Names(g).contains("a9")) << Names(g).join(' ').toStdString();
        EXPECT_TRUE(Names(g).contains("r8")) << Names(g).join(' ').toStdString();
    }
}

// One object replaces a record's memo while the other holds that record: the other's later
// write of the record may win, but its memo must not become another record's.
TEST_F(ODFBreakTest, AMemoReplacedUnderAnotherObjectsBufferIsNotReused)
{
    MakeBase();
    {
        TODFFile a(Path("p.odf"), 2), b(Path("p.odf"), 2);
        ASSERT_TRUE(b.Go(1));
        ASSERT_TRUE(a.Go(1));
        const QByteArray fresh(200, 'N');
        ASSERT_EQ(a.SaveToMemo("DATA", fresh.constData(), uint32_t(fresh.size()), 1), 0);
        ASSERT_TRUE(a.Go(2));
        ASSERT_TRUE(a.Flush());
        b.SetStringValue("NAME", "b1");
        ASSERT_TRUE(b.Flush());
        // Another store: first fit takes the block record 1 held before.
        ASSERT_TRUE(a.Go(4));
        const QByteArray other(27, 'Z');
        ASSERT_EQ(a.SaveToMemo("DATA", other.constData(), uint32_t(other.size()), 1), 0);
        ASSERT_TRUE(a.Flush());
    }
    bool opened = false;
    const std::vector<TRec> after = Records(Path("p.odf"), &opened);
    ASSERT_TRUE(opened);
    ASSERT_EQ(after.size(), 8u);
    EXPECT_EQ(after[0].Name, "b1");
    EXPECT_TRUE(after[0].Memo == MemoOf(1) || after[0].Memo == QByteArray(200, 'N'))
        << "record 1's memo reads " << after[0].Memo.left(30).toStdString();
}


// One object inserts ahead of the record the other holds changed: the other's write-back must
// not land on the record the insert moved into that place.
TEST_F(ODFBreakTest, AnInsertUnderAnotherObjectsChangedRecordKeepsTheMovedOne)
{
    MakeBase();
    {
        TODFFile a(Path("p.odf"), 2), b(Path("p.odf"), 2);
        ASSERT_TRUE(b.Go(5));
        b.SetFl("NUM", 50);
        ASSERT_TRUE(a.Go(2));
        ASSERT_TRUE(a.InsertBlank());
        a.SetStringValue("NAME", "ins");
        ASSERT_TRUE(a.Flush());
        ASSERT_TRUE(b.Flush());
    }
    TODFFile g(Path("p.odf"), 0);
    ASSERT_EQ(g.State(), 0);
    const QStringList names = Names(g);
    EXPECT_EQ(names.count("r4"), 1) << names.join(' ').toStdString();
    EXPECT_EQ(names.count("r5"), 1) << names.join(' ').toStdString();
}

// A record write that would cross the size limit, with the limit's signal at its default (which
// ends a writer half way through a write it cuts): refused, or the writer ended, the record must
// read old or new, never half of each.
TEST_F(ODFBreakTest, ARecordWriteKilledPartWayByTheSizeLimitIsNotTorn)
{
    const std::vector<TRec> base = MakeBase();
    const auto files = Snapshot();
    qint64 record5 = 0;
    {
        TODFFile f(Path("p.odf"), 0);
        record5 = f.FileSize() - 4 * qint64(f.Header().hdfRecSize);
    }
    for (const qint64 inside : {1, 3, 9}) { // the deleted flag, then 2 and 8 bytes of NAME
        SCOPED_TRACE(inside);
        Restore(files);
        const int end = ChildEnd([&] {
            TODFFile f(Path("p.odf"), 2);
            if (!f.Go(5)) return 10;
            f.SetStringValue("NAME", "edited");
            f.SetDeleted(false);
            LimitFileSize(rlim_t(record5 + inside), true);
            return f.Go(7) ? 0 : 1;
        });
        EXPECT_TRUE(end == 1 || end == -SIGXFSZ) << end;
        bool opened = false;
        const std::vector<TRec> after = Records(Path("p.odf"), &opened);
        ASSERT_TRUE(opened);
        ASSERT_EQ(after.size(), base.size());
        EXPECT_TRUE(after[4].Name == "r5" || after[4].Name == "edited") << "record 5 reads " << after[4].Name.toStdString();
    }
}

// Every writing operation under a file-size limit at every offset up to the largest file it
// touches, the limit either refusing the write or killing the writer. Afterwards the file opens,
// every saved record and memo reads as saved or as the operation's new whole value (the new one
// when the operation reported success), and a later edit and append are saved.
// A record's memo at version Ver: its text names both, so a read tells which one it is.
QByteArray KillMemo(int32_t Id, int32_t Ver)
{
    QByteArray b = "m" + QByteArray::number(Id) + "v" + QByteArray::number(Ver) + ":";
    return b + QByteArray((Id * 7 + Ver * 13) % 200, char('a' + (Id + Ver) % 26));
}

// Sent after each flush: the record (NUM), its memo version, whether it was deleted.
struct TKillNote {
    int32_t Id = 0, Ver = 0, Deleted = 0;
};

// Sequences the per-operation kill test does not run, killed at random moments: inserts near the
// front, then memo replacements, deletions and a compaction on the same object; and a second
// object on the file that replaces memos and edits between the first's inserts. After each kill
// every flushed record is present once with its flushed memo or a later whole one (a deleted
// one may be compacted away) and the file opens.
TEST_F(ODFBreakTest, SequencesKilledAtRandomMomentsKeepEveryFlushedRecord)
{
    constexpr int Records = 1500, Kills = 30;
    {
        auto f = TODFFile::CreateNew(Path("k.odf"), MakeStructure({{ftString, "NAME", 10, 0}, {ftLongint, "NUM", 0, 0},
                                                                    {ftMemo, "DATA", 0, 0}}));
        for (int i = 1; i <= Records; ++i) {
            ASSERT_TRUE(f->AppendBlank());
            f->SetStringValue("NAME", QStringLiteral("n%1").arg(i));
            f->SetFl("NUM", i);
            const QByteArray m = KillMemo(i, 1);
            ASSERT_EQ(f->SaveToMemo("DATA", m.constData(), uint32_t(m.size()), 1), 0);
        }
        ASSERT_TRUE(f->Flush());
    }
    std::map<int32_t, TKillNote> flushed;
    for (int i = 1; i <= Records; ++i) flushed[i] = {i, 1, 0};
    std::mt19937 rng(48);
    int killed = 0, notes = 0, lost = 0, torn = 0, twice = 0, unopened = 0;
    for (int round = 0; round < Kills; ++round) {
        const bool two = round % 2 == 1;
        const auto writer = [&](int Pipe) {
            std::mt19937 r(uint32_t(round) * 101 + 7);
            int32_t nextId = 100000 * (round + 1);
            auto a = std::make_unique<TODFFile>(Path("k.odf"), 2);
            std::unique_ptr<TODFFile> b = two ? std::make_unique<TODFFile>(Path("k.odf"), 2) : nullptr;
            if (a->State() != 0 || (b && b->State() != 0)) _exit(3);
            auto note = [&](TODFFile& f) {
                if (!f.Flush()) _exit(5);
                const QByteArray m = f.ReadFromMemo("DATA");
                const int32_t ver = m.mid(m.indexOf('v') + 1, m.indexOf(':') - m.indexOf('v') - 1).toInt();
                const TKillNote n{f.GetFl("NUM"), ver, f.Deleted() ? 1 : 0};
                if (write(Pipe, &n, sizeof n) != sizeof n) _exit(6);
            };
            auto replaceMemo = [&](TODFFile& f) {
                if (!f.Go(1 + r() % f.Reccount()) || f.GetFl("NUM") == 0 || f.Deleted()) return;
                const QByteArray old = f.ReadFromMemo("DATA");
                const int32_t ver = old.mid(old.indexOf('v') + 1, old.indexOf(':') - old.indexOf('v') - 1).toInt();
                const QByteArray m = KillMemo(f.GetFl("NUM"), ver + 1);
                if (f.SaveToMemo("DATA", m.constData(), uint32_t(m.size()), 1) != 0) _exit(7);
                note(f);
            };
            for (int i = 0; i < 100000; ++i) {
                a->Go(1 + r() % 20);
                if (!a->InsertBlank()) _exit(4);
                a->SetStringValue("NAME", "ins");
                a->SetFl("NUM", ++nextId);
                const QByteArray m = KillMemo(nextId, 1);
                if (a->SaveToMemo("DATA", m.constData(), uint32_t(m.size()), 1) != 0) _exit(8);
                note(*a);
                replaceMemo(b ? *b : *a);
                if (b && b->Go(1 + r() % b->Reccount()) && b->GetFl("NUM") != 0) {
                    b->SetStringValue("NAME", "edb");
                    note(*b);
                }
                if (!b && i % 4 == 3) {
                    if (a->Go(1 + r() % a->Reccount()) && a->GetFl("NUM") != 0 && !a->Deleted()) {
                        a->SetDeleted(true);
                        note(*a);
                    }
                    // -5: nothing deleted (the pick was a blank left by a killed insert).
                    if (const int c = a->Compact(); c != 0 && c != -5) _exit(20 - c); // 21..24: -1..-4
                }
            }
        };
        const auto run = KillWriterAfter<TKillNote>(useconds_t(20000 + rng() % 180000), writer);
        if (run.Killed) ++killed;
        else ADD_FAILURE() << "round " << round << ": the writer ended with " << run.ExitCode;
        for (const TKillNote& n : run.Notes) {
            TKillNote& k = flushed[n.Id];
            k.Id = n.Id;
            k.Ver = std::max(k.Ver, n.Ver);
            k.Deleted |= n.Deleted;
            ++notes;
        }
        TODFFile g(Path("k.odf"), 2); // finishes a stopped insert
        if (g.State() != 0) {
            ++unopened;
            break;
        }
        std::map<int32_t, int> seen;
        for (uint32_t p = 1; p <= g.Reccount(); ++p) {
            g.Go(p);
            const int32_t id = g.GetFl("NUM");
            if (id == 0) continue; // a blank inserted or appended and not yet filled
            ++seen[id];
            // Deleted on file, whether or not its note came before the kill: a later compaction
            // may take it away.
            if (g.Deleted()) flushed[id].Deleted = 1;
            const QByteArray m = g.ReadFromMemo("DATA");
            const int32_t ver = m.mid(m.indexOf('v') + 1, m.indexOf(':') - m.indexOf('v') - 1).toInt();
            const auto k = flushed.find(id);
            // A record past its last note (written, not yet reported) may be at a later version.
            if (m != KillMemo(id, ver) || (k != flushed.end() && ver < k->second.Ver)) {
                if (++torn <= 5) ADD_FAILURE() << "round " << round << ": record " << id << " memo " << m.left(20).toStdString();
            }
        }
        for (const auto& [id, k] : flushed) {
            const int c = seen.count(id) ? seen[id] : 0;
            if (c == 0 && !k.Deleted && ++lost <= 5) ADD_FAILURE() << "round " << round << ": record " << id << " lost";
            if (c == 0 && !k.Deleted) flushed[id].Deleted = 1; // reported once
        }
        for (const auto& [id, c] : seen)
            if (c > 1 && ++twice <= 5) ADD_FAILURE() << "round " << round << ": record " << id << " present " << c << " times";
    }
    std::printf("sequences: %d kills, %d flushes; lost %d, torn %d, duplicated %d, unopened %d\n", killed, notes, lost,
                torn, twice, unopened);
    EXPECT_GT(notes, 0);
    EXPECT_GT(killed, Kills / 2);
}

// The limits tried: every offset, or in the sanitizer build every third (each run forks).
#ifdef PIMOLI_DB_TESTS_UNDER_ASAN
constexpr qint64 LimitStep = 3;
#else
constexpr qint64 LimitStep = 1;
#endif

class ODFBreakSweepTest : public ODFBreakTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ODFBreakSweepTest, StoppedByAFileSizeLimitAtEveryOffsetKeepsWhatWasSaved)
{
    using TRecs = std::vector<TRec>;
    const TRecs base = MakeBase();
    const TRecs source = [&] {
        auto s = MakeNumbered("s.odf", {"x1", "x2", "x3"}, true);
        TRecs out;
        for (uint32_t p = 1; p <= 3; ++p) {
            s->Go(p);
            const QByteArray m(40 + int(p) * 50, char('P' + p));
            EXPECT_EQ(s->SaveToMemo("DATA", m.constData(), uint32_t(m.size()), 1), 0);
            out.push_back({false, QStringLiteral("x%1").arg(p), int32_t(p), m});
        }
        return out;
    }();
    {
        TODFFile f(Path("p.odf"), 2);
        ASSERT_EQ(f.IndexOn("NAME", Path("names.idx"), 0), 0);
        f.RemoveIndex();
        ASSERT_TRUE(f.CreateArchive(Path("p.oda")));
    }
    const TRec fresh{false, "new", 99, QByteArray(150, 'W')}, noMemo{false, "new", 99, {}};
    const auto with = [&](int At, const TRec& R) {
        TRecs r = base;
        r.insert(r.begin() + At, R);
        return r;
    };
    const auto changed = [&](int At, const std::function<void(TRec&)>& Change) {
        TRecs r = base;
        Change(r[size_t(At)]);
        return r;
    };
    const auto writeNew = [&](TODFFile& f) {
        f.SetStringValue("NAME", fresh.Name);
        f.SetFl("NUM", fresh.Num);
        return f.SaveToMemo("DATA", fresh.Memo.constData(), uint32_t(fresh.Memo.size()), 1) == 0 && f.Flush();
    };
    TRecs compacted;
    for (const TRec& r : base)
        if (!r.Deleted) compacted.push_back(r);
    std::vector<TRecs> appendedFrom;
    for (size_t k = 0; k <= source.size(); ++k) {
        TRecs r = base;
        r.insert(r.end(), source.begin(), source.begin() + qsizetype(k));
        appendedFrom.push_back(r);
        if (k < source.size()) {
            // A blank, or the record without its memo when the memo was refused (the closing
            // object saves it).
            r.push_back(TRec{});
            appendedFrom.push_back(r);
            r.back() = source[k];
            r.back().Memo.clear();
            appendedFrom.push_back(r);
        }
    }
    struct Case {
        const char* Name;
        std::function<bool(TODFFile&)> Run; // true when it reported success
        std::vector<TRecs> Olds, News;     // acceptable after a refusal or kill; after success
        bool PerRecord = false;             // each record old or new on its own
        bool Replay = false;                // the operation is the open itself
    };
    const std::vector<Case> cases = {
        {"append", [&](TODFFile& f) { return f.AppendBlank() && writeNew(f); },
         {base, with(8, TRec{}), with(8, noMemo)}, {with(8, fresh)}},
        {"insert blank", [&](TODFFile& f) { return f.Go(4) && f.InsertBlank() && writeNew(f); },
         {base, with(3, TRec{}), with(3, noMemo)}, {with(3, fresh)}},
        {"edit and move",
         [&](TODFFile& f) {
             f.Go(5);
             f.SetStringValue("NAME", "edited");
             f.SetFl("NUM", 55);
             return f.Go(7) && f.Flush();
         },
         {base}, {changed(4, [](TRec& r) { r.Name = "edited", r.Num = 55; })}},
        {"delete flag", [&](TODFFile& f) { f.Go(5); f.SetDeleted(true); return f.Flush(); },
         {base}, {changed(4, [](TRec& r) { r.Deleted = true; })}},
        {"undelete", [&](TODFFile& f) { f.Go(3); f.SetDeleted(false); return f.Flush(); },
         {base}, {changed(2, [](TRec& r) { r.Deleted = false; })}},
        {"remove", [&](TODFFile& f) { return f.Go(5) && f.Remove() && f.Flush(); },
         {base}, {changed(4, [](TRec& r) { r.Deleted = true, r.Memo.clear(); })}},
        {"memo save",
         [&](TODFFile& f) {
             const QByteArray m(300, 'S');
             return f.Go(5) && f.SaveToMemo("DATA", m.constData(), 300, 1) == 0 && f.Flush();
         },
         {base}, {changed(4, [](TRec& r) { r.Memo = QByteArray(300, 'S'); })}},
        {"memo saved twice",
         [&](TODFFile& f) {
             const QByteArray a(90, 'A'), b(30, 'B');
             return f.Go(2) && f.SaveToMemo("DATA", a.constData(), 90, 1) == 0 &&
                    f.SaveToMemo("DATA", b.constData(), 30, 1) == 0 && f.Flush();
         },
         {base, changed(1, [](TRec& r) { r.Memo = QByteArray(90, 'A'); })},
         {changed(1, [](TRec& r) { r.Memo = QByteArray(30, 'B'); })}},
        {"memo delete", [&](TODFFile& f) { return f.Go(5) && f.DeleteMemo("DATA") && f.Flush(); },
         {base}, {changed(4, [](TRec& r) { r.Memo.clear(); })}},
        {"compact", [&](TODFFile& f) { return f.Compact() == 0; }, {base}, {compacted}},
        {"index build", [&](TODFFile& f) { return f.IndexOn("NAME", Path("names.idx"), 0) == 0; }, {}, {base}},
        {"archive", [&](TODFFile& f) { return f.CreateArchive(Path("p.oda")); }, {}, {base}},
        {"copy", [&](TODFFile& f) { return f.CopyTo(Path("copy.odf")); }, {}, {base}},
        {"append from",
         [&](TODFFile& f) {
             TODFFile s(Path("s.odf"), 0);
             return f.AppendFrom(&s) && f.Flush();
         },
         appendedFrom, {appendedFrom.back()}},
        {"replace", [&](TODFFile& f) { return f.Replace("NAME", "'x'", "") == 8 && f.Flush(); }, {},
         {[&] {
             TRecs r = base;
             for (TRec& e : r) e.Name = "x";
             return r;
         }()},
         true},
        {"insert journal replayed at open", [&](TODFFile&) { return true; }, {base}, {with(3, TRec{})}, false, true},
    };
    const auto files = Snapshot();
    const QByteArray index = files.at("names.idx"), archive = files.at("p.oda");
    bool ran = false;
    for (const Case& c : cases) {
        if (std::string(c.Name) != GetParam()) continue;
        ran = true;
        Restore(files);
        if (c.Replay) {
            // A complete journal: the insert's data file may not grow, and the limit's signal
            // ends it before anything moves.
            ASSERT_EQ(ChildEnd([&] {
                TODFFile f(Path("p.odf"), 2);
                if (!f.Go(4)) return 10;
                LimitFileSize(rlim_t(f.FileSize() + 1), true);
                f.InsertBlank();
                return 11;
            }), -SIGXFSZ);
            ASSERT_TRUE(QFileInfo::exists(Path("p.odf.ins")));
        }
        const auto start = Snapshot();
        // The largest file the operation leaves.
        qint64 largest = 0;
        ASSERT_EQ(ChildEnd([&] {
            TODFFile f(Path("p.odf"), 2);
            return c.Run(f) ? 0 : 1;
        }), 0) << c.Name;
        for (const QString& n : QDir(FDir.path()).entryList(QDir::Files)) largest = std::max(largest, QFileInfo(Path(n)).size());
        for (const auto& [n, b] : start) largest = std::max<qint64>(largest, b.size());
        for (const bool kills : {false, true}) {
            // Outcomes already judged: the folder's contents and how the child ended.
            std::map<QByteArray, bool> judged;
            int faults = 0;
            for (qint64 limit = 0; limit <= largest + 1 && faults < 3; limit += LimitStep) {
                Restore(start);
                const int end = ChildEnd([&] {
                    if (c.Replay) LimitFileSize(rlim_t(limit), kills);
                    TODFFile f(Path("p.odf"), 2);
                    if (f.State() != 0) return 2;
                    if (!c.Replay) LimitFileSize(rlim_t(limit), kills);
                    return c.Run(f) ? 0 : 1;
                });
                const std::string at = std::string(c.Name) + (kills ? ", killed" : ", refused") + " at limit " +
                                       std::to_string(limit) + " (end " + std::to_string(end) + ")";
                const QByteArray outcome = QByteArray::number(end) + '\0' + Contents();
                if (judged.count(outcome)) continue;
                bool opened = false;
                const TRecs after = Records(Path("p.odf"), &opened);
                const auto among = [&](const std::vector<TRecs>& List) {
                    return std::find(List.begin(), List.end(), after) != List.end();
                };
                bool ok = opened && (end == 0 || end == 1 || end == -SIGXFSZ);
                if (ok && c.PerRecord) {
                    ok = after.size() == base.size();
                    for (size_t i = 0; ok && i < after.size(); ++i) ok = after[i] == base[i] || after[i] == c.News[0][i];
                    ok = ok && (end != 0 || after == c.News[0]);
                } else if (ok) {
                    ok = among(c.News) || (end != 0 && (among(c.Olds) || (c.Olds.empty() && after == base)));
                }
                // Files the operation makes are the old whole one or a new whole one.
                if (ok && QFileInfo::exists(Path("names.idx")) && ReadAll(Path("names.idx")) != index) ok = false;
                if (ok && QFileInfo::exists(Path("p.oda")) && ReadAll(Path("p.oda")) != archive) ok = false;
                if (ok && QFileInfo::exists(Path("copy.odf"))) {
                    bool copyOpened = false;
                    const TRecs copy = Records(Path("copy.odf"), &copyOpened);
                    // Whole records; after a reported refusal the last may lack its memo.
                    for (size_t i = 0; copyOpened && i < copy.size(); ++i)
                        ok = ok && i < base.size() && copy[i].Name == base[i].Name && copy[i].Num == base[i].Num &&
                             (copy[i].Memo == base[i].Memo || (end == 1 && i + 1 == copy.size() && copy[i].Memo.isEmpty()));
                    // Killed while the last record's fields were copied: it is still blank.
                    if (!ok && end == -SIGXFSZ && !copy.empty() && copy.back() == TRec{}) {
                        ok = true;
                        for (size_t i = 0; i + 1 < copy.size(); ++i) ok = ok && copy[i].Name == base[i].Name && copy[i].Memo == base[i].Memo;
                    }
                }
                if (ok) {
                    // A later write is saved.
                    {
                        TODFFile f(Path("p.odf"), 2);
                        f.Go(1);
                        f.SetStringValue("NAME", "later");
                        ok = f.AppendBlank();
                        f.SetStringValue("NAME", "later2");
                        ok = ok && f.Flush();
                    }
                    const TRecs again = Records(Path("p.odf"), &opened);
                    ok = ok && again.size() == after.size() + 1 && again.front().Name == "later" &&
                         again.back().Name == "later2";
                    if (!ok) ADD_FAILURE() << at << ": a later write was not saved: " << Show(again);
                } else {
                    ADD_FAILURE() << at << (opened ? ": " : ": does not open ") << Show(after);
                }
                judged[outcome] = ok;
                if (!ok) ++faults;
            }
        }
    }
    EXPECT_TRUE(ran) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Writers, ODFBreakSweepTest,
                         ::testing::Values("append", "insert blank", "edit and move", "delete flag", "undelete", "remove",
                                           "memo save", "memo saved twice", "memo delete", "compact", "index build",
                                           "archive", "copy", "append from", "replace",
                                           "insert journal replayed at open"),
                         [](const ::testing::TestParamInfo<const char*>& Info) {
                             std::string name;
                             for (const char* c = Info.param; *c; ++c)
                                 if (std::isalnum(uint8_t(*c))) name += *c;
                             return name;
                         });

} // namespace
} // namespace pimoli::test
