// The lists page of the demo: the menu's notebook opens it; the list box reads its words from the
// page file, a tap chooses a word and the note under the list names it, a drag scrolls the list.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "exercises/objects/Listbox.h"
#include "objects/widgets/LabelObj.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoLists : public test::DemoData {};

} // namespace

TEST_F(DemoLists, TappedWordIsNamed)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("ListsCard"));
    ASSERT_TRUE(page);
    EXPECT_EQ(QFileInfo(page->SceneFilename).fileName(), QStringLiteral("Lists.gmf"));
    auto* words = dynamic_cast<TXQObjListBox*>(page->GetObjectName(QStringLiteral("Words")));
    auto* chosen = dynamic_cast<TXQObjLabel*>(page->GetObjectName(QStringLiteral("Chosen")));
    ASSERT_TRUE(words);
    ASSERT_TRUE(chosen);
    run.RunFrames(2);
    ASSERT_EQ(words->Count(), 14);
    EXPECT_EQ(words->GetItemText(2), QStringLiteral("con gà"));

    const TKQZListModel* m = words->ListModel();
    const QPointF onRow = m->GetItemRect(2).center() + QPointF(words->XPos(), words->YPos());
    run.Press(onRow);
    run.RunFrames(1);
    run.Release(onRow);
    run.RunFrames(1);
    EXPECT_EQ(words->ItemIndex(), 2);
    EXPECT_EQ(chosen->ShownText(), QStringLiteral("Bé chọn: con gà"));
    EXPECT_GT(m->MaxHeight(), words->Height()) << "more words than fit: the list scrolls";
}
