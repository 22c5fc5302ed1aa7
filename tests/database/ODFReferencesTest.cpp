// What searches and relations keep of files and fields, after those files are compacted or closed.
#include "DatabaseFixtures.h"
#include "database/ODFProcs.h"
#include <functional>

namespace pimoli::test {
namespace {

class ODFReferencesTest : public DatabaseTest {
protected:
    // Records named Names with NUM 1, 2, ..; the records at Dead (positions) are removed.
    std::unique_ptr<TODFFile> WithDead(const QString& Name, const QStringList& Names, std::initializer_list<uint32_t> Dead)
    {
        auto f = MakeNumbered(Name, Names);
        for (uint32_t d : Dead) {
            f->Go(d);
            f->SetDeleted(true);
        }
        f->Flush();
        return f;
    }
};

TEST_F(ODFReferencesTest, FindNextAfterCompactionReadsTheCompactedRecords)
{
    // Compaction rebuilds the structure the search was parsed against: FindNext goes on from
    // the position reached, over the compacted records (NUM 1, 3, 4, 6).
    auto f = WithDead("f.odf", {"a", "b", "c", "d", "e", "f"}, {2, 5});
    EXPECT_EQ(f->Find("NUM>2"), 3u);
    ASSERT_EQ(f->Compact(), 0);
    EXPECT_EQ(f->FindNext(), 4u);
    EXPECT_EQ(f->GetFl("NUM"), 6);
    EXPECT_EQ(f->FindNext(), 0u);

    // The same for a field of another open file that is compacted between the two.
    auto g = MakeNumbered("g.odf", {"a", "b", "c", "d", "e"});
    auto other = WithDead("other.odf", {"w", "x", "y", "z"}, {1});
    other->Go(3);
    EXPECT_EQ(g->Find("NUM=OTHER.NUM"), 3u);
    ASSERT_EQ(other->Compact(), 0);
    other->Go(3); // NUM 4 now
    EXPECT_EQ(g->FindNext(), 4u);
    EXPECT_EQ(g->FindNext(), 0u);
}

TEST_F(ODFReferencesTest, RelatedFileFollowsAcrossCompactionOfEitherFile)
{
    // The detail is stored in NUM order, so it follows without an index (compaction drops one).
    auto master = WithDead("m.odf", {"p", "q", "r", "s"}, {2});
    auto detail = TODFFile::CreateNew(Path("d.odf"), MakeStructure({{ftLongint, "NUM", 0, 0}, {ftString, "INFO", 10, 0}}));
    for (int n : {1, 2, 3, 4, 99}) {
        detail->AppendBlank();
        detail->SetFl("NUM", n);
        detail->SetStringValue("INFO", QStringLiteral("info%1").arg(n));
    }
    detail->SetDeleted(true);
    ASSERT_TRUE(master->SetRelation(detail.get(), "NUM"));

    ASSERT_EQ(master->Compact(), 0); // moves to position 1, which the detail follows
    EXPECT_EQ(detail->GetStringValue("INFO"), "info1");
    ASSERT_EQ(detail->Compact(), 0);
    EXPECT_EQ(detail->Reccount(), 4u);
    const struct {
        uint32_t Position;
        const char* Info;
    } cases[] = {{2, "info3"}, {3, "info4"}, {1, "info1"}};
    for (const auto& c : cases) {
        master->Go(c.Position);
        EXPECT_EQ(detail->GetStringValue("INFO"), QString::fromLatin1(c.Info)) << c.Position;
    }
}

TEST_F(ODFReferencesTest, MasterMovesOnOnceItsRelatedFileIsClosed)
{
    auto master = MakeNumbered("m.odf", {"p", "q", "r"});
    auto detail = MakeNumbered("d.odf", {"x", "y", "z"});
    ASSERT_TRUE(master->SetRelation(detail.get(), "NUM"));
    master->Go(2);
    EXPECT_EQ(detail->GetStringValue("NAME"), "y");
    detail.reset();
    master->Go(3);
    EXPECT_EQ(master->GetStringValue("NAME"), "r");
    // A later file, wherever it lies, is not the one that was related.
    auto later = MakeNumbered("l.odf", {"u", "v", "w"});
    later->Go(1);
    master->Go(2);
    EXPECT_EQ(later->RecNo(), 1u);
}

TEST_F(ODFReferencesTest, CompactionFromAnEventOfAnOperationOverTheFieldsWaitsForIt)
{
    // Each operation calls out to an event while it reads fields it has found; the event asks
    // for a compaction, which is refused until the operation is over.
    const struct {
        const char* Name;
        std::function<void(TODFFile&, const std::function<void()>&)> Run;
    } cases[] = {
        {"Replace", [](TODFFile& F, const std::function<void()>& Event) {
             F.OnProgress = [Event](TODFFile*, uint32_t) { Event(); };
             EXPECT_EQ(F.Replace("NUM", "NUM+10", ""), 5);
         }},
        {"IndexOn", [this](TODFFile& F, const std::function<void()>& Event) {
             F.OnStringIndex = [Event](TODFFile*, const QString&, TIdxRec&) { Event(); };
             EXPECT_EQ(F.IndexOn("NAME", Path("n.idx"), 0), 0);
         }},
        {"Seek", [](TODFFile& F, const std::function<void()>& Event) {
             ASSERT_EQ(F.IndexOn("NAME", F.FileName() + ".idx", 0), 0);
             F.OnStrComp = [Event](TODFFile*, const QString& A, const QString& B, int& R) { Event(); R = CompareStr(A, B); };
             EXPECT_EQ(F.Seek("d"), 4);
         }},
        {"SeekNear", [](TODFFile& F, const std::function<void()>& Event) {
             ASSERT_EQ(F.IndexOn("NAME", F.FileName() + ".idx", 0), 0);
             F.OnStrNearComp = [Event](TODFFile*, const QString& A, const QString& B, int L, int& R) {
                 Event();
                 R = CompareStr(A.left(L), B.left(L));
             };
             EXPECT_EQ(F.ISeekNear("c"), 3);
         }},
        {"CreateArchive", [this](TODFFile& F, const std::function<void()>& Event) {
             EXPECT_TRUE(F.CreateArchive(Path("a.oda"), [Event](int, int) { Event(); }));
         }},
        {"Compact", [](TODFFile& F, const std::function<void()>& Event) {
             EXPECT_EQ(F.Compact([Event](int, int) { Event(); }), 0);
             EXPECT_EQ(F.Reccount(), 4u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto f = WithDead(QStringLiteral("%1.odf").arg(QLatin1String(c.Name)), {"a", "b", "c", "d", "e"}, {5});
        int refused = 0;
        c.Run(*f, [&] { refused += f->Compact() == -4; });
        EXPECT_GT(refused, 0);
        f->OnProgress = nullptr;
        f->OnStringIndex = nullptr;
        f->OnStrComp = nullptr;
        f->OnStrNearComp = nullptr;
        if (f->Header().hdfDeleteds) {
            EXPECT_EQ(f->Compact(), 0);
        }
        EXPECT_EQ(f->FullReccount(), 4u);
    }
}

} // namespace
} // namespace pimoli::test
