// Bitmap fonts: measuring, line breaking, alignment, word lookup and drawn pixels.
#include "DibFontTest.h"

#include <algorithm>
#include <cmath>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pimoli {
namespace {

using namespace pimoli::test;

// The test font: letters 10 wide, space and dashes 5, marks 4; cells 12 high, glyph ink on rows
// 3..11 of the cell, mark ink on rows 0..1.
class DibFontLayout : public ::testing::Test {
protected:
    // DefaultJustificationInfo outlives the font of a test, so it is cleared both here and in
    // TearDown; otherwise spacing set by one test could widen the spaces measured by the next.
    void SetUp() override
    {
        Font = LoadedFont();
        // A fatal failure in SetUp keeps the test body from running, so the tests may use Font
        // without a null check of their own.
        ASSERT_NE(Font, nullptr);
        DefaultJustificationInfo = {};
    }
    void TearDown() override { DefaultJustificationInfo = {}; }

    // Splits Text by calling BreakLine until the characters run out, with the left edge at 0 and
    // Right as the limit. Length is what belongs to the line and Next is how far to move on, which
    // also covers a dropped space or LF: "aaa bbb" at 35 gives Length 3 and Next 4, leaving 3
    // characters for "bbb".
    std::vector<QString> Lines(const QString& Text, float Right)
    {
        std::vector<QString> lines;
        const QChar* p = Text.constData();
        int remain = int(Text.size());
        // The body runs once even for empty text, so "" yields one empty line. After "ab\n"
        // nothing remains and the loop stops, so a final LF adds no further line. A Next of 0 with
        // characters left would loop forever.
        do {
            const TDibFont::TLineBreak br = Font->BreakLine(0, Right, p, std::max(remain, 0));
            lines.emplace_back(p, br.Length);
            remain -= br.Next;
            p += br.Next;
        } while (remain > 0);
        return lines;
    }

    std::unique_ptr<TDibFont> Font;
};

TEST_F(DibFontLayout, CharacterWidths)
{
    struct TCase {
        char16_t Char;
        int Kerning;
        float Expected;
    };
    // Kerning is taken off letters and dashes but not off the space: with 2, "A" goes from 10 to 8
    // and "-" from 5 to 3, while " " stays 5. Tab and CR have no width, and the ideographic space
    // 0x3000 is as wide as a letter.
    const TCase cases[] = {
        {u' ', 0, 5},  {u'A', 0, 10}, {9, 0, 0},       {13, 0, 0},     {0x3000, 0, 10}, {u'ệ', 0, 10},
        {u'A', 2, 8},  {u' ', 2, 5},  {u'-', 2, 3},    {0x0416, 1, 9},
    };
    for (const TCase& c : cases) {
        Font->Kerning = c.Kerning;
        EXPECT_FLOAT_EQ(Font->CharWidth(QChar(c.Char)), c.Expected) << int(c.Char);
    }
    // The last case leaves Kerning at 1, which would make every letter below one narrower.
    Font->Kerning = 0;
    // The table starts at the space, so index 33 is "A" (65 - 32). Both bearings come off its
    // width, 10 - 1.5 - 0.5 = 8, and "B" keeps its 10 because bearings belong to a single glyph.
    Font->Header().dfTable[33].LeftBearing = 1.5f;
    Font->Header().dfTable[33].RightBearing = 0.5f;
    EXPECT_FLOAT_EQ(Font->CharWidth(u'A'), 8);
    EXPECT_FLOAT_EQ(Font->TextWidth(QStringLiteral("A B")), 8 + 5 + 10);
    EXPECT_FLOAT_EQ(Font->TextWidth(QString()), 0);
}

TEST_F(DibFontLayout, ScriptModeScalesMeasuring)
{
    struct TCase {
        int Set;
        int Mode;
        float Scale;
    };
    // Only the sign of the value counts: 5 is stored as 1 and -3 as -1. Superscript and subscript
    // share the scale of two thirds, and 0 brings back full size.
    const TCase cases[] = {{5, 1, 0.6666667f}, {-3, -1, 0.6666667f}, {0, 0, 1.0f}, {-1, -1, 0.6666667f}};
    for (const TCase& c : cases) {
        Font->SetScripMode(c.Set);
        EXPECT_EQ(Font->ScripMode(), c.Mode);
        EXPECT_FLOAT_EQ(Font->Scale(), c.Scale);
    }
    TTestFontSpec s;
    // Every glyph is 12 wide here, the space too, so that two thirds of it is a round 8.
    s.Width = [](int) { return 12; };
    auto f = LoadedFont(s);
    f->SetScripMode(-1);
    EXPECT_NEAR(f->CharWidth(u'A'), 8, 1e-4);
    EXPECT_NEAR(f->CharWidth(u' '), 8, 1e-4);
    // The font scale multiplies the script scale and does not replace it: 12 * 1.5 * 2/3 = 12, and
    // 12 * 1.5 = 18 once the script mode is off.
    f->SetFontScale(1.5f);
    EXPECT_NEAR(f->CharWidth(u'A'), 12, 1e-4);
    f->SetScripMode(0);
    EXPECT_NEAR(f->CharWidth(u'A'), 18, 1e-4);
}

// Justification widens every space by dfJustifyAdd and gives one extra pixel to as many spaces as
// a running counter says. Measuring and drawing have a counter each, so measuring a line does not
// use up the pixels meant for drawing it.
TEST_F(DibFontLayout, JustificationCounters)
{
    TTextJustificationInfo& J = *Font->JustificationInfo;
    const QString text = QStringLiteral("A A A A A");
    J.dfJustifyAdd = 2;
    J.dfJustifyRunningGetWidth = 3;
    // 5 letters of 10, 4 spaces of 5 + 2, three of them one wider.
    EXPECT_FLOAT_EQ(Font->TextWidth(text), 50 + 4 * 7 + 3);
    EXPECT_EQ(J.dfJustifyRunningGetWidth, 3); // restored
    // Unlike TextWidth, CharWidth uses the counter up: each of the two calls returns 5 + 2 + 1 and
    // takes one off, so 3 becomes 1. A caller adding up single characters has to set the counter
    // again before the next line.
    EXPECT_FLOAT_EQ(Font->CharWidth(u' '), 8);
    EXPECT_FLOAT_EQ(Font->CharWidth(u' '), 8);
    EXPECT_EQ(J.dfJustifyRunningGetWidth, 1);

    QImage out = Canvas(100, 14);
    QPainter p(&out);
    // The drawing counter has to be set before each WriteText, which counts it down to 0 as it
    // passes the spaces.
    J.dfJustifyRunning = 3;
    EXPECT_FLOAT_EQ(Font->WriteText(0, 0, text, &p), 81);
    p.end();
    EXPECT_EQ(J.dfJustifyRunning, 0);
    // Letter starts: the first three spaces are 8 wide, giving 0, 18, 36 and 54, and the last is
    // 7, giving 71. The pixel before each start must be blank, which catches a letter placed too
    // far left.
    for (int x : {0, 18, 36, 54, 71}) {
        EXPECT_EQ(qAlpha(out.pixel(x, 5)), 255) << x;
        if (x > 0) {
            EXPECT_EQ(qAlpha(out.pixel(x - 1, 5)), 0) << x;
        }
    }
}

// Right is the line limit measured from x 0. Lines holds the expected result; tests that work it
// out themselves leave it empty.
struct TBreakCase {
    const char* Name;
    QString Text;
    float Right;
    std::vector<QString> Lines;
};

TEST_F(DibFontLayout, LineBreaking)
{
    // Widths behind the limits: "aaa bbb" is 30 + 5 + 30 = 65, so a line that ends exactly on the
    // limit still fits. Only one space is dropped at a break, hence "aaa " from two spaces. A dash
    // ends its line after a letter but moves down with its word after a space. A word wider than
    // the limit stays whole and sticks out.
    const TBreakCase cases[] = {
        {"two words, one fits", "aaa bbb", 35, {"aaa", "bbb"}},
        {"all fit", "aaa bbb", 100, {"aaa bbb"}},
        {"exact fit", "aaa bbb", 65, {"aaa bbb"}},
        {"empty lines", "a\n\nb", 100, {"a", "", "b"}},
        {"LF ends a line", "ab\ncd", 100, {"ab", "cd"}},
        {"CR is kept but not measured", "ab\r\ncd", 20, {"ab\r", "cd"}},
        {"hyphen stays on the first line", "ab-cd ef", 35, {"ab-", "cd", "ef"}},
        {"en dash", QString::fromUtf8("ab–cd"), 30, {QString::fromUtf8("ab–"), "cd"}},
        {"dash after a space", "ab -cd", 35, {"ab", "-cd"}},
        {"leading dash", "-abcd", 30, {"-abcd"}},
        {"long word alone", "abcdefgh", 35, {"abcdefgh"}},
        {"long first word", "abcdefgh ij", 35, {"abcdefgh", "ij"}},
        {"long word inside", "ab abcdefgh ij", 35, {"ab", "abcdefgh", "ij"}},
        {"long first word before LF", "abcdefgh\nij", 35, {"abcdefgh", "ij"}},
        {"trailing spaces", "ab  ", 100, {"ab  "}},
        {"second space at the edge", "aaa  bbb", 35, {"aaa ", "bbb"}},
        {"text ends with LF", "ab\n", 100, {"ab"}},
        {"empty text", "", 100, {""}},
    };
    for (const TBreakCase& c : cases) EXPECT_EQ(Lines(c.Text, c.Right), c.Lines) << c.Name;
}

// Drawing, measuring and word lookup take the same lines.
TEST_F(DibFontLayout, DrawTextAndCalcTextCountTheSameLines)
{
    const TBreakCase cases[] = {
        {"", "aaa bbb", 35, {}},         {"", "a\n\nb", 100, {}},     {"", "ab-cd ef", 35, {}},
        {"", "abcdefgh ij", 35, {}},     {"", "x", 100, {}},          {"", "ab\n", 100, {}},
    };
    QImage out = Canvas(120, 120);
    QPainter p(&out);
    for (const TBreakCase& c : cases) {
        const std::vector<QString> lines = Lines(c.Text, c.Right);
        // CalcText leaves empty lines out of its height while DrawText counts them: "a\n\nb" is 24
        // for the first and 36 for the second. Layout code must not swap one for the other.
        const int nonEmpty = int(std::count_if(lines.begin(), lines.end(), [](const QString& l) { return !l.isEmpty(); }));
        const QRectF rt(0, 0, c.Right, 100);
        EXPECT_EQ(Font->CalcText(rt, c.Text), nonEmpty * 12) << c.Text.toStdString();
        EXPECT_FLOAT_EQ(Font->DrawText(&p, rt, c.Text, {dtoWordBreak, dtoCalculate}), float(lines.size() * 12));
        EXPECT_FLOAT_EQ(Font->DrawText(&p, rt, c.Text, {dtoWordBreak}), float(lines.size() * 12));
    }
    p.end();
    EXPECT_EQ(Font->CalcText(QRectF(0, 0, 35, 100), QStringLiteral("a\n\nb")), 24);
    // Without a painter the height is 0 even though the text has a line. Empty text gives 0 as
    // well, although Lines reports one empty line for it.
    EXPECT_FLOAT_EQ(Font->DrawText(nullptr, QRectF(0, 0, 35, 100), QStringLiteral("ab"), {dtoWordBreak}), 0);
    QImage none = Canvas(10, 10);
    QPainter q(&none);
    EXPECT_FLOAT_EQ(Font->DrawText(&q, QRectF(0, 0, 35, 100), QString(), {}), 0);
}

TEST_F(DibFontLayout, CalculateDrawsNothing)
{
    QImage out = Canvas(60, 40);
    QPainter p(&out);
    // The first call takes the wrapping path and the second the single-line path with a vertical
    // alignment; each must return its height and leave the canvas as it was.
    EXPECT_FLOAT_EQ(Font->DrawText(&p, QRectF(0, 0, 35, 40), QStringLiteral("aaa bbb"), {dtoWordBreak, dtoCalculate}), 24);
    EXPECT_FLOAT_EQ(Font->DrawText(&p, QRectF(0, 0, 35, 40), QStringLiteral("aaa"), {dtoCalculate, dtoBottom}), 12);
    p.end();
    EXPECT_EQ(out, Canvas(60, 40));
}

// Ink of the glyph strip per drawn line: (first inked column, first inked row).
QPoint FirstInk(const QImage& Img)
{
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            if (qAlpha(Img.pixel(x, y))) {
                int left = x;
                // The search runs only up to the best column so far, so left can only shrink while
                // the remaining rows are read.
                for (int yy = y; yy < Img.height(); ++yy)
                    for (int xx = 0; xx < left; ++xx)
                        if (qAlpha(Img.pixel(xx, yy))) left = xx;
                return {left, y};
            }
    return {-1, -1};
}

// Goes through the columns from the right and stops at the first one with ink in any row; -1 means
// a blank image.
int LastInkColumn(const QImage& Img)
{
    for (int x = Img.width() - 1; x >= 0; --x)
        for (int y = 0; y < Img.height(); ++y)
            if (qAlpha(Img.pixel(x, y))) return x;
    return -1;
}

TEST_F(DibFontLayout, AlignmentInTheRectangle)
{
    struct TCase {
        const char* Name;
        QRectF Rt;
        TDibFontDrawTextOptions Flag;
        bool Shadow, Outline;
        QPoint Ink; // first inked pixel of "A": the line's x, its y + 3
    };
    const QRectF wide(QPointF(10, 100), QPointF(200, 140));
    // The rectangle spans x 10..200 and y 100..140. Bottom puts the line at 140 - 12 = 128,
    // vertical centring at 100 + 28 / 2 = 114, and centring at 10 + 180 / 2 = 100. Right alignment
    // starts from 190 and keeps 2 pixels free for an outline and 5 for a shadow, so both give 183;
    // centring keeps none free. dtoRight wins over dtoCenter, and dtoVCenter over dtoBottom.
    const TCase cases[] = {
        {"left top", wide, {}, false, false, {10, 103}},
        {"bottom", wide, {dtoBottom}, false, false, {10, 131}},
        {"vcenter", wide, {dtoVCenter}, false, false, {10, 117}},
        {"vcenter before bottom", wide, {dtoVCenter, dtoBottom}, false, false, {10, 117}},
        {"centre", wide, {dtoCenter}, true, true, {100, 103}},
        {"right", wide, {dtoRight}, false, false, {190, 103}},
        {"right, outline", wide, {dtoRight}, false, true, {188, 103}},
        {"right, shadow", wide, {dtoRight}, true, false, {185, 103}},
        {"right, both", wide, {dtoRight, dtoCenter}, true, true, {183, 103}},
        {"wrapped lines ignore vertical alignment", wide, {dtoWordBreak, dtoBottom}, false, false, {10, 103}},
        {"wrapped and right", wide, {dtoWordBreak, dtoRight}, true, true, {183, 103}},
    };
    for (const TCase& c : cases) {
        // Both switches are set in every case because the cases share one font and would inherit
        // the previous setting.
        Font->SetShadow(c.Shadow);
        Font->SetOutline(c.Outline);
        QImage out = Canvas(220, 160);
        QPainter p(&out);
        EXPECT_FLOAT_EQ(Font->DrawText(&p, c.Rt, QStringLiteral("A"), c.Flag), 12) << c.Name;
        p.end();
        EXPECT_EQ(FirstInk(out), c.Ink) << c.Name;
        // The ink is exactly one glyph wide, so the free space on the right comes from the
        // switches alone and not from anything drawn there.
        EXPECT_EQ(LastInkColumn(out), c.Ink.x() + 9) << c.Name;
    }
}

TEST_F(DibFontLayout, DashIsDrawnAtTheEndOfTheFirstLine)
{
    QImage out = Canvas(60, 40);
    QPainter p(&out);
    EXPECT_FLOAT_EQ(Font->DrawText(&p, QRectF(0, 0, 35, 40), QStringLiteral("ab-cd"), {dtoWordBreak}), 24);
    p.end();
    // "ab-": the dash glyph (5 wide) at x 20..24 on the first line, "cd" at 0..19 on the second.
    EXPECT_EQ(qAlpha(out.pixel(22, 6)), 255);
    // "ab-c" would be exactly 35 wide and fit, so a blank pixel here shows that "cd" moved down
    // whole and was not split at the limit.
    EXPECT_EQ(qAlpha(out.pixel(25, 6)), 0);
    EXPECT_EQ(qAlpha(out.pixel(19, 18)), 255);
    EXPECT_EQ(qAlpha(out.pixel(22, 18)), 0);
}

TEST_F(DibFontLayout, WordUnderAPoint)
{
    struct TCase {
        QPoint At;
        TDibFontDrawTextOptions Flag;
        QString Word;
    };
    // Width 55 wraps "ab cd ef" into "ab cd" (y 0..12) and "ef" (y 12..24); width 35 wraps
    // "ab-cd" into "ab-" and "cd".
    const TCase cases[] = {
        {{5, 5}, {dtoWordBreak}, "ab"},   {{20, 5}, {dtoWordBreak}, "ab"},  {{21, 5}, {dtoWordBreak}, ""},
        {{25, 5}, {dtoWordBreak}, ""},    {{26, 5}, {dtoWordBreak}, "cd"},  {{0, 5}, {dtoWordBreak}, ""},
        {{5, 15}, {dtoWordBreak}, "ef"},  {{30, 15}, {dtoWordBreak}, ""},   {{5, 12}, {dtoWordBreak}, ""},
        {{5, 0}, {dtoWordBreak}, ""},     {{5, 30}, {dtoWordBreak}, ""},    {{5, -3}, {dtoWordBreak}, ""},
        {{5, 5}, {}, "ab"},               {{51, 5}, {}, "ef"},              {{50, 5}, {}, ""},              {{5, 12}, {}, ""},
        {{5, 0}, {}, "ab"},               {{5, 5}, {dtoWordBreak, dtoCenter}, ""},
        {{15, 5}, {dtoWordBreak, dtoCenter}, "ab"},
    };
    const QRectF rt(0, 0, 55, 100);
    for (const TCase& c : cases)
        EXPECT_EQ(Font->GetWordInText(rt, QStringLiteral("ab cd ef"), c.Flag, c.At), c.Word)
            << c.At.x() << "," << c.At.y() << " flags " << c.Flag.Mask();
    // A dash belongs to the word before it, so a point on the dash itself (x 20..25) returns
    // "ab-".
    EXPECT_EQ(Font->GetWordInText(QRectF(0, 0, 35, 40), QStringLiteral("ab-cd"), {dtoWordBreak}, {22, 5}), "ab-");
    EXPECT_EQ(Font->GetWordInText(QRectF(0, 0, 35, 40), QStringLiteral("ab-cd"), {dtoWordBreak}, {5, 17}), "cd");
    EXPECT_EQ(Font->GetWordInText(rt, QString(), {dtoWordBreak}, {5, 5}), "");
    // The lookup follows the vertical alignment of a single line: at the bottom of a 40 high
    // rectangle it covers y 28..40, so y 30 hits.
    EXPECT_EQ(Font->GetWordInText(QRectF(0, 0, 100, 40), QStringLiteral("ab"), {dtoBottom}, {5, 30}), "ab");
}

// ---- drawn pixels -----------------------------------------------------------------------------

class DibFontDraw : public ::testing::Test {
protected:
    // Clearing before each test is enough here, since a test that changes the spacing is followed
    // by this call before the next one draws.
    void SetUp() override { DefaultJustificationInfo = {}; }
    static constexpr QRgb Red = 0xFFFF0000u, Blue = 0xFF0000FFu, Green = 0xFF00FF00u;
    // TColor has red in its lowest byte while QRgb has blue there, so the same colour looks
    // reversed in the two sets of constants.
    static constexpr TColor RedC = 0x0000FF, BlueC = 0xFF0000, GreenC = 0x00FF00;

    // Draws on a fresh canvas with a painter of its own, which is ended before the image is
    // returned so that nothing is still painting on it.
    static QImage Draw(TDibFont& F, const QString& Text, float X, float Y, int W = 80, int H = 40)
    {
        QImage out = Canvas(W, H);
        QPainter p(&out);
        F.WriteText(X, Y, Text, &p);
        p.end();
        return out;
    }
};

// Each of these returns a width of 0 and does not crash: no text, no painter, a count of 0, a
// painter that was not begun, and a font with nothing loaded.
TEST_F(DibFontDraw, NothingWithoutCanvasOrCharacters)
{
    auto f = LoadedFont();
    QImage out = Canvas(20, 20);
    QPainter p(&out);
    EXPECT_EQ(f->WriteText(0, 0, QString(), &p), 0);
    EXPECT_EQ(f->WriteText(0, 0, QStringLiteral("A"), nullptr), 0);
    EXPECT_EQ(f->WriteText(0, 0, QStringLiteral("A").constData(), 0, &p), 0);
    p.end();
    EXPECT_EQ(out, Canvas(20, 20));
    QPainter inactive;
    EXPECT_EQ(f->WriteText(0, 0, QStringLiteral("A"), &inactive), 0);
    TDibFont empty;
    QImage out2 = Canvas(20, 20);
    QPainter q(&out2);
    EXPECT_EQ(empty.WriteText(0, 0, QStringLiteral("A"), &q), 0);
}

TEST_F(DibFontDraw, GlyphsMarksAndSpaces)
{
    auto f = LoadedFont();
    f->SetFontColor(RedC);
    // "A" at 2..11, space 12..16, "ệ" at 17..26 with its mark at +2, -4 (row 71): 19..22, rows 6..7.
    const QImage out = Draw(*f, QString::fromUtf8("A ệ"), 2, 10);
    struct TProbe {
        int X, Y;
        QRgb Pixel;
    };
    // The probes go in pairs, one pixel just inside an edge of the ink and one just outside it. At
    // y 10 the glyph ink covers rows 13..21, because the cell's first three rows are blank.
    const TProbe probes[] = {
        {2, 13, Red},  {11, 21, Red}, {1, 13, 0},   {12, 13, 0},  {2, 12, 0},  {2, 22, 0},
        {16, 15, 0},   {17, 13, Red}, {26, 21, Red}, {27, 13, 0},
        {19, 6, Red},  {22, 7, Red},  {18, 6, 0},   {23, 6, 0},   {19, 5, 0},  {19, 8, 0},
    };
    for (const TProbe& p : probes) EXPECT_EQ(out.pixel(p.X, p.Y), p.Pixel) << p.X << "," << p.Y;
    // The mark adds no width of its own: 10 + 5 + 10 = 25.
    EXPECT_FLOAT_EQ(f->TextWidth(QString::fromUtf8("A ệ")), 25);
}

// Unscaled glyphs on whole pixels are blended into the bitmap without the painter; they must
// give exactly the painter's pixels (a clip sends the same drawing through the painter): every
// coverage over every kind of background, tinted or not, shifted, and cut at the edges.
TEST_F(DibFontDraw, GlyphsBlendedDirectlyGiveThePaintersPixels)
{
    auto f = LoadedFont();
    const int w = f->FontBitmap()->width(), h = f->FontBitmap()->height();
    auto strip = std::make_unique<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
    // The multipliers give neighbouring pixels very different alpha and colour, so that a mistake
    // in blending or rounding shows. The values are premultiplied because the format stores them
    // that way.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            strip->setPixel(x, y, qPremultiply(qRgba((x * 7) % 256, (y * 53) % 256, (x * y) % 256, (x * 37 + y * 101) % 256)));
    f->SetFontImage(std::move(strip));
    QImage back = Canvas(90, 30);
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x)
            back.setPixel(x, y, qPremultiply(qRgba((x * 29) % 256, (y * 41) % 256, 200, (x * 13 + y * 71) % 256)));
    const QString text = QString::fromUtf8("Aệ gÃ ờ-x");
    // White leaves the strip as it is and the other colour tints it. At x -4 the first glyph is
    // cut by the left edge, and at 70 the text runs past the right edge of the 90 wide bitmap.
    for (const TColor colour : {TColor(0xFFFFFF), TColor(0x3366CC)})
        for (const QPoint shift : {QPoint(0, 0), QPoint(3, -2)})
            for (const float x : {-4.0f, 2.0f, 70.0f}) {
                f->SetFontColor(colour);
                QImage direct = back.copy(), painted = back.copy();
                {
                    QPainter p(&direct);
                    p.translate(shift);
                    f->WriteText(x, 5, text, &p);
                }
                {
                    QPainter p(&painted);
                    // The clip covers the whole bitmap and cuts nothing off; it only changes the
                    // path taken. It has to come before translate, or it would move with the shift
                    // and cut pixels that the direct drawing keeps.
                    p.setClipRect(painted.rect());
                    p.translate(shift);
                    f->WriteText(x, 5, text, &p);
                }
                EXPECT_EQ(direct, painted) << colour << " " << shift.x() << " " << x;
                // Two images left untouched would also be equal, so this makes sure something was
                // drawn.
                EXPECT_NE(direct, back);
            }
}

// Glyphs off whole pixels are blended from cells the painter drew at the same fraction of a
// pixel; the result must match drawing each glyph through the painter to within Tolerance per
// channel, with and without antialiasing, for fractions that repeat (the cached cells are used
// again) and for cells cut at the bitmap's edges.
TEST_F(DibFontDraw, GlyphsOffWholePixelsMatchThePainter)
{
    constexpr int Tolerance = 0; // the cells are the painter's own drawing, moved by whole pixels
    auto f = LoadedFont();
    const int w = f->FontBitmap()->width(), h = f->FontBitmap()->height();
    auto strip = std::make_unique<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            strip->setPixel(x, y, qPremultiply(qRgba((x * 11) % 256, (y * 37) % 256, (x + y) % 256, (x * 53 + y * 29) % 256)));
    f->SetFontImage(std::move(strip));
    QImage back = Canvas(90, 34);
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x)
            back.setPixel(x, y, qPremultiply(qRgba((x * 17) % 256, (y * 23) % 256, 90, (x * 7 + y * 61) % 256)));
    // Returns the largest difference found in any of the four 8-bit channels of any pixel. Both
    // images must have the same size, since only A's is used for the loops.
    auto maxDiff = [](const QImage& A, const QImage& B) {
        int d = 0;
        for (int y = 0; y < A.height(); ++y)
            for (int x = 0; x < A.width(); ++x) {
                const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
                for (int s = 0; s < 32; s += 8) d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
            }
        return d;
    };
    const QString text = QString::fromUtf8("Aệ gÃ ờ-x Aệ");
    struct TCase {
        float X, Y;
        bool Antialiased;
    };
    const TCase cases[] = {
        {2.5f, 5, false},  {2.5f, 5, true},     {0.25f, 4.5f, false}, {7.3f, 6.7f, true}, {-3.5f, -2.25f, false},
        {66.5f, 20.5f, true}, {12.75f, 5, true}, {2.5f, 5, false} /* the same cells a second time */,
    };
    bool anyDifferentFromWhole = false;
    for (const TCase& c : cases) {
        QImage direct = back.copy(), painted = back.copy(), whole = back.copy();
        auto draw = [&](QImage& Img, bool Clip, float X, float Y) {
            QPainter p(&Img);
            p.setRenderHint(QPainter::Antialiasing, c.Antialiased);
            if (Clip) p.setClipRect(Img.rect()); // sends every glyph through the painter
            f->WriteText(X, Y, text, &p);
        };
        draw(direct, false, c.X, c.Y);
        draw(painted, true, c.X, c.Y);
        // The same text moved down to whole pixels, -3.5 becoming -4. If fractions were ignored on
        // both paths, direct and painted would still agree, and only this third image would reveal
        // it.
        draw(whole, false, std::floor(c.X), std::floor(c.Y));
        EXPECT_LE(maxDiff(direct, painted), Tolerance) << c.X << "," << c.Y << " aa " << c.Antialiased;
        EXPECT_NE(direct, back) << c.X << "," << c.Y;
        // One differing case is enough, so the result is gathered over the loop and checked after
        // it.
        anyDifferentFromWhole = anyDifferentFromWhole || direct != whole;
    }
    EXPECT_TRUE(anyDifferentFromWhole); // the fractions are not simply dropped

    // More fractions of one glyph than are kept, and a cell moved in the glyph table afterwards.
    auto compare = [&](const QString& Text, float X, float Y, const char* What, const QImage& Back) {
        QImage direct = Back.copy(), painted = Back.copy();
        {
            QPainter p(&direct);
            f->WriteText(X, Y, Text, &p);
        }
        {
            QPainter p(&painted);
            p.setClipRect(painted.rect());
            f->WriteText(X, Y, Text, &p);
        }
        EXPECT_LE(maxDiff(direct, painted), Tolerance) << What << " " << X << "," << Y;
        return direct;
    };
    // Each k has its own fraction in x, so the 14 positions are all different; k = 0 lies on whole
    // pixels and the other 13 do not.
    for (int k = 0; k < 14; ++k) compare(QStringLiteral("A"), 3 + k / 14.0f, 4 + k / 7.0f, "many fractions", back);
    compare(text, 1.5f, 3.5f, "on a blank bitmap", Canvas(back.width(), back.height()));
    const QImage before = compare(QStringLiteral("A"), 3.5f, 4, "before the edit", back);
    const int a = 'A' - 32, x = 'x' - 32;
    // "A" now points at the cell of "x", at the same position as the drawing before the edit. A
    // cached cell of the old "A" would differ from the painter inside compare and equal the
    // earlier image here.
    f->Header().dfTable[a].Left = f->Header().dfTable[x].Left;
    f->Header().dfTable[a].Width = f->Header().dfTable[x].Width;
    EXPECT_NE(compare(QStringLiteral("A"), 3.5f, 4, "after the edit", back), before);
}

TEST_F(DibFontDraw, OutlineShadowAndOpacity)
{
    auto f = LoadedFont({.Outline = true, .Shadow = true});
    f->SetFontColor(RedC);
    f->SetOutlineColor(BlueC);
    f->SetShadowColor(GreenC);
    f->SetShadX(3);
    f->SetShadY(2);
    struct TCase {
        bool Outline, Shadow;
        uint16_t Opacity, ShadowOpacity;
        QRgb Above;   // (5, 1): outline only, above the glyph ink
        QRgb Inside;  // (1, 4): glyph only
        int ShadowAlpha; // (11, 12): right of and below the glyph: shadow only
    };
    // The shadow's alpha is the product of both opacities: 255 * 0.5 is about 128 in the fourth
    // case, and 255 * 0.5 * 0.5 about 64 in the last, where the text itself is at 50 as well.
    const TCase cases[] = {
        {false, false, 100, 100, 0, Red, 0},
        {true, false, 100, 100, Blue, Red, 0},
        {false, true, 100, 100, 0, Red, 255},
        {true, true, 100, 50, Blue, Red, 128},
        {false, true, 50, 50, 0, 0, 64},
    };
    for (const TCase& c : cases) {
        f->SetOutline(c.Outline);
        f->SetShadow(c.Shadow);
        f->Opacity = c.Opacity;
        f->ShadowOpacity = c.ShadowOpacity;
        const QImage out = Draw(*f, QStringLiteral("A"), 0, 0);
        EXPECT_EQ(out.pixel(5, 1), c.Above);
        if (c.Opacity == 100) {
            EXPECT_EQ(out.pixel(1, 4), c.Inside);
        } else {
            EXPECT_NEAR(qAlpha(out.pixel(1, 4)), 128, 1);
            // Colours are read premultiplied, so half-opaque pure red has 128 in red as well as in
            // alpha.
            EXPECT_NEAR(qRed(out.pixel(1, 4)), 128, 1);
            // Where glyph and shadow overlap: 50% over 25%.
            EXPECT_NEAR(qAlpha(out.pixel(5, 6)), 159, 1);
        }
        // Shifted by (3, 2), the shadow covers x 3..12 and rows 5..13, while the glyph ends at x 9
        // and row 11. No red here means the glyph did not reach this pixel.
        const QRgb s = out.pixel(11, 12);
        EXPECT_NEAR(qAlpha(s), c.ShadowAlpha, 1);
        EXPECT_EQ(qRed(s), 0);
        EXPECT_NEAR(qGreen(s), c.ShadowAlpha, 1);
        EXPECT_EQ(out.pixel(13, 12), 0u); // the shadow is 10 wide from x 3
    }
}

// Shadow, outline and glyph passes lay the justified spaces out alike, so that the shadow and the
// outline stay under their glyphs and the line is as wide as measured.
TEST_F(DibFontDraw, EveryPassSpacesAlike)
{
    auto f = LoadedFont({.Outline = true, .Shadow = true});
    f->SetColor(RedC, BlueC);
    f->SetShadowColor(GreenC);
    f->SetOutline(true);
    f->SetShadow(true);
    // 14 rows down, the shadow's ink lies on rows 17..25, clear of the glyph rows 3..11, so each
    // pass can be probed separately.
    f->SetShadY(14);
    TTextJustificationInfo& J = *f->JustificationInfo;
    J.dfJustifyAdd = 2;
    // Every pass has to start from 3 and the counter has to end at 0. If the first pass used it
    // up, the later ones would make each space 7 wide and place their letters at 17, 34, 51 and
    // 68.
    J.dfJustifyRunning = 3;
    const QImage out = Draw(*f, QStringLiteral("A A A A A"), 0, 0, 100, 30);
    EXPECT_EQ(J.dfJustifyRunning, 0);
    for (int x : {0, 18, 36, 54, 71}) {
        EXPECT_EQ(out.pixel(x + 1, 5), Red) << x;   // glyph
        EXPECT_EQ(out.pixel(x + 1, 1), Blue) << x;  // outline above it
        EXPECT_EQ(out.pixel(x + 1, 20), Green) << x; // shadow 14 rows down
        if (x > 0) {
            EXPECT_EQ(out.pixel(x - 1, 20), 0u) << x;
        }
    }
}

TEST_F(DibFontDraw, UnderlineAndStrikeOut)
{
    struct TCase {
        int Leading;
        bool Underline;
        int Stroke;
        std::vector<int> UnderRows; // rows with the underline colour at x 5
        std::vector<int> StrikeRows;
    };
    // The underline is two rows thick and starts right below the 12 high cell. A leading of 2
    // moves it down by 4 rows and the strike-out by 3. Stroke 1 is a single row, and stroke 2 is a
    // pair with a free row between.
    const TCase cases[] = {
        {0, true, 0, {12, 13}, {}},
        {2, true, 0, {16, 17}, {}},
        {0, false, 1, {}, {5}},
        {0, false, 2, {}, {4, 6}},
        {2, true, 1, {16, 17}, {8}},
    };
    for (const TCase& c : cases) {
        TTestFontSpec s;
        s.Leading = c.Leading;
        auto f = LoadedFont(s);
        f->SetFontColor(RedC);
        f->Underline = c.Underline;
        f->UnderlineColor = GreenC;
        f->StrokeStyle = c.Stroke;
        f->StrokeColor = BlueC;
        const QImage out = Draw(*f, QStringLiteral("AB"), 0, 0, 40, 30);
        for (int y = 0; y < 30; ++y) {
            const bool under = std::count(c.UnderRows.begin(), c.UnderRows.end(), y);
            const bool strike = std::count(c.StrikeRows.begin(), c.StrikeRows.end(), y);
            for (int x : {0, 5, 15, 19})
                EXPECT_EQ(out.pixel(x, y) == Green, under) << "x " << x << " row " << y << " leading " << c.Leading;
            EXPECT_EQ(out.pixel(5, y) == Blue, strike) << "row " << y;
            EXPECT_NE(out.pixel(21, y), Green) << y; // the underline spans the text width
        }
    }
}

// Colour applied while drawing (white strips, tinted) gives the pixels of recoloured strips.
TEST_F(DibFontDraw, TintedDrawingMatchesRecolouredStrips)
{
    const QString text = QString::fromUtf8("Ấn A-b ự");
    auto render = [&](bool Gpu) {
        // The guard comes before the font, so loading, colouring and drawing all happen in one
        // mode, and the font is destroyed before the guard.
        TCanvasModeGuard mode(Gpu);
        auto f = LoadedFont({.Outline = true, .Shadow = true});
        f->SetColor(0x3366CC, 0x00A0FF);
        f->SetShadowColor(0x404040);
        f->SetOutline(true);
        f->SetShadow(true);
        f->SetShadX(2);
        f->SetShadY(1);
        f->Opacity = 70;
        f->ShadowOpacity = 60;
        f->Underline = true;
        f->UnderlineColor = 0x123456;
        QImage out = Canvas(120, 40, 0xFFFFFFFF);
        QPainter p(&out);
        f->WriteText(3, 12, text, &p);
        // The plain canvas has to recolour its strips for each change. Returning to the first
        // colour shows whether the strip is coloured afresh or on top of the green.
        f->SetFontColor(0x00FF00); // a second colour, then the first again
        f->WriteText(3, 26, text, &p);
        f->SetFontColor(0x3366CC);
        f->WriteText(60, 26, text.left(2), &p);
        p.end();
        return out;
    };
    const QImage gpu = render(true);
    const QImage plain = render(false);
    EXPECT_EQ(gpu, plain);
    // Rules out that the two modes agree only because neither drew anything.
    EXPECT_NE(gpu, Canvas(120, 40, 0xFFFFFFFF));
}

// On the GPU canvas the glyph pass tints a colour strip with the text colour as it tints a mask
// strip: white leaves its colours, red keeps only their red. The plain canvas keeps them.
TEST_F(DibFontDraw, ColourStripTakesTheTextColourTint)
{
    TTestFontSpec s;
    s.ColorStrip = true;
    const QImage strip = *ColorStrip(s);
    const int left = GlyphLeft(s, 33);
    struct TCase {
        bool Gpu;
        TColor Color;
        QRgb Mask; // the channels of the strip that stay
    };
    const TCase cases[] = {
        {true, 0xFFFFFF, 0xFFFFFFFFu},
        {true, RedC, 0xFFFF0000u},
        {true, 0x000000, 0xFF000000u},
        {false, RedC, 0xFFFFFFFFu},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Gpu << " " << c.Color);
        TCanvasModeGuard mode(c.Gpu);
        auto f = LoadedFont(s);
        f->SetFontColor(c.Color);
        const QImage out = Draw(*f, QStringLiteral("A"), 0, 0);
        // Masking equals tinting only because each channel of the test colours is 0 or 255, which
        // clears or keeps the strip's channel. Alpha stays in every case.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 10; ++x) ASSERT_EQ(out.pixel(x, y), strip.pixel(left + x, y) & c.Mask) << x << "," << y;
    }
}

// Strips of the old font files and strips made from pictures are black, and stay black under the
// GPU canvas's tint; the plain canvas recolours them.
TEST_F(DibFontDraw, OldAndPictureStripsAreBlackOnTheGpuCanvas)
{
    QTemporaryDir dir;
    TTestFontSpec s;
    const QImage cover = *MaskStrip(s, 0);
    // This format has no alpha, so the coverage is written to the red channel and has to be read
    // back from colour. PNG is lossless, so the values survive the file.
    QImage pic(cover.size(), QImage::Format_RGB32);
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x) pic.setPixel(x, y, qRgb(qAlpha(cover.pixel(x, y)), 0, 0));
    ASSERT_TRUE(pic.save(dir.filePath("strip.png")));
    for (bool gpu : {true, false}) {
        TCanvasModeGuard mode(gpu);
        for (int kind : {2, 3, 0}) { // DFONTEX, DFONTU, a strip from a picture
            SCOPED_TRACE(testing::Message() << "gpu " << gpu << " kind " << kind);
            auto f = std::make_unique<TDibFont>();
            if (kind) {
                ASSERT_TRUE(LoadFontBytes(*f, OldFontBytes(kind, s, dfcReadable)));
            } else {
                f = LoadedFont(s);
                // The font starts with an ordinary mask strip, which the picture then replaces;
                // its glyph table still fits because the picture has the size of that mask.
                f->LoadFontImage(dir.filePath("strip.png"));
            }
            // Checked before any colour is set, so the black comes from loading and not from
            // drawing.
            EXPECT_EQ(f->FontBitmap()->pixel(GlyphLeft(s, 33) + 1, GlyphTop), 0xFF000000u);
            f->SetFontColor(RedC);
            const QImage out = Draw(*f, QStringLiteral("A"), 3, 0);
            // A tint multiplies, and black times any colour stays black. The plain canvas replaces
            // the colour, so the glyph turns red there.
            EXPECT_EQ(out.pixel(5, 6), gpu ? 0xFF000000u : Red);
        }
    }
}

TEST_F(DibFontDraw, ScaledGlyphsInScriptMode)
{
    auto f = LoadedFont();
    f->SetScripMode(1);
    QImage out = Canvas(40, 20);
    QPainter p(&out);
    EXPECT_NEAR(f->WriteText(0, 0, QStringLiteral("AA"), &p), 20 * 0.6666667f, 1e-4);
    p.end();
    // At two thirds a 10 by 12 cell becomes about 6.7 by 8. Row 10 would have ink at full size, so
    // the blank pixels there show that the height is scaled too, and two glyphs end at about 13.3,
    // just before x 14.
    EXPECT_EQ(qAlpha(out.pixel(3, 5)), 255);  // inside the first scaled glyph (x 0..6, y 2..8)
    EXPECT_EQ(qAlpha(out.pixel(3, 10)), 0);   // below the scaled cell
    EXPECT_EQ(qAlpha(out.pixel(14, 10)), 0);
}

} // namespace
} // namespace pimoli
