// The headless runner: its script form and key names, a synthetic scene played for N frames and
// written as PNG (pixels checked), keys at given frames reaching the scene's key macros, the
// virtual clock, and taps through the viewer.
#include "SceneTestKinds.h"

#include "scene/SoundManager.h"
#include "scene/HeadlessRun.h"
#include "scene/Player.h"
#include "scene/Viewer.h"
#include "scripting/Macros.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace pimoli;
using namespace scenetest;

namespace {

// SetUp registers TBlock under this number and the constructor stores it in FStyle. The two must
// agree, because these scenes are saved to a file and loaded back through the registered kind.
constexpr uint8_t BlockStyle = 223;
constexpr QRgb White = 0xFFFFFFFF, Red = 0xFFFF0000, Blue = 0xFF0000FF;

// Swaps the byte order: QRgb keeps red in bits 16 to 23, TColor here keeps it in the low byte. Red
// 0xFFFF0000 becomes 0x0000FF and Blue 0xFF0000FF becomes 0xFF0000. Alpha is dropped.
TColor ToColor(QRgb c) { return TColor(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16)); }

// A block of one colour that moves Step pixels to the right in every logic step and turns green
// when it is clicked; colour and step are stored after the base record.
class TBlock : public TXQObjBase {
public:
    TBlock()
    {
        FStyle = BlockStyle;
        FIgnoreClick = false;
    }
    bool ReadFromStream(QIODevice& f, uint32_t Version) override
    {
        // Reads in the order Write stores: base record, Colour, Step. The && chain stops at the
        // first failed read, so a short record is reported as a failure.
        return TXQObjBase::ReadFromStream(f, Version) && ReadLE(f, Colour) && ReadLE(f, Step);
    }
    bool Write(QIODevice& f) override { return TXQObjBase::Write(f) && WriteLE(f, Colour) && WriteLE(f, Step); }
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TBlock>(); }
    void Action(TXQDibContext*) override
    {
        // A block with Step 0 is never repositioned, which keeps the fixed blocks at their stored
        // place.
        if (Step) SetPosition(XPos() + float(Step), YPos());
    }
    void Draw(TXQDibContext* ADib) override { ADib->FillRect(LocalRect(), Colour, 100); }
    bool MouseDown(float X, float Y) override
    {
        // The bounds are half open: a block 10 wide at x 40 takes 40 up to but not including 50.
        // The point is compared with XPos and YPos, so it is in the block's parent coordinates,
        // not in those of LocalRect.
        return Clickable && X >= XPos() && Y >= YPos() && X < XPos() + Width() && Y < YPos() + Height();
    }
    bool MouseUp(float, float, TMouseGestureInfo*) override
    {
        // The colour changes on the release, not on the press, so a green block shows that a tap
        // was carried through to its end. The position of the release is ignored.
        Colour = ToColor(0xFF00FF00);
        return true;
    }
    uint32_t Colour = 0;
    int32_t Step = 0;
    // Not written by Write, so a block loaded from a file has the default true.
    bool Clickable = true;
};

// Flattens an input to one line so that a whole parse result can be compared as a string: frame,
// kind, From, To, Frames, Key, [Text]. The script line "5 drag 1 2 30 40" gives "5 drag 1,2 30,40
// 10 0 []". Text is filled in last, so a percent sign in typed text cannot be taken for a later
// place marker.
std::string Text(const THeadlessInput& in)
{
    // Indexed by the value of Kind, so the order here must follow the order of TKind.
    const char* kinds[] = {"tap", "drag", "key", "keydown", "keyup", "text"};
    return QStringLiteral("%1 %2 %3,%4 %5,%6 %7 %8 [%9]")
        .arg(in.Frame)
        .arg(QLatin1String(kinds[int(in.Kind)]))
        .arg(in.From.x())
        .arg(in.From.y())
        .arg(in.To.x())
        .arg(in.To.y())
        .arg(in.Frames)
        .arg(in.Key)
        .arg(in.Text)
        .toStdString();
}

class Runner : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The kinds must be registered before a test builds, saves or opens a scene that uses
        // them.
        RegisterTestKinds();
        RegisterSceneObjectKind(BlockStyle, SceneObjectKindOf<TBlock>("TBlock", false));
        DoneBassAudio();   // each run starts its own output
        ASSERT_TRUE(Dir.isValid());
        // Scenes are read from Data, while User is passed separately to Open, so a test can tell
        // which of the two the player uses as its data path.
        DataDir = Dir.filePath(QStringLiteral("Data"));
        UserDir = Dir.filePath(QStringLiteral("User"));
        QDir().mkpath(DataDir);
        QDir().mkpath(UserDir);
    }
    void TearDown() override { DoneBassAudio(); }

    // White 64 x 40 with a red block at (10, 10) moving Step per frame and a blue one at (40, 5).
    void WriteStart(int Step, const std::function<void(TXQScene&)>& More = {})
    {
        TXQScene s;
        s.SetDibAttr(64, 40);
        s.SetViewSize(64, 40);
        // Added first, so the red and blue blocks are drawn over it.
        Add<TBlock>(s, "bg", 0, 0, 64, 40)->Colour = ToColor(White);
        auto* red = Add<TBlock>(s, "red", 10, 10, 20, 20);
        red->Colour = ToColor(Red);
        red->Step = Step;
        Add<TBlock>(s, "blue", 40, 5, 10, 10)->Colour = ToColor(Blue);
        // Runs once the blocks exist and before the save, so a caller can look up "red" by name
        // and whatever it sets ends up in Start.gmf.
        if (More) More(s);
        ASSERT_TRUE(s.SaveToFile(QDir(DataDir).filePath(QStringLiteral("Start.gmf"))));
    }

    TScriptDir Dir;
    QString DataDir, UserDir;
};

TEST_F(Runner, ScriptLines)
{
    // Parsed is the form Text gives. The rows pin the defaults (1 frame for a tap, 10 for a drag
    // without a count), commands and key names in either case, spaces kept inside typed text, and
    // the largest frame and drag length still accepted.
    const struct {
        const char* Line;
        const char* Parsed;
    } good[] = {
        {"0 tap 10 20", "0 tap 10,20 0,0 1 0 []"},
        {"5 drag 1 2 30 40", "5 drag 1,2 30,40 10 0 []"},
        {"5 DRAG 1 2 30 40 3", "5 drag 1,2 30,40 3 0 []"},
        {"100000000 drag 1 2 30 40 10000", "100000000 drag 1,2 30,40 10000 0 []"},
        {"7 key Left", "7 key 0,0 0,0 1 37 []"},
        {"7 keydown space", "7 keydown 0,0 0,0 1 32 []"},
        {"8 keyup a", "8 keyup 0,0 0,0 1 65 []"},
        {"9 text xin chào bé", "9 text 0,0 0,0 1 0 [xin chào bé]"},
        {"  3   tap   1.5  2  ", "3 tap 1.5,2 0,0 1 0 []"},
    };
    for (const auto& g : good) {
        std::vector<THeadlessInput> inputs;
        QString error;
        ASSERT_TRUE(ParseHeadlessScript(QString::fromUtf8(g.Line), inputs, error)) << g.Line << ": " << error.toStdString();
        // Checked with ASSERT because the next line reads inputs[0].
        ASSERT_EQ(inputs.size(), 1u) << g.Line;
        EXPECT_EQ(Text(inputs[0]), g.Parsed) << g.Line;
    }
    const struct {
        const char* Script;
        const char* Error;
    } bad[] = {
        {"tap 1 2", "line 1: the frame is not a number of 0 or more"},
        {"# fine\n\n-1 tap 1 2", "line 3: the frame is not a number of 0 or more"},
        {"1 tap 1", "line 1: tap takes X Y"},
        {"1 tap 1 2 3", "line 1: tap takes X Y"},
        {"1 drag 1 2 3", "line 1: drag takes X1 Y1 X2 Y2 [FRAMES]"},
        {"1 drag 1 2 3 4 0", "line 1: a drag lasts at least 1 frame"},
        {"1 drag 1 2 3 4 0.5", "line 1: a drag lasts at least 1 frame"},
        {"1 drag 1 2 3 4 nan", "line 1: a drag lasts at least 1 frame"},
        {"1 drag 1 2 3 4 -1e30", "line 1: a drag lasts at least 1 frame"},
        {"1 drag 1 2 3 4 10001", "line 1: a drag lasts at most 10000 frames"},
        {"1 drag 1 2 3 4 2147483647", "line 1: a drag lasts at most 10000 frames"},
        {"1 drag 1 2 3 4 1e30", "line 1: a drag lasts at most 10000 frames"},
        {"1 drag 1 2 3 4 inf", "line 1: a drag lasts at most 10000 frames"},
        {"100000001 tap 1 2", "line 1: the frame is above 100000000"},
        {"2147483647 key Left", "line 1: the frame is above 100000000"},
        {"1 key Nope", "line 1: unknown key \"Nope\""},
        {"1 key", "line 1: key takes one key name"},
        {"1 text", "line 1: text takes the characters to type"},
        {"1 jump 2", "line 1: unknown command \"jump\""},
        {"1", "line 1: a frame and a command are needed"},
    };
    for (const auto& b : bad) {
        std::vector<THeadlessInput> inputs;
        QString error;
        EXPECT_FALSE(ParseHeadlessScript(QString::fromUtf8(b.Script), inputs, error)) << b.Script;
        EXPECT_EQ(error.toStdString(), b.Error) << b.Script;
    }
    std::vector<THeadlessInput> inputs;
    QString error;
    // Mixes CRLF and LF endings with a comment and a blank line; only the two commands may yield
    // inputs.
    ASSERT_TRUE(ParseHeadlessScript(QStringLiteral("# taps\r\n1 tap 1 1\r\n\r\n2 key Return\n"), inputs, error));
    EXPECT_EQ(inputs.size(), 2u);
}

TEST_F(Runner, KeyNames)
{
    // A single letter or digit is a key, so "7" is 55 and not code 7, while a longer number such
    // as "112" is taken as the code itself. 0 means no such key: 70000 would wrap to 4464 in 16
    // bits and must be refused, and "Leftish" must not match on its first letters.
    const struct {
        const char* Name;
        uint16_t Code;
    } names[] = {{"Left", 37}, {"RIGHT", 39}, {"up", 38}, {"Down", 40}, {"Space", 32}, {"Return", 13},
                 {"Enter", 13}, {"Escape", 27}, {"Ctrl", 17}, {"Shift", 16}, {"Alt", 18}, {"Backspace", 8},
                 {"Tab", 9}, {"Home", 36}, {"End", 35}, {"Delete", 46}, {"q", 81}, {"7", 55}, {"112", 112},
                 {"", 0}, {"ß", 0}, {"70000", 0}, {"-3", 0}, {"Leftish", 0}};
    for (const auto& n : names) EXPECT_EQ(HeadlessKeyCode(QString::fromUtf8(n.Name)), n.Code) << n.Name;
}

TEST_F(Runner, PlaysFramesAndWritesThePictureAsPng)
{
    WriteStart(1);
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("Start.gmf"), DataDir, UserDir)) << run.LastError().toStdString();
    // The player's data path is the user folder with a slash at its end, although the scene was
    // opened from DataDir.
    EXPECT_EQ(run.Player()->DataPath(), UserDir + QLatin1Char('/'));
    EXPECT_TRUE(run.Player()->Active());
    EXPECT_EQ(run.Viewer()->size(), QSize(64, 40));
    run.RunFrames(5);
    EXPECT_EQ(run.FrameIndex(), 5);
    // Each frame advances the virtual clock by 30 ms: 5 x 30 = 150.
    EXPECT_EQ(run.ClockMs(), 150);
    const QString png = Dir.filePath(QStringLiteral("out.png"));
    ASSERT_TRUE(run.SavePicture(png));
    const QImage img(png);
    ASSERT_EQ(img.size(), QSize(64, 40));
    // Five steps of 1 pixel bring the red block from x 10 to 15, so it covers x 15 to 34 and y 10
    // to 29. The probes sit on its first and last pixels and just outside them, at x 14 and 35.
    // Blue stays at x 40 to 49.
    const struct {
        int X, Y;
        QRgb Colour;
    } probes[] = {{0, 0, White}, {14, 15, White}, {15, 10, Red}, {34, 29, Red}, {35, 15, White},
                  {40, 5, Blue}, {49, 14, Blue}, {50, 14, White}, {63, 39, White}};
    // Alpha is forced to opaque so that only the colour channels are compared with the constants.
    for (const auto& p : probes) EXPECT_EQ(img.pixel(p.X, p.Y) | 0xFF000000, p.Colour) << p.X << "," << p.Y;
}

TEST_F(Runner, KeysAtGivenFramesReachTheKeyMacros)
{
    WriteStart(0, [](TXQScene& s) {
        // Index 0 is scene key 1, the one the Left key drives.
        s.macroDownKeys[0] = ParseMacroText(QStringLiteral("Show red"));
        s.macroUpKeys[0] = ParseMacroText(QStringLiteral("Hide red"));
    });
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("Start.gmf"), DataDir, UserDir));
    QStringList runs;
    TXQScene* scene = run.Player()->MainScene();
    // Set after Open, so only macros run from here on are noted. The list is recognised by its
    // address, and a list other than the key's down macro is noted as "up".
    scene->OnMacroRun = [&](TObject*, TMacroList* List, TXQObjBase*, uint8_t) {
        runs << QStringLiteral("%1%2").arg(List == scene->macroDownKeys[0].get() ? "down" : "up").arg(run.FrameIndex());
    };
    std::vector<THeadlessInput> inputs;
    QString error;
    ASSERT_TRUE(ParseHeadlessScript(QStringLiteral("1 keydown Left\n4 keyup Left\n6 key Left"), inputs, error));
    run.AddInputs(inputs);
    run.RunFrames(9);
    // A held key runs its down macro in every frame: pressed at 1, it repeats at 2 and 3 until the
    // release at 4. The single key command at 6 is down for that frame and released at 7.
    EXPECT_EQ(runs.join(QLatin1Char(' ')).toStdString(), "down1 down2 down3 up4 down6 up7");
}

// A typed space holds Space (scene key 5) for its frame only: its key goes up in the next frame,
// as a keyboard's does, so each space typed is one press and the key is free between them.
TEST_F(Runner, TypedSpacesReleaseSpaceInTheNextFrame)
{
    WriteStart(0, [](TXQScene& s) {
        s.macroDownKeys[4] = ParseMacroText(QStringLiteral("Show red"));
        s.macroUpKeys[4] = ParseMacroText(QStringLiteral("Hide red"));
    });
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("Start.gmf"), DataDir, UserDir));
    QStringList runs;
    TXQScene* scene = run.Player()->MainScene();
    scene->OnMacroRun = [&](TObject*, TMacroList* List, TXQObjBase*, uint8_t) {
        // Other macro lists are left out, so the result holds only what happened to Space.
        if (List == scene->macroDownKeys[4].get() || List == scene->macroUpKeys[4].get())
            runs << QStringLiteral("%1%2").arg(List == scene->macroDownKeys[4].get() ? "down" : "up").arg(run.FrameIndex());
    };
    std::vector<THeadlessInput> inputs;
    QString error;
    ASSERT_TRUE(ParseHeadlessScript(QStringLiteral("1 text a b\n4 text x y\n7 key Space"), inputs, error)) << error.toStdString();
    run.AddInputs(inputs);
    run.RunFrames(10);
    // Each text line holds one space, giving a press at 1 and at 4 with the release one frame
    // later. The key command at 7 shows that Space is free again and behaves the same way.
    EXPECT_EQ(runs.join(QLatin1Char(' ')).toStdString(), "down1 up2 down4 up5 down7 up8");
}

TEST_F(Runner, MissingSceneIsReported)
{
    THeadlessRun run;
    EXPECT_FALSE(run.Open(QStringLiteral("Nowhere.gmf"), DataDir, UserDir));
    EXPECT_FALSE(run.LastError().isEmpty());
    // After a failed Open the run must still answer these calls, with a null picture and a refused
    // save.
    EXPECT_TRUE(run.Picture().isNull());
    EXPECT_FALSE(run.SavePicture(Dir.filePath(QStringLiteral("none.png"))));
}

TEST_F(Runner, TapsReachTheObjectUnderThePointerInSceneUnits)
{
    WriteStart(0);
    THeadlessRun run;
    // The viewer is twice the scene's size in each direction, so a tap passed on without scaling
    // would land at (90, 20), outside the 64 x 40 scene.
    ASSERT_TRUE(run.Open(QStringLiteral("Start.gmf"), DataDir, UserDir, QSize(128, 80)));
    auto* blue = dynamic_cast<TBlock*>(run.Player()->MainScene()->GetObjectName(QStringLiteral("blue")));
    ASSERT_NE(blue, nullptr);
    THeadlessInput tap;
    tap.Frame = 2;
    tap.From = QPointF(90, 20); // viewer pixels: scene point (45, 10), inside the blue block
    run.AddInput(tap);
    // Frames count from 0, so this plays frames 0 and 1 and the tap at frame 2 is not yet due. The
    // next three frames leave room for both press and release.
    run.RunFrames(2);
    EXPECT_EQ(run.Picture().pixel(45, 10), Blue);
    run.RunFrames(3);
    EXPECT_EQ(run.Picture().pixel(45, 10), 0xFF00FF00);
}

// Inputs a caller builds itself are held to what a script line may say: a drag of INT_MAX frames
// at the last int frame schedules a bounded number of events and leaves the other inputs working.
TEST_F(Runner, InputsBuiltByTheCallerAreHeldToTheScriptsBounds)
{
    WriteStart(0);
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("Start.gmf"), DataDir, UserDir, QSize(128, 80)));
    THeadlessInput drag;
    drag.Kind = THeadlessInput::TKind::Drag;
    // Adding the two values unbounded would overflow an int. At the script's limits the sum is
    // 100000000 + 10000, which fits.
    drag.Frame = std::numeric_limits<int>::max();
    drag.Frames = std::numeric_limits<int>::max();
    // Scene point (5, 5), away from the blue block that the checks watch.
    drag.From = drag.To = QPointF(10, 10);
    run.AddInput(drag);
    THeadlessInput tap;
    tap.Frame = 2;
    tap.From = QPointF(90, 20);
    // Added after the drag but due long before it, so it must not have to wait for the drag.
    run.AddInput(tap);
    run.RunFrames(2);
    EXPECT_EQ(run.Picture().pixel(45, 10), Blue);
    run.RunFrames(3);
    EXPECT_EQ(run.Picture().pixel(45, 10), 0xFF00FF00);
}

// The run drives the sound output with its frame clock: a sound of 0.15 s started in the first
// frame plays through five frames, and its end macro runs in the sixth.
TEST_F(Runner, SoundsEndInFrameTimeAndRunTheirEndMacros)
{
    WriteStart(0, [](TXQScene& s) {
        // 6615 samples, 0.15 s at 44100 a second, which is five frames of 30 ms.
        s.AddSound(ShortWav(44100 * 150 / 1000));
        // The 7 is the sound's id, read back below through EventValue1. The sound is played for
        // "red", so it is red's macroOnSoundEnd that runs when it ends.
        s.macroOnInit = ParseMacroText(QStringLiteral("PlaySound red 0, 7"));
        s.GetObjectName(QStringLiteral("red"))->macroOnSoundEnd = ParseMacroText(QStringLiteral("Hide red"));
    });
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("Start.gmf"), DataDir, UserDir)) << run.LastError().toStdString();
    TXQScene* scene = run.Player()->MainScene();
    std::vector<int> shown;
    for (int i = 0; i < 8; ++i) {
        run.RunFrames(1);
        // Red does not move here, so (15, 15) is red as long as the block is shown and the white
        // background once the end macro has hidden it.
        shown.push_back(run.Picture().pixel(15, 15) == Red);
    }
    EXPECT_EQ(shown, std::vector<int>({1, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(scene->EventValue1(), 7) << "the end macro saw the sound's id";
    // A sound that has ended must also leave the manager's list.
    EXPECT_EQ(scene->SoundManager->Count(), 0);
}

} // namespace

namespace {

// With AutoNavigate, a fast swipe up and to the left is a jump: key 1, then key 3, pressed.
TEST_F(Runner, FastUpwardSwipeJumpsWithAutoNavigate)
{
    TXQScene s;
    s.SetDibAttr(400, 300);
    s.SetViewSize(400, 300);
    // The scene has no object A. The macros only have to exist, so that a pressed key runs one and
    // OnMacroRun reports it.
    for (int k : {1, 2, 3}) s.macroDownKeys[size_t(k - 1)] = ParseMacroText(QStringLiteral("Show A"));
    ASSERT_TRUE(s.SaveToFile(QDir(DataDir).filePath(QStringLiteral("Jump.gmf"))));
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("Jump.gmf"), DataDir, UserDir));
    run.Viewer()->SetAutoNavigate(true);
    TXQScene* scene = run.Player()->MainScene();
    QStringList keys;
    scene->OnMacroRun = [&](TObject*, TMacroList* List, TXQObjBase*, uint8_t) {
        for (int k = 1; k <= 3; ++k)
            if (List == scene->macroDownKeys[size_t(k - 1)].get()) keys << QString::number(k);
    };
    std::vector<THeadlessInput> inputs;
    QString error;
    // 150 pixels each way in 90 ms: fast; then the same slowly (600 ms): no jump.
    ASSERT_TRUE(ParseHeadlessScript(QStringLiteral("0 drag 300 200 150 50 3\n10 drag 300 200 150 50 20\n"
                                                   "40 drag 100 200 250 50 3"),
                                    inputs, error));
    run.AddInputs(inputs);
    run.RunFrames(50);
    // The first swipe, up and to the left, gives 1 then 3. The slow one over the same path adds
    // nothing. The third, up and to the right, gives 2 then 3.
    EXPECT_EQ(keys.join(QLatin1Char(' ')).toStdString(), "1 3 2 3");
}

} // namespace

// Event 101 makes the player change to another part while the macro that raised it is still
// running. For parts 0, 1 and 2 the run must end with an error and a null picture; for 99 and -1
// it must go on with a scene.
TEST_F(Runner, APartWhoseStartIsMissingOrDamagedEndsTheRunWithItsError)
{
    WriteStart(1);
    QDir(DataDir).mkpath(QStringLiteral("English"));
    QFile damaged(QDir(DataDir).filePath(QStringLiteral("English/Start.gmf")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The 13 bytes are two control bytes and 11 of text, so the file exists and can be read but
    // holds no scene.
    damaged.write(QByteArray("\x01\x02not a scene", 13));
    damaged.close();
    const struct {
        int Part;
        bool Opens;
    } cases[] = {{1, false}, {2, false}, {0, false}, {99, true}, {-1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Part);
        // A new run for each part, since a failed one has ended and keeps its error.
        THeadlessRun run;
        ASSERT_TRUE(run.Open(QStringLiteral("Start.gmf"), DataDir, UserDir)) << run.LastError().toStdString();
        run.RunFrames(1);
        TXQScene* scene = run.Player()->MainScene();
        // The macro asks for the part, then deletes what it ran on and another object, in one event.
        RunMacroText(scene, scene->GetObjectName(QStringLiteral("red")),
                     QStringLiteral("RaiseEvent THIS 101, %1\nDie THIS\nDie blue").arg(c.Part));
        run.RunFrames(3);
        EXPECT_EQ(run.LastError().isEmpty(), c.Opens) << run.LastError().toStdString();
        EXPECT_EQ(run.Picture().isNull(), !c.Opens);
        if (c.Opens) {
            // The main scene is asked for again because the change may have replaced the one held
            // in scene. The macro deleted blue from the old scene, so finding it shows that a
            // scene was loaded afresh.
            EXPECT_NE(run.Player()->MainScene()->GetObjectName(QStringLiteral("blue")), nullptr);
        }
    }
}
