// The database expression language: every operator and function, the order of evaluation,
// field references across open files, and texts that do not parse.
#include "DatabaseFixtures.h"
#include "database/ODFFormula.h"
#include <cmath>

namespace pimoli::test {
namespace {

class ODFFormulaTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        F = TODFFile::CreateNew(Path("f.odf"), MakeStructure({{ftString, "NAME", 10, 0}, {ftLongint, "NUM", 0, 0},
                                                              {ftReal, "R", 0, 2}, {ftLogical, "FLAG", 0, 0},
                                                              {ftDate, "D", 0, 0}, {ftUnicode, "U", 20, 0}}));
        for (int i = 1; i <= 3; ++i) {
            F->AppendBlank();
            F->SetStringValue("NAME", i == 1 ? QStringLiteral("Hello") : QStringLiteral("n%1").arg(i));
            F->SetFl("NUM", i * 7);
            F->SetFr("R", 2.5);
            F->SetFlog("FLAG", i == 1);
            F->SetFd("D", TODFDate{2024, 3, 5});
            F->SetFu("U", QStringLiteral("Xin chào"));
        }
        F->Go(1);
    }
    std::pair<int, double> Number(const QString& Text)
    {
        double v = -999;
        QString s;
        const int k = ParseODFFormula(F.get(), Text)->GetValue(v, s);
        return {k, v};
    }
    std::pair<int, QString> Text(const QString& Text)
    {
        double v = 0;
        QString s = QStringLiteral("?");
        const int k = ParseODFFormula(F.get(), Text)->GetValue(v, s);
        return {k, s};
    }
    std::unique_ptr<TODFFile> F;
};

constexpr double Pi = 3.141592653589793;

TEST_F(ODFFormulaTest, NumbersOperatorsAndOrder)
{
    const struct { const char* Text; int Kind; double Value; } cases[] = {
        {"1+2", 2, 3}, {"7-2*3", 2, 15}, {"2+3*4", 2, 20}, {"8/2/2", 2, 2}, {"12/4*3", 2, 9},
        {"8/0", 2, 8}, {"7%3", 2, 1}, {"7:2", 2, 3}, {"7%0", 2, 7}, {"7:0", 2, 7},
        {"6&3", 2, 2}, {"6|3", 2, 7}, {"6@3", 2, 5}, {"5!0", 2, -1}, {"2^3", 2, 2},
        {"2.5%1", 2, 0},                                  // round(2.5) is 2
        {"3>2", 5, 1}, {"3<2", 5, 0}, {"3=3", 5, 1}, {"3#3", 5, 0}, {"3>=3", 5, 1}, {"2<=1", 5, 0},
        {"3<>2", 5, 0},                                   // "<", the ">" ends an empty operand
        {"(1+2)*3", 2, 9}, {"1+(2*3)", 2, 7}, {"((2))", 2, 2},
        {"-5", 2, 5},                                     // a leading "-" is dropped
        {" 1 + 2 ", 2, 3},
        {"NUM", 2, 7}, {"R*2", 2, 5}, {"NUM>5&NUM<8", 5, 1},          // ((7 > 5) & 7) < 8
        {"(NUM>5)&(NUM<9)", 5, 1}, {"(NUM=7)&(NUM=8)", 5, 0}, {"(NUM=7)|(NUM=8)", 5, 1},
        {"FLAG", 2, -1}, {"FLAG=1", 5, 0},               // true reads as -1
        {"MISSING", 2, 0}, {"MISSING+1", 2, 1}, {"PI", 2, 0},
        {"NAME=\"Hello\"", 5, 1}, {"NAME='hello'", 5, 0}, {"NAME>'Hallo'", 5, 1},
        {"NAME=5", 5, 0}, {"1=NAME", 5, 0},              // a number against a text compares the texts
        {"", 2, -999},
    };
    for (const auto& c : cases) {
        const auto [kind, value] = Number(QString::fromUtf8(c.Text));
        EXPECT_EQ(kind, c.Kind) << c.Text;
        EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
    }
}

TEST_F(ODFFormulaTest, NumberFunctions)
{
    const struct { const char* Text; int Kind; double Value; } cases[] = {
        {"INT(2.7)", 2, 2}, {"INT(0-2.7)", 2, -2}, {"ROUND(2.5)", 2, 2}, {"ROUND(3.5)", 2, 4},
        {"SUM(NUM)", 2, 42}, {"RECCOUNT()", 2, 3}, {"SIN(0)", 2, 0}, {"COS(0)", 2, 1}, {"TAN(0)", 2, 0},
        {"COTAN(0)", 2, 0}, {"ABS(2-5)", 2, 3}, {"PI()", 2, Pi}, {"ARCTAN(1)", 2, Pi / 4},
        {"ARCSIN(0.5)", 2, Pi / 6}, {"ARCCOS(0.5)", 2, Pi / 3}, {"SQR(3)", 2, 9}, {"SQRT(16)", 2, 4},
        {"LN(1)", 2, 0}, {"RADIAN(180)", 2, Pi}, {"LEN('abc')", 2, 3}, {"LEN(5)", 2, 0},
        {"AT('hello','l')", 2, 3}, {"RAT('hello','l')", 2, 4}, {"AT('hello','z')", 2, 0},
        {"VAL('12.5e1x')", 2, 125}, {"VAL('x')", 2, 0}, {"RECNO()", 2, 1},
        {"DAY(D)", 2, 5}, {"MONTH(D)", 2, 3}, {"YEAR(D)", 2, 2024}, {"DOW(D)", 2, 3}, {"DAY(5)", 2, 0},
        {"IIF(NUM=7,1,2)", 2, 1}, {"IIF(0,1,2)", 2, 2}, {"FOO(3)", 2, 0},
        {"SQR(1+2)*2", 2, 18}, {"2*SQR(3)", 2, 18},
    };
    for (const auto& c : cases) {
        const auto [kind, value] = Number(QString::fromUtf8(c.Text));
        EXPECT_EQ(kind, c.Kind) << c.Text;
        EXPECT_NEAR(value, c.Value, 1e-12) << c.Text;
    }
    EXPECT_EQ(F->RecNo(), 1u); // SUM went back
    EXPECT_EQ(Number("TODAY()").first, 4);
    EXPECT_EQ(Number("STRDATE('3/5/2024')"), std::make_pair(4, TODFDate{2024, 3, 5}.ToDate()));
    EXPECT_EQ(Number("STRDATE('3-5')"), std::make_pair(4, 0.0));
    EXPECT_EQ(Number("D"), std::make_pair(4, TODFDate{2024, 3, 5}.ToDate()));
}

TEST_F(ODFFormulaTest, TextFunctions)
{
    const struct { const char* Text; int Kind; const char* Value; } cases[] = {
        {"'a b'", 3, "ab"}, {"\" a b \"", 3, " a b "}, {"'abc'+'def'", 3, "abcdef"}, {"NAME+'!'", 3, "Hello!"},
        {"'12345678901234567890'", 3, "12345678901234567890"},
        {"LEFT('abcdef',2)", 3, "ab"}, {"RIGHT('abcdef',2)", 3, "ef"}, {"LEFT('abc',0-1)", 3, ""},
        {"IIF(1,'a','b')", 3, "a"}, {"IIF(0,'a','b')", 3, "b"}, {"SPACE(3)", 3, "   "}, {"SPACE('x')", 3, ""},
        {"REPLICATE('ab',3)", 3, "ababab"}, {"UPPER('abc')", 3, "ABC"}, {"LOWER('ABC')", 3, "abc"},
        {"VUPPER(U)", 3, "XIN CHÀO"}, {"VLOWER(U)", 3, "xin chào"}, {"HEX(255)", 3, "000000FF"},
        {"BIN(5)", 3, "00000101"}, {"SUBSTR('abcdef',2,3)", 3, "bcd"}, {"SUBSTR('abc',0,9)", 3, "abc"},
        {"REPLACE('XY','abcd',2)", 3, "aXYd"}, {"STR(12.7)", 3, "12"}, {"STR(0-12.7,5)", 3, "-12"},
        {"LTRIM(\"  a \")", 3, "a "}, {"RTRIM(\"  a \")", 3, "  a"}, {"TRIM(\"  a \")", 3, "a"}, {"TRIM(5)", 3, ""},
        {"STRVCHANGE('x')", 3, "x"}, {"STRACHANGE(5)", 3, ""}, {"DATESTR(D)", 3, "03-05-2024"}, {"DATESTR(5)", 3, ""},
        {"DOWNAME(1)", 3, "Sunday"}, {"DOWNAME(8)", 3, ""}, {"DOWVNAME(1)", 3, "Chủ nhật"},
        {"MONTHNAME(12)", 3, "December"}, {"MONTHNAME(13)", 3, ""}, {"VMONTHNAME(1)", 3, "Tháng Giêng"},
        {"U", 3, "Xin chào"}, {"NAME", 3, "Hello"},
        // Functions that get what they cannot use give nothing.
        {"LEFT('abc')", 0, "?"}, {"LEFT('abc','x')", 0, "?"}, {"HEX('a')", 0, "?"}, {"UPPER(5)", 0, "?"},
        {"IIF(1,2)", 0, "?"}, {"SUBSTR('a',1)", 0, "?"}, {"AT('a')", 0, "?"},
    };
    for (const auto& c : cases) {
        const auto [kind, text] = Text(QString::fromUtf8(c.Text));
        EXPECT_EQ(kind, c.Kind) << c.Text;
        if (kind == c.Kind) {
            EXPECT_EQ(text, QString::fromUtf8(c.Value)) << c.Text;
        }
    }
    const auto [kind, text] = Text("STR(1.5,5,2)");
    EXPECT_EQ(kind, 3);
    EXPECT_TRUE(text == "1.5" || text == "1,5") << text.toStdString();
}

TEST_F(ODFFormulaTest, TreeShape)
{
    auto f = ParseODFFormula(F.get(), "NUM>=2&LEFT(NAME,2)='He'");
    ASSERT_EQ(f->Count(), 4);
    EXPECT_EQ(f->GetItems(0)->ttkType, ttField);
    EXPECT_EQ(f->GetItems(0)->ttkValue, 1.0); // the field's index
    EXPECT_EQ(f->GetItems(0)->ttkOperator, 16);
    EXPECT_EQ(f->GetItems(2)->ttkType, 23);   // LEFT
    EXPECT_EQ(f->GetItems(2)->ttkChildExpr->Count(), 2); // its two arguments
    EXPECT_EQ(f->GetItems(3)->ttkType, ttText);
    EXPECT_EQ(f->GetItems(9), nullptr);
}

TEST_F(ODFFormulaTest, ReferencesToOtherOpenFiles)
{
    auto other = MakeNumbered("other.odf", {"a", "b"});
    other->Go(2);
    const int slot = other->AliasName().mid(1).toInt();
    ASSERT_GT(slot, 0);
    EXPECT_EQ(Number(QStringLiteral("%1.NUM").arg(slot)), std::make_pair(2, 2.0));
    EXPECT_EQ(Number("OTHER.NUM"), std::make_pair(2, 2.0)); // by the file's name
    EXPECT_EQ(Number("other.NUM+NUM"), std::make_pair(2, 9.0));
    EXPECT_EQ(Number("NOSUCH.NUM"), std::make_pair(2, 7.0)); // no such file: the file parsed for
    // Digits in the prefix pick the slot they form, never a name.
    EXPECT_EQ(Number(QStringLiteral("x%1.NUM").arg(slot)), std::make_pair(2, 2.0));
}

TEST_F(ODFFormulaTest, TextsThatDoNotParseGiveResultsNotFailures)
{
    const auto nested = [](int Levels) { return QString(Levels, QChar('(')) + "1" + QString(Levels, QChar(')')); };
    struct Case {
        QString Text;
        int Kind;
        double Value;
        int Tokens;     // of the root expression
        uint32_t Found; // the first record Find matches, 0 for none
    };
    const Case cases[] = {
        {")))", 2, 0, 0, 0},                  // nothing to close: an empty expression
        {",,,", 2, 0, 0, 0},
        {"((((", 2, 0, 1, 0},                 // groups never closed, all empty
        {nested(50), 2, 1, 1, 1},             // as deep as the parser keeps
        {nested(51), 2, 0, 1, 0},             // deeper: the rest is not read
        {nested(80), 2, 0, 1, 0},
        {QString(300, QChar('A')) + "=1", 5, 0, 2, 0},  // a name cut to 20 letters: no field, 0
        {"'never closed", 2, 0, 0, 0},        // an unclosed quote drops its text
        {"LEFT(,)", 3, 0, 1, 0},              // two empty arguments: LEFT of nothing
        {"IIF((,),)", 0, 0, 1, 0},            // not three arguments: nothing
        {"1.2.3.4", 2, 1.2, 1, 1},            // the number reads up to its second point
        {".NUM", 2, 7, 1, 1},                 // an empty prefix: the file parsed for
        {"99999999999999999999.NUM", 2, 1e20, 1, 1},    // 20 characters kept: all digits
        {"^^^", 2, 0, 1, 0},                  // a run of empty parts
        {"<=>=<", 2, 0, 0, 0},                // operators without operands are dropped
        {"SUM(SUM(NUM))", 2, 42 * 3, 1, 1},
        {"9223372036854775807*9999%0:0&1", 2, 1, 5, 1},  // "%0" and ":0" keep the value; held to 64 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.left(40).toStdString());
        double v = 0;
        QString s;
        auto f = ParseODFFormula(F.get(), c.Text);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetValue(v, s), c.Kind);
        EXPECT_EQ(v, c.Value);
        EXPECT_EQ(s, QString());
        EXPECT_EQ(f->Count(), c.Tokens);
        EXPECT_EQ(F->Find(c.Text), c.Found);
        F->Go(1); // the search moved the file
    }
    // Nesting SUM and growing texts are bounded instead of running away.
    EXPECT_EQ(Number("SUM(SUM(SUM(NUM)))"), std::make_pair(2, 42.0 * 9));
    EXPECT_EQ(Number("SUM(SUM(SUM(SUM(NUM))))"), std::make_pair(2, 0.0));
    EXPECT_LE(Text("REPLICATE(REPLICATE('abcdefghij',99999),99999)").second.size(), qsizetype(1) << 20);
    EXPECT_LE(Text("SPACE(2000000000)").second.size(), qsizetype(1) << 20);
    // An unclosed quote drops its text: nothing is left.
    EXPECT_EQ(ParseODFFormula(F.get(), "'abc")->Count(), 0);
    EXPECT_EQ(ParseODFFormula(nullptr, "NUM+1")->Count(), 2);
    EXPECT_EQ(Text("'123456789012345678901234'").second, QStringLiteral("12345678901234567890"));
}

} // namespace
} // namespace pimoli::test
