// The macro interpreter's control flow on a real scene: blocks, loops, Select, Break, the waits,
// declarations, the event variables of Execute and the run conditions.
#include "scene/Scene.h"
#include "scripting/Macros.h"
#include "scripting/Variables.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

// TProbe handles these two property numbers itself and hands other numbers to TXQObjBase. The
// macros in the tests reach them as Out.Value and Out.Text.
constexpr uint16_t pnValue = 97;   // the probe's number: each one written is traced
constexpr uint16_t pnText = 131;   // the probe's text: each one written is traced

// One list serves the whole test program, so writes of different probes land in it in the order
// they happen. It outlives a single test, which is why SetUp and Run empty it.
QStringList& Trace()
{
    static QStringList lines;
    return lines;
}

// A scene object that traces what scripts write to it and counts what they read.
class TProbe : public TXQObjBase {
public:
    TProbe() { FStyle = 210; }
    // QString::number gives a whole double without a fraction, so 5.0 is traced as "5", the form
    // the expected traces use. Writing an empty text still adds an entry.
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override
    {
        if (pn == pnValue) {
            Value = IValue;
            Trace() << QString::number(IValue);
        } else if (pn == pnText) {
            Text = SValue;
            Trace() << SValue;
        } else {
            TXQObjBase::SetValue(pn, IValue, SValue, ObjValue);
        }
    }
    uint8_t GetValue(uint16_t pn, double& V, QString& S, TObject*& O) override
    {
        if (pn == pnValue) {
            ++Reads;
            V = Value;
            return vkNumber;
        }
        if (pn == pnText) {
            S = Text;
            return vkString;
        }
        return TXQObjBase::GetValue(pn, V, S, O);
    }
    double Value = 0;
    QString Text;
    int Reads = 0;
};

// Stands in for the player that a waiting macro calls. ProcessLoop counts the call and then runs
// the test's hook, so a test decides what a frame changes. The hook runs while the macro that
// waits is still executing.
class TTestPlayer : public TXQPlayerAbstract {
public:
    void ProcessLoop() override
    {
        ++Calls;
        if (Frame) Frame();
    }
    int Calls = 0;
    std::function<void()> Frame;
};

// Macro text with ' for " and | for a line break, so a table line holds a whole macro.
QString MacroText(const char* Text)
{
    QString s = QString::fromUtf8(Text);
    // Both replacements cover the whole text, so a test macro cannot hold an apostrophe or a bar
    // of its own. If 1|Out.Text := 'a' becomes the lines If 1 and Out.Text := "a".
    s.replace(u'\'', u'"');
    s.replace(u'|', u'\n');
    return s;
}

// Google Test builds a new object of this class for each test, so the scene, its variables and the
// log start afresh. Within one test they persist: a scene or player variable made in one Run is
// still there in the next, while a local ends with its run.
class InterpreterFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Trace().clear();
        Scene.AppVarList = &App;
        Scene.OnLog = [this](TObject*, const QString& Msg) { Log << Msg; };
        Scene.SetPlayer(&Player);
        Out = Add("Out");
        // A scene that does not play runs no macro unless EnableExecuteCode is set, so without
        // this line the traces would stay empty.
        Scene.SetPlaying(true);
    }
    // Player is declared after Scene and so is destroyed before it. Taking it out here keeps the
    // scene from holding a pointer to a dead player.
    void TearDown() override { Scene.SetPlayer(nullptr); }

    // The scene's object list owns the probe from here on, and Extract gives it back as a
    // unique_ptr. A test must not delete the returned pointer.
    TProbe* Add(const char* Name)
    {
        auto* p = new TProbe;
        p->SetObjName(QString::fromUtf8(Name));
        p->SetParent(&Scene);
        Scene.ObjectList()->Add(p);
        return p;
    }
    // A list has to pass AnalyzeMacroList before it can run; the unanalyzed one in RunConditions
    // has no scene and does nothing. The returned pointer stays good until the fixture ends,
    // because Lists owns the macro and a growing vector moves the unique_ptrs, not the lists they
    // point to.
    TMacroList* Macro(const char* Text, TXQObjBase* Obj = nullptr)
    {
        std::unique_ptr<TMacroList> list = ParseMacroText(MacroText(Text));
        // An ASSERT returns without a value, which a function returning a pointer does not allow.
        // So the failure is recorded, and the empty list made next keeps callers from getting a
        // null pointer.
        EXPECT_TRUE(list) << "does not parse: " << Text << " (line " << MacroErrorLine() << ")";
        if (!list) list = std::make_unique<TMacroList>();
        AnalyzeMacroList(&Scene, Obj, list.get());
        Lists.push_back(std::move(list));
        return Lists.back().get();
    }
    // The trace is cleared first, so the result holds just the writes of this run. Log is left
    // alone, and a test that compares it more than once clears it itself. Style is the event
    // number given to Execute.
    std::string Run(const char* Text, TXQObjBase* Obj = nullptr, uint8_t Style = 0)
    {
        Trace().clear();
        Macro(Text, Obj)->Execute(Obj, Style);
        return Joined();
    }
    // The entries are joined with one blank, so "a" and "c" give "a c". A 0 followed by an empty
    // text gives "0 " with a blank at the end. One empty text and no write at all both give an
    // empty string.
    static std::string Joined() { return Trace().join(u' ').toStdString(); }

    // Members are destroyed in reverse order, so the macros in Lists go while the scene they were
    // analyzed for still exists.
    TXQScene Scene;
    TVariableList App;
    TTestPlayer Player;
    QStringList Log;
    TProbe* Out = nullptr;
    std::vector<std::unique_ptr<TMacroList>> Lists;
};

struct TFlowCase {
    const char* Name;
    const char* Text;
    const char* Trace;
};

// Some results worked out: the For from 1.5 to 3.5 rounds its bounds to 2 and 4 and writes 2 3 4.
// In the nested While, $j is set back to 0 in each outer round, so $i*10+$j gives 11 12 and then
// 21 22. The While 1 around the For with Break would go on for good, yet the trace ends at 1 2
// without "after", so Break leaves both loops and the rest of the macro. 1+ABS(-3)*2 is read as
// (1+3)*2, hence 8.
const TFlowCase FlowCases[] = {
    // If and Else
    {"true If takes its branch", "If 1|Out.Text := 'a'|Else|Out.Text := 'b'|EndIf|Out.Text := 'c'", "a c"},
    {"false If takes the Else", "If 0|Out.Text := 'a'|Else|Out.Text := 'b'|EndIf|Out.Text := 'c'", "b c"},
    {"If without EndIf owns the rest", "If 0|Out.Text := 'a'|Out.Text := 'b'", ""},
    {"second Else after a false If switches on again",
     "If 0|Out.Text := 'a'|Else|Out.Text := 'b'|Else|Out.Text := 'c'|EndIf", "b c"},
    {"Else after a true If stays off", "If 1|Out.Text := 'a'|Else|Out.Text := 'b'|Else|Out.Text := 'c'|EndIf", "a"},
    {"nested If in a true branch",
     "If 1|If 0|Out.Text := 'a'|Else|Out.Text := 'b'|EndIf|Out.Text := 'c'|Else|Out.Text := 'd'|EndIf|Out.Text := 'e'",
     "b c e"},
    {"nested If in a skipped branch", "If 0|If 1|Out.Text := 'a'|EndIf|Out.Text := 'b'|EndIf|Out.Text := 'c'", "c"},
    {"tolerance on = but not on #", "If 1=1.0005|Out.Text := 'eq'|EndIf|If 1#1.0005|Out.Text := 'ne'|EndIf", "eq ne"},
    {"a NaN condition is true", "Var $z Number|$z := 10^308*10|If $z-$z|Out.Text := 'x'|EndIf", "x"},
    {"division by zero leaves the number", "Out.Value := 7/0|Out.Value := 0/0", "7 0"},
    // While
    {"While repeats while its condition holds",
     "Var $i Number|While $i<3|$i := $i+1|Out.Value := $i|EndWhile|Out.Text := 'end'", "1 2 3 end"},
    {"While false at first skips to EndWhile", "While 0|Out.Text := 'a'|EndWhile|Out.Text := 'b'", "b"},
    {"While inside a false If", "If 0|While 1|Out.Text := 'a'|EndWhile|EndIf|Out.Text := 'b'", "b"},
    {"nested While", "Var $i Number|While $i<2|$i := $i+1|Var $j Number|$j := 0|While $j<2|$j := $j+1|"
                     "Out.Value := $i*10+$j|EndWhile|EndWhile",
     "11 12 21 22"},
    // Repeat
    {"Repeat until the condition holds", "Var $i Number|Repeat|$i := $i+1|Out.Value := $i|Until $i>=3", "1 2 3"},
    {"a Repeat body runs at least once", "Repeat|Out.Text := 'a'|Until 1|Out.Text := 'b'", "a b"},
    {"Until without Repeat ends the run", "Out.Text := 'a'|Until 1|Out.Text := 'b'", "a"},
    // For
    {"For counts down", "Var $x Number|For $i = 5 to 1|Out.Value := $i|EndFor", "5 4 3 2 1"},
    {"For bounds are rounded halves to even", "Var $x Number|For $i = 1.5 to 3.5|Out.Value := $i|EndFor", "2 3 4"},
    {"For with equal bounds runs once", "Var $x Number|For $i = 4 to 4|Out.Value := $i|EndFor", "4"},
    {"the loop variable keeps its last value", "Var $x Number|For $i = 1 to 3|EndFor|Out.Value := $i", "3"},
    {"For on the first line with EndFor on the second runs nothing", "For $i = 1 to 3|EndFor|Out.Value := $i", "0"},
    {"For without EndFor skips the rest", "Var $x Number|For $i = 1 to 3|Out.Value := $i", ""},
    {"nested For", "Var $x Number|For $i = 1 to 2|For $j = 1 to 2|Out.Value := $i*10+$j|EndFor|EndFor", "11 12 21 22"},
    {"changing the loop variable does not change the count",
     "Var $x Number|For $i = 1 to 3|Out.Value := $i|$i := 10|EndFor", "1 2 3"},
    // Break
    {"Break in a For in a While ends the whole macro",
     "Var $x Number|While 1|For $i = 1 to 5|Out.Value := $i|If $i = 2|Break|EndIf|EndFor|EndWhile|Out.Text := 'after'",
     "1 2"},
    {"Break in a Select case ends the whole macro",
     "$v := 1|Select $v|Case 1|Out.Text := 'a'|Break|Out.Text := 'b'|EndSelect|Out.Text := 'c'", "a"},
    {"Break in a skipped branch does nothing", "If 0|Break|EndIf|Out.Text := 'a'", "a"},
    // Select
    {"Select on 2.5 takes the Case of 2",
     "$v := 2.5|Select $v|Case 1|Out.Text := 'a'|Case 2|Out.Text := 'b'|CaseElse|Out.Text := 'c'|EndSelect|Out.Text := 'd'",
     "b d"},
    {"a Case of 1 and 2 takes 2", "$v := 2|Select $v|Case 1,2|Out.Text := 'a'|CaseElse|Out.Text := 'e'|EndSelect", "a"},
    {"a Case of 1 and 2 does not take 12",
     "$v := 12|Select $v|Case 1,2|Out.Text := 'a'|CaseElse|Out.Text := 'e'|EndSelect", "e"},
    {"CaseElse when no Case matched",
     "$v := 7|Select $v|Case 1|Out.Text := 'a'|CaseElse|Out.Text := 'c'|EndSelect|Out.Text := 'd'", "c d"},
    {"the first matching Case wins", "$v := 1|Select $v|Case 1|Out.Text := 'a'|Case 1|Out.Text := 'b'|EndSelect", "a"},
    {"values that are no plain integer never match",
     "$v := 1|Select $v|Case 01,1.0,+1,1a|Out.Text := 'a'|CaseElse|Out.Text := 'e'|EndSelect", "e"},
    {"blanks in a Case are dropped", "$v := 1|Select $v|Case 2, 1|Out.Text := 'a'|EndSelect", "a"},
    {"negative keys", "$v := -3|Select $v|Case 3|Out.Text := 'a'|Case -3|Out.Text := 'b'|EndSelect", "b"},
    {"a Select nested in the chosen Case runs once",
     "$v := 1|$w := 2|Select $v|Case 1|Select $w|Case 2|Out.Text := 'a'|EndSelect|Out.Text := 'b'|Case 2|"
     "Out.Text := 'c'|EndSelect|Out.Text := 'd'",
     "a b d"},
    {"a Select inside a skipped branch", "$v := 1|If 0|Select $v|Case 1|Out.Text := 'a'|EndSelect|EndIf|Out.Text := 'b'",
     "b"},
    {"Select without EndSelect stops at the end of the list",
     "$v := 1|Select $v|Case 1|Out.Text := 'a'|Case 2|Out.Text := 'b'", "a"},
    {"Select without EndSelect and a CaseElse", "$v := 3|Select $v|Case 1|Out.Text := 'a'|CaseElse|Out.Text := 'e'", "e"},
    {"nested Select without EndSelect", "$v := 1|Select $v|Case 1|Select $v|Case 1|Out.Text := 'a'", "a"},
    // Variables
    {"a Var inside a false If still declares", "If 0|Var $q Object|EndIf|$q := 5|Out.Value := $q", "0"},
    {"a second Var of the same name keeps the first", "Var $a Number|$a := 5|Var $a Number|Out.Value := $a", "5"},
    {"Set makes a String variable from a text", "$s := 'x'|Out.Text := $s + 'y'", "xy"},
    {"an object given to a Number variable makes it an Object variable",
     "Var $o Number|$o := Out|Out.Text := $o.Name", "Out"},
    {"a String variable given a number takes the line's text slot", "Var $s String|$s := 'a'|$s := 5|Out.Text := $s",
     ""},
    // Formula readings scripts rely on
    {"1+F(x)*2 folds left to right after a call", "Out.Value := 1+ABS(-3)*2", "8"},
    {"2*(3) is a call of a function named 2*", "Out.Value := 2*(3)", "0"},
    {"-x is a name", "Var $x Number|$x := 5|Out.Value := -$x", "0"},
};

} // namespace

// The rows run one after the other in the same scene, so a row must not leave variables behind
// that a later one would see. The table therefore keeps to local variables and uses neither Global
// nor AppVar.
TEST_F(InterpreterFlow, TableOfSmallMacros)
{
    for (const TFlowCase& c : FlowCases) {
        EXPECT_EQ(Run(c.Text), c.Trace) << c.Name;
    }
}

// Evaluating a line inside the false If would read Out.Value and move the count away from 0. The
// While there would also repeat for good, since Out.Value is 0 and the body is empty.
TEST_F(InterpreterFlow, SkippedLinesEvaluateNothing)
{
    Run("If 0|Out.Value := Out.Value+1|If Out.Value>0|Out.Text := 'x'|EndIf|While Out.Value<1|EndWhile|EndIf");
    EXPECT_EQ(Out->Reads, 0);
    // The opposite case: in a true branch the inner condition is evaluated once, which shows that
    // Reads does notice a read.
    Run("If 1|If Out.Value=0|EndIf|EndIf");
    EXPECT_EQ(Out->Reads, 1);
}

TEST_F(InterpreterFlow, DeclarationsInTheirScopes)
{
    // Global only in the scene's OnInit macro; anywhere else it ends the run with a message.
    QStringList messages;
    // The handler is set through a free function, not in the scene, and captures the local list by
    // reference. It has to be taken out before the test ends, which the later call with nullptr
    // does.
    SetMacroMessageHandler([&messages](const QString& Msg) { messages << Msg; });
    EXPECT_EQ(Run("Out.Text := 'a'|Global $g Number|Out.Text := 'b'", Out), "a");
    EXPECT_EQ(messages, QStringList{QStringLiteral("Only declare global variables in OnInit event!")});
    EXPECT_EQ(Scene.GlobalVarList->Count(), 0);

    Scene.macroOnInit = ParseMacroText(MacroText("Global $g Number|For $i = 1 to 2|Global $h String|EndFor|$g := 4"));
    AnalyzeMacroList(&Scene, nullptr, Scene.macroOnInit.get());
    Scene.macroOnInit->Execute(nullptr, 32);
    ASSERT_NE(Scene.GlobalVarList->GetVar(u"$g"), nullptr);
    EXPECT_EQ(Scene.GlobalVarList->GetVar(u"$g")->Value, 4);
    EXPECT_EQ(Scene.GlobalVarList->GetVar(u"$H")->VarType, vkString);
    // $g is added once and $h once in each of the two For rounds: 1 + 2 = 3.
    EXPECT_EQ(Scene.GlobalVarList->Count(), 3) << "Global appends, as Var does";
    SetMacroMessageHandler(nullptr);

    // Scene variables are seen by every macro of the scene; locals shadow them.
    EXPECT_EQ(Run("Out.Value := $g|Var $g Number|Out.Value := $g"), "4 0");

    // AppVar adds to the player's list once per name.
    Run("AppVar $a Number|AppVar $A String|$a := 7");
    // $a and $A are the same name, so the second AppVar adds nothing and the Number type of the
    // first stays.
    ASSERT_EQ(App.Count(), 1);
    EXPECT_EQ(App.GetItem(0)->VarType, vkNumber);
    EXPECT_EQ(App.GetItem(0)->Value, 7);
    EXPECT_EQ(Run("Out.Value := $a + 1"), "8");

    // Names compare with a..z folded.
    EXPECT_EQ(Run("Var $Abc Number|$aBC := 3|Out.Value := $ABC"), "3");
}

// A missing variable does not stop a run. It reads as 0, which is why Case 0 is taken, and leaves
// a log line with the number of the macro line, or -1 while the list is not numbered.
TEST_F(InterpreterFlow, MissingVariablesAreReported)
{
    EXPECT_EQ(Run("Select $nope|Case 0|Out.Text := 'zero'|EndSelect"), "zero");
    EXPECT_EQ(Log, QStringList{QStringLiteral("-1: \"Variable not found: $nope\"")});
    Log.clear();
    TMacroList* m = Macro("Out.Text := 'x'|Out.Value := $gone");
    m->Decode(10);   // numbers the lines the log names
    // The numbered list is executed directly, since Run would parse the text into a new list
    // without line numbers.
    Trace().clear();
    m->Execute(nullptr, 0);
    EXPECT_EQ(Log, QStringList{QStringLiteral("11: \"Variable not found: $gone\"")});
    EXPECT_EQ(Joined(), "x 0");
}

TEST_F(InterpreterFlow, RunConditions)
{
    const char* text = "Out.Text := 'ran'";
    Scene.Designing = true;
    EXPECT_EQ(Run(text), "") << "nothing runs in design mode";
    Scene.Designing = false;
    Scene.SetPlaying(false);
    EXPECT_EQ(Run(text), "") << "nothing runs in a scene that does not play";
    Scene.EnableExecuteCode = true;
    EXPECT_EQ(Run(text), "ran") << "unless the scene lets its code run";
    Scene.EnableExecuteCode = false;
    Scene.SetPlaying(true);
    EXPECT_EQ(Run(text), "ran");

    // This list is filled by hand and not passed to AnalyzeMacroList, so it has no scene. The
    // parameter holds expression text, hence the quotes inside the string.
    TMacroList loose;
    loose.AddMacro(mcSet, QStringLiteral("Out.Text"), QStringLiteral("\"x\""), QString());
    Trace().clear();
    loose.Execute(nullptr, 0);
    EXPECT_TRUE(Trace().isEmpty()) << "a list without a scene runs nothing";

    // RunMacroItems runs a stretch and tells whether it passed its end.
    TMacroList* m = Macro("Out.Text := 'a'|Out.Text := 'b'|Break|Out.Text := 'c'");
    TVariableList vars;
    Trace().clear();
    // The last two numbers are the first and the last item, counted from 0 and both included, so
    // 1, 1 runs just the second line and writes b.
    EXPECT_TRUE(RunMacroItems(m, nullptr, &vars, 1, 1));
    // Items 0 to 3 write a and b and then meet the Break, so c is not written. The next call
    // starts behind the Break at item 3, writes c and runs out of items before it reaches 9.
    EXPECT_FALSE(RunMacroItems(m, nullptr, &vars, 0, 3));
    EXPECT_FALSE(RunMacroItems(m, nullptr, &vars, 3, 9)) << "a run past the end of the list";
    EXPECT_EQ(Joined(), "b a b c");
}

TEST_F(InterpreterFlow, LogLinesOnlyInADebuggingScene)
{
    TMacroList* quiet = Macro("Log 'hello'|Log 2.5|Out.Text := 'x'");
    quiet->Decode(0);
    quiet->Execute(nullptr, 0);
    EXPECT_TRUE(Log.isEmpty());
    EXPECT_EQ(quiet->Decode(0), QStringLiteral("Log \"hello\"\r\nLog 2.5\r\nOut.Text := \"x\""))
        << "a switched-off line keeps its text";
    // It keeps its command too, so that the scene, once debugging, runs it after a new analysis
    // without the text being parsed again.
    EXPECT_EQ(quiet->Items(0)->Command, mcLog);
    // The flag has to be set before the new analysis: the first one, made by Macro while it was
    // off, left the Log lines switched off.
    Scene.Debugging = true;
    AnalyzeMacroList(&Scene, nullptr, quiet);
    quiet->Decode(4);
    quiet->Execute(nullptr, 0);
    // A text is logged in quotes and a number with two decimals, so 2.5 becomes 2.50. The extra
    // parentheses keep the preprocessor from splitting the list at its comma.
    EXPECT_EQ(Log, (QStringList{QStringLiteral("4: \"hello\""), QStringLiteral("5: 2.50")}));
}

TEST_F(InterpreterFlow, WaitsRunFramesThroughThePlayer)
{
    TProbe* ball = Add("Ball");
    // Without a hook that moves the ball the While would not end. XPos starts at 0, and after five
    // frames 5 < 5 fails, which gives the 5 calls and the position checked below.
    Player.Frame = [ball]() { ball->SetXPos(ball->XPos() + 1); };
    EXPECT_EQ(Run("While Ball.XPos < 5|ProcessLoop|EndWhile|Out.Text := 'done'"), "done");
    EXPECT_EQ(Player.Calls, 5);
    EXPECT_EQ(ball->XPos(), 5);

    // A run waits even inside a For body; a scene without a player just goes on.
    Player.Calls = 0;
    EXPECT_EQ(Run("Var $x Number|For $i = 1 to 3|ProcessLoop|EndFor|Out.Value := $i"), "3");
    EXPECT_EQ(Player.Calls, 3);
    Scene.SetPlayer(nullptr);
    EXPECT_EQ(Run("ProcessLoop|Out.Text := 'x'"), "x");
}

TEST_F(InterpreterFlow, AMacroFreedWhileItWaitsEndsThere)
{
    // The frame run by the wait empties the scene's macros, the running one among them.
    Scene.macroProc = ParseMacroText(MacroText("Out.Text := 'a'|ProcessLoop|Out.Text := 'b'"));
    AnalyzeMacroList(&Scene, nullptr, Scene.macroProc.get());
    // Frees the list from inside its own run, as Execute is still active on it when the hook is
    // called. The interpreter has to notice this after the wait and leave the items alone, so b
    // must not appear.
    Player.Frame = [this]() { Scene.macroProc.reset(); };
    Scene.macroProc->Execute(nullptr, 30);
    EXPECT_EQ(Joined(), "a");
}

TEST_F(InterpreterFlow, EventVariables)
{
    TProbe* ev = Add("Ev");
    // Called before every row because a run can write variables back into the scene, as
    // EventValuesHandedBack shows. The text "7" serves both as a string and as the number in
    // $Delta.
    auto setValues = [&]() {
        Scene.SetEventValue1(1);
        Scene.SetEventValue2(2);
        Scene.SetEventValue3(3);
        Scene.SetEventString(QStringLiteral("7"));
        Scene.EventObject = ev;
    };
    TMouseGestureInfo g;
    // SwipingX alone is set, so the row for 25 expects 250 in $SwipeX but 0 in $SwipeY, in spite
    // of the 99 in VelocityY.
    g.SwipingX = true;
    g.VelocityX = 250;
    g.VelocityY = 99;
    Scene.SetLastGestureInfo(g);

    struct TCase {
        uint8_t Style;
        const char* Text;
        const char* Trace;
    };
    // Style decides which names exist and which scene value feeds them. The values 1, 2 and 3
    // differ so that a mix-up shows: $MouseY must be 2 and $EndPath 3. The comparison
    // $DropOnObject = Ev gives 1 for the same object. With 7 there is no $MouseX, so it reads 0
    // although value 1 is set.
    const TCase cases[] = {
        {2, "Out.Value := $Dx|Out.Value := $Dy|Out.Value := $EndPath", "1 2 3"},
        {4, "Out.Value := $MouseX|Out.Value := $MouseY", "1 2"},
        {5, "Out.Value := $MouseX|Out.Value := $MouseY", "1 2"},
        {36, "Out.Value := $MouseX|Out.Value := $MouseY", "1 2"},
        {6, "Out.Text := $CollidedObject.Name|Out.Value := $CollidedEdge", "Ev 2"},
        {8, "Out.Text := $DropOnObject.Name|Out.Value := $DropOnObject = Ev", "Ev 1"},
        {9, "Out.Value := $SoundID", "1"},
        {15, "Out.Value := $DataID|Out.Text := $DataText", "1 7"},
        {17, "Out.Value := $OldFrame|Out.Value := $NewFrame", "1 2"},
        {18, "Out.Text := $Key", "7"},
        {61, "Out.Text := $Key", "7"},
        {21, "Out.Value := $MouseX|Out.Value := $Delta", "1 7"},
        {22, "Out.Text := $Object.Name|Out.Value := $ItemIndex", "Ev 2"},
        {25, "Out.Value := $SwipeX|Out.Value := $SwipeY|Out.Value := $Handled", "250 0 0"},
        {31, "Out.Value := $ScrollX|Out.Value := $ScrollY", "1 2"},
        {34, "Out.Value := $ApplicationID|Out.Value := $ApplicationValue|Out.Text := $ApplicationString", "1 2 7"},
        {7, "Out.Value := $MouseX", "0"},
    };
    for (const TCase& c : cases) {
        setValues();
        // The cast prints the event as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(Run(c.Text, nullptr, c.Style), c.Trace) << "event " << int(c.Style);
    }
    Scene.SetEventString(QStringLiteral("x"));
    EXPECT_EQ(Run("Out.Value := $Delta", nullptr, 21), "0") << "a wheel delta that is no number";
}

// What returns to the scene depends on the style: 18 gives back $Key, 25 gives back $Handled and
// 34 gives back $ApplicationValue, while 61 can read $Key but leaves the scene's string as it was.
TEST_F(InterpreterFlow, EventValuesHandedBack)
{
    Scene.SetEventString(QStringLiteral("a"));
    Run("$Key := $Key + 'b'", nullptr, 18);
    EXPECT_EQ(Scene.EventString(), QStringLiteral("ab"));
    Run("$Key := 'z'", nullptr, 61);
    EXPECT_EQ(Scene.EventString(), QStringLiteral("ab")) << "61 hands nothing back";

    Scene.SetEventValue1(0);
    Run("If $MouseX = 0|$Handled := 1|EndIf", nullptr, 25);
    EXPECT_EQ(Scene.EventValue1(), 1);

    // Value 1 feeds $ApplicationID and value 2 feeds $ApplicationValue, so the macro computes 5 *
    // 3 + 0.5 = 15.5.
    Scene.SetEventValue1(3);
    Scene.SetEventValue2(5);
    Run("$ApplicationValue := $ApplicationValue * $ApplicationID + 0.5", nullptr, 34);
    EXPECT_EQ(Scene.EventValue2(), 16) << "15.5 rounds half to even";
}

// The variables are passed by pointer and changed in place, so the caller reads the results from
// its own list. $Out is set while $In is still 4; then $In doubles to 8, and the second call
// starts from that 8.
TEST_F(InterpreterFlow, CustomMacrosUseTheCallersVariables)
{
    TVariableList params;
    params.AddVar(QStringLiteral("$In"), vkNumber, 4, QString(), nullptr);
    params.AddVar(QStringLiteral("$Out"), vkString, 0, QString(), nullptr);
    TMacroList* m = Macro("$Out := 'got ' + STR($In)|$In := $In * 2");
    m->ExecuteCustom(Out, &params);
    EXPECT_EQ(params.GetVar(u"$In")->Value, 8);
    EXPECT_EQ(params.GetVar(u"$Out")->StValue, QStringLiteral("got 4"));
    Scene.Designing = true;
    m->ExecuteCustom(Out, &params);
    EXPECT_EQ(params.GetVar(u"$In")->Value, 16) << "custom macros run without the design-mode test";
}

TEST_F(InterpreterFlow, DeepBlocksBuiltWithoutTheParser)
{
    // The parser refuses more than 20 nested levels; a list built in code runs without harm.
    TMacroList list;
    for (int i = 0; i < 25; ++i) list.AddMacro(mcIf, QString(), QStringLiteral("1"), QString());
    list.AddMacro(mcSet, QStringLiteral("Out.Text"), QStringLiteral("\"deep\""), QString());
    for (int i = 0; i < 25; ++i) list.AddMacro(mcEndIf, QString(), QString(), QString());
    list.AddMacro(mcSet, QStringLiteral("Out.Text"), QStringLiteral("\"out\""), QString());
    for (int i = 0; i < 25; ++i) list.AddMacro(mcWhile, QString(), QStringLiteral("0"), QString());
    for (int i = 0; i < 25; ++i) list.AddMacro(mcEndWhile, QString(), QString(), QString());
    AnalyzeMacroList(&Scene, nullptr, &list);
    Trace().clear();
    list.Execute(nullptr, 0);
    EXPECT_EQ(Trace().first(), QStringLiteral("deep"));
    // These are 21 levels, 14 on the first line and 7 on the second. A missing EndIf is no error
    // to the parser, as a row of FlowCases shows, so the depth is what gets the text refused.
    EXPECT_FALSE(ParseMacroText(MacroText("If 1|If 1|If 1|If 1|If 1|If 1|If 1|If 1|If 1|If 1|If 1|If 1|If 1|If 1|"
                                          "If 1|If 1|If 1|If 1|If 1|If 1|If 1")))
        << "the parser still refuses the 21st level";
}

// ---------------------------------------------------------------------------------------------
// User procedures

namespace {

class InterpreterProcedures : public InterpreterFlow {
protected:
    // Body uses the same shorthand as Macro, but it is parsed here without being analyzed. The
    // procedure belongs to the scene's ProcList, so the returned pointer must not be used after
    // DeleteProc.
    TProcedureInfo* Proc(const char* Declare, const char* Body)
    {
        TProcedureInfo* p = Scene.ProcList->AddProcedure(QString::fromUtf8(Declare));
        EXPECT_TRUE(p) << Declare;
        if (p && Body) p->piMacro = ParseMacroText(MacroText(Body));
        return p;
    }
};

} // namespace

TEST_F(InterpreterProcedures, SubsWithTypedParameters)
{
    Proc("Sub Conv ($n Number, $s String)", "Out.Value := $n|Out.Text := $s");
    Proc("Sub Who ($o Number)", "Out.Text := $o.Name");
    struct TCase {
        const char* Text;
        const char* Trace;
    };
    const TCase cases[] = {
        {"Do Conv 2+3, 'x'", "5 x"},
        {"Do Conv 'x', 5", "0 "},          // a text gives a Number 0; a number gives a String its text output
        {"Do Conv 5", "5 "},               // missing arguments stay 0 and empty
        {"Do Conv 1, 'a', 'extra'", "1 a"},
        {"Do Conv", "0 "},
        {"Do Who Out", "Out"},             // an object turns a Number parameter into an Object one
        {"Do conv 7, 'case'", "7 case"},   // procedure names fold a..z
        {"Do Missing 1|Out.Text := 'on'", "on"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Run(c.Text), c.Trace) << c.Text;
    EXPECT_TRUE(Scene.UserFunctionResultList.empty());
}

TEST_F(InterpreterProcedures, FunctionsInFormulas)
{
    Proc("Function Twice ($n Number) : Number", "@Result := $n*2");
    Proc("Function Greet ($s String) : String", "@Result := 'hi ' + $s");
    // Fact calls itself before its own @Result is set, so nested calls must keep separate results:
    // 5 * 4 * 3 * 2 * 1 = 120.
    Proc("Function Fact ($n Number) : Number", "If $n <= 1|@Result := 1|Else|@Result := Fact($n-1)*$n|EndIf");
    Proc("Function Five : Number", "@Result := 5");
    Proc("Sub Noisy", "Out.Text := 'ran'");
    EXPECT_EQ(Run("Out.Value := Twice(4)"), "8");
    EXPECT_EQ(Run("Out.Value := 1+Twice(4)*2"), "18") << "the product after a call folds left to right";
    EXPECT_EQ(Run("Out.Value := Twice(Twice(2))+Five()"), "13");
    EXPECT_EQ(Run("Out.Text := Greet('bo')"), "hi bo");
    EXPECT_EQ(Run("Out.Value := Fact(5)"), "120");
    EXPECT_EQ(Run("Var $k Number|For $i = 1 to 3|$k := $k + Twice($i)|EndFor|Out.Value := $k"), "12");
    EXPECT_EQ(Run("Out.Value := Noisy()"), "0") << "a Sub is never called from a formula";
    EXPECT_TRUE(Scene.UserFunctionResultList.empty());

    // A Function called with Do sets its result without complaint; outside a call it is an error.
    EXPECT_EQ(Run("Do Five|Out.Text := 'ok'"), "ok");
    EXPECT_TRUE(Log.isEmpty());
    Run("@Result := 1");
    EXPECT_EQ(Log, QStringList{QStringLiteral("-1: \"Error Result\"")});

    // This switch is not part of the scene, so it is turned off right after the run and cannot
    // affect later tests.
    SetMacroDiagnostics(true);
    Log.clear();
    Run("Out.Value := Nowhere(1)");
    SetMacroDiagnostics(false);
    EXPECT_EQ(Log, QStringList{QStringLiteral("-1: \"There is no function with name \"Nowhere\"")});
}

TEST_F(InterpreterProcedures, RunawayRecursionEnds)
{
    Proc("Function Deep ($n Number) : Number", "@Result := Deep($n+1)+1");
    Proc("Sub Loop", "Do Loop");
    // Each level adds 1 to what the level below returns, and the call that is refused counts as 0.
    // The number therefore tells how many levels ran, which has to stay within MaxMacroRunDepth.
    const std::string deep = Run("Out.Value := Deep(0)");
    EXPECT_GT(std::stod(deep), 10);
    EXPECT_LE(std::stod(deep), MaxMacroRunDepth);
    EXPECT_EQ(Run("Do Loop|Out.Text := 'back'"), "back");
    EXPECT_TRUE(Scene.UserFunctionResultList.empty());
}

TEST_F(InterpreterProcedures, WhatABodySees)
{
    Proc("Sub Peek", "Out.Value := $x|Out.Value := $g|Out.Text := THIS.Name|$made := 1");
    Scene.GlobalVarList->AddVar(QStringLiteral("$g"), vkNumber, 9, QString(), nullptr);
    TProbe* caller = Add("Caller");
    // In the body $x is unknown and reads 0, $g comes from the scene as 9, and THIS is the object
    // the caller ran for. Back in the caller $made is unknown, hence the last 0.
    EXPECT_EQ(Run("Var $x Number|$x := 3|Do Peek|Out.Value := $made", caller), "0 9 Caller 0");
    EXPECT_EQ(Log.size(), 2) << "the caller's $x and the body's $made are not seen";
}

TEST_F(InterpreterProcedures, DoThreadRunsAtTheNextLogicStep)
{
    TProcedureInfo* later = Proc("Sub Later ($n Number)", "Out.Value := $n|Out.Value := THIS.XPos");
    TProbe* tmp = Add("Tmp");
    tmp->SetXPos(7);
    // The trace holds nothing from Later, so DoThread just queues the call. $a changes to 2
    // afterwards to tell an argument taken at the call from one read late.
    EXPECT_EQ(Run("$a := 1|DoThread Later $a|$a := 2|Out.Text := 'caller'", tmp), "caller");
    EXPECT_EQ(QueuedThreadProcedureCount(&Scene), 1);
    Trace().clear();
    RunQueuedThreadProcedures(&Scene);
    EXPECT_EQ(Joined(), "1 7") << "arguments are the caller's at the time of the call";
    EXPECT_EQ(QueuedThreadProcedureCount(&Scene), 0);

    // An object that left the scene meanwhile: the call runs without THIS.
    Run("DoThread Later 2", tmp);
    // Extract moves the ownership to gone, so the object still exists but is no longer in the
    // scene. THIS.XPos then reads 0 instead of 7.
    std::unique_ptr<TXQObjBase> gone = Scene.ObjectList()->Extract(tmp);
    Trace().clear();
    RunQueuedThreadProcedures(&Scene);
    EXPECT_EQ(Joined(), "2 0");

    // A procedure deleted meanwhile: the call is dropped.
    Run("DoThread Later 3");
    Scene.ProcList->DeleteProc(later);
    Trace().clear();
    RunQueuedThreadProcedures(&Scene);
    EXPECT_EQ(Joined(), "");
    EXPECT_EQ(QueuedThreadProcedureCount(&Scene), 0);

    // A call queued by a queued call waits for the step after.
    Proc("Sub Again", "Out.Text := 'again'|DoThread Again");
    Run("DoThread Again");
    Trace().clear();
    RunQueuedThreadProcedures(&Scene);
    RunQueuedThreadProcedures(&Scene);
    EXPECT_EQ(Joined(), "again again");
    EXPECT_EQ(QueuedThreadProcedureCount(&Scene), 1);
    // Again queues itself whenever it runs, so running the queue would not empty it; dropping the
    // calls does.
    ForgetQueuedThreadProcedures(&Scene);
    EXPECT_EQ(QueuedThreadProcedureCount(&Scene), 0);
}

TEST_F(InterpreterProcedures, TheLogicStepRunsQueuedProceduresAndEmptyDropsThem)
{
    Proc("Sub Later ($n Number)", "Out.Value := $n");
    Scene.SetSceneReady(true);
    Run("DoThread Later 5");
    Trace().clear();
    // The queue is not run directly here: the scene's logic step has to do it.
    Scene.DoAction(nullptr);
    EXPECT_EQ(Joined(), "5");
    EXPECT_EQ(QueuedThreadProcedureCount(&Scene), 0);

    Run("DoThread Later 6");
    EXPECT_EQ(QueuedThreadProcedureCount(&Scene), 1);
    Scene.Empty();
    EXPECT_EQ(QueuedThreadProcedureCount(&Scene), 0);
}

TEST_F(InterpreterProcedures, AQueuedProcedureWaitsThroughTheFrames)
{
    Proc("Sub Walk", "While Ball.XPos < 3|ProcessLoop|EndWhile|Out.Text := 'done'");
    TProbe* ball = Add("Ball");
    // The frames a waiting procedure runs come back to the logic step, which must not start it again.
    Player.Frame = [this, ball]() {
        ball->SetXPos(ball->XPos() + 1);
        // This comes while Walk is still waiting inside the outer call. If it started Walk again,
        // the trace would hold more than one "done".
        RunQueuedThreadProcedures(&Scene);
    };
    Run("DoThread Walk");
    Trace().clear();
    RunQueuedThreadProcedures(&Scene);
    EXPECT_EQ(Joined(), "done");
    EXPECT_EQ(Player.Calls, 3);
}
