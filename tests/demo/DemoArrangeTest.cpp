// The put-in-order exercise on the lists page: the arranger reads its steps and their answer from
// the page file, taps reorder it, and the tick scores it: a wrong order is said and shuffled again,
// the right one praised.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "exercises/objects/ArrangerObj.h"
#include "objects/widgets/LabelObj.h"

#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoArrange : public test::DemoData {
protected:
    void TapRow(int Row)
    {
        const QPointF at = Order->ArrangerModel()->GetItemRect(Row).center() + QPointF(Order->XPos(), Order->YPos());
        Run.Press(at);
        Run.RunFrames(1);
        Run.Release(at);
        Run.RunFrames(1);
    }
    // Made current, picked up, placed.
    void MoveRow(int From, int To)
    {
        if (Order->ItemIndex() != From) TapRow(From);
        TapRow(From);
        TapRow(To);
    }
    bool InOrder() const
    {
        for (int k = 0; k < Order->Count(); ++k)
            if (Order->GetItemDataIndex(k) != k + 1) return false;
        return true;
    }
    QString Note() const
    {
        auto* note = dynamic_cast<TXQObjLabel*>(Page->GetObjectName(QStringLiteral("OrderNote")));
        return note ? note->ShownText() : QString();
    }

    THeadlessRun Run;
    TXQScene* Page = nullptr;
    TXQObjArranger* Order = nullptr;
};

} // namespace

TEST_F(DemoArrange, TapsPutTheMorningInOrder)
{
    Page = test::OpenFromMenu(Run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("ListsCard"));
    ASSERT_TRUE(Page);
    Order = dynamic_cast<TXQObjArranger*>(Page->GetObjectName(QStringLiteral("Order")));
    TXQObjBase* check = Page->GetObjectName(QStringLiteral("CheckOrder"));
    ASSERT_TRUE(Order);
    ASSERT_TRUE(check);
    Run.RunFrames(2);
    ASSERT_EQ(Order->Count(), 4);

    // The page file keeps each step's place, whatever order it was saved in.
    const QStringList steps = MorningSteps().split(QStringLiteral("\r\n"));
    for (int k = 0; k < Order->Count(); ++k)
        EXPECT_EQ(steps.indexOf(Order->GetItemText(k)) + 1, Order->GetItemDataIndex(k)) << k;

    // The title tells how a row moves: by taps (twice on a row to pick it up, once where it goes).
    auto* title = dynamic_cast<TXQObjLabel*>(Page->GetObjectName(QStringLiteral("OrderTitle")));
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->ShownText().contains(QStringLiteral("chạm một việc hai lần"))) << title->ShownText().toStdString();

    if (InOrder()) MoveRow(0, 1);
    ASSERT_FALSE(InOrder());
    test::TapInPlayer(Run, check);
    Run.RunFrames(2);
    EXPECT_EQ(Note(), QStringLiteral("Chưa đúng rồi, bé xếp lại nhé!"));
    EXPECT_EQ(Order->Status(), TExerciseState::esDoing) << "a wrong order starts again";

    for (int t = 0; t < Order->Count(); ++t) {
        int k = t;
        while (Order->GetItemDataIndex(k) != t + 1) ++k;
        if (k != t) MoveRow(k, t);
        EXPECT_EQ(Order->GetItemDataIndex(t), t + 1) << t;
    }
    ASSERT_TRUE(InOrder());
    test::TapInPlayer(Run, check);
    Run.RunFrames(2);
    EXPECT_EQ(Note(), QStringLiteral("Giỏi quá! Bé xếp đúng hết rồi!"));
    EXPECT_EQ(Order->Status(), TExerciseState::esDone);
    EXPECT_FLOAT_EQ(Order->ResultMark(), 1.0f);
}
