// The character object: where its file is found, its stored and scripted forms, copies, poses,
// hot regions, drawing, and the per-step behaviour (idle, walks, guides, gravity, collisions).
#include "CharacterFixture.h"
#include "MotionTestUtil.h"

#include "core/XQContext.h"
#include "objects/motion/Character.h"
#include "objects/widgets/DrawObj.h"
#include "scripting/ScriptFolderSet.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

namespace pimoli::test {
namespace {

using namespace charprop;

// Plays characters from a small generated file on a test scene and checks the object's position,
// pose, log and pixels after counted steps. A test places an object with Kid(), sets it up, calls
// Start() and then steps the scene; macros write to a log that Take() returns and empties. The
// object holds the settings while its DibChar() player runs the gestures, and many tests check
// that the two agree. Random decisions come from the shared Numbers queue, which makes idle acts,
// walks and guides repeatable. Poses are looked up by the names in this table, and their order
// gives the pose index.
const std::vector<TGestureSpec> KidGestures = {
    {.Name = "RestPose", .Style = 2, .Durings = {1}},
    {.Name = "GoLeft", .Style = 2, .Durings = {1, 1}, .Dx = -10},
    {.Name = "GoRight", .Style = 2, .Durings = {1, 1}, .Dx = 10},
    {.Name = "Wave", .EnableReturn = true, .Durings = {1, 1, 1}},
    {.Name = "Jump", .Durings = {1, 1}},
    {.Name = "Speaking", .Style = 2, .Durings = {1}},
    {.Name = "Idle1", .Durings = {1, 1, 1, 1}},
};

// True only when the file opened and every byte was written. The file closes as f goes out of
// scope, so the bytes can be read back as soon as this returns.
bool WriteFile(const QString& Name, const QByteArray& Bytes)
{
    QFile f(Name);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

// Gives each test its own folders, with a 40 x 60 kid.chr in the scene folder, and the helpers
// that place characters and floors.
class CharacterObject : public MotionScene {
protected:
    // The folders are checked before anything is written to them, and a failed ASSERT here keeps
    // the test body from running. Hole leaves each frame's top-left pixel transparent, which the
    // hit tests use.
    void SetUp() override
    {
        MotionScene::SetUp();
        ASSERT_TRUE(Folders.IsValid());
        Scene.ScenePath = Data;
        TCharacterBuilder b;
        b.W = 40;
        b.H = 60;
        b.Hole = true;
        ASSERT_TRUE(WriteFile(Data + QStringLiteral("kid.chr"), b.Build(KidGestures)));
    }

    // A character on the scene at (X, Y) from kid.chr, with the random source fed by Numbers
    // (0 when they run out).
    TXQObjCharacter* Kid(float X = 100, float Y = 100, const char* Name = "Kid")
    {
        auto* kid = Place<TXQObjCharacter>(Name);
        // A queued number is reduced to 0 .. N - 1, so 439 for N = 100 would give 39. With N at 0
        // or below the answer is 0, but a number is still used up; an empty queue answers 0 too.
        kid->Random = [this](int N) {
            if (Numbers.empty()) return 0;
            const int v = Numbers.front();
            Numbers.pop_front();
            return N > 0 ? v % N : 0;
        };
        kid->SetPosition(X, Y);
        kid->SetPath(QStringLiteral("kid.chr"));
        return kid;
    }
    // A solid picture object, the kind that stops a falling character.
    TXQObjDraw* Floor(const QRect& R, int16_t Level = 0)
    {
        // The default level 0 also stops characters of level 1, as the gravity test shows, while
        // level 2 does not.
        auto* floor = Place<TXQObjDraw>("Floor");
        floor->SetSize(R.width(), R.height());
        floor->SetPosition(R.x(), R.y());
        floor->SetCollision(true);
        floor->SetLevel(Level);
        floor->UpdateLocalRect();
        return floor;
    }
    // Empties the log after BeforePlay, so that a test sees only the lines of its own steps.
    void Start()
    {
        Scene.BeforePlay();
        Take();
    }
    // Needs a loaded player: DibChar() is used without a null check, so tests where the file may
    // be missing ask for DibChar() first.
    QString Command(TXQObjCharacter* Kid) const { return Kid->DibChar()->CurrentCommand(); }

    TScriptFolderSet Folders;   // the scene folder is its Data
    // References into Folders, which is declared above them and so is built first.
    const QString &Data = Folders.Data, &User = Folders.User, &Outside = Folders.Outside;
    // Every character made by Kid() draws from this one queue, so two of them on a scene take each
    // other's numbers.
    std::deque<int> Numbers;
};

TEST_F(CharacterObject, TheFileIsLookedForInTheSceneFolderThenTheCharacterFolder)
{
    const QString chars = User + QStringLiteral("chars/");
    QDir().mkpath(chars);
    TCharacterBuilder other;
    other.W = 10;
    other.H = 12;
    // The same file name exists in both folders with different picture widths, 40 in the scene
    // folder and 10 here, so the object's width tells which file was loaded.
    ASSERT_TRUE(WriteFile(chars + QStringLiteral("kid.chr"), other.Build(KidGestures)));
    ASSERT_TRUE(WriteFile(chars + QStringLiteral("elf.chr"), other.Build(KidGestures)));
    Scene.CharacterPath = chars;
    struct Case {
        const char* Path;
        bool Found;
        int Width;
    };
    // Width 100 in the last row is what the object keeps when no file was found.
    const Case cases[] = {
        {"kid.chr", true, 40},            // the scene folder wins
        {"chars\\sub\\kid.chr", true, 40}, // backslashes, folder part ignored
        {"elf.chr", true, 10},            // only in the character folder
        {"nobody.chr", false, 100},
    };
    for (const Case& c : cases) {
        TXQObjCharacter kid;
        // The object is not placed in the list; the parent alone gives it the scene's two search
        // folders.
        kid.SetParent(&Scene);
        kid.SetPath(QString::fromLatin1(c.Path));
        EXPECT_EQ(kid.DibChar() != nullptr, c.Found) << c.Path;
        EXPECT_EQ(kid.Width(), c.Width) << c.Path;
        EXPECT_FALSE(kid.Path().contains(QLatin1Char('\\'))) << c.Path;
    }
    // Without a character folder the search ends in the scene folder.
    Scene.CharacterPath.clear();
    TXQObjCharacter kid;
    kid.SetParent(&Scene);
    kid.SetPath(QStringLiteral("elf.chr"));
    // The file still exists in the character folder, so a null player shows that the folder is no
    // longer searched.
    EXPECT_EQ(kid.DibChar(), nullptr);
}

TEST_F(CharacterObject, TheFileIsTakenOnlyInsideDataAndUser)
{
    const QString chars = User + QStringLiteral("chars/");
    QDir().mkpath(chars);
    QDir().mkpath(Data + QStringLiteral("deep"));
    const std::pair<QString, int> files[] = {
        {chars + QStringLiteral("elf.chr"), 10}, {Data + QStringLiteral("deep/inner.chr"), 9},
        {Outside + QStringLiteral("far.chr"), 7}};
    // Each file has its own width: 10 and 9 for the files inside the two folders, 7 for the one
    // outside. No row expects 7, so a load that leaves the folders shows up as a wrong width.
    for (const auto& [file, width] : files) {
        TCharacterBuilder b;
        b.W = width;
        ASSERT_TRUE(WriteFile(file, b.Build(KidGestures)));
    }
    // QFile::link takes the target first and the link's name second. The two file links and the
    // folder link all have names inside the folders but lead outside.
    ASSERT_TRUE(QFile::link(Outside + QStringLiteral("far.chr"), Data + QStringLiteral("link.chr")));
    ASSERT_TRUE(QFile::link(Outside + QStringLiteral("far.chr"), chars + QStringLiteral("lnk.chr")));
    ASSERT_TRUE(QFile::link(Outside, Data + QStringLiteral("out")));
    struct Case {
        QString Path;
        bool CharacterFolder;
        int Width;   // 0: no player
    };
    const Case cases[] = {
        {QStringLiteral("kid.chr"), true, 40},
        {QStringLiteral("elf.chr"), true, 10},
        {Data + QStringLiteral("deep/inner.chr"), true, 9},   // the path itself, inside
        {QStringLiteral("deep\\inner.chr"), true, 9},        // the same, relative to the scene folder
        {Outside + QStringLiteral("far.chr"), true, 0},
        {Outside + QStringLiteral("far.chr"), false, 0},
        {QStringLiteral("../Outside/far.chr"), true, 0},
        {QStringLiteral("out/far.chr"), true, 0},               // through a folder link
        {QStringLiteral("link.chr"), true, 0},                  // a link in the scene folder
        {QStringLiteral("link.chr"), false, 0},
        {QStringLiteral("lnk.chr"), true, 0},                   // a link in the character folder
        {QStringLiteral("kid.chr") + QChar(0) + QStringLiteral("x"), false, 0},
        {QStringLiteral("kid.chr") + QChar(0) + QStringLiteral("x"), true, 0},
    };
    for (const Case& c : cases) {
        // The NUL in the last two paths is shown as @, so that the trace stays readable.
        const std::string trace = QString(c.Path).replace(QChar(0), u'@').toStdString() + (c.CharacterFolder ? " +folder" : "");
        Scene.CharacterPath = c.CharacterFolder ? chars : QString();
        TXQObjCharacter* kid = Place<TXQObjCharacter>("Kid");
        kid->SetValue(pnPath, 0, c.Path, nullptr);
        // An object without a player still has a width, so the missing player is turned into 0 to
        // match the table.
        EXPECT_EQ(kid->DibChar() ? kid->Width() : 0, c.Width) << trace;
        // A scene saved with that path and read again finds the same.
        TXQScene again;
        // Both folders are set before the load, because the stored path is looked up in the
        // folders of the scene that reads it.
        again.ScenePath = Scene.ScenePath;
        again.CharacterPath = Scene.CharacterPath;
        ASSERT_TRUE(LoadScene(again, SceneBytes(Scene))) << trace;
        auto* back = dynamic_cast<TXQObjCharacter*>(again.ObjectList()->Items(0));
        ASSERT_TRUE(back) << trace;
        EXPECT_EQ(back->DibChar() ? back->Width() : 0, c.Width) << trace;
        // Leaves the next case a scene with one object, so that Items(0) of the reloaded scene is
        // that case's character.
        Scene.ObjectList()->Clear();
    }
}

TEST_F(CharacterObject, RoundTripsThroughTheSceneFile)
{
    TXQObjCharacter* kid = Kid(120, 80);
    kid->SetAngle(10);
    // Comes before the scales because, while it is on, a script's change of ScaleX sets ScaleY as
    // well; here the two must stay different, 1.5 and 0.5.
    kid->SetProportional(false);
    kid->SetScaleX(1.5f);
    kid->SetScaleY(0.5f);
    kid->SetCenterX(0.25f);
    kid->SetPose(QStringLiteral("Wave"));
    kid->SetBoundary(300);
    kid->SetFast(true);
    kid->SetValue(pnGravity, 4, QString(), nullptr);
    kid->SetValue(pnNotReturn, 1, QString(), nullptr);
    kid->SetEnableIdle(true);
    kid->SetEnableGoing(true);
    kid->SetEnableGuide(true);
    kid->IdleList() << QStringLiteral("Idle1") << QStringLiteral("Jump");
    kid->SetIdleInterval(33);
    kid->SetLeftBound(30);
    kid->SetRightBound(500);
    kid->SetGoLeft(QStringLiteral("Left"));
    kid->SetGoRight(QStringLiteral("Right"));
    kid->SetSpeakingPose(QStringLiteral("Talk"));
    kid->SetRepeatTime(5);
    kid->SetGuides(QStringLiteral("3,7"));
    kid->SetGuideInterval(90);
    kid->SetEnableHotRegions(true);
    kid->SetPermanentGestures(QStringLiteral("Wave"));
    kid->SetMargins(1, 2, 3, 4);
    kid->AddHotRegion(QRect(5, 6, 20, 30), QStringLiteral("Log 'head'\r\nLog 'two'"));
    kid->AddHotRegion(QRect(0, 40, 40, 20), QString());

    const QByteArray first = SceneBytes(Scene);
    TXQScene again;
    again.ScenePath = Scene.ScenePath;
    ASSERT_TRUE(LoadScene(again, first));
    // Saving the reloaded scene must give the same bytes, which also covers stored settings that
    // have no check of their own below.
    EXPECT_EQ(SceneBytes(again), first);
    auto* back = dynamic_cast<TXQObjCharacter*>(again.ObjectList()->Items(0));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->DibChar());
    EXPECT_EQ(back->Pose(), u"Wave");
    EXPECT_EQ(back->IdleList(), QStringList({QStringLiteral("Idle1"), QStringLiteral("Jump")}));
    EXPECT_FLOAT_EQ(back->ScaleY(), 0.5f);
    EXPECT_EQ(back->CollideMargin(), kid->CollideMargin());
    ASSERT_EQ(back->HotRegionCount(), 2);
    EXPECT_EQ(back->GetHotRegion(0)->hriMacro, u"Log 'head'\r\nLog 'two'");
    EXPECT_EQ(back->GetHotRegion(0)->hriRect, QRect(5, 6, 20, 30));
    EXPECT_EQ(back->GetHotRegion(1)->hriMacro, QString());
    EXPECT_EQ(back->GetIndexOfHotRegion(back->GetHotRegion(1)), 1);
    // The collide region is the first hot region alone. Joined with the second it would be (0, 6,
    // 40, 54).
    EXPECT_EQ(back->CollideRegion(), QRect(5, 6, 20, 30));
}

TEST_F(CharacterObject, PropertyTextKeys)
{
    // Each row gives a key, the text written to it and the line read back. 70000 - 65536 = 4464
    // for the boundary. Text that is no number gives 0 there but 0.50 for CenterY, and an empty
    // CanIdle counts as on. The idle list ends each name with the 0x1B character and drops the
    // empty name between two of them; its literals are split so that the letter b is not read as
    // part of the hex escape.
    ExpectKeyLines<TXQObjCharacter>({
        {"ScaleX", "9", "ScaleX:9.00"},         // read as stored
        {"Boundary", "x", "Boundary:0"},
        {"Boundary", "70000", "Boundary:4464"}, // the low 16 bits
        {"Gravity", "-3", "Gravity:-3"},
        {"IdleInterval", "0", "IdleInterval:0"},
        {"IdelList", "a\x1b\x1b" "b\x1b", "IdelList:a\x1b" "b\x1b"},
        {"CanIdle", "", "CanIdle:1"},
        {"Fast", "0", "Fast:0"},
        {"CenterY", "q", "CenterY:0.50"},
        {"Region", "", "MarginBottom:0"}, // nothing added: the margins stay the last lines
    });
    TXQObjCharacter kid;
    kid.SetPropText(QStringLiteral("Region"), QStringLiteral("1,2"));
    ASSERT_EQ(kid.HotRegionCount(), 1);
    // QRect's second corner is inclusive, so this rectangle is 1 - 2 = -1 wide and -2 high. A
    // region with too few numbers is still added, with an empty area.
    EXPECT_EQ(kid.GetHotRegion(0)->hriRect, QRect(QPoint(1, 2), QPoint(-1, -1)));
    EXPECT_FALSE(kid.GetPropText().contains(QLatin1String("ForcePlay")));
}

TEST_F(CharacterObject, ScriptProperties)
{
    // A property added to or taken from the character's own list changes this count.
    EXPECT_EQ(OwnProps(*Kid()).size(), 31u);
    const auto fresh = [this] { return Kid(); };
    // Each row gives a property, the number written and the number read back. Scripts are held to
    // limits that the stored text is not: a ScaleX of 9 becomes 5 here. Halves round to the even
    // number, 12.5 to 12 and 13.5 to 14. A flip keeps only its sign.
    ExpectValues(fresh, {
        {pnScaleX, 0, 0.01f},
        {pnScaleX, 9, 5},
        {pnScaleY, 2, 2},
        {pnIdleInterval, 0, 1},
        {pnGuideInterval, -5, 1},
        {pnRepeatTime, 0, 1},
        {pnBoundary, 12.5, 12},
        {pnLeftBound, 13.5, 14},
        {pnGravity, -3, -3},
        {pnMarginRight, 2.5, 2},
        {pnFlipX, 0, 0},
        {pnFlipX, -7, -1},
        {pnFlipY, 3, 1},
        {pnOpacity, 140, 100},
        {pnForcePlay, 0, 0},
        {pnEnableRegion, 1, 1},
        {pnProportional, 0, 0},
        {pnCenterX, 0.75, 0.75},
        {pnAngle, 30, 30},
    });
    TXQObjCharacter* kid = Kid();
    kid->SetValue(pnScaleX, 2, QString(), nullptr);
    EXPECT_FLOAT_EQ(kid->ScaleY(), 2); // proportional by default
    // Twice the file's width of 40: the scale reaches the player and not just the object.
    EXPECT_EQ(kid->DibChar()->Width(), 80);
    kid->SetValue(pnFlipX, 0, QString(), nullptr);
    // The property reads back 0, but the player draws unflipped with 1, since a factor of 0 would
    // leave no picture.
    EXPECT_EQ(kid->DibChar()->FlipX(), 1);
    kid->SetValue(pnFX, 55, QString(), nullptr);
    EXPECT_EQ(kid->DibChar()->XPos(), 55);
    double v = 0;
    QString s;
    TObject* o = nullptr;
    // The return value tells which of the three outputs was filled; for a pose it is the string.
    EXPECT_EQ(kid->GetValue(pnPose, v, s, o), TXQObjBase::vkString);
    EXPECT_EQ(s, u"RestPose");
    kid->SetValue(pnPose, 0, QStringLiteral("Wave"), nullptr);
    // Wave is the fourth gesture of the table, so its index from zero is 3. Without a player the
    // index reads 0, the same as for the first gesture.
    EXPECT_EQ(ReadNumber(kid, pnPoseIndex), 3);
    TXQObjCharacter none;
    EXPECT_EQ(ReadNumber(&none, pnPoseIndex), 0);
}

TEST_F(CharacterObject, CopiesTakeSettingsButNotHotRegionsOrPreloads)
{
    TXQObjCharacter* kid = Kid(50, 60);
    kid->SetGravity(3);
    kid->SetAngle(15);
    kid->SetEnableHotRegions(true);
    kid->AddHotRegion(QRect(0, 0, 10, 10), QStringLiteral("Log 'x'"));
    kid->SetPermanentGestures(QStringLiteral("Wave"));
    kid->IdleList() << QStringLiteral("Jump");
    auto* copy = dynamic_cast<TXQObjCharacter*>(Scene.NewFrom(kid));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Style(), TXQObjCharacter::CharacterStyle);
    EXPECT_EQ(copy->ObjName(), u"Kid_copy");
    EXPECT_EQ(copy->Gravity(), 3);
    EXPECT_FLOAT_EQ(copy->Angle(), 15);
    EXPECT_EQ(copy->IdleList(), kid->IdleList());
    EXPECT_EQ(copy->HotRegionCount(), 0);
    EXPECT_FALSE(copy->EnableHotRegions());
    EXPECT_TRUE(copy->PermanentGestures().isEmpty());
    ASSERT_TRUE(copy->DibChar());
    // The copy needs a player of its own, or both objects would move and step the same one.
    EXPECT_NE(copy->DibChar(), kid->DibChar());
    EXPECT_EQ(copy->DibChar()->XPos(), 50);
}

TEST_F(CharacterObject, PoseChangesAndQueuedPoses)
{
    TXQObjCharacter* kid = Kid();
    Start();
    kid->SetPose(QStringLiteral("Wave"));
    EXPECT_EQ(Command(kid), u"Wave");
    Step(1);
    // ForcePlay off: the returnable wave plays back before the jump.
    kid->SetValue(pnForcePlay, 0, QString(), nullptr);
    kid->SetPose(QStringLiteral("Jump"));
    EXPECT_TRUE(kid->DibChar()->PlayingGesture()->FReturning);
    // The flag is on again right after the change: switching ForcePlay off holds for one pose
    // change only.
    EXPECT_TRUE(kid->ForcePlayNext());
    Step(3);
    EXPECT_EQ(Command(kid), u"Jump");
    // The next change starts at once again.
    kid->SetPose(QStringLiteral("Wave"));
    EXPECT_EQ(Command(kid), u"Wave");
    // The same pose as the current command does nothing; after a rest it plays again.
    kid->SetPose(QStringLiteral("Wave"));
    // A second SetPose with the running pose must neither restart the wave nor send it backwards.
    EXPECT_FALSE(kid->DibChar()->PlayingGesture()->FReturning);
    Step(12);
    EXPECT_FALSE(kid->DibChar()->Playing());
    kid->SetPose(QStringLiteral("Wave"));
    EXPECT_EQ(Command(kid), u"Wave");

    TXQObjCharacter* queue = Kid(300, 100, "Queue");
    Start();
    // Queued poses play one after another, where SetPose would replace the one before it.
    for (const char* name : {"Jump", "Idle1", "Wave"}) queue->SetValue(pnAddPose, 0, QString::fromLatin1(name), nullptr);
    QStringList seen;
    for (int i = 0; i < 14; ++i) {
        const QString c = Command(queue);
        // Records a command only when it differs from the last one seen, so a pose that lasts
        // several steps counts once and the pauses without a command are left out.
        if (!c.isEmpty() && (seen.isEmpty() || seen.last() != c)) seen << c;
        Step();
    }
    EXPECT_EQ(seen, QStringList({QStringLiteral("Jump"), QStringLiteral("Idle1"), QStringLiteral("Wave")}));
}

TEST_F(CharacterObject, EventsOfTheEndAndTheBoundaryStop)
{
    TXQObjCharacter* kid = Kid(100, 100);
    kid->macroOnEnd = Macro("Log 'end'");
    kid->macroOnUser = Macro("Log 'stop'");
    kid->SetBoundary(125);
    Start();
    kid->SetPose(QStringLiteral("Jump"));
    Step(3);
    EXPECT_EQ(Take(), QStringList({QStringLiteral("end")}));
    kid->SetPose(QStringLiteral("GoRight"));
    Step(8);
    EXPECT_EQ(Take(), QStringList({QStringLiteral("stop")}));
    // GoRight moves 10 at a time: 100, 110, 120. The next move would reach 130, past the boundary
    // of 125, so the character stays at 120 and the stop macro runs once in the eight steps.
    EXPECT_EQ(kid->XPos(), 120);
    EXPECT_EQ(kid->DibChar()->XPos(), 120);
}

// The OnEnd macro runs inside the step of the player whose gesture ended; the players it loads
// replace that one, which still finishes its step and sends nothing more.
TEST_F(CharacterObject, AnEndMacroLoadingCharactersLeavesTheEndingPlayerItsStep)
{
    TCharacterBuilder elf, owl;
    elf.W = 20;
    elf.H = 30;
    owl.W = 12;
    owl.H = 16;
    ASSERT_TRUE(WriteFile(Data + QStringLiteral("elf.chr"), elf.Build(KidGestures)));
    ASSERT_TRUE(WriteFile(Data + QStringLiteral("owl.chr"), owl.Build(KidGestures)));
    struct Case {
        const char* Macro;
        int Width;
        const char* Command;
    };
    // The bars separate the statements of a macro. The rows cover two loads, a return to the first
    // file, a missing file between two good ones, and a pose given to the last player loaded.
    const Case cases[] = {
        {"THIS.Path := 'elf.chr'|THIS.Path := 'owl.chr'", 12, ""},
        {"THIS.Path := 'elf.chr'|THIS.Path := 'owl.chr'|THIS.Path := 'elf.chr'", 20, ""},
        {"THIS.Path := 'elf.chr'|THIS.Path := 'nobody.chr'|THIS.Path := 'owl.chr'", 12, ""},
        {"THIS.Path := 'elf.chr'|THIS.Path := 'owl.chr'|THIS.Pose := 'Wave'", 12, "Wave"},
    };
    for (const Case& c : cases) {
        Scene.ObjectList()->Clear();
        TXQObjCharacter* kid = Kid(100, 100);
        kid->macroOnEnd = Macro((std::string("Log 'end'|") + c.Macro).c_str());
        Start();
        kid->SetPose(QStringLiteral("Jump"));
        Step(3);
        // One line only: the replaced player must not report its end again, and the new ones have
        // ended nothing.
        EXPECT_EQ(Take(), QStringList({QStringLiteral("end")})) << c.Macro;
        ASSERT_TRUE(kid->DibChar()) << c.Macro;
        EXPECT_EQ(kid->Width(), c.Width) << c.Macro;
        // A freshly loaded player has no command, so Jump must not carry over; in the last row
        // Wave was given to the new player and stays.
        EXPECT_EQ(Command(kid), QString::fromLatin1(c.Command)) << c.Macro;
        // The new player steps and draws where the object stands.
        Step(2);
        TXQDibContext ctx(200, 200);
        kid->Draw(&ctx);
        EXPECT_EQ(qAlpha(ctx.Bitmap()->pixel(100 + c.Width / 2, 105)), 255) << c.Macro;
        // One pixel past the new width, x = 113 for a width of 12. The first character, 40 wide,
        // would still cover it, so a transparent pixel shows that the old player no longer draws.
        EXPECT_EQ(qAlpha(ctx.Bitmap()->pixel(100 + c.Width + 1, 105)), 0) << c.Macro;
        EXPECT_EQ(kid->XPos(), 100) << c.Macro;
    }
}

TEST_F(CharacterObject, HotRegionsRunTheFirstSolidRegion)
{
    TXQObjCharacter* kid = Kid(100, 100);
    kid->SetEnableHotRegions(true);
    kid->AddHotRegion(QRect(0, 0, 20, 20), QStringLiteral("Log \"first\""));
    kid->AddHotRegion(QRect(0, 0, 40, 60), QStringLiteral("Log \"second\""));
    Start();
    struct Case {
        float X, Y;
        bool Taken;
        const char* Log;
    };
    // The object stands at (100, 100), so (105, 105) is (5, 5) inside it and lies in both regions;
    // the one added first wins. (130, 150) is (30, 50), which only the second region holds.
    const Case cases[] = {
        {105, 105, true, "first"},
        {130, 150, true, "second"},
        {100, 100, false, ""}, // the frame's transparent pixel
        {150, 100, false, ""}, // outside every region
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kid->MouseDown(c.X, c.Y), c.Taken) << c.X << "," << c.Y;
        const QStringList lines = Take();
        EXPECT_EQ(lines.join(u','), QString::fromLatin1(c.Log)) << c.X << "," << c.Y;
    }
    kid->SetValue(pnSpeaking, 1, QString(), nullptr);
    // While the character speaks, its regions take no clicks and run no macro. PtInObject still
    // answers, so finding the object at a point does not depend on the speech.
    EXPECT_FALSE(kid->MouseDown(105, 105));
    EXPECT_TRUE(Take().isEmpty());
    EXPECT_TRUE(kid->PtInObject(130, 150));
    EXPECT_FALSE(kid->PtInObject(100, 100));
    // Takes coordinates within the picture: (39, 59) is the last pixel of 40 x 60, and x = 40 is
    // already outside.
    EXPECT_TRUE(kid->IsSolidAt(39, 59));
    EXPECT_FALSE(kid->IsSolidAt(40, 10));
}

TEST_F(CharacterObject, TwoScalesDrawTwiceAsHigh)
{
    TXQObjCharacter kid;
    kid.SetParent(&Scene);
    for (const auto& [k, v] : {std::pair{"ScaleX", "1.00"}, {"ScaleY", "2.00"}, {"Proportional", "0"}, {"CenterX", "0"},
                               {"CenterY", "0"}, {"Path", "kid.chr"}})
        kid.SetPropText(QString::fromLatin1(k), QString::fromLatin1(v));
    kid.SetPosition(10, 10);
    // The properties were given as text, so the player is loaded explicitly once scale, centre and
    // path are all known. With both centres at 0, the picture covers x from 10 to 49 and y from 10
    // to 129.
    ASSERT_TRUE(kid.LoadCharacter());
    TXQDibContext ctx(200, 200);
    kid.Draw(&ctx);
    const QImage img = *ctx.Bitmap();
    EXPECT_EQ(qAlpha(img.pixel(30, 60)), 255);
    EXPECT_EQ(qAlpha(img.pixel(30, 125)), 255); // 10 + 2 x 60 reaches 130
    EXPECT_EQ(qAlpha(img.pixel(30, 135)), 0);
    EXPECT_EQ(qAlpha(img.pixel(55, 60)), 0); // the width stays 40
}

TEST_F(CharacterObject, IdleDecisionsAndWalks)
{
    TXQObjCharacter* kid = Kid(100, 100);
    kid->IdleList() << QStringLiteral("Idle1");
    kid->SetEnableIdle(true);
    Start();
    Numbers = {5, 5}; // no decision before the 40th step takes a number
    Step(39);
    EXPECT_EQ(kid->TimeCount(), 39);
    // Both numbers are still queued, so not even a rejected decision was made in the first 39
    // steps.
    EXPECT_EQ(Numbers.size(), 2u);
    Numbers = {0, 0};
    Step();
    EXPECT_EQ(Command(kid), u"Idle1");
    EXPECT_TRUE(kid->IdleActing());
    EXPECT_EQ(kid->PlayingTime(), 2);

    // Going without idle, or with an empty idle list, never walks.
    for (bool idle : {false, true}) {
        TXQObjCharacter* walker = Kid(100, 100, "Walker");
        walker->SetEnableGoing(true);
        walker->SetEnableIdle(idle);
        Start();
        // A 0 is the answer that starts an act, so with a full queue of them a character that
        // stays at 100 is held by its settings and not by chance.
        Numbers.assign(200, 0);
        Step(120);
        EXPECT_EQ(walker->XPos(), 100) << idle;
        Scene.DeleteThis(walker);
        Step();
    }

    struct Case {
        float X;
        int Distance; // the random distance c
        float StopsAt;
    };
    // From 400 the character walks left and from 100 right. A distance of 60 from 100 ends at 160,
    // and 0 means no walk. With 439 the targets would be -39 and 539, but the walks stop earlier,
    // at 20 and 440.
    for (const Case& c : {Case{400, 439, 20}, Case{100, 439, 440}, Case{400, 0, 400}, Case{100, 60, 160}}) {
        TXQObjCharacter* walker = Kid(c.X, 100, "Walker");
        walker->IdleList() << QStringLiteral("Idle1");
        walker->SetEnableIdle(true);
        walker->SetEnableGoing(true);
        walker->SetIdleInterval(1);
        Start();
        // The queue is filled after Start: the 0 starts the walk and the next number is its
        // distance.
        Numbers = {0, c.Distance};
        Step(3);
        // The supply has to last through all 120 steps, because an empty queue answers 0, which
        // would start another walk and move the end point.
        Numbers.assign(400, 5); // no further walk or idle starts
        Step(120);
        EXPECT_EQ(walker->XPos(), c.StopsAt) << c.X << " c " << c.Distance;
        Scene.DeleteThis(walker);
        Step();
    }
}

TEST_F(CharacterObject, GuideSoundsSpeakAndReturnToTheDefaultPose)
{
    // With eight sounds the guides 3 and 7 can be played, while the 9 used further down has no
    // sound.
    for (int i = 0; i < 8; ++i) Scene.AddSound(QByteArray("RIFF"));
    TXQObjCharacter* kid = Kid();
    kid->SetEnableGuide(true);
    kid->SetGuides(QStringLiteral("3,7"));
    kid->SetGuideInterval(5);
    Start();
    // Picks the second entry of the list. The fourth step is still silent, and the fifth, equal to
    // the interval, starts the speech.
    Numbers = {1};
    Step(4);
    EXPECT_FALSE(kid->Speaking());
    Step(1);
    EXPECT_TRUE(kid->Speaking());
    EXPECT_EQ(Command(kid), u"Speaking");
    Step(20);
    // The counter stands still during the speech: twenty steps are four intervals, yet no further
    // guide comes due.
    EXPECT_EQ(kid->TimeCount(), 0);
    kid->SoundEnded(1);
    EXPECT_FALSE(kid->Speaking());
    // The default pose is started by name, at once.
    EXPECT_EQ(Command(kid), u"RestPose");
    EXPECT_EQ(kid->Pose(), u"RestPose");

    kid->SetGuides(QStringLiteral("9"));
    Start();
    Step(5);
    EXPECT_FALSE(kid->Speaking());
    // A guide without a sound must not leave the character in its speaking pose, since no end of
    // sound would ever bring it back.
    EXPECT_EQ(Command(kid), u"RestPose");

    QStringList many;
    for (int i = 0; i < 300; ++i) many << QString::number(i % 200);
    kid->SetGuides(many.join(u','));
    kid->ParseGuides();
    // The list is cut to 255 entries. Its last one, index 254, is 254 % 200 = 54.
    EXPECT_EQ(kid->GuideMax(), 255);
    EXPECT_EQ(kid->GuideEntry(254), 54);
}

// ResolveMove is static and gets everything as arguments, so these cases need neither a scene nor
// a file.
TEST(CharacterResolve, FallsLandsAndSlides)
{
    struct Case {
        const char* What;
        QRectF Box;
        float Dx, Dy;
        std::vector<QRectF> Obstacles;
        QPointF End;
        bool OnGround;
    };
    // The box ends at y 140, so a fall of 5 would put it 3 deep into the floor at 142, and it
    // stops at y = 102. A fall of 2 ends exactly on the edge, which is no overlap and does not
    // count as ground. The right wall at 125 stops a box 20 wide at x = 105, and the left wall
    // ends at 95. In the last row only the fall is cut short, so the walk keeps its full 10.
    const Case cases[] = {
        {"free fall", {100, 100, 20, 40}, 0, 5, {}, {100, 105}, false},
        {"lands on a floor", {100, 100, 20, 40}, 0, 5, {{0, 142, 400, 20}}, {100, 102}, true},
        {"touching the floor is no overlap", {100, 100, 20, 40}, 0, 2, {{0, 142, 400, 20}}, {100, 102}, false},
        {"walks into a wall", {100, 100, 20, 40}, 10, 0, {{125, 0, 50, 400}}, {105, 100}, false},
        {"walks left into a wall", {100, 100, 20, 40}, -10, 0, {{50, 0, 45, 400}}, {95, 100}, false},
        {"walks and falls onto a floor", {100, 100, 20, 40}, 10, 5, {{0, 142, 400, 20}}, {110, 102}, true},
    };
    for (const Case& c : cases) {
        bool ground = false;
        const QPointF end = TXQObjCharacter::ResolveMove(float(c.Box.x()), float(c.Box.y()), float(c.Box.width()),
                                                          float(c.Box.height()), c.Dx, c.Dy, c.Obstacles, ground);
        EXPECT_EQ(end, c.End) << c.What;
        EXPECT_EQ(ground, c.OnGround) << c.What;
    }
}

TEST_F(CharacterObject, GravityStopsOnSolidPicturesOfItsLevel)
{
    struct Case {
        const char* What;
        bool Collide;
        int16_t FloorLevel;
        float EndY;
        bool OnGround;
    };
    // The floor's top is at 200 and the character is 60 high, so it lands at y = 140, after eight
    // steps of 5. Through the floor of level 2 it falls for all 20 steps. With collision off
    // gravity does not move it at all.
    const Case cases[] = {
        {"lands on the floor", true, 0, 140, true},
        {"a floor of another level", true, 2, 100 + 20 * 5, false},
        {"collision off", false, 0, 100, false},
    };
    for (const Case& c : cases) {
        Scene.Empty();
        TXQObjCharacter* kid = Kid(100, 100);
        // The floor of level 0 stops this character of level 1, so level 0 counts for it as well
        // as its own level.
        kid->SetLevel(1);
        kid->SetGravity(5);
        kid->SetCollision(c.Collide);
        Floor(QRect(0, 200, 600, 30), c.FloorLevel);
        Start();
        Step(20);
        EXPECT_EQ(kid->YPos(), c.EndY) << c.What;
        EXPECT_EQ(kid->OnGround(), c.OnGround) << c.What;
    }
}

TEST_F(CharacterObject, AJustCollidedCharacterSkipsTheNextTest)
{
    TXQObjCharacter* kid = Kid(100, 100);
    kid->SetGravity(5);
    kid->SetCollision(true);
    kid->macroOnCollide = Macro("Log 'hit'");
    Floor(QRect(0, 160, 600, 30));
    TXQObjCharacter* friendly = Kid(110, 100, "Friend");
    friendly->SetCollision(true);
    Start();
    Step(6);
    // The two characters overlap from the start and only one has a macro. A hit makes the next
    // step skip its test, so six steps log three hits.
    EXPECT_EQ(Take().size(), 3);
}

// A walking character runs into an object whose OnCollide loads another character for it: the
// step hands its move to the new player, which walks on (a new player starts with its own
// boundary, so the macro hands it the object's again).
TEST_F(CharacterObject, ACollisionMacroLoadingAnotherCharacterLetsTheNewOneWalkOn)
{
    TCharacterBuilder elf;
    elf.W = 20;
    elf.H = 30;
    ASSERT_TRUE(WriteFile(Data + QStringLiteral("elf.chr"), elf.Build(KidGestures)));
    TXQObjCharacter* kid = Kid(100, 100);
    kid->SetCollision(true);
    TXQObjCharacter* post = Kid(150, 100, "Post");
    post->SetCollision(true);
    post->macroOnCollide = Macro("Log 'hit'|Kid.Path := 'elf.chr'|Kid.Boundary := 640|Kid.Pose := 'GoRight'");
    Start();
    kid->SetPose(QStringLiteral("GoRight"));
    float x = kid->XPos();
    for (int i = 0; i < 8; ++i) {
        Step();
        ASSERT_TRUE(kid->DibChar());
        // After the exchange the object and its player must still agree on the position, or the
        // drawing would part from the object. The next check lets x stand still for a step, but
        // never go back.
        EXPECT_EQ(kid->DibChar()->XPos(), kid->XPos()) << i;
        EXPECT_GE(kid->XPos(), x) << i;
        x = kid->XPos();
    }
    EXPECT_FALSE(Take().isEmpty());
    EXPECT_EQ(kid->Width(), 20);
    EXPECT_EQ(Command(kid), QStringLiteral("GoRight"));
    // The first character's right edge reaches the other one at 150 after a single move. Getting
    // past 140 takes more than four moves of 10, so the new player did most of the walking.
    EXPECT_GT(kid->XPos(), 100 + 40);
}

// OnEnd loads another character and waits a frame: the frame steps the object again while the
// ending player's step is still running; that player lives until its step is done, and the new
// one plays on in the frames after.
TEST_F(CharacterObject, AnEndMacroLoadingACharacterAndWaitingAFrame)
{
    // Stands in for the program's frame loop: a macro's ProcessLoop ends up in Frame, which steps
    // the scene again from inside the step that is running the macro.
    struct TStepPlayer : TXQPlayerAbstract {
        std::function<void()> Frame;
        void ProcessLoop() override { Frame(); }
    } player;
    player.Frame = [this] { Step(); };
    Scene.SetPlayer(&player);
    TCharacterBuilder elf, owl;
    elf.W = 20;
    elf.H = 30;
    owl.W = 12;
    owl.H = 16;
    ASSERT_TRUE(WriteFile(Data + QStringLiteral("elf.chr"), elf.Build(KidGestures)));
    ASSERT_TRUE(WriteFile(Data + QStringLiteral("owl.chr"), owl.Build(KidGestures)));
    // The second macro waits between its two loads, so the owl is stepped inside the nested frame
    // before it is replaced. Both macros end with the elf, hence the width of 20 for each.
    const char* macros[] = {
        "Log 'end'|THIS.Path := 'elf.chr'|ProcessLoop",
        "Log 'end'|THIS.Path := 'owl.chr'|ProcessLoop|THIS.Path := 'elf.chr'|ProcessLoop|ProcessLoop",
    };
    for (const char* m : macros) {
        SCOPED_TRACE(m);
        Scene.ObjectList()->Clear();
        TXQObjCharacter* kid = Kid(100, 100);
        kid->macroOnEnd = Macro(m);
        Start();
        kid->SetPose(QStringLiteral("Jump"));
        Step(3);
        // The nested frames step the same object again, but the end is still reported once.
        EXPECT_EQ(Take(), QStringList({QStringLiteral("end")}));
        ASSERT_TRUE(kid->DibChar());
        Step(4);
        ASSERT_TRUE(kid->DibChar());
        EXPECT_EQ(kid->Width(), 20);
        TXQDibContext ctx(200, 200);
        kid->Draw(&ctx);
        EXPECT_EQ(qAlpha(ctx.Bitmap()->pixel(100 + kid->Width() / 2, 105)), 255);
        EXPECT_EQ(kid->XPos(), 100);
    }
    // The player is a local of this test and the scene outlives it, so the scene must let go of
    // the pointer.
    Scene.SetPlayer(nullptr);
}

} // namespace
} // namespace pimoli::test
