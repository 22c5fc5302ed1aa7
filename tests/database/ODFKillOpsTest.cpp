// Killing every kind of writer at random moments, on a file of thousands of records: after each
// kill the file opens, every record flushed before reads back at its flushed version or a later
// complete one, exactly once, and the files an operation makes are whole or absent.
#include "DatabaseFixtures.h"
#include "database/ODFIndex.h"
#include "database/ODFMemo.h"
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace pimoli::test {
namespace {

// The sanitizer build kills less often, on a smaller file.
#ifdef PIMOLI_DB_TESTS_UNDER_ASAN
constexpr int Kills = 6;
constexpr uint32_t BaseRecords = 1000;
#else
constexpr int Kills = 30;
constexpr uint32_t BaseRecords = 2000;
#endif

QByteArray Content(uint32_t Id, uint32_t Ver, int Which)
{
    std::mt19937 rng(Id * 31 + Ver * 7919 + uint32_t(Which));
    const int len = (Id + Ver) % 7 == 0 ? 0 : int(rng() % 300);
    QByteArray b(len, 0);
    for (char& c : b) c = char(rng());
    return b;
}

bool KeepsTemp(uint32_t Id, uint32_t MVer) { return (Id + MVer) % 3 == 0; }
QByteArray Name(uint32_t Id, uint32_t Ver) { return QStringLiteral("i%1v%2").arg(Id).arg(Ver).toLatin1(); }

// A record's state: its text follows VER, its memos MVER; it is deleted when VER is odd or it
// was removed (REM), and a removed record has no memos.
void WriteFields(TODFFile& F, uint32_t Id, uint32_t Ver)
{
    F.SetFl("ID", int32_t(Id));
    F.SetFl("VER", int32_t(Ver));
    F.SetStringValue("NAME", QString::fromLatin1(Name(Id, Ver)));
    F.SetStringValue("FILL", QStringLiteral("filler of record %1, version %2").arg(Id).arg(Ver));
    F.SetDeleted(Ver % 2 == 1);
}

void WriteMemos(TODFFile& F, uint32_t Id, uint32_t MVer)
{
    F.SetFl("MVER", int32_t(MVer));
    const QByteArray scratch = Content(Id, MVer, 7), data = Content(Id, MVer, 1), temp = Content(Id, MVer, 2);
    F.SaveToMemo("DATA", scratch.constData(), uint32_t(scratch.size()), 6);
    F.SaveToMemo("DATA", data.constData(), uint32_t(data.size()), 1);
    if (KeepsTemp(Id, MVer)) F.SaveToMemo("TEMP", temp.constData(), uint32_t(temp.size()), 6);
    else F.DeleteMemo("TEMP");
}

void WriteNew(TODFFile& F, uint32_t Id, uint32_t Ver)
{
    WriteFields(F, Id, Ver);
    WriteMemos(F, Id, 1);
}

enum TOp { opAppend, opInsert, opEdit, opDeleteFlag, opRemove, opMemo, opCompact, opIndex, opArchive, opCopy };
const char* const OpNames[] = {"append", "insert blank", "edit and flush", "delete flag", "remove",
                               "memo save and delete", "compact", "index build", "archive", "copy"};

// Sent after each flush in one write: the record's id and the state flushed.
struct TNote {
    uint32_t Id = 0, Ver = 0, MVer = 0;
    uint8_t Removed = 0, Vanishes = 0; // removed; may be compacted away
};

struct TFiles {
    QString Data, Memo, Index, Archive, Copy;
};

// The writer of one operation, run until it is killed.
[[noreturn]] void Writer(TOp Op, const TFiles& Files, uint32_t Round, int Pipe)
{
    TODFFile f(Files.Data, 2);
    if (f.State() != 0) _exit(3);
    std::mt19937 rng(Round * 7 + uint32_t(Op));
    uint32_t nextId = 1000000 * (Round + 1);
    auto report = [&](uint8_t Removed, uint8_t Vanishes) {
        if (!f.Flush()) _exit(5);
        const TNote n{uint32_t(f.GetFl("ID")), uint32_t(f.GetFl("VER")), uint32_t(f.GetFl("MVER")), Removed, Vanishes};
        if (write(Pipe, &n, sizeof n) != sizeof n) _exit(6);
    };
    // A random saved record that is still live, current; false when none came up.
    auto pickLive = [&] {
        for (int tries = 0; tries < 20; ++tries) {
            f.Go(1 + rng() % f.Reccount());
            if (f.GetFl("ID") != 0 && f.GetFb("REM") == 0 && !f.Deleted()) return true;
        }
        return false;
    };
    auto editLive = [&] {
        if (!pickLive()) return;
        WriteFields(f, uint32_t(f.GetFl("ID")), uint32_t(f.GetFl("VER")) + 2);
        report(0, 0);
    };
    for (uint32_t i = 0; i < 1000000; ++i) {
        switch (Op) {
        case opAppend:
            if (!f.AppendBlank()) _exit(4);
            WriteNew(f, nextId++, 2);
            report(0, 0);
            break;
        case opInsert:
            f.Go(1 + rng() % 50);
            if (!f.InsertBlank()) _exit(4);
            WriteNew(f, nextId++, 2);
            report(0, 0);
            break;
        case opEdit: editLive(); break;
        case opDeleteFlag:
            f.Go(1 + rng() % f.Reccount());
            if (f.GetFl("ID") == 0 || f.GetFb("REM") != 0) break;
            WriteFields(f, uint32_t(f.GetFl("ID")), uint32_t(f.GetFl("VER")) + 1);
            report(0, 0);
            break;
        case opRemove: {
            if (!pickLive()) {
                // All removed: new records to remove.
                if (!f.AppendBlank()) _exit(4);
                WriteNew(f, nextId++, 2);
                report(0, 0);
                break;
            }
            const TNote n{uint32_t(f.GetFl("ID")), uint32_t(f.GetFl("VER")), uint32_t(f.GetFl("MVER")), 1, 0};
            f.SetFb("REM", 1);
            f.Remove();
            if (!f.Flush() || write(Pipe, &n, sizeof n) != sizeof n) _exit(5);
            break;
        }
        case opMemo:
            if (!pickLive()) break;
            WriteMemos(f, uint32_t(f.GetFl("ID")), uint32_t(f.GetFl("MVER")) + 1);
            report(0, 0);
            break;
        case opCompact:
            // A deleted record to drop and an edit to keep, then the compaction.
            if (!f.AppendBlank()) _exit(4);
            WriteNew(f, nextId++, 1);
            report(0, 1);
            editLive();
            if (f.Compact() != 0) _exit(7);
            break;
        case opIndex:
            editLive();
            if (f.IndexOn("NAME", Files.Index, 0) != 0) _exit(7);
            break;
        case opArchive:
            editLive();
            if (!f.CreateArchive(Files.Archive)) _exit(7);
            break;
        case opCopy:
            editLive();
            if (!f.CopyTo(Files.Copy)) _exit(7);
            break;
        }
    }
    _exit(0);
}

// What the file shows against what was flushed.
struct TFaults {
    int Lost = 0, Torn = 0, Duplicated = 0, Stale = 0, Unopened = 0, BadMade = 0;
    int Runs = 0; // rounds with any fault
    std::string First; // what the first fault was
    void Note(int& Kind, const std::string& What)
    {
        ++Kind;
        if (First.empty()) First = What;
    }
    int Sum() const { return Lost + Torn + Duplicated + Stale + Unopened + BadMade; }
};

// Whether the current record holds a whole state of record Id.
bool Complete(const TODFFile& F, uint32_t Id, bool Archive)
{
    const uint32_t ver = uint32_t(F.GetFl("VER")), mver = uint32_t(F.GetFl("MVER"));
    const bool removed = F.GetFb("REM") != 0;
    if (F.GetFs("NAME") != Name(Id, ver)) return false;
    if (!Archive && F.Deleted() != (removed || ver % 2 == 1)) return false;
    if (removed) return F.ReadFromMemo("DATA").isEmpty() && F.ReadFromMemo("TEMP").isEmpty();
    return F.ReadFromMemo("DATA") == Content(Id, mver, 1) &&
           F.ReadFromMemo("TEMP") == (KeepsTemp(Id, mver) ? Content(Id, mver, 2) : QByteArray());
}

// Every record with an id whole, ids once, the flushed ones present at their flushed state or
// later; Made checks the file the operation makes.
void Check(const TFiles& Files, TOp Op, const std::map<uint32_t, TNote>& Flushed, TFaults& Faults)
{
    const TFaults before = Faults;
    TODFFile f(Files.Data, 0);
    if (f.State() != 0) {
        Faults.Note(Faults.Unopened, "unopened, state " + std::to_string(f.State()));
        ++Faults.Runs;
        return;
    }
    std::map<uint32_t, int> seen;
    for (uint32_t n = 1; n <= f.FullReccount(); ++n) {
        f.Go(n);
        const uint32_t id = uint32_t(f.GetFl("ID"));
        if (id == 0) continue; // a blank record not yet filled
        const std::string where = "record " + std::to_string(n) + ", id " + std::to_string(id);
        if (++seen[id] == 2) Faults.Note(Faults.Duplicated, "duplicated " + where);
        const auto known = Flushed.find(id);
        if (!Complete(f, id, false)) {
            Faults.Note(Faults.Torn, "torn " + where + ", ver " + std::to_string(f.GetFl("VER")) + ", mver " +
                                         std::to_string(f.GetFl("MVER")));
        } else if (known != Flushed.end()) {
            const TNote& k = known->second;
            if (uint32_t(f.GetFl("VER")) < k.Ver || uint32_t(f.GetFl("MVER")) < k.MVer ||
                (k.Removed && f.GetFb("REM") == 0))
                Faults.Note(Faults.Stale, "stale " + where);
        }
    }
    for (const auto& [id, note] : Flushed)
        if (!seen.count(id) && !note.Vanishes) Faults.Note(Faults.Lost, "lost id " + std::to_string(id));

    // Memo chains sound and never shared.
    const QByteArray memo = ReadAll(Files.Memo);
    QBuffer memoBuffer;
    memoBuffer.setData(memo);
    memoBuffer.open(QIODevice::ReadOnly);
    if (!MemoBlocksConsistent(memoBuffer)) Faults.Note(Faults.Torn, "memo chains unsound");

    // The index and the archive, once made, stay whole.
    if (Op == opIndex && QFileInfo::exists(Files.Index)) {
        f.SetIndex(Files.Index, true);
        std::set<uint32_t> records;
        for (uint32_t p = 1; p <= f.Reccount(); ++p) {
            f.Go(p);
            records.insert(f.Position());
        }
        if (f.Reccount() != f.FullReccount() || records.size() != f.FullReccount() || records.count(0))
            Faults.Note(Faults.BadMade, "index unsound");
    }
    if (Op == opArchive && QFileInfo::exists(Files.Archive)) {
        TODFFile a(Files.Archive, 0);
        bool whole = a.State() == 0 && a.Archived() && a.FullReccount() == f.FullReccount();
        for (uint32_t n = 1; whole && n <= a.FullReccount(); ++n) {
            a.Go(n);
            const uint32_t id = uint32_t(a.GetFl("ID"));
            whole = id == 0 || Complete(a, id, true);
        }
        if (!whole) Faults.Note(Faults.BadMade, "archive unsound");
    }
    // A copy cut short holds whole records as far as it goes.
    if (Op == opCopy && QFileInfo::exists(Files.Copy)) {
        TODFFile c(Files.Copy, 0);
        bool whole = true;
        for (uint32_t n = 1; c.State() == 0 && whole && n <= c.FullReccount(); ++n) {
            c.Go(n);
            const uint32_t id = uint32_t(c.GetFl("ID"));
            whole = id == 0 || Complete(c, id, true);
        }
        if (!whole) Faults.Note(Faults.BadMade, "copy unsound");
    }
    if (Faults.Sum() != before.Sum()) ++Faults.Runs;
}

// A new file of BaseRecords whole records, ids 1.. in order, their notes in Flushed; with the
// index and the archive made once, which the operations then replace.
void MakeBase(const TFiles& Files, std::map<uint32_t, TNote>& Flushed)
{
    auto f = TODFFile::CreateNew(Files.Data, MakeStructure({{ftLongint, "ID", 0, 0}, {ftLongint, "VER", 0, 0},
                                                            {ftLongint, "MVER", 0, 0}, {ftByte, "REM", 0, 0},
                                                            {ftString, "NAME", 24, 0}, {ftString, "FILL", 200, 0},
                                                            {ftMemo, "DATA", 0, 0}, {ftMemo, "TEMP", 0, 0}}));
    ASSERT_EQ(f->State(), 0);
    for (uint32_t id = 1; id <= BaseRecords; ++id) {
        ASSERT_TRUE(f->AppendBlank());
        WriteNew(*f, id, 2);
        Flushed[id] = TNote{id, 2, 1, 0, 0};
    }
    ASSERT_TRUE(f->Flush());
    ASSERT_TRUE(f->CreateArchive(Files.Archive));
    ASSERT_EQ(f->IndexOn("NAME", Files.Index, 0), 0);
}

class ODFKillOpsTest : public ::testing::TestWithParam<TOp> {};

TEST_P(ODFKillOpsTest, FlushedRecordsSurviveKillsInsideTheOperation)
{
    const TOp op = GetParam();
    QTemporaryDir dir;
    const TFiles files{dir.filePath("ops.odf"), dir.filePath("ops.odm"), dir.filePath("ops.idx"),
                       dir.filePath("ops.oda"), dir.filePath("copy.odf")};
    std::map<uint32_t, TNote> flushed;
    MakeBase(files, flushed);
    std::mt19937 rng(20251228 + uint32_t(op));
    TFaults faults;
    int killed = 0, notes = 0;
    for (int round = 0; round < Kills; ++round) {
        const auto r = KillWriterAfter<TNote>(useconds_t(3000 + rng() % 30000),
                                              [&](int Pipe) { Writer(op, files, uint32_t(round), Pipe); });
        if (r.Killed) ++killed;
        else ASSERT_EQ(r.ExitCode, 0) << OpNames[op] << ", round " << round;
        for (const TNote& note : r.Notes) {
            TNote& k = flushed[note.Id];
            k.Id = note.Id;
            k.Ver = std::max(k.Ver, note.Ver);
            k.MVer = std::max(k.MVer, note.MVer);
            k.Removed |= note.Removed;
            k.Vanishes |= note.Vanishes;
            ++notes;
        }
        Check(files, op, flushed, faults);
    }
    std::printf("%s: %d kills, %d flushes; lost %d, torn %d, duplicated %d, stale %d, unopened %d, bad made %d in %d runs\n",
                OpNames[op], killed, notes, faults.Lost, faults.Torn, faults.Duplicated, faults.Stale,
                faults.Unopened, faults.BadMade, faults.Runs);
    EXPECT_EQ(faults.Sum(), 0) << OpNames[op] << ", first: " << faults.First;
    EXPECT_GT(notes, 0) << OpNames[op];
    EXPECT_GT(killed, Kills / 2) << OpNames[op];
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, ODFKillOpsTest,
                         ::testing::Values(opAppend, opInsert, opEdit, opDeleteFlag, opRemove, opMemo, opCompact,
                                           opIndex, opArchive, opCopy),
                         [](const ::testing::TestParamInfo<TOp>& Info) {
                             std::string name = OpNames[Info.param];
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

// Ends this process at its first call of system call Nr that writes exactly Size bytes.
bool DieAtWriteOfSize(int Nr, uint32_t Size)
{
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(Nr), 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Size, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{uint16_t(std::size(code)), code};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// An insert stopped before its header write (the records already moved) is finished by the next
// open; one stopped while it notes what it is about to move leaves the file as it was.
TEST(ODFKillOpsTest, InsertStoppedAtAnyStepIsFinishedOrUndoneByTheNextOpen)
{
    struct Case {
        const char* Where;
        int Nr;
        uint32_t Size;
        std::vector<int> Numbers; // NUM of the records after the reopen, 0 the blank one
    };
    const Case cases[] = {
        {"before the header", __NR_write, uint32_t(sizeof(TODFHeader)), {1, 2, 0, 3, 4, 5}},
        {"while the moved records are noted", __NR_pwrite64, 8, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Where);
        QTemporaryDir dir;
        const QString path = dir.filePath("ins.odf");
        {
            auto f = TODFFile::CreateNew(path, MakeStructure({{ftString, "NAME", 10, 0}, {ftLongint, "NUM", 0, 0}}));
            for (int i = 1; i <= 5; ++i) {
                ASSERT_TRUE(f->AppendBlank());
                f->SetFl("NUM", i);
            }
            ASSERT_TRUE(f->Flush());
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TODFFile f(path, 2);
            f.Go(3);
            if (!DieAtWriteOfSize(c.Nr, c.Size)) _exit(9);
            f.InsertBlank();
            _exit(10);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "no system call filter here";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the insert ran to its end";
        TODFFile f(path, 0);
        ASSERT_EQ(f.State(), 0);
        std::vector<int> numbers;
        for (uint32_t n = 1; n <= f.FullReccount(); ++n) {
            f.Go(n);
            numbers.push_back(f.GetFl("NUM"));
        }
        EXPECT_EQ(numbers, c.Numbers);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ins.odf"});
    }
}

} // namespace
} // namespace pimoli::test
