// Measuring and drawing runs: the shared justification, system and bitmap fonts, underline,
// strike-out and shadow, leaders and wrapped text.
#include "FormatFixture.h"

#include "document/model/FEText.h"

#include "core/WorkLimits.h"

#include <QFontMetricsF>
#include <QPicture>
#include <gtest/gtest.h>

namespace pimoli {
namespace {

using namespace pimoli::test;

struct TJustificationGuard {
    ~TJustificationGuard() { SetTextJustification(0, 0, 1); }
};

QRect PaintBounds(const QImage& Img, int MinAlpha = 128)
{
    QRect r;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            if (qAlpha(Img.pixel(x, y)) >= MinAlpha) r |= QRect(x, y, 1, 1);
    return r;
}

bool RowHasColour(const QImage& Img, int Y, int X0, int X1, QRgb Colour)
{
    for (int x = X0; x < X1; ++x)
        if (Img.pixel(x, Y) == Colour) return true;
    return false;
}

TEST(Justification, SpreadsTheMissingWidthOverTheBreaks)
{
    TJustificationGuard guard;
    struct Case {
        int Extra, Breaks;
        float Scale;
        int Add, Error;
        float PerSpace;
    };
    const Case cases[] = {
        {10, 3, 1, 3, 1, 10.0f / 3}, {10, 1, 1, 10, 0, 0}, {10, 4, 2, 5, 0, 2.5f},
        {0, 5, 1, 0, 0, 0},          {-4, 5, 1, 0, 0, 0},  {10, 0, 1, 0, 0, 0},
        {3, 2, 1.5f, 2, 0, 1.5f}, // Round(4.5) = 4, halves to even
    };
    for (const Case& c : cases) {
        SetTextJustification(c.Extra, c.Breaks, c.Scale);
        const TTextJustificationInfo& j = DocumentJustificationInfo();
        EXPECT_EQ(j.dfJustifyAdd, c.Add) << c.Extra << "/" << c.Breaks;
        EXPECT_EQ(j.dfJustifyError, c.Error) << c.Extra << "/" << c.Breaks;
        EXPECT_EQ(j.dfJustifyRunning, c.Error) << c.Extra << "/" << c.Breaks;
        EXPECT_EQ(j.dfJustifyRunningGetWidth, c.Error) << c.Extra << "/" << c.Breaks;
        EXPECT_FLOAT_EQ(SpaceJustifyExtra(), c.PerSpace) << c.Extra << "/" << c.Breaks;
    }
    EXPECT_NE(&DocumentJustificationInfo(), &DefaultJustificationInfo); // labels keep their own
}

// System fonts: a monospace face, so that every width is a multiple of one advance.
class SystemFontText : public ::testing::Test {
protected:
    SystemFontText() : Doc(MakeDoc({}))
    {
        Doc->eiScale = 2;
        const TCharFormat f = CharFormat("DejaVu Sans Mono", 12);
        Item = Doc->eiFonts->GetFormatItem(Doc->eiFonts->AddFontFormat(&f));
        Advance = float(QFontMetricsF(Item->LayoutFont()).horizontalAdvance(QLatin1Char('a'))) / 2;
    }
    float Width(const QString& s) { return Item->TextWidth(s.constData(), int(s.size())); }

    TJustificationGuard Guard;
    std::unique_ptr<TEditorInfo> Doc;
    TFontItem* Item = nullptr;
    float Advance = 0;
};

TEST_F(SystemFontText, WidthsAreSumsOfAdvances)
{
    ASSERT_GT(Advance, 3);
    EXPECT_NEAR(Item->CharWidth(u'm'), Advance, 1e-3);
    EXPECT_NEAR(Width(QStringLiteral("abcd")), 4 * Advance, 1e-3);
    EXPECT_NEAR(Width(QStringLiteral("ab ")), 3 * Advance, 1e-3); // a trailing space counts
    EXPECT_NEAR(Item->CharWidth(u' '), Item->SpaceWidth() / 2, 1e-3);
    EXPECT_NEAR(Width(QStringLiteral("ab\0cd")), 2 * Advance, 1e-3); // the run stops at a NUL
    EXPECT_EQ(Item->TextWidth(QStringLiteral("ab").constData(), 0), 0);
    EXPECT_NEAR(Item->FontHeight(), QFontMetricsF(Item->LayoutFont()).height() / 2, 1e-3);
}

TEST_F(SystemFontText, JustifiedSpacesTakeTheExtra)
{
    SetTextJustification(10, 2, 2); // 5 units per space
    EXPECT_NEAR(Item->CharWidth(u' '), Item->SpaceWidth() / 2 + 5, 1e-3);
    EXPECT_NEAR(Width(QStringLiteral("a b c")), 5 * Advance + 10, 1e-3);
    EXPECT_NEAR(Width(QStringLiteral("ab")), 2 * Advance, 1e-3);
    SetTextJustification(10, 1, 2); // a single break: system fonts stay as they are
    EXPECT_NEAR(Width(QStringLiteral("a b")), 3 * Advance, 1e-3);
}

TEST_F(SystemFontText, JustifiedDrawingSpreadsTheWords)
{
    QImage plain = BlankImage(400, 60), spread = BlankImage(400, 60);
    const QString text = QStringLiteral("a b");
    float advPlain, advSpread;
    {
        QPainter p(&plain);
        advPlain = Item->TextOut(p, 10, 20, text.constData(), 3);
    }
    SetTextJustification(20, 2, 2); // 10 units per space
    {
        QPainter p(&spread);
        advSpread = Item->TextOut(p, 10, 20, text.constData(), 3);
    }
    EXPECT_NEAR(advPlain, 3 * Advance, 1e-3);
    EXPECT_NEAR(advSpread, 3 * Advance + 10, 1e-3);
    EXPECT_EQ(PaintBounds(spread).left(), PaintBounds(plain).left());
    EXPECT_NEAR(PaintBounds(spread).right() - PaintBounds(plain).right(), 20, 1); // 10 units, 2 px each
}

TEST_F(SystemFontText, UnderlineAndStrikeOutSitWhereTheRunIs)
{
    Item->CurrentUnderline = 2; // one plain line, scale thick
    Item->CurrentUnderlineColor = 0x00FF00;
    Item->Format().ftStrikethrough = 1;
    Item->Format().ftStrikeColor = 0x0000FF;
    QImage img = BlankImage(300, 100);
    const QString text = QStringLiteral("HHHH");
    float adv;
    {
        QPainter p(&img);
        adv = Item->TextOut(p, 10, 30, text.constData(), 4);
    }
    const int left = 20, right = int(std::nearbyint(20 + adv * 2));
    // Underline: 2 units (4 px) below the baseline at 60, over the run only.
    int underlineRows = 0;
    for (int y = 0; y < img.height(); ++y)
        if (RowHasColour(img, y, left, right, 0xFF00FF00)) {
            ++underlineRows;
            EXPECT_GE(y, 64);
            EXPECT_LE(y, 66);
            EXPECT_EQ(RowPaint(img, y, left, right).count(u'#'), right - left);
            EXPECT_FALSE(RowHasColour(img, y, right + 1, 300, 0xFF00FF00));
            EXPECT_FALSE(RowHasColour(img, y, 0, left, 0xFF00FF00));
        }
    EXPECT_GE(underlineRows, 1);
    EXPECT_LE(underlineRows, 3);
    // Strike-out: three quarters of the way down the ascent.
    const float top = (30 - Item->Baseline()) * 2;
    const int h = int(std::nearbyint(Item->Baseline() * 2));
    const int strikeY = int(std::nearbyint(top)) + h / 2 + int(std::nearbyint(h / 4.0f));
    bool found = false;
    for (int y = strikeY - 1; y <= strikeY + 1; ++y) found = found || RowHasColour(img, y, left, right, 0xFFFF0000);
    EXPECT_TRUE(found);
    EXPECT_FALSE(RowHasColour(img, strikeY - 8, left, right, 0xFFFF0000));
}

// Bitmap fonts from a package of fixed-width test fonts: glyphs 6 px, the space 4 px, cells 10 px
// high with the baseline at 8; a 14-point format at scale 2 asks for size 28.
class BitmapFontText : public ::testing::Test {
protected:
    BitmapFontText() : Registry({28}), Doc(MakeDoc({}))
    {
        Doc->eiScale = 2;
        Doc->eiUseDibFont = true;
        const TCharFormat f = CharFormat("Mono", 14);
        Item = Doc->eiFonts->GetFormatItem(Doc->eiFonts->AddFontFormat(&f));
    }
    float Width(const QString& s) { return Item->TextWidth(s.constData(), int(s.size())); }
    QImage Draw(const QString& s, float x, float y)
    {
        QImage img = BlankImage(200, 60);
        QPainter p(&img);
        Item->TextOut(p, x, y, s.constData(), int(s.size()));
        return img;
    }

    TJustificationGuard Guard;
    TMonoFontRegistry Registry;
    std::unique_ptr<TEditorInfo> Doc;
    TFontItem* Item = nullptr;
};

TEST_F(BitmapFontText, MetricsAndWidthsInLayoutUnits)
{
    ASSERT_NE(Item->DibFontHandle(), nullptr);
    EXPECT_FLOAT_EQ(Item->Baseline(), 4);
    EXPECT_FLOAT_EQ(Item->FontHeight(), 5);
    EXPECT_FLOAT_EQ(Item->CharWidth(u'a'), 3);
    EXPECT_FLOAT_EQ(Width(QStringLiteral("ab c")), (6 + 6 + 4 + 6) / 2.0f);
    EXPECT_EQ(Width(QString()), 0);
    // A font the registry cannot supply: the system font measures.
    const TCharFormat missing = CharFormat("DejaVu Sans", 14);
    TFontItem* other = Doc->eiFonts->GetFormatItem(Doc->eiFonts->AddFontFormat(&missing));
    EXPECT_EQ(other->DibFontHandle(), nullptr);
    EXPECT_GT(other->CharWidth(u'a'), 0);
    EXPECT_NEAR(other->FontHeight(), QFontMetricsF(other->LayoutFont()).height() / 2, 1e-3);
    EXPECT_EQ(other->LayoutFont().pixelSize(), 37);
}

TEST_F(BitmapFontText, JustificationCountersWhileMeasuring)
{
    SetTextJustification(7, 2, 1); // 3 px per space, one space a pixel more
    EXPECT_FLOAT_EQ(Width(QStringLiteral("a b c")), (18 + 7 + 7 + 1) / 2.0f);
    EXPECT_EQ(DocumentJustificationInfo().dfJustifyRunningGetWidth, 1); // run widths leave it
    EXPECT_FLOAT_EQ(Item->CharWidth(u' '), 8 / 2.0f);
    EXPECT_FLOAT_EQ(Item->CharWidth(u' '), 7 / 2.0f); // the extra pixel was handed out
}

TEST_F(BitmapFontText, DrawsAtTheBaselineAndResetsTheSharedFont)
{
    Item->CurrentUnderline = 1;
    Item->Format().ftStrikethrough = 2;
    Item->SetOpacity(50);
    const QImage img = Draw(QStringLiteral("a"), 10, 20);
    const QRect b = PaintBounds(img, 1);
    EXPECT_EQ(b.left(), 20);
    EXPECT_EQ(PaintBounds(img, 1).top(), 32 + test::GlyphTop); // cell top (20 - 4) * 2, box from row 3
    TDibFont* f = Item->DibFontHandle();
    EXPECT_EQ(f->Opacity, 100);
    EXPECT_FALSE(f->Underline);
    EXPECT_EQ(f->UnderlineStyle, 1);
    EXPECT_EQ(f->StrokeStyle, 0);
    EXPECT_EQ(f->JustificationInfo, &DocumentJustificationInfo());
}

TEST_F(BitmapFontText, ScriptRunsMoveByTheirPosition)
{
    TCharFormat sup = CharFormat("Mono", 14);
    sup.ftScript = 1;
    TFontItem* up = Doc->eiFonts->GetFormatItem(Doc->eiFonts->AddFontFormat(&sup));
    ASSERT_NE(up->DibFontHandle(), nullptr);
    EXPECT_FLOAT_EQ(up->Position(), -up->Baseline() / 3);
    TCharFormat sub = sup;
    sub.ftScript = -1;
    TFontItem* down = Doc->eiFonts->GetFormatItem(Doc->eiFonts->AddFontFormat(&sub));
    EXPECT_FLOAT_EQ(down->Position(), down->Baseline() / 4);
}

TEST_F(BitmapFontText, LeadersFillTheGapWithWholeCharacters)
{
    for (uint8_t style : {0, 4}) {
        QImage img = BlankImage(200, 60);
        QPainter p(&img);
        Item->DrawLeader(p, 10, 30, 20, style);
        p.end();
        EXPECT_TRUE(PaintBounds(img, 1).isEmpty()) << int(style);
    }
    QImage img = BlankImage(200, 60);
    {
        QPainter p(&img);
        Item->DrawLeader(p, 10, 30, 20, 1);
    }
    // Dots 3 units wide from 13 while the next one would still start left of 30: 13 .. 28.
    const QRect b = PaintBounds(img, 1);
    EXPECT_EQ(b.left(), 26);
    EXPECT_EQ(b.right(), 55);
}

// A leader draws only the dots over the visible span: a gap of a million units on a 200-pixel
// canvas records no more than a gap that just crosses the canvas, and one far to the left or
// right of the canvas records nothing.
TEST_F(BitmapFontText, LeadersDrawOnlyTheVisibleSpan)
{
    auto recorded = [&](int x1, int x2, bool clip) {
        QPicture pic;
        {
            QPainter p(&pic);
            if (clip) p.setClipRect(0, 0, 200, 60);
            Item->DrawLeader(p, x1, x2, 20, 1);
        }
        return pic.size();
    };
    const uint32_t across = recorded(10, 200, true);
    EXPECT_GT(across, recorded(10, 30, true));
    EXPECT_LE(recorded(10, 1000000, true), across);
    EXPECT_LE(recorded(-1000000, 1000000, true), recorded(-1000, 1000, true));
    EXPECT_LE(recorded(100000, 1000000, true), recorded(10, 11, true));
    // The dots drawn on an image are the same whichever gap runs past its edge.
    QImage shortGap = BlankImage(200, 60), longGap = BlankImage(200, 60);
    {
        QPainter p(&shortGap);
        Item->DrawLeader(p, 10, 106, 20, 1);
    }
    {
        QPainter p(&longGap);
        Item->DrawLeader(p, 10, 1000000, 20, 1);
    }
    EXPECT_EQ(PaintBounds(shortGap, 1), PaintBounds(longGap, 1));
    EXPECT_EQ(shortGap, longGap);
    // Without a clip or a device size the dots are bounded by count (dots here are 3 units wide).
    const QChar period(u'.');
    const double dot = Item->TextWidth(&period, 1);
    ASSERT_GT(dot, 0);
    const uint32_t most = recorded(10, 10 + int((double(MaxLeaderDots) + 4) * dot), false);
    EXPECT_LE(recorded(10, 1000000, false), most);
}

TEST_F(BitmapFontText, ShadowAppearsOnlyWithAShadowSize)
{
    Item->DibFontHandle()->SetShadX(2); // the shadow strip two pixels right of the glyphs
    const QImage plain = Draw(QStringLiteral("a"), 10, 20);
    Item->Format().ftShadow = 2;
    Item->Format().ftShadColor = 0xFF0000; // blue
    const QImage shadowed = Draw(QStringLiteral("a"), 10, 20);
    EXPECT_EQ(PaintBounds(plain, 1).right(), 25);
    EXPECT_EQ(PaintBounds(shadowed, 1).right(), 27);
    EXPECT_EQ(qBlue(shadowed.pixel(27, 40)), 255);
    EXPECT_EQ(qRed(shadowed.pixel(27, 40)), 0);
    EXPECT_FLOAT_EQ(Item->FontHeight(), 5 + 2); // the shadow counts in the line height
}

TEST_F(BitmapFontText, WrappedTextLinesAndAlignment)
{
    QImage img = BlankImage(200, 60);
    QPainter p(&img);
    // Two hard lines: the second one a line height lower.
    const QString ab = QStringLiteral("A\r\nB");
    EXPECT_FLOAT_EQ(Item->DrawText(&p, QRectF(0, 0, 60, 20), ab.constData(), 4, 0), 10);
    p.end();
    EXPECT_TRUE(Painted(img, 2, test::GlyphTop));
    EXPECT_TRUE(Painted(img, 2, 10 + test::GlyphTop));
    EXPECT_EQ(PaintBounds(img, 1).right(), 5); // both lines one glyph wide
    EXPECT_EQ(Item->DrawText(nullptr, QRectF(0, 0, 60, 20), ab.constData(), 4, 0), 0);
    EXPECT_EQ(Item->DrawText(&p, QRectF(0, 0, 60, 20), ab.constData(), 0, 0), 0);

    struct Case {
        const char* What;
        const char* Text;
        uint8_t Align;
        float Height;
        int FirstLeft, FirstRight;
    };
    // Rt from 10 to 36 units (20 .. 72 px); "aa bb cc" is 22 units, "dd" 6.
    const Case cases[] = {
        {"left", "aa bb cc dd", 0, 10, 20, 63},
        {"centred", "aa bb cc dd", 1, 10, 24, 67},
        {"right", "aa bb cc dd", 2, 10, 28, 71},
        {"justified to both edges", "aa bb cc dd", 3, 10, 20, 71},
        {"a first word wider than the box", "aaaaaaaaaaaaaaaa dd", 0, 5, 20, 71},
    };
    for (const Case& c : cases) {
        QImage out = BlankImage(200, 60);
        QPainter q(&out);
        const QString text = QString::fromLatin1(c.Text);
        EXPECT_FLOAT_EQ(Item->DrawText(&q, QRectF(10, 0, 26, 40), text.constData(), int(text.size()), c.Align),
                        c.Height)
            << c.What;
        q.end();
        const QString firstRow = RowPaint(out, 5, 0, 200);
        EXPECT_EQ(firstRow.indexOf(u'#'), c.FirstLeft) << c.What;
        EXPECT_EQ(firstRow.lastIndexOf(u'#'), c.FirstRight) << c.What;
        if (c.Height == 10) {
            // The last line is never stretched: "dd" at the aligned place, 12 px wide.
            const QString second = RowPaint(out, 15, 0, 200);
            EXPECT_EQ(second.lastIndexOf(u'#') - second.indexOf(u'#'), 11) << c.What;
        }
    }
    EXPECT_EQ(DocumentJustificationInfo().dfJustifyAdd, 0);
}

} // namespace
} // namespace pimoli
