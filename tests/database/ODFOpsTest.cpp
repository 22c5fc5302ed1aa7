// Find, replace, compaction (with kills at random moments), appending, copying and archives.
#include "DatabaseFixtures.h"
#include "database/ODFMemo.h"
#include "database/ODFProcs.h"
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pimoli::test {
namespace {

// Drives searching, replacing, compacting, appending, copying and archiving on small data files
// made in the test's own folder. The tests build a file, run one operation, then check its return
// code, the records read back through the object and often the bytes or names on disk. A memo file
// lies beside the data file, so compaction tests check that records still lead to their own memos.
// Two tests do the compaction in a forked child, so that a kill or a file size limit strikes only
// that process while the parent inspects the result.
class ODFOpsTest : public DatabaseTest {
protected:
    // Records r1..rN with NUM i and a memo "memo i"; the records in Dead are removed.
    std::unique_ptr<TODFFile> WithMemos(const QString& Name, int N, std::initializer_list<int> Dead)
    {
        QStringList names;
        for (int i = 1; i <= N; ++i) names << QStringLiteral("r%1").arg(i);
        auto f = MakeNumbered(Name, names, true);
        for (int i = 1; i <= N; ++i) {
            // SaveToMemo works on the current record, so the move has to come first.
            f->Go(uint32_t(i));
            const QByteArray memo = QByteArray("memo ") + QByteArray::number(i);
            EXPECT_EQ(f->SaveToMemo("DATA", memo.constData(), uint32_t(memo.size()), 1), 0);
        }
        for (int d : Dead) {
            f->Go(uint32_t(d));
            f->SetDeleted(true); // the memo stays referenced: compaction frees it
        }
        // Tests read, copy or compare the files on disk straight after this, so the last deletion
        // must be written out before the object is handed over.
        f->Flush();
        return f;
    }
};

TEST_F(ODFOpsTest, FindNextAfterAReferencedFileClosedReadsItsFieldsAsZero)
{
    // A search over f that reads a field of another open file keeps working once that file is
    // closed, and does not read a later file that took the same slot.
    auto f = MakeNumbered("f.odf", {"a", "b", "c", "d", "e"});
    auto other = MakeNumbered("other.odf", {"x", "y", "z"});
    other->Go(3);
    // The alias is one character followed by the slot number. toInt gives 0 for anything that is
    // not a number, which the next line rejects.
    const int slot = other->AliasName().mid(1).toInt();
    ASSERT_GT(slot, 0);
    EXPECT_EQ(f->Find(QStringLiteral("NUM=%1.NUM").arg(slot)), 3u);
    // With the other file at NUM 3, records 1 and 2 both match. Record 2 would be the next hit if
    // the closed file's value were still in use, so the 0 from FindNext shows that the field now
    // reads as zero.
    EXPECT_EQ(f->Find("NUM<OTHER.NUM"), 1u);
    other.reset();
    EXPECT_EQ(f->FindNext(), 0u); // NUM < 0 never holds
    auto later = MakeNumbered("later.odf", {"p", "q"});
    later->Go(2);
    // The rest proves something only if the new file really took over the freed slot, hence an
    // assertion and not an expectation.
    ASSERT_EQ(later->AliasName().mid(1).toInt(), slot);
    EXPECT_EQ(f->Find("NUM<9"), 1u);
    EXPECT_EQ(f->Find(QStringLiteral("NUM=%1.NUM").arg(slot)), 2u); // parsed anew: the later file
}

// Find gives the position of the first match and FindNext goes on from there; 0 stands for no
// match, for an expression that cannot be parsed and for a FindNext without a Find.
TEST_F(ODFOpsTest, FindAndFindNext)
{
    auto f = MakeNumbered("f.odf", {"a", "b", "c", "d", "e"});
    EXPECT_EQ(f->FindNext(), 0u); // no Find yet
    EXPECT_EQ(f->Find("NUM>2"), 3u);
    EXPECT_EQ(f->FindNext(), 4u);
    EXPECT_EQ(f->FindNext(), 5u);
    EXPECT_EQ(f->FindNext(), 0u);
    EXPECT_EQ(f->Find("(NUM>1)&(NAME='d')"), 4u);
    EXPECT_EQ(f->Find("NAME"), 0u);      // a text result finds nothing
    EXPECT_EQ(f->Find("NUM>9"), 0u);
    EXPECT_EQ(f->Find("((("), 0u);
    auto empty = MakeNumbered("e.odf", {});
    EXPECT_EQ(empty->Find("1=1"), 1u);   // evaluated once on the empty record
}

TEST_F(ODFOpsTest, ReplaceWritesMatchingRecords)
{
    auto f = MakeNumbered("r.odf", {"a", "b", "c", "d", "e"});
    int progress = 0;
    f->OnProgress = [&](TODFFile*, uint32_t) { ++progress; };
    EXPECT_EQ(f->Replace("NUM", "NUM*10", ""), 5);
    EXPECT_EQ(progress, 5);
    // The values are 10 to 50 by now, so only 40 and 50 match. The next call finds the same two
    // records by their new 0 and turns "d" and "e" into "dx" and "ex".
    EXPECT_EQ(f->Replace("NUM", "0", "NUM>30"), 2);
    EXPECT_EQ(f->Replace("NAME", "NAME+'x'", "NUM=0"), 2);
    EXPECT_EQ(f->Replace("NUM", "'text'", ""), 0);   // a text does not suit a number field
    EXPECT_EQ(f->Replace("NOSUCH", "1", ""), 0);
    QList<int> nums;
    for (uint32_t p = 1; p <= 5; ++p) {
        f->Go(p);
        nums << f->GetFl("NUM");
    }
    EXPECT_EQ(nums, (QList<int>{10, 20, 30, 0, 0}));
    EXPECT_EQ(Names(*f), (QStringList{"a", "b", "c", "dx", "ex"}));
    TODFFile ro(Path("r.odf"), 0);
    // A file opened for reading only gives 0 replacements, the same result as when nothing
    // matches.
    EXPECT_EQ(ro.Replace("NUM", "1", ""), 0);
}

TEST_F(ODFOpsTest, CompactDropsDeletedRecordsAndKeepsMemos)
{
    auto f = WithMemos("c.odf", 6, {2, 5});
    // Taken before compacting: the memos of the two dropped records are freed inside the memo
    // file, which keeps its length.
    const qint64 memoSize = QFileInfo(Path("c.odm")).size();
    int calls = 0;
    // Progress runs over the old records, deleted ones included: six calls with a maximum of 6,
    // although four records remain.
    EXPECT_EQ(f->Compact([&](int, int max) { ++calls; EXPECT_EQ(max, 6); }), 0);
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(f->State(), 0);
    EXPECT_EQ(f->FullReccount(), 4u);
    EXPECT_EQ(uint32_t(f->Header().hdfDeleteds), 0u); // a copy: the packed field is not aligned
    EXPECT_EQ(f->RecNo(), 1u);
    EXPECT_EQ(Names(*f), (QStringList{"r1", "r3", "r4", "r6"}));
    for (uint32_t p = 1; p <= 4; ++p) {
        f->Go(p);
        // Position and NUM no longer agree after compaction: position 2 holds NUM 3 and must still
        // lead to "memo 3". The expected text is therefore built from NUM.
        EXPECT_EQ(f->ReadFromMemo("DATA"), QByteArray("memo ") + QByteArray::number(f->GetFl("NUM")));
    }
    EXPECT_EQ(QFileInfo(Path("c.odm")).size(), memoSize);
    QFile memo(Path("c.odm"));
    ASSERT_TRUE(memo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(MemoBlocksConsistent(memo));
    // Nothing is left beside the file.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), (QStringList{"c.odf", "c.odm"}));
    // Refusals have their own codes: -5 when no deleted record is left, -3 for a file opened
    // read-only and -1 for one that is not there.
    EXPECT_EQ(f->Compact(), -5);
    TODFFile ro(Path("c.odf"), 0);
    EXPECT_EQ(ro.Compact(), -3);
    TODFFile missing(Path("none.odf"), 2);
    EXPECT_EQ(missing.Compact(), -1);
}

// The compacting process is killed at random moments: every time, the data file opens under
// its name and holds either all the old records or the compacted ones, with their memos.
TEST_F(ODFOpsTest, KillDuringCompactionNeverLosesData)
{
    // Closing the file here completes both files on disk before the rounds copy them. Five of the
    // 1500 records are deleted, which gives the 1495 expected below.
    WithMemos("base.odf", 1500, {3, 50, 51, 900, 1499}).reset();
    // The fixed seed repeats the same delays on each run, but where a kill lands still depends on
    // how the processes are scheduled.
    std::mt19937 rng(1406);
    int killed = 0;
    constexpr int Rounds = 20;
    for (int round = 0; round < Rounds; ++round) {
        const QString name = QStringLiteral("k%1.odf").arg(round);
        ASSERT_TRUE(QFile::copy(Path("base.odf"), Path(name)));
        ASSERT_TRUE(QFile::copy(Path("base.odm"), Path(QStringLiteral("k%1.odm").arg(round))));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TODFFile f(Path(name), 2);
            // _exit skips the exit handlers and the output buffers inherited from the test
            // process, so the child does not repeat the parent's work.
            _exit(f.Compact() == 0 ? 0 : 1);
        }
        usleep(useconds_t(rng() % 12000));
        // The child may have finished already. It has not been waited for yet, so its process id
        // cannot belong to another process and the signal does no harm.
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child that outran the signal must have compacted successfully; any other exit code
        // fails the test.
        if (WIFSIGNALED(status)) ++killed;
        else ASSERT_EQ(WEXITSTATUS(status), 0);

        TODFFile f(Path(name), 0);
        ASSERT_EQ(f.State(), 0) << "round " << round;
        const uint32_t n = f.FullReccount();
        // Only the two complete states are allowed: 1500 records before the new file takes the
        // name, 1495 after. A count in between would mean a half-written file.
        ASSERT_TRUE(n == 1500 || n == 1495) << n << " round " << round;
        std::set<int> seen;
        for (uint32_t p = 1; p <= n; ++p) {
            f.Go(p);
            const int num = f.GetFl("NUM");
            ASSERT_EQ(f.GetStringValue("NAME"), QStringLiteral("r%1").arg(num));
            seen.insert(num);
            // Compaction frees the memos of deleted records, so only live records have to show
            // theirs.
            if (f.Deleted()) continue;
            ASSERT_EQ(f.ReadFromMemo("DATA"), QByteArray("memo ") + QByteArray::number(num)) << num;
        }
        // A record that appeared twice would leave the set smaller than the record count.
        ASSERT_EQ(seen.size(), size_t(n));
    }
    // If no child died by the signal, the rounds would have tested nothing but finished
    // compactions.
    EXPECT_GT(killed, 0);
}

// A compaction whose new file cannot be written reports it and leaves the data file as it was.
TEST_F(ODFOpsTest, FailedCompactionIsReportedAndKeepsTheFile)
{
    WithMemos("big.odf", 3000, {7}).reset();
    const QByteArray before = ReadAll(Path("big.odf"));
    // The size limit holds for the whole process and its hard value is lowered too, so it is set
    // in a child and the test process keeps its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write fail with an error that Compact can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {8192, 8192}; // room for the new file's header, not for its records
        setrlimit(RLIMIT_FSIZE, &limit);
        TODFFile f(Path("big.odf"), 2);
        const int result = f.Compact();
        // Expectations that fail in the child would not reach the parent's test result, so all
        // checks are folded into the exit code. The count is still 3000 because the deleted record
        // was not dropped.
        _exit(result == -4 && f.State() == 0 && f.FullReccount() == 3000 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(Path("big.odf")), before);
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), (QStringList{"big.odf", "big.odm"}));
}

// A compaction whose final rename fails (its new file went away meanwhile) reports it, keeps
// the data file readable and leaves no other name behind.
TEST_F(ODFOpsTest, CompactionWhoseFinalRenameFailsLeavesNoStrayName)
{
    auto f = WithMemos("c.odf", 4, {2});
    const QByteArray before = ReadAll(Path("c.odf"));
    // QDir::System is added so that dangling symbolic links are listed too; QDir::Files alone
    // leaves them out.
    const auto strays = [&] { return QDir(FDir.path()).entryList({"~odf*"}, QDir::Files | QDir::System); };
    int removed = 0;
    EXPECT_EQ(f->Compact([&](int At, int Max) {
        // At the last progress call the new file still has its temporary name. Removing it at that
        // point leaves the final rename without a source.
        if (At != Max) return;
        for (const QString& name : strays())
            if (name.endsWith(".odf") && QFile::remove(Path(name))) ++removed;
    }), -4);
    // Exactly one file must have been removed, otherwise the -4 could have come from some other
    // failure.
    ASSERT_EQ(removed, 1);
    EXPECT_EQ(strays(), QStringList());
    EXPECT_EQ(ReadAll(Path("c.odf")), before);
    ASSERT_EQ(f->State(), 0);
    EXPECT_EQ(f->FullReccount(), 4u);
    f->Go(4);
    EXPECT_EQ(f->ReadFromMemo("DATA"), QByteArray("memo 4"));
}

// The temporary names of a rewrite keep their prefix and suffix as written, "%" and all.
TEST_F(ODFOpsTest, UniqueNamesKeepTheirPrefixAndSuffixAsWritten)
{
    const QString folder = FDir.path();
    // Building the name with chained QString::arg calls would replace markers such as "%1" inside
    // an inserted prefix or suffix; these cases would show it. The empty pair leaves just the
    // generated part.
    const QString cases[][2] = {
        {"~odf", ".odf"}, {"%1", ".odf"}, {"a%2b", "%3"}, {"100%", "%1%2"}, {"", ""},
    };
    for (const auto& [prefix, suffix] : cases) {
        const QString path = UniqueName(folder, prefix, suffix);
        ASSERT_EQ(QFileInfo(path).absolutePath(), folder);
        const QString name = QFileInfo(path).fileName();
        // Sixteen hexadecimal digits stand between the two parts: "100%" and "%1%2" give 4 + 16 +
        // 4 = 24 characters.
        ASSERT_EQ(name.size(), prefix.size() + 16 + suffix.size()) << name.toStdString();
        EXPECT_TRUE(name.startsWith(prefix)) << name.toStdString();
        EXPECT_TRUE(name.endsWith(suffix)) << name.toStdString();
        bool hex = false;
        name.mid(prefix.size(), 16).toULongLong(&hex, 16);
        EXPECT_TRUE(hex) << name.toStdString();
        // The function only chooses a free name; it does not create the file.
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

// Replace writes each record only with a value of the field's kind, and counts every write,
// also one that leaves the field as it was.
TEST_F(ODFOpsTest, ReplaceWritesOnlyValuesOfTheFieldsKindAndCountsTheWrites)
{
    auto f = TODFFile::CreateNew(Path("k.odf"), MakeStructure({{ftString, "NAME", 10, 0}, {ftLongint, "NUM", 0, 0},
                                                               {ftDate, "D", 0, 0}}));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(f->AppendBlank());
        f->SetStringValue("NAME", QString(QChar('a' + i - 1)));
        f->SetFl("NUM", i);
    }
    struct Case {
        const char* Field;
        const char* Rep;
        int Count;
        QStringList Names;
        QList<int> Nums;
    };
    // The rows run in order on the same file, so each one expects what the rows before it left. In
    // the fourth, NUM 1 and 2 become 7 while record 3 gets a text and keeps its 3, which makes two
    // writes.
    const Case cases[] = {
        {"NAME", "IIF(NUM=1,'one',TODAY())", 1, {"one", "b", "c"}, {1, 2, 3}},
        {"NAME", "'one'", 3, {"one", "one", "one"}, {1, 2, 3}},
        {"NAME", "'one'", 3, {"one", "one", "one"}, {1, 2, 3}},
        {"NUM", "IIF(NUM<3,7,'x')", 2, {"one", "one", "one"}, {7, 7, 3}},
        {"NUM", "IIF(NUM=7,7,TODAY())", 2, {"one", "one", "one"}, {7, 7, 3}},
        {"D", "IIF(NUM=7,TODAY(),5)", 2, {"one", "one", "one"}, {7, 7, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f->Replace(c.Field, c.Rep, ""), c.Count) << c.Rep;
        EXPECT_EQ(Names(*f), c.Names) << c.Rep;
        QList<int> nums;
        for (uint32_t p = 1; p <= 3; ++p) {
            f->Go(p);
            nums << f->GetFl("NUM");
        }
        EXPECT_EQ(nums, c.Nums) << c.Rep;
    }
    // In the last case record 3 was offered the number 5 for its date field, so the date must
    // still be empty.
    f->Go(3);
    EXPECT_EQ(f->GetFd("D").Packed(), 0u) << "a number is no date";
}

TEST_F(ODFOpsTest, AppendFromSkipsDeletedAndConverts)
{
    auto src = TODFFile::CreateNew(Path("s.odf"), MakeStructure({{ftString, "NAME", 10, 0}, {ftString, "NUM", 5, 0},
                                                                 {ftUnicode, "U", 10, 0}, {ftMemo, "DATA", 0, 0},
                                                                 {ftReal, "R", 0, 2}}));
    // The "x" goes into the record that is deleted below, so it never reaches the target.
    const char* nums[] = {"12", "x", "9"};
    for (int i = 0; i < 3; ++i) {
        src->AppendBlank();
        src->SetStringValue("NAME", QStringLiteral("s%1").arg(i + 1));
        src->SetStringValue("NUM", QString::fromLatin1(nums[i]));
        src->SetFu("U", QStringLiteral("ü%1").arg(i));
        src->SetFr("R", 2.5 + i);
        const QByteArray m = "m" + QByteArray::number(i);
        src->SaveToMemo("DATA", m.constData(), uint32_t(m.size()), 7);
    }
    src->Go(2);
    src->SetDeleted(true);
    src->Flush();
    auto dst = TODFFile::CreateNew(Path("d.odf"), MakeStructure({{ftString, "NAME", 10, 0}, {ftLongint, "NUM", 0, 0},
                                                                 {ftString, "U", 10, 0}, {ftMemo, "DATA", 0, 0},
                                                                 {ftLongint, "R", 0, 0}, {ftByte, "MORE", 0, 0}}));
    int calls = 0;
    dst->AppendFrom(src.get(), [&](int, int) { ++calls; });
    // Progress counts the skipped record as well: three calls, two records appended.
    EXPECT_EQ(calls, 3);
    ASSERT_EQ(dst->FullReccount(), 2u);
    dst->Go(1);
    EXPECT_EQ(dst->GetStringValue("NAME"), "s1");
    EXPECT_EQ(dst->GetFl("NUM"), 49);            // the code of "1"
    // The literal is split because a hexadecimal escape takes in all the digits that follow:
    // "\xFC0" would be read as one character.
    EXPECT_EQ(dst->GetFs("U"), QByteArray("\xFC" "0"));
    EXPECT_EQ(dst->ReadFromMemo("DATA"), QByteArray("m0"));
    EXPECT_EQ(dst->GetFm("DATA").mfStyle, 7);
    EXPECT_EQ(dst->GetFl("R"), 2);               // 2.5 to even
    EXPECT_EQ(dst->GetFb("MORE"), 0);
    dst->Go(2);
    EXPECT_EQ(dst->GetStringValue("NAME"), "s3");
    // The second appended record is the source's third, whose 4.5 also rounds to the even
    // neighbour.
    EXPECT_EQ(dst->GetFl("R"), 4);

    // Copying takes the deleted record along as a live one, and only the used fields.
    src->SetUseField("R", false);
    ASSERT_TRUE(src->CopyTo(Path("copy.odf")));
    TODFFile copy(Path("copy.odf"), 0);
    ASSERT_EQ(copy.State(), 0);
    EXPECT_EQ(copy.FullReccount(), 3u);
    // Five source fields less the unused R.
    EXPECT_EQ(copy.FieldCount(), 4);
    EXPECT_EQ(copy.GetStructOfName("R"), nullptr);
    copy.Go(2);
    EXPECT_FALSE(copy.Deleted());
    EXPECT_EQ(copy.GetStringValue("NAME"), "s2");
    EXPECT_EQ(copy.ReadFromMemo("DATA"), QByteArray("m1"));
    EXPECT_EQ(copy.GetFu("U"), QStringLiteral("ü1"));
}

TEST_F(ODFOpsTest, ArchiveRoundTrip)
{
    auto f = TODFFile::CreateNew(Path("a.odf"), MakeStructure({{ftString, "NAME", 10, 0}, {ftLongint, "NUM", 0, 0},
                                                               {ftMemo, "DATA", 0, 0}, {ftUnicode, "U", 10, 0},
                                                               {ftDate, "D", 0, 0}, {ftReal, "R", 0, 2},
                                                               {ftWord, "HIDDEN", 0, 0}}));
    const char* names[] = {"pear", "", "apple", "fig"};
    for (int i = 0; i < 4; ++i) {
        f->AppendBlank();
        f->SetStringValue("NAME", QString::fromLatin1(names[i]));
        f->SetFl("NUM", i + 1);
        f->SetFu("U", QStringLiteral("ư%1").arg(i));
        f->SetFd("D", TODFDate{uint16_t(2000 + i), 1, 2});
        f->SetFr("R", i * 1.25);
        // Record 2 has neither a name nor a memo, which makes it the smallest row; its stored
        // length is checked below.
        if (i != 1) {
            const QByteArray m(100 * i + 3, char('a' + i));
            f->SaveToMemo("DATA", m.constData(), uint32_t(m.size()), 4);
        }
    }
    f->SetUseField("HIDDEN", false);
    // The archive stores its records in the order of the active index. The empty name therefore
    // comes first, and the first two entries of the address table enclose that row.
    ASSERT_EQ(f->IndexOn("NAME", Path("a.idx"), 0), 0);
    int calls = 0;
    ASSERT_TRUE(f->CreateArchive(Path("a.oda"), [&](int, int) { ++calls; }));
    EXPECT_EQ(calls, 4);
    const QByteArray bytes = ReadAll(Path("a.oda"));
    const TODFHeader h = At<TODFHeader>(bytes, 0);
    // The unary plus turns a packed header field into a plain value, because the test macros bind
    // references and the field may not be aligned.
    EXPECT_EQ(+h.hdfStyle, 1);
    // The header takes 126 bytes and a field description 18. HIDDEN is left out, so six of the
    // seven fields give 234.
    EXPECT_EQ(+h.hdfOffset, 126 + 6 * 18);
    const TODAHeader a = At<TODAHeader>(bytes, h.hdfOffset);
    EXPECT_EQ(+a.hdaIndexed, 1);
    // The stored name has a fixed width of 16 bytes; the QByteArray supplies the terminating zero
    // that the string comparison needs.
    EXPECT_STREQ(QByteArray(a.hdaIndexFieldname, 16).constData(), "NAME");
    EXPECT_EQ(+a.hdaAddressTableOfset, h.hdfOffset + 43u);
    // Four records with a 4-byte address each take 16 bytes between the start of the table and the
    // data.
    EXPECT_EQ(+a.hdaDataOfset, a.hdaAddressTableOfset + 16);
    EXPECT_EQ(+a.hdaVersion, 2u);
    // The record with the empty name and no memo: 2 + 4 + 4 + (2 + 2 * 2) + 4 + 6 bytes.
    EXPECT_EQ(At<uint32_t>(bytes, a.hdaAddressTableOfset + 4) - At<uint32_t>(bytes, a.hdaAddressTableOfset), 26u);

    // Opened for writing, yet an archive reports itself as read-only.
    TODFFile r(Path("a.oda"), 2);
    ASSERT_EQ(r.State(), 0);
    EXPECT_TRUE(r.Archived());
    EXPECT_TRUE(r.ReadOnly());
    EXPECT_EQ(r.IndexFieldname(), "NAME");
    EXPECT_EQ(r.FieldCount(), 6);
    QStringList order;
    for (uint32_t p = 1; p <= r.Reccount(); ++p) {
        r.Go(p);
        // The rows are sorted by name, so NUM is what leads back to the loop index the values were
        // made from.
        const int i = r.GetFl("NUM") - 1;
        order << r.GetStringValue("NAME");
        EXPECT_EQ(r.GetFu("U"), QStringLiteral("ư%1").arg(i));
        EXPECT_EQ(r.GetFd("D").Year, 2000 + i);
        EXPECT_DOUBLE_EQ(r.GetFr("R"), i * 1.25);
        EXPECT_EQ(r.ReadFromMemo("DATA"), i == 1 ? QByteArray() : QByteArray(100 * i + 3, char('a' + i)));
    }
    EXPECT_EQ(order, (QStringList{"", "apple", "fig", "pear"}));
    EXPECT_EQ(r.Seek("fig"), 3); // the archive's own order serves the seeks
    EXPECT_EQ(r.SeekNear("pe"), 4);
    EXPECT_FALSE(r.CreateArchive(Path("again.oda")));

    auto empty = MakeNumbered("e.odf", {});
    ASSERT_TRUE(empty->CreateArchive(Path("e.oda")));
    const QByteArray e = ReadAll(Path("e.oda"));
    const TODAHeader ea = At<TODAHeader>(e, At<TODFHeader>(e, 0).hdfOffset);
    // Without records the address table has no length, so the data would start where the table
    // does and the file ends there.
    EXPECT_EQ(+ea.hdaDataOfset, +ea.hdaAddressTableOfset);
    EXPECT_EQ(e.size(), qsizetype(ea.hdaAddressTableOfset));
    EXPECT_EQ(TODFFile(Path("e.oda"), 0).State(), 0);
}

TEST_F(ODFOpsTest, RawBytes)
{
    auto f = MakeNumbered("b.odf", {"a", "b"});
    const QByteArray meta = f->GetMetaData();
    // The metadata is the header, two field descriptions and the room of one record: 126 + 36
    // bytes plus the record size.
    EXPECT_EQ(meta.size(), 126 + 2 * 18 + f->Header().hdfRecSize);
    EXPECT_EQ(f->GetWholeFile(), ReadAll(Path("b.odf")));
    uint32_t size = 0;
    EXPECT_NE(f->GetRowBuffer(&size), nullptr);
    EXPECT_EQ(size, f->Header().hdfRecSize);
    // Field names are found regardless of case.
    EXPECT_TRUE(f->FieldExists("name"));
    EXPECT_FALSE(f->FieldExists("nope"));
    EXPECT_TRUE(f->LastError(true).isEmpty());
}

} // namespace
} // namespace pimoli::test
