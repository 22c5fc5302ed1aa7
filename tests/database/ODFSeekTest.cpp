// Index building over every key kind, the exact, prefix, number and date seeks, appended keys
// placed by UpdateStrIndex, and related files following their master.
#include "DatabaseFixtures.h"
#include "database/ODFProcs.h"
#include <QFileInfo>

namespace pimoli::test {
namespace {

class ODFSeekTest : public DatabaseTest {
protected:
    // A file of one field of the given type, holding the given texts (through SetDataString) or
    // numbers.
    std::unique_ptr<TODFFile> Texts(const QStringList& Keys, uint8_t Type = ftString)
    {
        auto f = TODFFile::CreateNew(Path("t.odf"), MakeStructure({{Type, "KEY", 20, 0}, {ftLongint, "NUM", 0, 0}}));
        for (int i = 0; i < Keys.size(); ++i) {
            f->AppendBlank();
            f->GetStructOfName("KEY")->SetDataString(Keys[i]);
            f->SetFl("NUM", i + 1);
        }
        f->Flush();
        return f;
    }
    // The NUM values (record numbers) in the current order.
    static QList<int> Order(TODFFile& F)
    {
        QList<int> out;
        for (uint32_t p = 1; p <= F.Reccount(); ++p) {
            F.Go(p);
            out << F.GetFl("NUM");
        }
        return out;
    }
};

TEST_F(ODFSeekTest, IndexOnOrdersEveryKeyKind)
{
    auto f = TODFFile::CreateNew(Path("k.odf"), MakeStructure({{ftLogical, "G", 0, 0}, {ftExtended, "E", 0, 2},
                                                               {ftDate, "D", 0, 0}, {ftUnicode, "U", 20, 0},
                                                               {ftChar, "C", 0, 0}, {ftLongint, "NUM", 0, 0}}));
    const bool g[] = {false, true, false, true};
    const double e[] = {2.5, -1, 10, 0.25};
    const TODFDate d[] = {{2024, 3, 1}, {0, 0, 0}, {1999, 12, 31}, {2024, 2, 29}};
    const char* u[] = {"b", "A", "c", "B1"};
    const char c[] = {'z', 'b', 'y', 'a'};
    for (int i = 0; i < 4; ++i) {
        f->AppendBlank();
        f->SetFlog("G", g[i]);
        f->SetFe("E", e[i]);
        f->SetFd("D", d[i]);
        f->SetFu("U", QString::fromLatin1(u[i]));
        f->SetFc("C", uint8_t(c[i]));
        f->SetFl("NUM", i + 1);
    }
    const struct { const char* Field; TIndexOptions Options; QList<int> Order; } cases[] = {
        {"E", 0, {2, 4, 1, 3}},        // by value, like a real field
        {"D", 0, {2, 3, 4, 1}},        // the empty date first, then the calendar
        {"U", 0, {2, 1, 4, 3}},        // by code unit with a..z folded: A, b, B1, c
        {"C", idxo_CaseSensitive, {4, 2, 3, 1}},
        {"NUM", 0, {1, 2, 3, 4}},
    };
    ASSERT_EQ(f->IndexOn("G", Path("k.idx"), 0), 0);
    QList<bool> flags;
    for (uint32_t p = 1; p <= f->Reccount(); ++p) {
        f->Go(p);
        flags << f->GetFlog("G");
    }
    EXPECT_EQ(flags, (QList<bool>{true, true, false, false})); // true sorts first
    for (const auto& k : cases) {
        ASSERT_EQ(f->IndexOn(k.Field, Path("k.idx"), k.Options), 0) << k.Field;
        EXPECT_EQ(Order(*f), k.Order) << k.Field;
        EXPECT_EQ(f->IndexFieldname(), QString::fromLatin1(k.Field));
    }
    EXPECT_EQ(f->IndexOn("MISSING", Path("k.idx"), 0), -1);
    EXPECT_FALSE(f->Indexing());
}

TEST_F(ODFSeekTest, BlankKeysAreLeftOutWhenAsked)
{
    auto f = Texts({"b", "", "a", ""});
    f->SetRemoveBlank(true);
    ASSERT_EQ(f->IndexOn("KEY", Path("t.idx"), 0), 0);
    EXPECT_EQ(f->Reccount(), 2u);
    EXPECT_EQ(Order(*f), (QList<int>{3, 1}));
}

TEST_F(ODFSeekTest, ExactTextSeeks)
{
    auto f = Texts({"ABC", "abc"});
    ASSERT_EQ(f->IndexOn("KEY", Path("t.idx"), idxo_CaseSensitive), 0);
    // Found second by the case-sensitive search, then back over ABC (equal without case).
    EXPECT_EQ(f->Seek("abc"), 1);
    EXPECT_EQ(f->RecNo(), 1u);
    EXPECT_EQ(f->Seek(QStringLiteral("ABC")), 1);
    EXPECT_EQ(f->Seek("abd"), 0);
    EXPECT_EQ(f->RecNo(), 2u); // not found: the last position
    EXPECT_EQ(f->Seek(""), 0);
    EXPECT_EQ(f->ISeek("ABC"), 1);

    f.reset(); // the file is made anew
    auto g = Texts({"a", "b", "c", "k", "k", "k", "x", "y"});
    ASSERT_EQ(g->IndexOn("KEY", Path("t.idx"), 0), 0);
    EXPECT_EQ(g->Seek("k"), 4); // whichever of 4..6 the search meets first
    EXPECT_EQ(g->GetStringValue("KEY"), "k");
    EXPECT_EQ(g->Seek("x"), 7);
}

TEST_F(ODFSeekTest, SeeksWithoutKeyFieldOrOfTheWrongTypeFail)
{
    auto f = Texts({"a", "b"});
    EXPECT_EQ(f->Seek("a"), 0);
    EXPECT_EQ(f->SeekNear("a"), -1);
    EXPECT_EQ(f->Seek(1.0), 0);
    ASSERT_EQ(f->IndexOn("NUM", Path("t.idx"), 0), 0);
    EXPECT_EQ(f->Seek("a"), 0);
    EXPECT_EQ(f->SeekNear("a"), -1);
    EXPECT_EQ(f->SeekDate(45000), 0);
    EXPECT_EQ(f->Seek(2.0), 2);
}

TEST_F(ODFSeekTest, PrefixSeeks)
{
    auto f = Texts({"aa", "ab1", "ab2", "b"});
    ASSERT_EQ(f->IndexOn("KEY", Path("t.idx"), 0), 0);
    EXPECT_EQ(f->SeekNear("ab"), 2);
    EXPECT_EQ(f->RecNo(), 1u); // the position before the first match stays current
    EXPECT_EQ(f->SeekNear("AB"), 2);
    EXPECT_EQ(f->SeekNear("ac"), 4); // no match: the last probe (2, 3, then 4)
    EXPECT_EQ(f->RecNo(), 4u);
    EXPECT_EQ(f->SeekNear("a"), 1);
    EXPECT_EQ(f->RecNo(), 1u);
    EXPECT_EQ(f->SeekNear(QStringLiteral("b")), 4);

    f.reset(); // the file is made anew
    auto g = Texts({"a-b1", "ab2", "b"});
    ASSERT_EQ(g->IndexOn("KEY", Path("t.idx"), 0), 0);
    EXPECT_EQ(g->ISeekNear("ab"), 1); // found at 2, then back over a-b1: its punctuation is passed over
    EXPECT_EQ(g->SeekNear("ab"), 2);
}

TEST_F(ODFSeekTest, UnicodeSeeksPlainAndVietnamese)
{
    auto f = Texts({"Bình", "an", "Ánh", "cá"}, ftUnicode);
    ASSERT_EQ(f->IndexOn("KEY", Path("t.idx"), 0), 0);
    EXPECT_EQ(f->Seek(QStringLiteral("AN")), 1);
    // Code units with a..z folded: an, Bình, cá, Ánh.
    EXPECT_EQ(f->Seek(u"cá"), 3);
    EXPECT_EQ(f->SeekNear(u"bì"), 2);
    ASSERT_EQ(f->IndexOn("KEY", Path("t.idx"), idxo_Advanced), 0);
    const int at = f->Seek(QStringLiteral("ánh"));
    ASSERT_GT(at, 0);
    EXPECT_EQ(f->GetFu("KEY"), QStringLiteral("Ánh"));
}

TEST_F(ODFSeekTest, NumberAndDateSeeks)
{
    auto f = TODFFile::CreateNew(Path("n.odf"), MakeStructure({{ftReal, "R", 0, 2}, {ftDate, "D", 0, 0}}));
    const double r[] = {2.4, 7, -3};
    const TODFDate d[] = {{2024, 5, 6}, {0, 0, 0}, {2020, 1, 1}};
    for (int i = 0; i < 3; ++i) {
        f->AppendBlank();
        f->SetFr("R", r[i]);
        f->SetFd("D", d[i]);
    }
    ASSERT_EQ(f->IndexOn("R", Path("n.idx"), 0), 0);
    EXPECT_EQ(f->Seek(2.0), 2);  // 2.4 - 2 rounds to 0
    EXPECT_EQ(f->Seek(1.4), 0);  // 1.0 rounds to 1
    EXPECT_EQ(f->Seek(-3.2), 1);
    ASSERT_EQ(f->IndexOn("D", Path("n.idx"), 0), 0);
    const TDateTime may6 = TODFDate{2024, 5, 6}.ToDate();
    EXPECT_EQ(f->SeekDate(may6 + 0.4), 3);
    EXPECT_EQ(f->SeekDate(TODFDate{2020, 1, 1}.ToDate()), 2);
    EXPECT_EQ(f->SeekDate(0), 0); // the empty date is no calendar date and matches none
}

TEST_F(ODFSeekTest, AppendedKeyGoesToItsPlace)
{
    auto f = Texts({"d", "b", "f"});
    ASSERT_EQ(f->IndexOn("KEY", Path("t.idx"), 0), 0);
    const struct { const char* Key; int Place; } cases[] = {{"c", 2}, {"a", 1}, {"g", 6}, {"e", 5}};
    int n = 4;
    for (const auto& c : cases) {
        ASSERT_TRUE(f->AppendBlank());
        f->SetStringValue("KEY", QString::fromLatin1(c.Key));
        f->SetFl("NUM", n++);
        EXPECT_EQ(f->UpdateStrIndex(QString::fromLatin1(c.Key)), c.Place) << c.Key;
    }
    QStringList keys;
    for (uint32_t p = 1; p <= f->Reccount(); ++p) {
        f->Go(p);
        keys << f->GetStringValue("KEY");
    }
    EXPECT_EQ(keys, (QStringList{"a", "b", "c", "d", "e", "f", "g"}));
}

TEST_F(ODFSeekTest, RelatedFileFollowsItsMaster)
{
    auto master = MakeNumbered("m.odf", {"x", "y", "z"});
    auto s = MakeStructure({{ftLongint, "NUM", 0, 0}, {ftString, "INFO", 10, 0}, {ftUnicode, "U", 10, 0}});
    auto detail = TODFFile::CreateNew(Path("d.odf"), std::move(s));
    for (int n : {3, 1, 2}) {
        detail->AppendBlank();
        detail->SetFl("NUM", n);
        detail->SetStringValue("INFO", QStringLiteral("info%1").arg(n));
    }
    ASSERT_EQ(detail->IndexOn("NUM", Path("d.idx"), 0), 0);
    EXPECT_FALSE(master->SetRelation(detail.get(), "INFO"));
    ASSERT_TRUE(master->SetRelation(detail.get(), "NUM"));
    for (uint32_t p : {2u, 3u, 1u}) {
        master->Go(p);
        EXPECT_EQ(detail->GetStringValue("INFO"), QStringLiteral("info%1").arg(p));
    }
    ASSERT_TRUE(master->SetRelation(nullptr, QString()));
    master->Go(3);
    EXPECT_EQ(detail->GetStringValue("INFO"), QStringLiteral("info1"));

    // A unicode key never matches: the follower goes to its last position.
    auto a = TODFFile::CreateNew(Path("ua.odf"), MakeStructure({{ftUnicode, "U", 10, 0}}));
    a->AppendBlank();
    a->SetFu("U", "same");
    auto b = TODFFile::CreateNew(Path("ub.odf"), MakeStructure({{ftUnicode, "U", 10, 0}}));
    for (int i = 0; i < 3; ++i) {
        b->AppendBlank();
        b->SetFu("U", "same");
    }
    b->Go(1);
    ASSERT_TRUE(a->SetRelation(b.get(), "U"));
    a->Go(1);
    EXPECT_EQ(b->RecNo(), 3u);

    // Files that follow each other stop instead of recursing without end.
    ASSERT_TRUE(b->SetRelation(a.get(), "U"));
    a->Go(1);
    SUCCEED();
}

TEST_F(ODFSeekTest, ScriptWritersAskThePathCheck)
{
    auto f = MakeNumbered("p.odf", {"a", "b"}, true);
    f->Go(1);
    ASSERT_EQ(f->SaveToMemo("DATA", "abc", 3, 1), 0);
    SetODFPathCheck([](const QString& P) { return !P.contains(QStringLiteral("outside")); });
    EXPECT_EQ(f->IndexOn("NAME", Path("outside.idx"), 0), -1);
    EXPECT_FALSE(QFileInfo::exists(Path("outside.idx")));
    EXPECT_FALSE(f->CopyStructureTo(Path("outside.odf")));
    EXPECT_FALSE(f->CopyTo(Path("outside2.odf")));
    EXPECT_FALSE(f->CreateArchive(Path("outside.oda")));
    f->Go(1);
    EXPECT_EQ(f->ReadMemoToFile(Path("outside.bin"), "DATA"), 0u);
    EXPECT_EQ(f->IndexOn("NAME", Path("inside.idx"), 0), 0);
    EXPECT_TRUE(f->CopyStructureTo(Path("inside.odf")));
    SetODFPathCheck(nullptr);
    for (const char* name : {"outside.odf", "outside2.odf", "outside.oda", "outside.bin"})
        EXPECT_FALSE(QFileInfo::exists(Path(name))) << name;
}

} // namespace
} // namespace pimoli::test
