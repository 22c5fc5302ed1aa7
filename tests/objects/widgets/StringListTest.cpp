// String lists: the expression tokeniser, whole-list texts, script properties, the item commands
// and item formulas of macros, records and copies.
#include "objects/widgets/StringList.h"

#include "objects/motion/MotionTestUtil.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// The items as "text/data" joined by " | ".
QString Items(const TXQStringList& L)
{
    // The data follows the last slash, since a text may hold slashes too: "3/4/3" is the text 3/4
    // with data 3, and "/0" is an empty text with data 0.
    QStringList out;
    for (int i = 0; i < L.Count(); ++i) out << L.GetItemText(i) + QLatin1Char('/') + QString::number(L.GetItemData(i));
    return out.join(QStringLiteral(" | "));
}

// Ids used below: 131 text of the selected item, 165 selected index, 169 count, 267 all items as
// one text, 432 separator, 433 expression.
void Write(TXQObjBase* Obj, uint16_t Id, const QString& Text) { Obj->SetValue(Id, 0, Text, nullptr); }

// Gives each test one empty list in a scene. The table tests build a list per row instead, so that
// no row sees the items or selection of another.
class StringLists : public MotionScene {
protected:
    void SetUp() override
    {
        MotionScene::SetUp();
        List = Place<TXQStringList>("Words");
    }
    // Runs a macro text with the string list as THIS.
    void Run(const char* Text)
    {
        std::unique_ptr<TMacroList> m = Macro(Text);
        // A failed assertion leaves only Run, not the test that called it, so the checks after the
        // call still run.
        ASSERT_TRUE(m);
        // The macro is analysed with the list as its object before it is executed on it.
        AnalyzeMacroList(&Scene, List, m.get());
        m->Execute(List, 0);
    }

    TXQStringList* List = nullptr;
};

} // namespace

TEST_F(StringLists, ExpressionTokens)
{
    struct Case {
        const char* Text;
        const char* Items;
    };
    // The data is the kind of token: 0 for = and round brackets, 1 for + - * and :, 2 for a
    // number, 3 for a fraction, 4 for a word, 5 for ^ and 6 for ~. A number followed by a slash is
    // a fraction even with nothing after it, so "10/" has kind 3. Decimal commas and points are
    // both kept as typed.
    const Case cases[] = {
        {"3/4 + 1/2 = x", "3/4/3 | +/1 | 1/2/3 | =/0 | x/4"},
        {"x2", "x/4 | 2/2"},
        {"2[ab]", "ab/4 | 2/2"},                           // the bracketed word first, the number last
        {"ab[cd]", "abcd/4"},                              // text before "[" joins the bracketed text
        {"/5", "/5/2"},                                    // a leading slash is no fraction
        {"1,5 * (2.5 - 3) : 4", "1,5/2 | */1 | (/0 | 2.5/2 | -/1 | 3/2 | )/0 | :/1 | 4/2"},
        {"2^3 ~ 5", "2/2 | ^/5 | 3/2 | ~/6 | 5/2"},
        {"[a b] + c d", "a b/4 | +/1 | cd/4"},             // blanks count only inside brackets
        {"ab 12cd", "ab/4 | 12/2 | cd/4"},
        {"[one", "one/4"},                                 // an unclosed bracket ends with the text
        {"x[]", "x/4"},
        {"10/", "10//3"},
        {"", ""},
        {"   ", ""},
        {"Số học", "Sốhọc/4"},                             // a blank ends no word
    };
    for (const Case& c : cases) {
        TXQStringList l;
        Write(&l, 433, QString::fromUtf8(c.Text));
        EXPECT_EQ(Items(l), QString::fromUtf8(c.Items)) << c.Text;
        // Rows without tokens expect -1, which is also where a new list starts.
        EXPECT_EQ(l.SelIndex(), l.Count() - 1) << "the last token is selected: " << c.Text;
    }
}

TEST_F(StringLists, ExpressionReplacesTheItemsAndKeepsTheSelectionWhenItYieldsNothing)
{
    List->AddItem(QStringLiteral("old"), 9);
    List->AddItem(QStringLiteral("older"), 9);
    // Index 0 is neither -1 nor the last index, so finding it again below shows that the selection
    // was not touched, though no item is left for it.
    List->SetValue(165, 0, QString(), nullptr);
    Write(List, 433, QStringLiteral("  "));
    EXPECT_EQ(List->Count(), 0);
    EXPECT_EQ(List->SelIndex(), 0);
    Write(List, 433, QStringLiteral("a+b"));
    EXPECT_EQ(Items(*List), QStringLiteral("a/4 | +/1 | b/4"));
}

TEST_F(StringLists, DataTextFillsFromOneText)
{
    struct Case {
        const char* Sep;
        const char* Text;
        const char* Items;
    };
    // Line breaks split the text even when a separator is set, and \r\n counts as one break. A
    // separator at the end adds no empty item, just like a final break.
    const Case cases[] = {
        {"", "a\r\nb\rc\nd", "a/0 | b/0 | c/0 | d/0"},
        {"", "a\r\n", "a/0"},                        // a final break adds no empty item
        {"", "a\r\n\r\nb", "a/0 | /0 | b/0"},
        {"", "", ""},
        {";", "một;hai;ba", "một/0 | hai/0 | ba/0"},
        {"--", "a--b--", "a/0 | b/0"},
        {";", "a;b\nc", "a/0 | b/0 | c/0"},
    };
    for (const Case& c : cases) {
        TXQStringList l;
        // The separator comes first because the text is split when it is written.
        Write(&l, 432, QString::fromUtf8(c.Sep));
        l.AddItem(QStringLiteral("gone"), 4);
        // 7 lies outside every list in the table, so no fill could arrive at it by itself.
        l.SetValue(165, 7, QString(), nullptr);
        Write(&l, 267, QString::fromUtf8(c.Text));
        EXPECT_EQ(Items(l), QString::fromUtf8(c.Items)) << c.Text;
        EXPECT_EQ(l.SelIndex(), 7) << "the selection is left as it was";
    }
    TXQStringList l;
    Write(&l, 432, QStringLiteral(";"));
    Write(&l, 267, QStringLiteral("x;y;z"));
    // Reading ends each item with \r\n, the last one too, and does not use the separator.
    EXPECT_EQ(ReadText(&l, 267), QStringLiteral("x\r\ny\r\nz\r\n"));
}

TEST_F(StringLists, SelectionTextCountAndSeparator)
{
    Write(List, 267, QStringLiteral("a\nb\nc"));
    EXPECT_EQ(ReadNumber(List, 169), 3);
    EXPECT_EQ(ReadNumber(List, 165), -1);
    EXPECT_EQ(ReadText(List, 131), QString());

    // The index is rounded, so 1.4 selects item 1.
    List->SetValue(165, 1.4, QString(), nullptr);
    EXPECT_EQ(ReadText(List, 131), QStringLiteral("b"));
    Write(List, 131, QStringLiteral("B"));
    EXPECT_EQ(List->GetItemText(1), QStringLiteral("B"));

    List->SetValue(165, 99, QString(), nullptr);     // no range test
    EXPECT_EQ(ReadNumber(List, 165), 99);
    EXPECT_EQ(ReadText(List, 131), QString());
    Write(List, 131, QStringLiteral("lost"));
    EXPECT_EQ(ReadText(List, 267), QStringLiteral("a\r\nB\r\nc\r\n")) << "writing Text off the items changes nothing";

    List->SetValue(169, 10, QString(), nullptr);     // Count is read only
    EXPECT_EQ(ReadNumber(List, 169), 3);
    Write(List, 432, QStringLiteral(","));
    EXPECT_EQ(ReadText(List, 432), QStringLiteral(","));
    EXPECT_TRUE(List->GetPropText().endsWith(QStringLiteral("\rSepChar:,\r")));

    const TPropertyList own = OwnProps(*List);
    std::vector<int> ids;
    for (const auto& p : own) ids.push_back(p.Id);
    // The order is checked as well as the ids.
    EXPECT_EQ(ids, (std::vector<int>{165, 131, 267, 433, 432, 169}));
}

TEST_F(StringLists, ItemOperations)
{
    EXPECT_EQ(List->AddItem(QStringLiteral("a"), 1), 0);
    EXPECT_EQ(List->AddItem(QStringLiteral("c"), 3), 1);
    // The arguments are text, data and index. The new item takes index 1, is selected, and pushes
    // "c" to 2.
    EXPECT_EQ(List->InsertItem(QStringLiteral("b"), 2, 1), 1);
    EXPECT_EQ(List->SelIndex(), 1);
    EXPECT_EQ(Items(*List), QStringLiteral("a/1 | b/2 | c/3"));
    EXPECT_EQ(List->InsertItem(QStringLiteral("z"), 26, 40), 3) << "an index past the end appends";
    List->DeleteItem(3);
    EXPECT_EQ(List->SelIndex(), -1);
    List->SetValue(165, 2, QString(), nullptr);
    // With three items left, 3 is the first index past the end.
    List->DeleteItem(3);
    List->DeleteItem(-1);
    EXPECT_EQ(List->SelIndex(), 2) << "an index outside the items deletes nothing";
    EXPECT_EQ(List->GetItemText(5), QString());
    EXPECT_EQ(List->GetItemData(-1), 0);
    Write(List, 267, QStringLiteral("x"));
    // Items made from a text get data 0; the data 1 that the old first item had is gone.
    EXPECT_EQ(List->GetItemData(0), 0);
    List->Clear();
    EXPECT_EQ(List->Count(), 0);
    // Clear drops the selection too, unlike a blank expression, which empties the list and keeps
    // it.
    EXPECT_EQ(List->SelIndex(), -1);
}

TEST_F(StringLists, ItemCommandsAndFormulasFromMacros)
{
    Run("AddItem THIS 'một', 11|AddItem THIS 'hai', 22|AddItem THIS 'ba', 33");
    EXPECT_EQ(Items(*List), QStringLiteral("một/11 | hai/22 | ba/33"));
    EXPECT_EQ(List->SelIndex(), 2);

    // The index is rounded, so 1.5 reads item 2, "ba". An index outside the items, a missing index
    // or a number in place of the object gives an empty text, which the brackets make visible in
    // the log; missing data reads as 0.
    Run("Log ITEMS(THIS, 1)|Log STR(ITEMDATA(THIS, 2))|Log ITEMS(THIS, 1.5)|Log '[' + ITEMS(THIS, 9) + ']'"
        "|Log STR(ITEMDATA(THIS, -1))|Log '[' + ITEMS(THIS) + ']'|Log '[' + ITEMS(5, 0) + ']'");
    EXPECT_EQ(Take(), (QStringList{QStringLiteral("hai"), QStringLiteral("33"), QStringLiteral("ba"),
                                   QStringLiteral("[]"), QStringLiteral("0"), QStringLiteral("[]"),
                                   QStringLiteral("[]")}));

    // Sorted by text, "ba" would come first, so the order left here shows that Sort did nothing.
    Run("DeleteItem THIS 0|Sort THIS");
    EXPECT_EQ(Items(*List), QStringLiteral("hai/22 | ba/33")) << "a string list does not sort";
    EXPECT_EQ(List->SelIndex(), -1);
    Run("DeleteItem THIS 7");
    EXPECT_EQ(List->Count(), 2);

    // The expression gives 1/2 with kind 3, + with kind 1 and x with kind 4. The log line is
    // therefore the count 3, the first text 1/2 and its data 3.
    Run("THIS.Expression := '1/2 + x'|Log STR(THIS.Count) + ' ' + ITEMS(THIS, 0) + ' ' + STR(ITEMDATA(THIS, 0))");
    EXPECT_EQ(Take(), QStringList{QStringLiteral("3 1/2 3")});

    Run("Clear THIS");
    EXPECT_EQ(List->Count(), 0);
    // The commands on an object of another kind, or on none, do nothing.
    auto* other = Place<TXQObjBase>("Other");
    // THIS was cleared just before, so an item that landed in the wrong list would show in its
    // count.
    Run("AddItem Other 'x', 1|Clear Other|DeleteItem Other 0|AddItem NULL 'x', 1");
    EXPECT_EQ(List->Count(), 0);
    EXPECT_EQ(Scene.GetItemText(other, 0), QString());
    EXPECT_EQ(Scene.GetItemData(nullptr, 0), 0);
}

TEST_F(StringLists, RecordRoundTripAndCopies)
{
    Write(List, 432, QStringLiteral(";"));
    Write(List, 267, QStringLiteral("a;b"));
    List->SetValue(165, 1, QString(), nullptr);
    EXPECT_EQ(List->Style(), 63);
    EXPECT_EQ(List->ID(), -1);
    EXPECT_FALSE(List->Active());

    const QByteArray bytes = SceneBytes(Scene);
    TXQScene again;
    ASSERT_TRUE(LoadScene(again, bytes));
    ASSERT_EQ(again.ObjectList()->Count(), 1);
    auto* back = dynamic_cast<TXQStringList*>(again.ObjectList()->Items(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->SepChar(), QStringLiteral(";"));
    EXPECT_EQ(back->Count(), 0) << "items are not saved";
    EXPECT_EQ(back->ID(), -1);
    // The source holds two items and the loaded list none, yet the bytes agree, so the items take
    // no part in the record.
    EXPECT_EQ(SceneBytes(again), bytes);

    // Set only after the bytes were taken. The source is now active, filled and has item 1
    // selected, so the copy's inactive, empty and unselected state cannot simply come from the
    // source.
    List->SetActive(true);
    auto* copy = dynamic_cast<TXQStringList*>(Scene.NewFrom(List));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Style(), 63);
    EXPECT_EQ(copy->Count(), 0) << "a clone starts without items";
    EXPECT_EQ(copy->SelIndex(), -1);
    EXPECT_FALSE(copy->Active());
    EXPECT_EQ(copy->SepChar(), QStringLiteral(";"));
    EXPECT_EQ(copy->ObjName(), QStringLiteral("Words_copy"));
}

TEST_F(StringLists, TakesNoPointerInputAndDrawsNothing)
{
    // Gives the list an area, so that the refusals below do not come from a missing size.
    List->SetSize(50, 50);
    EXPECT_FALSE(List->MouseDown(10, 10));
    // Asks the scene as well, where the list is the only object the test has placed.
    EXPECT_FALSE(Scene.MouseDown(10, 10));
    EXPECT_FALSE(List->MouseMove(10, 10));
    EXPECT_FALSE(List->MouseUp(10, 10, nullptr));
}
