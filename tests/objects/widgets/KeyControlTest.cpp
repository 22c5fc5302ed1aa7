// Key pads: their region lines and records, copies, and the keys they hold through pointer events
// in a main scene and in a sub scene, frame by frame.
#include "objects/widgets/KeyControl.h"

#include "objects/motion/MotionTestUtil.h"
#include "objects/motion/SpriteFixture.h"

#include "scene/Player.h"
#include "scripting/ScriptPaths.h"
#include "kinds/KindList.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// The lines a pad writes after the base lines.
QString RegionLines(TXQObjKeyControl& Pad)
{
    const QString text = Pad.GetPropText();
    const qsizetype at = text.indexOf(QStringLiteral("\rRegion:"));
    return at < 0 ? QString() : text.mid(at + 1);
}

// One pointer or frame event of a press sequence.
struct TPadEvent {
    char What;    // 'D' down, 'M' move, 'U' up at (X, Y); 'S' one frame; 'H' hide the pad
    float X = 0, Y = 0;
};

struct TPressCase {
    const char* Name;
    std::vector<TPadEvent> Events;
    const char* Keys;   // the main scene's key macros that ran, in order: "d1" down, "u1" up
};

// The pad at (100, 100), 120 x 40, its regions in list order: Left 0..40 x 0..20, Space 0..40 x
// 20..40, Up 30..50 x 0..20 (under Left where they overlap), Right 40..80, key 7 at 80..100, and a
// gap from 100 to the right edge.
const TPressCase PressCases[] = {
    {"tap holds the key while pressed", {{'D', 110, 110}, {'S'}, {'S'}, {'S'}, {'U', 110, 110}, {'S'}, {'S'}},
     "d1,d1,u1"},
    {"the key goes down at the next logic step", {{'D', 110, 110}, {'S'}, {'U', 110, 110}, {'S'}}, ""},
    {"drag to the next region releases, then presses",
     {{'D', 110, 110}, {'S'}, {'S'}, {'M', 160, 110}, {'S'}, {'S'}, {'U', 160, 110}, {'S'}}, "d1,u1,d2,u2"},
    {"moving inside one region presses nothing again",
     {{'D', 110, 110}, {'S'}, {'S'}, {'M', 115, 115}, {'S'}, {'U', 115, 115}, {'S'}}, "d1,d1,u1"},
    {"the earlier of two overlapping regions wins", {{'D', 135, 105}, {'S'}, {'S'}, {'U', 135, 105}, {'S'}},
     "d1,u1"},
    {"the later region is reached outside the overlap",
     {{'D', 145, 105}, {'S'}, {'S'}, {'U', 145, 105}, {'S'}}, "d3,u3"},
    {"a gap keeps the key held until release",
     {{'D', 110, 110}, {'S'}, {'S'}, {'M', 210, 110}, {'S'}, {'U', 210, 110}, {'S'}}, "d1,d1,u1"},
    {"key 7 releases the held key and presses nothing",
     {{'D', 110, 110}, {'S'}, {'S'}, {'M', 190, 110}, {'S'}, {'S'}, {'U', 190, 110}, {'S'}}, "d1,u1"},
    {"release off the pad lets go", {{'D', 110, 110}, {'S'}, {'S'}, {'M', 400, 300}, {'U', 400, 300}, {'S'}},
     "d1,u1"},
    {"a press beside the pad holds nothing", {{'D', 99, 110}, {'S'}, {'S'}, {'U', 99, 110}, {'S'}}, ""},
    {"the right edge is outside", {{'D', 220, 110}, {'S'}, {'S'}, {'U', 220, 110}, {'S'}}, ""},
    {"hiding the pad releases the key", {{'D', 110, 110}, {'S'}, {'S'}, {'H'}, {'S'}, {'S'}}, "d1,u1"},
    {"Space", {{'D', 110, 130}, {'S'}, {'S'}, {'U', 110, 130}, {'S'}}, "d5,u5"},
};

class KeyPads : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSceneObjectKinds();
        Sub.ThisIsSubScene = true;
        Sub.MainScene = &Main;
        Prepare();
    }

    // Both scenes ready and empty of objects, with key macros: a sub scene's own step must never
    // run its keys 1 to 5.
    void Prepare()
    {
        for (TXQScene* s : {&Main, &Sub}) {
            s->Empty();
            s->SetDibAttr(640, 400);
            s->SetViewTo(640, 400);
            s->OnMacroRun = [this](TObject*, TMacroList* List, TXQObjBase*, uint8_t) { Record(List); };
            for (size_t k = 0; k < 5; ++k) {
                s->macroDownKeys[k] = ParseMacroText(QStringLiteral("Log 'x'"));
                s->macroUpKeys[k] = ParseMacroText(QStringLiteral("Log 'x'"));
            }
            s->SetSceneReady(true);
        }
    }

    void Record(const TMacroList* List)
    {
        for (TXQScene* s : {&Main, &Sub})
            for (int k = 0; k < 5; ++k) {
                const std::string prefix = s == &Sub ? "sub-" : "";
                if (List == s->macroDownKeys[size_t(k)].get()) Keys.push_back(prefix + "d" + std::to_string(k + 1));
                if (List == s->macroUpKeys[size_t(k)].get()) Keys.push_back(prefix + "u" + std::to_string(k + 1));
            }
    }

    TXQObjKeyControl* PlacePad(TXQScene& In)
    {
        auto* pad = new TXQObjKeyControl;
        pad->SetObjName(QStringLiteral("Pad"));
        pad->SetParent(&In);
        In.AddObject(pad);
        pad->SetSize(120, 40);
        pad->SetPosition(100, 100);
        pad->SetPropText(QStringLiteral("Region"), QStringLiteral("0,0,40,20\t1"));
        pad->SetPropText(QStringLiteral("Region"), QStringLiteral("0,20,40,40\t5"));
        pad->SetPropText(QStringLiteral("Region"), QStringLiteral("30,0,50,20\t3"));
        pad->SetPropText(QStringLiteral("Region"), QStringLiteral("40,0,80,40\t2"));
        pad->SetPropText(QStringLiteral("Region"), QStringLiteral("80,0,100,40\t7"));
        return pad;
    }

    // One frame as the player runs it: the main scene's logic step, then the sub scene's.
    void Frame()
    {
        Main.DoAction(&Ctx);
        Sub.DoAction(&Ctx);
    }

    std::string Run(TXQScene& In, TXQObjKeyControl* Pad, const std::vector<TPadEvent>& Events)
    {
        Keys.clear();
        for (const TPadEvent& e : Events) {
            switch (e.What) {
            case 'D': In.MouseDown(e.X, e.Y); break;
            case 'M': In.MouseMove(e.X, e.Y); break;
            case 'U': In.MouseUp(e.X, e.Y, nullptr); break;
            case 'H': Pad->SetVisible(false); break;
            default: Frame(); break;
            }
        }
        std::string out;
        for (const std::string& k : Keys) out += (out.empty() ? "" : ",") + k;
        return out;
    }

    TXQScene Main, Sub;
    TXQDibContext Ctx{8, 8};
    std::vector<std::string> Keys;
};

} // namespace

TEST_F(KeyPads, PressTableInTheMainScene)
{
    for (const TPressCase& c : PressCases) {
        SCOPED_TRACE(c.Name);
        TXQObjKeyControl* pad = PlacePad(Main);
        EXPECT_EQ(Run(Main, pad, c.Events), c.Keys);
        EXPECT_EQ(pad->CurrentKey(), 0);
        for (int k = 1; k <= 5; ++k) EXPECT_FALSE(Main.KeyBuffer(k)) << k;
        Prepare();
    }
}

TEST_F(KeyPads, PressTableFromASubSceneHoldsTheMainScenesKeys)
{
    for (const TPressCase& c : PressCases) {
        SCOPED_TRACE(c.Name);
        TXQObjKeyControl* pad = PlacePad(Sub);
        EXPECT_EQ(Run(Sub, pad, c.Events), c.Keys) << "no sub- entries: the sub scene's own keys stay up";
        Prepare();
    }
}

TEST_F(KeyPads, HeldKeyIsTheMainScenesWhileTheSubSceneStaysUp)
{
    TXQObjKeyControl* pad = PlacePad(Sub);
    Sub.MouseDown(150, 110);
    EXPECT_EQ(pad->NextKey(), 2);
    Frame();
    EXPECT_TRUE(Main.KeyBuffer(2));
    EXPECT_FALSE(Sub.KeyBuffer(2));
    EXPECT_EQ(pad->NextKey(), 0);
    EXPECT_EQ(pad->CurrentKey(), 2);
}

TEST_F(KeyPads, InactiveOrHiddenPadTakesNoPress)
{
    TXQObjKeyControl* pad = PlacePad(Main);
    pad->SetActive(false);
    EXPECT_FALSE(pad->MouseDown(110, 110));
    EXPECT_EQ(pad->NextKey(), 0);
    pad->SetActive(true);
    pad->SetVisible(false);
    EXPECT_FALSE(pad->MouseDown(110, 110));
    EXPECT_EQ(pad->NextKey(), 0);
    Keys.clear();
    Frame();
    EXPECT_EQ(pad->CurrentKey(), 0);
    EXPECT_FALSE(Main.KeyBuffer(1));
    EXPECT_TRUE(Keys.empty());
    // Shown again, the same press holds key 1 from the next frame.
    pad->SetVisible(true);
    EXPECT_TRUE(pad->MouseDown(110, 110));
    Frame();
    EXPECT_EQ(pad->CurrentKey(), 1);
    EXPECT_TRUE(Main.KeyBuffer(1));
}

TEST_F(KeyPads, RegionLinesReadAndWrite)
{
    struct Case {
        const char* Value;
        const char* Lines;   // what the pad writes after reading Value once
    };
    const Case cases[] = {
        {"1,2,30,40\t3", "Region:1,2,30,40\t3\r"},
        {"1,2,30,40", "Region:1,2,30,40\t0\r"},           // no TAB: key id 0
        {"1,2\t4", "Region:1,2,0,0\t4\r"},                // missing parts read as 0
        {"1,2,30,40\tx", "Region:1,2,30,40\t0\r"},        // a key that is no number
        {"", ""},                                          // an empty value adds nothing
        {"-5,0,10,10\t2", "Region:-5,0,10,10\t2\r"},
    };
    for (const Case& c : cases) {
        TXQObjKeyControl pad;
        pad.SetPropText(QStringLiteral("Region"), QString::fromLatin1(c.Value));
        EXPECT_EQ(RegionLines(pad), QString::fromLatin1(c.Lines)) << c.Value;
    }
    // The key compares exactly; reading the same text twice appends the regions twice.
    TXQObjKeyControl pad;
    pad.SetPropText(QStringLiteral("region"), QStringLiteral("1,2,3,4\t1"));
    EXPECT_TRUE(pad.Regions().empty());
    const QString text = QStringLiteral("0,0,10,10\t1");
    pad.SetPropText(QStringLiteral("Region"), text);
    pad.SetPropText(QStringLiteral("Region"), text);
    EXPECT_EQ(pad.Regions().size(), 2u);
}

TEST_F(KeyPads, RecordRoundTripsThroughTheFactoryAndCopiesKeepTheRegions)
{
    TXQObjKeyControl* pad = PlacePad(Main);
    pad->macroOnClick = ParseMacroText(QStringLiteral("Hide THIS"));
    EXPECT_EQ(pad->Style(), 61);
    EXPECT_FALSE(pad->IgnoreClick());

    const QByteArray bytes = RecordOf(*pad);
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    std::unique_ptr<TXQObjBase> back = Main.ReadAnObject(in, TXQScene::SceneVersion9, 1);
    ASSERT_TRUE(back);
    EXPECT_EQ(in.pos(), bytes.size()) << "nothing of its own after the base record";
    auto* read = dynamic_cast<TXQObjKeyControl*>(back.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Regions().size(), 5u);
    EXPECT_EQ(RecordOf(*read), bytes);

    // A copy holds its own regions and starts idle, even from a pad that holds a key.
    Main.MouseDown(110, 110);
    Frame();
    auto* copy = dynamic_cast<TXQObjKeyControl*>(Main.NewFrom(pad));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Style(), 61);
    EXPECT_EQ(copy->CurrentKey(), 0);
    EXPECT_EQ(RegionLines(*copy), RegionLines(*pad));
    pad->AddRegion(QRect(0, 0, 1, 1), 4);
    EXPECT_EQ(copy->Regions().size(), 5u);
}

TEST_F(KeyPads, WholeSceneRoundTripByteForByte)
{
    PlacePad(Main);
    const QByteArray bytes = SceneBytes(Main);
    TXQScene again;
    ASSERT_TRUE(LoadScene(again, bytes));
    ASSERT_EQ(again.ObjectList()->Count(), 1);
    EXPECT_EQ(again.ObjectList()->Items(0)->Style(), 61);
    EXPECT_EQ(SceneBytes(again), bytes);
}

TEST_F(KeyPads, HitTestIgnoresThePicturesTransparency)
{
    TXQObjKeyControl* pad = PlacePad(Main);
    // No picture at all: the rectangle alone decides.
    EXPECT_TRUE(pad->PtInObject(100, 100));
    EXPECT_TRUE(pad->PtInObject(219.4f, 139.4f));
    EXPECT_FALSE(pad->PtInObject(219.6f, 110));
    EXPECT_TRUE(pad->IsSolidAt(0, 0));
    EXPECT_FALSE(pad->IsSolidAt(120, 0));
    EXPECT_FALSE(pad->IsSolidAt(-0.5f, 0));
}

TEST_F(KeyPads, ThroughThePlayerAPadInTheSubSceneRunsTheMainScenesKeyMacros)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList roots = ScriptRootFolders();
    SetScriptRootFolders({dir.path()});
    const QString mainFile = dir.filePath(QStringLiteral("main.gmf")), subFile = dir.filePath(QStringLiteral("sub.gmf"));
    {
        TXQScene m;
        m.SetDibAttr(640, 400);
        m.SetViewSize(640, 400);
        m.macroDownKeys[1] = ParseMacroText(QStringLiteral("Log 'x'"));
        m.macroUpKeys[1] = ParseMacroText(QStringLiteral("Log 'x'"));
        ASSERT_TRUE(m.SaveToFile(mainFile));
        TXQScene s;
        s.SetDibAttr(640, 400);
        s.SetViewSize(640, 400);
        PlacePad(s);
        ASSERT_TRUE(s.SaveToFile(subFile));
    }
    TXQPlayer p;
    ASSERT_EQ(p.LoadFromFile(mainFile), 0);
    p.SetActive(true);
    p.SceneTask(p.MainScene(), 2, 0, 0, subFile);
    p.RunFrame();
    ASSERT_NE(p.SubScene()->GetObjectName(QStringLiteral("Pad")), nullptr);
    std::vector<std::string> ran;
    p.MainScene()->OnMacroRun = [&](TObject*, TMacroList* List, TXQObjBase*, uint8_t) {
        if (List == p.MainScene()->macroDownKeys[1].get()) ran.push_back("d2");
        if (List == p.MainScene()->macroUpKeys[1].get()) ran.push_back("u2");
    };

    ASSERT_TRUE(p.GestureDown(QPointF(160, 110)));   // Right
    for (int i = 0; i < 4; ++i) p.RunFrame();
    TMouseGestureInfo info;
    p.GestureUp(QPointF(160, 110), info);
    p.RunFrame();
    p.RunFrame();
    EXPECT_EQ(ran, (std::vector<std::string>{"d2", "d2", "d2", "u2"}));
    SetScriptRootFolders(roots);
}

// A pad that leaves while a key is held lets it go: buried from a script in either scene, or its
// sub scene emptied. The main scene's key macros see the key go up once, and no key stays down.
TEST_F(KeyPads, APadThatLeavesWhileAKeyIsHeldLetsItGo)
{
    struct TCase {
        const char* Name;
        bool InSub;
        bool EmptySub;   // else the pad buries itself from its click macro
    };
    const TCase cases[] = {
        {"buried in the main scene", false, false},
        {"buried in a sub scene", true, false},
        {"its sub scene emptied", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXQScene& in = c.InSub ? Sub : Main;
        PlacePad(in);
        in.MouseDown(110, 110);
        Keys.clear();
        Frame();
        Frame();
        ASSERT_TRUE(Main.KeyBuffer(1));
        if (c.EmptySub) {
            Sub.Empty();
        } else {
            in.SetPlaying(true);   // a script runs only in a playing scene
            std::unique_ptr<TMacroList> bury = ParseMacroText(QStringLiteral("Bury Pad"));
            AnalyzeMacroList(&in, nullptr, bury.get());
            bury->Execute(nullptr, 0);
            in.SetPlaying(false);
        }
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_EQ(in.GetObjectName(QStringLiteral("Pad")), nullptr);
        for (int k = 1; k <= 5; ++k) EXPECT_FALSE(Main.KeyBuffer(k)) << k;
        ASSERT_FALSE(Keys.empty());
        EXPECT_EQ(Keys.back(), "u1") << "the key goes up when the pad leaves";
        EXPECT_EQ(std::count(Keys.begin(), Keys.end(), std::string("u1")), 1);
        Keys.clear();
        in.MouseUp(110, 110, nullptr);   // the finger lifts where the pad was
        Frame();
        Frame();
        EXPECT_TRUE(Keys.empty()) << "no key macro runs once the pad is gone";
        Prepare();
    }
}
