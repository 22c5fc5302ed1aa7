// Glyph cells: a glyph draws nothing of its neighbours in the strip, at any fraction of a pixel,
// scale or drawing path; and the fonts made from a system font put no ink of a tone mark on or
// along the letter it marks.
#include "DibFontTest.h"

#include "core/DibFontMaker.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::test;

namespace {

QImage Blank(int W, int H)
{
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    return img;
}

int InkPixels(const QImage& Img)
{
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x) n += qAlpha(Img.pixel(x, y)) != 0;
    return n;
}

// True when Img has ink at (X, Y) or beside it.
bool InkNear(const QImage& Img, int X, int Y)
{
    for (int y = std::max(Y - 1, 0); y <= std::min(Y + 1, Img.height() - 1); ++y)
        for (int x = std::max(X - 1, 0); x <= std::min(X + 1, Img.width() - 1); ++x)
            if (qAlpha(Img.pixel(x, y)) != 0) return true;
    return false;
}

} // namespace

// Every cell of the strip is solid ink but that of "i": drawing "i" must leave the bitmap blank.
TEST(DibFontCell, AGlyphDrawsNothingOfItsNeighbours)
{
    TCanvasModeGuard plain(false);
    auto f = MakeFont();
    const int i = 'i' - 32;
    const TDibFontGlyph& cell = f->Header().dfTable[i];
    const int w = f->FontBitmap()->width(), h = f->FontBitmap()->height();
    auto strip = std::make_unique<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            strip->setPixel(x, y, x >= cell.Left && x < cell.Left + cell.Width ? 0u : 0xFF000000u);
    f->SetFontImage(std::move(strip));
    f->SetFontColor(0x0000FF);
    ASSERT_GT(InkPixels([&] { // the neighbours do draw
        QImage img = Blank(60, 30);
        QPainter p(&img);
        f->WriteText(10.5f, 5, QStringLiteral("h"), &p);
        return img;
    }()), 0);

    const struct {
        float X, Y, Scale;
        bool Clip, Antialiased;
    } cases[] = {
        {10, 5, 1, false, false},    {10.5f, 5, 1, false, false}, {10.25f, 5.5f, 1, false, true},
        {10.5f, 5, 1, true, false},  {10.75f, 4.5f, 1, true, true}, {10, 5, 1.5f, false, false},
        {10.5f, 5.25f, 2, true, true},
    };
    for (const auto& c : cases) {
        f->SetFontScale(c.Scale);
        QImage img = Blank(60, 40);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, c.Antialiased);
        if (c.Clip) p.setClipRect(img.rect()); // through the painter
        f->WriteText(c.X, c.Y, QStringLiteral("i"), &p);
        p.end();
        EXPECT_EQ(InkPixels(img), 0) << c.X << "," << c.Y << " scale " << c.Scale << " clip " << c.Clip;
    }
    f->SetFontScale(1);
}

// A title font as the demo makes it: each marked letter differs from its bare letter only away
// from the bare letter's ink, so no sliver of a mark lies on or along the letter.
TEST(DibFontCell, MarksOfAFontFromASystemFontKeepOffTheirLetters)
{
    TCanvasModeGuard plain(false);
    QFont system(QStringLiteral("DejaVu Sans"));
    system.setPixelSize(64);
    system.setBold(true);
    auto f = CreateDibFontFromSystemFont(system, false, false);
    f->SetFontColor(0x0000FF);
    auto draw = [&](const QString& Text) {
        QImage img = Blank(120, 110);
        QPainter p(&img);
        f->WriteText(20, 10, Text, &p);
        return img;
    };
    const struct {
        const char* Letter;
        const char* Bare;
    } cases[] = {
        {"ạ", "a"}, {"ậ", "â"}, {"ệ", "ê"}, {"ộ", "ô"}, {"ọ", "o"}, {"ụ", "u"},
        {"ó", "o"}, {"ò", "o"}, {"ỏ", "o"}, {"õ", "o"}, {"ữ", "ư"},
    };
    for (const auto& c : cases) {
        const QImage letter = draw(QString::fromUtf8(c.Letter)), bare = draw(QString::fromUtf8(c.Bare));
        int mark = 0, onLetter = 0;
        for (int y = 0; y < letter.height(); ++y)
            for (int x = 0; x < letter.width(); ++x) {
                if (letter.pixel(x, y) == bare.pixel(x, y)) continue;
                ++mark;
                onLetter += InkNear(bare, x, y);
            }
        EXPECT_GT(mark, 20) << c.Letter;
        EXPECT_EQ(onLetter, 0) << c.Letter;
    }
}
