// Refused writes reach the caller and keep the changed record; files that an object of the
// process holds open are neither replaced nor compacted away under it.
#include "DatabaseFixtures.h"
#include "database/ODFComps.h"
#include "database/ODFProcs.h"
#include <QDir>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pimoli::test {
namespace {

class ODFRefusalTest : public DatabaseTest {
protected:
    // Runs Body in a child process and gives its exit code (-1 when it did not exit).
    static int InChild(const std::function<int()>& Body)
    {
        const pid_t child = fork();
        if (child == 0) _exit(Body());
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    // Writes at or beyond Bytes fail from now on (in this process); Lift ends it.
    static void LimitFileSize(rlim_t Bytes)
    {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    static void Lift()
    {
        struct rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
};

// Changing the filter or the index, building an index or compacting, with the current record
// changed and its write-back refused: the refusal is the result, the record stays current with
// its change, a flush still reports it, and once writes go through a flush saves it.
TEST_F(ODFRefusalTest, RefusedWriteBackBeforeAFilterOrIndexChangeKeepsTheRecord)
{
    qint64 lastRecord = 0;
    {
        auto f = MakeNumbered("p.odf", {"e", "d", "c", "b", "a"});
        ASSERT_EQ(f->IndexOn("NAME", Path("names.idx"), 0), 0);
        f->RemoveIndex();
        f->Go(1);
        f->SetDeleted(true);
        ASSERT_TRUE(f->Flush());
        // Writes from the last record's offset on fail: the compacted file, one record shorter,
        // still fits below it.
        lastRecord = f->FileSize() - f->Header().hdfRecSize;
        auto filter = TODFFilter::Create(Path("all.flt"));
        for (uint32_t r = 1; r <= 5; ++r) filter->Write(r);
    }
    const QByteArray before = ReadAll(Path("p.odf"));
    struct Case {
        const char* Name;
        std::function<bool(TODFObj&)> Refused; // the operation, true when it reported the refusal
    };
    const QString index = Path("names.idx"), filter = Path("all.flt");
    const Case cases[] = {
        {"SetIndex read as needed", [&](TODFObj& c) { return !c.ODF()->SetIndex(index, false); }},
        {"SetIndex in memory", [&](TODFObj& c) { return !c.ODF()->SetIndex(index, true); }},
        {"SetInFileIndex", [&](TODFObj& c) { return !c.ODF()->SetInFileIndex(index, 0); }},
        {"SetFilterTo a file", [&](TODFObj& c) { return !c.ODF()->SetFilterTo(filter); }},
        {"SetFilterTo none", [&](TODFObj& c) { return !c.ODF()->SetFilterTo(QString()); }},
        {"SetFilterTo an object", [&](TODFObj& c) { return !c.ODF()->SetFilterTo(TODFFilter::CreateMemory()); }},
        {"IndexOn", [&](TODFObj& c) { return c.ODF()->IndexOn("NAME", Path("new.idx"), 0) == -1; }},
        {"Compact", [&](TODFObj& c) { return c.ODF()->Compact() == -4 && c.ODF()->FullReccount() == 5; }},
        {"component IndexFilename",
         [&](TODFObj& c) { return !c.SetIndexFilename(index) && c.IndexFilename().isEmpty() && !c.ODF()->Indexing(); }},
    };
    for (const Case& c : cases) {
        WriteAll(Path("p.odf"), before);
        const int code = InChild([&] {
            TODFObj component;
            component.SetOpenMode(TODFOpenMode::omReadWrite);
            component.SetFilename(Path("p.odf"));
            component.SetActive(true);
            TODFFile* f = component.ODF();
            if (!f || !f->Go(5)) return 10;
            f->SetStringValue("NAME", "edited");
            LimitFileSize(rlim_t(lastRecord));
            if (!c.Refused(component)) return 1;
            if (f->RecNo() != 5 || f->Position() != 5 || f->GetStringValue("NAME") != "edited") return 2;
            if (f->Flush()) return 3;
            Lift();
            return f->Flush() ? 0 : 4;
        });
        EXPECT_EQ(code, 0) << c.Name << ": 1 not reported, 2 record dropped, 3 flush true, 4 not saved after";
        TODFFile g(Path("p.odf"), 0);
        ASSERT_EQ(g.State(), 0) << c.Name;
        EXPECT_EQ(Names(g), (QStringList{"e", "d", "c", "b", "edited"})) << c.Name;
    }
}

// Placing an appended record in the index and seeking move without writing the record back
// again: with its write-back refused they give their failure and keep it current.
TEST_F(ODFRefusalTest, IndexPlacingAndSeeksWithARefusedWriteBackKeepTheRecord)
{
    {
        auto f = MakeNumbered("p.odf", {"e", "d", "c", "b", "a"});
        ASSERT_EQ(f->IndexOn("NAME", Path("names.idx"), 0), 0);
    }
    EXPECT_EQ(InChild([&] {
        TODFFile f(Path("p.odf"), 2);
        if (!f.SetIndex(Path("names.idx"), true) || !f.AppendBlank()) return 10;
        f.SetStringValue("NAME", "zz");
        LimitFileSize(rlim_t(f.FileSize() - f.Header().hdfRecSize));
        if (f.UpdateStrIndex("zz") != -1) return 1;
        if (f.Seek("c") != 0 || f.SeekNear("c") > 0) return 2;
        if (f.Position() != 6 || f.GetStringValue("NAME") != "zz") return 3;
        if (f.Flush()) return 4;
        Lift();
        if (!f.Flush() || f.UpdateStrIndex("zz") != 6) return 5;
        return f.Seek("c") == 3 ? 0 : 6;
    }), 0) << "1 not reported, 2 seeks found, 3 record dropped, 4 flush true, 5 not saved after, 6 no seek after";
    TODFFile g(Path("p.odf"), 0);
    EXPECT_EQ(Names(g), (QStringList{"e", "d", "c", "b", "a", "zz"}));
}

// The memo readers by record do not read the memo of another record when the move is refused.
TEST_F(ODFRefusalTest, MemoReadersByRecordReadNothingWhenTheMoveIsRefused)
{
    {
        auto f = MakeNumbered("m.odf", {"a", "b"}, true);
        for (uint32_t p = 1; p <= 2; ++p) {
            f->Go(p);
            const QByteArray memo = "memo " + QByteArray::number(p);
            ASSERT_EQ(f->SaveToMemo("DATA", memo.constData(), uint32_t(memo.size()), 1), 0);
        }
    }
    EXPECT_EQ(InChild([&] {
        TODFObj c;
        c.SetOpenMode(TODFOpenMode::omReadWrite);
        c.SetFilename(Path("m.odf"));
        c.SetActive(true);
        if (!c.ODF() || !c.ODF()->Go(2)) return 10;
        c.ODF()->SetStringValue("NAME", "edited");
        LimitFileSize(rlim_t(c.ODF()->FileSize() - c.ODF()->Header().hdfRecSize));
        if (!ReadRecordMemoText(&c, 1, "DATA").isEmpty()) return 1;
        if (ReadRecordMemoText(&c, 9, "DATA") != "memo 2") return 2; // beyond the records: the current one
        Lift();
        return ReadRecordMemoText(&c, 1, "DATA") == "memo 1" ? 0 : 3;
    }), 0);
}

// Appending from and copying to another file stop at a refused record and say so.
TEST_F(ODFRefusalTest, AppendFromAndCopyToReportARefusedRecord)
{
    auto src = MakeNumbered("s.odf", {"a", "b", "c", "d"}, true);
    for (uint32_t p = 1; p <= 4; ++p) {
        src->Go(p);
        const QByteArray memo(3000, char('0' + p));
        ASSERT_EQ(src->SaveToMemo("DATA", memo.constData(), uint32_t(memo.size()), 4), 0);
    }
    ASSERT_TRUE(src->Flush());
    MakeNumbered("d.odf", {}, true).reset();
    const qint64 limit = 8000; // the memo file takes two of the memos, not more
    EXPECT_EQ(InChild([&] {
        TODFFile dst(Path("d.odf"), 2);
        LimitFileSize(rlim_t(limit));
        return dst.AppendFrom(src.get()) ? 1 : 0;
    }), 0) << "AppendFrom";
    EXPECT_EQ(InChild([&] {
        LimitFileSize(rlim_t(limit));
        return src->CopyTo(Path("copy.odf")) ? 1 : 0;
    }), 0) << "CopyTo";
}

// A file that a file object of the process holds open (as data or memo file) is not replaced
// by a new file, a copy, an archive, an index, a filter or a memo written out; once closed it is.
TEST_F(ODFRefusalTest, FilesOpenInTheProcessAreNotReplaced)
{
    auto a = MakeNumbered("people.odf", {"Lan", "Minh", "An", "Hoa", "Binh"}, true);
    auto b = MakeNumbered("other.odf", {"x", "y"});
    const QStringList held = {"people.odf", "people.odm", "other.odf"};
    QList<QByteArray> before;
    for (const QString& name : held) before << ReadAll(Path(name));
    const auto structure = [] { return MakeStructure({{ftString, "NAME", 10, 0}, {ftMemo, "DATA", 0, 0}}); };
    struct Case {
        const char* Name;
        std::function<bool()> Refused;
    };
    const Case cases[] = {
        {"CreateNew over the data file", [&] { return TODFFile::CreateNew(Path("people.odf"), structure())->State() == -1; }},
        {"CreateNew whose memo file is held", [&] { return TODFFile::CreateNew(Path("people.dat"), structure())->State() == -1; }},
        {"CreateNew over a memo file", [&] { return TODFFile::CreateNew(Path("people.odm"), structure())->State() == -1; }},
        {"CopyStructureTo itself", [&] { return !a->CopyStructureTo(Path("people.odf")); }},
        {"CopyStructureTo another's", [&] { return !a->CopyStructureTo(Path("other.odf")); }},
        {"CopyTo another's", [&] { return !b->CopyTo(Path("people.odf")); }},
        {"CopyTo itself", [&] { return !a->CopyTo(Path("people.odf")); }},
        {"CreateArchive", [&] { return !a->CreateArchive(Path("other.odf")); }},
        {"IndexOn", [&] { return b->IndexOn("NAME", Path("people.odm"), 0) == -1; }},
        {"ReadMemoToFile", [&] { return a->ReadMemoToFile(Path("other.odf"), "DATA") == 0; }},
        {"filter file", [&] { return TODFFilter::Create(Path("people.odf"))->State() == -1; }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.Refused()) << c.Name;
        for (int i = 0; i < held.size(); ++i) EXPECT_EQ(ReadAll(Path(held[i])), before[i]) << c.Name << " " << held[i].toStdString();
    }
    EXPECT_EQ(a->Reccount(), 5u);
    a.reset();
    {
        TODFFile again(Path("people.odf"), 2);
        ASSERT_EQ(again.State(), 0);
        EXPECT_EQ(Names(again), (QStringList{"Lan", "Minh", "An", "Hoa", "Binh"}));
        EXPECT_FALSE(b->CopyTo(Path("people.odf"))) << "open again";
    }
    EXPECT_TRUE(b->CopyTo(Path("people.odf"))) << "closed";
    TODFFile copy(Path("people.odf"), 0);
    EXPECT_EQ(Names(copy), (QStringList{"x", "y"}));
}

// Compacting while another object of the process has the file open is refused, so that what the
// other object writes afterwards stays in the file; alone, the file compacts.
TEST_F(ODFRefusalTest, CompactIsRefusedWhileAnotherObjectHoldsTheFile)
{
    auto a = MakeNumbered("c.odf", {"r1", "r2", "r3", "r4", "r5"});
    a->Go(1);
    a->SetDeleted(true);
    ASSERT_TRUE(a->Flush());
    {
        TODFFile b(Path("c.odf"), 2 | fmShareDenyNone);
        ASSERT_EQ(b.State(), 0);
        EXPECT_EQ(a->Compact(), -4);
        EXPECT_EQ(a->State(), 0);
        ASSERT_TRUE(b.Go(3));
        b.SetStringValue("NAME", "b3");
        ASSERT_TRUE(b.AppendBlank());
        b.SetStringValue("NAME", "b6");
        ASSERT_TRUE(b.Flush());
        b.Go(2);
        b.SetStringValue("NAME", "b2"); // written back as b closes
    }
    {
        const auto other = TODFFile::OpenInFile(Path("c.odf"), 0);
        ASSERT_EQ(other->State(), 0);
        EXPECT_EQ(a->Compact(), -4) << "a read-only object over the file holds it too";
    }
    a.reset();
    {
        TODFFile c(Path("c.odf"), 2);
        EXPECT_EQ(Names(c), (QStringList{"r1", "b2", "b3", "r4", "r5", "b6"}));
        EXPECT_EQ(c.Compact(), 0);
        EXPECT_EQ(Names(c), (QStringList{"b2", "b3", "r4", "r5", "b6"}));
    }
    TODFFile d(Path("c.odf"), 0);
    EXPECT_EQ(Names(d), (QStringList{"b2", "b3", "r4", "r5", "b6"}));
}

// A write that the file refuses part-way (a size limit that falls inside the bytes it writes
// over) puts back what was there: for every such limit the header and the record are each
// entirely as saved before or entirely as written, and the file keeps working once writes pass.
TEST_F(ODFRefusalTest, AWriteRefusedPartWayLeavesTheHeaderAndTheRecordOldOrNew)
{
    QStringList names;
    for (int i = 0; i < 300; ++i) names << QStringLiteral("n%1").arg(i);
    qint64 recordAt = 0, recordSize = 0;
    {
        auto f = MakeNumbered("p.odf", names);
        // 255 deleted records: the next deletion carries the count into its second byte.
        for (uint32_t p = 1; p <= 255; ++p) {
            f->Go(p);
            f->SetDeleted(true);
        }
        ASSERT_TRUE(f->Flush());
        recordSize = f->Header().hdfRecSize;
        recordAt = f->FileSize() - recordSize;
    }
    const QByteArray before = ReadAll(Path("p.odf"));
    // The edit: the last record renamed and deleted, which changes the header's deleted count.
    const auto edit = [&](qint64 Limit) {
        return InChild([&] {
            TODFFile f(Path("p.odf"), 2);
            if (f.State() != 0 || !f.Go(300)) return 10;
            f.SetStringValue("NAME", "renamed");
            f.SetDeleted(true);
            if (Limit >= 0) LimitFileSize(rlim_t(Limit));
            const bool flushed = f.Flush();
            return flushed == (Limit < 0) ? 0 : 1;
        });
    };
    ASSERT_EQ(edit(-1), 0);
    const QByteArray after = ReadAll(Path("p.odf"));
    ASSERT_NE(after.mid(0, sizeof(TODFHeader)), before.mid(0, sizeof(TODFHeader)));
    ASSERT_NE(after.mid(recordAt, recordSize), before.mid(recordAt, recordSize));
    const auto oldOrNew = [&](const QByteArray& Now, qint64 At, qint64 Size) {
        const QByteArray piece = Now.mid(At, Size);
        return piece == before.mid(At, Size) || piece == after.mid(At, Size);
    };
    std::vector<qint64> limits;
    for (qint64 l = 0; l <= qint64(sizeof(TODFHeader)); ++l) limits.push_back(l);
    for (qint64 l = recordAt; l < recordAt + recordSize; ++l) limits.push_back(l);
    for (const qint64 limit : limits) {
        WriteAll(Path("p.odf"), before);
        EXPECT_EQ(edit(limit), 0) << "limit " << limit << ": the refused flush reported success";
        const QByteArray now = ReadAll(Path("p.odf"));
        EXPECT_TRUE(oldOrNew(now, 0, sizeof(TODFHeader))) << "limit " << limit << ": the header is half new";
        EXPECT_TRUE(oldOrNew(now, recordAt, recordSize)) << "limit " << limit << ": the record is half new";
        TODFFile g(Path("p.odf"), 2);
        ASSERT_EQ(g.State(), 0) << "limit " << limit;
        ASSERT_EQ(g.FullReccount(), 300u) << "limit " << limit;
        ASSERT_TRUE(g.Go(300));
        EXPECT_TRUE(g.GetStringValue("NAME") == "n299" || g.GetStringValue("NAME") == "renamed") << "limit " << limit;
        g.SetStringValue("NAME", "again");
        EXPECT_TRUE(g.Flush()) << "limit " << limit;
    }
}

// The same for the memo file: a memo store refused part-way, for every limit over the memo file,
// leaves each saved memo readable as it was, and later stores and reads work.
TEST_F(ODFRefusalTest, AMemoStoreRefusedPartWayLeavesEverySavedMemo)
{
    const QByteArray first(30, 'a'), second(30, 'b'), third(30, 'c');
    {
        auto f = MakeNumbered("m.odf", {"x", "y", "z"}, true);
        const QByteArray* memos[] = {&first, &second, &third};
        for (uint32_t p = 1; p <= 3; ++p) {
            ASSERT_TRUE(f->Go(p));
            ASSERT_EQ(f->SaveToMemo("DATA", memos[p - 1]->constData(), uint32_t(memos[p - 1]->size()), 1), 0);
        }
        // The second memo's blocks become room that the next store splits.
        ASSERT_TRUE(f->Go(2));
        ASSERT_TRUE(f->DeleteMemo("DATA"));
        ASSERT_TRUE(f->Flush());
    }
    const QByteArray data = ReadAll(Path("m.odf")), memo = ReadAll(Path("m.odm"));
    const QByteArray fresh(12, 'n');
    for (qint64 limit = 0; limit <= memo.size() + 64; ++limit) {
        WriteAll(Path("m.odf"), data);
        WriteAll(Path("m.odm"), memo);
        // The object is left open as the child ends, so that only the store writes.
        ASSERT_EQ(InChild([&] {
            auto* f = new TODFFile(Path("m.odf"), 2);
            if (f->State() != 0 || !f->Go(3)) return 10;
            LimitFileSize(rlim_t(limit));
            f->SaveToMemo("DATA", fresh.constData(), uint32_t(fresh.size()), 1);
            return 0;
        }), 0);
        TODFFile g(Path("m.odf"), 2);
        ASSERT_EQ(g.State(), 0) << "limit " << limit;
        ASSERT_TRUE(g.Go(1));
        EXPECT_EQ(g.ReadFromMemo("DATA"), first) << "limit " << limit;
        ASSERT_TRUE(g.Go(3));
        EXPECT_EQ(g.ReadFromMemo("DATA"), third) << "limit " << limit;
        // Stores after it neither fail nor overwrite a saved memo.
        ASSERT_TRUE(g.Go(2));
        ASSERT_EQ(g.SaveToMemo("DATA", second.constData(), uint32_t(second.size()), 1), 0) << "limit " << limit;
        ASSERT_TRUE(g.Flush());
        for (uint32_t p = 1; p <= 3; ++p) {
            ASSERT_TRUE(g.Go(p));
            EXPECT_EQ(g.ReadFromMemo("DATA"), p == 1 ? first : p == 2 ? second : third) << "limit " << limit << " record " << p;
        }
    }
}

} // namespace
} // namespace pimoli::test
