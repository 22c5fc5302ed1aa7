// Wrapped text (line breaking as a table, drawing by pixel probes) and the shared pictures.
#include "exercises/models/GenResources.h"
#include "ExModelsTestUtil.h"

#include <gtest/gtest.h>
#include <vector>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// A one-to-one canvas (logical unit = pixel) with the vector text layout.
std::unique_ptr<TDibCanvas> TextCanvas(int W = 200, int H = 100)
{
    auto c = std::make_unique<TDibCanvas>();
    c->SetScaleFactor(1);
    c->SetCanvasSize(W, H);
    c->SetFontFamily(QStringLiteral("DejaVu Sans"));
    c->SetFontSize(12);
    c->SetTextColor(0x000000);
    return c;
}

std::vector<std::pair<QString, int>> Lines(const TDataStringList& L)
{
    std::vector<std::pair<QString, int>> out;
    for (int i = 0; i < L.Count(); ++i) out.emplace_back(L.GetItems(i), L.GetData(i));
    return out;
}

// Bounds of the pixels with any ink.
QRect InkIn(const QImage& Img, const QRect& Area)
{
    QRect r;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            if (qAlpha(Img.pixel(x, y)) > 40) r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace

TEST(WrapTextLinesTest, BreaksAtBlanksAndHardBreaks)
{
    auto c = TextCanvas();
    const float one = c->TextWidth(QStringLiteral("one")), s = c->SpaceWidth();
    const int narrow = int(one + s / 2) + 1; // room for "one" but not "one two"
    const int wide = 1000;
    using L = std::vector<std::pair<QString, int>>;
    const struct {
        const char* text;
        int width;
        L lines;
    } cases[] = {
        {"", wide, {{"", 0}}},
        {"one two", narrow, {{"one ", 0}, {"two", 4}}},
        {"one two", wide, {{"one two", 0}}},
        {"a\r\nb", wide, {{"a\r\n", 0}, {"b", 3}}},
        {"a\nb", wide, {{"ab", 0}}}, // LF alone is no break
        {"one two one", narrow, {{"one ", 0}, {"two ", 4}, {"one", 8}}},
        {"one\r\n\r\ntwo", wide, {{"one\r\n", 0}, {"\r\n", 5}, {"two", 7}}},
        {"one two\r\nx", narrow, {{"one ", 0}, {"two \r\n", 4}, {"x", 9}}}, // the word before CR opens a line
        {"x ", wide, {{"x ", 0}}},
    };
    for (const auto& k : cases) {
        const auto lines = WrapTextLines(*c, QString::fromLatin1(k.text), QRect(0, 0, k.width + 10, 50), 5);
        EXPECT_EQ(Lines(*lines), k.lines) << k.text << " in " << k.width;
    }
    // A word wider than the room at a line's start leaves an empty line before it.
    const auto tooWide = WrapTextLines(*c, QStringLiteral("x wonderful"), QRect(0, 0, int(one), 50), 0);
    EXPECT_EQ(Lines(*tooWide), (L{{"x ", 0}, {"wonderful", 2}}));
    const auto alone = WrapTextLines(*c, QStringLiteral("wonderful x"), QRect(0, 0, int(one), 50), 0);
    EXPECT_EQ(Lines(*alone), (L{{"", 0}, {"wonderful ", 0}, {"x", 10}}));
}

TEST(DrawWrappedTextTest, LinesStackAtTheLineHeightWithTheirAlignment)
{
    auto c = TextCanvas(200, 100);
    const float one = c->TextWidth(QStringLiteral("one ")), s = c->SpaceWidth();
    const QRect rect(10, 5, int(one + s) + 20, 90); // one word a line after a 10-pixel margin
    const auto render = [&](const QString& text, int pts, TTextAlign align) {
        c->Clear();
        DrawWrappedText(*c, rect, 10, pts, text, align);
        return c->Bitmap()->copy();
    };
    const QImage lead = render(QStringLiteral("one one"), 12, TTextAlign::Leading);
    const QRect first = InkIn(lead, QRect(0, 5, 200, 16)), second = InkIn(lead, QRect(0, 21, 200, 16));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(second.top() - first.top(), 16); // 12 points are 16 pixels
    EXPECT_NEAR(first.left(), 20, 2);
    EXPECT_EQ(first.left(), second.left());

    // Trailing counts the first line's trailing blank: its ink ends a blank short of the margin.
    const QImage trail = render(QStringLiteral("one one"), 12, TTextAlign::Trailing);
    const int right = rect.left() + rect.width() - 10;
    const QRect t1 = InkIn(trail, QRect(0, 5, 200, 16)), t2 = InkIn(trail, QRect(0, 21, 200, 16));
    EXPECT_NEAR(t2.right() + 1, right, 2);
    EXPECT_NEAR(t1.right() + 1, right - s, 2);

    const QImage centre = render(QStringLiteral("one"), 12, TTextAlign::Center);
    const QRect m = InkIn(centre, QRect(0, 5, 200, 16));
    EXPECT_NEAR((m.left() + m.right() + 1) / 2.0, rect.left() + rect.width() / 2.0, 2);

    // Without a line height the font's text height spaces the lines; CR LF draws nothing.
    const QImage broken = render(QStringLiteral("one\r\none"), 0, TTextAlign::Leading);
    const int h = int(std::nearbyint(c->TextHeight()));
    const QRect b1 = InkIn(broken, QRect(0, 5, 200, h)), b2 = InkIn(broken, QRect(0, 5 + h, 200, h));
    EXPECT_EQ(b2.top() - b1.top(), h);
    EXPECT_EQ(b1.width(), b2.width());

    EXPECT_TRUE(InkIn(render(QString(), 12, TTextAlign::Leading), QRect(0, 0, 200, 100)).isEmpty());
}

TEST(GeneralResourcesTest, OneSharedModuleOfReadablePictures)
{
    TGeneralResources* g = GeneralResources();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GeneralResources(), g);
    EXPECT_EQ(g->parent(), QCoreApplication::instance());
    const struct {
        TDEXImage* image;
        int count, w, h;
    } cases[] = {
        {g->dexCombo, 1, 50, 50},   {g->dexRedArrow, 1, 50, 50}, {g->dexSelector, 2, 44, 150},
        {g->dexCheck, 1, 50, 50},   {g->dexQuestion, 1, 50, 50}, {g->dexConnect, 2, 100, 50},
        {g->dexWrong, 1, 50, 50},   {g->dexCheckBox, 4, 192, 48}, {g->dexOption, 3, 144, 48},
    };
    for (const auto& k : cases) {
        ASSERT_FALSE(k.image->IsEmpty());
        EXPECT_EQ(k.image->Count(), k.count);
        EXPECT_FLOAT_EQ(k.image->Scale(), 2);
        const auto bmp = k.image->CreateNewBitmap();
        EXPECT_EQ(bmp->size(), QSize(k.w, k.h));
        EXPECT_EQ(k.image->Height(), k.h / 2); // shown at scale 2
    }
    // The marks read by colour: a green tick, a red cross, both on pale discs, clear corners.
    const auto check = g->dexCheck->CreateNewBitmap(), wrong = g->dexWrong->CreateNewBitmap();
    const QRgb tick = Color(*check, 22, 35), cross = Color(*wrong, 25, 25);
    EXPECT_GT(qGreen(tick), 2 * qRed(tick));
    EXPECT_GT(qRed(cross), 2 * qGreen(cross));
    EXPECT_EQ(qAlpha(check->pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(Color(*check, 40, 40)), 255);
    // The selector's two handles differ: the start handle's knob is at the bottom.
    const auto sel = g->dexSelector->CreateNewBitmap();
    const struct {
        int x, y;
        bool ink;
    } knobs[] = {{4, 137, true}, {4, 13, false}, {26, 13, true}, {26, 137, false}, {11, 70, true}, {33, 70, true}};
    for (const auto& k : knobs) EXPECT_EQ(qAlpha(sel->pixel(k.x, k.y)) > 100, k.ink) << k.x << "," << k.y;

    delete g; // the module forgets itself, and the next call makes a new one
    TGeneralResources* again = GeneralResources();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->dexCheck->IsEmpty());
}
