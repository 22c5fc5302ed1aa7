// Paragraph layout data, border and bullet drawing, previews and the description texts.
#include "FormatFixture.h"

#include "canvas/Symbols.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace pimoli {
namespace {

using namespace pimoli::test;

// Checks how paragraph formats become line geometry, painted borders and bullets, previews and
// description texts. The layout tests put formats into a document's table, ask for the line at a
// character index and read the result from the document's current-line record, which each call
// fills anew. The drawing tests skip that step: they set the line record by hand, paint into a
// transparent image and compare pixels. Indents are given in inches and results in pixels at 96
// per inch, so 1 inch of left indent puts the paragraph edge at 96.
TParaFormat Indented(double First, double Left, double Right)
{
    TParaFormat p = TParagraphItem::DefaultFormat();
    p.ptIndent = {First, Left, Right};
    return p;
}

// For the first line the text starts at 96 + 24 + 5 = 125, and for later lines at 96 + 5 = 101. A
// negative first indent also moves the paragraph region itself: 96 - 48 = 48, with text from 53.
// The right side is 600 - 48 = 552 for the paragraph and 547 for the text.
TEST(ParaInfo, RegionsFollowIndentsBulletAndBorder)
{
    struct Case {
        const char* What;
        TParaFormat Format;
        bool FirstLine;
        int Left, Right, LeftIndent, ParaLeft;
    };
    // The first-line indent here is positive. With a bullet present it is not applied, so the text
    // of the first line starts at 101 instead of 125.
    TParaFormat hanging = Indented(0.25, 1, 0.5);
    hanging.ptBullet.blPresent = 1;
    // Each styled side edge takes another 2 px from the text but leaves the paragraph region
    // alone: 125 becomes 127 and 547 becomes 545.
    TParaFormat bordered = Indented(0.25, 1, 0.5);
    bordered.ptBorder.btLeft.beStyle = 1;
    bordered.ptBorder.btRight.beStyle = 3;
    const Case cases[] = {
        // left indent 96 px, right 48, first line 24; 5 px of room inside the text area
        {"first line", Indented(0.25, 1, 0.5), true, 125, 547, 101, 96},
        {"next line", Indented(0.25, 1, 0.5), false, 101, 547, 101, 96},
        {"hanging first line", Indented(-0.5, 1, 0.5), true, 53, 547, 101, 48},
        {"hanging bullet", hanging, true, 101, 547, 101, 96},
        {"left and right edges", bordered, true, 127, 545, 103, 96},
    };
    for (const Case& c : cases) {
        auto doc = ThreeParas(1, 1, 0);
        doc->eiParas->Add(TParagraphItem::InitFrom(c.Format));
        doc->eiBuffers->FormatData()[2] = 0x02; // the first break's bits: right aligned
        // Index 0 lies in the first paragraph, whose byte is 1, so the item just added as format 1
        // must come back. The second paragraph also uses format 1, which is why the line reports
        // the same paragraph format after it but not before it.
        TParagraphItem* item = doc->eiParas->GetParaInfo(0, c.FirstLine);
        const TLineInfo& l = doc->eiCurrentLine;
        EXPECT_EQ(item, doc->eiParas->GetFormatItem(1)) << c.What;
        EXPECT_EQ(l.tmRegion.Left, c.Left) << c.What;
        EXPECT_EQ(l.tmRegion.Right, c.Right) << c.What;
        EXPECT_EQ(l.tmLeftIndent, c.LeftIndent) << c.What;
        EXPECT_EQ(l.tmParaRegion.Left, c.ParaLeft) << c.What;
        EXPECT_EQ(l.tmParaRegion.Right, 600 - 48) << c.What;
        EXPECT_EQ(l.tmLineRegion, (TLineRegion{int16_t(c.Left), int16_t(c.Right), 0})) << c.What;
        EXPECT_EQ(l.tmBkgndRegion, (TRect{0, 0, 600, 400})) << c.What;
        EXPECT_EQ(l.tmAlignment, 2) << c.What;
        EXPECT_EQ(l.tmFirstLine, c.FirstLine) << c.What;
        EXPECT_FALSE(l.tmSamePrevPara) << c.What;
        EXPECT_TRUE(l.tmSameNextPara) << c.What;
    }
}

// The limit is 1000 inches either way, 96000 px, plus the usual 5 px of room. Infinity is held
// like any large number, while NaN counts as no indent and leaves just the 5 px.
TEST(ParaInfo, LengthsBeyondAnyPageAreHeldAtThePageLimit)
{
    struct Case {
        double Left;
        int RegionLeft;
    };
    const Case cases[] = {{1e300, 96000 + 5}, {-1e300, -96000 + 5}, {std::nan(""), 5},
                          {std::numeric_limits<double>::infinity(), 96000 + 5}};
    for (const Case& c : cases) {
        auto doc = ThreeParas(1, 0, 0);
        TParaFormat p = Indented(0, c.Left, 0);
        p.ptBullet.blIndent = c.Left;
        doc->eiParas->Add(TParagraphItem::InitFrom(p));
        doc->eiParas->GetParaInfo(0, false);
        EXPECT_EQ(doc->eiCurrentLine.tmRegion.Left, c.RegionLeft) << c.Left;
    }
}

// Joining needs the 0x10 bit in the edge style and left indents that agree to about a hundredth of
// an inch. The two paragraphs use separate table entries, so joining must come from comparing the
// formats and not from equal format numbers.
TEST(ParaInfo, BoxedBordersJoinNeighboursOfTheSameBox)
{
    struct Case {
        const char* What;
        uint8_t Style;
        double SecondLeft;
        bool Joined;
    };
    const Case cases[] = {
        {"boxed, same indents", 0x11, 1.0, true},
        {"boxed, left edge within a hundredth", 0x11, 1.004, true},
        {"boxed, other left edge", 0x11, 1.2, false},
        {"plain line style never joins", 0x01, 1.0, false},
    };
    for (const Case& c : cases) {
        auto doc = ThreeParas(1, 2, 0);
        TParaFormat a = Indented(0, 1, 0);
        for (TBorderEdge* e : {&a.ptBorder.btLeft, &a.ptBorder.btTop, &a.ptBorder.btRight, &a.ptBorder.btBottom})
            e->beStyle = c.Style;
        TParaFormat b = a;
        b.ptIndent.inLeft = c.SecondLeft;
        b.ptShading = 0x00FFFF; // shading takes no part
        doc->eiParas->Add(TParagraphItem::InitFrom(a));
        doc->eiParas->Add(TParagraphItem::InitFrom(b));
        // Index 3 is the "B" of the second paragraph, whose top meets the first one's bottom.
        // Index 0 then checks the same joint from the other side.
        doc->eiParas->GetParaInfo(3, true);
        EXPECT_EQ(doc->eiCurrentLine.tmTopBorder, c.Joined) << c.What;
        EXPECT_FALSE(doc->eiCurrentLine.tmSamePrevPara) << c.What;
        doc->eiParas->GetParaInfo(0, true);
        EXPECT_EQ(doc->eiCurrentLine.tmBottomBorder, c.Joined) << c.What;
        EXPECT_FALSE(doc->eiCurrentLine.tmTopBorder) << c.What; // no paragraph before
    }
}

// Sets up a one-letter document at scale 1 and a format with left, top and bottom edges in
// different colours, so that a pixel tells which edge painted it. Tests may change Format before
// calling Draw.
class ParaBorderDraw : public ::testing::Test {
protected:
    ParaBorderDraw() : Doc(MakeDoc(QStringLiteral("A"))), Img(BlankImage(80, 60))
    {
        Doc->eiScale = 1;
        TParaFormat p = TParagraphItem::DefaultFormat();
        // Colours hold red in the low byte, while image pixels hold it in the high one: 0x0000FF
        // here is read back as 0xFFFF0000. The left edge is therefore red, the top blue and the
        // bottom green.
        p.ptBorder.btLeft = {1, 2.0, 0x0000FF};
        p.ptBorder.btTop = {1, 2.0, 0xFF0000};
        p.ptBorder.btBottom = {1, 2.0, 0x00FF00};
        Format = p;
    }

    // Draws the border of a line whose paragraph region is (10, 10) - (60, 30).
    void Draw(bool First, bool Breaks, bool JoinTop = false, bool JoinBottom = false)
    {
        // One image serves every case of a test, so the edges of the previous call have to be
        // wiped first.
        Img.fill(Qt::transparent);
        Doc->eiParas->Add(TParagraphItem::InitFrom(Format));
        // Each call appends a fresh item, and the last index picks the one made from the current
        // Format.
        TParagraphItem* item = Doc->eiParas->GetFormatItem(Doc->eiParas->Count() - 1);
        TLineInfo& l = Doc->eiCurrentLine;
        l.tmParaRegion = {10, 10, 60, 30};
        l.tmFirstLine = First;
        l.tmBreakPara = Breaks;
        l.tmTopBorder = JoinTop;
        l.tmBottomBorder = JoinBottom;
        QPainter p(&Img);
        item->DrawParaBorder(p);
    }

    QRgb At(int x, int y) const { return Img.pixel(x, y); }

    std::unique_ptr<TEditorInfo> Doc;
    QImage Img;
    TParaFormat Format;
};

// The top edge belongs to the first line and the bottom edge to the line that ends the paragraph;
// a joined side drops its edge. The region's bottom is exclusive, so the bottom edge of 10 to 30
// is painted at y = 29, and lines are 1 px thick, leaving x = 11 empty.
TEST_F(ParaBorderDraw, EdgesByTheLinesPlaceInItsParagraph)
{
    struct Case {
        const char* What;
        bool First, Breaks, JoinTop, JoinBottom;
        bool Top, Bottom;
    };
    const Case cases[] = {
        {"only line", true, true, false, false, true, true},
        {"first of several", true, false, false, false, true, false},
        {"last of several", false, true, false, false, false, true},
        {"middle", false, false, false, false, false, false},
        {"joined above and below", true, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        Draw(c.First, c.Breaks, c.JoinTop, c.JoinBottom);
        EXPECT_EQ(At(10, 20), 0xFFFF0000u) << c.What; // the left edge, red, on every line
        EXPECT_EQ(At(11, 20), 0u) << c.What;
        EXPECT_EQ(At(30, 10) == 0xFF0000FFu, c.Top) << c.What;
        EXPECT_EQ(At(30, 29) == 0xFF00FF00u, c.Bottom) << c.What;
    }
}

// Points become pixels by 96 / 72. The top edge moves from y = 10 up to 6 and the bottom edge from
// 29 down to 37, which is where the column strings show the mark.
TEST_F(ParaBorderDraw, SpacingBeforeAndAfterWidensTheBox)
{
    Format.ptBefore = 3; // 4 px
    Format.ptAfter = 6;  // 8 px
    Draw(true, true);
    EXPECT_EQ(ColumnPaint(Img, 30, 4, 8), "..#.");
    EXPECT_EQ(ColumnPaint(Img, 30, 35, 40), "..#..");
    Draw(true, true, true, true); // joined: no spacing, no edges
    EXPECT_EQ(ColumnPaint(Img, 30, 4, 40).count(u'#'), 0);
    EXPECT_EQ(At(10, 20), 0xFFFF0000u);
}

// The bullet glyph as the symbol database gives it, at the point size the format asks for.
QImage ReferenceGlyph(int Index, float PointSize, TColor Color, QSize Size, float Left, float Baseline)
{
    TSymbolObject g(Index, PointSize);
    g.AlignOriginToZero();
    QImage img = BlankImage(Size.width(), Size.height());
    QPainter p(&img);
    const float w = g.Width();
    // The room is 0.3 * 96 = 28.8 px wide and ends at Left. A glyph 8.8 px wide would have 10 px
    // on both sides and so run from 81.2 to 90 when Left is 100.
    g.Draw(&p, QPointF(Left - (28.8f - w) / 2 - w, Baseline - g.Height()), ColorToAlphaColor(Color), 1);
    return img;
}

TEST(ParaBullet, SitsCentredInItsRoomOnTheBaseline)
{
    auto doc = MakeDoc(QStringLiteral("A"));
    doc->eiScale = 1;
    TParaFormat p = TParagraphItem::DefaultFormat();
    p.ptBullet.blPresent = 1;
    p.ptBullet.blColor = 0x0000FF;
    doc->eiParas->Add(TParagraphItem::InitFrom(p));
    TParagraphItem* item = doc->eiParas->GetFormatItem(1);
    TLineInfo line;
    line.tmRegion = {100, 0, 300, 30};
    line.tmBaseline = 20;
    line.tmTextHeight = 24;
    QImage img = BlankImage(160, 40);
    {
        QPainter painter(&img);
        item->DrawBullet(painter, 0, line);
    }
    // Glyph 183 at 12 points (no size given), centred in the 0.3-inch room left of the text,
    // its bottom on the baseline.
    const QImage expected = ReferenceGlyph(183, 12, 0x0000FF, img.size(), 100, 20);
    EXPECT_EQ(img, expected);
    // Two blank images would also compare equal, so the rightmost painted pixel is searched for:
    // it proves that something was drawn and that it stays left of the text at x = 100.
    int right = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0) right = std::max(right, x);
    ASSERT_GE(right, 0) << "no bullet drawn";
    EXPECT_LT(right, 100);

    // A size of its own, scaled with the document; the glyph is rebuilt when the format changes.
    doc->eiScale = 2;
    p.ptBullet.blSize = 9;
    item->SetFormat(p);
    QImage big = BlankImage(320, 80);
    {
        QPainter painter(&big);
        item->DrawBullet(painter, 0, line);
    }
    TSymbolObject g(183, 18);
    g.AlignOriginToZero();
    // The glyph is built at 9 * 2 = 18 points, so its measures are already scaled. They are halved
    // to centre it in unscaled units, and the whole position is then doubled.
    const float w = g.Width() / 2;
    QImage expectedBig = BlankImage(320, 80);
    {
        QPainter painter(&expectedBig);
        g.Draw(&painter, QPointF((100 - (28.8f - w) / 2 - w) * 2, (20 - g.Height() / 2) * 2),
               ColorToAlphaColor(0x0000FF), 1);
    }
    EXPECT_EQ(big, expectedBig);
}

TEST(ParaPreview, BarShadingAndTextLines)
{
    auto doc = MakeDoc({});
    doc->eiScale = 1;
    TParaFormat p = TParagraphItem::DefaultFormat();
    p.ptShading = 0x00FFFF; // yellow
    p.ptTabs[0].tbDefault = 0;
    p.ptTabs[0].tbPosition = 0.5;
    doc->eiParas->Add(TParagraphItem::InitFrom(p));
    QImage img = BlankImage(120, 60);
    {
        QPainter painter(&img);
        doc->eiParas->GetFormatItem(1)->PreviewPara(painter, QRect(0, 0, 101, 50), 200); // 0.48 preview px per unit
    }
    EXPECT_EQ(img.pixel(50, 3), 0xFFC0C0C0u);  // the paragraph before
    EXPECT_EQ(img.pixel(50, 45), 0xFFFFFF00u); // the shaded box
    EXPECT_EQ(img.pixel(50, 19), 0xFFC0C0C0u); // the first text line, 3 px thick from 18
    EXPECT_EQ(img.pixel(90, 35), 0xFFFFFF00u); // the last line stops 20 px short
    // 0.5 * 96 * 0.48 is 23.04, hence column 23. The tick is white, which differs from both the
    // grey of the text bars and the transparent background.
    EXPECT_EQ(img.pixel(23, 7), 0xFFFFFFFFu);  // the tick of the tab stop at 0.5 * 96 * 0.48
}

// Both texts share the order of their parts and the English heading and margins; the remaining
// labels depend on the language. Each border name is followed by a space, so a format without
// borders leaves just the space after the label.
TEST(ParaDescription, TextsInBothLanguages)
{
    const auto plain = TParagraphItem::InitFrom(TParagraphItem::DefaultFormat());
    EXPECT_EQ(plain->Description(),
              QString::fromUtf8("~BParagraph format:~b\r\n"
                                "     Margins: First line: 0\"; Left: 0\"; Right: 0\"\r\n"
                                "     Màu nền: 255,255,255; Khung: \r\n"
                                "     Hoa thị: Không.\r\n"
                                "     Số vị trí tab: 0\r\n"
                                "     Đầu đoạn:0 pt; Cuối đoạn:0 pt; Khoảng cách dòng: Đơn"));

    TParaFormat p = Indented(-0.25, 1.5, 0.125);
    p.ptShading = MakeRGB(1, 2, 3);
    p.ptBorder.btLeft.beStyle = 1;
    p.ptBorder.btBottom.beStyle = 0x12;
    p.ptBullet.blPresent = 1;
    // Only stops that are not default ones are counted, wherever they stand in the array: entries
    // 4 and 9 give a count of 2.
    p.ptTabs[4].tbDefault = 0;
    p.ptTabs[9].tbDefault = 0;
    p.ptBefore = 6;
    p.ptAfter = 3;
    // The low 16 bits choose the spacing rule, here 3 for "At least"; the 12 in the high bits does
    // not show in the text.
    p.ptLineSpacing = 3 | (12u << 16);
    const auto rich = TParagraphItem::InitFrom(p);
    EXPECT_EQ(rich->EnglishDescription(),
              QString::fromUtf8("~BParagraph format:~b\r\n"
                                "     Margins: First line: -0.25\"; Left: 1.5\"; Right: 0.125\"\r\n"
                                "     Shading: 1,2,3; Borders: Left Bottom \r\n"
                                "     Bullet: Yes; Bullet character: 183; Font: Symbol\r\n"
                                "     Tab count: 2\r\n"
                                "     Before: 6pt; After: 3pt; Line spacing: At least"));
    EXPECT_TRUE(rich->Description().endsWith(QString::fromUtf8("Khoảng cách dòng: Tối thiểu")));
    // A rule number without a name leaves the text after the label empty.
    p.ptLineSpacing = 9;
    EXPECT_TRUE(TParagraphItem::InitFrom(p)->EnglishDescription().endsWith("Line spacing: "));
}

} // namespace
} // namespace pimoli
