// Tests of the text canvas: state and scale arithmetic, fonts, text measured, drawn and wrapped,
// shapes and bitmaps probed by pixels.
#include "canvas/DibCanvas.h"
#include "CanvasTestUtil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace pimoli;

namespace {

// Pixels whose alpha is above Threshold.
QRect InkBounds(const QImage& Img, int Threshold = 0)
{
    QRect r;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            if (qAlpha(Img.pixel(x, y)) > Threshold) r |= QRect(x, y, 1, 1);
    return r;
}

QRgb At(TDibCanvas& C, int x, int y) { return C.Bitmap()->pixel(x, y); }

bool Transparent(QRgb p) { return qAlpha(p) == 0; }

// The canvas image drawn by Draw, with the canvas cleared first.
template <typename F> QImage Render(TDibCanvas& C, F&& Draw)
{
    C.Clear();
    C.BeginScene();
    Draw();
    C.EndScene();
    return C.Bitmap()->copy();
}

constexpr TColor Red = 0x0000FF;   // $00BBGGRR
constexpr TColor Blue = 0xFF0000;

// A bitmap font of one solid glyph "A" (Advance wide, Height high) and a space of SpaceWidth,
// its strip white with full coverage.
std::unique_ptr<TDibFont> BlockFont(int Height, int Baseline, int Advance = 8, int SpaceWidth = 4)
{
    auto f = std::make_unique<TDibFont>();
    auto strip = std::make_unique<QImage>(Advance + SpaceWidth, Height, QImage::Format_ARGB32_Premultiplied);
    strip->fill(Qt::transparent);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Advance; ++x) strip->setPixel(x, y, 0xFFFFFFFF);
    f->SetFontImage(std::move(strip));
    TDibFontFileHeader& h = f->Header();
    h.dfHeight = int16_t(Height);
    h.dfBaseline = int16_t(Baseline);
    h.dfExternalLeading = 0;
    h.dfMaxWidth = uint32_t(Advance + SpaceWidth);
    h.dfChannels = dfcReadable;
    h.dfTable['A' - 32] = TDibFontGlyph{0, 0, uint16_t(Advance), 0, 0};
    h.dfTable[0] = TDibFontGlyph{uint16_t(Advance), 0, uint16_t(SpaceWidth), 0, 0};
    return f;
}

} // namespace

// ---- state and scale -----------------------------------------------------------------------------

TEST(DibCanvasState, NewCanvas)
{
    TDibCanvas c;
    EXPECT_FLOAT_EQ(c.ScaleFactor(), 2.0f);
    EXPECT_EQ(c.CanvasWidth(), 20);
    EXPECT_EQ(c.CanvasHeight(), 20);
    EXPECT_EQ(c.CanvasRect(), QRectF(0, 0, 20, 20));
    EXPECT_FLOAT_EQ(c.Width(), 10);
    EXPECT_FLOAT_EQ(c.Height(), 10);
    ASSERT_NE(c.Context(), nullptr);
    ASSERT_NE(c.Bitmap(), nullptr);
    EXPECT_EQ(c.Bitmap()->size(), QSize(20, 20));
    EXPECT_FALSE(c.UseDibFont());
    EXPECT_EQ(c.DibFont(), nullptr);
    EXPECT_EQ(c.TextColor(), 0u);
    EXPECT_EQ(c.TextAlignment(), TDibFontDrawTextOptions{dtoLeft});
    EXPECT_EQ(c.Opacity(), 100);
    EXPECT_EQ(c.BackColor(), 0xFFFFFFu);
    EXPECT_EQ(c.BkMode(), 0u);
    EXPECT_EQ(c.ScriptMode(), 0);
    EXPECT_EQ(c.OriginX(), 0);
    EXPECT_EQ(c.OriginY(), 0);
    EXPECT_EQ(c.VioletTextColor, 0x009400BEu);
    EXPECT_EQ(c.RedTextColor, 0x000036C2u);
    EXPECT_EQ(c.ShadowColor, 0x000000u);
    EXPECT_EQ(c.OutlineColor, 0xFFFFFFu);
    EXPECT_EQ(c.Color, 0xFFFFFFu);
    EXPECT_FALSE(c.Shadow);
    EXPECT_FALSE(c.Outline);
    EXPECT_FALSE(c.UsingExternalDibFont);
    EXPECT_FLOAT_EQ(c.Font().pointSizeF(), 12);
    EXPECT_EQ(c.Justification().JustifyAdd, 0);
    c.SetSpecialDibTextColor(0x111111, 0x222222);
    EXPECT_EQ(c.VioletTextColor, 0x111111u);
    EXPECT_EQ(c.RedTextColor, 0x222222u);
}

TEST(DibCanvasState, CanvasSizeIsClamped)
{
    const struct {
        int w, h;
        QSize expected;
    } cases[] = {
        {0, 5000, QSize(20, 4096)}, {-3, 1, QSize(20, 1)}, {4096, 4095, QSize(4096, 4095)}, {37, 12, QSize(37, 12)},
    };
    for (const auto& k : cases) {
        TDibCanvas c;
        c.SetCanvasSize(k.w, k.h);
        EXPECT_EQ(QSize(c.CanvasWidth(), c.CanvasHeight()), k.expected) << k.w << "x" << k.h;
        EXPECT_EQ(c.Bitmap()->size(), k.expected);
        EXPECT_EQ(c.CanvasRect(), QRectF(QPointF(0, 0), QSizeF(k.expected)));
    }
    TDibCanvas c;
    c.SetCanvasSize(64, 48);
    TXQDibContext* before = c.Context();
    c.SetCanvasSize(64, 48);
    EXPECT_EQ(c.Context(), before); // the same size keeps the context
    EXPECT_FLOAT_EQ(c.Width(), 32);
    EXPECT_FLOAT_EQ(c.Height(), 24);
}

TEST(DibCanvasState, BorrowedContextAndBitmap)
{
    TXQDibContext ctx(30, 40);
    {
        TDibCanvas c;
        c.SetCanvasContext(&ctx);
        EXPECT_EQ(c.Context(), &ctx);
        EXPECT_EQ(c.CanvasWidth(), 30);
        EXPECT_EQ(c.CanvasHeight(), 40);
        c.FillRect(QRectF(0, 0, 1, 1), Red, 1);
    } // the canvas drops the context without freeing it
    EXPECT_EQ(qRed(ctx.Bitmap()->pixel(1, 1)), 255);

    QImage img(16, 8, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        auto c = TDibCanvas::CreateFromBitmap(&img);
        EXPECT_EQ(c->Bitmap(), &img);
        EXPECT_EQ(c->CanvasWidth(), 16);
        EXPECT_EQ(c->CanvasHeight(), 8);
        c->FillRect(QRectF(1, 1, 2, 2), Blue, 1);
    }
    EXPECT_EQ(qBlue(img.pixel(2, 2)), 255); // drawn into the caller's bitmap, which outlives the canvas
    EXPECT_TRUE(Transparent(img.pixel(1, 1)));

    QImage other(5, 6, QImage::Format_ARGB32_Premultiplied);
    TDibCanvas c;
    c.SetBitmap(&other);
    EXPECT_EQ(c.Bitmap(), &other);
    EXPECT_EQ(QSize(c.CanvasWidth(), c.CanvasHeight()), QSize(5, 6));
}

TEST(DibCanvasState, WithoutContextNothingIsDrawn)
{
    TDibCanvas c;
    c.SetCanvasContext(nullptr);
    EXPECT_EQ(c.Context(), nullptr);
    EXPECT_EQ(c.Canvas(), nullptr);
    EXPECT_EQ(c.Bitmap(), nullptr);
    EXPECT_FALSE(c.BeginScene());
    c.FillRect(QRectF(0, 0, 5, 5), Red, 1);
    c.Rectangle(0, 0, 5, 5, Red, 1, 1);
    c.Line(0, 0, 5, 5, Red, 1, 1);
    QImage bm(4, 4, QImage::Format_ARGB32_Premultiplied);
    c.DrawBitmap(&bm, 0, 0);
    c.ScrollContent(1, 1);
    c.Clear();
    // Text is still measured.
    EXPECT_GT(c.TextOut(0, 0, QStringLiteral("ab")), 0);
    EXPECT_FLOAT_EQ(c.TextOut(0, 0, QStringLiteral("ab")), c.TextWidth(QStringLiteral("ab")));
}

TEST(DibCanvasState, LayoutFontFollowsScaleAndScriptMode)
{
    TDibCanvas c;
    auto pixels = [&] { return QFontInfo(c.LayoutFont()).pixelSize(); };
    EXPECT_EQ(pixels(), 32); // 12 points at scale 2
    c.SetScaleFactor(3);
    EXPECT_EQ(pixels(), 48);
    c.SetFontSize(9);
    EXPECT_EQ(pixels(), 36);
    c.SetScriptMode(1); // four points smaller
    EXPECT_EQ(pixels(), 20);
    c.SetScriptMode(0);
    // ResetToDefaultScale leaves the fonts chosen for the old scale until the next change.
    c.ResetToDefaultScale();
    EXPECT_FLOAT_EQ(c.ScaleFactor(), 2.0f);
    EXPECT_EQ(pixels(), 36);
    c.UpdateFont();
    EXPECT_EQ(pixels(), 24);
    // Styles reach the layout font; an oblique slant is drawn as italic.
    c.SetFontStyle(fsBold | fsUnderline);
    EXPECT_TRUE(c.LayoutFont().bold());
    EXPECT_TRUE(c.LayoutFont().underline());
    EXPECT_FALSE(c.LayoutFont().italic());
    QFont f = c.Font();
    f.setStyle(QFont::StyleOblique);
    c.SetFont(f);
    EXPECT_EQ(c.LayoutFont().style(), QFont::StyleItalic);
    EXPECT_EQ(c.FontStyle() & fsItalic, fsItalic);
}

TEST(DibCanvasState, ScrollContentMovesByScaledPixels)
{
    TDibCanvas c;
    c.SetCanvasSize(40, 10);
    c.FillRect(QRectF(0, 0, 20, 5), Red, 1); // the whole surface
    c.ScrollContent(5, 0);                  // 10 device pixels at scale 2
    EXPECT_TRUE(Transparent(At(c, 9, 5)));
    EXPECT_EQ(qRed(At(c, 10, 5)), 255);
    EXPECT_EQ(qRed(At(c, 39, 5)), 255);
}

// ---- the text layout: measuring ---------------------------------------------------------------------

TEST(DibCanvasLayoutText, MeasuresWithTheResolvedLayoutFont)
{
    TDibCanvas c;
    for (float scale : {1.0f, 2.0f, 3.5f}) {
        c.SetScaleFactor(scale);
        const QFontMetricsF m(c.LayoutFont());
        for (const char* text : {"a", "Ab", "Hello world", "Xin chào"}) {
            const QString t = QString::fromUtf8(text);
            EXPECT_FLOAT_EQ(c.TextWidth(t) * scale, float(m.horizontalAdvance(t))) << text << " at " << scale;
        }
        QTextLayout oneLine(QStringLiteral("A"), c.LayoutFont());
        oneLine.beginLayout();
        QTextLine line = oneLine.createLine();
        line.setLineWidth(1000);
        oneLine.endLayout();
        EXPECT_FLOAT_EQ(c.TextHeight() * scale, float(line.height()));
        EXPECT_FLOAT_EQ(c.LineHeight(), c.TextHeight());
        EXPECT_EQ(c.Baseline(), int(std::trunc(m.ascent())));
        EXPECT_FLOAT_EQ(c.BaselineLocal(), float(c.Baseline()) / scale);
        EXPECT_FLOAT_EQ(c.SpaceWidth() * scale, float(m.horizontalAdvance(QStringLiteral("  ")) / 2));
    }
}

// Formatted text switches among styles and sizes all the time: a font met again measures, sets
// its baseline and space width and draws exactly as on a canvas that never used another, also
// after more fonts than the canvas keeps at hand.
TEST(DibCanvasLayoutText, FontsMetAgainMeasureAsFreshOnes)
{
    struct TSetting {
        float Size;
        TFontStyles Style;
        int Script;
    };
    std::vector<TSetting> settings;
    const TFontStyles styles[] = {0, fsBold, fsItalic, TFontStyles(fsBold | fsUnderline)};
    for (float size : {9.0f, 12.0f, 17.0f, 23.0f, 30.0f})
        for (TFontStyles style : styles)
            settings.push_back({size, style, size == 12.0f ? 1 : 0});
    const QString word = QStringLiteral("Chào bé");
    auto apply = [](TDibCanvas& C, const TSetting& S) {
        C.SetFontSize(S.Size);
        C.SetFontStyle(S.Style);
        C.SetScriptMode(S.Script);
    };
    TDibCanvas shared;
    shared.SetCanvasSize(200, 60);
    for (int round = 0; round < 2; ++round)
        for (const TSetting& s : settings) {
            SCOPED_TRACE(testing::Message() << "round " << round << " size " << s.Size << " style " << int(s.Style));
            apply(shared, s);
            TDibCanvas fresh;
            fresh.SetCanvasSize(200, 60);
            apply(fresh, s);
            EXPECT_EQ(shared.LayoutFont(), fresh.LayoutFont());
            EXPECT_FLOAT_EQ(shared.TextWidth(word), fresh.TextWidth(word));
            EXPECT_FLOAT_EQ(shared.TextHeight(), fresh.TextHeight());
            EXPECT_EQ(shared.Baseline(), fresh.Baseline());
            EXPECT_FLOAT_EQ(shared.SpaceWidth(), fresh.SpaceWidth());
            for (TDibCanvas* c : {&shared, &fresh}) {
                c->Clear();
                c->BeginScene();
                c->TextOut(2, 2, word);
                c->EndScene();
            }
            EXPECT_EQ(*shared.Bitmap(), *fresh.Bitmap());
        }
}

TEST(DibCanvasLayoutText, TrailingSpacesCountAsSpaceWidths)
{
    TDibCanvas c;
    const float ab = c.TextWidth(QStringLiteral("ab"));
    const struct {
        QString text;
        int trailing;
    } cases[] = {
        {QStringLiteral("ab  "), 2},
        {QStringLiteral("ab \t"), 2}, // control characters up to the space are trimmed too
        {QStringLiteral("ab"), 0},
    };
    for (const auto& k : cases)
        EXPECT_FLOAT_EQ(c.TextWidth(k.text), ab + k.trailing * c.SpaceWidth()) << k.text.toStdString();
    // The buffer form stops at a NUL.
    const QChar buf[] = {u'a', u'b', QChar(), u'c'};
    EXPECT_FLOAT_EQ(c.TextWidth(buf, 4), ab);
    EXPECT_FLOAT_EQ(c.TextWidth(QStringLiteral("abc").constData(), 2), ab);
    EXPECT_FLOAT_EQ(c.TextWidth(QString()), 0);
}

TEST(DibCanvasLayoutText, JustificationValues)
{
    TDibCanvas c; // scale 2
    c.SetTextJustification(7, 3); // 14 device pixels over 3 breaks: 4 each, 2 left over
    const TTextJustificationInfo& j = c.Justification();
    EXPECT_EQ(j.dfJustifyAdd, 4);
    EXPECT_EQ(j.JustifyAdd, 4);
    for (int v : {j.dfJustifyError, j.dfJustifyRunning, j.dfJustifyRunningGetWidth, j.JustifyError,
                  j.JustifyRunning, j.JustifyRunningGetWidth})
        EXPECT_EQ(v, 2);
    for (auto args : {std::pair{0, 3}, std::pair{7, 0}, std::pair{-1, 2}}) {
        c.SetTextJustification(7, 3);
        c.SetTextJustification(args.first, args.second);
        EXPECT_EQ(c.Justification().dfJustifyAdd, 0);
        EXPECT_EQ(c.Justification().JustifyAdd, 0);
        EXPECT_EQ(c.Justification().JustifyRunning, 0);
    }
}

TEST(DibCanvasLayoutText, JustifiedWidthWidensSpaces)
{
    TDibCanvas c;
    const QFontMetricsF m(c.LayoutFont());
    const QString text = QStringLiteral("ab c de f");
    const double words = m.horizontalAdvance(QStringLiteral("ab")) + m.horizontalAdvance(QStringLiteral("c"))
        + m.horizontalAdvance(QStringLiteral("de")) + m.horizontalAdvance(QStringLiteral("f"));
    const double sp = m.horizontalAdvance(QStringLiteral(" "));
    c.SetJustifyForLine(text, 7); // 14 pixels over 3 spaces: +4 each, the first two +1 more
    EXPECT_NEAR(c.TextWidth(text) * 2, words + 3 * sp + 3 * 4 + 2, 1e-3);
    // Measuring gives the running counters back; drawing uses them up.
    EXPECT_NEAR(c.TextWidth(text) * 2, words + 3 * sp + 14, 1e-3);
    EXPECT_EQ(c.Justification().JustifyRunning, 2);
    const float drawn = c.DoDrawJustifyText(0, 0, text.constData(), int(text.size()));
    EXPECT_NEAR(drawn, words + 3 * sp + 14, 1e-3);
    EXPECT_EQ(c.Justification().JustifyRunning, 0);
}

TEST(DibCanvasLayoutText, ComputeBreakWord)
{
    const struct {
        const char16_t* text;
        uint16_t len;
        uint16_t expected;
    } cases[] = {
        {u"a b  ", 5, 1}, {u"", 0, 0}, {u"   ", 3, 0}, {u"a  b", 4, 2}, {u"a b c", 3, 1}, {u"a b c", 5, 2},
        {u"abc", 3, 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(TDibCanvas::ComputeBreakWord(reinterpret_cast<const QChar*>(k.text), k.len), k.expected)
            << QString::fromUtf16(k.text).toStdString() << " / " << k.len;
}

TEST(DibCanvasLayoutText, IsChineseChar)
{
    const struct {
        char16_t c;
        bool expected;
    } cases[] = {{0x3000, true}, {0xFA2D, true}, {0x4E2D, true}, {0x2FFF, false}, {0xFA2E, false}, {u'a', false}};
    for (const auto& k : cases) EXPECT_EQ(TDibCanvas::IsChineseChar(QChar(k.c)), k.expected) << int(k.c);
}

// ---- the text layout: drawing -----------------------------------------------------------------------

TEST(DibCanvasLayoutText, TextOutPlacesTextByOriginAndScale)
{
    TDibCanvas c;
    c.SetCanvasSize(200, 80);
    const QString t = QStringLiteral("Hi");
    const QRect atZero = InkBounds(Render(c, [&] { c.TextOut(0, 5, t); }));
    ASSERT_FALSE(atZero.isEmpty());
    c.SetViewPort(5, 0);
    const QRect shifted = InkBounds(Render(c, [&] { c.TextOut(10, 5, t); }));
    EXPECT_EQ(shifted, atZero.translated(30, 0)); // (10 + 5) x 2
    c.SetViewPort(0, 3);
    EXPECT_EQ(InkBounds(Render(c, [&] { c.TextOut(0, 5, t); })), atZero.translated(0, 6));
    c.SetViewPort(0, 0);
    // Right alignment ends the text at the point, baseline alignment puts its baseline there.
    const float w = c.TextWidth(t);
    const QRect leftOfPoint = InkBounds(Render(c, [&] { c.TextOut(50 - w, 5, t); }));
    c.SetTextAlignment(TDibFontDrawTextOptions{dtoRight});
    EXPECT_EQ(InkBounds(Render(c, [&] { c.TextOut(50, 5, t); })), leftOfPoint);
    c.SetTextAlignment(TDibFontDrawTextOptions{dtoBaseline});
    const int b = c.Baseline();
    EXPECT_EQ(InkBounds(Render(c, [&] { c.TextOut(0, 5 + b / 2.0f, t); })), atZero);
}

TEST(DibCanvasLayoutText, TextOutReturnsTheAdvance)
{
    TDibCanvas c;
    for (const QString& t : {QStringLiteral("ab  "), QStringLiteral("x"), QString()})
        EXPECT_FLOAT_EQ(c.TextOut(0, 0, t), c.TextWidth(t)) << t.toStdString();
    // The colour and the opacity reach the drawn text.
    c.SetCanvasSize(100, 60);
    c.SetTextColor(Red);
    const QImage red = Render(c, [&] { c.TextOut(0, 0, QStringLiteral("H")); });
    const QRect ink = InkBounds(red, 250);
    ASSERT_FALSE(ink.isEmpty());
    const QRgb solid = red.pixel(ink.center());
    EXPECT_EQ(qRed(solid), 255);
    EXPECT_EQ(qBlue(solid), 0);
    c.SetOpacity(50);
    const QImage half = Render(c, [&] { c.TextOut(0, 0, QStringLiteral("H")); });
    EXPECT_NEAR(qAlpha(half.pixel(ink.center())), 128, 2);
}

TEST(DibCanvasLayoutText, JustifiedAndForeignCanvasDrawing)
{
    TDibCanvas c;
    c.SetCanvasSize(300, 80);
    const QString t = QStringLiteral("ab cd");
    const QRect plain = InkBounds(Render(c, [&] { c.TextOut(2, 2, t); }));
    // Ten logical units spread over the one space: the second word moves 20 pixels right.
    const QRect spread = InkBounds(Render(c, [&] { c.DrawJustifyText(t, QPoint(2, 2), 10); }));
    EXPECT_EQ(spread.left(), plain.left());
    EXPECT_NEAR(spread.right(), plain.right() + 20, 1);
    c.SetTextJustification(0, 0);
    // The painter form draws on the given painter, with the same placement.
    QImage other(c.Bitmap()->size(), QImage::Format_ARGB32_Premultiplied);
    other.fill(Qt::transparent);
    {
        QPainter p(&other);
        p.setRenderHint(QPainter::Antialiasing);
        EXPECT_FLOAT_EQ(c.TextOut(p, 2, 2, t), c.TextWidth(t));
    }
    EXPECT_EQ(InkBounds(other), plain);
}

TEST(DibCanvasLayoutText, ScriptModeShiftsText)
{
    TDibCanvas c;
    c.SetCanvasSize(200, 120);
    c.SetTextAlignment(TDibFontDrawTextOptions{dtoLeft});
    // In a script mode the font is smaller: compare with the same small font drawn by hand.
    c.SetScriptMode(1);
    const int b = c.Baseline();
    const QImage sup = Render(c, [&] { c.TextOut(0, 20, QStringLiteral("H")); });
    QImage ref(sup.size(), QImage::Format_ARGB32_Premultiplied);
    ref.fill(Qt::transparent);
    {
        QPainter p(&ref);
        p.setRenderHint(QPainter::Antialiasing);
        QTextLayout l(QStringLiteral("H"), c.LayoutFont());
        l.beginLayout();
        l.createLine().setLineWidth(1000);
        l.endLayout();
        p.setPen(Qt::black);
        l.draw(&p, QPointF(0.5, 40 - b / 3 + 0.5));
    }
    EXPECT_EQ(InkBounds(sup), InkBounds(ref));
    c.SetScriptMode(-1);
    const int b2 = c.Baseline();
    const QRect sub = InkBounds(Render(c, [&] { c.TextOut(0, 20, QStringLiteral("H")); }));
    EXPECT_EQ(sub, InkBounds(sup).translated(0, b2 / 4 + b / 3));
}

TEST(DibCanvasLayoutText, DrawTextWrapsAndAligns)
{
    TDibCanvas c;
    c.SetCanvasSize(400, 300);
    const float lh = c.TextHeight();
    const float word = c.TextWidth(QStringLiteral("wwww"));
    const QString text = QStringLiteral("wwww wwww wwww");
    const QRectF narrow(0, 0, word * 1.5f, 140); // one word per line
    const TDibFontDrawTextOptions wrapCalc{dtoWordBreak, dtoCalculate};
    EXPECT_FLOAT_EQ(c.DrawText(narrow, text, wrapCalc), 3 * lh);
    EXPECT_FLOAT_EQ(c.DrawText(narrow, text, TDibFontDrawTextOptions{dtoCalculate}), lh);
    EXPECT_FLOAT_EQ(c.DrawText(QRectF(0, 0, 190, 140), text, wrapCalc), lh);
    EXPECT_FLOAT_EQ(c.CalcText(narrow, text.constData(), uint32_t(text.size())), 3 * lh);
    // Calculating draws nothing; drawing does.
    EXPECT_TRUE(InkBounds(Render(c, [&] { c.DrawText(narrow, text, wrapCalc); })).isEmpty());
    const QRect three = InkBounds(Render(c, [&] { c.DrawText(narrow, text, TDibFontDrawTextOptions{dtoWordBreak}); }));
    EXPECT_GT(three.height(), 2 * lh * 2);
    // The buffer form always breaks and always draws.
    const QRect buffer = InkBounds(Render(c, [&] {
        EXPECT_FLOAT_EQ(c.DrawText(narrow, text.constData(), int(text.size()), TDibFontDrawTextOptions{dtoCalculate}),
                        3 * lh);
    }));
    EXPECT_EQ(buffer, three);
    // Line breaks in the text start new lines.
    EXPECT_FLOAT_EQ(c.DrawText(QRectF(0, 0, 190, 140), QStringLiteral("a\r\nb\nc"), TDibFontDrawTextOptions{dtoCalculate}),
                    3 * lh);
}

TEST(DibCanvasLayoutText, DrawTextAlignment)
{
    TDibCanvas c;
    c.SetCanvasSize(400, 200);
    const QRectF box(10, 10, 180, 90); // device 20..380 x 20..200
    const QString t = QStringLiteral("H");
    const QRect topLeft = InkBounds(Render(c, [&] { c.DrawText(box, t, TDibFontDrawTextOptions{}); }));
    const QRect right = InkBounds(Render(c, [&] { c.DrawText(box, t, TDibFontDrawTextOptions{dtoRight}); }));
    const QRect centre = InkBounds(Render(c, [&] { c.DrawText(box, t, TDibFontDrawTextOptions{dtoCenter}); }));
    const QRect bottom = InkBounds(Render(c, [&] { c.DrawText(box, t, TDibFontDrawTextOptions{dtoBottom}); }));
    const QRect vcentre = InkBounds(Render(c, [&] { c.DrawText(box, t, TDibFontDrawTextOptions{dtoVCenter}); }));
    const double w = c.TextWidth(t) * 2, h = c.TextHeight() * 2;
    EXPECT_NEAR(right.left() - topLeft.left(), 360 - w, 1.5);
    EXPECT_NEAR(centre.left() - topLeft.left(), (360 - w) / 2, 1.5);
    EXPECT_NEAR(bottom.top() - topLeft.top(), 180 - h, 1.5);
    EXPECT_NEAR(vcentre.top() - topLeft.top(), (180 - h) / 2, 1.5);
    EXPECT_GE(topLeft.left(), 20);
    EXPECT_GE(topLeft.top(), 20);
}

// Vector text has its top left half a pixel into the rounded device point, in every drawing
// path: one line, text in a rectangle and justified words.
TEST(DibCanvasLayoutText, VectorTextStartsHalfAPixelIn)
{
    TDibCanvas c;
    c.SetCanvasSize(300, 80);
    auto reference = [&](const QString& Text, QPointF TopLeft) {
        QImage ref(c.Bitmap()->size(), QImage::Format_ARGB32_Premultiplied);
        ref.fill(Qt::transparent);
        QPainter p(&ref);
        p.setRenderHint(QPainter::Antialiasing);
        QTextLayout l(Text, c.LayoutFont());
        l.beginLayout();
        l.createLine().setLineWidth(65535);
        l.endLayout();
        p.setPen(Qt::black);
        l.draw(&p, TopLeft);
        return ref;
    };
    const QString word = QStringLiteral("Hig");
    // Logical (3.3, 4.2) is device (6.6, 8.4), rounded (7, 8).
    const QImage line = Render(c, [&] { c.TextOut(3.3f, 4.2f, word); });
    EXPECT_EQ(line, reference(word, QPointF(7.5, 8.5)));
    EXPECT_NE(line, reference(word, QPointF(7, 8)));
    const QImage box = Render(c, [&] { c.DrawText(QRectF(3.3f, 4.2f, 100, 30), word, TDibFontDrawTextOptions{}); });
    EXPECT_EQ(box, reference(word, QPointF(7.5, 8.5)));
    // A justified line of one word draws that word alone, placed the same way.
    const QImage justified = Render(c, [&] { c.DrawJustifyText(word + " ", QPoint(3, 4), 10); });
    c.SetTextJustification(0, 0);
    EXPECT_EQ(justified, reference(word, QPointF(6.5, 8.5)));
}

// The layout that CalcText measures with is at most 500 device pixels tall.
TEST(DibCanvasLayoutText, CalcTextStopsAt500Pixels)
{
    TDibCanvas c;
    const float lh = c.TextHeight();
    QString many;
    for (int i = 0; i < 60; ++i) many += QStringLiteral("w\n");
    const QRectF r(0, 0, 100, 10);
    const int lines = int(std::floor(500 / (lh * 2)));
    const QString few = many.left(2 * (lines - 1) - 1); // no line break after the last line
    EXPECT_FLOAT_EQ(c.CalcText(r, few.constData(), uint32_t(few.size())), float(lines - 1) * lh);
    EXPECT_FLOAT_EQ(c.CalcText(r, many.constData(), uint32_t(many.size())), 250.0f); // 500 pixels at scale 2
    // Text in a rectangle is not held to it.
    EXPECT_GT(c.DrawText(QRectF(0, 0, 100, 1000), many, TDibFontDrawTextOptions{dtoWordBreak, dtoCalculate}), 250.0f);
}

TEST(DibCanvasLayoutText, AdvTextOutDecorationsRunUnderTheText)
{
    TDibCanvas c;
    c.SetCanvasSize(200, 80);
    c.SetViewPort(3, 2);
    const QString t = QStringLiteral("ab");
    const QImage plain = Render(c, [&] { c.TextOut(4, 5, t); });
    const QImage under = Render(c, [&] { c.AdvTextOut(4, 5, t.constData(), 2, 4, Red, 0, 0); });
    // Double underline: rows at top + Baseline + 2 + 1 and two below, from the text's start.
    const int top = (5 + 2) * 2, left = (4 + 3) * 2, len = RoundInt(c.TextWidth(t) * 2);
    const int y1 = top + c.Baseline() + 2 + 1;
    for (int y : {y1, y1 + 2}) {
        EXPECT_EQ(qRed(under.pixel(left + len / 2, y)), 255) << y;
        EXPECT_EQ(qRed(under.pixel(left + 1, y)), 255) << y;
    }
    EXPECT_TRUE(Transparent(under.pixel(left + len + 2, y1)));
    EXPECT_TRUE(Transparent(under.pixel(left - 2, y1)));
    EXPECT_EQ(InkBounds(plain).top(), InkBounds(under).top());
    // Strike-out through the middle of the line.
    const QImage struck = Render(c, [&] { c.AdvTextOut(4, 5, t.constData(), 2, 0, 0, 1, Blue); });
    const int ys = top + c.Baseline() / 2 + c.Baseline() / 4 + 1;
    EXPECT_EQ(qBlue(struck.pixel(left + 1, ys)), 255);
    EXPECT_FLOAT_EQ(c.AdvTextOut(4, 5, t.constData(), 2, 1, 0, 0, 0), c.TextWidth(t));
}

// ---- shapes and bitmaps --------------------------------------------------------------------------

TEST(DibCanvasShapes, FillRectByOriginAndScale)
{
    TDibCanvas c;
    c.SetCanvasSize(20, 20);
    c.SetViewPort(1, 0);
    c.FillRect(QRectF(QPointF(1, 1), QPointF(4, 3)), Red, 1); // device (4,2)-(10,6)
    const struct {
        int x, y;
        bool inside;
    } probes[] = {{4, 2, true}, {9, 5, true}, {10, 5, false}, {3, 2, false}, {4, 1, false}, {4, 6, false}};
    for (const auto& p : probes) {
        const QRgb px = At(c, p.x, p.y);
        EXPECT_EQ(p.inside ? qRed(px) == 255 && qAlpha(px) == 255 : Transparent(px), true) << p.x << "," << p.y;
    }
    c.Clear();
    c.FillRect(QRectF(0, 0, 2, 2), Red, 0.5f);
    EXPECT_NEAR(qAlpha(At(c, 3, 1)), 128, 1);
}

TEST(DibCanvasShapes, RectangleStrokeLiesInside)
{
    TDibCanvas c;
    c.Rectangle(0, 0, 5, 5, Blue, 1, 1); // device 0..10, stroke 2 pixels inside
    const struct {
        int x, y;
        bool ink;
    } probes[] = {{0, 0, true}, {1, 5, true}, {9, 5, true}, {5, 9, true}, {5, 0, true},
                  {2, 5, false}, {5, 5, false}, {7, 5, false}, {10, 5, false}, {5, 10, false}};
    for (const auto& p : probes) EXPECT_EQ(qBlue(At(c, p.x, p.y)) == 255, p.ink) << p.x << "," << p.y;
    // The rectangle form and the rounded form without corners draw the same.
    const QImage corners = Render(c, [&] { c.Rectangle(QRectF(1, 1, 6, 6), Blue, 0.5f, 1); });
    const QImage rounded = Render(c, [&] {
        c.Rectangle(QRectF(1, 1, 6, 6), 2, 2, 0, 0xFF0000FF, 1, 1, TCornerType::Round);
    });
    EXPECT_EQ(InkBounds(corners), QRect(2, 2, 12, 12));
    EXPECT_EQ(InkBounds(rounded), QRect(2, 2, 12, 12));
    // The stroke-brush form scales the rectangle and the stroke but ignores the origin.
    c.SetViewPort(3, 3);
    const QImage brush = Render(c, [&] {
        c.Rectangle(QRectF(1, 1, 6, 6), 0, 0, 0, QPen(QColor(0, 0, 255), 1), 1, TCornerType::Round);
    });
    EXPECT_EQ(InkBounds(brush), QRect(2, 2, 12, 12));
    EXPECT_EQ(qBlue(brush.pixel(3, 8)), 255);   // two device pixels of stroke
    EXPECT_TRUE(Transparent(brush.pixel(4, 8)));
    const QImage shifted = Render(c, [&] { c.Rectangle(QRectF(1, 1, 6, 6), Blue, 0.5f, 1); });
    EXPECT_EQ(InkBounds(shifted), QRect(8, 8, 12, 12)); // the other forms add it
}

TEST(DibCanvasShapes, RoundedFillCorners)
{
    TDibCanvas c;
    c.SetCanvasSize(40, 40);
    const QRectF r(0, 0, 20, 20); // the whole surface
    c.FillRect(r, 5, 5, AllCorners, 0xFF00FF00, 1);
    EXPECT_TRUE(Transparent(At(c, 0, 0)));
    EXPECT_TRUE(Transparent(At(c, 39, 39)));
    EXPECT_EQ(qGreen(At(c, 20, 20)), 255);
    EXPECT_EQ(qGreen(At(c, 20, 0)), 255);
    EXPECT_EQ(qGreen(At(c, 0, 20)), 255);
    c.Clear();
    c.FillRect(r, 5, 5, crTopLeft, 0xFF00FF00, 1); // only one corner rounded
    EXPECT_TRUE(Transparent(At(c, 0, 0)));
    EXPECT_EQ(qGreen(At(c, 39, 0)), 255);
    EXPECT_EQ(qGreen(At(c, 39, 39)), 255);
    EXPECT_EQ(qGreen(At(c, 0, 39)), 255);
    // Bevel cuts the corner straight: (3, 3) lies outside a 10-pixel cut, (6, 6) inside.
    c.Clear();
    c.FillRect(r, 5, 5, AllCorners, 0xFF00FF00, 1, TCornerType::Bevel);
    EXPECT_TRUE(Transparent(At(c, 3, 3)));
    EXPECT_EQ(qGreen(At(c, 6, 6)), 255);
    // The notch of InnerLine takes the whole radius square.
    c.Clear();
    c.FillRect(r, 5, 5, AllCorners, 0xFF00FF00, 1, TCornerType::InnerLine);
    EXPECT_TRUE(Transparent(At(c, 8, 8)));
    EXPECT_EQ(qGreen(At(c, 11, 11)), 255);
    EXPECT_EQ(qGreen(At(c, 11, 2)), 255);
}

TEST(DibCanvasShapes, DrawRectSidesDrawsOnlyItsSides)
{
    TDibCanvas c;
    c.SetCanvasSize(40, 40);
    c.DrawRectSides(QRectF(0, 0, 20, 20), 0, 0, 0, 0xFFFF0000, sdTop | sdLeft, 1, 1, TCornerType::Round);
    EXPECT_EQ(qRed(At(c, 20, 0)), 255); // top
    EXPECT_EQ(qRed(At(c, 0, 20)), 255); // left
    EXPECT_TRUE(Transparent(At(c, 20, 39))); // no bottom
    EXPECT_TRUE(Transparent(At(c, 39, 20))); // no right
    c.Clear();
    c.DrawRectSides(QRectF(0, 0, 20, 20), 0, 0, 0, 0xFFFF0000, sdBottom | sdRight, 1, 1, TCornerType::Round);
    EXPECT_TRUE(Transparent(At(c, 20, 0)));
    EXPECT_EQ(qRed(At(c, 20, 39)), 255);
    EXPECT_EQ(qRed(At(c, 39, 20)), 255);
    EXPECT_EQ(qRed(At(c, 39, 39)), 255); // the corner between two drawn sides is joined
}

TEST(DibCanvasShapes, LinesAreScaled)
{
    TDibCanvas c;
    c.SetCanvasSize(24, 12);
    c.Line(0, 2, 12, 2, Red, 1, 1); // y 4, two pixels thick
    EXPECT_TRUE(Transparent(At(c, 5, 2)));
    EXPECT_EQ(qRed(At(c, 5, 3)), 255);
    EXPECT_EQ(qRed(At(c, 5, 4)), 255);
    EXPECT_TRUE(Transparent(At(c, 5, 5)));
    // A stroke brush is used as it is (its width in device pixels).
    c.Clear();
    c.Line(0, 2, 12, 2, 1, QPen(QColor(0, 0, 255), 4));
    EXPECT_EQ(qBlue(At(c, 5, 2)), 255);
    EXPECT_EQ(qBlue(At(c, 5, 5)), 255);
    EXPECT_TRUE(Transparent(At(c, 5, 6)));
}

TEST(DibCanvasShapes, BitmapsAndTheirUnits)
{
    QImage bm(4, 4, QImage::Format_ARGB32_Premultiplied);
    bm.fill(qRgba(255, 0, 0, 255));
    TDibCanvas c;
    c.SetCanvasSize(40, 40);
    c.SetScaleFactor(3);
    c.SetViewPort(3, 3);
    c.DrawBitmap(&bm, 10, 10); // device pixels whatever the scale and origin
    EXPECT_EQ(InkBounds(*c.Bitmap()), QRect(10, 10, 4, 4));
    c.Clear();
    c.DrawBitmap(&bm, QRectF(1, 1, 2, 2), 1); // destination scaled, no origin
    EXPECT_EQ(InkBounds(*c.Bitmap()), QRect(3, 3, 6, 6));
    c.Clear();
    c.DrawBitmap(&bm, QRectF(0, 0, 2, 4), QRectF(0, 0, 1, 1), 1);
    EXPECT_EQ(InkBounds(*c.Bitmap()), QRect(0, 0, 3, 3));
    c.Clear();
    QImage empty;
    c.DrawBitmap(&empty, 0, 0);
    c.DrawBitmap(nullptr, 0, 0);
    c.DrawBitmap(nullptr, QRectF(0, 0, 5, 5), 1);
    EXPECT_TRUE(InkBounds(*c.Bitmap()).isEmpty());
}

TEST(DibCanvasShapes, DrawCopiesTheSurface)
{
    TDibCanvas c;
    c.FillRect(QRectF(0, 0, 10, 10), Red, 1);
    QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    {
        QPainter p(&target);
        c.Draw(p, 5, 6, 1);
    }
    EXPECT_EQ(InkBounds(target), QRect(5, 6, 20, 20));
    target.fill(Qt::transparent);
    {
        QPainter p(&target);
        c.DrawStretchOn(p, 0, 0, 40, 10, 1);
    }
    EXPECT_EQ(InkBounds(target), QRect(0, 0, 40, 10));
    // InvertRect changes nothing.
    const QImage before = c.Bitmap()->copy();
    c.InvertRect(QRect(0, 0, 5, 5));
    EXPECT_EQ(*c.Bitmap(), before);
}

// ---- bitmap fonts ---------------------------------------------------------------------------------

TEST(DibCanvasBitmapFont, ExternalFontMeasuresAndDraws)
{
    auto font = BlockFont(20, 16);
    TDibCanvas c;
    c.SetCanvasSize(200, 100);
    c.SetUseDibFont(true); // no registry font: text goes through the layout until a font is set
    EXPECT_EQ(c.DibFont(), nullptr);
    c.SetDibFont(font.get());
    EXPECT_TRUE(c.UsingExternalDibFont);
    EXPECT_EQ(c.DibFont(), font.get());
    EXPECT_EQ(c.Baseline(), 16);
    EXPECT_FLOAT_EQ(c.SpaceWidth(), 2);  // 4 pixels at scale 2
    EXPECT_FLOAT_EQ(c.TextWidth(QStringLiteral("AA A")), 14); // 8 + 8 + 4 + 8 pixels
    EXPECT_FLOAT_EQ(c.TextHeight(), 10);
    EXPECT_FLOAT_EQ(c.LineHeight(), 10);
    c.SetViewPort(5, 0);
    const QRect ink = InkBounds(Render(c, [&] { EXPECT_FLOAT_EQ(c.TextOut(10, 10, QStringLiteral("AA")), 8); }));
    EXPECT_EQ(ink, QRect(30, 20, 16, 20)); // (10 + 5) x 2, 10 x 2
    c.SetTextAlignment(TDibFontDrawTextOptions{dtoRight, dtoBaseline});
    EXPECT_EQ(InkBounds(Render(c, [&] { c.TextOut(10, 10, QStringLiteral("AA")); })), QRect(14, 4, 16, 20));
    c.SetTextAlignment(TDibFontDrawTextOptions{dtoLeft});
    // Colour comes from the text colour.
    c.SetTextColor(Red);
    const QImage red = Render(c, [&] { c.TextOut(0, 0, QStringLiteral("A")); });
    EXPECT_EQ(qRed(red.pixel(12, 5)), 255);
    EXPECT_EQ(qGreen(red.pixel(12, 5)), 0);
}

TEST(DibCanvasBitmapFont, ScriptShiftInPixels)
{
    auto font = BlockFont(30, 20);
    TDibCanvas c;
    c.SetCanvasSize(100, 100);
    c.SetUseDibFont(true);
    c.SetDibFont(font.get());
    const struct {
        int mode, top;
    } cases[] = {{0, 40}, {1, 34}, {-1, 45}, {5, 34}}; // baseline 20: 6 up, 5 down
    for (const auto& k : cases) {
        c.SetScriptMode(k.mode);
        const QRect ink = InkBounds(Render(c, [&] { c.TextOut(0, 20, QStringLiteral("A")); }));
        EXPECT_EQ(ink.top(), k.top) << "mode " << k.mode;
        EXPECT_EQ(ink.height(), k.mode ? 20 : 30); // the glyphs scale by 2/3 in a script mode
    }
}

TEST(DibCanvasBitmapFont, LeavingTheExternalFont)
{
    auto font = BlockFont(20, 16);
    TDibCanvas c;
    c.SetUseDibFont(true);
    c.SetDibFont(font.get());
    c.SetDibFont(nullptr); // back to the regular registry font, which there is none of
    EXPECT_FALSE(c.UsingExternalDibFont);
    EXPECT_EQ(c.DibFont(), nullptr);
    EXPECT_FLOAT_EQ(c.TextWidth(QStringLiteral("ab")),
                    float(QFontMetricsF(c.LayoutFont()).horizontalAdvance(QStringLiteral("ab")) / 2));

    c.SetDibFont(font.get());
    c.SetFontStyle(fsBold); // an external font stays while the font changes
    EXPECT_EQ(c.DibFont(), font.get());
    c.RejectExternalDibFont();
    EXPECT_FALSE(c.UsingExternalDibFont);
    EXPECT_EQ(c.DibFont(), nullptr);
    EXPECT_EQ(c.FontStyle(), 0);
}

TEST(DibCanvasBitmapFont, DrawTextInARectangle)
{
    auto font = BlockFont(20, 16);
    TDibCanvas c;
    c.SetCanvasSize(200, 200);
    c.SetUseDibFont(true);
    c.SetDibFont(font.get());
    const QString text = QStringLiteral("AAA AAA");
    // 24 device pixels per word: a 30-pixel box holds one word per line.
    const QRectF box(0, 0, 15, 90);
    EXPECT_FLOAT_EQ(c.DrawText(box, text, TDibFontDrawTextOptions{dtoWordBreak, dtoCalculate}), 20);
    EXPECT_FLOAT_EQ(c.CalcText(box, text.constData(), uint32_t(text.size())), 20);
    const QRect ink = InkBounds(Render(c, [&] { c.DrawText(box, text, TDibFontDrawTextOptions{dtoWordBreak}); }));
    EXPECT_EQ(ink, QRect(0, 0, 24, 40));
    const QRect bottom = InkBounds(Render(c, [&] { c.DrawText(box, QStringLiteral("A"), TDibFontDrawTextOptions{dtoBottom}); }));
    EXPECT_EQ(bottom, QRect(0, 160, 8, 20));
}

// A font is shared: a canvas given one justifies its own text with it, while the font's other
// users (a label measuring, another canvas) see no trace of that justification, and no step leaves
// the font pointing into the canvas, so the font outlives it safely.
TEST(DibCanvasBitmapFont, AHeldFontKeepsItsOwnJustificationForOtherUsers)
{
    auto font = BlockFont(20, 16); // "A" 8 pixels, space 4
    const QString text = QStringLiteral("A A A");
    ASSERT_FLOAT_EQ(font->TextWidth(text), 32);
    TTextJustificationInfo* const shared = font->JustificationInfo;
    {
        auto c = std::make_unique<TDibCanvas>();
        c->SetScaleFactor(1);
        c->SetCanvasSize(300, 100);
        c->SetUseDibFont(true);
        c->SetDibFont(font.get());
        c->SetTextJustification(100, 2); // 50 more pixels for each space
        const QRectF box(0, 0, 300, 100);
        const struct {
            const char* Step;
            std::function<void()> Run;
        } steps[] = {
            {"SetDibFont", [&] { c->SetDibFont(font.get()); }},
            {"UpdateFont", [&] { c->UpdateFont(); }},
            {"TextWidth", [&] { EXPECT_FLOAT_EQ(c->TextWidth(text), 132) << "the canvas justifies its own text"; }},
            {"TextOut", [&] { EXPECT_FLOAT_EQ(c->TextOut(0, 0, text), 132); }},
            {"AdvTextOut", [&] { EXPECT_FLOAT_EQ(c->AdvTextOut(0, 0, text.constData(), 5, 1, 0, 0, 0), 132); }},
            {"DrawText", [&] { c->DrawText(box, text, TDibFontDrawTextOptions{dtoLeft}); }},
            {"CalcText", [&] { c->CalcText(box, text.constData(), uint32_t(text.size())); }},
        };
        for (const auto& step : steps) {
            step.Run();
            EXPECT_EQ(font->JustificationInfo, shared) << step.Step;
            EXPECT_FLOAT_EQ(font->TextWidth(text), 32) << step.Step;
        }
        // A second canvas without justification measures the font as plain text meanwhile.
        TDibCanvas other;
        other.SetScaleFactor(1);
        other.SetUseDibFont(true);
        other.SetDibFont(font.get());
        EXPECT_FLOAT_EQ(other.TextWidth(text), 32);
        EXPECT_FLOAT_EQ(c->TextWidth(text), 132);
    }
    EXPECT_EQ(font->JustificationInfo, shared);
    EXPECT_FLOAT_EQ(font->TextWidth(text), 32);
}

namespace {

// A font package of the block fonts at the given pixel sizes (the font height tells them apart),
// registered in the global registry for the test's lifetime.
class TRegisteredPackage {
public:
    explicit TRegisteredPackage(std::initializer_list<int> Sizes)
    {
        QByteArray fonts;
        std::vector<std::pair<int, QByteArray>> entries;
        for (int size : Sizes) {
            auto f = BlockFont(size, size * 3 / 4);
            const QString name = FDir.filePath(QStringLiteral("f%1.dfu").arg(size));
            EXPECT_TRUE(f->SaveToFile(name));
            QFile file(name);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            entries.emplace_back(size, file.readAll());
            file.close();
            QFile::remove(name);
        }
        QByteArray pkg;
        auto u16 = [&](uint16_t v) { pkg.append(char(v & 0xFF)).append(char(v >> 8)); };
        auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) pkg.append(char((v >> (8 * i)) & 0xFF)); };
        u16(266);
        pkg.append("KPFD", 4);
        QByteArray names("TestBlock");
        names.resize(256, '\0');
        pkg.append(names);
        u16(0);
        u16(uint16_t(entries.size()));
        uint32_t pos = 266 + 16 * uint32_t(entries.size());
        for (const auto& [size, bytes] : entries) {
            u16(uint16_t(size));
            pkg.append('\0').append('\0');
            u32(0);
            u32(pos);
            u32(uint32_t(bytes.size()));
            pos += uint32_t(bytes.size());
        }
        for (const auto& e : entries) pkg.append(e.second);
        QFile out(FDir.filePath(QStringLiteral("block.dfp")));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pkg);
        out.close();
        if (!DibFontManager) new TDibFontManager;
        DibFontManager->AutoRegisterPackages(FDir.path());
    }
    ~TRegisteredPackage()
    {
        QTemporaryDir empty;
        DibFontManager->AutoRegisterPackages(empty.path()); // drops every package
    }

private:
    QTemporaryDir FDir;
};

} // namespace

TEST(DibCanvasBitmapFont, RegistryFontsFollowScaleAndStyle)
{
    TRegisteredPackage package({24, 36});
    ASSERT_EQ(DibFontManager->PackageCount(), 1);
    {
        TDibCanvas c;
        QFont f = c.Font();
        f.setFamily(QStringLiteral("TestBlock"));
        c.SetFont(f);
        EXPECT_EQ(c.DibFont(), nullptr); // not asked for before UseDibFont
        c.SetUseDibFont(true);
        TDibFont* at2 = c.DibFont();
        ASSERT_NE(at2, nullptr);
        EXPECT_EQ(at2->TextHeight(), 24); // 12 points x scale 2
        EXPECT_EQ(c.Baseline(), 18);
        EXPECT_EQ(at2->FontInfo.dfiSize, 24);
        EXPECT_EQ(DibFontManager->LoadedCount(), 1);

        c.SetScaleFactor(2); // the same value releases nothing
        EXPECT_EQ(c.DibFont(), at2);
        EXPECT_EQ(DibFontManager->FindLoaded(at2)->UsedCount, 1);

        c.SetScaleFactor(3); // a new size from the registry
        ASSERT_NE(c.DibFont(), nullptr);
        EXPECT_EQ(c.DibFont()->TextHeight(), 36);
        EXPECT_EQ(DibFontManager->LoadedCount(), 1); // the 24-pixel font went back

        // Bold falls back to the regular entry of that size, held once more.
        TDibFont* regular = c.DibFont();
        c.SetFontStyle(fsBold);
        EXPECT_EQ(c.DibFont(), regular);
        EXPECT_EQ(DibFontManager->FindLoaded(regular)->UsedCount, 2);
        EXPECT_FLOAT_EQ(c.TextWidth(QStringLiteral("A")), 8.0f / 3);

        // An outside font and back to the registry font.
        auto outside = BlockFont(10, 8);
        c.SetDibFont(outside.get());
        EXPECT_EQ(c.DibFont(), outside.get());
        c.SetDibFont(nullptr);
        EXPECT_EQ(c.DibFont(), regular);
        EXPECT_FALSE(c.UsingExternalDibFont);

        c.SetUseDibFont(false);
        EXPECT_EQ(DibFontManager->LoadedCount(), 0);
        EXPECT_EQ(c.DibFont(), nullptr);
        c.SetUseDibFont(true);
        EXPECT_EQ(DibFontManager->LoadedCount(), 1);
    }
    EXPECT_EQ(DibFontManager->LoadedCount(), 0); // the canvas gave its fonts back
}

// The space width is measured with the script mode already handed to the font, so that it is
// the width of the spaces the font draws in that mode.
TEST(DibCanvasBitmapFont, SpaceWidthIsMeasuredInTheScriptMode)
{
    TRegisteredPackage package({24});
    TDibCanvas c;
    QFont f = c.Font();
    f.setFamily(QStringLiteral("TestBlock"));
    c.SetFont(f);
    c.SetUseDibFont(true);
    ASSERT_NE(c.DibFont(), nullptr);
    const float normal = c.SpaceWidth();
    ASSERT_GT(normal, 0);
    c.SetScriptMode(1);
    EXPECT_FLOAT_EQ(c.SpaceWidth(), normal * 0.6666667f);
    EXPECT_FLOAT_EQ(c.SpaceWidth(), c.TextWidth(QStringLiteral(" ")));
    c.SetScriptMode(0);
    EXPECT_FLOAT_EQ(c.SpaceWidth(), normal);
}

// ---- formatted text (plain text for now) ----------------------------------------------------------

namespace {

struct TFormatResult {
    float Height;
    QRectF Rect;
    int EndLine;
};

TFormatResult Format(TDibCanvas& C, QRectF R, const QString& Text, TDibFontDrawTextOptions Flag)
{
    int end = -1;
    const float h = C.DrawFormatText(R, Text, Flag, &end);
    return {h, R, end};
}

} // namespace

TEST(DibCanvasFormatText, LinesAndHeights)
{
    TDibCanvas c;
    c.SetCanvasSize(400, 400);
    const float lh = float(RoundInt(c.LineHeight() * 2)) / 2;
    const float word = c.TextWidth(QStringLiteral("wwww"));
    const float sp = c.SpaceWidth();
    const QRectF twoWords(0, 0, 2 * word + sp + 0.5f, 190);
    const TDibFontDrawTextOptions wrapCalc{dtoWordBreak, dtoCalculate};
    const struct {
        const char* text;
        TDibFontDrawTextOptions flag;
        int lines;
    } cases[] = {
        {"", wrapCalc, 1},
        {"", TDibFontDrawTextOptions{dtoCalculate}, 1},
        {"wwww", wrapCalc, 1},
        {"wwww\r\n", wrapCalc, 2},                 // one more, empty, line after a final CR LF
        {"wwww\rwwww", wrapCalc, 2},
        {"wwww wwww wwww", wrapCalc, 2},
        {"wwww wwww wwww wwww wwww", wrapCalc, 3},
        {"wwww wwww wwww", TDibFontDrawTextOptions{dtoCalculate}, 1},
        {"wwwwwwwwwwwwwwwwwwww wwww", wrapCalc, 1}, // a first word too wide ends the text
    };
    for (const auto& k : cases) {
        const TFormatResult r = Format(c, twoWords, QString::fromLatin1(k.text), k.flag);
        EXPECT_FLOAT_EQ(r.Height, k.lines * lh) << k.text;
        EXPECT_FLOAT_EQ(r.Rect.bottom(), r.Height) << k.text; // dtoCalculate updates the rectangle
    }
    // Widest line and the end of the last line.
    const TFormatResult r = Format(c, twoWords, QStringLiteral("wwww wwww wwww"), wrapCalc);
    EXPECT_NEAR(r.Rect.right(), 2 * word + 2 * sp, 1e-3); // the breaking space is counted
    EXPECT_EQ(r.EndLine, RoundInt(word));
    const TFormatResult one = Format(c, twoWords, QStringLiteral("wwww ww"), TDibFontDrawTextOptions{dtoCalculate});
    EXPECT_NEAR(one.Rect.right(), c.TextWidth(QStringLiteral("wwww ww")), 1e-3);
    EXPECT_EQ(one.EndLine, RoundInt(c.TextWidth(QStringLiteral("wwww ww"))));
}

TEST(DibCanvasFormatText, TooWideFirstWordDrawsNothing)
{
    TDibCanvas c;
    c.SetCanvasSize(200, 200);
    QRectF r(0, 0, 20, 90);
    EXPECT_TRUE(InkBounds(Render(c, [&] {
                    c.DrawFormatText(r, QStringLiteral("wwwwwwwwwwwwwwwwwwwwwwwwwww ab"), TDibFontDrawTextOptions{dtoWordBreak},
                                     nullptr);
                })).isEmpty());
    EXPECT_TRUE(InkBounds(Render(c, [&] { c.DrawFormatText(r, QString(), TDibFontDrawTextOptions{}, nullptr); })).isEmpty());
}

TEST(DibCanvasFormatText, BreakPoints)
{
    TDibCanvas c;
    const float s = 2;
    const float aaaDash = c.TextWidth(QStringLiteral("aaa-"));
    const float all = c.TextWidth(QStringLiteral("aaa-bbb"));
    const QRectF box(0, 0, (aaaDash + all) / 2, 100); // "aaa-" fits, the whole word does not
    const TDibFontDrawTextOptions wrapCalc{dtoWordBreak, dtoCalculate};
    const float lh = float(RoundInt(c.LineHeight() * s)) / s;
    const struct {
        const char16_t* text;
        int lines;
    } cases[] = {
        {u"aaa-bbb", 2},       // a hyphen inside a word breaks after it
        {u"aaa\u2013bbb", 2},  // so does an en dash
        {u"aaa/bbb", 2},       // "/" breaks like a space
        {u"aaa\\bbb", 2},
        {u"aaa\tbbb", 1},      // no break at a tab
    };
    for (const auto& k : cases)
        EXPECT_FLOAT_EQ(Format(c, box, QString::fromUtf16(k.text), wrapCalc).Height, k.lines * lh)
            << QString::fromUtf16(k.text).toStdString();
    // A dash after a space starts a word instead of breaking it.
    const float spaced = c.TextWidth(QStringLiteral("a -bbbbb"));
    EXPECT_FLOAT_EQ(Format(c, QRectF(0, 0, spaced - 0.5f, 100), QStringLiteral("a -bbbbb"), wrapCalc).Height, 2 * lh);
    const TFormatResult r = Format(c, QRectF(0, 0, spaced - 0.5f, 100), QStringLiteral("a -bbbbb"), wrapCalc);
    EXPECT_NEAR(r.Rect.right(), c.TextWidth(QStringLiteral("-bbbbb")), 1e-3); // widest: the second line
}

TEST(DibCanvasFormatText, TabsStopEvery48Pixels)
{
    TDibCanvas c; // scale 2
    const struct {
        float left; // logical
        float right;
    } cases[] = {
        {23.5f, 24}, // device 47 -> 48
        {24, 48},    // device 48 -> 96
        {0, 24},     // device 0 -> 48
    };
    for (const auto& k : cases) {
        const TFormatResult r = Format(c, QRectF(k.left, 0, 200, 50), QStringLiteral("\t"), TDibFontDrawTextOptions{dtoCalculate});
        EXPECT_FLOAT_EQ(float(r.Rect.right()), k.right) << k.left;
    }
    const TFormatResult r = Format(c, QRectF(0, 0, 200, 50), QStringLiteral("\tab"), TDibFontDrawTextOptions{dtoCalculate});
    EXPECT_NEAR(r.Rect.right(), 24 + c.TextWidth(QStringLiteral("ab")), 1e-3);
}

TEST(DibCanvasFormatText, OneLineAlignment)
{
    TDibCanvas c;
    c.SetCanvasSize(300, 200);
    const QRectF box(0, 0, 150, 100); // the whole surface
    const QString t = QStringLiteral("Hxy");
    const float w = c.TextWidth(t);
    const int h = RoundInt(c.LineHeight() * 2);
    const struct {
        TDibFontDrawTextOptions flag;
        int endLine;
    } cases[] = {
        {TDibFontDrawTextOptions{}, RoundInt(w)},
        {TDibFontDrawTextOptions{dtoCenter}, RoundInt(75 + w / 2)},
        {TDibFontDrawTextOptions{dtoRight}, 150},
    };
    for (const auto& k : cases) {
        QRectF r = box;
        int end = -1;
        c.DrawFormatText(r, t, k.flag, &end);
        EXPECT_EQ(end, k.endLine);
        EXPECT_EQ(r, box); // drawing leaves the rectangle
    }
    const QRect top = InkBounds(Render(c, [&] {
        QRectF r = box;
        c.DrawFormatText(r, t, TDibFontDrawTextOptions{}, nullptr);
    }));
    const QRect bottom = InkBounds(Render(c, [&] {
        QRectF r = box;
        c.DrawFormatText(r, t, TDibFontDrawTextOptions{dtoBottom}, nullptr);
    }));
    ASSERT_FALSE(top.isEmpty());
    EXPECT_LT(top.bottom(), h);
    EXPECT_EQ(bottom, top.translated(0, 200 - h)); // the line sits on the bottom edge
    const QRect right = InkBounds(Render(c, [&] {
        QRectF r = box;
        c.DrawFormatText(r, t, TDibFontDrawTextOptions{dtoRight}, nullptr);
    }));
    EXPECT_NEAR(right.left() - top.left(), 300 - w * 2, 1.01);
}

TEST(DibCanvasFormatText, StateAfterTheCall)
{
    TDibCanvas c;
    c.SetCanvasSize(200, 100);
    QFont f = c.Font();
    f.setBold(true);
    f.setPointSizeF(14);
    c.SetFont(f);
    c.SetTextColor(Red);
    c.SetTextJustification(5, 1);
    c.SetTextAlignment(TDibFontDrawTextOptions{dtoRight});
    QRectF r(0, 0, 100, 50);
    c.DrawFormatText(r, QStringLiteral("ab cd"), TDibFontDrawTextOptions{dtoWordBreak}, nullptr);
    EXPECT_EQ(c.TextAlignment(), TDibFontDrawTextOptions{dtoTop});
    EXPECT_EQ(c.Justification().JustifyAdd, 0);
    EXPECT_FLOAT_EQ(c.Font().pointSizeF(), 14);
    EXPECT_EQ(c.Font().family(), f.family());
    EXPECT_EQ(c.FontStyle(), 0); // styles start cleared
    EXPECT_EQ(c.TextColor(), Red);
    EXPECT_EQ(c.DefaultColor, Red);
    EXPECT_EQ(c.ScriptMode(), 0);
}

TEST(DibCanvasFormatText, DrawsTheSameAsTextOut)
{
    TDibCanvas c;
    c.SetCanvasSize(300, 100);
    const QString t = QStringLiteral("ab cd");
    const QImage formatted = Render(c, [&] {
        QRectF r(5, 5, 140, 40);
        c.DrawFormatText(r, t, TDibFontDrawTextOptions{dtoWordBreak}, nullptr);
    });
    c.SetTextAlignment(TDibFontDrawTextOptions{dtoLeft});
    const QImage plain = Render(c, [&] { c.TextOut(5, 5, t); });
    EXPECT_EQ(InkBounds(formatted), InkBounds(plain));
}

TEST(DibCanvasFormatText, TildeStartsACode)
{
    TDibCanvas c;
    const QString t = QStringLiteral("a~Bb~e");
    const float a = c.TextWidth(QStringLiteral("a"));
    c.SetFontStyle(fsBold);
    const float b = c.TextWidth(QStringLiteral("b"));
    c.SetFontStyle(0);
    const TFormatResult r = Format(c, QRectF(0, 0, 500, 50), t, TDibFontDrawTextOptions{dtoCalculate});
    EXPECT_NEAR(r.Rect.right(), a + b, 1e-3);
    EXPECT_EQ(c.FontStyle(), 0); // one line is measured with the state put back after it
}
