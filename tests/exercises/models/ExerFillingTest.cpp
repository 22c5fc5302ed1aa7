// The filling page: items and cells built from authoring texts, the style options, blank widths,
// the line layout (wrapping, hanging punctuation, shortened blanks, strips), answers and scores.
#include "ExModelsTestUtil.h"
#include "ModelPaint.h"
#include "canvas/DibCanvas.h"
#include "core/XQDibObj.h"
#include "exercises/models/ExerFilling.h"
#include "exercises/models/ExerTypes.h"

#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

using F = TExerciseFillingType;
using I = TExerComplexItemType;

// Gives each test a fresh 400 by 300 page with a fixed font. Load sets style and text, which is
// enough for items and cells; Lay also runs the layout, which regions and the picture need.
// LayoutWidth and CellTop work out expected places on a canvas of their own, so the model's
// results are compared with a separate measurement.
class Filling : public ::testing::Test {
protected:
    void SetUp() override
    {
        M.DibCanvas()->SetScaleFactor(1);
        // This is a copy of the model's font, so the changes below count only once SetFont hands
        // it back.
        QFont f = M.Font();
        f.setFamily(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(12);
        M.SetFont(f);
    }
    // The style goes in before the text, so the text is split into blanks under the right style.
    // No layout runs here, so the regions are still empty afterwards.
    void Load(F Style, const QString& Text)
    {
        M.SetFillingStyle(Style);
        M.SetDataText(Text);
    }
    // Needed by tests that read regions, Indent, MaxWidth, LineHeight or the picture, as those are
    // settled by UpdateControl.
    void Lay(F Style, const QString& Text)
    {
        Load(Style, Text);
        M.UpdateControl();
    }
    // Widths as the layout measures them: the normal font on a canvas of the default scale.
    float LayoutWidth(const QString& S)
    {
        TDibCanvas c;
        // A new font that takes over just family and size, so any other attribute of the page's
        // font stays out of the measurement.
        QFont f;
        f.setFamily(M.Font().family());
        f.setPointSizeF(M.Font().pointSizeF());
        c.SetFont(f);
        return c.TextWidth(S);
    }
    // The top of a text cell on line K (0 first): the line's common baseline minus the normal font's.
    int CellTop(int K)
    {
        TDibCanvas c;
        QFont f;
        f.setFamily(M.Font().family());
        f.setPointSizeF(M.Font().pointSizeF());
        c.SetFont(f);
        // The sum is rounded once, at the end. Rounding the baselines one by one could put the
        // expected top a unit away from the layout's.
        return RoundInt(K * M.LineHeight + M.Baseline() - c.BaselineLocal() - 1);
    }
    TComplexRect Region(int I) { return M.GetItem(I)->frRegion; }

    TExerFillingModel M{QRectF(0, 0, 400, 300)};
};

// ---- items and cells -------------------------------------------------------------------------

TEST_F(Filling, BlanksBecomeItemsByStyle)
{
    // Text is what the item stores and Answer what its cell reports. They differ for a check blank
    // that should be crossed: text "0", answer "2".
    struct Item {
        I Style;
        const char* Text;
        const char* Answer;
        bool Visible;
    };
    struct Case {
        F Style;
        const char* Text;
        std::vector<Item> Items;
    };
    // In efsCheck "#X#" and "#x#" both give 1, while "# #" expects a cross, answer 2; in
    // efs3States a blank without the mark answers 0. In efsRepair each blank yields two items, a
    // box and a hidden edit cell: "#goes#" gives a box answering 2, and the empty "##" a box
    // answering 1.
    const std::vector<Case> cases = {
        {F::efsNormal, "Con #mèo# kêu", {{I::diEdit, "mèo", "mèo", true}}},
        {F::efsNormalEx, "#a\\b# và #c#", {{I::diEdit, "a\\b", "a\\b", true}, {I::diEdit, "c", "c", true}}},
        {F::efsBlank, "Viết: #tự do#", {{I::diEdit, "tự do", "tự do", true}}},
        {F::efsCheck,
         "#X# #x# # #",
         {{I::diCheck, "1", "1", true}, {I::diCheck, "1", "1", true}, {I::diCheck, "0", "2", true}}},
        {F::efs3States, "#X# #no#", {{I::diCheck, "1", "1", true}, {I::diCheck, "0", "0", true}}},
        {F::efsRepair,
         "She go#goes# to school ##",
         {{I::diCheck, "0", "2", true}, {I::diEdit, "goes", "goes", false}, {I::diCheck, "1", "1", true},
          {I::diEdit, "", "", false}}},
        {F::efsNormal, "no blanks here", {}},
        {F::efsNormal, "#a\r\nb#", {{I::diEdit, "ab", "ab", true}}}, // characters below 32 are dropped
    };
    // All cases run on the same model, so a cell left over from the previous text would show up in
    // the counts.
    for (const Case& c : cases) {
        Load(c.Style, QString::fromUtf8(c.Text));
        // This has to stop the case when it fails, because the loop below uses the model's index
        // in the expected list and would read past its end if there were too many items.
        ASSERT_EQ(M.ItemCount(), int(c.Items.size())) << c.Text;
        EXPECT_EQ(M.Children().Count(), int(c.Items.size())) << c.Text;
        for (int i = 0; i < M.ItemCount(); ++i) {
            TExerComplexItem* it = M.GetItem(i);
            const Item& e = c.Items[size_t(i)];
            EXPECT_EQ(it->frStyle, e.Style) << c.Text << " #" << i;
            EXPECT_EQ(it->frText, QString::fromUtf8(e.Text)) << c.Text << " #" << i;
            EXPECT_EQ(it->frData, 0);
            ASSERT_NE(it->frEditor, nullptr) << c.Text << " #" << i;
            EXPECT_EQ(it->frEditor->Answer(), QString::fromUtf8(e.Answer)) << c.Text << " #" << i;
            // The tag holds the item's index, which leads from a cell back to its item.
            EXPECT_EQ(it->frEditor->Tag(), i);
            EXPECT_EQ(it->frEditor->Visible(), e.Visible) << c.Text << " #" << i;
            EXPECT_EQ(it->frRegion, TComplexRect{}) << "regions wait for the layout";
        }
    }
}

TEST_F(Filling, RepairBoxesPointAtTheirHiddenCells)
{
    Load(F::efsRepair, QStringLiteral("She go#goes# to school"));
    ASSERT_EQ(M.ItemCount(), 2);
    // The cast gives null for any other kind of cell, and the assertion after it keeps the test
    // from reading through that null.
    auto* box = dynamic_cast<TExerciseCheck*>(M.GetItem(0)->frEditor);
    ASSERT_NE(box, nullptr);
    // The pair is linked on two levels: the box points at the hidden edit cell, and the box's item
    // points at the cell's item.
    EXPECT_EQ(box->RepairBox, M.GetItem(1)->frEditor);
    EXPECT_EQ(M.GetItem(0)->RepairItem, M.GetItem(1));
}

TEST_F(Filling, OptionBlanksFormGroupsOfTwo)
{
    Load(F::efsOption, QStringLiteral("#1# #0# #0# #1# #1# #0#"));
    ASSERT_EQ(M.ItemCount(), 6);
    // Two neighbouring blanks share a group, numbered i / 2 + 1, so blanks 4 and 5 fall into group
    // 3. The item's text carries the same number after its own value, as in "1#3" for blank 4.
    const int groups[] = {1, 1, 2, 2, 3, 3};
    const char* texts[] = {"1#1", "0#1", "0#2", "1#2", "1#3", "0#3"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(M.GetItem(i)->frText, QString::fromLatin1(texts[i]));
        auto* box = dynamic_cast<TExerciseCheck*>(M.GetItem(i)->frEditor);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GroupID(), groups[i]) << i;
        EXPECT_EQ(box->Mode(), TExerciseCheckMode::cmOption);
    }
}

TEST_F(Filling, NewTextReplacesCellsAndResetsState)
{
    Lay(F::efsNormal, QStringLiteral("#a# #b#"));
    // Hint and Done run first so that the new text has a used hint and a finished state to clear.
    M.Hint();
    M.Done();
    // These two assertions set the starting point. If the page were not done or had no picture,
    // the checks after the new text would pass without any reset.
    ASSERT_EQ(M.Status(), TExerciseState::esDone);
    ASSERT_NE(M.Picture(), nullptr);
    M.SetDataText(QStringLiteral("#c#"));
    EXPECT_EQ(M.ItemCount(), 1);
    EXPECT_EQ(M.Children().Count(), 1);
    EXPECT_EQ(M.Picture(), nullptr) << "the page is laid out again later";
    EXPECT_EQ(M.Status(), TExerciseState::esDoing);
    EXPECT_EQ(M.HintCount(), 0);
    // An empty text is accepted here and removes the last cell, unlike SetEditContents, which
    // ignores an empty text.
    M.SetDataText(QString());
    EXPECT_EQ(M.ItemCount(), 0);
    EXPECT_EQ(M.Children().Count(), 0);
}

TEST_F(Filling, StyleSettersAndOptions)
{
    struct Case {
        F Style;
        TExerComplexOptions Options;
    };
    // This setter replaces the whole option set. The order shows it: efsBlank comes after
    // efs3States and must end with 0, so the three-state mode does not linger.
    for (const Case& c : {Case{F::efsRepair, dmNormalCheck}, Case{F::efsOption, dmOptionCheck},
                          Case{F::efs3States, dmThreeState}, Case{F::efsBlank, 0}, Case{F::efsCheck, dmNormalCheck},
                          Case{F::efsNormalEx, 0}}) {
        M.SetFillingStyle(c.Style);
        EXPECT_EQ(M.Options, c.Options) << int(c.Style);
        EXPECT_EQ(M.ExerciseStyle(), uint8_t(c.Style));
    }
    // The loop ended on efsNormalEx, so the next call sets the style already in force. If it were
    // handled as a change, dmHighlight would be replaced by 0.
    M.Options = dmHighlight;
    M.SetFillingStyle(F::efsNormalEx);
    EXPECT_EQ(M.Options, dmHighlight) << "the same style again leaves the options alone";

    // The numeric setter gives each check style its check mode, as the Style setter does, and
    // keeps the other options; the text styles leave the options alone. In a row, as a script or
    // a record sets them one after another.
    struct Step {
        uint8_t Style;
        TExerComplexOptions Options;
    };
    M.Options = dmNormalCheck | dmHighlight;
    // Following the check mode through the steps: 3 keeps normal, 5 makes it three-state, 0 leaves
    // that, 4 makes it option, 2 normal, 5 three-state, 6 leaves that, 3 normal. dmHighlight has
    // to survive all of them.
    for (const Step& c : {Step{3, dmNormalCheck | dmHighlight}, Step{5, dmThreeState | dmHighlight},
                          Step{0, dmThreeState | dmHighlight}, Step{4, dmOptionCheck | dmHighlight},
                          Step{2, dmNormalCheck | dmHighlight}, Step{5, dmThreeState | dmHighlight},
                          Step{6, dmThreeState | dmHighlight}, Step{3, dmNormalCheck | dmHighlight}}) {
        M.SetExerciseStyle(c.Style);
        EXPECT_EQ(M.Options, c.Options) << int(c.Style);
        EXPECT_EQ(M.FillingStyle(), F(c.Style));
    }
    M.SetExerciseStyle(9);
    EXPECT_EQ(M.ExerciseStyle(), 9) << "kept as given";
    EXPECT_EQ(M.FillingStyle(), F::efsNormal) << "an unknown style lays out as the plain one";
}

TEST_F(Filling, DefaultsOfANewPage)
{
    // A model of its own, because SetUp has already changed the font and canvas scale of M.
    TExerFillingModel m(QRectF(0, 0, 100, 100));
    EXPECT_TRUE(m.DrawDots);
    EXPECT_EQ(m.TextColor(), 0u);
    // Colours are stored blue, green, red from the high byte down, so 0x00FFA100 has red 00, green
    // A1 and blue FF.
    EXPECT_EQ(m.LabelColor, 0x00FFA100u);
    EXPECT_EQ(m.TitleColor, 0x00162292u);
    EXPECT_EQ(m.BoldColor, 0x009C5E22u);
    // The indent and line height here are the values before any layout. Laying out a text without
    // labels brings the indent down to 12.
    EXPECT_EQ(m.Indent(), 50);
    EXPECT_EQ(m.LineHeight, 18);
    EXPECT_EQ(m.IndentFontname(), QStringLiteral("Arial"));
}

// ---- widths ----------------------------------------------------------------------------------

TEST_F(Filling, ChoicesWidthIsTheWidestAlternativeButAtLeastFifty)
{
    Lay(F::efsNormal, QStringLiteral("x"));
    // The backslash in the text separates the alternatives "a" and "bb". Both are narrower than
    // the minimum, so the blank gets 50.
    EXPECT_EQ(M.BlankWidth(QStringLiteral("a\\bb")), 50);
    const QString longer = QStringLiteral("một con mèo rất to");
    const int w = M.BlankWidth(QStringLiteral("x\\") + longer);
    EXPECT_GT(w, 50);
    EXPECT_EQ(w, M.BlankWidth(longer)) << "only the widest alternative counts";
    EXPECT_GT(w, M.BlankWidth(QStringLiteral("một con mèo")));
    // A blank never reaches past the view.
    EXPECT_EQ(M.BlankWidth(longer.repeated(10)), RoundInt(400.0 - M.Indent() - 8));
}

TEST_F(Filling, CheckBlanksTakeTheImageWidth)
{
    Lay(F::efsCheck, QStringLiteral("#X#"));
    // The text plays no part in this style, so a long one gives the same 16 as a short one.
    EXPECT_EQ(M.BlankWidth(QStringLiteral("very long text indeed")), 16) << "16 without a check image";
    M.SetFillingStyle(F::efsRepair);
    // The box takes 16, the edit cell its minimum of 50, and 4 more are added: 70 in all. The new
    // style counts at once, without another layout.
    EXPECT_EQ(M.BlankWidth(QStringLiteral("a")), 16 + 50 + 4);
}

TEST_F(Filling, StyleOneGivesEveryBlankTheWidestWidth)
{
    const QString text = QStringLiteral("#a# con #một con mèo rất to#");
    Lay(F::efsNormal, text);
    const int64_t w0 = Region(0).Width(), w1 = Region(1).Width();
    EXPECT_EQ(w0, 50);
    EXPECT_GT(w1, w0);
    // Zero means that no shared width is in force and each blank was measured by itself. Under
    // efsNormalEx the same field holds the widest blank's width.
    EXPECT_EQ(M.MaxWidth(), 0);
    Lay(F::efsNormalEx, text);
    EXPECT_EQ(M.MaxWidth(), w1);
    EXPECT_EQ(Region(0).Width(), w1);
    EXPECT_EQ(Region(1).Width(), w1);
}

// ---- layout ----------------------------------------------------------------------------------

TEST_F(Filling, BlankFollowsTheWordBeforeIt)
{
    Lay(F::efsNormal, QStringLiteral("Con #mèo# kêu"));
    ASSERT_EQ(M.ItemCount(), 1);
    EXPECT_EQ(M.Indent(), 12) << "no labels: only the margin";
    // Text starts 5 after the indent, so at 17 on a page without labels. Several tests below write
    // that 17 out.
    const float L = float(M.Indent() + 5);
    const TComplexRect r = Region(0);
    // The space after the word belongs to the measured text, so the blank begins after it.
    EXPECT_EQ(r.Left, RoundInt(L + LayoutWidth(QStringLiteral("Con "))));
    EXPECT_EQ(r.Width(), M.BlankWidth(QStringLiteral("mèo")));
    EXPECT_EQ(r.Height(), M.LineHeight + 2);
    EXPECT_EQ(r.Top, CellTop(0)) << "on the first line";
    // The cell has the unrounded place.
    const QRectF cell = M.GetItem(0)->frEditor->Region();
    EXPECT_EQ(RoundInt(cell.left()), r.Left);
    EXPECT_EQ(RoundInt(cell.top()), r.Top);
    // The item's rectangle has rounded edges and the cell's does not, so the two widths may differ
    // by up to one unit.
    EXPECT_NEAR(cell.width(), double(r.Width()), 1.0);
}

TEST_F(Filling, LabelsWidenTheLabelColumn)
{
    // Text between tildes is a label and a carriage return ends the line. The two labels differ in
    // width on purpose: if each line used its own label's width, the blanks would not line up.
    Lay(F::efsNormal, QStringLiteral("~1.~ Con #mèo#\r~10.~ Con #chó#"));
    EXPECT_GT(M.Indent(), 12);
    ASSERT_EQ(M.ItemCount(), 2);
    EXPECT_EQ(Region(0).Left, Region(1).Left) << "both lines start after the label column";
    EXPECT_EQ(Region(1).Top - Region(0).Top, M.LineHeight);
}

TEST_F(Filling, LongTextsWrapAndBarsStartAtTheEdge)
{
    QString text;
    for (int i = 0; i < 30; ++i) text += QStringLiteral("chữ ");
    Lay(F::efsNormal, text + QStringLiteral("#a#"));
    // How many lines the words fill depends on the font, so the test asks just for the second line
    // or lower.
    EXPECT_GE(Region(0).Top, CellTop(1)) << "the words filled the first line";
    Lay(F::efsNormal, QStringLiteral("|#a#"));
    EXPECT_EQ(Region(0).Left, TExerFillingModel::EdgeX);
    Lay(F::efsNormal, QStringLiteral("\t#a#"));
    EXPECT_EQ(Region(0).Left, M.Indent() + 5 + TExerFillingModel::TabWidth);
}

TEST_F(Filling, HangingPunctuationStaysOnItsLine)
{
    // A view just too narrow for the word, a blank and then ".": the stop hangs over the limit,
    // a letter moves to the next line with its own width.
    const float L = 12 + 5;
    const float w = LayoutWidth(QStringLiteral("Mèo ")), stop = LayoutWidth(QStringLiteral("."));
    // The usable line ends 5 before the view's right edge. That puts the limit at half the width
    // of the stop after the word, so the stop, or any wider letter, reaches over it.
    M.Resize(QRectF(0, 0, L + w + stop / 2 + 5, 300));
    Lay(F::efsNormal, QStringLiteral("Mèo .#a#"));
    // The stop has used up the first line, so the blank opens the second one at its very start.
    EXPECT_EQ(Region(0).Top, CellTop(1));
    EXPECT_EQ(Region(0).Left, RoundInt(L)) << "the stop was drawn on the first line and dropped";
    Lay(F::efsNormal, QStringLiteral("Mèo z#a#"));
    EXPECT_EQ(Region(0).Left, RoundInt(L + LayoutWidth(QStringLiteral("z"))));
}

TEST_F(Filling, WideBlanksShortenNarrowOnesMove)
{
    // Line from L = 17 to R = 395: a 250-wide blank after a 150-wide word overflows by a little
    // and is shortened; a 60-wide one that overflows moves to the next line.
    Lay(F::efsNormal, QStringLiteral("#x#"));
    const float L = 17, R = 395;
    QString filler;
    while (LayoutWidth(filler + QStringLiteral("m")) < 150) filler += QStringLiteral("m");
    const float x = L + LayoutWidth(filler + QStringLiteral(" "));
    // The answer grows until its blank is at least 20 too wide for the rest of the line. The loop
    // ends because that goal lies well below the widest blank the page allows, 400 - 12 - 8 = 380.
    QString answer;
    while (M.BlankWidth(answer) < RoundInt(R - x) + 20) answer += QStringLiteral("n");
    const int bw = M.BlankWidth(answer);
    // Both conditions for shortening are asserted, so a font with odd widths fails here and not in
    // the layout checks: the blank is wider than half the line, 189, and overflows by less than a
    // quarter, 94.5.
    ASSERT_GT(bw, (R - L) / 2);
    ASSERT_LT(x + bw - R, (R - L) / 4);
    Lay(F::efsNormal, filler + QStringLiteral(" #") + answer + QStringLiteral("#"));
    EXPECT_EQ(Region(0).Top, CellTop(0)) << "stays on the first line";
    // A shortened blank ends 8 before the line's limit, at 387, and keeps its left edge.
    EXPECT_EQ(Region(0).Width(), RoundInt(R - 8) - Region(0).Left);

    QString small;
    while (LayoutWidth(small + QStringLiteral("m")) < R - L - 30) small += QStringLiteral("m");
    // The filler leaves about 30 units, too few for a blank of at least 50. That blank is far
    // below half the line, so it moves down whole.
    Lay(F::efsNormal, small + QStringLiteral(" #abc#"));
    EXPECT_EQ(Region(0).Top, CellTop(1)) << "a narrow blank moves down";
    EXPECT_EQ(Region(0).Left, RoundInt(L));
}

TEST_F(Filling, FreeWritingLinesReachTheRightMargin)
{
    Lay(F::efsBlank, QStringLiteral("Viết: #x#"));
    const TComplexRect r = Region(0);
    // The right edge comes from the view, 400 - 20 = 380, and not from the one-letter answer.
    EXPECT_EQ(r.Right, 400 - 20);
    EXPECT_EQ(r.Left, RoundInt(17 + LayoutWidth(QStringLiteral("Viết: "))));
}

TEST_F(Filling, PictureHeightIsTheSumOfItsStrips)
{
    struct Case {
        F Style;
        int Lines;
        int Top;
    };
    // Three normal lines must give five line heights, while two option lines give 8 plus four line
    // heights.
    for (const Case& c : {Case{F::efsNormal, 3, 0}, Case{F::efsNormal, 120, 0}, Case{F::efsCheck, 120, 8},
                          Case{F::efsOption, 2, 8}}) {
        Lay(c.Style, QStringLiteral("dòng #X#\r").repeated(c.Lines));
        ASSERT_NE(M.Picture(), nullptr);
        // Every line, two closing lines and the check styles' top margin.
        EXPECT_EQ(M.ExerciseHeight(), c.Top + (c.Lines + 2) * M.LineHeight) << c.Lines;
        // The 60 merely parts the short cases from the 120-line ones; it is not the exact length
        // at which a second strip begins.
        EXPECT_EQ(M.Picture()->SubImageCount() > 1, c.Lines > 60) << c.Lines;
        EXPECT_EQ(M.ExerciseWidth(), 400);
        // SetUp gave the page's canvas a factor of 1, yet the picture is still made at the default
        // scale.
        EXPECT_FLOAT_EQ(M.PictureScale(), DefaultScaleFactor);
        EXPECT_EQ(Region(M.ItemCount() - 1).Top > Region(0).Top, c.Lines > 1);
    }
}

TEST_F(Filling, LineHeightFollowsMultiplyAndMinimum)
{
    Lay(F::efsNormal, QStringLiteral("#a#"));
    const int plain = M.LineHeight;
    M.SetMinimumLineHeight(plain + 20);
    EXPECT_EQ(M.LineHeight, plain) << "the setter lays nothing out";
    M.UpdateControl();
    // The minimum lies above the natural height, so it becomes the line height exactly.
    EXPECT_EQ(M.LineHeight, plain + 20);
    // The minimum is lifted first, since it would otherwise hide part of what the multiplier does.
    M.SetMinimumLineHeight(0);
    M.SetLineMultiply(3);
    M.UpdateControl();
    EXPECT_GT(M.LineHeight, 2 * plain);
}

TEST_F(Filling, HidingFreesThePictureDrawingRebuildsIt)
{
    Lay(F::efsNormal, QStringLiteral("Con #mèo#"));
    ASSERT_NE(M.Picture(), nullptr);
    M.SetVisible(false);
    EXPECT_EQ(M.Picture(), nullptr);
    // Showing the page builds the picture again by itself; no UpdateControl is called in between.
    M.SetVisible(true);
    ASSERT_NE(M.Picture(), nullptr);
    M.SetDataText(QStringLiteral("Con #chó#"));
    ASSERT_EQ(M.Picture(), nullptr);
    const QImage img = PaintModel(M);
    ASSERT_NE(M.Picture(), nullptr) << "drawing without a picture lays the page out";
    // The text is drawn in black somewhere on the first line.
    bool ink = false;
    // The search covers the first line from the text start at 17 onwards and ends at the first
    // dark, mostly opaque pixel.
    for (int y = 0; y < M.LineHeight && !ink; ++y)
        for (int x = 17; x < 60 && !ink; ++x) ink = qAlpha(img.pixel(x, y)) > 128 && qRed(Color(img, x, y)) < 80;
    EXPECT_TRUE(ink);
}

// ---- answers and scores ----------------------------------------------------------------------

TEST_F(Filling, EditContentsAndScores)
{
    Lay(F::efsNormal, QStringLiteral("Con #mèo# kêu, con #chó\\cún# sủa."));
    // One line per blank, in order. The second blank accepts either "chó" or "cún", so its second
    // alternative earns the full score.
    M.SetEditContents(QStringLiteral("mèo\r\ncún\r\n"));
    EXPECT_EQ(M.GetEditContents(), QStringLiteral("mèo\r\ncún\r\n"));
    EXPECT_FLOAT_EQ(M.Done(), 1.0f);
    // ReDo also empties the cells, which is why the contents further down read as two empty lines
    // after the third round.
    M.ReDo();
    // The last line needs no closing break on the way in, although GetEditContents writes one
    // after each blank.
    M.SetEditContents(QStringLiteral("mèo\r\ngà"));
    EXPECT_FLOAT_EQ(M.Done(), 0.5f);
    M.ReDo();
    M.SetEditContents(QString());
    EXPECT_EQ(M.GetEditContents(), QStringLiteral("\r\n\r\n")) << "an empty text changes nothing";
    M.Answer();
    EXPECT_EQ(M.Status(), TExerciseState::esAnswered);
    EXPECT_EQ(M.GetItem(0)->frEditor->Text(), QStringLiteral("mèo"));
}

TEST_F(Filling, PunctuationBlanksCanBeAnswered)
{
    // A blank that asks for a sign takes that sign; signs all count alike, a word does not.
    Lay(F::efsNormal, QStringLiteral("Who are you#?# I am Nam#.#"));
    ASSERT_EQ(M.ItemCount(), 2);
    struct Case {
        const char* Typed;
        float Score;
    };
    // The exclamation mark passes for the question mark. A word in place of the stop, or a blank
    // left empty, loses one of the two.
    for (const Case& c : {Case{"?\r\n.", 1.0f}, Case{"!\r\n.", 1.0f}, Case{"?\r\nNam", 0.5f},
                          Case{"\r\n.", 0.5f}}) {
        // Clears what the previous round typed, so each score comes from its own case.
        M.ReDo();
        M.SetEditContents(QString::fromUtf8(c.Typed));
        EXPECT_FLOAT_EQ(M.Done(), c.Score) << c.Typed;
    }
}

TEST_F(Filling, CheckStylesScoreTheirBoxes)
{
    struct Case {
        F Style;
        const char* Text;
        std::vector<uint8_t> Set;
        float Score;
    };
    // Normal check values: 1 ticked, 2 crossed.
    for (const Case& c : {Case{F::efsCheck, "#X# #x# # #", {1, 1, 2}, 1.0f},
                          Case{F::efsCheck, "#X# #x# # #", {1, 2, 2}, 2.0f / 3},
                          Case{F::efsCheck, "#X# #x# # #", {0, 0, 0}, 0.0f}}) {
        Lay(c.Style, QString::fromUtf8(c.Text));
        // Each blank of this style makes exactly one check cell, so the cast in the loop succeeds
        // and Set needs one value per blank. In the last case the untouched boxes score nothing,
        // not even "# #", which wants a cross.
        for (int i = 0; i < M.ItemCount(); ++i)
            dynamic_cast<TExerciseCheck*>(M.GetItem(i)->frEditor)->SetCheckValue(c.Set[size_t(i)]);
        EXPECT_FLOAT_EQ(M.Done(), c.Score) << c.Text;
    }
    Lay(F::efsRepair, QStringLiteral("She go#goes# to school ##"));
    M.Answer();
    EXPECT_FLOAT_EQ(M.Done(), 1.0f) << "the answer crosses the wrong word and fills its correction";
    EXPECT_EQ(M.GetItem(1)->frEditor->Text(), QStringLiteral("goes"));

    // The correction cells count like the other text cells: a crossed word with a wrong
    // correction loses one of three.
    M.ReDo();
    // Items 0 and 2 are the boxes, items 1 and 3 their corrections. The first word is crossed and
    // the second ticked, both rightly, so the misspelt correction is the one mistake.
    dynamic_cast<TExerciseCheck*>(M.GetItem(0)->frEditor)->SetCheckValue(2);
    dynamic_cast<TExerciseCheck*>(M.GetItem(2)->frEditor)->SetCheckValue(1);
    M.GetItem(1)->frEditor->SetText(QStringLiteral("gos"));
    const float wrongFix = M.Done();
    // ReDo resets the boxes as well as the text, so both are set again before the better
    // correction is tried.
    M.ReDo();
    dynamic_cast<TExerciseCheck*>(M.GetItem(0)->frEditor)->SetCheckValue(2);
    dynamic_cast<TExerciseCheck*>(M.GetItem(2)->frEditor)->SetCheckValue(1);
    M.GetItem(1)->frEditor->SetText(QStringLiteral("goes"));
    EXPECT_GT(M.Done(), wrongFix);
    EXPECT_LT(wrongFix, 1.0f);
}

// The page picture: the first strip's pixels in a column range, as straight colours.
std::vector<QRgb> Inked(const TLargeImage& Pic, int X0, int X1, int Rows)
{
    std::vector<QRgb> out;
    const TLargeImageItem* strip = Pic.Item(0);
    // Without a first strip the result is empty, and the callers' minimum pixel count then fails
    // the test instead of a null image being read.
    if (!strip || !strip->Image) return out;
    const QImage& img = *strip->Image;
    // Rows and columns are cut to the image size, so a range wider than the strip is harmless. The
    // alpha limit drops the soft edges of the letters, whose colours are blended.
    for (int y = 0; y < std::min(Rows, img.height()); ++y)
        for (int x = X0; x < std::min(X1, img.width()); ++x)
            if (qAlpha(img.pixel(x, y)) > 200) out.push_back(Color(img, x, y));
    return out;
}

TEST_F(Filling, MarksPaintInTheirColours)
{
    struct Case {
        const char* Text;
        TColor Colour; // $00BBGGRR
    };
    for (const Case& c : {Case{"MMMM", 0x00000000}, Case{"[MMMM]", 0x00162292}, Case{"(MMMM)", 0x009C5E22}}) {
        Lay(F::efsNormal, QString::fromLatin1(c.Text));
        ASSERT_NE(M.Picture(), nullptr);
        // Device pixels: the layout draws at twice the page's units.
        const std::vector<QRgb> ink = Inked(*M.Picture(), 2 * 17, 2 * 200, 2 * M.LineHeight);
        // A minimum amount of ink is required first, as a share of almost no pixels would prove
        // nothing.
        ASSERT_GT(ink.size(), 20u) << c.Text;
        int near = 0;
        // The low byte of the colour is red, so 0x00162292 is compared as red 92, green 22 and
        // blue 16.
        for (QRgb p : ink)
            near += Near(p, qRgb(int(c.Colour & 0xFF), int((c.Colour >> 8) & 0xFF), int((c.Colour >> 16) & 0xFF)), 40);
        // A third is enough because smoothed pixels near the letter edges miss the tolerance of
        // 40.
        EXPECT_GT(near, int(ink.size()) / 3) << c.Text;
    }
    // A label sits right-aligned in the label column, in the label colour.
    Lay(F::efsNormal, QStringLiteral("~12.~ MMMM"));
    const int L = M.Indent() + 5;
    // The range stops 8 units before the text start, doubled for device pixels, so the black text
    // after the label stays out of the count.
    const std::vector<QRgb> label = Inked(*M.Picture(), 0, 2 * (L - 8), 2 * M.LineHeight);
    ASSERT_GT(label.size(), 20u);
    int blue = 0;
    for (QRgb p : label) blue += Near(p, qRgb(0x00, 0xA1, 0xFF), 40);
    EXPECT_GT(blue, int(label.size()) / 3);
}

} // namespace
} // namespace pimoli::test
