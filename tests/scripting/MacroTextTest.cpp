// Macro lists: rebuilt lines and texts, indentation, expression spacing, copies and list operations,
// and the number text of the label objects.
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pimoli;

namespace {

// A refused text becomes a marker string, so a failing row shows up as an ordinary text mismatch
// and no null list is dereferenced.
QString Rebuild(const QString& Source)
{
    std::unique_ptr<TMacroList> list = ParseMacroText(Source, false);
    return list ? list->Decode(0) : QStringLiteral("<refused>");
}

// Compares the text fields and the command of two lists. It returns void because the fatal check
// needs that; a count mismatch leaves just this helper, and the calling test goes on.
void ExpectSameItems(const TMacroList& A, const TMacroList& B, const QString& Context)
{
    ASSERT_EQ(A.Count(), B.Count()) << Context.toStdString();
    for (int i = 0; i < A.Count(); ++i) {
        const TMacroItem& a = *A.GetItem(i);
        const TMacroItem& b = *B.GetItem(i);
        EXPECT_EQ(a.Command, b.Command) << i;
        EXPECT_EQ(a.Name, b.Name) << i;
        EXPECT_EQ(a.OriginName(), b.OriginName()) << i;
        EXPECT_EQ(a.Parameter1, b.Parameter1) << i;
        EXPECT_EQ(a.Parameter2, b.Parameter2) << i;
        EXPECT_EQ(a.Comment, b.Comment) << i;
    }
}

// A formula stand-in: the slot only needs a pointer and the deleter of whoever filled it.
int GFormulasFreed = 0;
TFormulaSlot FakeFormula()
{
    // The pointer really leads to an int, so the deleter casts it back before the delete to match
    // the new. Nothing may use it as a formula. The counter is shared by the whole file, so a test
    // sets it to 0 right before the step it measures.
    return TFormulaSlot(reinterpret_cast<TFormula*>(new int(7)), [](TFormula* F) {
        delete reinterpret_cast<int*>(F);
        ++GFormulasFreed;
    });
}

} // namespace

TEST(MacroText, RebuiltLines)
{
    struct Case { const char16_t* source; const char16_t* line; };
    // Rows worth knowing: a missing object becomes NULL, text after EndIf is dropped, and Set is
    // written as an assignment. In "3*-5" both signs are treated as operators with a blank on
    // either side, hence two blanks between them, while the leading minus of "-5" stays tight. A
    // comment keeps its own leading blank or the lack of it, as "//tight" shows.
    const Case cases[] = {
        {u"show   Ball1   //  hi   there", u"Show Ball1 // hi there"},
        {u"Show Ball1//tight", u"Show Ball1//tight"},
        {u"SHOW", u"Show NULL"},
        {u"PlaySound NULL \"a  b\",  3", u"PlaySound NULL \"a  b\", 3"},
        {u"moveto ball 1+2,3*4", u"MoveTo ball 1 + 2, 3 * 4"},
        {u"Hide Ball ,2", u"Hide Ball , 2"},
        {u"SetXPos Ball -5", u"SetXPos Ball -5"},
        {u"SetXPos Ball 3*-5", u"SetXPos Ball 3 *  - 5"},
        {u"ODFAPPENDBLANK db", u"odfAppendBlank db"},
        {u"Random $r 1,6", u"Random $r 1, 6"},
        {u"for $i=1 to 10", u"For $i = 1 to 10"},
        {u"$x:=$x+1 //inc", u"$x := $x + 1 //inc"},
        {u"Ball.Text := \"a + b\"&$s", u"Ball.Text := \"a + b\" & $s"},
        {u"Set Ball 5", u"Ball := 5"},
        {u"Set Ball 5, 6", u"Ball := 5"},                 // the unused second parameter is not written
        {u"if $a>=1", u"If $a >= 1"},
        {u"If $a<=1", u"If $a <= 1"},
        {u"While $a<1", u"While $a < 1"},
        {u"Until $a=1", u"Until $a = 1"},
        {u"LoadScene \"a b.gmf\"", u"LoadScene \"a b.gmf\""},
        {u"case 1, 2", u"Case 1, 2"},
        {u"log \"x:\"+$x", u"Log \"x:\" + $x"},
        {u"var x number", u"Var $x Number"},
        {u"do Proc 1,2", u"Do Proc 1, 2"},
        {u"Do Proc", u"Do Proc"},
        {u"DoThread Worker", u"DoThread Worker"},
        {u"select $k", u"Select $k"},
        {u"freearray $a", u"FreeArray $a"},
        {u"endif junk // c", u"EndIf // c"},
        {u"// just   a note", u"// just a note"},
    };
    for (const Case& c : cases) {
        const QString source = QString::fromUtf16(c.source);
        EXPECT_EQ(Rebuild(source), QString::fromUtf16(c.line)) << source.toStdString();
    }
}

TEST(MacroText, IndentationChanges)
{
    struct Case { uint16_t command; int change; };
    // Select and Case add 2 each, so EndSelect has to take back 4. Else reports -2 for its own
    // line, yet the block tests expect the lines below it two deeper again; that step is left to
    // Decode.
    const Case cases[] = {
        {mcIf, 2}, {mcFor, 2}, {mcWhile, 2}, {mcSelect, 2}, {mcCase, 2}, {mcCaseElse, 2},
        {mcRepeat, 2}, {mcEndIf, -2}, {mcEndFor, -2}, {mcEndWhile, -2}, {mcElse, -2},
        {mcUntil, -2}, {mcEndSelect, -4}, {mcShow, 0}, {mcSet, 0}, {mcComment, 0}, {mcBreak, 0},
    };
    for (const Case& c : cases) {
        TMacroItem item;
        item.Command = c.command;
        // No row expects 99, so the rows with 0 prove that ToText sets the value itself and does
        // not leave it untouched.
        int change = 99;
        item.ToText(change);
        EXPECT_EQ(change, c.change) << c.command;
    }
}

TEST(MacroText, DecodedBlocks)
{
    struct Case { const char16_t* source; const char16_t* text; };
    // Lines are joined by \r\n with none after the last. In the Select row, Case stands at 2 and
    // its body at 4; the next Case steps back to 2 first, so cases do not creep to the right.
    // EndSelect returns to 0, where "Hide d" follows.
    const Case cases[] = {
        {u"If $a>1\nShow Ball\nElse\nHide Ball\nEndIf",
         u"If $a > 1\r\n  Show Ball\r\nElse\r\n  Hide Ball\r\nEndIf"},
        {u"Select $k\nCase 1,2\nShow a\nCase 3\nShow b\nCaseElse\nShow c\nEndSelect\nHide d",
         u"Select $k\r\n  Case 1, 2\r\n    Show a\r\n  Case 3\r\n    Show b\r\n  CaseElse\r\n"
         u"    Show c\r\nEndSelect\r\nHide d"},
        {u"For $i = 1 to 3\nWhile $j<$i\n$j := $j+1\nEndWhile\nEndFor\nRepeat\nUntil $x=1",
         u"For $i = 1 to 3\r\n  While $j < $i\r\n    $j := $j + 1\r\n  EndWhile\r\nEndFor\r\n"
         u"Repeat\r\nUntil $x = 1"},
        {u"If 1\nIf 2\nShow a\nElse\nShow b\nEndIf\nEndIf",
         u"If 1\r\n  If 2\r\n    Show a\r\n  Else\r\n    Show b\r\n  EndIf\r\nEndIf"},
        {u"Select $a\nCase 1\nSelect $b\nCase 2\nShow x\nEndSelect\nCaseElse\nShow y\nEndSelect",
         u"Select $a\r\n  Case 1\r\n    Select $b\r\n      Case 2\r\n        Show x\r\n    EndSelect\r\n"
         u"  CaseElse\r\n    Show y\r\nEndSelect"},
        // Unopened block ends: a negative width gives no blanks.
        {u"EndIf\nCase 1\nShow a\nEndSelect", u"EndIf\r\nCase 1\r\nShow a\r\nEndSelect"},
        {u"Show a", u"Show a"},
    };
    for (const Case& c : cases) {
        const QString source = QString::fromUtf16(c.source);
        EXPECT_EQ(Rebuild(source), QString::fromUtf16(c.text)) << source.toStdString();
    }
    TMacroList empty;
    EXPECT_EQ(empty.Decode(0), QString());
}

TEST(MacroText, DecodeNumbersLines)
{
    std::unique_ptr<TMacroList> list = ParseMacroText(QStringLiteral("Show a\n\n// x\nHide b"), false);
    ASSERT_TRUE(list);
    // Four source lines give three items, as the blank line leaves none. Item positions and source
    // lines can therefore differ.
    ASSERT_EQ(list->Count(), 3);
    // -1 marks an item that has not been numbered yet; parsing alone does not number.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->GetItem(i)->LineIndex, -1);
    // Called for its side effect: besides building the text, Decode stores the start value plus
    // the item's position, here 10, 11 and 12. A later call overwrites the numbers, so they belong
    // to the latest Decode.
    list->Decode(10);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->GetItem(i)->LineIndex, 10 + i);
    list->Decode(0);
    EXPECT_EQ(list->GetItem(2)->LineIndex, 2);
}

TEST(MacroText, RebuiltTextReadsBackAsTheSameItems)
{
    // Covers many commands, both tidy and untidy lines, commas inside quotes and brackets, and
    // runs of blanks that must survive within a string.
    const QString source = QStringLiteral(
        "// Ball game\n"
        "Var counter Number\n"
        "Global $name String // scene-wide\n"
        "AppVar $o Object\n"
        "If ($a >= 1) & ($b # 2)\n"
        "  Show   Ball\n"
        "Else\n"
        "  Hide Ball, 1\n"
        "EndIf\n"
        "For $i = 1 + $a to LEN( \"x  y\" )\n"
        "  MoveTo Ball $i*10, -$i // step\n"
        "EndFor\n"
        "While $n<10\n"
        "  $n := $n + 1\n"
        "  Ball.Text := \"n = \" + STR($n)\n"
        "EndWhile\n"
        "Select $k\n"
        "Case 1, 2\n"
        "  PlaySound NULL \"a  b\", 3\n"
        "CaseElse\n"
        "  Break\n"
        "EndSelect\n"
        "Repeat\n"
        "Until $x=1\n"
        "Do Proc 1, \"a, b\", f(2, 3)\n"
        "DoThread Worker\n"
        "Log \"done\"\n"
        "LoadScene \"Next.gmf\"\n"
        "Random $r 1, 6\n"
        "@Value1 := @EventValue1 * 2\n"
        "AddItem List1 \"x\", 1\n"
        "Execute NULL \"Show a\"\n"
        "SetXPos Ball -1\n");
    std::unique_ptr<TMacroList> first = ParseMacroText(source, true);
    ASSERT_TRUE(first);
    const QString text = first->Decode(0);
    std::unique_ptr<TMacroList> second = ParseMacroText(text, true);
    // The rebuilt text is added to the message because a refusal would otherwise not show what the
    // parser was given.
    ASSERT_TRUE(second) << text.toStdString();
    ExpectSameItems(*first, *second, text);
    // Rebuilding has to settle after one pass: "$n<10" becomes "$n < 10" and must stay so, without
    // gaining more blanks each time a macro is decoded and parsed again.
    EXPECT_EQ(second->Decode(0), text);
}

TEST(MacroText, FormulaSpacing)
{
    struct Case { const char16_t* in; const char16_t* out; };
    // A plus or minus at the very start counts as a sign and stays tight, but "=" gets its blanks
    // even there. Pairs such as "<=" and ":=" are kept together, a comma gets a blank behind it,
    // and "!" and "^" get none. Quoted text is copied as it is, and a quote that is never closed
    // protects the rest of the text.
    const Case cases[] = {
        {u"$a+1", u"$a + 1"},
        {u"-1", u"-1"},
        {u"+1", u"+1"},
        {u"3*-5", u"3 *  - 5"},
        {u"a/b%c", u"a / b % c"},
        {u"a#b&c|d~e", u"a # b & c | d ~ e"},
        {u"$a<=5", u"$a <= 5"},
        {u"$a>=5", u"$a >= 5"},
        {u"$a:=5", u"$a := 5"},
        {u"$a=5", u"$a = 5"},
        {u"$a<5", u"$a < 5"},
        {u"$a>5", u"$a > 5"},
        {u"a:b", u"a : b"},
        {u"=a", u" = a"},
        {u"f(1,2)", u"f(1, 2)"},
        {u"!a^2", u"!a^2"},
        {u"\"a+b, c<=d\"&$x", u"\"a+b, c<=d\" & $x"},
        {u"\"x\"=\"y\"", u"\"x\" = \"y\""},
        {u"\"open+", u"\"open+"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(FormatFormulaText(in), QString::fromUtf16(c.out)) << in.toStdString();
    }
}

TEST(MacroText, ItemCopies)
{
    // These are plain addresses in disguise, good for comparing and nothing else. CopyFrom and the
    // item's destructor must not dereference them. The next line forms the address just past the
    // counter to get a second, different scene pointer.
    auto scene = reinterpret_cast<TXQScene*>(&GFormulasFreed);
    auto other = reinterpret_cast<TXQScene*>(&GFormulasFreed + 1);
    auto obj = reinterpret_cast<TObject*>(&GFormulasFreed);
    auto proc = reinterpret_cast<TProcedureInfo*>(&GFormulasFreed);
    auto value = reinterpret_cast<TObject*>(&GFormulasFreed);

    TMacroItem source;
    source.Command = mcMoveTo;
    source.Name = QStringLiteral("Ball");
    source.SetOriginName(QStringLiteral("Ball.x"));
    source.Parameter1 = QStringLiteral("1");
    source.Parameter2 = QStringLiteral("2");
    source.Obj0 = obj;
    source.StObj0 = QStringLiteral("s");
    source.objStyle0 = 3;
    source.Fnc0 = -1;
    source.SPara1 = QStringLiteral("a");
    source.SPara2 = QStringLiteral("b");
    source.IPara1 = 1.5;
    source.IPara2 = 2.5;
    source.objPara1 = value;
    source.objPara2 = value;
    source.Fieldname = QStringLiteral("F");
    source.Comment = QStringLiteral(" // c");
    source.SetProc(proc);
    source.SetParent(scene);
    source.SetLastReturnType(3);
    source.LineIndex = 4;
    // The source owns Formula1 and the copy Formula2, so the test can tell freeing the target's
    // formula from taking over the source's.
    source.Formula1 = FakeFormula();

    TMacroItem copy;
    copy.SetParent(other);
    copy.LineIndex = 9;
    copy.Formula2 = FakeFormula();
    // Reset after both items are filled, so the count covers CopyFrom alone.
    GFormulasFreed = 0;
    copy.CopyFrom(&source);
    EXPECT_EQ(GFormulasFreed, 1);            // the copy has no formulas
    EXPECT_FALSE(copy.Formula1);
    EXPECT_FALSE(copy.Formula2);
    EXPECT_EQ(copy.Command, mcMoveTo);
    EXPECT_EQ(copy.Name, QStringLiteral("Ball"));
    EXPECT_EQ(copy.OriginName(), QStringLiteral("Ball.x"));
    EXPECT_EQ(copy.Parameter1, QStringLiteral("1"));
    EXPECT_EQ(copy.Parameter2, QStringLiteral("2"));
    EXPECT_EQ(copy.Obj0, obj);
    EXPECT_EQ(copy.StObj0, QStringLiteral("s"));
    EXPECT_EQ(copy.objStyle0, 3);
    EXPECT_EQ(copy.Fnc0, -1);
    EXPECT_EQ(copy.SPara1, QStringLiteral("a"));
    EXPECT_EQ(copy.SPara2, QStringLiteral("b"));
    EXPECT_EQ(copy.IPara1, 1.5);
    EXPECT_EQ(copy.IPara2, 2.5);
    EXPECT_EQ(copy.objPara1, value);
    EXPECT_EQ(copy.objPara2, value);
    EXPECT_EQ(copy.Fieldname, QStringLiteral("F"));
    EXPECT_EQ(copy.Comment, QStringLiteral(" // c"));
    EXPECT_EQ(copy.Proc(), proc);
    EXPECT_EQ(copy.Parent(), other);          // parent, line and last kind stay the copy's own
    EXPECT_EQ(copy.LineIndex, 9);
    // The source holds 3 here; the copy keeps the 0 it started with.
    EXPECT_EQ(copy.LastReturnType(), 0);
    // The formula was neither moved nor freed: it still belongs to the source.
    EXPECT_TRUE(source.Formula1);

    // Copying from null leaves the item as it was, unlike assigning a null list, which empties the
    // target.
    copy.CopyFrom(nullptr);
    EXPECT_EQ(copy.Name, QStringLiteral("Ball"));

    TMacroItem fresh;
    // A new item is a comment, so an item whose command was never set is harmless text.
    EXPECT_EQ(fresh.Command, mcComment);
    EXPECT_EQ(fresh.LineIndex, -1);
    EXPECT_EQ(fresh.LastReturnType(), 0);
    EXPECT_EQ(fresh.Proc(), nullptr);
    EXPECT_EQ(fresh.Fnc0, 0);

    GFormulasFreed = 0;
    {
        // The inner block ends the item's life before the count is read.
        TMacroItem owner;
        owner.Formula1 = FakeFormula();
        owner.Formula2 = FakeFormula();
    }
    EXPECT_EQ(GFormulasFreed, 2);             // an item frees both of its formulas
}

TEST(MacroText, ListOperations)
{
    std::unique_ptr<TMacroList> list = ParseMacroText(QStringLiteral("Show a\nHide b\nShow c"), false);
    ASSERT_TRUE(list);
    // Both ends of the range are checked: with three items, 3 is the first index that gives null.
    // Remove ignores the same indexes below.
    EXPECT_EQ(list->GetItem(-1), nullptr);
    EXPECT_EQ(list->GetItem(3), nullptr);
    EXPECT_EQ(list->Items(1), list->GetItem(1));
    EXPECT_EQ(list->GetCount(), 3);

    list->Remove(3);
    list->Remove(-1);
    EXPECT_EQ(list->Count(), 3);
    // Later items move up, so "Show c" goes from index 2 to 1. A loop that removes items has to
    // allow for that.
    list->Remove(1);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetItem(1)->Name, QStringLiteral("c"));

    // The pointer returned is the stored item itself, not a copy, so changes made through it reach
    // the list.
    TMacroItem* added = list->AddMacro(mcSet, QStringLiteral("$x"), QStringLiteral("1"), QString());
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->GetItem(2), added);
    EXPECT_EQ(added->ToText(), QStringLiteral("$x := 1"));
    EXPECT_FALSE(added->Formula1);

    TMacroList copy;
    // The copy starts with an item of its own to show that Assign replaces the content and does
    // not append to it.
    copy.AddMacro(mcShow, QStringLiteral("old"), QString(), QString());
    copy.Assign(list.get());
    ExpectSameItems(copy, *list, QStringLiteral("assign"));
    // The items are duplicated, not shared, so clearing one list leaves the other intact.
    EXPECT_NE(copy.GetItem(0), list->GetItem(0));
    // Emptying the target before copying would also empty the source when the two are the same
    // list.
    copy.Assign(&copy);                       // assigning a list to itself keeps it
    EXPECT_EQ(copy.Count(), 3);
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 0);

    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    // A null item is ignored; storing it would break code that walks the list up to Count() and
    // dereferences what it gets.
    list->Add(nullptr);
    EXPECT_EQ(list->Count(), 0);
}

TEST(MacroText, AnalyzeBindsListAndItems)
{
    // A real scene this time, as the analysis and RunMacroText are handed it, not just an address
    // to compare.
    TXQScene sceneObject;
    TXQScene* scene = &sceneObject;
    std::unique_ptr<TMacroList> list = ParseMacroText(QStringLiteral("Show a\nHide b"), false);
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->Analyzed());
    // Taken before the analysis, since the test relies just on the value changing and not on how
    // it counts.
    const uint32_t version = list->Version();
    AnalyzeMacroList(scene, nullptr, list.get());
    EXPECT_EQ(list->Parent(), scene);
    EXPECT_TRUE(list->Analyzed());
    EXPECT_NE(list->Version(), version);
    // The analysis sets the scene on the list and on its items; an item missed here would keep a
    // parent of its own.
    for (int i = 0; i < list->Count(); ++i) EXPECT_EQ(list->GetItem(i)->Parent(), scene);
    AnalyzeMacroList(scene, nullptr, nullptr);  // no list: nothing
    // A scene that does not play runs nothing and leaves the items alone.
    list->Execute(nullptr, 1);
    list->ExecuteCustom(nullptr, nullptr);
    RunMacroText(scene, nullptr, QStringLiteral("Show a"));
    // A text of nothing but blanks and line breaks parses to no list, so this call has to cope
    // with having nothing to run.
    RunMacroText(scene, nullptr, QStringLiteral("  \r\n "));
    EXPECT_EQ(list->Count(), 2);
    // Adding to an analysed list clears its mark, so it has to be analysed again before the new
    // item counts as bound.
    list->AddMacro(mcHide, QStringLiteral("c"), QString(), QString());
    EXPECT_FALSE(list->Analyzed()) << "a new item must be analysed";
}

TEST(MacroText, FloatToTextWithDecimalChar)
{
    struct Case { double value; const char16_t* mark; const char16_t* text; };
    // An empty mark means a comma. Values are rounded to 15 significant digits first, so 0.1 + 0.2
    // gives 0.3, and 999999999999999.9 becomes 1E15 because the rounded value decides the form.
    // Small numbers change to the exponent form between 0.0001 and 0.00001. The exponent has
    // neither a plus sign nor leading zeros.
    const Case cases[] = {
        {0, u"", u"0"},
        {1.5, u"", u"1,5"},
        {1.5, u".", u"1.5"},
        {-2.25, u".", u"-2.25"},
        {1234.5, u"x", u"1234x5"},
        {100, u".", u"100"},
        {0.1 + 0.2, u".", u"0.3"},
        {1.0 / 3, u".", u"0.333333333333333"},
        {2.0 / 3, u".", u"0.666666666666667"},
        {-1.0 / 3, u",", u"-0,333333333333333"},
        {123456789012345, u".", u"123456789012345"},
        {1e15, u".", u"1E15"},
        {999999999999999.9, u".", u"1E15"},
        {1.23456789e20, u".", u"1.23456789E20"},
        {0.0001, u".", u"0.0001"},
        {0.00012, u".", u"0.00012"},
        {0.00001, u".", u"1E-5"},
        {-1.5e-7, u".", u"-1.5E-7"},
        {1e-300, u".", u"1E-300"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToTextWithDecimalChar(c.value, QString::fromUtf16(c.mark)), QString::fromUtf16(c.text))
            << c.value;
    // Called without a mark, which is optional; these three values have fixed words in which no
    // decimal mark appears.
    EXPECT_EQ(FloatToTextWithDecimalChar(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NAN"));
    EXPECT_EQ(FloatToTextWithDecimalChar(std::numeric_limits<double>::infinity()), QStringLiteral("INF"));
    EXPECT_EQ(FloatToTextWithDecimalChar(-std::numeric_limits<double>::infinity()), QStringLiteral("-INF"));
}
