// Script variables and user procedures: lookup and scopes, value conversions, object references
// that die with their object, declarations and the procedure record.
#include "scripting/Variables.h"

#include "core/GeneralTypes.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace pimoli {
namespace {

// Takes a UTF-16 literal and reads up to its closing zero, so a name such as Điểm arrives as the
// same code units whatever byte encoding the narrow literals use.
QString Q(const char16_t* Text) { return QString::fromUtf16(Text); }

// ---------------------------------------------------------------------------------------------
// Variable lists

TEST(VariableList, AddVarKeepsExactlyWhatItIsGiven)
{
    // AddVar is the raw append: it checks neither the name nor duplicates, so two items called
    // "Plain" live side by side at indexes 0 and 1 in the order they were added.
    TVariableList list;
    TObject obj;
    TVariableItem* a = list.AddVar("Plain", vkNumber, 1.5, "t", &obj);
    TVariableItem* b = list.AddVar("Plain", vkString, 0, "second", nullptr);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(0), a);
    EXPECT_EQ(list.GetItem(1), b);
    EXPECT_EQ(a->Name, "Plain");   // no "$" added
    EXPECT_EQ(a->VarType, vkNumber);
    EXPECT_EQ(a->Value, 1.5);
    EXPECT_EQ(a->StValue, "t");
    EXPECT_EQ(a->ObjValue, &obj);
    // An index outside the list yields null at both ends, so callers may probe with -1 or Count()
    // without checking first.
    EXPECT_EQ(list.GetItem(2), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);

    // A default item has type 0, which is none of the declared types Number, String and Object.
    // Nothing may rely on a fresh item already being a Number.
    TVariableItem fresh;
    EXPECT_TRUE(fresh.Name.isEmpty());
    EXPECT_EQ(fresh.VarType, 0);
    EXPECT_EQ(fresh.Value, 0);
    EXPECT_TRUE(fresh.StValue.isEmpty());
    EXPECT_EQ(fresh.ObjValue, nullptr);
}

// Lookup puts a "$" before a name that lacks one and then compares whole names with a..z folded.
// AddVar does no such thing, so an item stored without its "$" can be seen by index but not by
// name.
TEST(VariableList, GetVarFoldsAsciiLettersAndAddsTheDollar)
{
    TVariableList list;
    list.AddVar("$Score", vkNumber, 1, {}, nullptr);
    list.AddVar("$score", vkNumber, 2, {}, nullptr);   // same name: the first one wins
    list.AddVar(Q(u"$Điểm"), vkNumber, 3, {}, nullptr);
    list.AddVar("NoDollar", vkNumber, 4, {}, nullptr);
    struct TCase {
        QString Name;
        double Found;   // value of the variable found, -1 none
    };
    // "score" is looked up as "$score", which equals the stored "$Score" after folding; that item
    // comes first in the list, so the answer is 1 and not the 2 of its twin. Prefixes and longer
    // names do not match.
    const TCase cases[] = {
        {"$Score", 1}, {"$SCORE", 1}, {"score", 1}, {"sCoRe", 1},
        {Q(u"$Điểm"), 3}, {Q(u"điểm"), -1},   // only a..z fold
        {Q(u"$ĐIỂM"), -1},
        {"NoDollar", -1},                     // looked up as "$NoDollar"
        {"$Scor", -1}, {"$Scores", -1}, {"", -1}, {"$", -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        TVariableItem* v = list.GetVar(c.Name);
        if (c.Found < 0) EXPECT_EQ(v, nullptr);
        else {
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->Value, c.Found);
        }
    }
    // Emptying the list ends its items, so pointers obtained from GetVar or AddVar must not be
    // used after this call.
    list.FreeAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetVar(u"$Score"), nullptr);
}

// Covers the two ways Declare treats an existing name, then the order in which FindVariable walks
// the three lists: local, scene, application.
TEST(VariableList, DeclarationsAndScopes)
{
    TVariableList local, scene, app;
    // Var appends even when the name exists; the first stays the one found.
    TVariableItem* first = local.Declare("$i", vkNumber);
    first->Value = 7;
    ASSERT_NE(local.Declare("$I", vkString), nullptr);
    EXPECT_EQ(local.Count(), 2);
    EXPECT_EQ(local.GetVar(u"$i"), first);
    // AppVar: a second line of the same name leaves one variable.
    ASSERT_NE(app.Declare("$Level", vkNumber, true), nullptr);
    // With the third argument true, a name already present is refused with null, even in other
    // letter case. The existing variable keeps its type: $Level stays a Number although this line
    // asks for a String.
    EXPECT_EQ(app.Declare("$LEVEL", vkString, true), nullptr);
    EXPECT_EQ(app.Count(), 1);
    EXPECT_EQ(app.GetItem(0)->VarType, vkNumber);
    // A name that trims to nothing declares nothing.
    EXPECT_EQ(local.Declare(QString(" \t\x01"), vkNumber), nullptr);
    EXPECT_EQ(local.Count(), 2);

    // $Name goes into all three lists with a different text each, so the text found tells which
    // list answered. $Only exists in the application list alone and shows the search falling
    // through the other two.
    scene.AddVar("$Level", vkNumber, 2, {}, nullptr);
    scene.AddVar("$Name", vkString, 0, "scene", nullptr);
    app.AddVar("$Name", vkString, 0, "app", nullptr);
    app.AddVar("$Only", vkString, 0, "app only", nullptr);
    local.AddVar("$Name", vkString, 0, "local", nullptr);
    struct TCase {
        const char* Name;
        const TVariableList* Local;
        const TVariableList* Scene;
        const char* Text;   // StValue of the variable found; null none
    };
    const TCase cases[] = {
        {"$name", &local, &scene, "local"},
        {"$name", nullptr, &scene, "scene"},
        {"$name", nullptr, nullptr, "app"},
        {"$only", &local, &scene, "app only"},
        {"$missing", &local, &scene, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A null list is skipped instead of ending the search, so the same call serves a place
        // that has no local variables or no scene.
        TVariableItem* v = FindVariable(QString(c.Name), c.Local, c.Scene, &app);
        if (!c.Text) EXPECT_EQ(v, nullptr);
        else {
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->StValue, c.Text);
        }
    }
    EXPECT_EQ(FindVariable(u"$Level", &local, &scene, &app)->Value, 2);   // scene before app
    EXPECT_EQ(FindVariable(u"$x", nullptr, nullptr, nullptr), nullptr);
}

// Assign replaces the whole content: the earlier $old is gone afterwards, and a null source leaves
// the list empty.
TEST(VariableList, AssignCopiesEveryField)
{
    TObject obj;
    TVariableList source, copy;
    source.AddVar("$a", vkObject, 9, "x", &obj);
    source.AddVar("$b", vkString, 0, "y", nullptr);
    copy.AddVar("$old", vkNumber, 1, {}, nullptr);
    copy.Assign(&source);
    ASSERT_EQ(copy.Count(), 2);
    // The items are new, but ObjValue is the same pointer in both lists. The object stands on the
    // stack here, so a variable refers to its object without owning it and a copied list must not
    // free it.
    EXPECT_NE(copy.GetItem(0), source.GetItem(0));
    EXPECT_EQ(copy.GetItem(0)->Name, "$a");
    EXPECT_EQ(copy.GetItem(0)->VarType, vkObject);
    EXPECT_EQ(copy.GetItem(0)->Value, 9);
    EXPECT_EQ(copy.GetItem(0)->StValue, "x");
    EXPECT_EQ(copy.GetItem(0)->ObjValue, &obj);
    EXPECT_EQ(copy.GetVar(u"$old"), nullptr);
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Kinds and conversions

TEST(VariableKinds, TypeWordsAndKinds)
{
    const std::pair<const char*, uint8_t> words[] = {
        {"Number", vkNumber}, {"number", vkNumber}, {"STRING", vkString}, {"Object", vkObject},
        {"Date", 0}, {"Boolean", 0}, {"", 0}, {" Number", 0},
    };
    // The word is compared whole, without regard to letter case and without trimming: " Number"
    // with its leading blank gives 0. Blanks have to be removed before the word is handed over.
    for (auto [word, type] : words) EXPECT_EQ(VarTypeFromWord(QString(word)), type) << word;

    // A Set on a missing variable creates it from the kind its expression yielded.
    const std::pair<uint8_t, uint8_t> kinds[] = {
        {vkNone, vkNumber}, {vkNumber, vkNumber}, {vkString, vkString}, {vkDate, vkNumber},
        {vkBoolean, vkNumber}, {vkObject, vkObject},
    };
    // Dates, booleans and an expression without a value all fall back to Number; only text and
    // objects keep a type of their own. The cast to int makes the failure message show the kind as
    // a number, since a uint8_t would print as a character.
    for (auto [kind, type] : kinds) EXPECT_EQ(VarTypeOfKind(kind), type) << int(kind);
}

// The expected content of one variable after an assignment, shared by the two conversion tables
// below.
struct TValueState {
    uint8_t VarType;
    // Because -1 is a marker here, a row cannot use it as an ordinary expected number.
    double Value;  // -1: the number standing for the test's object
    const char* Text;
    bool HasObj;   // ObjValue is the test's object
};

// Compares all four fields, so a conversion that changes a field it should leave alone fails as
// well as one that stores the wrong value.
void ExpectState(const TVariableItem& V, const TValueState& S, TObject* Obj)
{
    EXPECT_EQ(V.VarType, S.VarType);
    // The number that stands for an object comes from ObjectReference and depends on the object,
    // so it is worked out here instead of being written into the tables.
    if (S.Value == -1) EXPECT_EQ(V.Value, ObjectReference(Obj));
    else EXPECT_EQ(V.Value, S.Value);
    EXPECT_EQ(V.StValue, S.Text);
    EXPECT_EQ(V.ObjValue, S.HasObj ? Obj : nullptr);
}

// AssignValue decides by the type the variable has, not by the kind of the value. A Number is the
// exception: given an object it becomes an Object variable.
TEST(VariableKinds, AssignValueByVariableType)
{
    TObject obj;
    struct TCase {
        const char* What;
        uint8_t VarType;
        double Number;
        const char* Text;
        bool WithObj;
        TValueState After;   // from value 1, text "old", no object
    };
    // Every row starts from 1 and "old", which makes untouched fields visible. A Number that turns
    // Object keeps the 5 it was passed, while a variable that was already Object ignores the 5 and
    // stores the object's reference number, or 0 when no object is given.
    const TCase cases[] = {
        {"number takes the number", vkNumber, 5, "t", false, {vkNumber, 5, "old", false}},
        {"number given an object turns Object", vkNumber, 5, "", true, {vkObject, 5, "old", true}},
        {"string takes the text", vkString, 5, "new", false, {vkString, 1, "new", false}},
        {"string ignores an object", vkString, 5, "new", true, {vkString, 1, "new", false}},
        {"object takes the object and its number", vkObject, 5, "t", true, {vkObject, -1, "old", true}},
        {"object given none holds none", vkObject, 5, "t", false, {vkObject, 0, "old", false}},
        {"boolean takes nothing", vkBoolean, 5, "t", true, {vkBoolean, 1, "old", false}},
        {"untyped takes nothing", 0, 5, "t", true, {0, 1, "old", false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TVariableItem v("$v", c.VarType, 1, "old", nullptr);
        v.AssignValue(c.Number, c.Text, c.WithObj ? &obj : nullptr);
        ExpectState(v, c.After, &obj);
    }
}

// AssignArgument, unlike AssignValue, is told the kind of the incoming value and converts from
// that kind to the parameter's type. Combinations with no conversion leave the parameter at 0,
// empty text and no object.
TEST(VariableKinds, ProcedureArgumentConversions)
{
    TObject obj;
    struct TCase {
        const char* What;
        uint8_t ParamType;
        uint8_t Kind;
        TValueState After;   // the argument is number 4, text "arg", the object when Kind 6
    };
    // A number passed to a String parameter gives "arg" and not "4": the text comes from the
    // caller and is not formatted from the number. An object passed to a Number parameter turns it
    // into Object and stores the reference number, whereas AssignValue keeps the number it was
    // given.
    const TCase cases[] = {
        {"number to Number", vkNumber, vkNumber, {vkNumber, 4, "", false}},
        {"number to String: its text", vkString, vkNumber, {vkString, 0, "arg", false}},
        {"number to Boolean", vkBoolean, vkNumber, {vkBoolean, 4, "", false}},
        {"number to Object", vkObject, vkNumber, {vkObject, 0, "", false}},
        {"text to Number gives 0", vkNumber, vkString, {vkNumber, 0, "", false}},
        {"text to String", vkString, vkString, {vkString, 0, "arg", false}},
        {"text to Boolean gives 0", vkBoolean, vkString, {vkBoolean, 0, "", false}},
        {"text to Object", vkObject, vkString, {vkObject, 0, "", false}},
        {"object to Number turns Object", vkNumber, vkObject, {vkObject, -1, "", true}},
        {"object to String", vkString, vkObject, {vkString, 0, "", false}},
        {"object to Boolean", vkBoolean, vkObject, {vkBoolean, 0, "", false}},
        {"object to Object", vkObject, vkObject, {vkObject, -1, "", true}},
        {"date leaves Number", vkNumber, vkDate, {vkNumber, 0, "", false}},
        {"boolean leaves Number", vkNumber, vkBoolean, {vkNumber, 0, "", false}},
        {"nothing leaves String", vkString, vkNone, {vkString, 0, "", false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TVariableItem p("$p", c.ParamType, 0, {}, nullptr);
        // The number 4 and the text "arg" are passed in every row, so a row that ends with 0 or an
        // empty text shows that the conversion dropped them.
        p.AssignArgument(c.Kind, 4, "arg", c.Kind == vkObject ? &obj : nullptr);
        ExpectState(p, c.After, &obj);
    }
}

// ---------------------------------------------------------------------------------------------
// Object references

TEST(VariableObjects, ARemovedObjectReadsAsNoObject)
{
    // The same object is held by a scene list, a list on the heap and the parameters of a
    // procedure. ForgetObjectInVariables receives none of these lists, so it must find every
    // living one by itself.
    TObject gone, kept;
    TVariableList scene;
    auto app = std::make_unique<TVariableList>();
    TVariableItem* o = scene.AddVar("$o", vkObject, ObjectReference(&gone), {}, &gone);
    TVariableItem* n = scene.AddVar("$n", vkNumber, 12, {}, &gone);
    TVariableItem* k = scene.AddVar("$k", vkObject, ObjectReference(&kept), {}, &kept);
    TVariableItem* a = app->AddVar("$a", vkObject, ObjectReference(&gone), {}, &gone);
    TProcedureInfo proc;
    TVariableItem* p = proc.piParams->AddVar("$p", vkObject, ObjectReference(&gone), {}, &gone);
    {
        TVariableList dead;   // a list that has ended must not be reached
        // This list ends with the block while its item still names the object. Had it stayed known
        // to the walk, the call below would touch memory that is no longer a list.
        dead.AddVar("$d", vkObject, 1, {}, &gone);
    }

    ForgetObjectInVariables(&gone);
    // An Object variable loses both the pointer and the number that stood for the object, so
    // neither field can name it afterwards. A variable of type Number loses only the pointer,
    // because its number is a value of its own.
    EXPECT_EQ(o->ObjValue, nullptr);
    EXPECT_EQ(o->Value, 0);
    EXPECT_EQ(n->ObjValue, nullptr);
    EXPECT_EQ(n->Value, 12);   // a Number keeps its number
    EXPECT_EQ(a->ObjValue, nullptr);
    EXPECT_EQ(p->ObjValue, nullptr);
    EXPECT_EQ(k->ObjValue, &kept);
    EXPECT_EQ(k->Value, ObjectReference(&kept));
    ForgetObjectInVariables(nullptr);   // nothing happens

    // The formula view of the variable sees the same.
    TFormulaVar var = scene.FindFormulaVar(u"$O");
    ASSERT_TRUE(var);
    // The view itself stays valid and its ObjValue still points at the variable's field; it is the
    // field that now holds null. A formula therefore has to test the pointer behind the view and
    // not the view alone.
    EXPECT_EQ(*var.ObjValue, nullptr);
}

TEST(VariableObjects, ManyObjectsAtOnce)
{
    TObject a, b, c;
    TVariableList list;
    list.AddVar("$a", vkObject, 1, {}, &a);
    list.AddVar("$b", vkObject, 1, {}, &b);
    list.AddVar("$c", vkObject, 1, {}, &c);
    // The removed objects are given in another order than the variables that hold them, and $b
    // lies between the two, so neither order nor position may decide what is cleared.
    TObject* removed[] = {&c, &a};
    ForgetObjectsInVariables(removed);
    EXPECT_EQ(list.GetVar(u"$a")->ObjValue, nullptr);
    EXPECT_EQ(list.GetVar(u"$b")->ObjValue, &b);
    EXPECT_EQ(list.GetVar(u"$c")->ObjValue, nullptr);
    // An empty set is a valid call and changes nothing.
    ForgetObjectsInVariables({});
}

// Lists made, filled, copied and emptied on other threads while objects are forgotten: run under
// ThreadSanitizer this shows that the walk and the changes share one lock.
TEST(VariableObjects, ListsChangeOnOtherThreadsWhileObjectsAreForgotten)
{
    // Only the addresses of these two objects matter. They, the kept lists and the counters are
    // declared before the threads and outlive them, because the workers refer to them until the
    // join.
    TObject obj, other;
    std::atomic<bool> stop{false};
    TVariableList kept[3];
    std::atomic<int> turns[3] = {0, 0, 0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t)
        workers.emplace_back([&, kept = &kept[t], turn = &turns[t]] {
            while (!stop) {
                // Each turn creates and destroys two lists, so lists appear and vanish while the
                // main thread walks them. The calls below cover the separate ways of changing a
                // list: AddVar, Declare, Add, Assign, ForgetObject and FreeAll.
                TVariableList locals;
                locals.AddVar("$o", vkObject, 1, {}, &obj);
                locals.Declare("$d", vkNumber);
                locals.Add(std::make_unique<TVariableItem>("$p", vkObject, 1, QString(), &other));
                TVariableList copy;
                copy.Assign(&locals);
                copy.ForgetObject(&other);
                copy.FreeAll();
                // A kept list lives through the whole test and grows by one item a turn. The cap
                // of 500 bounds the work of each walk on the main thread.
                if (kept->Count() < 500) kept->AddVar("$k", vkObject, 1, {}, &obj);
                // Counts a finished turn; the main thread reads the counter while this worker
                // runs, which is why it is atomic.
                ++*turn;
            }
        });
    TObject* many[] = {&other};
    // Until every worker has had its turns: the threads overlap whatever the machine's speed.
    auto allHadTurns = [&] { return std::all_of(std::begin(turns), std::end(turns), [](const auto& n) { return n >= 100; }); };
    // Runs at least 2000 rounds and goes on until each worker has 100 turns, so a thread that
    // starts late still overlaps with the walk.
    for (int i = 0; i < 2000 || !allHadTurns(); ++i) {
        ForgetObjectInVariables(&obj);
        ForgetObjectsInVariables(many);
    }
    // Workers look at this flag only between turns, so the join waits for the current turn to
    // finish. The lists are read below only after all workers have ended.
    stop = true;
    for (std::thread& w : workers) w.join();
    // A worker may have added an item naming the object after the loop's last round. This final
    // call, made when no one else changes the lists, is what lets the check below demand null
    // everywhere.
    ForgetObjectInVariables(&obj);
    for (const TVariableList& list : kept) {
        // Each worker had at least 100 turns and adds an item in every turn below the cap, so an
        // empty list here would mean the loop after it checked nothing.
        ASSERT_GT(list.Count(), 0);
        for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.GetItem(i)->ObjValue, nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// The formula language's view

TEST(VariableFormulas, FindFormulaVarPointsIntoTheVariable)
{
    // The view holds pointers into the item and no copies: writing 8 through it changes the
    // variable itself. It is therefore usable only as long as the item stays in its list.
    TVariableList list;
    TVariableItem* v = list.AddVar("$Count", vkNumber, 3, "s", nullptr);
    TFormulaVar var = list.FindFormulaVar(u"count");
    ASSERT_TRUE(var);
    EXPECT_EQ(var.VarType, &v->VarType);
    EXPECT_EQ(*var.Value, 3);
    *var.Value = 8;
    *var.StValue = "changed";
    EXPECT_EQ(v->Value, 8);
    EXPECT_EQ(v->StValue, "changed");
    // An unknown name gives a view that tests false, so the view has to be tested before its
    // pointers are followed.
    EXPECT_FALSE(list.FindFormulaVar(u"$other"));
}

TEST(VariableFormulas, FormulasReadLocalVariables)
{
    TVariableList list;
    list.AddVar("$a", vkNumber, 4, {}, nullptr);
    list.AddVar("$s", vkString, 0, "ab", nullptr);
    struct TCase {
        const char* Text;
        uint8_t Kind;
        double Number;
        const char* St;
    };
    // $A finds $a by folding and gives 4*2+1 = 9, so variables take part in arithmetic like
    // literals and the result keeps the kind Number.
    const TCase cases[] = {
        {"$a", vkNumber, 4, ""},
        {"$A*2+1", vkNumber, 9, ""},
        {"$s", vkString, 0, "ab"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        std::unique_ptr<TFormula> f = ParseFormula(QString(c.Text));
        ASSERT_NE(f, nullptr);
        double value = 0;
        QString st;
        TObject* obj = nullptr;
        // The adapter and the second argument are null: reading a local variable needs nothing but
        // the list passed here.
        EXPECT_EQ(EvaluateFormula(nullptr, nullptr, &list, f.get(), value, st, obj), c.Kind);
        if (c.Kind == vkNumber) EXPECT_DOUBLE_EQ(value, c.Number);
        else EXPECT_EQ(st, c.St);
    }
}

// ---------------------------------------------------------------------------------------------
// Procedures: declarations

struct TParam {
    const char* Name;
    uint8_t Type;
};

// The keyword and the type words match in any letter case, blanks around the parts are dropped,
// and the name keeps its own spelling.
TEST(Procedures, AcceptedDeclarations)
{
    struct TCase {
        QString Text;
        const char* Name;
        uint8_t ReturnType;
        std::vector<TParam> Params;
    };
    // The parameter "y STRING" is stored as "$y", since a missing "$" is added. One comma may
    // trail after the last parameter, and empty parentheses mean the same as none. A name may hold
    // inner blanks, as in "Two Words".
    const TCase cases[] = {
        {"Sub Start", "Start", 0, {}},
        {" \t sub   Start  \r\n", "Start", 0, {}},
        {"SUB Move ($x Number, y STRING)", "Move", 0, {{"$x", vkNumber}, {"$y", vkString}}},
        {"Sub Move($x number)", "Move", 0, {{"$x", vkNumber}}},
        {"Sub Empty()", "Empty", 0, {}},
        {"Sub Trail($a Number,)", "Trail", 0, {{"$a", vkNumber}}},
        {"Sub Spaced($a Number ,   $b String  )", "Spaced", 0, {{"$a", vkNumber}, {"$b", vkString}}},
        {"Sub Two Words", "Two Words", 0, {}},
        {"Function Sum($a Number, $b Number) : Number", "Sum", vkNumber, {{"$a", vkNumber}, {"$b", vkNumber}}},
        {"function Greet : string", "Greet", vkString, {}},
        {"FUNCTION Greet2($who String):STRING", "Greet2", vkString, {{"$who", vkString}}},
        {Q(u"Sub Đếm"), "", 0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        // Each row gets its own list because the names Start and Move occur twice in the table,
        // and a second one in the same list would be refused as a duplicate.
        TProcedureList list;
        TProcedureInfo* p = list.AddProcedure(c.Text);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(list.Count(), 1);
        if (*c.Name) EXPECT_EQ(p->piName, c.Name);
        else EXPECT_EQ(p->piName, Q(u"Đếm"));
        EXPECT_EQ(p->piReturnType, c.ReturnType);
        // Stops the test when the number differs, since the loop below takes items by index and
        // would otherwise follow null.
        ASSERT_EQ(p->ParamCount(), int(c.Params.size()));
        for (size_t i = 0; i < c.Params.size(); ++i) {
            EXPECT_EQ(p->piParams->GetItem(int(i))->Name, c.Params[i].Name);
            EXPECT_EQ(p->piParams->GetItem(int(i))->VarType, c.Params[i].Type);
        }
        // A declaration alone leaves the body null, which is a different state from a body with no
        // lines.
        EXPECT_EQ(p->piMacro, nullptr);
    }
}

// A refused text returns null and leaves the list as it was, so a caller can show the text again
// without undoing anything.
TEST(Procedures, RejectedDeclarations)
{
    // An empty piece is refused at the start and in the middle of the parameters; only the one
    // after a last comma is accepted, as the table of accepted declarations shows.
    const char* cases[] = {
        "Sub",                             // no blank
        "Proc Start",                      // neither sub nor function
        "Subroutine Start",
        "Function Sum($a Number)",         // a function needs ":"
        "Function Sum : Date",             // only Number or String results
        "Function Sum : ",
        "Sub Start : Number",              // ":" is no name character
        "Sub My_Proc",                     // "_"
        "Sub My.Proc",                     // "."
        "Sub A!", "Sub A#", "Sub A$", "Sub A&", "Sub A*", "Sub A+", "Sub A,", "Sub A-", "Sub A/",
        "Sub A;", "Sub A<", "Sub A>", "Sub A?", "Sub A@", "Sub A[", "Sub A]", "Sub A^", "Sub A{",
        "Sub A}",
        "Sub Start(",                      // "(" without a closing ")"
        "Sub Start($a Number",
        "Sub ($a Number)",                 // no name
        "Sub Start($a)",                   // no type
        "Sub Start($a Date)",
        "Sub Start($a Number, $b)",
        "Sub Start(, $a Number)",          // an empty piece
        "Sub Start($a Number,, $b String)",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        TProcedureList list;
        EXPECT_EQ(list.AddProcedure(QString(text)), nullptr);
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST(Procedures, NamesValidity)
{
    EXPECT_TRUE(IsValidProcedureName(u"Go"));
    // This check looks at the characters of a name only. In a declaration a "(" opens the
    // parameters, so passing here does not mean that the same characters would parse after "Sub".
    EXPECT_TRUE(IsValidProcedureName(u"Go 2 (x)"));   // blanks, digits and parentheses pass
    EXPECT_FALSE(IsValidProcedureName(u""));
    // Each character is added to the valid name "Go", so it alone can be the cause of the refusal.
    for (QChar c : QStringLiteral("!#$&*+,-./:;<>?@[]^_{}"))
        EXPECT_FALSE(IsValidProcedureName(QString("Go") + c)) << char(c.unicode());
}

// The name is compared without regard to letter case and across Sub and Function, so both kinds
// share one set of names within a list.
TEST(Procedures, ADuplicateNameIsReportedAndRejected)
{
    QStringList messages;
    SetMacroMessageHandler([&](const QString& Msg) { messages << Msg; });
    TProcedureList list;
    ASSERT_NE(list.AddProcedure("Sub Start"), nullptr);
    EXPECT_EQ(list.AddProcedure("Function START : Number"), nullptr);
    EXPECT_EQ(list.InsertProcedure("sub start", 0), nullptr);
    // MakeProcedure adds nothing to the list, yet it still checks the new name against it and
    // reports a clash like the two calls above.
    EXPECT_EQ(list.MakeProcedure("Sub sTaRt"), nullptr);
    EXPECT_EQ(list.Count(), 1);
    // One message for each of the three refused calls, in a list built from a count and a value.
    EXPECT_EQ(messages, QStringList(3, "The procedure name has existed!"));
    // A rejected text of another kind reports nothing.
    messages.clear();
    EXPECT_EQ(list.AddProcedure("Sub Bad_Name"), nullptr);
    EXPECT_TRUE(messages.isEmpty());
    // The handler refers to the local messages list, so it has to be removed before that list
    // ends.
    SetMacroMessageHandler({});
}

TEST(Procedures, MakeProcedureDoesNotAdd)
{
    TProcedureList list;
    // The list's names are consulted but the result belongs to the caller, who has to add it if it
    // is to be found there.
    std::unique_ptr<TProcedureInfo> p = list.MakeProcedure("Sub Alone");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOf(p.get()), -1);
}

TEST(Procedures, ListOperations)
{
    TProcedureList list;
    TProcedureInfo* a = list.AddProcedure("Sub A");
    TProcedureInfo* b = list.AddProcedure("Function B : Number");
    // The order grows from A, B to C, A, B, then C, A, B, D, then E, C, A, B, D: an index out of
    // range is moved to the nearer end instead of being refused.
    TProcedureInfo* c = list.InsertProcedure("Function C : String", 0);
    TProcedureInfo* d = list.InsertProcedure("Sub D", 99);   // beyond the end: appended
    TProcedureInfo* e = list.InsertProcedure("Sub E", -3);   // before the start: first
    ASSERT_TRUE(a && b && c && d && e);
    const std::vector<TProcedureInfo*> order{e, c, a, b, d};
    ASSERT_EQ(list.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.GetItem(i), order[size_t(i)]);
        EXPECT_EQ(list.IndexOf(order[size_t(i)]), i);
    }
    EXPECT_EQ(list.GetItem(5), nullptr);
    EXPECT_EQ(list.GetProc(u"a"), a);
    EXPECT_EQ(list.GetProc(u"b"), b);
    EXPECT_EQ(list.GetProc(u"Z"), nullptr);
    // GetFunc finds only procedures that return something, while GetProc above finds B although it
    // is a Function.
    EXPECT_EQ(list.GetFunc(u"c"), c);
    EXPECT_EQ(list.GetFunc(u"A"), nullptr);   // a Sub is no function

    TProcedureInfo stranger;
    // A procedure that is not in the list is ignored. This one stands on the stack, so freeing it
    // without looking it up would be a serious error.
    list.DeleteProc(&stranger);
    list.DeleteProc(nullptr);
    EXPECT_EQ(list.Count(), 5);
    // The list owns its procedures, so the pointer a must not be used after this line.
    list.DeleteProc(a);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.GetProc(u"A"), nullptr);
    list.FreeAll();
    EXPECT_EQ(list.Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Procedures: texts

TEST(Procedures, DeclarationTexts)
{
    struct TCase {
        const char* Declare;
        const char* Text;
        const char* Formatted;
    };
    const TCase cases[] = {
        {"sub go", "Sub go", "~MSub~m ~Bgo~b"},
        {"Sub go()", "Sub go", "~MSub~m ~Bgo~b"},
        {"sub Move($x number, y string)", "Sub Move ($x Number, $y String)",
         "~MSub~m ~BMove~b ($x ~INumber~i, $y ~IString~i)"},
        {"function F : number", "Function F : Number", "~MFunction~m ~BF~b : ~INumber~i"},
        {"Function G($s String) : String", "Function G ($s String) : String",
         "~MFunction~m ~BG~b ($s ~IString~i) : ~IString~i"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Declare);
        TProcedureList list;
        TProcedureInfo* p = list.AddProcedure(c.Declare);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Declaration(), c.Text);
        EXPECT_EQ(p->FormatDeclaration(), c.Formatted);
        // The declaration reads back as the same procedure.
        TProcedureList again;
        // Reading the produced text again must give the same text, so the declaration can be kept
        // as text and parsed later without drifting.
        TProcedureInfo* q = again.AddProcedure(p->Declaration());
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->Declaration(), p->Declaration());
    }
    // A stored parameter of another type shows as String.
    TProcedureInfo odd;
    odd.piName = "Odd";
    odd.piParams->AddVar("$b", vkBoolean, 0, {}, nullptr);
    // The fields are set directly because no declaration can produce these types. Any return type
    // other than 0 makes it a Function, and both odd types are written as String, so this text no
    // longer tells the stored type.
    odd.piReturnType = vkObject;
    EXPECT_EQ(odd.Declaration(), "Function Odd ($b String) : String");
}

TEST(Procedures, DecodeIndentsTheBody)
{
    TProcedureList list;
    TProcedureInfo* p = list.AddProcedure("Function Twice($n Number) : Number");
    ASSERT_NE(p, nullptr);
    // A procedure without a body still shows one line of three blanks between its first and last
    // line.
    EXPECT_EQ(p->Decode(0), "Function Twice ($n Number) : Number\r\n   \r\nEndFunction");
    std::unique_ptr<TMacroList> body = ParseMacroText("If $n>1\nShow Ball\nEndIf\n@Result:=$n*2");
    ASSERT_NE(body, nullptr);
    p->AssignMacro(body.get());
    // The body gets two blanks and the lines inside If two more. The argument 5 does not shift the
    // text: Decode(0) below indents its body by the same two blanks. Line ends become \r\n
    // whatever the source used.
    EXPECT_EQ(p->Decode(5),
              "Function Twice ($n Number) : Number\r\n"
              "  If $n > 1\r\n"
              "    Show Ball\r\n"
              "  EndIf\r\n"
              "  @Result := $n * 2\r\n"
              "EndFunction");
    TProcedureInfo* s = list.AddProcedure("Sub S");
    std::unique_ptr<TMacroList> one = ParseMacroText("Hide Ball");
    s->AssignMacro(one.get());
    EXPECT_EQ(s->Decode(0), "Sub S\r\n  Hide Ball\r\nEndSub");
}

// ---------------------------------------------------------------------------------------------
// Procedures: copies

TEST(Procedures, AssignParamsAndMacroCopy)
{
    TObject obj;
    TProcedureInfo p;
    TVariableList params;
    params.AddVar("$a", vkNumber, 3, "t", &obj);
    p.AssignParams(&params);
    ASSERT_EQ(p.ParamCount(), 1);
    // The procedure holds items of its own, so renaming the caller's parameter afterwards leaves
    // it unchanged. The object pointer is shared, as in TVariableList::Assign.
    EXPECT_NE(p.piParams->GetItem(0), params.GetItem(0));
    EXPECT_EQ(p.piParams->GetItem(0)->Value, 3);
    EXPECT_EQ(p.piParams->GetItem(0)->StValue, "t");
    EXPECT_EQ(p.piParams->GetItem(0)->ObjValue, &obj);
    params.GetItem(0)->Name = "$changed";
    EXPECT_EQ(p.piParams->GetItem(0)->Name, "$a");
    p.AssignParams(nullptr);
    // After a null source the parameter list itself is null and not just empty. ParamCount and
    // Declaration must cope with that, and code that reads piParams directly has to test it.
    EXPECT_EQ(p.piParams, nullptr);
    EXPECT_EQ(p.ParamCount(), 0);
    EXPECT_EQ(p.Declaration(), "Sub ");
    p.AssignParams(&params);   // made again
    EXPECT_EQ(p.ParamCount(), 1);

    std::unique_ptr<TMacroList> body = ParseMacroText("Show a\nHide b");
    p.AssignMacro(body.get());
    ASSERT_NE(p.piMacro, nullptr);
    EXPECT_EQ(p.piMacro->Count(), 2);
    EXPECT_NE(p.piMacro->GetItem(0), body->GetItem(0));
    body.reset();   // the copy stands alone
    EXPECT_EQ(p.piMacro->Decode(0), "Show a\r\nHide b");
    // An empty body is kept as a list with no lines, while a null one removes the body. The two
    // states stay distinct.
    TMacroList empty;
    p.AssignMacro(&empty);
    ASSERT_NE(p.piMacro, nullptr);
    EXPECT_EQ(p.piMacro->Count(), 0);
    p.AssignMacro(nullptr);
    EXPECT_EQ(p.piMacro, nullptr);
}

TEST(Procedures, NewCallParametersStartEmpty)
{
    TObject obj;
    TProcedureInfo p;
    // The declared parameter carries a number, a text and an object on purpose, so that a copy of
    // any of them into the call's variables would show.
    p.piParams->AddVar("$n", vkNumber, 5, "x", &obj);
    p.piParams->AddVar("$s", vkString, 1, "y", nullptr);
    // Each call gets a new list with the names and types only, so values from the declaration do
    // not leak into it. The caller owns the list.
    std::unique_ptr<TVariableList> locals = p.NewCallParameters();
    ASSERT_EQ(locals->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TVariableItem* v = locals->GetItem(i);
        EXPECT_EQ(v->Name, p.piParams->GetItem(i)->Name);
        EXPECT_EQ(v->VarType, p.piParams->GetItem(i)->VarType);
        EXPECT_EQ(v->Value, 0);
        EXPECT_TRUE(v->StValue.isEmpty());
        EXPECT_EQ(v->ObjValue, nullptr);
    }
    // Fewer arguments than parameters: the rest stay 0 or empty.
    locals->GetItem(0)->AssignArgument(vkNumber, 9, "9", nullptr);
    EXPECT_EQ(locals->GetVar(u"$n")->Value, 9);
    EXPECT_TRUE(locals->GetVar(u"$s")->StValue.isEmpty());
    TProcedureInfo none;
    none.AssignParams(nullptr);
    // Without a parameter list the result is an empty list and not null, so a caller can use it at
    // once.
    EXPECT_EQ(none.NewCallParameters()->Count(), 0);
}

// Procedures are matched by name without regard to letter case. A match is overwritten with copies
// of the source's parts, and a procedure with no match is appended as a copy.
TEST(Procedures, ReplaceProcedures)
{
    TProcedureList target, source;
    TProcedureInfo* kept = target.AddProcedure("Sub Keep");
    TProcedureInfo* old = target.AddProcedure("Sub Update($a Number)");
    ASSERT_TRUE(kept && old);
    TProcedureInfo* fresh = source.AddProcedure("Function UPDATE($s String, $t String) : String");
    std::unique_ptr<TMacroList> body = ParseMacroText("Show x");
    fresh->AssignMacro(body.get());
    source.AddProcedure("Sub Added");

    target.ReplaceProcedures(&source);
    ASSERT_EQ(target.Count(), 3);
    EXPECT_EQ(target.GetItem(0), kept);
    // The procedure object stays the same and only its content changes, so pointers and indexes
    // held elsewhere remain good. The name takes the source's spelling, UPDATE.
    EXPECT_EQ(target.GetItem(1), old);   // replaced in place
    EXPECT_EQ(old->piName, "UPDATE");
    EXPECT_EQ(old->piReturnType, vkString);
    ASSERT_EQ(old->ParamCount(), 2);
    // Parameters and body are separate copies, so the source list can be changed or freed without
    // touching the target.
    EXPECT_NE(old->piParams.get(), fresh->piParams.get());
    EXPECT_EQ(old->piParams->GetItem(1)->Name, "$t");
    ASSERT_NE(old->piMacro, nullptr);
    EXPECT_NE(old->piMacro.get(), fresh->piMacro.get());
    EXPECT_EQ(old->piMacro->Decode(0), "Show x");
    EXPECT_EQ(target.GetItem(2)->piName, "Added");
    EXPECT_NE(target.GetItem(2), source.GetItem(1));
    EXPECT_EQ(target.GetItem(2)->piMacro, nullptr);
    // A null source changes nothing, where TVariableList::Assign with null would empty the list.
    target.ReplaceProcedures(nullptr);
    EXPECT_EQ(target.Count(), 3);
}

// ---------------------------------------------------------------------------------------------
// Procedures: the stored record

QByteArray RecordOf(TProcedureInfo& P)
{
    QByteArray bytes;
    // The writer fills the array it was given, so bytes holds the full record, marker included,
    // once Write returns.
    TByteWriter w(bytes);
    P.Write(w);
    return bytes;
}

TEST(ProcedureRecord, BytesOfAProcedureWithoutBody)
{
    TProcedureList list;
    TProcedureInfo* p = list.AddProcedure("Function F($a Number) : String");
    ASSERT_NE(p, nullptr);
    // Lengths are two bytes, low byte first, and count the closing zero: "F" has length 2 and "$a"
    // length 3. The literal is split after "\x00" because a following F would be read as part of
    // the hex number. The size 18 is passed since the text holds zeros, at which a plain
    // conversion would stop.
    const QByteArray expected("\xFE"              // marker
                              "\x02\x00" "F\x00"  // name
                              "\x01\x00"          // one parameter
                              "\x03\x00" "$a\x00" "\x02"
                              "\x03"              // returns a String
                              "\x02\x00" " \x00", // no body: one blank
                              18);
    EXPECT_EQ(RecordOf(*p), expected);

    // The same through a device.
    QBuffer dev;
    dev.open(QIODevice::WriteOnly);
    EXPECT_TRUE(p->Write(dev));
    EXPECT_EQ(dev.data(), expected);

    // Reading starts after the marker and gives no body back.
    TByteReader r(expected);
    // Read does not expect the marker, so the caller has to take it off first and can use it to
    // see that a procedure follows.
    ASSERT_EQ(r.Get<uint8_t>(), TProcedureInfo::RecordMarker);
    TProcedureInfo back;
    ASSERT_TRUE(back.Read(r));
    // Read must stop exactly at the record's end, because the records of a list follow each other
    // with nothing between them.
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(back.Declaration(), p->Declaration());
    // The single blank stored for a missing body becomes null again, not an empty list.
    EXPECT_EQ(back.piMacro, nullptr);
}

TEST(ProcedureRecord, RoundTrips)
{
    TProcedureList list;
    TProcedureInfo* a = list.AddProcedure(Q(u"Sub Vẽ($tên String, $n Number)"));
    std::unique_ptr<TMacroList> body = ParseMacroText(Q(u"If $n>1\nLog \"xin chào\"\nEndIf"));
    ASSERT_TRUE(a && body);
    a->AssignMacro(body.get());
    TProcedureInfo* b = list.AddProcedure("Function Empty : Number");
    ASSERT_NE(b, nullptr);
    TProcedureInfo* c = new TProcedureInfo;   // a stored type outside the declarations
    c->piName = "Stored";
    c->piParams->AddVar("$flag", vkBoolean, 0, {}, nullptr);
    // The list takes ownership here. This record is built by hand because a declaration cannot
    // give a parameter the type Boolean.
    list.Add(std::unique_ptr<TProcedureInfo>(c));

    QBuffer dev;
    dev.open(QIODevice::WriteOnly);
    ASSERT_TRUE(list.Write(dev));
    // The ẽ in Vẽ is U+1EBD, 7869 in decimal, and is stored as &#7869#. The ê in $tên is 234 and
    // fits in one byte, so both ways of storing a character are covered.
    const QByteArray bytes = dev.data();
    // Characters above 255 are stored as entities, one byte per character.
    EXPECT_TRUE(bytes.contains("&#7869#")) << bytes.toStdString();

    // One body serves the memory reader and the device; only fetching the marker differs, so that
    // step is passed in. The stream holds no count, which is why the loop has to know that there
    // are three records.
    auto readAll = [&](auto& Stream, auto ReadMarker) {
        TProcedureList back;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ReadMarker(Stream), TProcedureInfo::RecordMarker);
            auto p = std::make_unique<TProcedureInfo>();
            EXPECT_TRUE(p->Read(Stream));
            back.Add(std::move(p));
        }
        ASSERT_EQ(back.Count(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(back.GetItem(i)->Decode(0), list.GetItem(i)->Decode(0));
            EXPECT_EQ(back.GetItem(i)->ParamCount(), list.GetItem(i)->ParamCount());
        }
        // Checked on its own because the decoded text writes a Boolean parameter as String, so the
        // comparison above could not tell the two types apart.
        EXPECT_EQ(back.GetItem(2)->piParams->GetItem(0)->VarType, vkBoolean);
        ASSERT_NE(back.GetItem(0)->piMacro, nullptr);
        // If, Log and EndIf are three entries of one flat list; the block does not nest.
        EXPECT_EQ(back.GetItem(0)->piMacro->Count(), 3);
        EXPECT_EQ(back.GetItem(0)->piName, Q(u"Vẽ"));
        EXPECT_EQ(back.GetItem(0)->piParams->GetItem(0)->Name, Q(u"$tên"));
    };
    TByteReader reader(bytes);
    readAll(reader, [](TByteReader& r) { return r.Get<uint8_t>(); });
    EXPECT_EQ(reader.Remaining(), 0u);
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    readAll(in, [](QBuffer& d) {
        char m = 0;
        d.getChar(&m);
        return uint8_t(m);
    });
    EXPECT_TRUE(in.atEnd());
}

TEST(ProcedureRecord, ABodyThatDoesNotParseGivesNoBody)
{
    QByteArray bytes;
    TByteWriter w(bytes);
    // The record is built by hand in the order Read takes it: name, parameter count, return type,
    // body text. The marker is left out because Read starts after it.
    WriteMacroString(w, "P");
    w.Put<uint16_t>(0);
    w.Put<uint8_t>(0);
    WriteMacroString(w, "For $i = \nNoSuchCommand x");
    TByteReader r(bytes);
    TProcedureInfo p;
    // A body that cannot be parsed does not make the record fail: name and parameters survive, and
    // only the body is lost.
    ASSERT_TRUE(p.Read(r));
    EXPECT_EQ(p.piName, "P");
    EXPECT_EQ(p.piMacro, nullptr);
}

TEST(ProcedureRecord, EveryCutIsRefused)
{
    TProcedureList list;
    TProcedureInfo* p = list.AddProcedure("Function F($a Number, $b String) : Number");
    std::unique_ptr<TMacroList> body = ParseMacroText("Show a");
    p->AssignMacro(body.get());
    const QByteArray whole = RecordOf(*p).mid(1);   // the reader's part
    // Tries every proper prefix, from no bytes up to all but the last, so a cut falls inside each
    // length, text and number of the record.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        const QByteArray cut = whole.left(n);
        TByteReader r(cut);
        TProcedureInfo fromMemory;
        // Gives the procedure a name beforehand, so the check below shows that a failed Read
        // clears old content too. That holds even for cuts late in the record, where the new name
        // had already been read.
        fromMemory.piName = "before";
        EXPECT_FALSE(fromMemory.Read(r));
        EXPECT_TRUE(fromMemory.piName.isEmpty());
        EXPECT_EQ(fromMemory.ParamCount(), 0);
        EXPECT_EQ(fromMemory.piReturnType, 0);
        EXPECT_EQ(fromMemory.piMacro, nullptr);

        QBuffer dev;
        dev.setData(cut);
        dev.open(QIODevice::ReadOnly);
        TProcedureInfo fromDevice;
        EXPECT_FALSE(fromDevice.Read(dev));
        EXPECT_TRUE(fromDevice.piName.isEmpty());
        EXPECT_EQ(fromDevice.ParamCount(), 0);
    }
    TByteReader r(whole);
    TProcedureInfo ok;
    // The uncut bytes do read, so the failures above come from the cuts and not from the record
    // itself.
    EXPECT_TRUE(ok.Read(r));
    EXPECT_EQ(ok.Decode(0), p->Decode(0));
}

TEST(ProcedureRecord, HostileParameterCount)
{
    // 65,535 parameters announced, three present: refused without reading past the bytes.
    QByteArray bytes;
    TByteWriter w(bytes);
    WriteMacroString(w, "P");
    // The count is the largest that two bytes can hold. After three parameters the bytes end, so
    // the fourth one cannot be read, and the three already taken are dropped as well.
    w.Put<uint16_t>(0xFFFF);
    for (int i = 0; i < 3; ++i) {
        WriteMacroString(w, "$a");
        w.Put<uint8_t>(2);
    }
    TByteReader r(bytes);
    TProcedureInfo p;
    EXPECT_FALSE(p.Read(r));
    EXPECT_EQ(p.ParamCount(), 0);
}

TEST(ProcedureRecord, EmptyListWritesNothing)
{
    TProcedureList list;
    QBuffer dev;
    dev.open(QIODevice::WriteOnly);
    // Write succeeds and puts out no header or count, so an empty list cannot be told from a
    // missing one in the stored bytes.
    EXPECT_TRUE(list.Write(dev));
    EXPECT_TRUE(dev.data().isEmpty());
}

TEST(MacroMessages, GoToTheHandler)
{
    QStringList got;
    SetMacroMessageHandler([&](const QString& Msg) { got << Msg; });
    ReportMacroMessage("Only declare global variables in OnInit event!");
    // An empty handler switches reporting off, so the next message must not reach got. It also
    // removes the reference to this local list before the test ends.
    SetMacroMessageHandler({});
    ReportMacroMessage("dropped into the debug log");
    EXPECT_EQ(got, QStringList{"Only declare global variables in OnInit event!"});
}

} // namespace
} // namespace pimoli
