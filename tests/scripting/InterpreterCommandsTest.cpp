// The macro commands on a real scene: objects shown, moved, set and copied, the scene's pen and
// sounds, scene tasks and host events raised, other macros called, script folders, pictures held
// in variables, and lines whose objects have left the scene.
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/FormulaRandom.h"
#include "scripting/Macros.h"
#include "scripting/SceneFormulaAdapter.h"
#include "scripting/ScriptPaths.h"
#include "scripting/Variables.h"

#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace pimoli;

namespace {

// TProbe is registered under this number and its constructor sets the same number as the object's
// style, so both uses have to stay equal.
constexpr uint8_t ProbeStyle = 211;
// Has to be the number under which scripts reach the property Value. With another one, SetValue
// and GetValue would pass Ball.Value on to the base class and the probe would record nothing.
constexpr uint16_t pnValue = 97;

// A scene object kind that keeps the number scripts give its "Value".
class TProbe : public TXQObjBase {
public:
    TProbe() { FStyle = ProbeStyle; }
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TProbe>(); }
    // The base part is copied from whatever object is given, but Value only from another probe;
    // with any other source it keeps its old number.
    void CopyFrom(const TXQObjBase* AObj) override
    {
        TXQObjBase::CopyFrom(AObj);
        if (const auto* p = dynamic_cast<const TProbe*>(AObj)) Value = p->Value;
    }
    // Keeps just the number and ignores the text and object that come with it. Other properties,
    // such as XPos, go to the base class, so a probe still behaves as an ordinary scene object.
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override
    {
        if (pn == pnValue) Value = IValue;
        else TXQObjBase::SetValue(pn, IValue, SValue, ObjValue);
    }
    uint8_t GetValue(uint16_t pn, double& V, QString& S, TObject*& O) override
    {
        if (pn != pnValue) return TXQObjBase::GetValue(pn, V, S, O);
        V = Value;
        return vkNumber;
    }
    double Value = 0;
};

// One recorded OnSceneTask call. The sender comes first in the handler but last here, so the
// initialiser in SetUp reorders it. Sender is a raw pointer to the macro line, valid while the
// fixture's Lists holds that macro.
struct TTask {
    int Id;
    double A, B;
    QString S;
    TObject* Sender;
};

// Lets a script fit in a plain C++ literal: Log 'a'|Log 4 becomes two lines, the first with "a" in
// double quotes. Every apostrophe and bar is replaced, so a script text can't contain either as
// itself.
QString MacroText(const char* Text)
{
    QString s = QString::fromUtf8(Text);
    s.replace(u'\'', u'"');
    s.replace(u'|', u'\n');
    return s;
}

// A playing scene with two probes, Ball and Other. Scripts go through Run or Macro, and their
// effects are read from the probes, from App for application variables, and from Log and Tasks for
// what the scene reports through its handlers.
class InterpreterCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSceneObjectKind(ProbeStyle, SceneObjectKindOf<TProbe>("TProbe", false));
        Scene.AppVarList = &App;
        Scene.OnLog = [this](TObject*, const QString& Msg) { Log << Msg; };
        Scene.OnSceneTask = [this](TObject* Sender, int Id, double A, double B, const QString& S) {
            Tasks.push_back({Id, A, B, S, Sender});
        };
        Ball = Add("Ball");
        Other = Add("Other");
        Scene.SetPlaying(true);
    }

    // The object is created with new and handed to the scene's object list, so tests use the
    // returned pointer without deleting it. In chooses another scene; null means the fixture's
    // own.
    TProbe* Add(const char* Name, TXQScene* In = nullptr)
    {
        TXQScene& scene = In ? *In : Scene;
        auto* p = new TProbe;
        p->SetObjName(QString::fromUtf8(Name));
        p->SetParent(&scene);
        p->SetSize(10, 10);
        scene.ObjectList()->Add(p);
        return p;
    }
    // Parses and binds a script without running it, so a test can change the scene between binding
    // and execution or run the same lines repeatedly. A script that does not parse fails the test
    // and is replaced by an empty list, so the result is never null.
    TMacroList* Macro(const char* Text, TXQObjBase* Obj = nullptr, TXQScene* In = nullptr)
    {
        std::unique_ptr<TMacroList> list = ParseMacroText(MacroText(Text));
        EXPECT_TRUE(list) << "does not parse: " << Text;
        if (!list) list = std::make_unique<TMacroList>();
        AnalyzeMacroList(In ? In : &Scene, Obj, list.get());
        Lists.push_back(std::move(list));
        return Lists.back().get();
    }
    // Obj serves as THIS both when the lines are bound and when they run; without it THIS names no
    // object.
    void Run(const char* Text, TXQObjBase* Obj = nullptr, TXQScene* In = nullptr)
    {
        Macro(Text, Obj, In)->Execute(Obj, 0);
    }

    TXQScene Scene;
    TVariableList App;
    QStringList Log;
    std::vector<TTask> Tasks;
    TProbe* Ball = nullptr;
    TProbe* Other = nullptr;
    // Keeps every macro until the test ends, so pointers to lists and to their lines stay valid.
    // As the last member it is destroyed first, before the variables and the scene that the macros
    // are bound to.
    std::vector<std::unique_ptr<TMacroList>> Lists;
};

} // namespace

TEST_F(InterpreterCommands, VisibilityAndActivity)
{
    struct TCase {
        const char* Text;
        bool Visible, Active;         // before
        bool NowVisible, NowActive;   // after
    };
    // Each row checks both flags, so a command that should change one is also seen to leave the
    // other alone: Hide Ball starts from true, true and must end at false, true. Die clears only
    // the visible flag.
    const TCase cases[] = {
        {"Show Ball", false, true, true, true},
        {"Hide Ball", true, true, false, true},
        {"SwapVisible Ball", true, false, false, false},
        {"SwapVisible Ball", false, false, true, false},
        {"Active Ball", true, false, true, true},
        {"Deactive Ball", true, true, true, false},
        {"SwapActive Ball", true, true, true, false},
        {"ShowAndActive Ball", false, false, true, true},
        {"Die Ball", true, true, false, true},
        {"Hide NULL|Hide Nobody", true, true, true, true},   // no target, nothing happens
        {"Hide THIS", true, true, true, true},               // THIS is none in a scene macro
    };
    // Both flags are set afresh for each row, so no row depends on what the one before it left
    // behind.
    for (const TCase& c : cases) {
        Ball->SetVisible(c.Visible);
        Ball->SetActive(c.Active);
        Run(c.Text);
        EXPECT_EQ(Ball->Visible(), c.NowVisible) << c.Text;
        EXPECT_EQ(Ball->Active(), c.NowActive) << c.Text;
    }
    Run("Hide THIS", Other);
    EXPECT_FALSE(Other->Visible());
}

// A line that named an object at analysis runs after that object has left and new ones were made
// (one likely at its address): it acts on none of them.
TEST_F(InterpreterCommands, ALineBoundToAnObjectThatLeftActsOnNoNewObject)
{
    // A plain TXQObjBase, like the objects made later: blocks of equal size make it likely that
    // one of them gets the freed address.
    auto* gone = new TXQObjBase;
    gone->SetObjName(QStringLiteral("Gone"));
    gone->SetParent(&Scene);
    Scene.ObjectList()->Add(gone);
    gone->SetVisible(false);
    TMacroList* show = Macro("Show Gone");
    // Only the address is kept, for a comparison after the object is gone; it is never
    // dereferenced.
    const void* was = gone;
    Scene.SetSceneReady(true);
    Scene.DeleteThis(gone);
    Scene.DoAction(nullptr);
    Scene.DoAction(nullptr);
    ASSERT_EQ(Scene.GetObjectName(QStringLiteral("Gone")), nullptr);
    std::vector<TXQObjBase*> made;
    // All eight start hidden, so a Show that reached any of them by its address would be visible
    // in the final check.
    for (int i = 0; i < 8; ++i) {
        auto* o = new TXQObjBase;
        o->SetObjName(QStringLiteral("New"));
        o->SetParent(&Scene);
        Scene.ObjectList()->Add(o);
        o->SetVisible(false);
        made.push_back(o);
    }
    // Whether the address is reused is up to the allocator, so the outcome is recorded with the
    // test result and not required.
    RecordProperty("AddressReused", std::find(made.begin(), made.end(), was) != made.end() ? 1 : 0);
    show->Execute(nullptr, 0);
    for (TXQObjBase* o : made) EXPECT_FALSE(o->Visible());
}

TEST_F(InterpreterCommands, Flags)
{
    Ball->SetIgnoreClick(true);
    Run("MakeFloat Ball 0");
    EXPECT_FALSE(Ball->FloatWhenClick());
    EXPECT_TRUE(Ball->IgnoreClick());
    Run("MakeFloat Ball 1");
    EXPECT_TRUE(Ball->FloatWhenClick());
    EXPECT_FALSE(Ball->IgnoreClick());
    Run("SwapFloat Ball");
    EXPECT_FALSE(Ball->FloatWhenClick());

    // The last argument produces a NaN: 10^308 times 10 exceeds the range of a double and becomes
    // infinity, and infinity minus infinity is not a number.
    Run("EnableEndEvent Ball 0|EnableOnClick Ball 0|EnableCollide Ball (10^308*10)-(10^308*10)");
    EXPECT_FALSE(Ball->EnableEndEvent);
    EXPECT_FALSE(Ball->EnableClickEvent);
    EXPECT_TRUE(Ball->EnableCollideEvent) << "a NaN counts as true";
    // The starting state is read and not assumed, since the test only needs the swap to change it.
    const bool collision = Ball->Collision();
    Run("SwapCollide Ball");
    EXPECT_NE(Ball->Collision(), collision);
}

TEST_F(InterpreterCommands, PositionsAndProperties)
{
    Run("SetXPos Ball 12.5|SetYPos Ball 2*3");
    EXPECT_FLOAT_EQ(Ball->XPos(), 12.5f);
    EXPECT_FLOAT_EQ(Ball->YPos(), 6);
    // The lines run in order, so the second one already reads the new position: 7 + 1 gives 8.
    Run("Ball.XPos := 7|Ball.Value := Ball.XPos + 1");
    EXPECT_FLOAT_EQ(Ball->XPos(), 7);
    EXPECT_EQ(Ball->Value, 8);
    Run("THIS.YPos := 4|SetXPos THIS 5", Other);
    EXPECT_FLOAT_EQ(Other->YPos(), 4);
    EXPECT_FLOAT_EQ(Other->XPos(), 5);
    // The assignment makes $o hold the object itself, so $o.Value writes to Other and SetYPos
    // accepts $o as its target.
    Run("$o := Other|$o.Value := 3|SetYPos $o 9");
    EXPECT_EQ(Other->Value, 3);
    EXPECT_FLOAT_EQ(Other->YPos(), 9);
    Run("SetCurrent Ball|CURRENT.Value := 11|SetCurrent NULL");
    EXPECT_EQ(Ball->Value, 11);
    EXPECT_EQ(Scene.CurrentObj, nullptr);
}

TEST_F(InterpreterCommands, SceneValuesSet)
{
    // The halves tell the rounding rule: 2.5 becomes 2 and 3.5 becomes 4, where rounding halves up
    // would give 3 for the first. @Value3 takes an object and can then stand as the target of
    // Hide.
    Run("@Value3 := Ball|Hide @Value3|@Value1 := 2.5|@EventValue1 := 2.5|@EventValue2 := 3.5|@EventString := 'x'");
    EXPECT_EQ(Scene.GlobalObject3, Ball);
    EXPECT_FALSE(Ball->Visible());
    EXPECT_EQ(Scene.GlobalValue1, 2);
    EXPECT_EQ(Scene.EventValue1(), 2) << "rounded halves to even";
    EXPECT_EQ(Scene.EventValue2(), 4);
    EXPECT_EQ(Scene.EventString(), QStringLiteral("x"));
    Run("@CurrentX := 3.5|@CurrentY := 1.2");
    EXPECT_EQ(Scene.GraphX, 4);
    EXPECT_EQ(Scene.GraphY, 1);
    Scene.EventObject = Other;
    Run("Hide @EventValue1");
    EXPECT_FALSE(Other->Visible()) << "an @EventValue target is the scene's event object";
    Run("@Hour := 5|@NoSuch := 5");   // read-only and unknown names: nothing
    EXPECT_TRUE(Log.isEmpty());
}

TEST_F(InterpreterCommands, Random)
{
    // A fixed seed makes the 3000 draws the same on each run, so the comparisons of counts below
    // can't fail by chance.
    RandSeed(5);
    std::map<int, int> seen;
    // $r is declared first because Random fills only an existing variable. Its value is copied to
    // an application variable, which the test can read from App after the run.
    TMacroList* m = Macro("Var $r Number|Random $r 1, 6|AppVar $out Number|$out := $r");
    for (int i = 0; i < 3000; ++i) {
        m->Execute(nullptr, 0);
        ++seen[int(App.GetVar(u"$out")->Value)];
    }
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen.begin()->first, 1);
    EXPECT_EQ(seen.rbegin()->first, 6);
    // If 2 to 5 are equally likely and the ends half as likely, the 3000 draws split into five
    // equal shares: about 600 for each inner number and 300 each for 1 and 6.
    EXPECT_LT(seen[1], seen[3]) << "the ends come half as often";
    EXPECT_LT(seen[6], seen[4]);
    Run("Random $new 1, 6|AppVar $seen Number|$seen := $new");
    EXPECT_EQ(App.GetVar(u"$seen")->Value, 0) << "Random creates no variable";

    // Equal bounds leave a single possible result, so the targets can be checked exactly: a
    // property of an object and a scene value.
    Run("Random Ball.Value 10, 10|Random @Value2 4, 4");
    EXPECT_EQ(Ball->Value, 10);
    EXPECT_EQ(Scene.GlobalValue2, 4);
    Run("AppVar $t String|$t := 'x'|Random $t 1, 2");
    EXPECT_EQ(App.GetVar(u"$t")->StValue, QString()) << "a String variable becomes empty";
}

TEST_F(InterpreterCommands, SceneTasks)
{
    struct TCase {
        const char* Text;
        int Id;
        double A, B;
        const char* S;
    };
    // Arguments a command does not have arrive as 0 or an empty text. The string commands put
    // their number in A and their text in S, so SetDataString NULL 2, 'x' gives A = 2, B = 0 and S
    // = "x".
    const TCase cases[] = {
        {"LoadScene 'Next'", 1, 0, 0, "Next"},
        {"LoadSubScene 'Sub' + '1'", 2, 0, 0, "Sub1"},
        {"ClearSubScene", 3, 0, 0, ""},
        {"ScenePause", 4, 0, 0, ""},
        {"SceneResume", 5, 0, 0, ""},
        {"SetData NULL 3, 4.5", 6, 3, 4.5, ""},
        {"SetSubData NULL 1, 2", 7, 1, 2, ""},
        {"SetDataString NULL 2, 'x'", 8, 2, 0, "x"},
        {"SetSubDataString NULL 3, 'y'", 9, 3, 0, "y"},
    };
    for (const TCase& c : cases) {
        Tasks.clear();
        Run(c.Text);
        ASSERT_EQ(Tasks.size(), 1u) << c.Text;
        EXPECT_EQ(Tasks[0].Id, c.Id) << c.Text;
        EXPECT_EQ(Tasks[0].A, c.A) << c.Text;
        EXPECT_EQ(Tasks[0].B, c.B) << c.Text;
        EXPECT_EQ(Tasks[0].S, QString::fromUtf8(c.S)) << c.Text;
        EXPECT_NE(dynamic_cast<TMacroItem*>(Tasks[0].Sender), nullptr) << "the line is the sender";
    }

    // A sub scene raises no scene loads, but pauses and resumes.
    TXQScene sub;
    sub.ThisIsSubScene = true;
    // The sub scene reports to the same handler, so whatever it raises lands in Tasks. Of the five
    // commands run on it below, only ScenePause, task 4, may arrive.
    sub.OnSceneTask = Scene.OnSceneTask;
    sub.SetPlaying(true);
    Tasks.clear();
    Run("LoadScene 'x'|LoadSubScene 'y'|ClearSubScene|MoveSubSceneBelow NULL 1|ScenePause", nullptr, &sub);
    ASSERT_EQ(Tasks.size(), 1u);
    EXPECT_EQ(Tasks[0].Id, 4);
    EXPECT_FALSE(sub.SubSceneBelow);
    Run("MoveSubSceneBelow NULL 1");
    EXPECT_TRUE(Scene.SubSceneBelow);
    Run("MoveSubSceneBelow NULL 0");
    EXPECT_FALSE(Scene.SubSceneBelow);

    // Without a handler nothing fails.
    Scene.OnSceneTask = nullptr;
    Run("LoadScene 'x'");
}

TEST_F(InterpreterCommands, HostEventsAndErrors)
{
    // Holds both kinds of event: a user event leaves S empty, and a string event stores 0 in B.
    struct TUser {
        TObject* Sender;
        TXQObjBase* Obj;
        int A, B;
        QString S;
    };
    std::vector<TUser> users, strings;
    std::vector<std::pair<int, QString>> errors;
    Scene.OnUserEvent = [&](TObject* Sender, TXQObjBase* Obj, int A, int B) { users.push_back({Sender, Obj, A, B, {}}); };
    Scene.OnStringEvent = [&](TObject* Sender, TXQObjBase* Obj, int A, const QString& S) {
        strings.push_back({Sender, Obj, A, 0, S});
    };
    Scene.OnError = [&](TObject*, int Code, const QString& Msg) { errors.emplace_back(Code, Msg); };
    Run("RaiseEvent Ball 101, 2.5|RaiseString NULL 100, 'Bo'|RaiseError NULL 7, 'bad'");
    ASSERT_EQ(users.size(), 1u);
    // User events name the scene as their sender, unlike scene tasks, whose sender is the macro
    // line.
    EXPECT_EQ(users[0].Sender, &Scene);
    EXPECT_EQ(users[0].Obj, Ball);
    EXPECT_EQ(users[0].A, 101);
    // The argument 2.5 arrives as the integer 2, the even neighbour.
    EXPECT_EQ(users[0].B, 2);
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0].Obj, nullptr);
    EXPECT_EQ(strings[0].A, 100);
    EXPECT_EQ(strings[0].S, QStringLiteral("Bo"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::make_pair(7, QStringLiteral("bad")));

    // A text where a number is due leaves the line's number slot as it was.
    TMacroList* m = Macro("RaiseEvent NULL $p, 1");
    TVariableList vars;
    vars.AddVar(QStringLiteral("$p"), vkNumber, 5, QString(), nullptr);
    // The first run evaluates $p as the number 5 and stores it in the line. The variable then
    // becomes a String, and the second run of the same line must still send 5.
    m->ExecuteCustom(nullptr, &vars);
    vars.GetItem(0)->VarType = vkString;
    m->ExecuteCustom(nullptr, &vars);
    // One event from the script above and one from each of the two runs.
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[1].A, 5);
    EXPECT_EQ(users[2].A, 5);

    Scene.Debugging = true;
    Run("Log 'note'|Log 4");
    // A logged text keeps its quotes and a number is written with two decimals, so 4 appears as
    // 4.00.
    EXPECT_EQ(Log, (QStringList{QStringLiteral("-1: \"note\""), QStringLiteral("-1: 4.00")}));
}

TEST_F(InterpreterCommands, OtherMacrosRun)
{
    // CallOnClick Ball from a macro of Other runs Ball's OnClick with Other as THIS.
    struct TCase {
        const char* Command;
        uint8_t Id;
    };
    const TCase cases[] = {
        {"CallProc", 11},      {"CallOnClick", 1},  {"CallOnAction", 7},   {"CallMouseDown", 4},
        {"CallMouseUp", 5},    {"CallDrop", 8},     {"CallOnMove", 2},     {"CallOnEnd", 3},
        {"CallOnCollide", 6},  {"CallOnSoundEnd", 9}, {"CallOnUser", 10},
    };
    for (const TCase& c : cases) {
        // The slot is the address of Ball's own macro pointer, so filling it installs the macro as
        // if the object had been given it.
        std::unique_ptr<TMacroList>* slot = Ball->MacroSlot(c.Id);
        ASSERT_NE(slot, nullptr);
        *slot = ParseMacroText(QStringLiteral("THIS.Value := %1").arg(c.Id));
        // Bound with Ball as its object but called from a macro of Other. The number must
        // therefore land in Other->Value, while Ball->Value stays 0.
        AnalyzeMacroList(&Scene, Ball, slot->get());
        Other->Value = 0;
        Run(QStringLiteral("%1 Ball").arg(QString::fromLatin1(c.Command)).toUtf8().constData(), Other);
        EXPECT_EQ(Other->Value, c.Id) << c.Command;
        EXPECT_EQ(Ball->Value, 0) << c.Command;
        // With the slot emptied again, the next row has only its own macro installed; a command
        // that looked in the wrong slot would find nothing and leave Other->Value at 0.
        slot->reset();
    }
    Run("CallOnClick Other|CallOnClick NULL", Other);   // no such macro, no target: nothing

    Scene.macroProc = ParseMacroText(QStringLiteral("THIS.Value := 30"));
    AnalyzeMacroList(&Scene, nullptr, Scene.macroProc.get());
    Run("CallMainProc NULL", Other);
    EXPECT_EQ(Other->Value, 30);

    // (":=" in a line makes it an assignment even inside quotes, so the texts use commands.)
    Run("Execute Ball 'Hide THIS'|Execute Ball 'Nonsense(((('|Execute NULL 'SetXPos Other 9'");
    // The first line hides Ball because the target of Execute is THIS for the text it runs. The
    // third has no target, yet its text still runs, since it names Other itself.
    EXPECT_FALSE(Ball->Visible());
    EXPECT_FLOAT_EQ(Other->XPos(), 9);
    EXPECT_TRUE(Log.isEmpty()) << "a text that does not parse reports nothing";
}

TEST_F(InterpreterCommands, ObjectsCopiedBuriedAndMoved)
{
    // NewFrom makes the copy CURRENT, so the following lines change the copy and not Ball.
    Run("NewFrom Ball|CURRENT.XPos := 50|CURRENT.Value := 4");
    TXQObjBase* copy = Scene.CurrentObj;
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, Ball);
    EXPECT_EQ(Scene.ObjectList()->IndexOf(copy), Scene.ObjectList()->IndexOf(Ball) + 1) << "right above the source";
    EXPECT_FLOAT_EQ(copy->XPos(), 50);
    EXPECT_EQ(static_cast<TProbe*>(copy)->Value, 4);
    // While the scene is being designed NewFrom must add nothing, so the object count stays the
    // same.
    Scene.Designing = true;
    const int count = Scene.ObjectCount();
    RunMacroText(&Scene, nullptr, QStringLiteral("NewFrom Ball"));
    EXPECT_EQ(Scene.ObjectCount(), count);
    Scene.Designing = false;

    // The move commands queue requests and do not reorder at once. Four entries are expected from
    // five lines, as the one with NULL adds none, and their positions 0 to 3 follow the order
    // front, back, above, below.
    Run("MoveFront Ball|MoveBack Ball|MoveAbove Ball Other|MoveBelow Ball Other|MoveFront NULL");
    ASSERT_EQ(Scene.MoveObjects().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Scene.MoveObjects()[size_t(i)]->omiPos, i);
        EXPECT_TRUE(Scene.MoveObjects()[size_t(i)]->omiObj.Names(Ball));
    }
    EXPECT_TRUE(Scene.MoveObjects()[2]->omiOrigin.Names(Other));

    // Bury only marks the object and lists it for deletion. Other still exists afterwards, so the
    // test may go on reading it.
    Run("Bury Other|Bury NULL");
    EXPECT_TRUE(Other->WillDeleted());
    EXPECT_EQ(Scene.Deleteds().size(), 1u);
    Run("Show Other");
    EXPECT_TRUE(Other->Visible()) << "an object marked for deletion is not found by name";
    // Hidden first, so that a Show which still found Other by name would turn it visible.
    Other->SetVisible(false);
    Run("Show Other");
    EXPECT_FALSE(Other->Visible());

    Run("SetFocus Ball");
    EXPECT_EQ(Scene.FocusedObj(), Ball);
    Run("SetFocus NULL");
    EXPECT_EQ(Scene.FocusedObj(), nullptr);
}

TEST_F(InterpreterCommands, ThePen)
{
    Scene.SetViewTo(40, 40);
    TXQDibContext* dc = Scene.Canvas()->Context();
    ASSERT_NE(dc, nullptr);
    // A black ground has 0 in each colour channel, so a channel of 255 later on can only come from
    // the drawing.
    dc->Bitmap()->fill(Qt::black);
    // The height 10.5 is the middle of pixel row 10, so a line one pixel wide covers the row that
    // is tested. LineTo also moves the pen to its end, which is why GraphX is 39.
    Run("SetGraph NULL 255, 0|SetGraphOpacity NULL 100|MoveTo NULL 0, 10.5|LineTo NULL 39, 10.5");
    EXPECT_EQ(Scene.GraphColor, 255u);
    EXPECT_EQ(Scene.GraphWidth, 1) << "a width below 1 becomes 1";
    EXPECT_EQ(Scene.GraphX, 39);
    EXPECT_EQ(qRed(dc->Bitmap()->pixel(20, 10)), 255) << "TColor 255 is red";
    // BarTo fills the rectangle between the pen and the given point, here 5, 20 to 15, 30. Pixel
    // 10, 25 lies inside and 20, 25 outside, and the pen ends at the far corner.
    Run("MoveTo NULL 5, 20|BarTo NULL 15, 30");
    EXPECT_EQ(qRed(dc->Bitmap()->pixel(10, 25)), 255);
    EXPECT_EQ(qRed(dc->Bitmap()->pixel(20, 25)), 0);
    EXPECT_EQ(Scene.GraphY, 30);

    auto dib = std::make_unique<TDibObject>(true);
    auto* image = new QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::green);
    dib->AssignBitmap(image, true);
    const int entry = Scene.AddDib(std::move(dib), QStringLiteral("green"));
    // The picture is drawn at the pen: four pixels square from 30, 30, it covers 30 to 33 both
    // ways, including the tested 31, 31. Entry 99 does not exist and draws nothing.
    Run(QStringLiteral("MoveTo NULL 30, 30|DrawDibItem NULL %1|DrawDibItem NULL 99").arg(entry).toUtf8().constData());
    EXPECT_EQ(qGreen(dc->Bitmap()->pixel(31, 31)), 255);
}

TEST_F(InterpreterCommands, PicturesHeldInVariables)
{
    Scene.SetViewTo(20, 20);
    QImage* bitmap = Scene.Canvas()->Context()->Bitmap();
    bitmap->fill(Qt::black);
    auto dib = std::make_unique<TDibObject>(true);
    auto* image = new QImage(3, 3, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::blue);
    dib->AssignBitmap(image, true);
    // Built from a unique_ptr, the picture owns its bitmap, so FreeDib may release it. The one
    // built from a raw pointer further down only borrows.
    TScriptPicture picture(std::move(dib));
    App.AddVar(QStringLiteral("$pic"), vkObject, ObjectReference(&picture), QString(), &picture);

    // The picture is three pixels square, so at 2, 2 its middle is 3, 3. Pixel 11, 11 would be the
    // middle of one drawn at 10, 10 for Ball.
    Run("DrawDib $pic 2, 2|DrawDib Ball 10, 10");
    EXPECT_EQ(qBlue(bitmap->pixel(3, 3)), 255);
    EXPECT_EQ(qBlue(bitmap->pixel(11, 11)), 0) << "a scene object is no picture";
    Run("FreeDib $pic|FreeDib Ball");
    EXPECT_EQ(picture.Dib(), nullptr);
    EXPECT_TRUE(Ball->Visible());
    // Cleared again, so blue left by the first drawing can't be taken for a new one.
    bitmap->fill(Qt::black);
    Run("DrawDib $pic 2, 2");
    EXPECT_EQ(qBlue(bitmap->pixel(3, 3)), 0) << "a freed picture draws nothing";

    // A borrowed picture stays its owner's.
    auto owned = std::make_unique<TDibObject>(true);
    TScriptPicture borrowed(owned.get());
    App.GetVar(u"$pic")->ObjValue = &borrowed;
    Run("FreeDib $pic");
    EXPECT_EQ(borrowed.Dib(), owned.get());
}

TEST_F(InterpreterCommands, SoundsAndHandles)
{
    TSoundEntry* ding = Scene.AddSound(QByteArray("RIFF"));
    ding->SoundName = QStringLiteral("Ding");
    TSoundEntry* dong = Scene.AddSound(QByteArray("RIFF"));
    // Two of the four lines queue a sound. 'ding' finds Ding whatever its case, and number 1 is
    // the second sound, as numbers start at 0. The name 'none' and the number 7 match nothing.
    Run("PlaySound Ball 'ding', 2|PlaySound NULL 1|PlaySound Ball 'none', 3|PlaySound Ball 7");
    ASSERT_EQ(Scene.QueuedSounds().Count(), 2);
    EXPECT_EQ(Scene.QueuedSounds().GetItem(0)->Entry, ding);
    EXPECT_EQ(Scene.QueuedSounds().GetItem(0)->Obj, Ball);
    EXPECT_EQ(Scene.QueuedSounds().GetItem(0)->ID, 2);
    EXPECT_EQ(Scene.QueuedSounds().GetItem(1)->Entry, dong);
    EXPECT_EQ(Scene.QueuedSounds().GetItem(1)->Obj, nullptr);

    const int handle = Scene.ObjectManager()->AddDataFromBuffer(QByteArray("data"));
    ASSERT_GT(handle, 0);
    // $h is an application variable, so the later scripts of this test still find it after this
    // run has ended.
    Run(QStringLiteral("AppVar $h Number|$h := %1|FreeData Ball|FreeData $h.Value").arg(handle).toUtf8().constData());
    EXPECT_NE(Scene.ObjectManager()->GetData(handle), nullptr) << "only a variable alone names a handle";
    Run("FreeData $h");
    EXPECT_EQ(Scene.ObjectManager()->GetData(handle), nullptr);

    // A data buffer is no array: SetArray and FreeArray leave it whole and unchanged.
    const int kept = Scene.ObjectManager()->AddDataFromBuffer(QByteArray("data"));
    ASSERT_GT(kept, 0);
    Run(QStringLiteral("$h := %1|SetArray $h 1, 2|SetArray $h 0, 65|FreeArray $h").arg(kept).toUtf8().constData());
    ASSERT_NE(Scene.ObjectManager()->GetData(kept), nullptr);
    EXPECT_EQ(Scene.ObjectManager()->GetData(kept)->Bytes(), QByteArray("data"));
}

TEST_F(InterpreterCommands, ScriptFoldersStayInside)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("Data/"));
    const QString user = dir.filePath(QStringLiteral("User/"));
    QDir().mkpath(data + QStringLiteral("Part/Scenes"));
    QDir().mkpath(user);
    QDir().mkpath(dir.filePath(QStringLiteral("Outside")));
    // The root folders are shared by the whole process, so the old ones are kept and put back at
    // the end of the test.
    const QStringList before = ScriptRootFolders();
    SetScriptRootFolders({data, user});

    struct TCase {
        const char* Name;
        const char* Base;
        QString Expected;
    };
    // What counts is where a path ends, not how it is written. "../User/u.inf" leaves Data but
    // ends in the other root and is accepted; "..\..\Outside\c.wav" climbs from Data/Part to the
    // temporary folder and ends outside both, so the answer is empty.
    const TCase cases[] = {
        {"a.wav", "Data/Part/", data + QStringLiteral("Part/a.wav")},
        {"Scenes\\b.wav", "Data/Part/", data + QStringLiteral("Part/Scenes/b.wav")},
        {"..\\..\\Outside\\c.wav", "Data/Part/", QString()},
        {"../x.wav", "Data/", QString()},
        {"../User/u.inf", "Data/", user + QStringLiteral("u.inf")},
        {"/etc/passwd", "Data/", QString()},
        {"", "Data/", QString()},
        {"d.wav", "", data + QStringLiteral("d.wav")},   // no data folder: the first root
    };
    for (const TCase& c : cases) {
        // An empty Base has to stay empty and not turn into the temporary folder, or the last row
        // would not reach the first root. The others end in two slashes, which must not show in
        // the result.
        const QString base = *c.Base ? dir.filePath(QString::fromLatin1(c.Base)) + u'/' : QString();
        EXPECT_EQ(ResolveScriptPath(QString::fromLatin1(c.Name), base), c.Expected) << c.Name;
    }
    // This text begins with a root's path but leads to Outside once its ".." parts are resolved,
    // so comparing beginnings alone would not do.
    EXPECT_EQ(ResolveScriptPath(dir.filePath(QStringLiteral("Data/Part/../../Outside/e.wav")), data), QString());
    // A full path inside one root is accepted even with the other root as base, since the base
    // matters only for relative names.
    EXPECT_EQ(ResolveScriptPath(data + QStringLiteral("Part"), user), data + QStringLiteral("Part"));

    // A link inside a root that points outside does not take a script out, nor does one that
    // points nowhere yet (it may come to point anywhere), whether it is the name or a folder on it.
    const QString outside = dir.filePath(QStringLiteral("Outside/"));
    // Not every system lets a test create links. The first failure ends the chain, and the checks
    // on links are then skipped.
    const bool linked = QFile::link(outside, data + QStringLiteral("Away")) &&
                        QFile::link(outside + QStringLiteral("Later"), data + QStringLiteral("Future")) &&
                        QFile::link(outside + QStringLiteral("soon.wav"), data + QStringLiteral("soon.wav"));
    if (linked) {
        for (const char* name : {"Away/f.wav", "Away", "Future/f.wav", "Future/deeper/f.wav", "Future", "soon.wav"})
            EXPECT_EQ(ResolveScriptPath(QString::fromLatin1(name), data), QString()) << name;
    }

    Scene.SetDataPath(data);
    // The second assignment builds on the first: Part is found below Data, and Scenes below the
    // new data folder.
    Run("@DataPath := 'Part'|@ScenePath := 'Scenes'");
    EXPECT_EQ(Scene.DataPath, data + QStringLiteral("Part/"));
    EXPECT_EQ(Scene.ScenePath, data + QStringLiteral("Part/Scenes/"));
    // A refused folder leaves the old path in place, whether it lies outside the roots or does not
    // exist.
    Run("@DataPath := '..\\..\\..\\Outside'|@ScenePath := '/tmp'|@ScenePath := 'NoSuchFolder'");
    EXPECT_EQ(Scene.DataPath, data + QStringLiteral("Part/"));
    EXPECT_EQ(Scene.ScenePath, data + QStringLiteral("Part/Scenes/"));

    // Sounds: nothing outside plays, neither as named nor through the fallback to the scene folder.
    auto touch = [](const QString& Name) {
        QFile f(Name);
        return f.open(QIODevice::WriteOnly) && f.write("RIFF") == 4;
    };
    // The outside files really exist, so a sound that does not play was refused for its place and
    // not because the file is absent.
    ASSERT_TRUE(touch(outside + QStringLiteral("x.wav")));
    ASSERT_TRUE(touch(outside + QStringLiteral("evil.wav")));
    ASSERT_TRUE(touch(Scene.ScenePath + QStringLiteral("good.wav")));
    const bool evil = QFile::link(outside + QStringLiteral("evil.wav"), Scene.ScenePath + QStringLiteral("evil.wav"));
    // The folder 'nowhere' does not exist, so the last two rows depend on the fallback, which
    // looks for the bare file name in the scene folder. There good.wav is a real file, while
    // evil.wav is a link to Outside.
    const struct {
        const char* Script;
        int Played;
    } sounds[] = {
        {"PlayFile Ball '../../../Outside/x.wav', 1", 0},
        {"PlayFileLoop NULL '/etc/passwd'", 0},
        {"PlayFileLoop NULL '%1x.wav'", 0},            // the outside file by its full name
        {"PlayFile Ball 'nowhere/evil.wav', 1", 0},    // a link in the scene folder
        {"PlayFile Ball 'nowhere/good.wav', 1", 1},
    };
    for (const auto& c : sounds) {
        if (!evil && QByteArray(c.Script).contains("evil")) continue;
        // Stops what an earlier row started, so Count covers the current script alone.
        Scene.SoundManager->StopAllNonNotify();
        const QString script = QString::fromLatin1(c.Script).replace(QLatin1String("%1"), outside);
        Run(script.toUtf8().constData());
        EXPECT_EQ(Scene.SoundManager->Count(), c.Played) << c.Script;
    }
    SetScriptRootFolders(before);
}

// Lines bound to an object, and variables holding one, after the scene has freed it.
TEST(InterpreterRemovedObjects, ReadAsNoObject)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.gmf"));
    {
        TXQScene empty;
        empty.SetDibAttr(64, 64);
        ASSERT_TRUE(empty.SaveToFile(file));
    }
    // This test does not use the fixture, so it registers the probe kind and connects the
    // application variables itself.
    RegisterSceneObjectKind(ProbeStyle, SceneObjectKindOf<TProbe>("TProbe", false));
    TXQScene scene;
    ASSERT_TRUE(scene.LoadFromFile(file));
    TVariableList app;
    scene.AppVarList = &app;
    auto* ball = new TProbe;
    ball->SetObjName(QStringLiteral("Ball"));
    ball->SetParent(&scene);
    scene.AddObject(ball);
    auto* out = new TProbe;
    out->SetObjName(QStringLiteral("Out"));
    out->SetParent(&scene);
    scene.AddObject(out);
    scene.SetPlaying(true);

    // Bound once while Ball exists and run twice, before and after Ball is freed, so the second
    // run meets lines that were bound to an object no longer there.
    std::unique_ptr<TMacroList> m = ParseMacroText(MacroText(
        "Show Ball|Ball.Value := 5|Out.Value := Ball.Value + 1|SetXPos Ball 3|AppVar $o Object|Out.XPos := 1"));
    AnalyzeMacroList(&scene, nullptr, m.get());
    m->Execute(nullptr, 0);
    EXPECT_EQ(out->Value, 6);
    std::unique_ptr<TMacroList> keep = ParseMacroText(MacroText("$o := Ball"));
    AnalyzeMacroList(&scene, nullptr, keep.get());
    keep->Execute(nullptr, 0);
    ASSERT_EQ(app.GetVar(u"$o")->ObjValue, ball);

    scene.DeleteThis(ball);
    scene.DoAction(nullptr);   // the deletion step frees it
    ASSERT_EQ(scene.GetObjectName(QStringLiteral("Ball")), nullptr);
    // Freeing the object also empties the variables that held it, so $o can't lead to the old
    // address.
    EXPECT_EQ(app.GetVar(u"$o")->ObjValue, nullptr);

    out->Value = 0;
    m->Execute(nullptr, 0);    // every line that named Ball now acts on nothing
    // Ball.Value now reads as 0, so Out gets 0 + 1. Out was set to 0 beforehand so that the 6 of
    // the first run can't be mistaken for a result.
    EXPECT_EQ(out->Value, 1);
    // The same through a variable: hiding $o and assigning to its Value do nothing, and reading it
    // gives 0, so Out becomes 2 + 0.
    std::unique_ptr<TMacroList> viaVar = ParseMacroText(MacroText("Hide $o|$o.Value := 3|Out.Value := 2 + $o.Value"));
    AnalyzeMacroList(&scene, nullptr, viaVar.get());
    viaVar->Execute(nullptr, 0);
    EXPECT_EQ(out->Value, 2);

    // An object that buries itself and waits: the frame frees it from the scene, while the run
    // that waits keeps it until the run is over.
    struct TStepPlayer : TXQPlayerAbstract {
        TXQScene* Scene = nullptr;
        // Stands in for the host's message loop: when a macro waits, one frame of the scene runs,
        // including the step that frees buried objects.
        void ProcessLoop() override { Scene->DoAction(nullptr); }
    } player;
    player.Scene = &scene;
    scene.SetPlayer(&player);
    auto* self = new TProbe;
    self->SetObjName(QStringLiteral("Self"));
    self->SetParent(&scene);
    scene.ObjectList()->Add(self);
    // Bury marks Self, the frame run by ProcessLoop takes it out of the scene, and the next line
    // still writes to THIS, so the object must last until the run ends. The 7 in Out shows that
    // the macro went on to its last line.
    self->macroOnClick = ParseMacroText(MacroText("Bury THIS|ProcessLoop|THIS.Value := 4|Out.Value := 7"));
    AnalyzeMacroList(&scene, self, self->macroOnClick.get());
    self->macroOnClick->Execute(self, 1);
    EXPECT_EQ(scene.GetObjectName(QStringLiteral("Self")), nullptr);
    EXPECT_EQ(out->Value, 7);
    // The player is declared after the scene and so destroyed before it; detaching it keeps the
    // scene from holding a dead pointer.
    scene.SetPlayer(nullptr);
}
