// Every built-in function has its own implementation once a scene exists: none is left giving
// the table's default, and a call of each group in a real scene gives that function's answer.
#include "ScriptSceneFixture.h"

#include "scripting/FormulaFunctions.h"

#include <QFile>
#include <gtest/gtest.h>

namespace pimoli {
namespace {

TEST(FunctionTable, EveryFunctionIsInstalledOnceASceneExists)
{
    TXQScene scene;
    QStringList missing;
    for (int number = 1; number <= FormulaBuiltinCount; ++number)
        if (!FormulaFunction(number))
            missing << QString::fromLatin1(FormulaFunctionNames[size_t(number - 1)].data(),
                                           qsizetype(FormulaFunctionNames[size_t(number - 1)].size()));
    EXPECT_EQ(FormulaBuiltinCount, 158);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u", ").toStdString();
}

class FunctionCalls : public script_test::ScriptScene {};

// One ordinary call per group of installed functions, each with an answer that the table's
// default for that function (which evaluates nothing) cannot give.
TEST_F(FunctionCalls, OneCallOfEachGroupGivesItsOwnAnswer)
{
    {
        QFile f(Data + QStringLiteral("/here.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("12345");
    }
    struct Case {
        const char* Formula;
        uint8_t Kind;
        double Number;
        const char* Text;
    };
    const Case cases[] = {
        {"INT(2.7)", vkNumber, 2, ""},                              // numbers
        {"UPPER('ab') + LEFT('xyz', 2)", vkString, 0, "ABxy"},       // texts
        {"DATESTR(36526)", vkString, 0, "01-01-2000"},              // dates
        {"RGB(1, 2, 3)", vkNumber, 1 + 2 * 256 + 3 * 65536, ""},    // colours
        {"VALUEOF('a = 2,5', 'A')", vkNumber, 2.5, ""},             // texts of the later groups
        {"LINELENGTH(0, 0, 3, 4)", vkNumber, 5, ""},                // geometry
        {"PLATFORMNAME()", vkString, 0, "WINDOWS"},                 // host values
        {"HEXTODEC('1F')", vkNumber, 31, ""},                       // conversions
        {"FILEEXISTS('here.txt')", vkNumber, 1, ""},                // files
        {"ARRAYLEN(NEWINTARRAY(3))", vkNumber, 3, ""},              // arrays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Formula);
        const TValue v = Value(c.Formula);
        EXPECT_EQ(v.Kind, c.Kind);
        EXPECT_EQ(v.Number, c.Number);
        EXPECT_EQ(v.Text, QString::fromUtf8(c.Text));
    }
}

} // namespace
} // namespace pimoli
