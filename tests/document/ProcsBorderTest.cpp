// Border and frame drawing, and the break count of a justified run.
#include "FormatFixture.h"

#include "document/model/FEProcs.h"

#include <gtest/gtest.h>

namespace pimoli {
namespace {

using namespace pimoli::test;

TBorder Edges(uint8_t L, uint8_t T, uint8_t R, uint8_t B, TColor Color = 0)
{
    TBorder b{};
    b.btLeft = {L, 2.0, Color};
    b.btTop = {T, 2.0, Color};
    b.btRight = {R, 2.0, Color};
    b.btBottom = {B, 2.0, Color};
    return b;
}

QImage Drawn(const TBorder& B, float Scale = 1, TRect Rect = {10, 10, 50, 40})
{
    QImage img = BlankImage(80, 70);
    QPainter p(&img);
    DrawBorder(p, Rect, B, Scale);
    return img;
}

TEST(Border, EdgeWidthsByStyle)
{
    const int widths[16] = {0, 1, 2, 3, 4, 5, 2, 4, 1, 5, 5, 0, 0, 0, 0, 0};
    for (int s = 0; s < 16; ++s) {
        EXPECT_EQ(EdgeWidth(uint8_t(s)), widths[s]) << s;
        EXPECT_EQ(EdgeWidth(uint8_t(s | 0x20)), widths[s]) << s; // the effect group takes no room
    }
}

TEST(Border, LinesOfEachStyleAcrossALeftEdge)
{
    struct Case {
        uint8_t Style;
        const char* Row; // columns 8 .. 17 at mid height
    };
    const Case cases[] = {
        {1, "..#......."}, {3, "..###....."}, {5, "..#####..."}, {6, "..#.#....."},
        {7, "..##.##..."}, {9, "..#.###..."}, {10, "..###.#..."}, {11, ".........."},
    };
    for (const Case& c : cases) EXPECT_EQ(RowPaint(Drawn(Edges(c.Style, 0, 0, 0)), 25, 8, 18), c.Row) << int(c.Style);
}

TEST(Border, EdgesAtTheFourSidesAndTheirColour)
{
    const QImage img = Drawn(Edges(1, 2, 3, 1, 0x0000FF));
    EXPECT_EQ(img.pixel(10, 25), 0xFFFF0000u);
    EXPECT_EQ(ColumnPaint(img, 30, 8, 14), "..##..");            // top, 2 wide from 10
    EXPECT_EQ(RowPaint(img, 25, 45, 52), "..###..");             // right: 3 wide ending at 50
    EXPECT_EQ(ColumnPaint(img, 30, 36, 42), "...#..");           // bottom ending at 40
    EXPECT_EQ(RowPaint(Drawn(Edges(1, 0, 0, 0), 2), 50, 18, 24), "..##..");   // scaled: 2 px from 20
    EXPECT_EQ(ColumnPaint(Drawn(Edges(1, 0, 0, 0), 2), 20, 16, 24), "....####"); // runs from 20
}

TEST(Border, DoubleLinesJoinAtTheCorners)
{
    // Style 6 all round: the inner line of the left edge starts 2 below the top edge's.
    const QImage img = Drawn(Edges(6, 6, 6, 6));
    EXPECT_EQ(ColumnPaint(img, 10, 8, 16), "..######"); // outer left line from the top
    EXPECT_EQ(ColumnPaint(img, 12, 8, 16), "..#.####"); // inner from 12, the top's lines cross it
    EXPECT_EQ(RowPaint(img, 10, 8, 16), "..######");
    // Without neighbours both lines run the whole edge.
    const QImage alone = Drawn(Edges(6, 0, 0, 0));
    EXPECT_EQ(ColumnPaint(alone, 12, 8, 14), "..####");
}

TEST(Border, ShadowGroupAddsASoftShadow)
{
    const QImage img = Drawn(Edges(0x21, 0x21, 0x21, 0x21));
    // Five passes right of and below the box, fading out.
    int previous = 256;
    for (int x = 49; x < 54; ++x) {
        const int a = qAlpha(img.pixel(x, 30));
        EXPECT_GT(a, 0) << x;
        if (x > 50) {
            EXPECT_LT(a, previous) << x;
        }
        previous = a;
    }
    EXPECT_EQ(qAlpha(img.pixel(55, 30)), 0);
    EXPECT_GT(qAlpha(img.pixel(30, 42)), 0); // the bottom pass
    // No effect bits on the bottom edge: no bottom shadow line.
    const QImage side = Drawn(Edges(0x21, 0x21, 0x21, 0x01));
    EXPECT_EQ(qAlpha(side.pixel(30, 42)), 0);
    EXPECT_GT(qAlpha(side.pixel(52, 30)), 0);
    EXPECT_EQ(qAlpha(Drawn(Edges(0x11, 0x11, 0x11, 0x11)).pixel(52, 30)), 0);
}

TEST(Border, ObjectFramesByStyle)
{
    struct Case {
        int Style;
        const char* LeftRow;  // columns 8 .. 17
        const char* RightRow; // columns 43 .. 52
    };
    const Case cases[] = {
        {1, "..#.......", "......#..."},
        {6, "..#.#.....", ".....#.#.."},
        {9, "..#.###...", "..###.#..."}, // the thin line outside on every edge
        {10, "..###.#...", "..#.###..."},
        {11, "..........", ".........."},
        {0, "..........", ".........."},
    };
    for (const Case& c : cases) {
        QImage img = BlankImage(80, 70);
        {
            QPainter p(&img);
            DrawObjectFrame(p, {10, 10, 50, 40}, c.Style, 0xFF, 1);
        }
        EXPECT_EQ(RowPaint(img, 25, 8, 18), c.LeftRow) << c.Style;
        EXPECT_EQ(RowPaint(img, 25, 43, 53), c.RightRow) << c.Style;
    }
}

TEST(BreakCount, SpacesBeforeTheLastNonBlank)
{
    struct Case {
        const char* Text;
        int Count;
        int Breaks;
    };
    const Case cases[] = {
        {"a b c", 5, 2}, {"a b c  ", 7, 2}, {" a", 2, 1}, {"a", 1, 0},
        {"a b", 1, 0},   {"    ", 4, 0},    {"a b c", 3, 1}, {"a\tb c", 5, 1},
    };
    for (const Case& c : cases) {
        const QString s = QString::fromLatin1(c.Text);
        EXPECT_EQ(GetBreakCount(s.constData(), uint16_t(c.Count)), c.Breaks) << c.Text << " " << c.Count;
    }
    EXPECT_EQ(GetBreakCount(nullptr, 5), 0);
}

} // namespace
} // namespace pimoli
