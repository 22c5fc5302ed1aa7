// The demo scenes: pictures painted with QPainter, placed as picture objects with their macros.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/LabelObj.h"
#include "scene/SoundEntry.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cmath>
#include <vector>

namespace pimoli::demo {

namespace {

// ---------------------------------------------------------------------------------------------
// Painting. Every picture starts transparent and is painted antialiased.

class TCanvas {
public:
    // The image is created with new because Take later hands over this very pointer. A new QImage
    // starts with undefined pixels, so it is filled with transparency before the painter begins on
    // it.
    TCanvas(int W, int H) : FImage(new QImage(W, H, QImage::Format_ARGB32_Premultiplied))
    {
        FImage->fill(Qt::transparent);
        FPainter.begin(FImage);
        FPainter.setRenderHint(QPainter::Antialiasing);
        FPainter.setRenderHint(QPainter::TextAntialiasing);
    }
    // The painter is active from construction until Take; a reference kept beyond that point
    // refers to a painter that has ended.
    QPainter& P() { return FPainter; }
    // The finished picture, owned by a new image object.
    std::unique_ptr<TDibObject> Take()
    {
        // The painter has to let go of the image before the image changes hands; otherwise it
        // would still be active on pixels that now belong to the picture object.
        FPainter.end();
        auto dib = std::make_unique<TDibObject>(true);
        dib->AssignBitmap(FImage, true);
        // Clearing the pointer marks the handover: the destructor's delete then does nothing. A
        // canvas therefore gives up its picture once, and a second Take would have no image to
        // pass on.
        FImage = nullptr;
        return dib;
    }
    // Covers a canvas dropped before Take, for instance when painting throws. The painter is ended
    // by hand because members are destroyed after this body, so FPainter would otherwise outlive
    // the image it paints on.
    ~TCanvas()
    {
        if (FPainter.isActive()) FPainter.end();
        delete FImage;
    }
    // A copy would hold the same raw image pointer, and both destructors would delete it.
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

private:
    // Owned by the canvas until Take, null afterwards.
    QImage* FImage;
    QPainter FPainter;
};

// The size is in pixels, not points, so lettering keeps the same proportion to the painted shapes
// whatever resolution the paint device reports.
QFont BigFont(int PixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(PixelSize);
    f.setBold(true);
    return f;
}

// Text as a path whose box starts at (0, 0).
QPainterPath TextPath(const QString& Text, const QFont& Font)
{
    QPainterPath path;
    // addText puts the baseline at y = 0, so most of the lettering has negative y. Subtracting the
    // box's corner moves it into view: a box starting at (2, -33) is shifted by (-2, 33).
    path.addText(0, 0, Font, Text);
    const QRectF box = path.boundingRect();
    return path.translated(-box.topLeft());
}

// Filled text with a thick white rim and a soft shadow, centred in Box.
void DrawOutlinedText(QPainter& P, const QRectF& Box, const QString& Text, const QFont& Font, const QColor& Fill,
                      qreal Rim)
{
    // Centring goes by the box of the drawn outlines and not by the font's line height, so a word
    // without descenders still sits in the middle of Box.
    QPainterPath path = TextPath(Text, Font);
    const QRectF b = path.boundingRect();
    path.translate(Box.center() - b.center());
    P.save();
    P.setBrush(Qt::NoBrush);
    // A stroke runs along the middle of the outline, so a pen of twice Rim leaves Rim visible
    // outside the letters. The order matters: the shadow lies lowest, the white stroke covers most
    // of it, and the fill drawn last hides the inner half of the white stroke, which would
    // otherwise thin the letters.
    P.setPen(QPen(QColor(0, 0, 0, 60), Rim * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    P.drawPath(path.translated(Rim * 0.6, Rim * 0.8));
    P.setPen(QPen(Qt::white, Rim * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    P.drawPath(path);
    P.setPen(Qt::NoPen);
    P.setBrush(Fill);
    P.drawPath(path);
    P.restore();
}

// A sky from Top to Bottom, soft clouds, and a green hill along the bottom.
std::unique_ptr<TDibObject> PaintBackground(const QColor& Top, const QColor& Bottom)
{
    TCanvas c(SceneWidth, SceneHeight);
    QPainter& p = c.P();
    QLinearGradient sky(0, 0, 0, SceneHeight);
    sky.setColorAt(0, Top);
    sky.setColorAt(1, Bottom);
    p.fillRect(0, 0, SceneWidth, SceneHeight, sky);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    const QPointF clouds[] = {{330, 120}, {980, 90}, {660, 60}};
    for (const QPointF& at : clouds) {
        p.drawEllipse(at, 60, 30);
        p.drawEllipse(at + QPointF(-45, 10), 40, 25);
        p.drawEllipse(at + QPointF(45, 8), 45, 26);
    }

    // The gradient is tied to scene heights, not to the hill's outline. Where the outline rises
    // above the gradient's start, the first colour simply continues.
    QLinearGradient grass(0, SceneHeight - 170, 0, SceneHeight);
    grass.setColorAt(0, QColor(120, 210, 90));
    grass.setColorAt(1, QColor(60, 160, 60));
    p.setBrush(grass);
    QPainterPath hill;
    hill.moveTo(0, SceneHeight - 120);
    hill.cubicTo(300, SceneHeight - 190, 600, SceneHeight - 90, 850, SceneHeight - 140);
    // The two curves meet at (850, SceneHeight - 140) without a kink because the control points on
    // both sides lie on one line: the first arrives with slope -50/250, the second leaves with
    // -40/200, both -0.2. Moving one of them means moving the other.
    hill.cubicTo(1050, SceneHeight - 180, 1200, SceneHeight - 130, SceneWidth, SceneHeight - 150);
    hill.lineTo(SceneWidth, SceneHeight);
    hill.lineTo(0, SceneHeight);
    hill.closeSubpath();
    p.drawPath(hill);
    return c.Take();
}

// A small caption under a picture.
std::unique_ptr<TDibObject> PaintLabel(const QString& Text, const QColor& Fill)
{
    // The box is measured with the same font and the same path that DrawOutlinedText uses, so the
    // picture fits the word closely.
    const QFont font = BigFont(44);
    const QRectF box = TextPath(Text, font).boundingRect();
    const int rim = 5;
    // Two rims of margin on each side hold both the white rim and the shifted shadow. With rim 5
    // the margin is 10, while the shadow, moved down by 4 and 5 wide, reaches 9. Rounding the box
    // up keeps a fraction of a pixel from being cut off.
    const int w = int(std::ceil(box.width())) + 4 * rim, h = int(std::ceil(box.height())) + 4 * rim;
    TCanvas c(w, h);
    DrawOutlinedText(c.P(), QRectF(0, 0, w, h), Text, font, Fill, rim);
    return c.Take();
}

// A smiling sun with twelve rays.
std::unique_ptr<TDibObject> PaintSun(int Size)
{
    // The measures are fractions of Size, so the same sun serves as the menu's 150 picture and the
    // 220 one of the English page.
    TCanvas c(Size, Size);
    QPainter& p = c.P();
    const QPointF mid(Size / 2.0, Size / 2.0);
    const qreal r = Size * 0.30;
    p.setPen(QPen(QColor(255, 150, 0), Size * 0.05, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 12; ++i) {
        const qreal a = qDegreesToRadians(30.0 * i);
        const QPointF dir(std::cos(a), std::sin(a));
        // A ray runs from 0.36 to 0.46 of Size from the middle, and its round cap adds half the
        // pen, 0.025. That ends at 0.485, just inside the picture's edge at 0.5, and leaves a gap
        // to the body, whose outline ends at 0.31.
        p.drawLine(mid + dir * (r * 1.2), mid + dir * (Size * 0.46));
    }
    // The gradient's centre is moved up and to the left of the body's, which makes the light seem
    // to fall from that side.
    QRadialGradient body(mid - QPointF(r * 0.3, r * 0.3), r * 1.3);
    body.setColorAt(0, QColor(255, 250, 150));
    body.setColorAt(1, QColor(255, 200, 0));
    p.setPen(QPen(QColor(255, 160, 0), Size * 0.02));
    p.setBrush(body);
    p.drawEllipse(mid, r, r);
    // Face: two eyes, rosy cheeks, a smile.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 60, 20));
    p.drawEllipse(mid + QPointF(-r * 0.35, -r * 0.2), r * 0.1, r * 0.14);
    p.drawEllipse(mid + QPointF(r * 0.35, -r * 0.2), r * 0.1, r * 0.14);
    p.setBrush(QColor(255, 120, 100, 150));
    p.drawEllipse(mid + QPointF(-r * 0.55, r * 0.2), r * 0.16, r * 0.1);
    p.drawEllipse(mid + QPointF(r * 0.55, r * 0.2), r * 0.16, r * 0.1);
    p.setPen(QPen(QColor(90, 60, 20), Size * 0.025, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at -20 and sweeping -140 passes through -90, the bottom, so the arc curves as a smile;
    // positive angles would turn it into a frown.
    p.drawArc(QRectF(mid.x() - r * 0.45, mid.y() - r * 0.25, r * 0.9, r * 0.8), -20 * 16, -140 * 16);
    return c.Take();
}

// One beach ball of colour Main with white stripes, filling a Cell x Cell square at Origin.
void DrawBall(QPainter& p, const QPointF& Origin, int Cell, const QColor& Main)
{
    const QPointF mid = Origin + QPointF(Cell / 2.0, Cell / 2.0);
    // The ball keeps inside its cell so that neighbouring frames on a sheet do not bleed into each
    // other. In a 120 cell the radius is 54 and the outline, 3 wide, ends at 55.5 of the 60
    // available.
    const qreal r = Cell * 0.45;
    QPainterPath disc;
    disc.addEllipse(mid, r, r);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Main);
    p.drawPath(disc);
    // The stripes are ellipses 1.1 radii high, taller than the ball, so that they run right to its
    // edge; the clip cuts off what sticks out.
    p.setClipPath(disc);
    p.setBrush(Qt::white);
    p.drawEllipse(mid, r * 0.35, r * 1.1);
    p.setBrush(Main.darker(115));
    p.drawEllipse(mid, r * 0.12, r * 1.1);
    // The clip has to be off before the outline is drawn, since it would cut away the outer half
    // of the pen.
    p.setClipping(false);
    QRadialGradient shine(mid - QPointF(r * 0.4, r * 0.45), r * 0.6);
    shine.setColorAt(0, QColor(255, 255, 255, 170));
    // Fading to white with zero alpha matters because the disc is painted whole with this brush:
    // beyond the gradient's radius the last colour continues, and being transparent it leaves the
    // ball's colours as they are.
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(shine);
    p.drawPath(disc);
    p.setPen(QPen(Main.darker(150), Cell * 0.025));
    p.setBrush(Qt::NoBrush);
    p.drawPath(disc);
    p.restore();
}

// The ball colours of the sprite sheet, one frame each, left to right.
struct TBallColour {
    const char* Name;
    QRgb Colour;
};
// The order is the frame number, counted from 0, and the pages rely on it: the menu's ball is
// frame 3, orange, the English page's is frame 0, red, and the counting rows start at frame n - 1.
// New colours belong at the end, or those balls change.
constexpr TBallColour BallColours[] = {
    {"red", 0xFFE53935}, {"blue", 0xFF1E88E5}, {"green", 0xFF43A047}, {"orange", 0xFFFB8C00},
};
// Taken from the table, so a colour added there also widens the sheet, extends the frame list and
// joins the cycle in BuildMath.
constexpr int BallFrameCount = int(std::size(BallColours));

// A sprite sheet of balls in a row, its frame list naming each colour.
std::unique_ptr<TDibObject> PaintBallSheet(int Cell)
{
    TCanvas c(Cell * BallFrameCount, Cell);
    for (int i = 0; i < BallFrameCount; ++i) DrawBall(c.P(), QPointF(i * Cell, 0), Cell, QColor(BallColours[i].Colour));
    std::unique_ptr<TDibObject> dib = c.Take();
    dib->SetFrameDimension(Cell, Cell);
    // The frame list repeats the geometry of the painting loop, frame i starting at i * Cell. Both
    // have to change together, or PlaceFrame crops across two balls.
    for (int i = 0; i < BallFrameCount; ++i)
        dib->AddFrameInfo(QPoint(i * Cell, 0), QPoint(0, 0), QSize(Cell, Cell), QSize(Cell, Cell),
                          QString::fromLatin1(BallColours[i].Name));
    return dib;
}

// A house: red roof, yellow walls, a door and a window, a chimney.
std::unique_ptr<TDibObject> PaintHouse(int Size)
{
    TCanvas c(Size, Size);
    QPainter& p = c.P();
    const qreal s = Size;
    const QPen outline(QColor(80, 50, 30), s * 0.015, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(outline);
    // The painting order hides the joints: the chimney comes first, then the walls, then the roof
    // over both. The chimney's foot at 0.34 lies below the roof's slope there, about 0.32 at its
    // right side, and the roof's base at 0.48 overlaps the wall's top at 0.45.
    p.setBrush(QColor(150, 90, 60));
    p.drawRect(QRectF(s * 0.66, s * 0.12, s * 0.1, s * 0.22));
    p.setBrush(QColor(255, 224, 130));
    p.drawRect(QRectF(s * 0.16, s * 0.45, s * 0.68, s * 0.5));
    QPolygonF roof;
    roof << QPointF(s * 0.06, s * 0.48) << QPointF(s * 0.5, s * 0.08) << QPointF(s * 0.94, s * 0.48);
    p.setBrush(QColor(229, 57, 53));
    p.drawPolygon(roof);
    p.setBrush(QColor(141, 85, 36));
    // The door's foot, 0.64 + 0.31, meets the wall's foot, 0.45 + 0.5, at 0.95; changing one
    // height means changing the other.
    p.drawRoundedRect(QRectF(s * 0.42, s * 0.64, s * 0.18, s * 0.31), s * 0.03, s * 0.03);
    p.setBrush(QColor(144, 202, 249));
    const QRectF window(s * 0.22, s * 0.55, s * 0.15, s * 0.15);
    p.drawRect(window);
    p.drawLine(QPointF(window.center().x(), window.top()), QPointF(window.center().x(), window.bottom()));
    p.drawLine(QPointF(window.left(), window.center().y()), QPointF(window.right(), window.center().y()));
    return c.Take();
}

// A rounded card of colour Fill with Text large and white in it, and an optional row of Dots.
std::unique_ptr<TDibObject> PaintCard(int W, int H, const QColor& Fill, const QString& Text, int TextSize,
                                      const QString& Caption = QString())
{
    TCanvas c(W, H);
    QPainter& p = c.P();
    // The card leaves room below for its shadow, which is the same shape moved down by 6: the card
    // ends at H - 8 and the shadow at H - 2. The 6 at the other sides hold the outer half of the
    // white outline.
    const QRectF card(6, 6, W - 12, H - 14);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRoundedRect(card.translated(0, 6), 30, 30);
    QLinearGradient g(card.topLeft(), card.bottomLeft());
    g.setColorAt(0, Fill.lighter(125));
    g.setColorAt(1, Fill);
    p.setBrush(g);
    p.setPen(QPen(Qt::white, 6));
    p.drawRoundedRect(card, 30, 30);
    QRectF textBox = card;
    // With a caption the main text is centred in what remains above the lowest part of the card;
    // without one it has the whole card, as the letter and number cards do.
    if (!Caption.isEmpty()) textBox.setBottom(card.bottom() - H * 0.28);
    // The letters take a darker shade of the card's own colour, and their white rim sets them off
    // from it.
    DrawOutlinedText(p, textBox, Text, BigFont(TextSize), Fill.darker(140), 6);
    if (!Caption.isEmpty()) {
        QRectF capBox = card;
        // The caption's box reaches 10 units up into the text's box, which brings the two lines
        // closer together.
        capBox.setTop(textBox.bottom() - 10);
        p.setPen(Qt::white);
        // The caption keeps to the card: a smaller size when a narrow card needs it.
        int size = 34;
        while (size > 18 && QFontMetricsF(BigFont(size)).horizontalAdvance(Caption) > card.width() - 24) size -= 2;
        // The size found by the loop lies between 34 and 18 in steps of 2. At 18 the shrinking
        // stops, and a caption that is still too wide is drawn at that size.
        p.setFont(BigFont(size));
        p.drawText(capBox, Qt::AlignCenter, Caption);
    }
    return c.Take();
}

// A five-petal flower: the tile of the row along the grass.
std::unique_ptr<TDibObject> PaintFlower(int Size, const QColor& Petal)
{
    TCanvas c(Size, Size);
    QPainter& p = c.P();
    const QPointF mid(Size / 2.0, Size * 0.42);
    // The stem is drawn before the petals so that they cover its upper end at the flower's middle.
    p.setPen(QPen(QColor(56, 142, 60), Size * 0.06, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(mid, QPointF(mid.x(), Size * 0.97));
    p.setPen(Qt::NoPen);
    p.setBrush(Petal);
    for (int i = 0; i < 5; ++i) {
        // With y growing downwards, -90 degrees points straight up, so the first petal stands on
        // top and the rest follow at 72 degree steps.
        const qreal a = qDegreesToRadians(72.0 * i - 90);
        p.drawEllipse(mid + QPointF(std::cos(a), std::sin(a)) * (Size * 0.2), Size * 0.15, Size * 0.15);
    }
    p.setBrush(QColor(255, 213, 79));
    p.drawEllipse(mid, Size * 0.13, Size * 0.13);
    return c.Take();
}

// A five-pointed star: the tile of the row in the letter and number parts.
std::unique_ptr<TDibObject> PaintStar(int Size, const QColor& Fill)
{
    TCanvas c(Size, Size);
    QPainter& p = c.P();
    QPolygonF star;
    // The middle is lowered by 0.04 because a star with one point up reaches 0.47 upwards but only
    // about 0.38 down to its two feet. The margins come out nearly equal, 0.07 above and 0.08
    // below.
    const QPointF mid(Size / 2.0, Size / 2.0 + Size * 0.04);
    for (int i = 0; i < 10; ++i) {
        const qreal a = qDegreesToRadians(36.0 * i - 90);
        // Even corners are the points and odd ones the notches between them; the ratio of the two
        // radii decides how sharp the star looks.
        const qreal r = (i % 2 == 0 ? 0.47 : 0.2) * Size;
        star << mid + QPointF(std::cos(a), std::sin(a)) * r;
    }
    p.setPen(QPen(Fill.darker(130), Size * 0.04, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Fill);
    p.drawPolygon(star);
    return c.Take();
}

} // namespace

// The way back: a round green button with a white arrow pointing left.
std::unique_ptr<TDibObject> PaintBackButton(int Size)
{
    TCanvas c(Size, Size);
    QPainter& p = c.P();
    const QPointF mid(Size / 2.0, Size / 2.0);
    const qreal r = Size * 0.45;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawEllipse(mid + QPointF(0, Size * 0.03), r, r);
    p.setPen(QPen(Qt::white, Size * 0.05));
    p.setBrush(QColor(67, 160, 71));
    p.drawEllipse(mid, r, r);
    QPolygonF arrow;
    // The arrow's corners are given on a 100 x 100 grid and u converts them to pixels. They mirror
    // each other about y = 50, as 24 does 76 and 40 does 60, which keeps the arrow level in the
    // button.
    const qreal u = Size / 100.0;
    arrow << QPointF(22 * u, 50 * u) << QPointF(50 * u, 24 * u) << QPointF(50 * u, 40 * u) << QPointF(76 * u, 40 * u)
          << QPointF(76 * u, 60 * u) << QPointF(50 * u, 60 * u) << QPointF(50 * u, 76 * u);
    p.setPen(QPen(Qt::white, Size * 0.02, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
    return c.Take();
}

namespace {

// ---------------------------------------------------------------------------------------------
// Placing.

// A picture object showing picture Pic of Scene whole, top left at (X, Y).
TXQObjDraw* PlaceEntry(TXQScene& Scene, int Pic, const QString& Name, int X, int Y)
{
    auto owned = std::make_unique<TXQObjDraw>();
    // The plain pointer is taken before the unique_ptr is moved into the scene, which owns the
    // object from then on. Callers use the returned pointer to set up the object and must not
    // delete it.
    TXQObjDraw* obj = owned.get();
    obj->SetObjName(Name);
    Scene.AddObject(std::move(owned));
    // The picture's number is narrowed to 16 bits here, while AssignDibToObject gets the full one,
    // so the two agree only up to 32767.
    obj->SetID(int16_t(Pic));
    Scene.AssignDibToObject(obj, Pic);
    obj->SetPosition(float(X), float(Y));
    return obj;
}

// Holds one scene while a page is being put together: pictures go in first and give numbers,
// objects are then placed by those numbers, and Finish hands the scene out. After Finish the
// builder has no scene, so no other method may be called on it.
class TBuilder {
public:
    explicit TBuilder(const QByteArray& Greeting) : FScene(std::make_unique<TXQScene>())
    {
        FScene->SetDibAttr(SceneWidth, SceneHeight);
        FScene->SetViewTo(SceneWidth, SceneHeight);
        // The greeting is registered under GreetingName, the name GreetingMacro plays, so a
        // picture on any page built here can be given that macro. NewPageScene makes the same
        // set-up for pages that do without the builder; keep the two alike.
        TSoundEntry* entry = FScene->AddSound(Greeting);
        entry->SoundName = QString::fromLatin1(GreetingName);
        entry->LoadWhenUsed = true;
    }

    // Returns the number the scene gave the picture. Several objects can share one number, as the
    // balls of BuildMath do, so a sheet is stored once.
    int Picture(std::unique_ptr<TDibObject> Dib, const QString& Name) { return FScene->AddDib(std::move(Dib), Name); }

    // A picture object showing picture Pic whole, top left at (X, Y).
    TXQObjDraw* Place(int Pic, const QString& Name, int X, int Y) { return PlaceEntry(*FScene, Pic, Name, X, Y); }
    // Centred on X instead.
    TXQObjDraw* PlaceCentred(int Pic, const QString& Name, int CentreX, int Y)
    {
        // Pic has to be a number that Picture returned, since its width is read here without a
        // check. The halving is in whole units: a picture 85 wide centred on 300 starts at 258.
        return Place(Pic, Name, CentreX - FScene->GetDib(Pic)->Width() / 2, Y);
    }
    // One frame of a sprite sheet: the object crops the sheet to the frame's cell.
    TXQObjDraw* PlaceFrame(int Pic, int Frame, const QString& Name, int X, int Y)
    {
        // Place first shows the sheet as a whole; the origin and size set afterwards narrow it to
        // one cell. For frame 3 of a sheet with 120 cells that is the square starting at x = 360.
        // Frame counts from 0 and must be in the picture's frame list, because the item found is
        // used unchecked.
        TXQObjDraw* obj = Place(Pic, Name, X, Y);
        const TDexFrameItem* it = FScene->GetDib(Pic)->GetFrameInfo(Frame);
        obj->SetOriginX(it->Position.x());
        obj->SetOriginY(it->Position.y());
        obj->SetSize(it->Size.width(), it->Size.height());
        return obj;
    }
    // Picture Pic repeated Count times in a row, Spacing apart.
    TXQObjDraw* PlaceRow(int Pic, const QString& Name, int X, int Y, int Count, int Spacing)
    {
        // The row is a single object that repeats its picture, so it has one name and is moved as
        // a whole.
        TXQObjDraw* obj = Place(Pic, Name, X, Y);
        obj->SetSpacing(Spacing);
        obj->SetOrientation(0);
        obj->SetRepeatTime(Count);
        return obj;
    }

    // The namespace has to be written out: a plain OnTap would find this member itself and call it
    // without end.
    static void OnTap(TXQObjBase* Obj, const QString& Macro) { demo::OnTap(Obj, Macro); }

    // The background, the title and the row of tiles every scene has.
    void Frame(const QColor& SkyTop, const QColor& SkyBottom, const QString& Title, const QColor& TitleColour,
               std::unique_ptr<TDibObject> Tile, int TileSpacing)
    {
        Place(Picture(PaintBackground(SkyTop, SkyBottom), QStringLiteral("background")), QStringLiteral("Background"), 0, 0);
        AddTitleLabel(*FScene, Title, TitleColour);
        // The tile's measures are read now because the next statement moves the picture into the
        // scene and leaves Tile empty.
        const int tileW = Tile->Width(), tileH = Tile->Height();
        const int pic = Picture(std::move(Tile), QStringLiteral("tile"));
        // As many tiles as start inside the scene, the row centred on it.
        const int step = tileW + TileSpacing;
        // The last tile needs no gap after it, hence the extra TileSpacing, and 20 units stay free
        // in total. With 990 units left, a 70 tile and gaps of 30, this gives (990 + 30) / 100 =
        // 10 tiles, 970 wide. Tile width and spacing must not add up to zero.
        const int count = (SceneWidth - 20 + TileSpacing) / step;
        // The width of the row is the steps less the one gap that is not there; half of what
        // remains goes to the left, and the tiles end 8 above the bottom edge.
        PlaceRow(pic, QStringLiteral("Row"), (SceneWidth - (count * step - TileSpacing)) / 2, SceneHeight - tileH - 8, count,
                 TileSpacing);
    }

    void BackButton() { AddBackButton(*FScene); }

    TXQScene& Scene() { return *FScene; }
    std::unique_ptr<TXQScene> Finish()
    {
        // Set last, when the page's objects are in place. The move has to be spelled out because
        // FScene is a member, which a return statement does not move by itself.
        FScene->SetSceneReady(true);
        return std::move(FScene);
    }

private:
    std::unique_ptr<TXQScene> FScene;
};

// Spreads the objects Names of Menu across the band, equal gaps between them and half a gap at
// either end, their middles at height MiddleY.
void SpreadAcrossBand(TXQScene& Menu, const QStringList& Names, int MiddleY)
{
    // Works in two passes, since the gap can be known only once the widths of the objects found
    // have been added up.
    std::vector<TXQObjBase*> objs;
    float total = 0;
    for (const QString& name : Names) {
        TXQObjBase* obj = Menu.GetObjectName(name);
        // A name the menu does not have is passed over without an error, and the others share its
        // room. A misspelt name therefore shows as a card left where it was first placed.
        if (!obj) continue;
        objs.push_back(obj);
        total += float(obj->Width());
    }
    // Without this the gap below would be divided by zero.
    if (objs.empty()) return;
    // In a band of 1000, three objects 200 wide get gaps of 133.3 and start at about 66.7, 400 and
    // 733.3. When the objects are wider than the band the gap turns negative and they overlap by
    // equal amounts.
    const float gap = (float(BandRight - BandLeft) - total) / float(objs.size());
    float x = float(BandLeft) + gap / 2;
    for (TXQObjBase* obj : objs) {
        // Only the position is rounded; x keeps its fraction, so the rounding errors do not add up
        // along the row.
        obj->SetPosition(std::round(x), float(MiddleY - obj->Height() / 2));
        x += float(obj->Width()) + gap;
    }
}

// The menu: a greeting sun, a ball, and one card per part. Every entry places its own picture;
// the menu then lays them out in three rows inside the band.
void BuildUser(TBuilder& b)
{
    b.Frame(QColor(100, 181, 246), QColor(225, 245, 254), QStringLiteral("Chào bé!"), QColor(255, 112, 67),
            PaintFlower(70, QColor(236, 64, 122)), 30);
    TBuilder::OnTap(b.Place(b.Picture(PaintSun(150), QStringLiteral("sun")), QStringLiteral("Sun"), BandLeft + 5, 10),
                    GreetingMacro());
    // Cropping a sheet to frame 3 gives the orange ball; the other colours of this sheet are not
    // used on the menu.
    TBuilder::OnTap(b.PlaceFrame(b.Picture(PaintBallSheet(120), QStringLiteral("balls")), 3, QStringLiteral("Ball"),
                                 BandRight - 125, 40),
                    GreetingMacro());
    AddMotionDoor(b.Scene());
    AddKeysDoor(b.Scene());
    AddInstruction(b.Scene(), QStringLiteral("Chạm vào một thẻ để học nhé!"), 112, 380);

    struct Card {
        const char* Name;
        QRgb Colour;
        const char* Text;
        const char* Caption;
        int Part;
    };
    // Name does double duty: with "Card" in front it is the object's name, which the row below
    // looks up, so renaming one means changing both. Part is the number that OpenPartMacro sends
    // with its event.
    const Card cards[] = {
        {"English", 0xFFFFA726, "Hello", "Tiếng Anh", 1},
        {"ABC", 0xFF42A5F5, "ABC", "Chữ cái", 2},
        {"Math", 0xFF66BB6A, "123", "Con số", 3},
    };
    for (const Card& c : cards) {
        const QString name = QString::fromLatin1(c.Name);
        const int pic = b.Picture(PaintCard(MenuCardWidth, MenuCardHeight, QColor(c.Colour), QString::fromUtf8(c.Text), 36,
                                            QString::fromUtf8(c.Caption)),
                                  QStringLiteral("card_") + name.toLower());
        // The place (0, 0) is provisional: SpreadAcrossBand moves the card once the whole row
        // exists.
        TBuilder::OnTap(b.Place(pic, QStringLiteral("Card") + name, 0, 0), OpenPartMacro(c.Part));
    }
    // These calls have to come before the two SpreadAcrossBand calls, which find the entries by
    // name. A new entry also needs its object's name in one of the lists below, as PathsCard and
    // PicMatchCard have; otherwise nothing here gives it a place in a row.
    AddCountingEntry(b.Scene());
    AddCharacterDoor(b.Scene());
    AddGroupsDoor(b.Scene());
    AddPathsEntry(b.Scene());
    AddZoomEntry(b.Scene());
    AddEffectsEntry(b.Scene());
    AddExercisesEntry(b.Scene());
    AddListsEntry(b.Scene());
    AddMatchingEntry(b.Scene());
    AddPageEntry(b.Scene());
    AddTrackerEntry(b.Scene());
    AddStoryEntry(b.Scene());
    AddHolderEntry(b.Scene());
    AddFillingEntry(b.Scene());
    AddPicMatchEntry(b.Scene());

    // Top: the sun, the kid and the title, the counting button and the ball (placed above).
    if (TXQObjBase* kid = b.Scene().GetObjectName(QStringLiteral("CharacterDoor"))) kid->SetPosition(BandLeft + 170, 16);
    // The doors and the three parts, then the small cards.
    SpreadAcrossBand(b.Scene(),
                     {QStringLiteral("MotionDoor"), QStringLiteral("GroupsDoor"), QStringLiteral("CardEnglish"),
                      QStringLiteral("CardABC"), QStringLiteral("CardMath"), QStringLiteral("PathsCard"),
                      QStringLiteral("KeysDoor")},
                     292);
    // The order of the names is the order on the screen from left to right, whatever order the
    // entries were added in.
    SpreadAcrossBand(b.Scene(),
                     {QStringLiteral("ZoomCard"), QStringLiteral("EffectsCard"), QStringLiteral("ExercisesCard"),
                      QStringLiteral("ListsCard"), QStringLiteral("MatchingCard"), QStringLiteral("PageCard"),
                      QStringLiteral("TrackerCard"), QStringLiteral("StoryCard"), QStringLiteral("PracticeCard"),
                      QStringLiteral("FillingCard"), QStringLiteral("PicMatchCard")},
                     455);
}

// Three things and their words.
void BuildEnglish(TBuilder& b)
{
    b.Frame(QColor(255, 213, 79), QColor(255, 248, 225), QStringLiteral("Tiếng Anh"), QColor(30, 136, 229),
            PaintFlower(70, QColor(171, 71, 188)), 30);
    b.BackButton();
    AddInstruction(b.Scene(), QStringLiteral("Chạm vào mặt trời, quả bóng hay ngôi nhà để nghe đọc."), 430);
    // One cell is 170 wide, which is why the ball is placed 85 left of its centre below.
    // PlaceCentred would not do, as it would centre by the width of the whole sheet.
    const int balls = b.Picture(PaintBallSheet(170), QStringLiteral("balls"));
    struct Thing {
        const char* Word;
        int CentreX;
    };
    // The word serves as the text spoken on a tap, the caption, and the root of the names: "sun"
    // gives the objects Sun and SunWord.
    const Thing things[] = {{"sun", EnglishThingCentres[0]}, {"ball", EnglishThingCentres[1]}, {"house", EnglishThingCentres[2]}};
    const QColor wordColour(229, 57, 53);
    for (const Thing& t : things) {
        const QString word = QString::fromLatin1(t.Word);
        const QString name = word.left(1).toUpper() + word.mid(1);
        TXQObjDraw* obj = nullptr;
        // Whatever is neither sun nor ball becomes the house, so a further thing in the table
        // needs its own branch here.
        if (word == u"sun")
            obj = b.PlaceCentred(b.Picture(PaintSun(220), word), name, t.CentreX, 140);
        else if (word == u"ball")
            obj = b.PlaceFrame(balls, 0, name, t.CentreX - 85, 165);
        else
            obj = b.PlaceCentred(b.Picture(PaintHouse(220), word), name, t.CentreX, 130);
        TBuilder::OnTap(obj, SpeakMacro(QString::fromLatin1(EnglishReaderName), word));
        b.PlaceCentred(b.Picture(PaintLabel(word, wordColour), QStringLiteral("word_") + word), name + QStringLiteral("Word"),
                       t.CentreX, 365);
    }
    AddEnglishSounds(b.Scene());
    // The tap macros above address the reader by this name, so both places must use the same
    // constant.
    AddSpeechReader(b.Scene(), QString::fromLatin1(EnglishReaderName), QStringLiteral("en-US"));
}

// Three big letters.
void BuildABC(TBuilder& b)
{
    b.Frame(QColor(244, 143, 177), QColor(252, 228, 236), QStringLiteral("Chữ cái A B C"), QColor(123, 31, 162),
            PaintStar(64, QColor(255, 202, 40)), 36);
    b.BackButton();
    AddInstruction(b.Scene(), QStringLiteral("Chạm vào từng chữ cái để nghe bé ơi!"), 420);
    struct Letter {
        const char* Text;
        QRgb Colour;
    };
    const Letter letters[] = {{"A", 0xFFE53935}, {"B", 0xFF1E88E5}, {"C", 0xFF43A047}};
    const int size = 230, gap = 70;
    // Three cards of 230 and two gaps of 70 make 830, which is centred in the scene. The 3 is
    // written out, so a fourth letter has to be counted here too.
    int x = (SceneWidth - (3 * size + 2 * gap)) / 2;
    for (const Letter& l : letters) {
        const QString text = QString::fromLatin1(l.Text);
        const int pic = b.Picture(PaintCard(size, size, QColor(l.Colour), text, 170), QStringLiteral("letter_") + text);
        TBuilder::OnTap(b.Place(pic, QStringLiteral("Letter") + text, x, 160), SpeakLetterMacro(text));
        x += size + gap;
    }
    AddLetterReader(b.Scene());
}

// Three numbers, each with as many balls under it: every ball a frame of one sheet.
void BuildMath(TBuilder& b)
{
    b.Frame(QColor(128, 222, 234), QColor(224, 247, 250), QStringLiteral("Số đếm 1 2 3"), QColor(245, 124, 0),
            PaintStar(64, QColor(255, 112, 67)), 36);
    b.BackButton();
    AddInstruction(b.Scene(), QStringLiteral("Đếm số quả bóng dưới mỗi con số."), 468);
    AddNumberWords(b.Scene());
    AddEquationCard(b.Scene());
    AddSumQuiz(b.Scene());
    // The numbers between the sum (left) and the number words (right).
    const int cell = 48;
    const int balls = b.Picture(PaintBallSheet(cell), QStringLiteral("balls"));
    const QRgb colours[] = {0xFFAB47BC, 0xFF29B6F6, 0xFFFFCA28};
    const int size = 150, gap = 30;
    // QRect's right() is the last column inside the rectangle, left + width - 1, so adding 1 gives
    // the first free one.
    const int left = SumQuizRect.right() + 1, right = BandRight - 215;
    // The three cards need 3 * 150 + 2 * 30 = 510 units. If less lies between left and right, the
    // row stays centred but runs over both limits equally.
    int x = (left + right - (3 * size + 2 * gap)) / 2;
    for (int n = 1; n <= 3; ++n) {
        const QString digit = QString::number(n);
        const int pic = b.Picture(PaintCard(size, size, QColor(colours[n - 1]), digit, 110), QStringLiteral("number_") + digit);
        TBuilder::OnTap(b.Place(pic, QStringLiteral("Number") + digit, x, 140), GreetingMacro());
        const int rowW = n * cell + (n - 1) * 6;
        // For n = 3 the balls take 3 * 48 + 2 * 6 = 156 units, more than the card's 150, so the
        // row starts 3 left of the card. The 30 between the cards leaves room for that.
        int bx = x + (size - rowW) / 2;
        for (int i = 0; i < n; ++i) {
            // Each row starts one colour later than the one before, and the remainder wraps past
            // the last frame: row 1 is red, row 2 blue and green, row 3 green, orange and red.
            b.PlaceFrame(balls, (n - 1 + i) % BallFrameCount, QStringLiteral("Ball%1_%2").arg(n).arg(i + 1), bx, 320);
            bx += cell + 6;
        }
        x += size + gap;
    }
}

} // namespace

// Paint runs once, before this function returns, so a lambda may capture local variables by
// reference. The painter it gets belongs to the canvas and must not be kept. If Paint throws, the
// canvas frees the image.
std::unique_ptr<TDibObject> PaintPicture(int W, int H, const std::function<void(QPainter&)>& Paint)
{
    TCanvas c(W, H);
    Paint(c.P());
    return c.Take();
}

TXQObjDraw* PlacePicture(TXQScene& Scene, std::unique_ptr<TDibObject> Dib, const QString& Name, int X, int Y)
{
    // The picture goes into the scene under the object's name in lower case, Bee as bee.
    const int pic = Scene.AddDib(std::move(Dib), Name.toLower());
    return PlaceEntry(Scene, pic, Name, X, Y);
}

// Does for an object of any kind what PlaceEntry does for a plain picture, and also makes the
// scene its parent. The pointer is taken before the move, as the rest of the set-up follows once
// the scene owns the object.
void PlaceObject(TXQScene& Scene, std::unique_ptr<TXQObjBase> Obj, std::unique_ptr<TDibObject> Dib, const QString& Name,
                 float X, float Y)
{
    const int pic = Scene.AddDib(std::move(Dib), Name.toLower());
    TXQObjBase* obj = Obj.get();
    obj->SetObjName(Name);
    obj->SetParent(&Scene);
    Scene.AddObject(std::move(Obj));
    obj->SetID(int16_t(pic));
    Scene.AssignDibToObject(obj, pic);
    obj->SetPosition(X, Y);
}

std::unique_ptr<TDibObject> PaintMenuCard(const QColor& Top, const QColor& Bottom,
                                          const std::function<void(QPainter&, const QRectF&)>& Content)
{
    // Drawn on the 150 x 230 grid the doors' contents use, scaled to the menu's card size.
    return PaintPicture(MenuCardWidth, MenuCardHeight, [&](QPainter& p) {
        // The scale applies to whatever is drawn afterwards, pen widths and fonts included, so
        // Content can work with grid coordinates and need not know the card's real size.
        p.scale(double(MenuCardWidth) / 150, double(MenuCardHeight) / 230);
        const QRectF card(5, 5, 140, 216);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 50));
        p.drawRoundedRect(card.translated(0, 6), 24, 24);
        QLinearGradient g(card.topLeft(), card.bottomLeft());
        g.setColorAt(0, Top);
        g.setColorAt(1, Bottom);
        p.setBrush(g);
        p.setPen(QPen(Qt::white, 5));
        p.drawRoundedRect(card, 24, 24);
        // Content starts with the white outline pen and the card's gradient brush still set, so it
        // has to choose its own. PaintDoorCard does this before it draws.
        Content(p, card);
    });
}

// For pages that place their objects directly instead of through TBuilder. The scene comes back
// unfinished: the caller adds its objects and calls SetSceneReady(true) itself, as the paths and
// picture-matching pages do.
std::unique_ptr<TXQScene> NewPageScene(const QByteArray& Greeting)
{
    auto scene = std::make_unique<TXQScene>();
    scene->SetDibAttr(SceneWidth, SceneHeight);
    scene->SetViewTo(SceneWidth, SceneHeight);
    TSoundEntry* entry = scene->AddSound(Greeting);
    entry->SoundName = QString::fromLatin1(GreetingName);
    entry->LoadWhenUsed = true;
    return scene;
}

void OnTap(TXQObjBase* Obj, const QString& Macro)
{
    // The text is parsed while the scene is being built. A second call on the same object replaces
    // the earlier macro, and Obj must not be null.
    Obj->macroOnClick = ParseMacroText(Macro);
    Obj->SetIgnoreClick(false);
    Obj->SetSensitive(true);
}

QFont DemoFont(int PixelSize) { return BigFont(PixelSize); }

std::unique_ptr<TDibObject> PaintDoorCard(const QColor& Top, const QColor& Bottom, const QString& Text,
                                          const std::function<void(QPainter&)>& Extra)
{
    return PaintMenuCard(Top, Bottom, [&](QPainter& p, const QRectF& card) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(28);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // The text is centred between y = 30 and 130 of the grid, and a line break in it starts a
        // second line. Extra is expected to draw below that, as the dotted wave of the paths card
        // does around y = 165.
        p.drawText(QRectF(card.left(), 30, card.width(), 100), Qt::AlignCenter, Text);
        // Extra finds a white brush and no pen, so plain shapes come out as solid white figures
        // without further set-up.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        Extra(p);
    });
}

QString GreetingMacro() { return QStringLiteral("PlaySound THIS \"%1\", 1").arg(QString::fromLatin1(GreetingName)); }

// The part travels as the number after the event; BackMacro uses an event of its own with 0 in
// that place.
QString OpenPartMacro(int APart) { return QStringLiteral("RaiseEvent THIS %1, %2").arg(OpenPartEvent).arg(APart); }

QString BackMacro() { return QStringLiteral("RaiseEvent THIS %1, 0").arg(BackEvent); }

std::unique_ptr<TDibObject> PaintCheckButton(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        const double s = Size / 100.0;
        // The drawing is done on a 100 x 100 grid, pen widths included: at Size 50 the tick's pen
        // of 10 comes out 5 wide.
        p.scale(s, s);
        QRadialGradient shade(QPointF(38, 34), 60);
        shade.setColorAt(0, QColor(200, 230, 201));
        shade.setColorAt(1, QColor(67, 160, 71));
        p.setPen(QPen(QColor(27, 94, 32), 3));
        p.setBrush(shade);
        p.drawEllipse(QRectF(6, 6, 88, 88));
        QPainterPath tick;
        tick.moveTo(28, 52);
        tick.lineTo(44, 68);
        tick.lineTo(74, 34);
        p.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Without this the open tick would be filled as a triangle, because drawPath closes an
        // open line for filling.
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    });
}

// For exercises A and B the macro marks both Done, compares A.ResultMark + B.ResultMark with 2,
// writes Right or Wrong into Note, and then sets Redo on those whose mark is below 1. A full mark
// thus counts as 1 for each exercise. The list must not be empty, or the comparison has no left
// side.
QString ScoreMacro(const QStringList& Exercises, const QString& Note, const QString& Right, const QString& Wrong)
{
    QString sum, macro;
    for (const QString& e : Exercises) {
        macro += e + QStringLiteral(".Status := \"Done\"\n");
        sum += (sum.isEmpty() ? QString() : QStringLiteral(" + ")) + e + QStringLiteral(".ResultMark");
    }
    // The sum and the count fill the first two places; the three texts then go in with a single
    // call, so a percent sign followed by a digit inside one of them is not taken for another
    // place to fill.
    macro += QStringLiteral("If %1 = %2\n%3.Text := \"%4\"\nElse\n%3.Text := \"%5\"\nEndIf")
                 .arg(sum)
                 .arg(Exercises.size())
                 .arg(Note, Right, Wrong);
    // This comes after the verdict so that the marks are summed before any exercise is sent back.
    // Those solved correctly keep their Done.
    for (const QString& e : Exercises)
        macro += QStringLiteral("\nIf %1.ResultMark < 1\n%1.Status := \"Redo\"\nEndIf").arg(e);
    return macro;
}

TXQObjDraw* AddBackButton(TXQScene& Scene)
{
    TXQObjDraw* back = PlacePicture(Scene, PaintBackButton(BackButtonSize), QStringLiteral("Back"), BandLeft + 5, 24);
    OnTap(back, BackMacro());
    return back;
}

// Pages with a building function of their own return before the builder exists; the rest share
// TBuilder, which supplies the sky, title and tile row through Frame, and are finished at the end.
std::unique_ptr<TXQScene> BuildDemoScene(TDemoPart Part, const QByteArray& Greeting)
{
    if (Part == TDemoPart::Counting) return BuildCountingScene(Greeting);
    if (Part == TDemoPart::Paths) return BuildPathsScene(Greeting);
    if (Part == TDemoPart::Zoom) return BuildZoomScene(Greeting);
    if (Part == TDemoPart::Effects) return BuildEffectsScene(Greeting);
    if (Part == TDemoPart::Exercises) return BuildExercisesScene(Greeting);
    if (Part == TDemoPart::Lists) {
        // The lists page is the one put together from two calls: the arranger exercise is added to
        // the scene that BuildListsScene returns.
        std::unique_ptr<TXQScene> page = BuildListsScene(Greeting);
        AddArrangerExercise(*page);
        return page;
    }
    if (Part == TDemoPart::Matching) return BuildMatchingScene(Greeting);
    if (Part == TDemoPart::Page) return BuildPageScene(Greeting);
    if (Part == TDemoPart::Tracker) return BuildTrackerScene(Greeting);
    if (Part == TDemoPart::Story) return BuildStoryScene(Greeting);
    if (Part == TDemoPart::Holder) return BuildHolderScene(Greeting);
    if (Part == TDemoPart::Filling) return BuildFillingScene(Greeting);
    if (Part == TDemoPart::PicMatch) return BuildPicMatchScene(Greeting);
    TBuilder b(Greeting);
    switch (Part) {
    case TDemoPart::User: BuildUser(b); break;
    case TDemoPart::English: BuildEnglish(b); break;
    case TDemoPart::ABC: BuildABC(b); break;
    case TDemoPart::Math: BuildMath(b); break;
    case TDemoPart::Motion:
        b.Frame(QColor(129, 212, 250), QColor(232, 245, 233), QStringLiteral("Chuyển động"), QColor(0, 137, 123),
                PaintStar(64, QColor(255, 167, 38)), 36);
        b.BackButton();
        BuildMotionPage(b.Scene());
        AddDownloadCorner(b.Scene());
        AddInstruction(b.Scene(), QStringLiteral("Kéo thanh trượt để ô tô chạy về đích."), 290, 520);
        break;
    case TDemoPart::Character:
        b.Frame(QColor(144, 202, 249), QColor(232, 245, 233), QStringLiteral("Bạn nhỏ"), QColor(216, 67, 21),
                PaintStar(64, QColor(255, 202, 40)), 36);
        b.BackButton();
        BuildCharacterPage(b.Scene());
        AddInstruction(b.Scene(), QStringLiteral("Chạm vào bạn nhỏ để bạn ấy vẫy tay chào nhé!"), 200);
        break;
    // These parts have returned above and do not get here. They are listed because the switch has
    // no default, which lets a compiler warn when a new part is left out. A part handled in
    // neither place would yield a bare scene with just the greeting sound.
    case TDemoPart::Counting:
    case TDemoPart::Paths:
    case TDemoPart::Zoom:
    case TDemoPart::Effects:
    case TDemoPart::Exercises:
    case TDemoPart::Lists:
    case TDemoPart::Matching:
    case TDemoPart::Page:
    case TDemoPart::Tracker:
    case TDemoPart::Story:
    case TDemoPart::Holder:
    case TDemoPart::Filling:
    case TDemoPart::PicMatch: break;
    case TDemoPart::Keys:
        b.Frame(QColor(159, 168, 218), QColor(237, 231, 246), QStringLiteral("Phím bấm"), QColor(57, 73, 171),
                PaintStar(64, QColor(255, 167, 38)), 36);
        b.BackButton();
        BuildKeysPage(b.Scene());
        AddInstruction(b.Scene(), QStringLiteral("Bấm các mũi tên để lăn quả bóng, bấm Tiếp để xem từng phần."), 538);
        break;
    case TDemoPart::Groups:
        b.Frame(QColor(255, 204, 128), QColor(255, 243, 224), QStringLiteral("Trái cây"), QColor(230, 81, 0),
                PaintStar(64, QColor(67, 160, 71)), 36);
        b.BackButton();
        BuildGroupsPage(b.Scene());
        // Between the fruit strip's scroll bar and the street the house walks along.
        AddInstruction(b.Scene(), QStringLiteral("Vuốt dải trái cây, rồi bấm Đi nào! để ngôi nhà đi."), 338, 640)
            ->SetSize(640, 40);
        break;
    }
    return b.Finish();
}

// Stops at the first failure with the reason in Error; what was written before that stays on disk.
// The scenes come first, then the data files, whose writers are joined by && so that a failing one
// keeps the later ones from running.
bool WriteDemoData(const QString& DataFolder, const QByteArray& Greeting, QString& Error)
{
    const QDir data(DataFolder);
    for (const TDemoFile& file : DemoFiles) {
        const QString folder = data.filePath(QString::fromLatin1(file.Folder));
        // mkpath also succeeds when the folder already exists, so the data can be written again
        // over an earlier run and several scenes can share a folder.
        if (!QDir().mkpath(folder)) {
            Error = QStringLiteral("cannot make the folder %1").arg(folder);
            return false;
        }
        const QString name = QDir(folder).filePath(QString::fromLatin1(file.FileName));
        if (!WriteTitleFont(folder)) {
            Error = QStringLiteral("cannot write the title font in %1").arg(folder);
            return false;
        }
        // Each scene is built, saved and released within its own turn of the loop, so no more than
        // one is held in memory by this function at a time.
        std::unique_ptr<TXQScene> scene = BuildDemoScene(file.Part, Greeting);
        if (!scene->SaveToFile(name)) {
            Error = QStringLiteral("cannot write %1 (save error %2)").arg(name).arg(int(scene->SaveError()));
            return false;
        }
    }
    // The data files the pages read besides their scenes.
    return WriteCharacterData(DataFolder, Error) && WriteStoryDocument(DataFolder, Error) &&
           WritePageData(DataFolder, Error) && WriteStoryBook(DataFolder, Error) &&
           WriteHolderData(DataFolder, Error) &&
           WritePicMatchData(DataFolder, Error);
}

} // namespace pimoli::demo
