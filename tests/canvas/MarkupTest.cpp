// Tests of the "~" codes of formatted text: the code table's effect on the canvas, line ends,
// inline equations probed by pixels, and equation texts that do not read.
#include "canvas/DibCanvas.h"
#include "canvas/EQFraction.h"
#include "EquationTestUtil.h"

#include <gtest/gtest.h>

using namespace pimoli;

namespace {

constexpr TColor Start = 0x00102030;

std::unique_ptr<TDibCanvas> MarkupCanvas()
{
    auto c = test::EquationCanvas(12);
    c->SetTextColor(Start);
    return c;
}

// Lays the text out (measure only) and answers the canvas so its state can be read.
float Measure(TDibCanvas& C, const QString& Text, float Width = 380, TDibFontDrawTextOptions Flag = {dtoWordBreak, dtoCalculate})
{
    QRectF r(0, 0, Width, 190);
    return C.DrawFormatText(r, Text, Flag, nullptr);
}

float MeasuredWidth(TDibCanvas& C, const QString& Text)
{
    QRectF r(0, 0, 190, 90);
    C.DrawFormatText(r, Text, TDibFontDrawTextOptions{dtoCalculate}, nullptr);
    return float(r.width());
}

QString InlineFraction(const char* Num, const char* Den)
{
    TEquation eq;
    eq.Add(std::make_unique<TEQFraction>(test::Text(QString::fromLatin1(Num)), test::Text(QString::fromLatin1(Den))));
    return QStringLiteral("~E") + test::TextForm(eq) + QStringLiteral("~e");
}

QImage Draw(TDibCanvas& C, const QString& Text, TDibFontDrawTextOptions Flag = {})
{
    C.Clear();
    C.BeginScene();
    QRectF r(0, 0, 190, 90);
    C.DrawFormatText(r, Text, Flag, nullptr);
    C.EndScene();
    return C.Bitmap()->copy();
}

} // namespace

TEST(Markup, CodeTable)
{
    const struct {
        const char* text;
        TFontStyles style;
        TColor color;
        uint8_t align, indent;
    } cases[] = {
        {"a~Bb", fsBold, Start, 0, 0},
        {"a~bb~Bc", 0, Start, 0, 0},
        {"~I~U", fsItalic | fsUnderline, Start, 0, 0},
        {"~B~I", fsBold | fsItalic, Start, 0, 0},            // italic keeps the bold weight
        {"~C0000FF", 0, 0x00FF0000, 0, 0},                   // red first: stored $00BBGGRR
        {"~cff0000x", 0, 0x000000FF, 0, 0},
        {"~C000000", 0, Start, 0, 0},                        // six zeros: the default colour
        {"~CFF0000~Czzzzzz", 0, Start, 0, 0},                // no hex digit: the default colour
        {"~CFF00", 0, Start, 0, 0},                          // cut short: nothing
        {"~M", fsBold, 0x000036C2, 0, 0},
        {"~M~Ma", 0, Start, 0, 0},
        {"~N", fsBold, 0x009400BE, 0, 0},
        {"~B~I~U~Ma~Mb", 0, Start, 0, 0},                    // closing a mark clears every style
        {"~PJF", 0, Start, 3, 1},
        {"~pch", 0, Start, 1, 2},
        {"~PRN", 0, Start, 2, 0},
        {"~PCF~PXQ", 0, Start, 1, 1},                        // unknown letters leave the values
        {"~~a~Qb~", 0, Start, 0, 0},
    };
    for (const auto& k : cases) {
        auto c = MarkupCanvas();
        Measure(*c, QString::fromLatin1(k.text));
        EXPECT_EQ(c->FontStyle(), k.style) << k.text;
        EXPECT_EQ(c->TextColor(), k.color) << k.text;
        EXPECT_EQ(int(c->GlobalAlign), k.align) << k.text;
        EXPECT_EQ(int(c->GlobalIndent), k.indent) << k.text;
        EXPECT_EQ(c->ScriptMode(), 0) << k.text;
        EXPECT_EQ(c->Font().family(), QStringLiteral("DejaVu Sans")) << k.text;
    }
}

// Codes consume their characters: none of them shows; each changes the width of what follows it.
TEST(Markup, CodesShowNothingAndChangeThePen)
{
    auto c = MarkupCanvas();
    const float plain = MeasuredWidth(*c, QStringLiteral("abc"));
    EXPECT_FLOAT_EQ(MeasuredWidth(*c, QStringLiteral("a~~b~Qc~PJF~C123456")), plain);
    const float a = c->TextWidth(QStringLiteral("a")), cc = c->TextWidth(QStringLiteral("c"));
    c->SetFontStyle(fsBold);
    const float boldB = c->TextWidth(QStringLiteral("b"));
    c->SetFontStyle(0);
    EXPECT_FLOAT_EQ(MeasuredWidth(*c, QStringLiteral("a~Bb~Bc")), a + boldB + cc);
    EXPECT_GT(MeasuredWidth(*c, QStringLiteral("ab~Bcd")), MeasuredWidth(*c, QStringLiteral("abcd")));
    EXPECT_LT(MeasuredWidth(*c, QStringLiteral("ab~-cd")), MeasuredWidth(*c, QStringLiteral("abcd")));
    EXPECT_LT(MeasuredWidth(*c, QStringLiteral("ab~_cd~0")), MeasuredWidth(*c, QStringLiteral("abcd")));
    EXPECT_FLOAT_EQ(MeasuredWidth(*c, QStringLiteral("ab~-~-cd")), MeasuredWidth(*c, QStringLiteral("abcd")));
    EXPECT_FLOAT_EQ(MeasuredWidth(*c, QStringLiteral("ab~Y~Ycd")), MeasuredWidth(*c, QStringLiteral("abcd")));
    // Nothing is drawn for codes alone.
    EXPECT_EQ(test::InkIn(Draw(*c, QStringLiteral("~B~~~Q~PJF~Y~Y~M~M")), QRectF(0, 0, 190, 90), 2, Start), 0);
}

TEST(Markup, ForcedLineEnds)
{
    auto c = MarkupCanvas();
    const float one = Measure(*c, QStringLiteral("ab"));
    EXPECT_FLOAT_EQ(Measure(*c, QStringLiteral("ab~/cd")), 2 * one);
    EXPECT_FLOAT_EQ(Measure(*c, QStringLiteral("ab~\\cd~/ef")), 3 * one);
    // In one line the text ends at the code for measuring.
    EXPECT_FLOAT_EQ(MeasuredWidth(*c, QStringLiteral("ab~/cdef")), c->TextWidth(QStringLiteral("ab")));
}

TEST(Markup, RedMarkCarriesAcrossLines)
{
    auto c = MarkupCanvas();
    const float sp = c->SpaceWidth();
    c->SetFontStyle(fsBold);
    const float w = c->TextWidth(QStringLiteral("ww"));
    c->SetFontStyle(0);
    // Two words a line: the mark opens on the first line and closes on the second.
    const QString text = QStringLiteral("ww ~Mww ww ww~M ww");
    const float box = 2 * w + sp + w / 2;
    const float lh = Measure(*c, QStringLiteral("ww"), box);
    c->SetTextColor(Start);
    c->Clear();
    c->BeginScene();
    QRectF r(0, 0, box, 190);
    c->DrawFormatText(r, text, TDibFontDrawTextOptions{dtoWordBreak}, nullptr);
    c->EndScene();
    const QImage img = c->Bitmap()->copy();
    const TColor red = c->RedTextColor;
    const QRgb redRgb = qRgb(red & 0xFF, (red >> 8) & 0xFF, (red >> 16) & 0xFF);
    const QRgb startRgb = qRgb(Start & 0xFF, (Start >> 8) & 0xFF, (Start >> 16) & 0xFF);
    auto ink = [&](int line, QRgb colour) { return test::InkIn(img, QRectF(0, line * lh, r.width(), lh), 2, colour); };
    EXPECT_GT(ink(0, redRgb), 0);   // second word of line 1
    EXPECT_GT(ink(1, redRgb), 0);   // line 2 still red
    EXPECT_EQ(ink(1, startRgb), 0);
    EXPECT_GT(ink(2, startRgb), 0); // closed: the default colour again
    EXPECT_EQ(ink(2, redRgb), 0);
    EXPECT_EQ(c->FontStyle(), 0);
    EXPECT_EQ(c->TextColor(), Start);
}

TEST(Markup, InlineEquationLaysOutAndDraws)
{
    auto c = MarkupCanvas();
    const QString frac = InlineFraction("1", "2");
    TEquation eq;
    int index = 0;
    ASSERT_TRUE(eq.ImportFrom(frac.mid(2, frac.size() - 4), index));
    test::Layout(eq, *c, QPointF(0, 0), 12, c->SpaceWidth());
    const float ab = c->TextWidth(QStringLiteral("ab"));
    // The equation's width joins the line and it is taller than a text line.
    EXPECT_NEAR(MeasuredWidth(*c, QStringLiteral("ab") + frac), ab + eq.Width(), 0.5);
    const float textLine = Measure(*c, QStringLiteral("ab"));
    EXPECT_GT(Measure(*c, QStringLiteral("ab") + frac), textLine);
    EXPECT_NEAR(Measure(*c, QStringLiteral("ab") + frac), eq.Height(), 0.5);

    // Drawn: ink right of "ab" in the equation's colour above and below its fraction bar; a
    // text without the equation leaves that place empty.
    const QRgb ink = qRgb(Start & 0xFF, (Start >> 8) & 0xFF, (Start >> 16) & 0xFF);
    const QRectF place(ab + 0.5f, 0, eq.Width() - 1, eq.Height());
    const QImage with = Draw(*c, QStringLiteral("ab") + frac + QStringLiteral("cd"));
    const float above = eq.AboveHeight();
    EXPECT_GT(test::InkIn(with, QRectF(place.left(), 0, place.width(), above - 2), 2, ink), 0);
    EXPECT_GT(test::InkIn(with, QRectF(place.left(), above + 1, place.width(), eq.Height() - above - 1), 2, ink), 0);
    EXPECT_EQ(test::InkIn(Draw(*c, QStringLiteral("ab")), place, 2, ink), 0);
    // The text after the equation is drawn after it, with the canvas font and alignment kept.
    EXPECT_GT(test::InkIn(with, QRectF(ab + eq.Width() + 0.5f, 0, 40, eq.Height()), 2, ink), 0);
    EXPECT_EQ(c->TextAlignment(), TDibFontDrawTextOptions{dtoTop});
    EXPECT_FLOAT_EQ(float(c->Font().pointSizeF()), 12);
}

TEST(Markup, UpperCaseEDoesNotCloseAnEquation)
{
    auto c = MarkupCanvas();
    const QString frac = InlineFraction("1", "2");
    const QString body = frac.mid(2, frac.size() - 4);
    // "~E" inside neither closes it nor shows: the "E" and the "cd" after it are the equation's,
    // past the end of its row.
    const QString inner = QStringLiteral("~E") + body + QStringLiteral("~Ecd~e");
    EXPECT_FLOAT_EQ(MeasuredWidth(*c, inner), MeasuredWidth(*c, frac));
    EXPECT_LT(MeasuredWidth(*c, frac), MeasuredWidth(*c, frac + QStringLiteral("cd")));
    EXPECT_GT(MeasuredWidth(*c, frac), 0);
}

// Exercise data writes these texts: an equation that does not read draws nothing, and the rest
// of the text goes on as if it were not there.
TEST(Markup, MalformedEquationsDrawNothing)
{
    auto c = MarkupCanvas();
    const QString frac = InlineFraction("1", "2");
    const QString body = frac.mid(2, frac.size() - 4);
    const float plain = MeasuredWidth(*c, QStringLiteral("abcd"));
    const QString broken[] = {
        QStringLiteral("~E") + body.left(body.size() - 3) + QStringLiteral("~e"), // cut short
        QStringLiteral("~E99999999~e"),
        QStringLiteral("~Ezz~e"),
        QStringLiteral("~E") + QString(200, u'9') + QStringLiteral("~e"),
    };
    const QRgb ink = qRgb(Start & 0xFF, (Start >> 8) & 0xFF, (Start >> 16) & 0xFF);
    // "ab" and "cd" drawn as two runs, as on both sides of a code.
    const int plainInk = test::InkIn(Draw(*c, QStringLiteral("ab~Qcd")), QRectF(0, 0, 190, 90), 2, ink);
    for (const QString& eq : broken) {
        const QString text = QStringLiteral("ab") + eq + QStringLiteral("cd");
        EXPECT_FLOAT_EQ(MeasuredWidth(*c, text), plain) << eq.toStdString();
        EXPECT_EQ(test::InkIn(Draw(*c, text), QRectF(0, 0, 190, 90), 2, ink), plainInk) << eq.toStdString();
    }
    // Unclosed: the equation takes the rest of the text, and the line still ends.
    EXPECT_FLOAT_EQ(Measure(*c, QStringLiteral("ab~E") + body), Measure(*c, QStringLiteral("ab") + frac));
    EXPECT_GT(Measure(*c, QStringLiteral("ab~")), 0);
    EXPECT_FLOAT_EQ(MeasuredWidth(*c, QStringLiteral("ab~")), c->TextWidth(QStringLiteral("ab")));
}
