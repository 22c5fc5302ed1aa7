// The demo's keys page: its key pad and string list as stored, the menu's way there, and the page
// played through the headless runner: holding an arrow of the pad moves the ball, and the wide key
// steps through the tokens of the sum, showing each token's kind.
#include "DemoDataFixture.h"
#include "DemoScenes.h"

#include "objects/widgets/KeyControl.h"
#include "objects/widgets/StringList.h"
#include "scene/HeadlessRun.h"
#include "scene/Player.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoKeys : public test::DemoDataTest {
protected:
    // The centre of the pad's region that presses Key, in scene coordinates.
    static QPointF KeyPoint(const TXQObjKeyControl* Pad, int Key)
    {
        for (const TKeyRegionInfo& r : Pad->Regions())
            if (r.kriKey == Key) return QPointF(Pad->XPos(), Pad->YPos()) + QRectF(r.kriRect).center();
        ADD_FAILURE() << "no region for key " << Key;
        return {};
    }

    // Holds the pad at Pt for Frames frames, then lets go and runs two more.
    static void Hold(THeadlessRun& Run, QPointF Pt, int Frames)
    {
        THeadlessInput hold;
        hold.Kind = THeadlessInput::TKind::Drag;
        hold.Frame = Run.FrameIndex();
        hold.From = Pt;
        hold.To = Pt;
        hold.Frames = Frames;
        Run.AddInput(hold);
        Run.RunFrames(Frames + 3);
    }
};

} // namespace

TEST_F(DemoKeys, ThePageHoldsAKeyPadAndAStringList)
{
    TXQScene s;
    ASSERT_TRUE(s.LoadFromFile(QDir(Data).filePath(QStringLiteral("Keys.gmf"))));
    auto* pad = dynamic_cast<TXQObjKeyControl*>(s.GetObjectName(QStringLiteral("Pad")));
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->Regions().size(), 5u);
    std::vector<int> keys;
    for (const TKeyRegionInfo& r : pad->Regions()) keys.push_back(r.kriKey);
    EXPECT_EQ(keys, (std::vector<int>{3, 1, 4, 2, 5}));
    EXPECT_NE(pad->DibObject(), nullptr);
    EXPECT_NE(dynamic_cast<TXQStringList*>(s.GetObjectName(QStringLiteral("Words"))), nullptr);
    for (size_t k = 0; k < 4; ++k) EXPECT_NE(s.macroDownKeys[k], nullptr) << "arrow " << k + 1;
    EXPECT_NE(s.macroUpKeys[4], nullptr);
    EXPECT_NE(s.GetObjectName(QStringLiteral("Back")), nullptr);
}

TEST_F(DemoKeys, TheMenuCardOpensThePage)
{
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("User.gmf"), Data, User)) << run.LastError().toStdString();
    TXQObjBase* door = run.Player()->MainScene()->GetObjectName(QStringLiteral("KeysDoor"));
    ASSERT_NE(door, nullptr);
    THeadlessInput tap;
    tap.Frame = run.FrameIndex();
    tap.From = door->ObjRect().center();
    run.AddInput(tap);
    run.RunFrames(5);
    EXPECT_NE(run.Player()->MainScene()->GetObjectName(QStringLiteral("Pad")), nullptr);
}

TEST_F(DemoKeys, PlayedThePadMovesTheBallAndStepsThroughTheTokens)
{
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("Keys.gmf"), Data, User)) << run.LastError().toStdString();
    TXQScene* s = run.Player()->MainScene();
    auto* pad = dynamic_cast<TXQObjKeyControl*>(s->GetObjectName(QStringLiteral("Pad")));
    auto* words = dynamic_cast<TXQStringList*>(s->GetObjectName(QStringLiteral("Words")));
    TXQObjBase* ball = s->GetObjectName(QStringLiteral("Ball"));
    TXQObjBase* pointer = s->GetObjectName(QStringLiteral("Pointer"));
    TXQObjBase* number = s->GetObjectName(QStringLiteral("KindNumber"));
    TXQObjBase* sign = s->GetObjectName(QStringLiteral("KindSign"));
    ASSERT_TRUE(pad && words && ball && pointer && number && sign);
    run.RunFrames(1);
    ASSERT_EQ(words->Count(), 5) << "3 + 4 = 7";
    EXPECT_EQ(words->SelIndex(), 0);

    // Holding Right moves the ball a step a frame; letting go stops it.
    const float x0 = ball->XPos(), y0 = ball->YPos();
    Hold(run, KeyPoint(pad, 2), 10);
    const float x1 = ball->XPos();
    EXPECT_GT(x1, x0 + 40);
    EXPECT_EQ(ball->YPos(), y0);
    run.RunFrames(5);
    EXPECT_EQ(ball->XPos(), x1) << "released: no key is held";
    Hold(run, KeyPoint(pad, 3), 10);
    EXPECT_LT(ball->YPos(), y0 - 40);

    // The wide key: each release points at the next token and shows its kind.
    const float tile0 = pointer->XPos();
    struct Step {
        int Index;
        bool Number;
    };
    for (const Step& st : {Step{1, false}, Step{2, true}, Step{3, false}, Step{4, true}, Step{0, true}}) {
        Hold(run, KeyPoint(pad, 5), 3);
        EXPECT_EQ(words->SelIndex(), st.Index);
        // Under the token's tile.
        const TXQObjBase* tile = s->GetObjectName(QStringLiteral("Tile%1").arg(st.Index + 1));
        ASSERT_TRUE(tile);
        EXPECT_EQ(pointer->XPos(), tile->XPos());
        EXPECT_EQ(tile0, s->GetObjectName(QStringLiteral("Tile1"))->XPos());
        EXPECT_EQ(number->Visible(), st.Number) << st.Index;
        EXPECT_EQ(sign->Visible(), !st.Number) << st.Index;
    }
}
