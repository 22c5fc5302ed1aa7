// Macro parser: statements into items, command words, malformed texts and the error line.
#include "scripting/Macros.h"

#include <gtest/gtest.h>

using namespace pimoli;

namespace {

// The fields after source are the expected item. name is checked against both Name and
// OriginName(), and an empty expected text also matches a null QString, since Qt compares the two
// as equal.
struct LineCase {
    const char16_t* source;
    uint16_t command;
    const char16_t* name;
    const char16_t* para1;
    const char16_t* para2;
    const char16_t* comment;
};

// One statement through the whole parser (blank stripping of the parameters included).
std::unique_ptr<TMacroItem> ParseOne(const QString& Source, bool Check = false)
{
    std::unique_ptr<TMacroList> list = ParseMacroText(Source, Check);
    // A null result means either a refused text or one that did not give exactly one item.
    if (!list || list->Count() != 1) return nullptr;
    // The list owns its items and is freed on return, so the caller gets a copy. LineIndex is
    // carried over as well, for the check in StatementsIntoItems.
    auto item = std::make_unique<TMacroItem>();
    item->CopyFrom(list->GetItem(0));
    item->LineIndex = list->GetItem(0)->LineIndex;
    return item;
}

} // namespace

TEST(MacroParser, StatementsIntoItems)
{
    // In the MoveTo row, "1 + 2 , 3 * 4" is cut at the comma and loses its blanks, giving 1+2 and
    // 3*4. The comma in f(1, 2) is inside parentheses and does not cut. AddItem is cut once, so
    // its second parameter keeps the rest as 1,2. An assignment is cut at the first ":=" even
    // inside quotes, so Show a "x:=y" becomes a Set with the target Show a "x. Case drops blanks
    // inside quotes too, while other commands keep them.
    const LineCase cases[] = {
        // ordinary commands: target, parameter 1, comma, parameter 2, comment
        {u"  show   Ball1    //  hello   world  ", mcShow, u"Ball1", u"", u"", u" // hello world"},
        {u"Show Ball1// tight", mcShow, u"Ball1", u"", u"", u"// tight"},
        {u"Show", mcShow, u"", u"", u"", u""},
        {u"Show NULL", mcShow, u"NULL", u"", u"", u""},       // no blank after it: a plain name
        {u"PlaySound NULL \"a  b\",  3", mcPlaySound, u"", u"\"a  b\"", u"3", u""},
        {u"PlaySound nUlL 2", mcPlaySound, u"", u"2", u"", u""},
        {u"MoveTo Ball 1 + 2 , 3 * 4", mcMoveTo, u"Ball", u"1+2", u"3*4", u""},
        {u"MoveTo Ball f(1, 2), 3", mcMoveTo, u"Ball", u"f(1,2)", u"3", u""},
        {u"MoveTo Ball \"a,b\"", mcMoveTo, u"Ball", u"\"a,b\"", u"", u""},
        {u"Hide Ball ,2", mcHide, u"Ball", u"", u"2", u""},
        {u"AddItem List1 \"x\", 1, 2", mcAddItem, u"List1", u"\"x\"", u"1,2", u""},
        {u"Random $r 1, 6", mcRandom, u"$r", u"1", u"6", u""},
        {u"SetXPos Ball -5", mcSetXPos, u"Ball", u"-5", u"", u""},
        {u"odfappendblank Db1", mcOdfAppendBlank, u"Db1", u"", u"", u""},
        {u"Set Ball 5", mcSet, u"Ball", u"5", u"", u""},      // the word form is a Set too
        // "//" starts the comment even inside quotes
        {u"PlaySound NULL \"http://x\"", mcPlaySound, u"", u"\"http:", u"", u"//x\""},
        // assignments: anything with ":=", even quoted
        {u"Ball.XPos := Ball.XPos + 10 // move", mcSet, u"Ball.XPos", u"Ball.XPos+10", u"", u" // move"},
        {u"$s := \"a  :=  b\"", mcSet, u"$s", u"\"a  :=  b\"", u"", u""},
        {u"Show a \"x:=y\"", mcSet, u"Show a \"x", u"y\"", u"", u""},
        {u":= 5", mcSet, u"", u"5", u"", u""},
        // blocks and conditions
        {u"If $a > 1", mcIf, u"", u"$a>1", u"", u""},
        {u"if ( $a > 1 ) // why", mcIf, u"", u"($a>1)", u"", u" // why"},
        {u"WHILE $i < 10", mcWhile, u"", u"$i<10", u"", u""},
        {u"Until $done", mcUntil, u"", u"$done", u"", u""},
        {u"EndIf and more words", mcEndIf, u"", u"", u"", u""},
        {u"else", mcElse, u"", u"", u"", u""},
        {u"EndWhile", mcEndWhile, u"", u"", u"", u""},
        {u"repeat", mcRepeat, u"", u"", u"", u""},
        {u"Break", mcBreak, u"", u"", u"", u""},
        {u"ProcessLoop x", mcProcessLoop, u"", u"", u"", u""},
        {u"For $i = 1 to 10", mcFor, u"$i", u"1", u"10", u""},
        {u"for $i=$a + 1 to $b * 2 // loop", mcFor, u"$i", u"$a+1", u"$b*2", u" // loop"},
        {u"Select $k", mcSelect, u"$k", u"", u"", u""},
        {u"Case 1,  2,   3", mcCase, u"", u"1,2,3", u"", u""},
        {u"Case \"a b\", 2", mcCase, u"", u"\"ab\",2", u"", u""},
        {u"CaseElse", mcCaseElse, u"", u"", u"", u""},
        {u"EndSelect", mcEndSelect, u"", u"", u"", u""},
        // declarations, procedures, scene commands
        {u"Var x number", mcVar, u"$x", u"Number", u"", u""},
        {u"GLOBAL $g STRING", mcGlobal, u"$g", u"String", u"", u""},
        {u"AppVar $o oBjEcT // shared", mcAppVar, u"$o", u"Object", u"", u" // shared"},
        {u"Do MyProc 1, \"a b\", $x", mcDo, u"MyProc", u"1,\"a b\",$x", u"", u""},
        {u"DoThread Worker", mcDoThread, u"Worker", u"", u"", u""},
        {u"FreeData $h", mcFreeData, u"$h", u"", u"", u""},
        {u"FreeArray $a", mcFreeArray, u"$a", u"", u"", u""},
        {u"Log \"value: \" + $x", mcLog, u"", u"\"value: \"+$x", u"", u""},
        {u"LoadScene \"Scene 2.gmf\"", mcLoadScene, u"", u"\"Scene 2.gmf\"", u"", u""},
        {u"LoadSubScene $name", mcLoadSubScene, u"", u"$name", u"", u""},
        {u"ClearSubScene", mcClearSubScene, u"", u"", u"", u""},
        // comment lines keep the whole (normalised) line as their name
        {u"   //  a   note  ", mcComment, u"// a note", u"", u"", u""},
        {u"//", mcComment, u"//", u"", u"", u""},
    };
    for (const LineCase& c : cases) {
        const QString source = QString::fromUtf16(c.source);
        std::unique_ptr<TMacroItem> item = ParseOne(source);
        ASSERT_TRUE(item) << source.toStdString();
        EXPECT_EQ(item->Command, c.command) << source.toStdString();
        EXPECT_EQ(item->Name, QString::fromUtf16(c.name)) << source.toStdString();
        EXPECT_EQ(item->OriginName(), QString::fromUtf16(c.name)) << source.toStdString();
        EXPECT_EQ(item->Parameter1, QString::fromUtf16(c.para1)) << source.toStdString();
        EXPECT_EQ(item->Parameter2, QString::fromUtf16(c.para2)) << source.toStdString();
        EXPECT_EQ(item->Comment, QString::fromUtf16(c.comment)) << source.toStdString();
        // The parser leaves items unnumbered; -1 is what the log shows until Decode gives the
        // lines their numbers.
        EXPECT_EQ(item->LineIndex, -1) << source.toStdString();
    }
}

TEST(MacroParser, ParseMacroLineKeepsParameterBlanksForTheTextParser)
{
    // The line parser cuts; the blank stripping of step 5 belongs to the text parser.
    std::unique_ptr<TMacroItem> item = ParseMacroLine(QStringLiteral("MoveTo Ball 1 + 2, 3"), false);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Parameter1, QStringLiteral("1 + 2"));
    EXPECT_EQ(item->Parameter2, QStringLiteral("3"));
    item = ParseMacroLine(QStringLiteral("Case 1, 2"), false);
    ASSERT_TRUE(item);
    // Case is the exception: its value list leaves the line parser with the blank after the comma
    // already gone.
    EXPECT_EQ(item->Parameter1, QStringLiteral("1,2"));
}

TEST(MacroParser, MalformedStatements)
{
    struct Case { const char16_t* source; bool check; };
    // Command words fold case, but the "to" of a For must be lower case, stand between blanks and
    // follow a variable that starts with $. A declaration needs a name and one of the known types,
    // with nothing behind it. A comma after the first parameter promises a second, so "1," is
    // refused. The last rows pass check as true, since that is what extends the parenthesis test
    // to conditions, targets and comments.
    const Case cases[] = {
        {u"Jump Ball", false},                 // unknown word
        {u"Showx Ball", false},
        {u"\u017Fhow Ball", false},            // only a..z fold: the long s is no "s"
        {u"For $i = 1 TO 10", false},
        {u"For i = 1 to 10", false},
        {u"For $i 1 to 10", false},
        {u"For $i = 1 to10", false},
        {u"For", false},
        {u"Var $x", false},
        {u"Var $x Integer", false},
        {u"Var $x Number extra", false},
        {u"Global", false},
        {u"Do", false},
        {u"DoThread", false},
        {u"MoveTo Ball 1,", false},
        {u"MoveTo Ball 1, ", false},
        {u"MoveTo Ball (1, 2", false},         // ordinary parameters: always checked
        {u"MoveTo Ball 1), 2", false},
        {u"If ($a > 1", true},
        {u"Show Ball // (", true},             // the check covers the comment as well
        {u"Show Ball(", true},
    };
    for (const Case& c : cases) {
        const QString source = QString::fromUtf16(c.source);
        EXPECT_FALSE(ParseMacroText(source, c.check)) << source.toStdString();
        EXPECT_EQ(MacroErrorLine(), 1) << source.toStdString();
    }
    // Without the check a target or condition may hold unbalanced parentheses.
    std::unique_ptr<TMacroItem> item = ParseOne(QStringLiteral("If ($a > 1"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Parameter1, QStringLiteral("($a>1"));
    EXPECT_TRUE(ParseOne(QStringLiteral("Show Ball(")));
    // A parenthesis inside quotes is not counted, so this text passes even with the check on.
    EXPECT_TRUE(ParseOne(QStringLiteral("Show \"(\""), true));
    // Balanced in any order passes (only the count is checked).
    EXPECT_TRUE(ParseOne(QStringLiteral("MoveTo Ball )(, 2")));
}

TEST(MacroParser, EveryCommandWordInEveryCase)
{
    ASSERT_EQ(MacroCommandNames().size(), 119u);
    // Codes start at 1; 0 is what FindMacroCommand returns for a word it does not know.
    for (int code = 1; code <= MacroCommandCount; ++code) {
        const QString word = MacroCommandName(uint16_t(code));
        ASSERT_FALSE(word.isEmpty());
        for (const QString& spelled : {word, word.toUpper(), word.toLower()}) {
            EXPECT_EQ(FindMacroCommand(spelled), code) << spelled.toStdString();
            QString statement;
            // For and the declarations have a fixed form and would refuse the general operands.
            // The other words accept Target 1, 2, and those without operands, such as EndIf,
            // ignore it.
            switch (code) {
            case mcFor: statement = spelled + QStringLiteral(" $i = 1 to 2"); break;
            case mcVar: case mcGlobal: case mcAppVar: statement = spelled + QStringLiteral(" $v Number"); break;
            default: statement = spelled + QStringLiteral(" Target 1, 2"); break;
            }
            std::unique_ptr<TMacroItem> item = ParseOne(statement);
            ASSERT_TRUE(item) << statement.toStdString();
            EXPECT_EQ(item->Command, code) << statement.toStdString();
            // The rebuilt line shows the table's spelling and reads back as the same command.
            const QString rebuilt = item->ToText();
            // A Set is left out because it can be written as an assignment with ":=", without its
            // command word. Reading the line back still has to give mcSet.
            if (code != mcSet) {
                EXPECT_TRUE(rebuilt.startsWith(word + u' ') || rebuilt == word) << rebuilt.toStdString();
            }
            std::unique_ptr<TMacroItem> again = ParseOne(rebuilt);
            ASSERT_TRUE(again) << rebuilt.toStdString();
            EXPECT_EQ(again->Command, code) << rebuilt.toStdString();
        }
    }
    EXPECT_EQ(FindMacroCommand(u""), 0);
    EXPECT_EQ(FindMacroCommand(u"Sho"), 0);
    EXPECT_EQ(MacroCommandName(0), QString());
    EXPECT_EQ(MacroCommandName(120), QString());
    EXPECT_EQ(MacroCommandName(mcPlayFramesEx), QStringLiteral("PlayFramesEx"));
    EXPECT_EQ(MacroCommandName(mcOdfFlush), QStringLiteral("odfFlush"));
}

TEST(MacroParser, LinesStatementsAndErrorLine)
{
    // items is 0 both for an empty list and for a refused text, and errorLine tells the two apart:
    // it is 0 when the text was accepted.
    struct Case { const char16_t* text; int items; int errorLine; };
    const Case cases[] = {
        {u"", 0, 0},
        {u"\r\n   \n\t\n", 0, 0},                               // only empty lines
        {u"Show a\rHide b\nShow c\r\n", 3, 0},                  // CR, LF and CR LF all break
        {u"Show a\r\n\r\n\r\nHide b", 2, 0},
        {u"Show a\r\nHide b\r\nJump c", 0, 3},                  // unknown word on line 3
        {u"Show a\r\nFor $i = 1;\r\nTO 5\r\nHide b", 0, 3},    // the statement's last line
        {u"Show a\n\nFor $i = 1 to 2\nEndFor\nVar $x\n", 0, 5},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        std::unique_ptr<TMacroList> list = ParseMacroText(text, false);
        EXPECT_EQ(list ? list->Count() : 0, c.items) << text.toStdString();
        EXPECT_EQ(MacroErrorLine(), c.errorLine) << text.toStdString();
    }
    // A successful parse sets the error line back to 0.
    EXPECT_FALSE(ParseMacroText(QStringLiteral("Show a\nJump"), false));
    EXPECT_EQ(MacroErrorLine(), 2);
    EXPECT_TRUE(ParseMacroText(QStringLiteral("Show a"), false));
    EXPECT_EQ(MacroErrorLine(), 0);
}

TEST(MacroParser, SemicolonJoinsLines)
{
    // The first three lines form one statement, MoveTo Ball 1 + 20 , 3. The join happens before
    // the parameters are cut, so an expression and its comma may stand on different lines.
    std::unique_ptr<TMacroList> list =
        ParseMacroText(QStringLiteral("MoveTo Ball 1 +;\r\n   20;\r\n  , 3\r\nHide Ball;"), false);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetItem(0)->Command, mcMoveTo);
    EXPECT_EQ(list->GetItem(0)->Parameter1, QStringLiteral("1+20"));
    EXPECT_EQ(list->GetItem(0)->Parameter2, QStringLiteral("3"));
    // The last line has nothing to join: its ";" is dropped.
    EXPECT_EQ(list->GetItem(1)->Command, mcHide);
    EXPECT_EQ(list->GetItem(1)->Name, QStringLiteral("Ball"));
    // Only one ";" goes per join.
    list = ParseMacroText(QStringLiteral("Show a;;\nb"), false);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetItem(0)->Name, QStringLiteral("a;b"));
    // A joined empty line leaves the statement as it was.
    list = ParseMacroText(QStringLiteral("Show a;\n\nHide b"), false);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetItem(0)->Name, QStringLiteral("a"));
}

TEST(MacroParser, SupportingRoutines)
{
    struct Norm { const char16_t* in; const char16_t* out; };
    // Runs of spaces shrink to one outside quotes and stay inside them. Tabs within the text are
    // kept, yet tabs and CR at the ends go. An open quote does not protect the blanks at the end
    // of the text.
    for (const Norm& c : {Norm{u"  a   b  ", u"a b"}, Norm{u"a \"x   y\"   b", u"a \"x   y\" b"},
                          Norm{u"a\t\tb", u"a\t\tb"}, Norm{u"\t a  \"  \" \r", u"a \"  \""},
                          Norm{u"a \"open   ", u"a \"open"}, Norm{u"", u""}})
        EXPECT_EQ(NormalizeBlanks(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));

    struct Bal { const char16_t* in; bool balanced; int comma; };
    // comma is the index of the first comma outside parentheses and quotes, or -1 if there is
    // none. In (a,b),c the comma at 2 is inside the parentheses, so the answer is 5. The pair )(
    // counts as balanced because the order is not looked at.
    for (const Bal& c : {Bal{u"", true, -1}, Bal{u"(a,b),c", true, 5}, Bal{u"\"(\",1", true, 3},
                         Bal{u"(()", false, -1}, Bal{u")(", true, -1}, Bal{u"\",\",x", true, 3},
                         Bal{u"f(1,2)", true, -1}, Bal{u"\"(\"", true, -1}, Bal{u",", true, 0}})
    {
        const QString text = QString::fromUtf16(c.in);
        EXPECT_EQ(ParenthesesBalanced(text), c.balanced) << text.toStdString();
        EXPECT_EQ(FindTopLevelComma(text), c.comma) << text.toStdString();
    }

    // Control characters are trimmed like blanks, here 01, tab and 1F, while the no-break space in
    // the next line stays.
    EXPECT_EQ(MacroTrim(QString::fromUtf16(u"\x01\t a b \x1F\x20")), QStringLiteral("a b"));
    EXPECT_EQ(MacroTrim(QString::fromUtf16(u"\u00A0a\u00A0")), QString::fromUtf16(u"\u00A0a\u00A0"));
    EXPECT_TRUE(MacroSameText(u"CaseElse", u"CASEELSE"));
    EXPECT_FALSE(MacroSameText(u"\u00E9", u"\u00C9"));   // é and É are not folded
    EXPECT_FALSE(MacroSameText(u"Case", u"Cases"));
}

// The run state holds 20 levels each of If, While and Repeat; For bodies and Select cases count
// afresh, so only a text nested past 20 within one run is refused.
TEST(MacroParser, BlocksNestedPastTheRunStateAreRefused)
{
    // Writes depth opening lines, the inner text and as many closing lines, so the opening of
    // level n stands on line n. A given inner text must end with a line break, or the first
    // closing word would join its last line.
    const auto nested = [](const char* open, const char* close, int depth, const QString& inner = {}) {
        QString text;
        for (int i = 0; i < depth; ++i) text += QString::fromLatin1(open) + u'\n';
        text += inner.isEmpty() ? QStringLiteral("Show Ball\n") : inner;
        for (int i = 0; i < depth; ++i) text += QString::fromLatin1(close) + u'\n';
        return text;
    };
    struct Case { QString text; bool accepted; int errorLine; };
    // One For around ten Ifs. Placed inside 15 more Ifs it makes 25 in all, which passes because
    // the For body counts from the start again.
    const QString for10 = nested("For $i = 1 to 2", "EndFor", 1, nested("If 1", "EndIf", 10));
    const Case cases[] = {
        {nested("If 1", "EndIf", 20), true, 0},
        {nested("If 1", "EndIf", 21), false, 21},
        {nested("While 0", "EndWhile", 21), false, 21},
        {nested("Repeat", "Until 1", 21), false, 21},
        {nested("If 1", "EndIf", 20, nested("While 0", "EndWhile", 20)), true, 0},
        {nested("If 1", "EndIf", 15, for10), true, 0}, // the For body starts fresh levels
        {nested("If 1", "EndIf", 15, QStringLiteral("Select 1\nCase 1\n") + nested("If 1", "EndIf", 20)
                     + QStringLiteral("Case 2\n") + nested("If 1", "EndIf", 20) + QStringLiteral("EndSelect\n")),
         true, 0},
        {QStringLiteral("Select 1\nCase 1\n") + nested("If 1", "EndIf", 21) + QStringLiteral("EndSelect\n"), false, 23},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<TMacroList> list = ParseMacroText(c.text);
        EXPECT_EQ(list != nullptr, c.accepted) << qPrintable(c.text.left(60));
        EXPECT_EQ(MacroErrorLine(), c.errorLine) << qPrintable(c.text.left(60));
    }
}
