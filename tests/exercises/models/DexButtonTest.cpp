// The glyph button, the painted panel and their shapes: widgets rendered into images.
#include "exercises/models/DexButton.h"
#include "ExModelsTestUtil.h"

#include <gtest/gtest.h>
#include <map>

using namespace pimoli;
using namespace pimoli::test;

// ---- shapes -----------------------------------------------------------------------------------

TEST(ShapePathTest, CornerTypesShapeTheChosenCorners)
{
    const QRectF r(0, 0, 100, 60);
    // Probe points are picked around the 20-unit corner of r. Round: (3,3) is 24.0 from the arc
    // centre (20,20), so outside, while (10,10) is 14.1 away, so inside. Bevel cuts along x + y =
    // 20, so (8,8) falls outside and (12,12) inside. InnerRound scoops a circle around the corner
    // itself: (10,10) is 14.1 from it and gone, (16,16) is 22.6 away and stays. InnerLine removes
    // the whole 20 x 20 square, so (25,5) and (5,25) just clear it.
    struct Case {
        TCornerType type;
        QPointF point;
        bool inside;
    } cases[] = {
        {TCornerType::Round, {3, 3}, false},      {TCornerType::Round, {10, 10}, true},
        {TCornerType::Round, {97, 57}, false},    {TCornerType::Bevel, {8, 8}, false},
        {TCornerType::Bevel, {12, 12}, true},     {TCornerType::InnerRound, {10, 10}, false},
        {TCornerType::InnerRound, {16, 16}, true}, {TCornerType::InnerLine, {15, 15}, false},
        {TCornerType::InnerLine, {25, 5}, true},  {TCornerType::InnerLine, {5, 25}, true},
        {TCornerType::InnerLine, {85, 45}, false}, {TCornerType::Round, {50, 30}, true},
    };
    for (const Case& c : cases) {
        const QPainterPath path = ShapeRectPath(r, 20, 20, AllCorners, c.type);
        EXPECT_EQ(path.contains(c.point), c.inside) << int(c.type) << " " << c.point.x() << "," << c.point.y();
    }
    // Corners left out of the set stay square even though radii are given, so the point one unit
    // in from the top left is inside and its mirror at the top right is not.
    const QPainterPath some = ShapeRectPath(r, 20, 20, crTopRight | crBottomLeft, TCornerType::Round);
    EXPECT_TRUE(some.contains(QPointF(1, 1)));
    EXPECT_FALSE(some.contains(QPointF(99, 1)));
    EXPECT_TRUE(some.contains(QPointF(99, 59)));
    EXPECT_FALSE(some.contains(QPointF(1, 59)));
    // Radii are cut to half the side: a 100 x 60 rectangle becomes an ellipse.
    const QPainterPath ellipse = ShapeRectPath(r, 500, 500, AllCorners, TCornerType::Round);
    // With radii cut to 50 and 30, (8,8) gives (42/50)² + (22/30)² = 1.24, which is beyond 1 and
    // so outside. The next two points lie on the axes, two units inside the ellipse.
    EXPECT_FALSE(ellipse.contains(QPointF(8, 8)));
    EXPECT_TRUE(ellipse.contains(QPointF(50, 2)));
    EXPECT_TRUE(ellipse.contains(QPointF(2, 30)));
    // One zero radius is enough to make the corners square, whatever the other radius says.
    const QPainterPath square = ShapeRectPath(r, 0, 20, AllCorners, TCornerType::Round);
    EXPECT_TRUE(square.contains(QPointF(0.5, 0.5)));
}

TEST(ShapePathTest, SidesPathRunsAlongTheChosenSidesOnly)
{
    const QRectF r(0, 0, 100, 60);
    const QPainterPath top = ShapeSidesPath(r, 0, 0, AllCorners, TCornerType::Round, sdTop);
    // The start and end points pin the direction as well as the place: the top side runs from left
    // to right, and the other sides follow clockwise.
    EXPECT_EQ(top.pointAtPercent(0), QPointF(0, 0));
    EXPECT_EQ(top.pointAtPercent(1), QPointF(100, 0));
    EXPECT_DOUBLE_EQ(top.length(), 100);

    const QPainterPath bottomLeft =
        ShapeSidesPath(r, 0, 0, AllCorners, TCornerType::Round, sdBottom | sdLeft);
    // Clockwise, the bottom side runs from right to left and the left side then runs upwards, so
    // the joined run starts at the bottom right and ends at the top left. Its length is 100 + 60.
    EXPECT_EQ(bottomLeft.pointAtPercent(0), QPointF(100, 60));
    EXPECT_EQ(bottomLeft.pointAtPercent(1), QPointF(0, 0));
    EXPECT_DOUBLE_EQ(bottomLeft.length(), 160);

    // A rounded corner between two drawn sides is part of the run; one beside a missing side
    // only shortens its side.
    const QPainterPath rounded =
        ShapeSidesPath(r, 10, 10, AllCorners, TCornerType::Round, sdTop | sdRight);
    // The left side is missing, so the top begins after the corner radius at x = 10. For the same
    // reason the right side stops at y = 50, ten short of the bottom.
    EXPECT_EQ(rounded.pointAtPercent(0), QPointF(10, 0));
    EXPECT_EQ(rounded.pointAtPercent(1), QPointF(100, 50));
    // The run is 80 along the top, a quarter arc of about 15.7 and 40 down the right side, about
    // 135.7 in all. The tolerance allows for the arc being a curve approximation.
    EXPECT_NEAR(rounded.length(), 80 + 40 + M_PI * 10 / 2, 0.1);

    // Opposite sides do not touch, so the path has two separate pieces. The jump between them adds
    // nothing to the length: 60 + 60.
    const QPainterPath left = ShapeSidesPath(r, 0, 0, AllCorners, TCornerType::Round, sdLeft | sdRight);
    EXPECT_DOUBLE_EQ(left.length(), 120);
    EXPECT_TRUE(ShapeSidesPath(r, 0, 0, AllCorners, TCornerType::Round, TSides()).isEmpty());
}

// ---- TAdvPanel --------------------------------------------------------------------------------

TEST(AdvPanelTest, DefaultPanelIsWhiteWithAOnePixelBlackBorder)
{
    TAdvPanel panel;
    panel.resize(20, 10);
    const QImage img = Render(panel);
    EXPECT_TRUE(PixelIs(img, 10, 0, 0xFF000000));
    EXPECT_TRUE(PixelIs(img, 0, 5, 0xFF000000));
    EXPECT_TRUE(PixelIs(img, 19, 5, 0xFF000000));
    EXPECT_TRUE(PixelIs(img, 10, 5, 0xFFFFFFFF));
    EXPECT_TRUE(PixelIs(img, 1, 1, 0xFFFFFFFF));
    // The shape is inset by half the pen width, so a 1-pixel stroke centred on its edge covers
    // exactly the outermost pixels. For 20 x 10 that gives an origin of 0.5 and a size of 19 x 9.
    EXPECT_EQ(panel.ShapeRect(), QRectF(0.5, 0.5, 19, 9));
}

TEST(AdvPanelTest, FillStrokeAndCornersPaintTheShape)
{
    TAdvPanel panel;
    panel.resize(100, 60);
    panel.SetFillColor(QColor(0x25, 0x6D, 0x80));
    panel.SetStroke(QPen(Qt::white, 2));
    panel.SetXRadius(16);
    panel.SetYRadius(16);
    // A 2-pixel pen insets the shape by 1. The stroke then covers rows 0 and 1, which is why both
    // are probed as white below and row 3 as fill.
    EXPECT_EQ(panel.ShapeRect(), QRectF(1, 1, 98, 58));
    const QImage img = Render(panel);
    // The arc centre is at (17,17) and the stroke reaches 17 from it. The centre of pixel (1,1) is
    // about 21.9 away, so neither fill nor stroke may touch it.
    EXPECT_EQ(qAlpha(img.pixel(1, 1)), 0) << "outside the rounded corner";
    EXPECT_EQ(qAlpha(img.pixel(98, 58)), 0);
    EXPECT_TRUE(PixelIs(img, 50, 30, 0xFF256D80));
    EXPECT_TRUE(PixelIs(img, 50, 0, 0xFFFFFFFF));
    EXPECT_TRUE(PixelIs(img, 50, 1, 0xFFFFFFFF));
    EXPECT_TRUE(PixelIs(img, 0, 30, 0xFFFFFFFF));
    EXPECT_TRUE(PixelIs(img, 50, 3, 0xFF256D80));

    // Without a pen there is no inset, and the shape rectangle grows back to the full widget.
    panel.SetStroke(QPen(Qt::NoPen));
    panel.SetFillColor(QColor(0, 0, 0, 150));
    // YRadius is still 16 here. The filled corner pixels below show that a zero XRadius alone
    // squares the corners.
    panel.SetXRadius(0);
    const QImage flat = Render(panel);
    EXPECT_EQ(panel.ShapeRect(), QRectF(0, 0, 100, 60));
    for (QPoint pt : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 59), QPoint(99, 59), QPoint(50, 30)})
        EXPECT_TRUE(PixelIs(flat, pt.x(), pt.y(), qRgba(0, 0, 0, 150), 2)) << pt.x() << "," << pt.y();
}

TEST(AdvPanelTest, PartialSidesStrokeOnlyThoseSidesAndFillToTheEdge)
{
    TAdvPanel panel;
    panel.resize(40, 20);
    panel.SetFillColor(QColor(14, 63, 92));
    panel.SetStroke(QPen(QColor(197, 218, 244), 4));
    // The inset applies to stroked sides. The 4-pixel bottom stroke takes rows 16 to 19, while the
    // other three sides have no stroke and no gap, so the fill must reach them.
    panel.SetSides(sdBottom);
    const QImage img = Render(panel);
    EXPECT_TRUE(PixelIs(img, 20, 0, 0xFF0E3F5C)) << "no stroke on top: the fill reaches the edge";
    EXPECT_TRUE(PixelIs(img, 0, 10, 0xFF0E3F5C));
    EXPECT_TRUE(PixelIs(img, 39, 10, 0xFF0E3F5C));
    EXPECT_TRUE(PixelIs(img, 20, 19, 0xFFC5DAF4));
    EXPECT_TRUE(PixelIs(img, 20, 16, 0xFFC5DAF4));
    EXPECT_TRUE(PixelIs(img, 20, 14, 0xFF0E3F5C));
}

TEST(AdvPanelTest, ABitmapFillIsTiledFromTheTopLeftCorner)
{
    QImage tile = Canvas(10, 10);
    // The tile has four 5 x 5 quadrants of different colours, so a wrong offset, a mirrored axis
    // or a stretched tile shows up as a wrong colour.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            tile.setPixel(x, y, x < 5 ? (y < 5 ? Red : Green) : (y < 5 ? Blue : Yellow));
    TAdvPanel panel;
    // Neither side is a multiple of 10, so the last column and row of tiles are cut off rather
    // than scaled to fit.
    panel.resize(37, 26);
    panel.SetStroke(QPen(Qt::NoPen));
    panel.SetFill(QBrush(tile));
    const QImage img = Render(panel);
    // The expected colour follows from the remainders by 10. For (12,7) they are 2 and 7, the
    // lower left quadrant, hence Green; for (36,25) they are 6 and 5, hence Yellow.
    struct Probe {
        int x, y;
        QRgb color;
    } probes[] = {{1, 1, Red}, {7, 2, Blue}, {12, 7, Green}, {18, 18, Yellow}, {31, 21, Red}, {36, 25, Yellow},
                  {33, 2, Red}, {36, 3, Blue}};
    for (const Probe& p : probes)
        EXPECT_TRUE(PixelIs(img, p.x, p.y, p.color)) << p.x << "," << p.y;
    EXPECT_FALSE(panel.Preparing());
}

TEST(AdvPanelTest, AnOnPaintHandlerReplacesThePanelsPainting)
{
    TAdvPanel panel;
    panel.resize(30, 20);
    panel.SetFillColor(Qt::red);
    QRectF given;
    int calls = 0;
    panel.OnPaint = [&](TObject* sender, QPainter& canvas, const QRectF& rect) {
        EXPECT_EQ(sender, &panel);
        given = rect;
        ++calls;
        canvas.fillRect(QRectF(0, 0, 5, 5), Qt::blue);
    };
    const QImage img = Render(panel);
    EXPECT_EQ(calls, 1);
    // The handler gets the whole widget rectangle, not the shape rectangle inset for the stroke.
    EXPECT_EQ(given, QRectF(0, 0, 30, 20));
    EXPECT_TRUE(PixelIs(img, 2, 2, Blue));
    EXPECT_EQ(qAlpha(img.pixel(15, 10)), 0) << "neither fill nor stroke";
    EXPECT_EQ(qAlpha(img.pixel(29, 19)), 0);
}

TEST(AdvPanelTest, OpacityFadesThePanelWithItsChildren)
{
    QWidget host;
    host.resize(40, 40);
    // The panels are created with new and never deleted here, because a Qt parent deletes its
    // children: host owns panel, and panel owns child.
    auto* panel = new TAdvPanel(&host);
    panel->setGeometry(0, 0, 40, 40);
    panel->SetStroke(QPen(Qt::NoPen));
    panel->SetFillColor(Qt::red);
    auto* child = new TAdvPanel(panel);
    child->setGeometry(20, 20, 20, 20);
    child->SetStroke(QPen(Qt::NoPen));
    child->SetFillColor(Qt::blue);
    panel->SetOpacity(0.5f);
    const QImage img = Render(host);
    EXPECT_TRUE(PixelIs(img, 5, 5, qRgba(255, 0, 0, 128), 4));
    // The child must come out as plain half-transparent blue. Panel and children are composed
    // first and faded as one picture; fading them one by one would let the panel's red shine
    // through the child.
    EXPECT_TRUE(PixelIs(img, 30, 30, qRgba(0, 0, 255, 128), 4));
    panel->SetOpacity(1);
    // Full opacity removes the graphics effect instead of leaving one that does nothing, so an
    // opaque panel paints directly.
    EXPECT_EQ(panel->graphicsEffect(), nullptr);
    const QImage opaque = Render(host);
    EXPECT_TRUE(PixelIs(opaque, 30, 30, Blue));
    // Values below the range are clamped, so -3 is stored as 0.
    panel->SetOpacity(-3);
    EXPECT_FLOAT_EQ(panel->Opacity(), 0);
}

namespace {

// Stands in as the parent of a panel and counts the presses that reach it. Qt passes a mouse press
// on to the parent widget when the child does not accept it, so the count tells whether the panel
// took the press.
class PressCounter : public QWidget {
public:
    int Presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        ++Presses;
        // Accepting ends the propagation here, so a press is counted once and goes no further up.
        e->accept();
    }
};

} // namespace

TEST(AdvPanelTest, APanelTakesThePressesThatLandOnItUnlessHitTestIsOff)
{
    PressCounter parent;
    parent.resize(50, 50);
    auto* panel = new TAdvPanel(&parent);
    panel->setGeometry(0, 0, 50, 50);
    SendMouse(*panel, QEvent::MouseButtonPress, QPointF(10, 10));
    EXPECT_EQ(parent.Presses, 0);
    panel->SetHitTest(false);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    SendMouse(*panel, QEvent::MouseButtonPress, QPointF(10, 10));
    // The same press as before now ends at the parent, so the count moves from 0 to 1 through the
    // hit test setting alone.
    EXPECT_EQ(parent.Presses, 1);
}

// ---- TDexButton -------------------------------------------------------------------------------

namespace {

// Builds a glyph bitmap from a strip of n cells, each cw x ch. The caller keeps ownership: tests
// hand the button the bare pointer from get(), so the button must not delete it.
std::unique_ptr<TDEXBitmap> StripGlyph(int n, int cw, int ch)
{
    auto bm = std::make_unique<TDEXBitmap>();
    bm->SetDEX(DibOf(StripImage(n, cw, ch)));
    return bm;
}

// Every fully opaque pixel of the picture, by colour.
std::map<QRgb, int> OpaqueColors(const QImage& img)
{
    // Pixels with partial alpha are skipped, since antialiased edges over a transparent ground
    // would add blended colours that belong to no ink.
    std::map<QRgb, int> colors;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) == 255)
                ++colors[Color(img, x, y)];
    return colors;
}

// Counts the picture rows that hold at least one pixel more than half opaque, as a measure of how
// tall drawn text is. The result is in picture pixels, so it grows with the content scale.
int RowsWithInk(const QImage& img)
{
    int rows = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 128) {
                ++rows;
                // Leaving the row at its first hit keeps the count to one per row, however wide
                // the ink is.
                break;
            }
    return rows;
}

} // namespace

TEST(DexButtonTest, ANewButtonHasItsDefaultSettings)
{
    TDexButton b;
    EXPECT_EQ(b.size(), QSize(64, 25));
    EXPECT_EQ(b.sizeHint(), QSize(64, 25));
    EXPECT_FLOAT_EQ(b.GlyphScale(), 1);
    EXPECT_FLOAT_EQ(b.ContentScale(), 2);
    EXPECT_EQ(b.OutlineWidth(), 1);
    EXPECT_FALSE(b.Fill());
    EXPECT_TRUE(b.Outline());
    EXPECT_FALSE(b.CircleShape());
    EXPECT_EQ(b.GlyphCount(), 1);
    EXPECT_EQ(b.GlyphMargin(), 4);
    EXPECT_EQ(b.GlyphLayout(), TPicButtonLayout::blTwoPic);
    EXPECT_EQ(b.Alignment(), TButtonTextAlign::baCenter);
    EXPECT_TRUE(b.AlphaSensitive());
    EXPECT_EQ(b.SensitiveRegion(), QRect());
    EXPECT_FLOAT_EQ(b.TextOpacity(), 1);
    EXPECT_FLOAT_EQ(b.DisabledOpacity(), 1);
    EXPECT_FLOAT_EQ(b.FontSize(), 12);
    EXPECT_TRUE(b.text().isEmpty());
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(b.Corners(), AllCorners);
    EXPECT_EQ(b.CornerType(), TCornerType::Round);
    EXPECT_EQ(b.Image(), nullptr);
    EXPECT_TRUE(b.Glyph()->Empty());
    // TColor holds blue in the high byte and red in the low one, so 0xC00000 is a dark blue. The
    // decimal 12632256 is 0xC0C0C0, a light grey.
    const TDexButtonColorSettings& c = *b.Colors();
    const std::pair<TColor, TColor> colors[] = {
        {c.BackColor(), 0xFFFFFF}, {c.OutlineColor(), 0},      {c.HighlightColor(), 0xC00000},
        {c.HighOutlineColor(), 0xC00000}, {c.TextNormal(), 0}, {c.TextPressed(), 0xFFFFFF},
        {c.TextHot(), 0xE00000},   {c.TextDisabled(), 12632256}};
    for (const auto& [got, want] : colors)
        EXPECT_EQ(got, want);
}

TEST(DexButtonTest, SettingsAreClampedToTheirRanges)
{
    TDexButton b;
    // Each row feeds one value per setting and names what must be stored. Outline width is held to
    // 1..6 and glyph scale to 1..5, so 0 becomes 1 and 7 becomes 5. A negative margin becomes 0.
    // The last row lies within the ranges and passes unchanged.
    struct Case {
        int outline, outlineGot;
        float scale, scaleGot;
        int margin, marginGot;
    } cases[] = {{0, 1, 0.5f, 1, -3, 0}, {9, 6, 7, 5, 0, 0}, {3, 3, 2.5f, 2.5f, 6, 6}};
    for (const Case& c : cases) {
        b.SetOutlineWidth(c.outline);
        b.SetGlyphScale(c.scale);
        b.SetGlyphMargin(c.margin);
        EXPECT_EQ(b.OutlineWidth(), c.outlineGot);
        EXPECT_FLOAT_EQ(b.GlyphScale(), c.scaleGot);
        EXPECT_FLOAT_EQ(b.Glyph()->Scale(), c.scaleGot) << "the glyph takes the scale";
        EXPECT_EQ(b.GlyphMargin(), c.marginGot);
    }
}

TEST(DexButtonTest, EachStateShowsItsGlyphFrame)
{
    // Rows: glyph count; columns: normal, pressed, disabled, hot.
    const int table[][5] = {{1, 0, 0, 0, 0}, {2, 0, 1, 1, 0}, {3, 0, 1, 2, 0}, {4, 0, 1, 2, 3}, {6, 0, 1, 2, 3}};
    // A state without a frame of its own falls back: with two glyphs disabled shares the pressed
    // frame, with fewer than four hot shares the normal one, and with six the last two are not
    // used by any state. The first column is the count, hence the offset of 1 for the state.
    for (const auto& row : table)
        for (uint8_t s = 0; s < 4; ++s)
            EXPECT_EQ(TDexButton::GlyphFrameOfState(s, row[0]), row[1 + s]) << row[0] << " glyphs, state " << int(s);
}

TEST(DexButtonTest, AOneGlyphButtonDimsItsGlyphWhenPressedOrDisabled)
{
    TDexButton b;
    const auto glyph = StripGlyph(1, 20, 20);
    b.SetGlyph(glyph.get());
    EXPECT_EQ(b.size(), QSize(20, 20)) << "a glyph-only button takes the glyph's size";
    EXPECT_TRUE(PixelIs(Render(b), 10, 10, Red));
    Enter(b);
    EXPECT_EQ(b.State(), dbsHot);
    EXPECT_TRUE(PixelIs(Render(b), 10, 10, Red));
    // The pointer leaves and, further down, the press is undone before the next state is set, so
    // each reading comes from one cause alone.
    Leave(b);
    b.SetIsPressed(true);
    EXPECT_EQ(b.State(), dbsPressed);
    // 153 is 0.6 of 255: with a single frame there is no other picture to show, so the state is
    // told by fading the glyph.
    EXPECT_TRUE(PixelIs(Render(b), 10, 10, qRgba(255, 0, 0, 153), 3));
    b.SetIsPressed(false);
    b.setEnabled(false);
    EXPECT_EQ(b.State(), dbsDisabled);
    EXPECT_TRUE(PixelIs(Render(b), 10, 10, qRgba(255, 0, 0, 153), 3));
    // The button is still disabled, so both factors apply: 0.6 x 0.5 x 255 is about 77.
    b.SetOpacity(0.5f);
    EXPECT_TRUE(PixelIs(Render(b), 10, 10, qRgba(255, 0, 0, 77), 3)) << "times the control's opacity";
    EXPECT_FALSE(b.HasStatePictures()) << "a bare glyph needs no state pictures";
}

TEST(DexButtonTest, MultiFrameGlyphsFollowTheState)
{
    TDexButton sheetButton;
    TDEXBitmap sheet;
    sheet.SetDEX(ThreeFrameSheet());
    sheetButton.SetGlyph(&sheet);
    EXPECT_EQ(sheetButton.GlyphCount(), 3) << "a frame list counts its frames";
    // The count of a frame list comes from the list itself, so a value set from outside is
    // ignored. A strip has no such information and depends on this call.
    sheetButton.SetGlyphCount(7);
    EXPECT_EQ(sheetButton.GlyphCount(), 3);
    EXPECT_EQ(sheetButton.size(), QSize(20, 20));

    TDexButton stripButton;
    const auto strip = StripGlyph(2, 20, 20);
    stripButton.SetGlyph(strip.get());
    // The count has to be set for a strip before its size means anything: the button takes the
    // size of one cell, 20 x 20, not of the whole strip.
    stripButton.SetGlyphCount(2);
    EXPECT_EQ(stripButton.GlyphCount(), 2) << "a strip keeps the cell count it is given";
    EXPECT_EQ(stripButton.size(), QSize(20, 20));

    struct Case {
        TDexButton* button;
        const char* state;
        QRgb atCentre;
        // Zero serves as the marker because no expected colour is fully transparent. The sheet's
        // second frame is clear at this point, which also proves that the red normal frame is not
        // left underneath it.
        QRgb atCorner; // 0: transparent
    } cases[] = {
        {&sheetButton, "normal", Red, Red},     {&sheetButton, "hot", Red, Red},
        {&sheetButton, "pressed", Green, 0},    {&sheetButton, "disabled", Blue, Blue},
        {&stripButton, "normal", Red, Red},     {&stripButton, "hot", Red, Red},
        {&stripButton, "pressed", Green, Green}, {&stripButton, "disabled", Green, Green},
    };
    for (const Case& c : cases) {
        TDexButton& b = *c.button;
        const std::string state = c.state;
        // The buttons are reused from case to case, so enabled, pressed and hover are all set anew
        // each time and nothing carries over from the case before.
        b.setEnabled(state != "disabled");
        b.SetIsPressed(state == "pressed");
        if (state == "hot")
            Enter(b);
        else
            Leave(b);
        const QImage img = Render(b);
        EXPECT_TRUE(PixelIs(img, 10, 10, c.atCentre)) << c.state;
        if (c.atCorner)
            EXPECT_TRUE(PixelIs(img, 2, 2, c.atCorner)) << c.state;
        else
            EXPECT_EQ(qAlpha(img.pixel(2, 2)), 0) << c.state;
    }
}

TEST(DexButtonTest, ALinkedImageLendsItsFramesAndIsForgottenWhenDestroyed)
{
    // The image is a child of this object so that the test can destroy it while the button still
    // links to it.
    auto owner = std::make_unique<QObject>();
    auto* image = new TDEXImage(owner.get());
    image->AssignDib(DibOf(StripImage(3, 16, 16)).get());
    image->SetCount(3);
    image->SetScale(2);

    TDexButton b;
    b.SetImage(image);
    EXPECT_EQ(b.Image(), image);
    EXPECT_EQ(b.GlyphCount(), 3);
    EXPECT_FLOAT_EQ(b.GlyphScale(), 2);
    // The image's scale of 2 means two image pixels per widget unit, so a 16-pixel cell gives an 8
    // x 8 button.
    EXPECT_EQ(b.size(), QSize(8, 8));
    EXPECT_TRUE(PixelIs(Render(b), 4, 4, Red));
    b.SetIsPressed(true);
    EXPECT_TRUE(PixelIs(Render(b), 4, 4, Green));
    b.SetIsPressed(false);

    // A change of the image reaches the button.
    image->AssignDib(DibOf(StripImage(3, 32, 32)).get());
    EXPECT_EQ(b.size(), QSize(16, 16));
    // This point lies outside the former 8 x 8 button, so it can be red only if both the size and
    // the picture were renewed.
    EXPECT_TRUE(PixelIs(Render(b), 12, 12, Red));

    owner.reset();
    EXPECT_EQ(b.Image(), nullptr);
    // Painting after the image is gone checks that the button reads nothing through the old link;
    // with no picture left the result is transparent.
    const QImage img = Render(b);
    EXPECT_EQ(qAlpha(img.pixel(4, 4)), 0);
}

TEST(DexButtonTest, UnlinkingAnImageStopsItsMessages)
{
    TDEXImage image;
    image.AssignDib(DibOf(StripImage(1, 10, 10)).get());
    TDexButton b;
    b.SetImage(&image);
    EXPECT_EQ(b.size(), QSize(10, 10));
    b.SetImage(nullptr);
    // The size is moved away from both image sizes, 10 and 20, so that a message still arriving
    // from the image would show as a resize.
    b.resize(30, 30);
    image.AssignDib(DibOf(StripImage(1, 20, 20)).get());
    EXPECT_EQ(b.size(), QSize(30, 30));
}

TEST(DexButtonTest, StatePicturesAreCachedAtTheContentScaleUntilARefresh)
{
    TDexButton b;
    b.setText(QStringLiteral("Chơi"));
    // Setting a text builds nothing yet; the pictures are made by the first paint that needs them.
    EXPECT_FALSE(b.HasStatePictures());
    Render(b);
    // An ASSERT rather than an EXPECT, because the rest of the test reads the pictures and has no
    // meaning without them.
    ASSERT_TRUE(b.HasStatePictures());
    // One paint builds the pictures for all four states, not just the one on show. Each is 64 x 25
    // times the content scale of 2.
    for (uint8_t s = 0; s < 4; ++s)
        EXPECT_EQ(b.StatePicture(s).size(), QSize(128, 50)) << int(s);
    // Taken by value, so the old picture remains for comparison after the button has rebuilt its
    // own.
    const QImage before = b.StatePicture(dbsNormal);

    b.SetFill(true);
    EXPECT_FALSE(b.HasStatePictures());
    Render(b);
    EXPECT_NE(b.StatePicture(dbsNormal), before);

    const QImage withFill = b.StatePicture(dbsNormal);
    b.setText(QStringLiteral("Thôi"));
    Render(b);
    EXPECT_NE(b.StatePicture(dbsNormal), withFill) << "a new text rebuilds the pictures";

    // The colours are edited in place, not through SetColors, and the button must still notice and
    // drop its pictures.
    b.Colors()->SetBackColor(0x123456);
    EXPECT_FALSE(b.HasStatePictures());
    Render(b);
    b.resize(80, 30);
    Render(b);
    // The pictures follow the widget size, 80 x 30 times 2, and with a content scale of 1 below
    // they match it exactly.
    EXPECT_EQ(b.StatePicture(dbsHot).size(), QSize(160, 60));
    b.SetContentScale(1);
    Render(b);
    EXPECT_EQ(b.StatePicture(dbsHot).size(), QSize(80, 30));
}

TEST(DexButtonTest, TheBackgroundUsesTheStatesColours)
{
    TDexButton b;
    b.SetGlyphLayout(TPicButtonLayout::blLeft); // pictures without any text or glyph
    TDexButtonColorSettings colors;
    colors.SetBackColor(0x00FF00);        // green
    colors.SetOutlineColor(0xFF0000);     // blue
    colors.SetHighlightColor(0x0000FF);   // red
    colors.SetHighOutlineColor(0xFFFF00); // cyan
    b.SetColors(colors);
    // SetColors copies the values into the button's own settings, so the local object can change
    // or go away without effect on the button.
    EXPECT_NE(b.Colors(), &colors);
    EXPECT_EQ(b.Colors()->HighOutlineColor(), 0xFFFF00u);
    b.SetOutlineWidth(3);
    Render(b);
    // Probes are in picture pixels of the 128 x 50 image: (64,1) and (1,25) lie in the outline at
    // the top and left, (64,25) in the middle. With Fill off, normal and disabled stay clear
    // inside, while pressed and hot are filled with the highlight colour all the same.
    struct Case {
        uint8_t state;
        QRgb edge, inside; // inside 0: transparent
    } unfilled[] = {{dbsNormal, Blue, 0}, {dbsDisabled, Blue, 0}, {dbsPressed, Cyan, Red}, {dbsHot, Cyan, Red}};
    for (const Case& c : unfilled) {
        const QImage& img = b.StatePicture(c.state);
        EXPECT_TRUE(PixelIs(img, 64, 1, c.edge)) << int(c.state);
        EXPECT_TRUE(PixelIs(img, 1, 25, c.edge)) << int(c.state);
        if (c.inside)
            EXPECT_TRUE(PixelIs(img, 64, 25, c.inside)) << int(c.state);
        else
            EXPECT_EQ(qAlpha(img.pixel(64, 25)), 0) << int(c.state);
    }
    b.SetFill(true);
    Render(b);
    EXPECT_TRUE(PixelIs(b.StatePicture(dbsNormal), 64, 25, Green));
    EXPECT_TRUE(PixelIs(b.StatePicture(dbsDisabled), 64, 25, Green));
    b.SetOutline(false);
    Render(b);
    // The point that held the outline now shows the fill, so turning the outline off leaves no gap
    // at the edge.
    EXPECT_TRUE(PixelIs(b.StatePicture(dbsNormal), 64, 1, Green));

    b.SetCircleShape(true);
    // The shorter side of 64 x 25 decides. The pictures become 50 x 50, so (2,2) lies about 32
    // from the centre, beyond the radius of 25, while (25,2) is just inside the top.
    EXPECT_EQ(b.size(), QSize(25, 25)) << "a circle button is square";
    Render(b);
    const QImage& circle = b.StatePicture(dbsPressed);
    EXPECT_EQ(qAlpha(circle.pixel(2, 2)), 0);
    EXPECT_TRUE(PixelIs(circle, 25, 25, Red));
    EXPECT_TRUE(PixelIs(circle, 25, 2, Red));
}

TEST(DexButtonTest, RoundedCornersLeaveThePictureCornersClear)
{
    TDexButton b;
    b.SetGlyphLayout(TPicButtonLayout::blLeft);
    b.SetFill(true);
    // A radius of 8 is in widget units and covers 16 pixels in the double-size picture, which
    // leaves the pixels next to the corners clear.
    b.SetXRadius(8);
    b.SetYRadius(8);
    Render(b);
    const QImage& img = b.StatePicture(dbsNormal);
    EXPECT_EQ(qAlpha(img.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(img.pixel(126, 48)), 0);
    EXPECT_TRUE(PixelIs(img, 64, 25, 0xFFFFFFFF));
    b.SetCorners(crTopRight);
    Render(b);
    EXPECT_TRUE(PixelIs(b.StatePicture(dbsNormal), 1, 1, 0xFF000000)) << "the outline runs through a square corner";
    // 8.00001f really differs from 8 as a float, so an exact comparison would drop the pictures
    // built just above.
    b.SetXRadius(8.00001f);
    EXPECT_TRUE(b.HasStatePictures()) << "a radius change below 0.0001 is no change";
}

TEST(DexButtonTest, TheTextTakesTheStatesColour)
{
    TDexButton b;
    // The straight strokes of H give plenty of fully opaque pixels in the pure text colour.
    b.setText(QStringLiteral("HHHH"));
    b.SetOutline(false);
    TDexButtonColorSettings colors;
    colors.SetTextNormal(0x0000FF);   // red
    colors.SetTextPressed(0x00FF00);  // green
    colors.SetTextHot(0xFF0000);      // blue
    colors.SetTextDisabled(0x00FFFF); // yellow
    // Pressed and hot are filled even with Fill off. White keeps that ground apart from the four
    // inks counted below.
    colors.SetHighlightColor(0xFFFFFF);
    colors.SetHighOutlineColor(0xFFFFFF);
    b.SetColors(colors);
    Render(b);
    const std::pair<uint8_t, QRgb> cases[] = {{dbsNormal, Red}, {dbsPressed, Green}, {dbsHot, Blue}, {dbsDisabled, Yellow}};
    for (const auto& [state, ink] : cases) {
        const std::map<QRgb, int> seen = OpaqueColors(b.StatePicture(state));
        // Pixels are counted instead of probed at fixed points, so the check does not depend on
        // the font's exact shapes.
        EXPECT_GT(seen.count(ink) ? seen.at(ink) : 0, 20) << int(state);
        for (const auto& [other, otherInk] : cases)
            if (otherInk != ink) {
                EXPECT_EQ(seen.count(otherInk), 0u) << int(state) << " shows the ink of " << int(other);
            }
    }
}

TEST(DexButtonTest, TheGlyphSitsWhereItsLayoutPutsIt)
{
    QImage glyphImage = Canvas(10, 10);
    glyphImage.fill(Magenta);
    TDEXBitmap glyph;
    glyph.SetDEX(DibOf(glyphImage));
    struct Case {
        TPicButtonLayout layout;
        bool text, pressed;
        QPoint topLeft; // device pixels of the state picture (content scale 2)
    } cases[] = {
        {TPicButtonLayout::blLeft, true, false, {12, 15}},   // (4 + 2, (25 - 10) / 2)
        {TPicButtonLayout::blLeft, true, true, {16, 19}},    // pressed, one glyph: shifted twice
        {TPicButtonLayout::blRight, true, false, {96, 15}},  // 64 - 10 - 2 - 4
        {TPicButtonLayout::blTop, true, false, {54, 12}},    // ((64 - 10) / 2, 4 + 2)
        {TPicButtonLayout::blBottom, true, false, {54, 18}}, // 25 - 10 - 2 - 4
        {TPicButtonLayout::blLeft, false, false, {54, 15}},  // no text: centred
        {TPicButtonLayout::blLeft, false, true, {56, 17}},
    };
    for (const Case& c : cases) {
        // A new button for each case keeps size and state from leaking into the next one.
        TDexButton b;
        // The layout comes before the glyph: under the default layout a button with a glyph alone
        // takes the glyph's size, and the expected positions assume 64 x 25.
        b.SetGlyphLayout(c.layout);
        b.SetGlyph(&glyph);
        b.setText(c.text ? QStringLiteral(".") : QString());
        b.SetOutline(false);
        b.Colors()->SetHighlightColor(0xFFFFFF);
        b.SetIsPressed(c.pressed);
        Render(b);
        const QImage& img = b.StatePicture(c.pressed ? dbsPressed : dbsNormal);
        const QPoint& p = c.topLeft;
        // The 10 x 10 glyph covers 20 x 20 picture pixels, so offsets 1 and 18 lie just within
        // opposite corners. The two checks after these look 2 pixels left of it and just below it,
        // so a glyph that is shifted or too large fails. For blLeft at (12,15) the probes are
        // (13,16), (30,33), (10,20) and (17,37).
        EXPECT_TRUE(PixelIs(img, p.x() + 1, p.y() + 1, Magenta)) << int(c.layout) << c.text << c.pressed;
        EXPECT_TRUE(PixelIs(img, p.x() + 18, p.y() + 18, Magenta)) << int(c.layout) << c.text << c.pressed;
        EXPECT_FALSE(Near(Color(img, p.x() - 2, p.y() + 5), Magenta)) << int(c.layout) << c.text << c.pressed;
        EXPECT_FALSE(Near(Color(img, p.x() + 5, p.y() + 22), Magenta)) << int(c.layout) << c.text << c.pressed;
    }
}

TEST(DexButtonTest, AnOwnerDrawHandlerPaintsEveryStatePicture)
{
    TDexButton b;
    b.setText(QStringLiteral("x"));
    std::vector<int> states;
    b.OnDrawItem = [&](TObject* sender, QPainter& canvas, uint8_t state) {
        EXPECT_EQ(sender, &b);
        states.push_back(state);
        canvas.fillRect(QRect(0, 0, 4, 4), Qt::red);
    };
    Render(b);
    EXPECT_TRUE(states.empty()) << "only with OwnerDraw on";
    b.SetOwnerDraw(true);
    Render(b);
    // This is the order in which the pictures are built, with hot before disabled, and it differs
    // from the numeric order of the states. One paint calls the handler once per state.
    EXPECT_EQ(states, (std::vector<int>{dbsNormal, dbsPressed, dbsHot, dbsDisabled}));
    EXPECT_TRUE(PixelIs(b.StatePicture(dbsHot), 1, 1, Red));
    // Outside the handler's square the picture is clear, so the standard background and outline
    // were not drawn.
    EXPECT_EQ(qAlpha(b.StatePicture(dbsHot).pixel(60, 20)), 0);
}

TEST(DexButtonTest, AnOnPaintingHandlerReplacesAllPainting)
{
    TDexButton b;
    b.setText(QStringLiteral("x"));
    QRectF given;
    b.OnPainting = [&](TObject*, QPainter& canvas, const QRectF& rect) {
        given = rect;
        canvas.fillRect(QRect(0, 0, 3, 3), Qt::blue);
    };
    const QImage img = Render(b);
    EXPECT_EQ(given, QRectF(0, 0, 64, 25));
    // The handler takes over before any state picture is needed, so none is built although the
    // button has a text.
    EXPECT_FALSE(b.HasStatePictures());
    EXPECT_TRUE(PixelIs(img, 1, 1, Blue));
    EXPECT_EQ(qAlpha(img.pixel(30, 12)), 0);
}

TEST(DexButtonTest, PressAndReleaseReportInOrderAndClickInside)
{
    TDexButton b;
    std::vector<std::string> events;
    b.OnMouseDown = [&](TObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers, float x, float y) {
        EXPECT_EQ(sender, &b);
        // The number is Qt's button value: 1 for left, 2 for right. Coordinates are cut to whole
        // numbers to keep the strings comparable.
        events.push_back("down " + std::to_string(int(button)) + " " + std::to_string(int(x)) + "," +
                         std::to_string(int(y)));
    };
    b.OnMouseUp = [&](TObject*, Qt::MouseButton, Qt::KeyboardModifiers, float, float) { events.push_back("up"); };
    b.OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, &b);
        events.push_back("click");
    };
    SendMouse(b, QEvent::MouseButtonPress, QPointF(5, 6));
    EXPECT_TRUE(b.IsTouchedDown());
    EXPECT_TRUE(b.IsPressed());
    EXPECT_EQ(b.State(), dbsPressed);
    SendMouse(b, QEvent::MouseButtonRelease, QPointF(5, 6));
    EXPECT_FALSE(b.IsTouchedDown());
    EXPECT_FALSE(b.IsPressed());
    EXPECT_EQ(events, (std::vector<std::string>{"down 1 5,6", "up", "click"}));

    events.clear();
    SendMouse(b, QEvent::MouseButtonPress, QPointF(5, 6));
    // x = 200 is far beyond the 64 units of width. The release is still reported as an up event,
    // but the click needs the pointer inside.
    SendMouse(b, QEvent::MouseButtonRelease, QPointF(200, 6));
    EXPECT_EQ(events, (std::vector<std::string>{"down 1 5,6", "up"})) << "a release outside is no click";

    events.clear();
    SendMouse(b, QEvent::MouseButtonPress, QPointF(5, 6), Qt::RightButton);
    // The right button reports down and up without touching the pressed state, and so without a
    // click.
    EXPECT_FALSE(b.IsTouchedDown());
    SendMouse(b, QEvent::MouseButtonRelease, QPointF(5, 6), Qt::RightButton);
    EXPECT_EQ(events, (std::vector<std::string>{"down 2 5,6", "up"}));
}

TEST(DexButtonTest, AButtonThatStaysPressedLatchesUntilReleasedInCode)
{
    TDexButton b;
    b.SetStaysPressed(true);
    int downs = 0, clicks = 0;
    b.OnMouseDown = [&](TObject*, Qt::MouseButton, Qt::KeyboardModifiers, float, float) { ++downs; };
    b.OnClick = [&](TObject*) { ++clicks; };
    SendMouse(b, QEvent::MouseButtonPress, QPointF(5, 5));
    SendMouse(b, QEvent::MouseButtonRelease, QPointF(5, 5));
    // The release gives the click but does not undo the press, unlike on an ordinary button.
    EXPECT_TRUE(b.IsPressed());
    EXPECT_EQ(clicks, 1);
    SendMouse(b, QEvent::MouseButtonPress, QPointF(5, 5));
    SendMouse(b, QEvent::MouseButtonRelease, QPointF(5, 5));
    // The second press is dropped before OnMouseDown, and its release brings no click either.
    EXPECT_EQ(downs, 1) << "a pressed button takes no second press";
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b.IsPressed());
    b.SetIsPressed(false);
    EXPECT_FALSE(b.IsPressed());
    SendMouse(b, QEvent::MouseButtonPress, QPointF(5, 5));
    EXPECT_EQ(downs, 2);
}

TEST(DexButtonTest, ReleasingResourcesClearsTheGlyphButKeepsTheButtonWorking)
{
    TDexButton b;
    const auto glyph = StripGlyph(1, 12, 12);
    b.SetGlyph(glyph.get());
    EXPECT_EQ(b.size(), QSize(12, 12));
    b.ReleaseResources();
    EXPECT_TRUE(b.Glyph()->Empty());
    EXPECT_FALSE(b.HasStatePictures());
    EXPECT_EQ(qAlpha(Render(b).pixel(6, 6)), 0);
    // A different size from the first glyph shows that the button measures the new one and does
    // not keep the 12 x 12 from before.
    const auto bigger = StripGlyph(1, 16, 16);
    b.SetGlyph(bigger.get());
    EXPECT_EQ(b.size(), QSize(16, 16));
}

TEST(DexButtonTest, UseDibFontWithoutABitmapFontDrawsPointSizedText)
{
    // Measures the same text with and without the setting. The enlarged button leaves room for
    // taller letters, and "Hy" spans from capital height down to the descender.
    auto inkRows = [](bool useDibFont) {
        TDexButton b;
        b.resize(120, 60);
        b.SetOutline(false);
        b.setText(QStringLiteral("Hy"));
        b.SetUseDibFont(useDibFont);
        Render(b);
        return RowsWithInk(b.StatePicture(dbsNormal));
    };
    const int plain = inkRows(false), pointSized = inkRows(true);
    EXPECT_GT(plain, 10);
    // Asks for growth of more than a sixth, relative to the plain text, so no exact font metrics
    // are assumed. With 18 plain rows the other must have at least 22.
    EXPECT_GT(pointSized, plain + plain / 6);
}

TEST(DexButtonTest, TheFinalPaintShowsTheStatePicture)
{
    TDexButton b;
    b.SetGlyphLayout(TPicButtonLayout::blLeft);
    b.SetFill(true);
    b.SetOutline(false);
    b.Colors()->SetBackColor(0x00FF00);
    // The probe is in widget units here: (32,12) is the middle of the 64 x 25 button, where the
    // state picture would need (64,25).
    EXPECT_TRUE(PixelIs(Render(b), 32, 12, Green));
    b.SetOpacity(0.5f);
    EXPECT_TRUE(PixelIs(Render(b), 32, 12, qRgba(0, 255, 0, 128), 3));
    b.SetOpacity(1);
    b.setEnabled(false);
    // The disabled opacity applies when there is no disabled picture to show. Here there is one,
    // so the colour stays fully opaque despite 0.25.
    b.SetDisabledOpacity(0.25f);
    EXPECT_TRUE(PixelIs(Render(b), 32, 12, Green)) << "the disabled picture exists, so no fall-back";
}
