// The list box scene object (type 39): the scene's item commands and formulas, script properties
// and the working item, taps, wheel and keys, records, copies, image mode and painting.
#include "exercises/objects/Listbox.h"

#include "../../objects/ObjectRecords.h"
#include "ListPictureUtil.h"

#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// Exercises a scene list box through the ways it can be driven: macros, numbered script
// properties, scene input, stored records and property text. Results are read back from its list
// model, from its properties, from the macro log or from the pixels of its content picture. The
// fixture places one list in the scene, and Items flattens its rows to "text/data" strings so that
// a whole list is compared at once. Property effects are tested on pairs of lists that differ by a
// single write. Several settings reach just the rows added or laid out later, so the order of
// writes matters throughout.
QString Items(const TXQObjListBox& L)
{
    QStringList out;
    for (int i = 0; i < L.Count(); ++i)
        out << L.GetItemText(i) + QLatin1Char('/') + QString::number(L.GetItemDataIndex(i));
    return out.join(QStringLiteral(" | "));
}

void Write(TXQObjBase* Obj, uint16_t Id, double V, const QString& Text = {}) { Obj->SetValue(Id, V, Text, nullptr); }

class ListBoxes : public MotionScene {
protected:
    void SetUp() override
    {
        MotionScene::SetUp();
        // The box spans x 100 to 300 and y 50 to 350 in the scene; the tap and wheel positions in
        // the tests are scene coordinates that rely on this.
        List = Place<TXQObjListBox>("Words");
        List->SetPosition(100, 50);
        List->SetSize(200, 300);
    }
    // Runs a macro text with the list box as THIS.
    void Run(const char* Text)
    {
        std::unique_ptr<TMacroList> m = Macro(Text);
        ASSERT_TRUE(m);
        // The macro is analysed against the scene and the list before it is executed, so that THIS
        // and the other names in it can be resolved.
        AnalyzeMacroList(&Scene, List, m.get());
        m->Execute(List, 0);
    }
    void OnClickLogs(const char* Text)
    {
        // The macro is handed to the list first and analysed in place, because it has to stay
        // alive for the clicks that come later.
        List->macroOnClick = Macro(Text);
        AnalyzeMacroList(&Scene, List, List->macroOnClick.get());
    }
    void Tap(float X, float Y)
    {
        TMouseGestureInfo info;
        // The release carries the gesture result, so the tap is declared here rather than worked
        // out from the timing of the two mouse calls.
        info.JustTapped = true;
        Scene.MouseDown(X, Y);
        Scene.MouseUp(X, Y, &info);
    }

    TXQObjListBox* List = nullptr;
};

// ---- item commands and formulas ----

TEST_F(ListBoxes, ItemCommandsAndFormulasFromMacros)
{
    Run("AddItem THIS 'mèo', 11|AddItem THIS 'Chó', 22|AddItem THIS 'cá', 33");
    EXPECT_EQ(Items(*List), QStringLiteral("mèo/11 | Chó/22 | cá/33"));
    EXPECT_EQ(List->Count(), 3);
    EXPECT_EQ(List->SelItem(), List->ListModel()->GetListItem(2)) << "the new item is the working item";

    // Indexes count from 0. Outside the list the text is empty, the data is 0 and the icon is -1.
    // ITEMICON of row 1 gives 2, the row's number counted from 1, while a row without a trailing
    // icon gives -1.
    Run("Log ITEMS(THIS, 1)|Log STR(ITEMDATA(THIS, 2))|Log '[' + ITEMS(THIS, 9) + ']'|Log STR(ITEMDATA(THIS, -1))"
        "|Log STR(ITEMICON(THIS, 1))|Log STR(ITEMTRAILICON(THIS, 1))|Log STR(ITEMICON(THIS, 7))");
    EXPECT_EQ(Take(), (QStringList{"Chó", "33", "[]", "0", "2", "-1", "-1"}));

    // The data moves with its text: 11 goes from the first row to the last along with its word.
    // Chó comes before cá, though a dictionary would put cá first.
    Run("Sort THIS");
    EXPECT_EQ(Items(*List), QStringLiteral("Chó/22 | cá/33 | mèo/11"));
    // Row 1 is now cá, the row added last and so the earlier working item. Once it is deleted the
    // list must not go on pointing at it.
    Run("DeleteItem THIS 1");
    EXPECT_EQ(Items(*List), QStringLiteral("Chó/22 | mèo/11"));
    EXPECT_EQ(List->SelItem(), nullptr);
    // An index past the end deletes nothing.
    Run("DeleteItem THIS 5");
    EXPECT_EQ(List->Count(), 2);
    Run("Clear THIS");
    EXPECT_EQ(List->Count(), 0);
}

TEST_F(ListBoxes, ItemsAppearAfterTheNextLayout)
{
    // Writing 164 appends a row. It counts at once in 169, but its height stays 0 until a layout
    // has run.
    Write(List, 164, 0, "một");
    Write(List, 164, 0, "hai");
    EXPECT_EQ(ReadNumber(List, 169), 2);
    EXPECT_EQ(List->ListModel()->GetListItem(1)->Height, 0);
    // Writing 257 as 0 and then 1 brings about the layout, which gives the row the minimum height
    // of 44 and its number, 2 for the second row.
    Write(List, 257, 0);
    Write(List, 257, 1);
    EXPECT_EQ(List->ListModel()->GetListItem(1)->Height, 44);
    EXPECT_EQ(List->ListModel()->GetListItem(1)->Number, 2);
}

// ---- script properties ----

// Each property is checked by what it does: the list is drawn, or laid out, with and without the
// write. Colours are written as scripts write them (blue, green, red bytes from high to low).
// Settings that only store, or only ask for a repaint, show in rows laid out after them (the rows
// drawn before keep their pictures): those rows load the items after the write.
TEST_F(ListBoxes, NumberPropertiesShowInTheList)
{
    // One frame of 12 by 12 makes 144 pixels, the exact count the icon rows of the table look for.
    const int red = Scene.AddDib(DibOf(StripImage(1, 12, 12)), QString());
    // 100 high is well above the minimum row height of 44, so an image row sized by its picture
    // stands out from one that is not.
    QImage tallImage = Canvas(10, 100);
    tallImage.fill(Blue);
    const std::string tall = std::to_string(Scene.AddDib(DibOf(tallImage), QString()));
    int made = 0;
    // Each call places a new list under its own name, L1, L2 and so on. The size of 300 by 300 is
    // what RowBox, NumberBox and the numbers in the checks are worked out for.
    auto make = [&]() {
        TXQObjListBox* l = Place<TXQObjListBox>(QStringLiteral("L%1").arg(++made).toUtf8().constData());
        l->SetSize(300, 300);
        return l;
    };
    constexpr double green = 0x00FF00; // the script's colour value of Green
    constexpr QRgb bar = 0xFF006CCB, line = 0xFFB0DAF2, mark = 0xFFC23600, violet = 0xFFBE0094; // the defaults
    // 267 replaces all the rows, one for each line of text, and 165 chooses a row. Used as Before,
    // these set up the rows ahead of the tested write; used as After, they add rows that pick up
    // the new setting.
    const auto three = Writes({{267, 0, "WWW\r\nWWW\r\nWWW"}});
    const auto threeFirstChosen = Writes({{267, 0, "WWW\r\nWWW\r\nWWW"}, {165, 0}});
    const auto plainThree = Writes({{244, 0}, {267, 0, "WWW\r\nWWW\r\nWWW"}});
    // Six rows of 44 fit in a height of 300, so ten rows fill two columns. With a width of 100 and
    // the default gap of 8, the second column starts at 108.
    const auto tenInColumns = Writes({{259, 100}, {267, 0, "W\r\nW\r\nW\r\nW\r\nW\r\nW\r\nW\r\nW\r\nW\r\nW"}});
    const auto itemRect = [](TXQObjListBox& L, int i) { return L.ListModel()->GetItemRect(i); };
    // Where the first row's ink starts: its text, in a list without numbers.
    const auto textStart = [](const QImage& P) { return FirstInkX(P, RowBox(0)); };

    ExpectEffects(make, {
        // Alignment: 1 centres, 2 puts the text against the right less the indent, any other is kept
        // without changing how the text stands.
        {142, 1, 1, plainThree, {}, [&](auto&, auto&, const QImage& w, const QImage& wo) {
             EXPECT_GT(textStart(w), 120);
             // The first and the last ink column add up to twice the middle of the text. The room
             // from 30 to 300 has its middle at 165, so a sum within 4 of 330 puts the text within
             // 2 pixels of the centre.
             EXPECT_LT(textStart(w) + LastInkX(w, RowBox(0)), 2 * 165 + 4) << "centred in 30 .. 300";
             EXPECT_GT(textStart(w) + LastInkX(w, RowBox(0)), 2 * 165 - 4);
             EXPECT_LE(textStart(wo), 32);
         }},
        {142, 2, 2, plainThree, {}, [&](auto&, auto&, const QImage& w, const QImage& wo) {
             // The right edge of 300 less the indent of 30 gives 270.
             EXPECT_GT(LastInkX(w, RowBox(0)), 255);
             EXPECT_LE(LastInkX(w, RowBox(0)), 270);
             EXPECT_LT(LastInkX(wo, RowBox(0)), 150);
         }},
        {142, 7, 7, Writes({{142, 1}, {244, 0}, {267, 0, "WWW"}}), {},
         [&](auto&, auto&, const QImage& w, const QImage& wo) {
             EXPECT_GT(textStart(w), 120) << "still centred";
             // Both lists were centred beforehand, so writing 7 must leave the picture the same to
             // the pixel.
             EXPECT_EQ(w, wo);
         }},
        // The chosen row: its text, its bar and its number in their colours.
        {241, green, green, {}, threeFirstChosen, [&](auto&, auto&, const QImage& w, const QImage& wo) {
             // The first 30 columns are left out so that ink of the row's number cannot pass for
             // text.
             EXPECT_GT(CountNear(w, RowBox(0).adjusted(30, 0, 0, 0), Green), 20);
             EXPECT_EQ(CountNear(wo, RowBox(0), Green), 0);
         }},
        {242, green, green, {}, threeFirstChosen, [&](auto&, auto&, const QImage& w, const QImage& wo) {
             // The point is halfway down the first row and close to its right end, past the short
             // text, so it shows the bar itself.
             EXPECT_TRUE(PixelIs(w, 290, 22, Green));
             EXPECT_TRUE(PixelIs(wo, 290, 22, bar));
             // 66 is 44 + 22, the same height within the second row.
             EXPECT_FALSE(HasInk(w, QRect(290, 66, 5, 5))) << "only the chosen row";
         }},
        {262, green, green, {}, threeFirstChosen, [&](auto&, auto&, const QImage& w, const QImage& wo) {
             EXPECT_GT(CountNear(w, NumberBox(0), Green), 5);
             EXPECT_EQ(CountNear(wo, NumberBox(0), Green), 0);
             EXPECT_EQ(CountNear(w, NumberBox(1), Green), 0) << "a row not chosen";
         }},
        // Indent (rounded) is given to the items added after it: their text starts that far in.
        {243, 40.4, 40, Writes({{244, 0}}), three, [&](auto&, auto&, const QImage& w, const QImage& wo) {
             // 40.4 is kept as 40 against the default of 30, hence 10 pixels. Numbers are switched
             // off beforehand so that the first ink is the text.
             EXPECT_EQ(textStart(w) - textStart(wo), 10);
         }},
        // Numbers: shown or not, and their colour.
        {244, 0, 0, three, {}, [&](auto&, auto&, const QImage& w, const QImage& wo) {
             for (int k = 0; k < 3; ++k) {
                 EXPECT_TRUE(HasInk(wo, NumberBox(k))) << k;
                 EXPECT_FALSE(HasInk(w, NumberBox(k))) << k;
             }
             EXPECT_TRUE(HasInk(w, RowBox(0).adjusted(30, 0, 0, 0))) << "the text stays";
         }},
        {245, green, green, {}, three, [&](auto&, auto&, const QImage& w, const QImage& wo) {
             EXPECT_GT(CountNear(w, NumberBox(1), Green), 5);
             EXPECT_EQ(CountNear(wo, NumberBox(1), Green), 0);
         }},
        // Lines under the rows but the last: shown or not, and their colour.
        {246, 0, 0, three, {}, [&](auto&, auto&, const QImage& w, const QImage& wo) {
             // The line lies near the bottom of the 44 high row. A band three pixels high catches
             // it, and more than 250 near pixels over a width of 300 mean a line rather than stray
             // ink.
             EXPECT_GT(CountNear(wo, QRect(0, 42, 300, 3), line), 250);
             EXPECT_EQ(CountNear(w, QRect(0, 42, 300, 3), line), 0);
         }},
        {263, green, green, {}, three, [&](auto&, auto&, const QImage& w, const QImage& wo) {
             // The bands start 2 above each row's end: 2 * 44 - 2 = 86 for the second row and 3 *
             // 44 - 2 = 130 for the last.
             EXPECT_GT(CountNear(w, QRect(0, 86, 300, 3), Green), 250);
             EXPECT_EQ(CountNear(wo, QRect(0, 86, 300, 3), Green), 0);
             EXPECT_EQ(CountNear(w, QRect(0, 130, 300, 3), Green), 0) << "none under the last row";
         }},
        // AutoHeight: an image row is as high as its picture; measured from its text it is the
        // minimum height (at the next layout).
        {248, 1, 1, Writes({{332, 0, tall.c_str()}, {331, 1}}), Writes({{257, 0}, {257, 1}}),
         [&](auto& w, auto& wo, auto&, auto&) {
             // The picture's 100 plus 4 gives 104. The heights change just because After forces a
             // layout through 257.
             EXPECT_EQ(itemRect(wo, 0).height(), 104);
             EXPECT_EQ(itemRect(w, 0).height(), 44);
         }},
        // MinimumHeight shows at the next layout: rows of a short text take it.
        {258, 60, 60, {}, three, [&](auto& w, auto& wo, const QImage& wp, auto&) {
             EXPECT_EQ(itemRect(w, 1), QRectF(0, 60, 300, 60));
             EXPECT_EQ(itemRect(wo, 1), QRectF(0, 44, 300, 44));
             // The first row now ends at 60, so its line is looked for from 58.
             EXPECT_GT(CountNear(wp, QRect(0, 58, 300, 3), line), 250) << "the line under the first row";
         }},
        // Columns: their width (at most two thirds of the view), the gap and the line in it.
        {259, 150, 150, Writes({{267, 0, "W\r\nW\r\nW\r\nW\r\nW\r\nW\r\nW\r\nW\r\nW\r\nW"}}), {},
         [&](auto& w, auto& wo, const QImage& wp, const QImage& wop) {
             EXPECT_EQ(itemRect(w, 0), QRectF(0, 0, 150, 44));
             // The seventh row starts the second column at 150 + 8 = 158. In the single column of
             // the other list it stands at 6 * 44 = 264.
             EXPECT_EQ(itemRect(w, 6), QRectF(158, 0, 150, 44)) << "six rows fill a column";
             EXPECT_EQ(itemRect(wo, 6), QRectF(0, 264, 300, 44));
             EXPECT_TRUE(HasInk(wp, QRect(158, 0, 142, 42)));
             EXPECT_FALSE(HasInk(wop, QRect(158, 0, 142, 42)));
         }},
        {259, 250, 200},
        {260, 20, 20, tenInColumns, {}, [&](auto& w, auto& wo, const QImage& wp, const QImage& wop) {
             // The second column starts at the width of 100 plus the gap: 120 with a gap of 20,
             // 108 with the default of 8. Its ink moves by the same 12.
             EXPECT_EQ(itemRect(w, 6).left(), 120);
             EXPECT_EQ(itemRect(wo, 6).left(), 108);
             EXPECT_EQ(FirstInkX(wp, QRect(110, 0, 190, 42)) - FirstInkX(wop, QRect(110, 0, 190, 42)), 12);
         }},
        {260, 70, 50},
        {261, 0, 0, tenInColumns, {}, [&](auto&, auto&, const QImage& w, const QImage& wo) {
             // The gap runs from 100 to 108. The strip stays one pixel inside it on either side,
             // so ink of the rows is not counted.
             EXPECT_GT(CountNear(wo, QRect(101, 0, 6, 300), line), 250);
             EXPECT_EQ(CountNear(w, QRect(101, 0, 6, 300), line), 0);
         }},
        // Without automatic numbering the rows keep their numbers when one is deleted: the first
        // row then shows the number the second shows in a renumbered list.
        {264, 0, 0, Writes({{267, 0, "W\r\nW\r\nW"}}), [](TXQObjListBox& L) { L.DeleteItem(0); },
         [&](auto&, auto&, const QImage& w, const QImage& wo) {
             EXPECT_EQ(NumberPicture(w, 0), NumberPicture(wo, 1));
             EXPECT_NE(NumberPicture(w, 0), NumberPicture(wo, 0));
         }},
        // Formatted text: "~M" and "~N" mark text in their colours, others in the chosen row.
        {293, 1, 1, {}, Writes({{267, 0, "~MWWW~M"}}), [&](auto&, auto&, const QImage& w, const QImage& wo) {
             EXPECT_GT(CountNear(w, RowBox(0), mark), 20);
             EXPECT_EQ(CountNear(wo, RowBox(0), mark), 0);
         }},
        {382, green, green, Writes({{293, 1}}), Writes({{267, 0, "~MWWW~M\r\nW"}}),
         [&](auto&, auto&, const QImage& w, const QImage& wo) {
             // The other list keeps the default mark colour, which shows that the markers were
             // understood in both and that just the colour differs.
             EXPECT_GT(CountNear(w, RowBox(0), Green), 20);
             EXPECT_GT(CountNear(wo, RowBox(0), mark), 20);
         }},
        {383, green, green, Writes({{293, 1}}), Writes({{267, 0, "~NWWW~N\r\nW"}}),
         [&](auto&, auto&, const QImage& w, const QImage& wo) {
             EXPECT_GT(CountNear(w, RowBox(0), Green), 20);
             EXPECT_GT(CountNear(wo, RowBox(0), violet), 20);
         }},
        {384, green, green, Writes({{293, 1}}), Writes({{267, 0, "~MWWW~M\r\nW"}, {165, 0}}),
         [&](auto&, auto&, const QImage& w, const QImage& wo) {
             // Row 0 is chosen in both lists, so the green can come from the colour for marked
             // text in a chosen row alone.
             EXPECT_GT(CountNear(w, RowBox(0), Green), 20);
             EXPECT_EQ(CountNear(wo, RowBox(0), Green), 0);
         }},
        {385, green, green, Writes({{293, 1}}), Writes({{267, 0, "~NWWW~N\r\nW"}, {165, 0}}),
         [&](auto&, auto&, const QImage& w, const QImage& wo) {
             EXPECT_GT(CountNear(w, RowBox(0), Green), 20);
             EXPECT_EQ(CountNear(wo, RowBox(0), Green), 0);
         }},
        // Spacing above the first row and below the last: the rows move down, the list scrolls
        // further.
        {435, 8, 8, three, {}, [&](auto& w, auto& wo, const QImage& wp, auto&) {
             EXPECT_EQ(itemRect(w, 0), QRectF(0, 8, 300, 44));
             EXPECT_EQ(itemRect(wo, 0), QRectF(0, 0, 300, 44));
             // The first row now runs from 8 to 52, so its line is looked for from 50.
             EXPECT_GT(CountNear(wp, QRect(0, 50, 300, 3), line), 250);
         }},
        {434, 12, 12, Writes({{267, 0, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10"}}),
         [](TXQObjListBox& L) { L.VScroll(1000); }, [&](auto& w, auto& wo, auto&, auto&) {
             // Ten rows of 44 are 440 high in a view of 300. Scrolling by 1000 stops at the end,
             // which is 140, or 152 with the 12 added below the last row.
             EXPECT_EQ(w.ListModel()->Origin().y(), 440 + 12 - 300);
             EXPECT_EQ(wo.ListModel()->Origin().y(), 440 - 300);
         }},
        // Icons: the picture's frame of a row's number before its text (when the rows are not
        // numbered automatically), the trailing one at the row's end.
        {394, double(red), double(red), Writes({{264, 0}, {267, 0, "WWW\r\nWWW"}}), {},
         [&](auto&, auto&, const QImage& w, const QImage& wo) {
             // The strip has one frame, taken by row number 1. The box ends at the indent of 30,
             // and all 144 pixels of the icon must lie inside it.
             EXPECT_EQ(CountNear(w, QRect(14, 0, 16, 42), Red), 144);
             EXPECT_EQ(CountNear(wo, RowBox(0), Red), 0);
         }},
        {395, double(red), double(red), Writes({{267, 0, "WWW\r\nWWW"}, {313, 0}, {397, 0}}), {},
         [&](auto&, auto&, const QImage& w, const QImage& wo) {
             // Before makes row 0 the working item through 313 and gives it trailing frame 0
             // through 397. Row 1 keeps -1 and so draws none.
             EXPECT_EQ(CountNear(w, QRect(270, 0, 30, 42), Red), 144);
             EXPECT_EQ(CountNear(w, RowBox(1), Red), 0) << "a row without a trailing icon";
             EXPECT_EQ(CountNear(wo, RowBox(0), Red), 0);
         }},
        // The current item draws chosen and is what Text reads; beyond the list there is none.
        {165, 1, 1, Writes({{267, 0, "a\r\nb\r\nc"}}), {}, [&](auto& w, auto&, const QImage& wp, const QImage& wop) {
             EXPECT_TRUE(PixelIs(wp, 290, 44 + 22, bar));
             // The same spot in the row above must stay empty, as must the chosen spot in the list
             // that was not written to.
             EXPECT_FALSE(HasInk(wp, QRect(290, 22, 5, 5)));
             EXPECT_FALSE(HasInk(wop, QRect(290, 44 + 22, 5, 5)));
             EXPECT_EQ(ReadText(&w, 131), QStringLiteral("b"));
         }},
        {165, 3, -1},
        // Count and ColCount are read only: the rows and the columns drawn.
        {169, 0, 3, three, {}, [&](auto&, auto&, const QImage& w, auto&) {
             int drawn = 0;
             // Six row boxes are searched although three rows are expected, so that surplus rows
             // would be counted as well.
             for (int k = 0; k < 6; ++k) drawn += HasInk(w, RowBox(k)) ? 1 : 0;
             EXPECT_EQ(drawn, 3);
         }},
        {220, 0, 1},
        {220, 0, 2, tenInColumns, {}, [&](auto&, auto&, const QImage& w, auto&) {
             int drawn = 0;
             // Columns repeat every 100 + 8 = 108 pixels. Each box is 100 wide and leaves out the
             // gap, whose line would otherwise count as ink.
             for (int c = 0; c < 3; ++c) drawn += HasInk(w, QRect(108 * c, 0, 100, 300)) ? 1 : 0;
             EXPECT_EQ(drawn, 2);
         }},
    });
}

TEST_F(ListBoxes, AlignmentOutsideTheThreeIsStoredOnly)
{
    Write(List, 142, 1);
    EXPECT_EQ(List->ListModel()->TextAlignment(), TTextAlign::Center);
    // The property reads back 7 while the model stays centred, so the value read and the alignment
    // in force can differ.
    Write(List, 142, 7);
    EXPECT_EQ(ReadNumber(List, 142), 7);
    EXPECT_EQ(List->ListModel()->TextAlignment(), TTextAlign::Center);
    Write(List, 142, 2);
    EXPECT_EQ(List->ListModel()->TextAlignment(), TTextAlign::Trailing);
}

TEST_F(ListBoxes, CurrentItemTextAndData)
{
    Write(List, 267, 0, "a\r\nb\r\nc");
    EXPECT_EQ(ReadText(List, 131), QString());
    EXPECT_EQ(ReadNumber(List, 168), 0);
    // The text must not turn up in any row; the final read of 267 shows that just the second row
    // was changed.
    Write(List, 131, 0, "lost"); // no current item
    Write(List, 165, 1);
    Write(List, 131, 0, "bê");
    Write(List, 168, 5);
    EXPECT_EQ(ReadText(List, 131), QStringLiteral("bê"));
    EXPECT_EQ(ReadNumber(List, 168), 5);
    EXPECT_EQ(ReadText(List, 267), QStringLiteral("a\r\nbê\r\nc"));
}

TEST_F(ListBoxes, WorkingItemProperties)
{
    // Without a working item: reads give the defaults, writes change nothing.
    Write(List, 267, 0, "a\r\nb\r\nc");
    // This write must have no effect: 410 still reads its default of 1 below.
    Write(List, 410, 0);
    EXPECT_EQ(ReadNumber(List, 396), -1);
    EXPECT_EQ(ReadNumber(List, 397), -1);
    EXPECT_EQ(ReadNumber(List, 410), 1);
    EXPECT_EQ(ReadNumber(List, 390), 30);
    EXPECT_EQ(ReadNumber(List, 313), -1);

    // 313 makes row 1 the working item, and the four writes after it go to that row. It has to
    // come first, since without a working item they would be dropped.
    Write(List, 313, 1);
    Write(List, 396, 3);
    Write(List, 397, 2);
    Write(List, 390, 50);
    Write(List, 410, 0);
    const TKQZListItem* b = List->ListModel()->GetListItem(1);
    EXPECT_EQ(b->Number, 3);
    EXPECT_EQ(b->TrailIconIndex, 2);
    EXPECT_EQ(b->Indent, 50);
    EXPECT_FALSE(b->Enabled);
    EXPECT_EQ(ReadNumber(List, 396), 3);
    EXPECT_EQ(ReadNumber(List, 410), 0);
    EXPECT_EQ(ReadNumber(List, 313), 1);
    // The icon index is the row's number, so writing 3 to 396 changes both.
    EXPECT_EQ(List->GetItemIconIndex(1), 3);
    EXPECT_EQ(List->GetItemTrailIconIndex(1), 2);

    Write(List, 313, 9); // beyond the list: no working item, the number is kept
    EXPECT_EQ(ReadNumber(List, 313), 9);
    EXPECT_EQ(ReadNumber(List, 396), -1);
    Write(List, 313, 0);
    Write(List, 267, 0, "x\r\ny"); // replacing the items forgets it
    EXPECT_EQ(ReadNumber(List, 313), -1);
    EXPECT_EQ(List->SelItem(), nullptr);
}

TEST_F(ListBoxes, ListedPropertiesInOrder)
{
    std::vector<int> ids;
    for (const auto& item : OwnProps(*List)) ids.push_back(item.Id);
    const std::vector<int> tail = {131, 267, 165, 313, 168, 396, 397, 410, 169, 164, 258, 220, 259, 260, 261, 262,
                                   263, 264, 265, 331, 332, 293, 382, 383, 384, 385, 390, 142, 394, 395, 434, 435};
    // Guards the iterator arithmetic below, which would start before the beginning if fewer
    // properties were listed. Just the end of the list is compared, so other properties may come
    // before these.
    ASSERT_GE(ids.size(), tail.size());
    EXPECT_EQ(std::vector<int>(ids.end() - ptrdiff_t(tail.size()), ids.end()), tail);
}

// ---- events and input ----

TEST_F(ListBoxes, ChoosingAnItemRunsTheClickMacro)
{
    Write(List, 267, 0, "a\r\nb\r\nc");
    OnClickLogs("Log STR(THIS.ItemIndex) + THIS.Text");
    // Writing the current item runs the click macro just as a click does, and makes the row the
    // working item too.
    Write(List, 165, 1);
    EXPECT_EQ(Take(), QStringList{"1b"});
    EXPECT_EQ(List->SelItem(), List->ListModel()->GetListItem(1));
    // Clearing the choice is not a click, so nothing is logged.
    Write(List, 165, -1);
    EXPECT_EQ(Take(), QStringList());
    // The macro then logs the index -1 followed by an empty text.
    List->KeyDown(13, {}); // Enter clicks even without a current item
    EXPECT_EQ(Take(), QStringList{"-1"});
}

TEST_F(ListBoxes, TapsChooseRows)
{
    Write(List, 267, 0, "a\r\nb\r\nc");
    OnClickLogs("Log THIS.Text");
    Scene.BeforePlay();
    // The box starts at 50 and the rows are 44 high, so y = 104 is 10 pixels into the second row,
    // which runs from 94 to 138.
    Tap(150, 50 + 44 + 10);
    EXPECT_EQ(List->ItemIndex(), 1);
    EXPECT_EQ(Take(), QStringList{"b"});
    // y = 192 is inside the box but below the last row, which ends at 182. The earlier choice has
    // to stay.
    Tap(150, 50 + 3 * 44 + 10); // below the rows
    EXPECT_EQ(List->ItemIndex(), 1);
}

TEST_F(ListBoxes, WheelPagesAndArrowKeysScroll)
{
    QStringList rows;
    for (int i = 0; i < 30; ++i) rows << QStringLiteral("dòng %1").arg(i);
    Write(List, 267, 0, rows.join("\r\n")); // 1320 high in a 300 high box
    const TKQZListModel* m = List->ListModel();
    // The steps build on one another: each origin is where the list stands after all the steps so
    // far. One wheel notch of 120 scrolls 16, and a page is the box height, so 16 + 300 = 316.
    // Keys 33 to 36 are Page Up, Page Down, End and Home, and End stops at 1320 - 300.
    struct Step {
        std::function<void()> act;
        double origin;
    } steps[] = {
        {[&] { EXPECT_TRUE(List->MouseWheel(-120, 150, 100)); }, 16},
        {[&] { List->MouseWheel(-120, 150, 100); }, 32},
        {[&] { List->MouseWheel(120, 150, 100); }, 16},
        {[&] { EXPECT_FALSE(List->MouseWheel(-120, 50, 100)); }, 16}, // off the box
        {[&] { List->KeyDown(34, {}); }, 316},
        {[&] { List->KeyDown(33, {}); }, 16},
        {[&] { List->KeyDown(35, {}); }, 1320 - 300},
        {[&] { List->KeyDown(36, {}); }, 0},
        {[&] { List->VScroll(100); }, 100},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(m->Origin().y(), s.origin);
    }
    // 40 is Down and 38 is Up. They move the current item instead of the view, and although no
    // step above writes 165, this Down gives row 1 and not row 0.
    List->KeyDown(40, {});
    EXPECT_EQ(List->ItemIndex(), 1);
    List->KeyDown(38, {});
    EXPECT_EQ(List->ItemIndex(), 0);
}

// ---- records and copies ----

TEST_F(ListBoxes, RecordRoundTripKeepsItemsAndSettings)
{
    Write(List, 267, 0, "Con mèo\r\nCon chó\r\n---\r\nCon gà");
    Write(List, 243, 40);
    Write(List, 244, 0);
    Write(List, 258, 50);
    Write(List, 435, 6);
    Write(List, 142, 1);
    // The test adds no picture for this id. It must come through the record as the plain number it
    // is.
    Write(List, 394, 2);
    Write(List, 382, 0x123456);
    const QByteArray record = RecordOf(*List);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, record);
    ASSERT_NE(back, nullptr);
    // Equal bytes alone would not reveal a setting that is missing from both records, so the
    // values are also checked one by one below.
    EXPECT_EQ(RecordOf(*back), record);
    auto* r = dynamic_cast<TXQObjListBox*>(back.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Style(), 39);
    EXPECT_EQ(r->Text(), QStringLiteral("Con mèo\r\nCon chó\r\n---\r\nCon gà"));
    EXPECT_EQ(r->ListModel()->Indent(), 40);
    EXPECT_FALSE(r->ListModel()->ShowNumber());
    EXPECT_EQ(r->ListModel()->MinimumHeight(), 50);
    EXPECT_EQ(r->ListModel()->TopSpacing(), 6);
    EXPECT_EQ(r->ListModel()->TextAlignment(), TTextAlign::Center);
    EXPECT_EQ(r->IconID(), 2);
    EXPECT_EQ(r->ListModel()->SpecialMColor(), 0x123456u);

    const QByteArray bytes = SceneBytes(Scene);
    TXQScene other;
    ASSERT_TRUE(LoadScene(other, bytes));
    EXPECT_EQ(SceneBytes(other), bytes);
}

TEST_F(ListBoxes, PropertyTextKeys)
{
    // Each entry is a key, the text given for it and the line expected back. Text that is no
    // number gives 0, except for ColSpacing, which gives 8. Keys are matched by case: "indent"
    // leaves the default of 30 alone.
    ExpectKeyLines<TXQObjListBox>({{"Indent", "x", "Indent:0"}, {"MinHeight", "x", "MinHeight:0"},
                                   {"ColSpacing", "x", "ColSpacing:8"}, {"Align", "7", "Align:7"},
                                   {"IconID", "x", "IconID:0"}, {"TrailIconID", "5", "TrailIconID:5"},
                                   {"ShowNum", "0", "ShowNum:0"}, {"UseImages", "1", "UseImages:1"},
                                   {"Images", "1,2", "Images:1,2"}, {"indent", "9", "Indent:30"}});
    TXQObjListBox fresh;
    const QString text = fresh.GetPropText();
    // The return characters on both sides make each search match a whole line, so that
    // "ColWidth:0" cannot be found inside a longer value.
    for (const char* line : {"\rIndent:30\r", "\rShowNum:1\r", "\rMinHeight:44\r", "\rColWidth:0\r", "\rColSpacing:8\r",
                             "\rText:\r", "\rUseImages:0\r", "\rAlign:0\r", "\rIconID:-1\r", "\rTrailIconID:-1\r"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
    EXPECT_LT(text.indexOf("SelFontColor:"), text.indexOf("TrailIconID:"));
}

TEST_F(ListBoxes, CopyKeepsSettingsButStartsEmpty)
{
    Write(List, 267, 0, "a\r\nb");
    Write(List, 243, 44);
    Write(List, 264, 0);
    Write(List, 435, 9);
    Write(List, 394, 1);
    // Multiple selection is switched on in the source so that finding it off in the copy means
    // something.
    List->ListModel()->SetMultiSelect(true);
    TXQObjListBox copy;
    copy.CopyFrom(List);
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.Style(), 39);
    EXPECT_EQ(copy.ListModel()->Indent(), 44);
    EXPECT_FALSE(copy.ListModel()->AutoNumbering());
    EXPECT_EQ(copy.ListModel()->TopSpacing(), 0) << "spacing is not copied";
    EXPECT_FALSE(copy.ListModel()->MultiSelect());
    EXPECT_EQ(copy.IconID(), 1);
    // The copy ends up with 0.3 while its source has 1.0, so this value is not carried over from
    // the source.
    EXPECT_FLOAT_EQ(copy.ListModel()->DisableOpacity(), 0.3f);
    EXPECT_FLOAT_EQ(List->ListModel()->DisableOpacity(), 1.0f);
}

// ---- pictures ----

TEST_F(ListBoxes, ImageListRowsArePicturesOfTheScene)
{
    // The pictures get the ids 0 to 3, in widths from 20 to 23.
    for (int i = 0; i < 4; ++i) Scene.AddDib(DibOf(Canvas(20 + i, 30)), QString());
    struct Case {
        const char* list;
        // In "0,5,x,2" the 5 names no picture and the x is no number, so both are dropped. A row
        // made from a picture has the picture's id as its text and as its data.
        const char* items;
    } cases[] = {{"0,5,x,2", "0/0 | 2/2"}, {"3", "3/3"}, {"", ""}};
    for (const Case& c : cases) {
        List->SetImageList(QString::fromLatin1(c.list));
        // The rows are built when image mode is switched on. It is switched off at the end of each
        // round so that the next list is taken up afresh.
        List->SetUseImageList(true);
        EXPECT_EQ(Items(*List), QString::fromLatin1(c.items)) << c.list;
        List->SetUseImageList(false);
    }
    Write(List, 267, 0, "chữ");
    Write(List, 332, 0, "1");
    Write(List, 331, 1);
    EXPECT_EQ(ReadText(List, 332), QStringLiteral("1"));
    EXPECT_EQ(ReadNumber(List, 331), 1);
    EXPECT_EQ(Items(*List), QStringLiteral("1/1"));
    EXPECT_EQ(List->ListModel()->GetListItem(0)->Height, 48) << "the minimum height 44 plus 4";
    // Image mode sets the text rows aside rather than discarding them, so leaving it restores
    // them.
    Write(List, 331, 0);
    EXPECT_EQ(Items(*List), QStringLiteral("chữ/0")) << "the text rows come back";
}

TEST_F(ListBoxes, IconsComeFromTheScenePictures)
{
    const int strip = Scene.AddDib(DibOf(StripImage(3, 10, 10)), QString());
    Write(List, 267, 0, "a\r\nb");
    Write(List, 394, strip);
    EXPECT_NE(List->ListModel()->Icons(), nullptr);
    // An id without a picture has to clear the icons set before, not leave the old strip in use.
    Write(List, 394, 40); // no such picture
    EXPECT_EQ(List->ListModel()->Icons(), nullptr);
    Write(List, 395, strip);
    ASSERT_NE(List->ListModel()->TrailIcons(), nullptr);
    // Three frames of 10 side by side make 30: the whole strip is held, not a single frame.
    EXPECT_EQ(List->ListModel()->TrailIcons()->Width(), 30);
}

TEST_F(ListBoxes, ContentShowsTheChosenRow)
{
    Write(List, 244, 0);
    Write(List, 267, 0, "a\r\nb\r\nc");
    Scene.BeforePlay();
    Write(List, 165, 1);
    // RefreshContent is not called here, so the picture must show the new choice without it.
    const QImage* img = List->ContentDib()->Image();
    ASSERT_NE(img, nullptr);
    // x = 190 is near the right end of the 200 wide box, past the one-letter text. y = 64 falls in
    // the second row, and y = 20 below in the first.
    EXPECT_TRUE(PixelIs(*img, 190, 44 + 20, qRgb(0x00, 0x6C, 0xCB)));
    EXPECT_FALSE(PixelIs(*img, 190, 20, qRgb(0x00, 0x6C, 0xCB)));
}

} // namespace
} // namespace pimoli::test
