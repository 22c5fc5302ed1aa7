// Formula language: what scripts get from formula texts, how names bind, and the compiler's limits.
#include "FormulaTestScene.h"

#include "scene/Types.h"
#include "scripting/FormulaRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace pimoli;
using namespace pimoli::formula_test;
using namespace Qt::StringLiterals;

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double Inf = std::numeric_limits<double>::infinity();

class FormulaLanguage : public ::testing::Test {
protected:
    void SetUp() override
    {
        Ball = Scene.AddObject(QStringLiteral("Ball"));
        Ball->Props[idXPos] = {vkNumber, 10, {}, nullptr};
        Ball->Props[idVisible] = {vkBoolean, 1, {}, nullptr};
        Other = Scene.AddObject(QStringLiteral("Other"));
        Other->Props[idXPos] = {vkNumber, 20, {}, nullptr};
        Scene.AddObject(QStringLiteral("My Ball"));
        Scene.AddObject(QStringLiteral("-x"))->Props[idXPos] = {vkNumber, 99, {}, nullptr};
        Locals.Add(QStringLiteral("$n"), vkNumber, -1);
        // F(v) = 10 v, so that 1+F(1)*2 shows how the fold groups.
        Scene.AddProc(QStringLiteral("F"), vkNumber, [](const TProccessInfo& Info, const TToken& Call, TFormulaValue& R) {
            R.Number = CallArgument(Info, Call, 0).NumberOf() * 10;
        });
    }

    TResult Run(const QString& Text) { return Evaluate(Text, &Scene, Ball, &Locals); }

    TFakeScene Scene;
    TFakeVariables Locals;
    TFakeObject* Ball = nullptr;
    TFakeObject* Other = nullptr;
};

struct TCase {
    const char16_t* Formula;
    uint8_t Kind;
    double Number;
    const char16_t* Text = nullptr;   // checked when given
};

// The worked examples first, in their order, then the rest of the operator table.
const TCase Cases[] = {
    {u"1+2*3", vkNumber, 7},
    {u"2*3+1", vkNumber, 7},
    {u"(1+2)*3", vkNumber, 9},
    {u"1+(2)*3", vkNumber, 9},        // left to right after a group
    {u"10:3", vkNumber, 3},
    {u"-7%3", vkNumber, -1},
    {u"2^3", vkNumber, 8},
    {u"2^0", vkNumber, 1},
    {u"2^$n", vkNumber, 2},           // $n = -1: a negative exponent leaves the number
    {u"7/0", vkNumber, 7},
    {u"0.1+0.2=0.3", vkBoolean, 1},
    {u"1=1.0005", vkBoolean, 1},
    {u"1#1.0005", vkBoolean, 1},      // no tolerance on '#'
    {uR"("ab"+"cd")", vkString, 0, u"abcd"},
    {uR"("ab"="AB")", vkBoolean, 0},
    {uR"("b">"a")", vkBoolean, 1},
    {uR"("ab"+1)", vkString, 1, u"ab"},   // the number only moves the hidden number
    {uR"(1+"ab")", vkNumber, 1, u"ab"},   // ... and the text the hidden text
    {u"5>3+1", vkBoolean, 2},
    {u"3+(2>1)", vkNumber, 3},        // a boolean right of '+' adds nothing
    {u"-5+2", vkNumber, -3},
    {u"3<-1", vkBoolean, 0},          // the '-' after '<' is a sign
    {u"3*-1", vkNumber, -1},          // 3* with an empty right operand, then - 1
    {u"@Result", vkNumber, 0},
    {u"FUNC2(1)", vkNone, 0},
    {u"PROC(1)", vkNumber, 0},
    {u"2*(3)", vkNone, 0},            // a call of the user function "2*"
    {u"1e5", vkNumber, 0},            // a name
    {u"PI", vkNumber, 0},
    {u"PI()", vkNumber, Pi},
    {uR"(5+"abc)", vkNumber, 5},      // an unclosed literal is dropped
    {u"1+F(1)*2", vkNumber, 22},      // (1 + F(1)) * 2
    {u"5++2", vkNumber, 7},
    {u"5==5", vkBoolean, 1},
    {u"5<>3", vkBoolean, 0},          // read as '<'
    {u"5+-2", vkNumber, 3},
    // Tolerance: within 0.001 counts as equal for = < > <= >=.
    {u"1<1.0005", vkBoolean, 0},
    {u"1>0.9995", vkBoolean, 0},
    {u"1>=1.0005", vkBoolean, 1},
    {u"1<=0.9995", vkBoolean, 1},
    {u"1=1.002", vkBoolean, 0},
    {u"2>=3", vkBoolean, 0},
    {u"3<=2", vkBoolean, 0},
    {u"1#1", vkBoolean, 0},
    // Integer operators work on the rounded numbers.
    {u"6&3", vkNumber, 2},
    {u"6|3", vkNumber, 7},
    {u"6~3", vkNumber, 5},
    {u"(1)!0", vkNumber, -1},         // '!' is an operator only after ')' or a literal
    {u"2.5&7", vkNumber, 2},
    {u"-7:2", vkNumber, -3},
    {u"-8%3", vkNumber, -2},
    {u"7.5%2", vkNumber, 0},
    {u"2^10", vkNumber, 1024},
    {u"-2^3", vkNumber, -8},
    {u"(0-2)^3", vkNumber, -8},
    {u"2^0.4", vkNumber, 1},
    {u"2^-1", vkNumber, 0},           // 2^ with an empty exponent is 1, then - 1
    // '%' and ':' by a right side that rounds to 0 leave the left number, as '/' does.
    {u"7%0", vkNumber, 7},
    {u"7:0", vkNumber, 7},
    {u"7%0.4", vkNumber, 7},
    {u"7:0.4", vkNumber, 7},
    {u"7:-1", vkNumber, 6},           // 7: with an empty right side, then - 1
    {u"7%$n", vkNumber, 0},
    {u"7:$n", vkNumber, -7},
    // Texts and kinds.
    {uR"("ab"<"b")", vkBoolean, 1},
    {uR"("a"#"a")", vkBoolean, 0},
    {uR"("a">="a")", vkBoolean, 1},
    {uR"("a"<="b")", vkBoolean, 1},
    {uR"(1+"a"="a")", vkBoolean, 1},  // the hidden text of a number compares too
    {uR"(5-"x")", vkNumber, 5},
    {uR"("x"!5)", vkString, -1, u"x"},   // after a literal '!' acts, then joins the next name "!5"
    {uR"("x"*3)", vkString, 0, u"x"},    // ... as '*' does: "*3" is the group 0*3
    {u"(2>1)+1", vkBoolean, 2},
    {u"(5>1)=1", vkBoolean, 1},
    {u"TODAY()-TODAY()", vkDate, 0},
    {u"(5)7", vkNumber, 5},           // the character after ')' is taken as its operator
    {u"((1+2))*((3))", vkNumber, 9},
    {uR"(x"ab")", vkString, 0, u"xab"}, // text before an opening quote joins the literal
    {u"1 + 2 * 3", vkNumber, 7},      // blanks outside literals are dropped
    {uR"(" a b ")", vkString, 0, u" a b "},
    {u"1.2.3", vkNumber, 1.2},        // a malformed number reads its well-formed start
    {u"-", vkNumber, 0},
    {u".5+.5", vkNumber, 1},
};

TEST_F(FormulaLanguage, CaseTable)
{
    for (const TCase& c : Cases) {
        const QString text = QString::fromUtf16(c.Formula);
        SCOPED_TRACE(text.toStdString());
        const TResult r = Run(text);
        EXPECT_EQ(r.Kind, c.Kind);
        EXPECT_DOUBLE_EQ(r.Number, c.Number);
        if (c.Text) {
            EXPECT_EQ(r.Text, QString::fromUtf16(c.Text));
        }
    }
}

TEST_F(FormulaLanguage, ObjectsAndProperties)
{
    Scene.Current = Other;
    EXPECT_EQ(Run(u"Ball.XPos"_s).Number, 10);
    EXPECT_EQ(Run(u"this.XPos"_s).Number, 10);
    EXPECT_EQ(Run(u"THIS.XPos"_s).Number, 10);
    EXPECT_EQ(Run(u"Current.XPos"_s).Number, 20);
    EXPECT_EQ(Run(u"ball.visible"_s).Kind, vkBoolean);   // names and properties ignore a..z case

    // An unknown property counts as none: the object itself.
    TResult r = Run(u"Ball.NoSuchProperty"_s);
    EXPECT_EQ(r.Kind, vkObject);
    EXPECT_EQ(r.Object, Ball);
    EXPECT_EQ(r.Number, ObjectReference(Ball));
    r = Run(u"this"_s);
    EXPECT_EQ(r.Kind, vkObject);
    EXPECT_EQ(r.Object, Ball);

    // Objects compare by identity; an object right of '+' makes the result a number.
    EXPECT_EQ(Run(u"Ball=this"_s).Number, 1);
    EXPECT_EQ(Run(u"Ball#Other"_s).Number, 1);
    EXPECT_EQ(Run(u"Ball=Other"_s).Number, 0);
    r = Run(u"1+Ball"_s);
    EXPECT_EQ(r.Kind, vkNumber);
    EXPECT_EQ(r.Number, ObjectReference(Ball) + 1);
    r = Run(u"Ball+1"_s);
    EXPECT_EQ(r.Kind, vkObject);
    EXPECT_EQ(r.Number, ObjectReference(Ball) + 1);

    // Unknown objects give 0 and, with diagnostics off, say nothing.
    r = Run(u"NoSuchObject.Visible"_s);
    EXPECT_EQ(r.Kind, vkNumber);
    EXPECT_EQ(r.Number, 0);
    EXPECT_TRUE(Scene.Log.isEmpty());
    Scene.Diagnostics = true;
    Run(u"NoSuchObject.Visible"_s);
    EXPECT_EQ(Scene.Log, QStringList{u"Object not found: NoSuchObject"_s});
}

TEST_F(FormulaLanguage, NamesAsWritten)
{
    // A blank inside a name is dropped; only GETOBJECT with a literal reaches such an object.
    EXPECT_EQ(Run(u"My Ball"_s).Object, nullptr);
    EXPECT_TRUE(Scene.LookedUp.contains(u"MyBall"_s));
    EXPECT_NE(Run(uR"(GETOBJECT("My Ball"))"_s).Object, nullptr);
    // A leading '-' is the sign of a number only: -x is a name.
    EXPECT_EQ(Run(u"-x.XPos"_s).Number, 99);
    // A built-in name without parentheses is a name too.
    Scene.LookedUp.clear();
    Run(u"PI"_s);
    EXPECT_EQ(Scene.LookedUp, QStringList{u"PI"_s});
}

TEST_F(FormulaLanguage, DatabaseFields)
{
    TFakeObject* db = Scene.AddObject(u"Db"_s);
    Scene.Database = db;
    EXPECT_EQ(Run(u"Db.$Age"_s).Number, 7);
    const TResult name = Run(u"Db.$Name"_s);
    EXPECT_EQ(name.Kind, vkString);
    EXPECT_EQ(name.Text, u"field Name"_s);
    EXPECT_EQ(Run(u"Ball.$Age"_s).Kind, vkNone);   // not a database object
    EXPECT_EQ(Scene.FieldRequests, (QStringList{u"Age"_s, u"Name"_s, u"Age"_s}));
}

TEST_F(FormulaLanguage, SceneValues)
{
    struct TSceneCase {
        const char16_t* Formula;
        uint8_t Kind;
        double Number;
        const char16_t* Text;
    };
    const TSceneCase cases[] = {
        {u"@Value1", vkNumber, 11, u""}, {u"@Value2", vkNumber, 22, u""}, {u"@Value3", vkNumber, 33, u""},
        {u"@EventValue1", vkNumber, 1.5, u""}, {u"@EventValue2", vkNumber, 2.5, u""},
        {u"@EventString", vkString, 0, u"event"}, {u"@DataPath", vkString, 0, u"/data/"},
        {u"@PositionX", vkNumber, 30, u""}, {u"@PositionY", vkNumber, 40, u""},
        {u"@CharPath", vkString, 0, u"/chars/"}, {u"@ScenePath", vkString, 0, u"/scenes/"},
        {u"@CurrentX", vkNumber, 12, u""}, {u"@CurrentY", vkNumber, 13, u""},
        {u"@ThisIsSubScene", vkNumber, 1, u""}, {u"@ViewWidth", vkNumber, 640, u""},
        {u"@ViewHeight", vkNumber, 400, u""}, {u"@EnableSizeX", vkNumber, 1, u""},
        {u"@EnableSizeY", vkNumber, 0, u""}, {u"@BoundLeft", vkNumber, 10, u""},
        {u"@BoundTop", vkNumber, 20, u""}, {u"@BoundRight", vkNumber, 310, u""},
        {u"@BoundBottom", vkNumber, 220, u""}, {u"@IsPhone", vkNumber, 0, u""},
        {u"@Testing", vkNumber, 0, u""}, {u"@Designing", vkNumber, 0, u""},
        {u"@SceneWidth", vkNumber, 1024, u""}, {u"@SceneHeight", vkNumber, 768, u""},
        {u"@Object", vkNumber, 0, u""}, {u"@Result", vkNumber, 0, u""},
        {u"@value1", vkNumber, 11, u""}, {u"Ball.@Value1", vkNumber, 11, u""},
        {u"@Value1+@Value2", vkNumber, 33, u""},
    };
    for (const TSceneCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Formula).toStdString());
        const TResult r = Run(QString::fromUtf16(c.Formula));
        EXPECT_EQ(r.Kind, c.Kind);
        EXPECT_EQ(r.Number, c.Number);
        EXPECT_EQ(r.Text, QString::fromUtf16(c.Text));
    }
    EXPECT_EQ(Run(u"@DecimalChar"_s).Text, QString(LocaleDecimalSeparator()));

    const std::pair<const char16_t*, int> clock[] = {
        {u"@Hour", 23}, {u"@Minute", 59}, {u"@Second", 60}, {u"@Milisecond", 999}};
    for (const auto& [name, top] : clock) {
        const TResult r = Run(QString::fromUtf16(name));
        EXPECT_EQ(r.Kind, vkNumber);
        EXPECT_GE(r.Number, 0);
        EXPECT_LE(r.Number, top);
    }
}

TEST_F(FormulaLanguage, Variables)
{
    Locals.Add(u"$a"_s, vkNumber, 1);
    Locals.Add(u"$s"_s, vkString, 0, u"text"_s);
    Locals.Add(u"$o"_s, vkObject, 0, {}, Ball);
    Locals.Add(u"$b"_s, vkBoolean, 1);
    Scene.Globals.Add(u"$a"_s, vkNumber, 2);
    Scene.Globals.Add(u"$g"_s, vkNumber, 3);
    Scene.Apps.Add(u"$a"_s, vkNumber, 4);
    Scene.Apps.Add(u"$g"_s, vkNumber, 5);
    Scene.Apps.Add(u"$p"_s, vkNumber, 6);

    // Local, then scene, then application variables; names ignore a..z case.
    EXPECT_EQ(Run(u"$a"_s).Number, 1);
    EXPECT_EQ(Run(u"$A"_s).Number, 1);
    EXPECT_EQ(Run(u"$g"_s).Number, 3);
    EXPECT_EQ(Run(u"$p"_s).Number, 6);
    TResult r = Run(u"$s"_s);
    EXPECT_EQ(r.Kind, vkString);
    EXPECT_EQ(r.Text, u"text"_s);
    r = Run(u"$o"_s);
    EXPECT_EQ(r.Kind, vkObject);
    EXPECT_EQ(r.Object, Ball);
    EXPECT_EQ(Run(u"$o.XPos"_s).Number, 10);   // the variable's object
    EXPECT_EQ(Run(u"$a.XPos"_s).Number, 0);    // a number has no object
    // An unknown property is still a property: a number has no object for it, so 0; an object
    // variable gives its object, as a named object does.
    r = Run(u"$a.NoSuchProp"_s);
    EXPECT_EQ(r.Kind, vkNumber);
    EXPECT_EQ(r.Number, 0);
    r = Run(u"$o.NoSuchProp"_s);
    EXPECT_EQ(r.Kind, vkObject);
    EXPECT_EQ(r.Object, Ball);
    r = Run(u"$b"_s);                           // another type gives nothing, with its kind
    EXPECT_EQ(r.Kind, vkBoolean);
    EXPECT_EQ(r.Number, 0);
    EXPECT_TRUE(Scene.Log.isEmpty());

    // A missing variable gives 0 and is reported on every evaluation, diagnostics or not.
    auto f = ParseFormula(u"$x+1");
    f->Prepare(&Scene);
    for (int i = 0; i < 2; ++i) {
        TResult x;
        x.Kind = EvaluateFormula(&Scene, Ball, &Locals, f.get(), x.Number, x.Text, x.Object);
        EXPECT_EQ(x.Kind, vkNumber);
        EXPECT_EQ(x.Number, 1);
    }
    EXPECT_EQ(Scene.Log, (QStringList{u"Variable not found: $x"_s, u"Variable not found: $x"_s}));
    Scene.Log.clear();
    EXPECT_EQ(Run(u"$x.XPos"_s).Number, 0);
    EXPECT_EQ(Scene.Log, QStringList{u"Variable not found: $x"_s});

    // Without a local list no variable is looked up.
    Scene.Log.clear();
    r = Evaluate(u"$a"_s, &Scene, Ball, nullptr);
    EXPECT_EQ(r.Kind, vkNumber);
    EXPECT_EQ(r.Number, 0);
    EXPECT_TRUE(Scene.Log.isEmpty());

    // A variable path survives a second Prepare of the same tree.
    auto path = ParseFormula(u"$o.XPos");
    path->Prepare(&Scene);
    path->Prepare(&Scene);
    double v = 0;
    QString st;
    TObject* obj = nullptr;
    EvaluateFormula(&Scene, Ball, &Locals, path.get(), v, st, obj);
    EXPECT_EQ(v, 10);
}

TEST_F(FormulaLanguage, BindingOutlivesNoObject)
{
    // Names bind once: a later object of that name is not seen...
    auto late = ParseFormula(u"Late.XPos");
    late->Prepare(&Scene);
    Scene.AddObject(u"Late"_s)->Props[idXPos] = {vkNumber, 5, {}, nullptr};
    double v = -1;
    QString st;
    TObject* obj = nullptr;
    EvaluateFormula(&Scene, nullptr, nullptr, late.get(), v, st, obj);
    EXPECT_EQ(v, 0);

    // ...and an object freed after binding is never reached again.
    auto ball = ParseFormula(u"Ball.XPos+Ball");
    auto other = ParseFormula(u"Other.XPos");
    ball->Prepare(&Scene);
    other->Prepare(&Scene);
    uint8_t kind = EvaluateFormula(&Scene, nullptr, nullptr, ball.get(), v, st, obj);
    EXPECT_EQ(kind, vkNumber);
    EXPECT_EQ(v, 10 + ObjectReference(Ball));
    Scene.FreeObject(Ball);
    Ball = nullptr;
    kind = EvaluateFormula(&Scene, nullptr, nullptr, ball.get(), v, st, obj);
    EXPECT_EQ(kind, vkNumber);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(obj, nullptr);
    EvaluateFormula(&Scene, nullptr, nullptr, other.get(), v, st, obj);
    EXPECT_EQ(v, 20);
}

TEST_F(FormulaLanguage, UserFunctions)
{
    Locals.Add(u"$a"_s, vkNumber, 21);
    TFakeProc& twice = Scene.AddProc(u"Twice"_s, vkNumber, [](const TProccessInfo& Info, const TToken& Call, TFormulaValue& R) {
        R.Number = 2 * CallArgument(Info, Call, 0).NumberOf();
    });
    Scene.AddProc(u"Greet"_s, vkString, [](const TProccessInfo& Info, const TToken& Call, TFormulaValue& R) {
        R.Text = u"Hi "_s + CallArgument(Info, Call, 0).TextOf();
    });
    TFakeProc& func1 = Scene.AddProc(u"FUNC1"_s, vkNumber, [](const TProccessInfo&, const TToken&, TFormulaValue& R) { R.Number = 5; });
    Scene.AddProc(u"Sub1"_s, 0, [](const TProccessInfo&, const TToken&, TFormulaValue&) {});
    Scene.AddProc(u"Count"_s, vkNumber, [](const TProccessInfo&, const TToken&, TFormulaValue& R) { R.Number = 1; });

    EXPECT_EQ(Run(u"Twice(21)"_s).Number, 42);
    EXPECT_EQ(Run(u"twice($a)+1"_s).Number, 43);   // arguments in the caller's context
    EXPECT_EQ(twice.Calls, 2);
    TResult r = Run(uR"(Greet("Bo"))"_s);
    EXPECT_EQ(r.Kind, vkString);
    EXPECT_EQ(r.Text, u"Hi Bo"_s);
    EXPECT_EQ(Run(u"FUNC1(1)"_s).Number, 5);         // FUNC1 written out is a user name
    EXPECT_EQ(func1.Calls, 1);
    EXPECT_EQ(Run(u"F((3))"_s).Number, 30);          // the group (3) is the one argument
    EXPECT_EQ(Run(u"Sub1(1)"_s).Kind, vkNone);       // a Sub is never called from a formula

    // Unknown functions give kind 0, reported only with diagnostics.
    EXPECT_EQ(Run(u"NoFunc(1)"_s).Kind, vkNone);
    EXPECT_TRUE(Scene.Log.isEmpty());
    Scene.Diagnostics = true;
    Run(u"NoFunc(1)"_s);
    EXPECT_EQ(Scene.Log, QStringList{u"There is no function with name \"NoFunc"_s});
    Run(u"2*(3)"_s);
    EXPECT_TRUE(Scene.FuncLookups.contains(u"2*"_s));
}

TEST_F(FormulaLanguage, TreeShapes)
{
    // A run of multiplicative operands is one group; splitting operators end operands.
    auto f = ParseFormula(u"a*b+c");
    ASSERT_EQ(f->Count(), 2);
    EXPECT_EQ(f->GetItems(0)->ttkType, ttNumber);
    EXPECT_EQ(f->GetItems(0)->ttkOperator, foAdd);
    ASSERT_TRUE(f->GetItems(0)->ttkChildExpr);
    const TFormula* group = f->GetItems(0)->ttkChildExpr.get();
    ASSERT_EQ(group->Count(), 2);
    EXPECT_EQ(group->GetItems(0)->ttkString, u"a"_s);
    EXPECT_EQ(group->GetItems(0)->ttkOperator, foMul);
    EXPECT_EQ(group->GetItems(1)->ttkOperator, foNone);
    EXPECT_EQ(f->GetItems(1)->ttkType, ttName);
    EXPECT_EQ(f->GetItems(2), nullptr);
    EXPECT_EQ(f->GetItems(-1), nullptr);

    // A call with arguments: one type-2 token with operator 0 per argument.
    f = ParseFormula(u"Foo(a,b+1)");
    ASSERT_EQ(f->Count(), 1);
    const TToken* call = f->GetItems(0);
    EXPECT_EQ(call->ttkType, ttUserFunctionArgs);
    EXPECT_EQ(call->ttkFieldname, u"Foo"_s);
    ASSERT_EQ(call->ttkChildExpr->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TToken* arg = call->ttkChildExpr->GetItems(i);
        EXPECT_EQ(arg->ttkType, ttNumber);
        EXPECT_EQ(arg->ttkOperator, foNone);
        EXPECT_TRUE(arg->ttkChildExpr);
    }
    EXPECT_EQ(call->ttkChildExpr->GetItems(1)->ttkChildExpr->Count(), 2);

    // Empty parentheses after blanks: no arguments. F((x)): no argument list, the group inside.
    f = ParseFormula(u"1 + NOW( )");
    ASSERT_EQ(f->Count(), 2);
    EXPECT_EQ(f->GetItems(1)->ttkType, FindFormulaFunction(u"NOW"));
    EXPECT_EQ(f->GetItems(1)->ttkChildExpr->Count(), 0);
    f = ParseFormula(u"F((x))");
    EXPECT_EQ(f->GetItems(0)->ttkType, ttUserFunction);
    ASSERT_EQ(f->GetItems(0)->ttkChildExpr->Count(), 1);
    EXPECT_TRUE(f->GetItems(0)->ttkChildExpr->GetItems(0)->ttkChildExpr);

    // FUNC2 written out keeps no name; two-character operators after ')' and literals.
    f = ParseFormula(u"FUNC2(1)");
    EXPECT_EQ(f->GetItems(0)->ttkType, ttUserFunctionArgs);
    EXPECT_TRUE(f->GetItems(0)->ttkFieldname.isEmpty());
    EXPECT_EQ(ParseFormula(u"(1)<=2")->GetItems(0)->ttkOperator, foLessEqual);
    EXPECT_EQ(ParseFormula(u"\"a\">=\"b\"")->GetItems(0)->ttkOperator, foGreaterEqual);
    EXPECT_EQ(ParseFormula(u"SIN(1)")->GetItems(0)->ttkType, 8);
}

TEST(FormulaLexical, Helpers)
{
    EXPECT_EQ(FormulaFunctionNames.size(), 158u);
    EXPECT_EQ(FindFormulaFunction(u"int"), 6);
    EXPECT_EQ(FindFormulaFunction(u"CanAddText"), 160);
    EXPECT_EQ(FindFormulaFunction(u"PROC"), ttProc);
    EXPECT_EQ(FindFormulaFunction(u"func1"), ttUserFunction);
    EXPECT_EQ(FindFormulaFunction(u"FUNC2"), ttUserFunctionArgs);
    EXPECT_EQ(FindFormulaFunction(u"NoSuch"), ttUserFunction);
    EXPECT_EQ(FindFormulaFunction(u"\u0130NT"), ttUserFunction);   // only a..z fold

    EXPECT_EQ(StripFormulaBlanks(u"a b \"c d\" e"), u"ab\"c d\"e"_s);
    EXPECT_EQ(StripFormulaBlanks(u"\"x \" \"y \""), u"\"x \"\"y \""_s);

    EXPECT_TRUE(IsNumberText(u""));
    EXPECT_TRUE(IsNumberText(u"-1.5"));
    EXPECT_TRUE(IsNumberText(u"1.2.3"));
    EXPECT_FALSE(IsNumberText(u"1e5"));
    EXPECT_FALSE(IsNumberText(u"+1"));

    const QString ops = u"+-*/%:^&|!~><=#"_s;
    for (int i = 0; i < ops.size(); ++i) EXPECT_EQ(FormulaOperatorCode(ops[i]), i + 1);
    EXPECT_EQ(FormulaOperatorCode(u')'), 0);
    EXPECT_EQ(FormulaOperatorCode(u','), 0);
    EXPECT_EQ(FormulaOperatorCode(u'a'), 0);
}

// ---- the compiler's limits ----

TEST(FormulaLimits, LongOperandsAreRefused)
{
    bool refused = true;
    auto ok = ParseFormula(QString(MaxFormulaOperand, u'9'), &refused);
    EXPECT_FALSE(refused);
    EXPECT_EQ(ok->Count(), 1);

    const QString longName = QString(MaxFormulaOperand + 1, u'a');
    const QString longLiteral = u"\""_s + longName + u"\""_s;
    QString longGroup = u"2"_s;
    while (longGroup.size() <= MaxFormulaOperand) longGroup += u"*2"_s;
    for (const QString& text : {longName, longLiteral, u"1+"_s + longName + u"+2"_s, longGroup}) {
        auto f = ParseFormula(text, &refused);
        EXPECT_TRUE(refused);
        EXPECT_EQ(f->Count(), 0);
        const TResult r = Evaluate(text);
        EXPECT_EQ(r.Kind, vkNumber);
        EXPECT_EQ(r.Number, 0);
    }
    ParseFormula(u"\""_s + QString(MaxFormulaOperand, u'a') + u"\""_s, &refused);
    EXPECT_FALSE(refused);
}

TEST(FormulaLimits, DeepNestingIsRefused)
{
    auto nested = [](int Levels) { return QString(Levels, u'(') + u"1"_s + QString(Levels, u')'); };
    bool refused = true;
    auto f = ParseFormula(nested(MaxFormulaLevels), &refused);
    EXPECT_FALSE(refused);
    EXPECT_EQ(Evaluate(nested(MaxFormulaLevels)).Number, 1);
    ParseFormula(nested(MaxFormulaLevels + 1), &refused);
    EXPECT_TRUE(refused);
    ParseFormula(nested(100000), &refused);
    EXPECT_TRUE(refused);

    // A call with arguments opens two levels: its argument list and the argument.
    auto calls = [](int Depth) { return u"ABS("_s.repeated(Depth) + u"1"_s + QString(Depth, u')'); };
    ParseFormula(calls(MaxFormulaLevels / 2), &refused);
    EXPECT_FALSE(refused);
    EXPECT_EQ(Evaluate(calls(MaxFormulaLevels / 2)).Number, 1);
    ParseFormula(calls(MaxFormulaLevels / 2 + 1), &refused);
    EXPECT_TRUE(refused);
}

TEST(FormulaLimits, MalformedTextsAreTolerated)
{
    // Unbalanced parentheses and stray commas build something harmless.
    EXPECT_EQ(Evaluate(u"(1+2"_s).Number, 3);
    EXPECT_EQ(Evaluate(u"1)+2"_s).Number, 1);
    EXPECT_EQ(Evaluate(u"1,2"_s).Number, 1);
    EXPECT_EQ(Evaluate(u"(1,2)"_s).Number, 1);

    // Malformed, over-deep and random texts over the language's characters: every one compiles,
    // binds and evaluates. A refused text is an empty formula worth the number 0; any other gives
    // nothing or a value of a known kind (an object only the one there is), the same on every
    // evaluation.
    TFakeScene scene;
    TFakeObject* a = scene.AddObject(u"a"_s);
    a->Props[idXPos] = {vkNumber, 3, {}, nullptr};
    TFakeVariables vars;
    vars.Add(u"$a"_s, vkObject, 0, {}, a);
    scene.AddProc(u"a"_s, vkNumber, [](const TProccessInfo& Info, const TToken& Call, TFormulaValue& R) {
        R.Number = CallArgument(Info, Call, 0).NumberOf() + CallArgument(Info, Call, 1).NumberOf();
    });
    auto check = [&](const QString& Text) {
        bool refused = true;
        auto f = ParseFormula(Text, &refused);
        const std::string what = Text.left(80).toStdString();
        if (!f) {
            ADD_FAILURE() << "no formula for " << what;
            return false;
        }
        f->Prepare(&scene);
        TResult r[2];
        for (TResult& x : r) x.Kind = EvaluateFormula(&scene, a, &vars, f.get(), x.Number, x.Text, x.Object);
        if (refused) {
            EXPECT_EQ(f->Count(), 0) << what;
            EXPECT_EQ(r[0].Kind, vkNumber) << what;
            EXPECT_EQ(r[0].Number, 0) << what;
        }
        EXPECT_TRUE(r[0].Kind == vkNone || (r[0].Kind >= vkNumber && r[0].Kind <= vkObject))
            << what << " kind " << int(r[0].Kind);
        EXPECT_TRUE(r[0].Object == nullptr || r[0].Object == a) << what;
        EXPECT_EQ(r[0].Kind, r[1].Kind) << what;
        EXPECT_TRUE(r[0].Number == r[1].Number || (std::isnan(r[0].Number) && std::isnan(r[1].Number))) << what;
        EXPECT_EQ(r[0].Text, r[1].Text) << what;
        return refused;
    };
    for (const char16_t* text : {u")", u"(", u",", u"))((", u",,(,)", u"\"", u"F(", u"F(,", u"((", u"!"})
        EXPECT_FALSE(check(QString::fromUtf16(text)));
    EXPECT_TRUE(check(QStringLiteral("SIN(").repeated(MaxFormulaCalls + 1) + u'1' + QString(MaxFormulaCalls + 1, u')')));

    const QString alphabet = u"()()\"\",,+-*/%:^&|!~<>=#$@.a1 9xa.XPosSIN(IIF(LEFT("_s;
    std::mt19937 gen(12345);
    std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1), length(0, 40);
    for (int i = 0; i < 20000 && !::testing::Test::HasFailure(); ++i) {
        QString text;
        for (int n = length(gen); n > 0; --n) text += alphabet[pick(gen)];
        check(text);
    }
}

TEST(FormulaLimits, PowersEndQuickly)
{
    // A 32-bit exponent would mean up to two billion multiplications.
    EXPECT_EQ(Evaluate(u"2^2000000000"_s).Number, Inf);
    EXPECT_EQ(Evaluate(u"(0-2)^2001"_s).Number, -Inf);
    EXPECT_EQ(Evaluate(u"(0-2)^2000"_s).Number, Inf);
    EXPECT_EQ(Evaluate(u"(0-1)^2000000001"_s).Number, -1);
    EXPECT_EQ(Evaluate(u"(0-1)^2000000000"_s).Number, 1);
    EXPECT_EQ(Evaluate(u"0.5^2000000000"_s).Number, 0);
    const double near = Evaluate(u"1.0000001^2000000000"_s).Number;
    EXPECT_NEAR(near / std::pow(1.0000001, 2000000000.0), 1, 1e-9);
    EXPECT_EQ(Evaluate(u"1.5^3"_s).Number, 1.5 * 1.5 * 1.5);
}

TEST(FormulaEvaluate, WithoutSceneOrFormula)
{
    double v = 5;
    QString st = u"kept"_s;
    TObject* obj = nullptr;
    EXPECT_EQ(EvaluateFormula(nullptr, nullptr, nullptr, nullptr, v, st, obj), vkNone);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(st, u"kept"_s);
    // Names without a scene find nothing; literals and built-ins work.
    EXPECT_EQ(Evaluate(u"Ball.XPos+LEN(\"abc\")"_s).Number, 3);
    EXPECT_EQ(Evaluate(u"@ViewWidth"_s).Number, 0);
    EXPECT_EQ(Evaluate(u"F(1)"_s).Kind, vkNone);

    // The slot handed to macro items frees with this module's deleter.
    TFormulaSlot slot = MakeFormulaSlot(ParseFormula(u"1+2"));
    EXPECT_EQ(slot.get_deleter(), &FreeFormula);
    EXPECT_EQ(slot->Count(), 2);
}

TEST(FormulaRandomSource, Bounds)
{
    for (int range : {0, -1, -100})
        EXPECT_EQ(Random(range), 0);
    EXPECT_EQ(Random(1), 0);
    bool seen[6] = {};
    for (int i = 0; i < 600; ++i) {
        const int r = Random(6);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 6);
        seen[r] = true;
        const double f = Random();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
    }
    for (bool s : seen) EXPECT_TRUE(s);
    RandSeed(7);
    const double first = Random();
    RandSeed(7);
    EXPECT_EQ(Random(), first);
}

} // namespace
