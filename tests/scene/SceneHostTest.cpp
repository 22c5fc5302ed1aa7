// The scene's host channel: app data and texts with the values the app macro answers, queries and
// buffers with and without a handler, scene tasks by scene kind, the events scripts raise, the
// engine cursor hooks, and the handle numbers of the script handle table.
#include "SceneTestKinds.h"

#include "scripting/Macros.h"

#include <gtest/gtest.h>

using namespace pimoli;
using namespace scenetest;

namespace {

// Gives each test its own scene that is ready and has an app macro, the two conditions without
// which app data is dropped. The hook installed on the scene writes to the members below, so a
// test reads Seen after a call and sets Answer before one.
class SceneHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The macro only has to exist; the tests look at what the hook records when it runs, not
        // at its text.
        Scene.macroOnApp = ParseMacroText(QStringLiteral("Show A"));
        Scene.SetSceneReady(true);
        // Stands in for the app macro: records what it sees and answers as a script would.
        Scene.OnMacroRun = [this](TObject*, TMacroList*, TXQObjBase* Obj, uint8_t Style) {
            // The fields are style, first value, second value, text and object name. An empty text
            // still leaves its separators, so data 5 and 7 without an object give "34 5 7  -" with
            // two spaces.
            Seen.push_back(QStringLiteral("%1 %2 %3 %4 %5")
                               .arg(Style)
                               .arg(Scene.EventValue1())
                               .arg(Scene.EventValue2())
                               .arg(Scene.EventString())
                               .arg(Obj ? Obj->ObjName() : QStringLiteral("-")));
            // With no Answer the second event value stays as the scene set it, which is how
            // SetAppDataEx(5, 7) comes back as 7.
            if (Answer) Scene.SetEventValue2(*Answer);
        };
    }

    TXQScene Scene;
    std::vector<QString> Seen;
    // Empty stands for a macro that leaves the value alone, which differs from one that answers 0.
    std::optional<double> Answer;
};

} // namespace

TEST_F(SceneHost, AppDataReachesTheAppMacro)
{
    EXPECT_EQ(Scene.SetAppDataEx(5, 7), 7) << "a macro that leaves $ApplicationValue alone answers the value";
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0], QStringLiteral("34 5 7  -"));
    struct Case {
        double answer;
        int result;
    };
    // The answer is rounded, with halves going to the even neighbour: 42.5 gives 42 but 43.5 gives
    // 44. One too large for an int, such as 1e12, is held at INT32_MAX.
    for (const Case& c : {Case{42.5, 42}, Case{43.5, 44}, Case{-1.2, -1}, Case{1e12, INT32_MAX}}) {
        Answer = c.answer;
        EXPECT_EQ(Scene.SetAppDataEx(1, 2), c.result) << c.answer;
    }
    Answer.reset();
    Scene.SetAppString(3, QStringLiteral("text"));
    EXPECT_EQ(Seen.back(), QStringLiteral("34 3 0 text -")) << "a text carries 0 as its value";
    Scene.SetAppData(8, 9);
    EXPECT_EQ(Seen.back(), QStringLiteral("34 8 9  -")) << "and data an empty text";

    // SetAppString and SetAppData return nothing to check, so an unchanged run count at the end is
    // what shows their calls were dropped.
    const size_t runs = Seen.size();
    Scene.SetSceneReady(false);
    EXPECT_EQ(Scene.SetAppDataEx(5, 7), 0) << "a scene that is not ready drops app data";
    Scene.SetAppString(1, QStringLiteral("x"));
    // Ready again before the macro goes, so that the missing macro is the only reason left for the
    // drop.
    Scene.SetSceneReady(true);
    Scene.macroOnApp.reset();
    EXPECT_EQ(Scene.SetAppDataEx(5, 7), 0) << "as does one without an app macro";
    Scene.SetAppData(5, 7);
    EXPECT_EQ(Seen.size(), runs);
}

TEST_F(SceneHost, QueriesAndBuffers)
{
    EXPECT_EQ(Scene.QueryValue(QStringLiteral("ShowApp")), 0.0f);
    EXPECT_EQ(Scene.QueryString(QStringLiteral("Username")), QString());
    Scene.OnQueryValue = [](TObject*, const QString& ID, float& Value) { Value = ID == QLatin1String("ShowApp") ? 1 : 0; };
    Scene.OnQueryString = [](TObject*, const QString& ID, QString& Value) { Value = ID + QStringLiteral("!"); };
    EXPECT_EQ(Scene.QueryValue(QStringLiteral("ShowApp")), 1.0f);
    EXPECT_EQ(Scene.QueryString(QStringLiteral("Username")), QStringLiteral("Username!"));

    EXPECT_EQ(Scene.RequireBuffer(1, 2), 0) << "no handler";
    // Starts out null, which QByteArray keeps apart from empty: null means no buffer and gives 0,
    // while QByteArray("") has size 0 and still gets a handle.
    QByteArray next;
    std::vector<std::pair<int, int>> asked;
    Scene.OnRequireBuffer = [&](TObject*, int ID, int Data, QByteArray& Buffer) {
        asked.emplace_back(ID, Data);
        Buffer = next;
    };
    EXPECT_EQ(Scene.RequireBuffer(1, 2), 0) << "a handler that hands back none";
    next = QByteArray("abc");
    EXPECT_EQ(Scene.RequireBuffer(3, 4), 1);
    next = QByteArray("");
    EXPECT_EQ(Scene.RequireBuffer(5, 6), 2) << "an empty buffer is still a buffer";
    // The very first call is absent because no handler was set then. The null answer to {1, 2} is
    // listed but used up no number, so "abc" got handle 1.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 2}, {3, 4}, {5, 6}}));
    ASSERT_NE(Scene.ObjectManager()->GetData(1), nullptr);
    EXPECT_EQ(Scene.ObjectManager()->GetData(1)->Bytes(), QByteArray("abc"));
    EXPECT_EQ(Scene.ObjectManager()->GetData(2)->Size(), 0u);
    Scene.ResetSceneState();
    EXPECT_EQ(Scene.ObjectManager()->Count(), 0) << "handles end with the play state";
}

TEST_F(SceneHost, SceneTasksByKindOfScene)
{
    std::vector<QString> raised;
    auto record = [&raised](TObject*, int TaskID, double P1, double P2, const QString& S) {
        raised.push_back(QStringLiteral("%1:%2:%3:%4").arg(TaskID).arg(P1).arg(P2).arg(S));
    };
    for (int task = 1; task <= 9; ++task) Scene.RaiseSceneTask(task, 1, 2, QStringLiteral("s"));
    EXPECT_TRUE(raised.empty()) << "nothing without a handler";
    Scene.OnSceneTask = record;
    // The first parameter is ten times the task, so each entry shows which call it came from; the
    // last must read 9:90.
    for (int task = 1; task <= 9; ++task) Scene.RaiseSceneTask(task, task * 10, 0.5, QStringLiteral("Next"));
    ASSERT_EQ(raised.size(), 9u);
    EXPECT_EQ(raised[0], QStringLiteral("1:10:0.5:Next"));
    EXPECT_EQ(raised[8], QStringLiteral("9:90:0.5:Next"));

    TXQScene sub;
    sub.ThisIsSubScene = true;
    sub.OnSceneTask = record;
    raised.clear();
    for (int task = 1; task <= 9; ++task) sub.RaiseSceneTask(task, 0, 0, QString());
    // Six entries starting with task 4, from a loop that ends at 9, mean that tasks 1 to 3 are the
    // ones held back.
    ASSERT_EQ(raised.size(), 6u) << "a sub scene neither loads scenes nor closes the sub scene";
    EXPECT_TRUE(raised[0].startsWith(QStringLiteral("4:")));
}

TEST_F(SceneHost, EventsScriptsRaise)
{
    TRecorder* obj = Add(Scene, "Obj");
    QStringList got;
    Scene.RaiseUserEvent(obj, 1, 2); // no handlers: nothing
    Scene.OnUserEvent = [&got](TObject*, TXQObjBase* O, int A, int B) { got << QStringLiteral("user %1 %2 %3").arg(O->ObjName()).arg(A).arg(B); };
    Scene.OnStringEvent = [&got](TObject*, TXQObjBase* O, int A, const QString& T) { got << QStringLiteral("string %1 %2 %3").arg(O->ObjName()).arg(A).arg(T); };
    Scene.OnError = [&got, this](TObject* S, int Code, const QString& Msg) {
        // The first number is the sender check, printed as 1 when the scene passes itself.
        got << QStringLiteral("error %1 %2 %3").arg(S == &Scene).arg(Code).arg(Msg);
    };
    Scene.OnLog = [&got](TObject*, const QString& Msg) { got << QStringLiteral("log ") + Msg; };
    Scene.OnFocusedObjMoved = [&got](TObject*) { got << QStringLiteral("moved"); };
    Scene.RaiseUserEvent(obj, 101, 1);
    Scene.RaiseStringEvent(obj, 100, QStringLiteral("Lan"));
    Scene.RaiseError(7, QStringLiteral("oops"));
    Scene.Log(QStringLiteral("3: \"hi\""));
    Scene.NotifyFocusedObjMoved();
    // All handlers append to one list, so this also checks that each event arrives in the order
    // raised.
    EXPECT_EQ(got, (QStringList{QStringLiteral("user Obj 101 1"), QStringLiteral("string Obj 100 Lan"),
                                QStringLiteral("error 1 7 oops"), QStringLiteral("log 3: \"hi\""), QStringLiteral("moved")}));
}

TEST_F(SceneHost, CursorHooks)
{
    EXPECT_EQ(Scene.CursorCount(), 2) << "without hooks";
    EXPECT_TRUE(Scene.CursorVisible());
    EXPECT_EQ(Scene.AddCursor(0, 1, 1, 0, 0), -1) << "no picture";
    // This becomes picture 0, the index the calls below use; from here on only the missing hook
    // makes AddCursor fail.
    Scene.AddDib(Picture(8, 8), QString());
    EXPECT_EQ(Scene.AddCursor(0, 1, 1, 0, 0), -1) << "a picture but no hook";

    std::vector<QString> calls;
    Scene.OnCRSCount = [](TObject*, int& Count) { Count = 5; };
    // Leaves the value untouched, so the false it was handed becomes the scene's answer, in
    // contrast to the true given without a hook.
    Scene.OnCRSVisible = [](TObject*, bool& Visible) { EXPECT_FALSE(Visible); };
    Scene.OnCRSAdd = [&calls](TObject*, TDibObject* Dib, int Frames, int Speed, int X, int Y, int& ID) {
        calls.push_back(QStringLiteral("add %1 %2 %3 %4 %5").arg(Dib->Width()).arg(Frames).arg(Speed).arg(X).arg(Y));
        ID = 3;
    };
    Scene.OnCRSReplace = [&calls](TObject*, int ID, TDibObject*, int, int, int, int) { calls.push_back(QStringLiteral("replace %1").arg(ID)); };
    Scene.OnCRSShow = [&calls](TObject*, bool Visible) { calls.push_back(QStringLiteral("show %1").arg(Visible)); };
    Scene.OnCRSReset = [&calls](TObject*) { calls.push_back(QStringLiteral("reset")); };
    EXPECT_EQ(Scene.CursorCount(), 5);
    EXPECT_FALSE(Scene.CursorVisible()) << "the hook's answer starts as false";
    EXPECT_EQ(Scene.AddCursor(5, 1, 1, 0, 0), -1) << "a picture outside the library raises nothing";
    EXPECT_EQ(Scene.AddCursor(0, 4, 2, 1, 2), 3);
    // Picture 9 is not in the library, so only the next call reaches the hook and the log holds a
    // single "replace 3".
    Scene.ReplaceCursor(3, 9, 1, 1, 0, 0);
    Scene.ReplaceCursor(3, 0, 1, 1, 0, 0);
    Scene.OnOffCursor(true);
    Scene.ResetCursor();
    // While designing, a reset raises nothing, hence one "reset" in the log for two calls.
    Scene.Designing = true;
    Scene.ResetCursor();
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("add 8 4 2 1 2"), QStringLiteral("replace 3"),
                                           QStringLiteral("show 1"), QStringLiteral("reset")}));
}

// The search for a free number starts one above the count of handles held and goes upwards, so a
// freed low number can stay unused while others are held.
TEST(SceneHandles, NumbersComeBackOnlyWhenTheCountFallsToThem)
{
    TXQObjectManager m;
    EXPECT_EQ(m.AddDataFromBuffer(QByteArray("a")), 1);
    EXPECT_EQ(m.AddDataFromBuffer(QByteArray("b")), 2);
    EXPECT_EQ(m.AddDataFromBuffer(QByteArray("c")), 3);
    m.FreeData(1);
    EXPECT_EQ(m.GetData(1), nullptr);
    EXPECT_EQ(m.AddDataFromBuffer(QByteArray("d")), 4) << "handles 2 and 3 held: the search starts at 3";
    m.FreeData(4);
    m.FreeData(3);
    // Only handle 2 is left, so the search starts at 2, finds it held and takes 3. Number 1 is
    // free but lies below the start.
    EXPECT_EQ(m.AddDataFromBuffer(QByteArray("e")), 3);
    EXPECT_EQ(m.GetData(3)->Bytes(), QByteArray("e"));
    EXPECT_EQ(m.AddDataFromBuffer(QByteArray()), 0) << "no block, no handle";
    m.Add(std::make_unique<TObject>());
    EXPECT_EQ(m.GetData(4), nullptr) << "a handle of another kind is no data block";
    // FreeData passes over a handle that is not a data block, so 2, 3 and 4 remain and the count
    // stays 3.
    m.FreeData(4);
    EXPECT_EQ(m.Count(), 3);
    m.Clear();
    // Clearing brings the count to 0, so numbering starts at 1 again.
    EXPECT_EQ(m.AddDataFromBuffer(QByteArray("f")), 1);
    EXPECT_EQ(m.GetObjects(0), nullptr);
    EXPECT_EQ(m.GetObjects(-3), nullptr);
}
