// Seed inputs of the database fuzz targets, made by our writers: each is checked to be input
// its reader takes whole, and written, when PIMOLI_WRITE_SEEDS names the corpus folder, into
// the target's folder there (the seeds in fuzz/corpus/odf, odfexpr and oda were made so).
#include "DatabaseFixtures.h"
#include "database/ODFFormula.h"
#include "database/ODFMemo.h"
#include <QDir>

namespace pimoli::test {
namespace {

// Each test builds files with the database's own writers, reads them back, and collects name and
// byte pairs in Seeds, which WriteSeeds puts into one target folder at the end of the test. The
// fixture is made anew for each test, so one test's seeds never reach another's folder. A fatal
// ASSERT failure leaves the test before WriteSeeds, so nothing is written then, while an EXPECT
// failure still lets the seeds out.
class ODFSeedsTest : public DatabaseTest {
protected:
    // The fuzz input: the kind byte, then the file.
    void Seed(const char* Name, char Kind, const QByteArray& File)
    {
        Seeds.append({QString::fromLatin1(Name), QByteArray(1, Kind) + File});
    }
    // Into the target's folder of the corpus named by PIMOLI_WRITE_SEEDS, when it is set.
    void WriteSeeds(const char* Target) const
    {
        const QString root = qEnvironmentVariable("PIMOLI_WRITE_SEEDS");
        // An empty value counts as unset, so an ordinary test run only checks the seeds.
        if (root.isEmpty()) return;
        const QString out = QDir(root).filePath(QString::fromLatin1(Target));
        QDir().mkpath(out);
        for (const auto& [name, bytes] : Seeds) WriteAll(QDir(out).filePath(name), bytes);
    }
    QList<std::pair<QString, QByteArray>> Seeds;
};

TEST_F(ODFSeedsTest, SeedsAreWholeFilesOfEachKind)
{
    {
        auto f = TODFFile::CreateNew(Path("all.odf"),
                                     MakeStructure({{ftString, "S", 8, 0}, {ftChar, "C", 0, 0}, {ftWord, "W", 0, 0},
                                                    {ftReal, "R", 0, 2}, {ftLogical, "G", 0, 0}, {ftDate, "D", 0, 0},
                                                    {ftMemo, "M", 0, 0}, {ftExtended, "E", 0, 3}, {ftUnicode, "U", 4, 0}}));
        // Record i gets a memo of 40 * i bytes of the letter 'a' + i: 40 of 'b', 80 of 'c', 120 of
        // 'd'. The check of record 1 below relies on this.
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(f->AppendBlank());
            f->SetStringValue("S", QStringLiteral("rec%1").arg(i));
            f->SetFw("W", uint16_t(i * 100));
            f->SetFr("R", i / 4.0);
            f->SetFlog("G", i % 2);
            f->SetFd("D", TODFDate{uint16_t(2020 + i), uint8_t(i), uint8_t(i * 3)});
            f->SetFe("E", -i * 1.5);
            f->SetFu("U", QStringLiteral("ü%1").arg(i));
            const QByteArray memo(40 * i, char('a' + i));
            ASSERT_EQ(f->SaveToMemo("M", memo.constData(), uint32_t(memo.size()), 1), 0);
        }
        f->Go(2);
        ASSERT_EQ(f->SaveToMemo("M", "tiny", 4, 1), 0); // leaves a block with room to split
        f->Go(3);
        f->Remove();
    }
    // The writer went out of scope with the block above, so the file is read only after its object
    // is destroyed.
    Seed("data.bin", 0, ReadAll(Path("all.odf")));
    TODFFile check(Path("all.odf"), 0);
    ASSERT_EQ(check.State(), 0);
    check.Go(1);
    const TMemoField ref = check.GetFm("M");
    ASSERT_EQ(check.ReadFromMemo("M"), QByteArray(40, 'b'));
    // A memo is found through the field in its record, so the seed carries record 1's raw
    // TMemoField between the kind byte and the memo file. The read just above proves that this
    // field leads to a memo.
    Seed("memo.bin", 1, QByteArray(reinterpret_cast<const char*>(&ref), sizeof ref) + ReadAll(Path("all.odm")));

    // The keys run backwards so that sorting must move them: "a", the third key, comes first,
    // which is why RecordAt(1) is expected to be 3.
    WriteTextKeys(Path("k.tmp"), {"c", "b", "a"});
    auto index = TODFIndex::Create("S", Path("all.idx"), Path("k.tmp"), 3, ikText, false);
    ASSERT_NE(index, nullptr);
    index.reset();
    Seed("index.bin", 2, ReadAll(Path("all.idx")));
    // The older form is the same index without bytes 0 to 3 and 19 to 22, so it is eight bytes
    // shorter. It goes through the same Load checks below and must give the same count and first
    // record.
    const QByteArray old = ReadAll(Path("all.idx")).mid(4, 15) + ReadAll(Path("all.idx")).mid(23);
    Seed("index_old.bin", 2, old);
    {
        auto filter = TODFFilter::Create(Path("all.flt"));
        filter->Write(3);
        filter->Write(1);
    }
    Seed("filter.bin", 3, ReadAll(Path("all.flt")));

    // Each seed read back by its reader as a whole file.
    for (const auto& [name, bytes] : Seeds) {
        const QByteArray file = bytes.mid(1);
        switch (bytes[0]) {
        case 2: {
            WriteAll(Path("s.idx"), file);
            auto i = TODFIndex::Load(Path("s.idx"));
            EXPECT_EQ(i->Count(), 3u) << name.toStdString();
            EXPECT_EQ(i->RecordAt(1), 3u) << name.toStdString();
            break;
        }
        case 3:
            WriteAll(Path("s.flt"), file);
            EXPECT_EQ(TODFFilter::Open(Path("s.flt"))->State(), 0);
            break;
        // Kinds 0 and 1 need no case: the data file was opened above, and the memo file's blocks
        // are checked after the loop.
        default:
            break;
        }
    }
    QFile memoCheck(Path("all.odm"));
    ASSERT_TRUE(memoCheck.open(QIODevice::ReadOnly));
    EXPECT_TRUE(MemoBlocksConsistent(memoCheck));

    WriteSeeds("odf");
}

TEST_F(ODFSeedsTest, ExpressionSeedsEvaluateToValues)
{
    const char* const texts[] = {
        "(NUM>7)&(NAME=\"n2\")", "IIF(FLAG,LEFT(NAME,1),RIGHT(U,2))+STR(SUM(NUM),5,2)",
        "DATESTR(D)='01-01-2021'|(DOW(D)>=3)", "SUBSTR(REPLACE('XY',NAME,2),AT(NAME,'1'),3)",
        "1.NUM*2^3-ROUND(R)%3:2@5!1", "VAL(TRIM(\" 12 \"))<=LEN(REPLICATE('a',3))#MONTHNAME(MONTH(TODAY()))",
    };
    auto f = MakeNumbered("e.odf", {"n1", "n2"});
    for (const char* text : texts) {
        double v = 0;
        QString st;
        // Only the kind of result is checked, not the value; TODAY() in the last text makes its
        // result depend on the day of the run.
        EXPECT_NE(ParseODFFormula(f.get(), QString::fromLatin1(text))->GetValue(v, st), fkNothing) << text;
        // The text is stored without a kind byte. The size is taken before the append, so the
        // names run from expr1.txt to expr6.txt.
        Seeds.append({QStringLiteral("expr%1.txt").arg(Seeds.size() + 1), QByteArray(text)});
    }
    WriteSeeds("odfexpr");
}

TEST_F(ODFSeedsTest, ArchiveSeedsOpenWhole)
{
    auto f = TODFFile::CreateNew(Path("a.odf"), MakeStructure({{ftString, "NAME", 8, 0}, {ftLongint, "NUM", 0, 0},
                                                               {ftMemo, "M", 0, 0}, {ftUnicode, "U", 8, 0},
                                                               {ftReal, "R", 0, 2}, {ftDate, "D", 0, 0}}));
    for (int i = 1; i <= 3; ++i) {
        f->AppendBlank();
        // Names fall as record numbers rise (n3, n2, n1), so an index on NAME has a different
        // order from the records.
        f->SetStringValue("NAME", QStringLiteral("n%1").arg(4 - i));
        f->SetFl("NUM", i);
        f->SetFu("U", QStringLiteral("ư%1").arg(i));
        f->SetFr("R", i / 2.0);
        f->SetFd("D", TODFDate{2024, uint8_t(i), 9});
        // Record 2 keeps an empty memo field, so the archives hold records both with and without a
        // memo.
        if (i != 2) {
            const QByteArray memo(20 * i, char('a' + i));
            ASSERT_EQ(f->SaveToMemo("M", memo.constData(), uint32_t(memo.size()), 1), 0);
        }
    }
    ASSERT_TRUE(f->CreateArchive(Path("plain.oda")));
    // The index must come between the two CreateArchive calls: plain.oda is made before the file
    // has one, indexed.oda after.
    ASSERT_EQ(f->IndexOn("NAME", Path("a.idx"), 0), 0);
    ASSERT_TRUE(f->CreateArchive(Path("indexed.oda")));
    for (const char* name : {"plain.oda", "indexed.oda"}) {
        TODFFile a(Path(QString::fromLatin1(name)), 0);
        ASSERT_EQ(a.State(), 0) << name;
        ASSERT_EQ(a.Reccount(), 3u);
        // Every record has a NAME, so this holds for position 3 in either order.
        a.Go(3);
        EXPECT_FALSE(a.GetStringValue("NAME").isEmpty());
        // The archive is stored as it is, with no kind byte; only its extension changes, as in
        // plain.bin.
        Seeds.append({QString::fromLatin1(name).replace(".oda", ".bin"), ReadAll(Path(QString::fromLatin1(name)))});
    }
    WriteSeeds("oda");
}

} // namespace
} // namespace pimoli::test
