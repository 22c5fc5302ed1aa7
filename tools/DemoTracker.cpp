// The picture page: a tall farm picture that scrolls, whose animals light up and say their names
// when tapped, and a picture with a word to fill in. A framed picture on the menu opens the page.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "exercises/objects/TrackerObj.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/LabelObj.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTemporaryDir>

namespace pimoli::demo {

namespace {

// The farm is drawn on a 560 x 1000 grid and shown at FarmScale of it.
constexpr int FarmGridWidth = 560, FarmGridHeight = 1000;
// The pictures below use grid units; multiplying by 480/560, about 0.857, turns them into scene
// pixels. The 480 must stay equal to FarmWidth, or the painted farm no longer fits the width of
// its picture.
constexpr double FarmScale = 480.0 / FarmGridWidth;
// The height follows from the scale: 1000 * 480 / 560 is 857.14, which int cuts to 857.
constexpr int FarmWidth = 480, FarmHeight = int(FarmGridHeight * FarmScale);
// The farm at the left under the way back, the word and the card at the right, all in the band.
constexpr int FarmLeft = BandLeft + 5, FarmTop = 145, RightLeft = FarmLeft + FarmWidth + 15;
// What is left of the band after the farm, its 15 pixel gap and a 5 pixel margin at the right.
constexpr int RightWidth = BandRight - 5 - RightLeft;

// Draws the body as an ellipse filling Body and, with Ears, a head at its upper right whose size
// and place follow from the height of the body. The pen and brush are left changed, so callers set
// their own before drawing on.
void Animal(QPainter& p, const QRectF& Body, const QColor& Fur, bool Ears)
{
    p.setPen(QPen(QColor(93, 64, 55), 3));
    p.setBrush(Fur);
    if (Ears) {
        QPainterPath ears;
        // The head is a square box 0.8 of the body height on a side. For the cat, with Body (300,
        // 360, 130, 70), it starts at (381, 328.5) and is 56 wide, so it reaches 7 units past the
        // body's right edge at 430.
        const QRectF h(Body.right() - Body.height() * 0.7, Body.top() - Body.height() * 0.45, Body.height() * 0.8,
                       Body.height() * 0.8);
        ears.moveTo(h.left() + 6, h.top() + 14);
        ears.lineTo(h.left() + 10, h.top() - 14);
        ears.lineTo(h.center().x(), h.top() + 6);
        ears.lineTo(h.right() - 10, h.top() - 14);
        ears.lineTo(h.right() - 6, h.top() + 14);
        // The ears come first because their path is open at the bottom; the head drawn afterwards
        // covers the part of them that falls inside it.
        p.drawPath(ears);
        p.drawEllipse(Body);
        p.drawEllipse(h);
        p.setBrush(QColor(62, 39, 35));
        p.drawEllipse(QRectF(h.left() + h.width() * 0.28, h.top() + h.height() * 0.35, 7, 9));
        p.drawEllipse(QRectF(h.left() + h.width() * 0.62, h.top() + h.height() * 0.35, 7, 9));
    } else {
        p.drawEllipse(Body);
    }
}

// A flower of Petals petals round Centre, Scale times the size of the farm's own.
void Blossom(QPainter& p, QPointF Centre, int Petals, const QColor& Colour, double Scale)
{
    p.save();
    p.setPen(Qt::NoPen);
    // Moving before scaling keeps Centre in the caller's units; only the flower itself grows with
    // Scale.
    p.translate(Centre);
    p.scale(Scale, Scale);
    p.setBrush(Colour);
    // Each petal is drawn straight above the centre and the painter is then turned by an equal
    // share of the circle, 72 degrees for five petals. With zero petals the loop, and so the
    // division, is skipped and only the yellow middle is drawn.
    for (int k = 0; k < Petals; ++k) {
        p.drawEllipse(QRectF(-6, -20, 12, 18));
        p.rotate(360.0 / Petals);
    }
    // The middle goes on last, over the inner ends of the petals, which start 2 units from the
    // centre while its radius is 7.
    p.setBrush(QColor(255, 235, 59));
    p.drawEllipse(QPointF(0, 0), 7, 7);
    p.restore();
}

std::unique_ptr<TDibObject> PaintFarm()
{
    return PaintPicture(FarmWidth, FarmHeight, [](QPainter& p) {
        p.scale(FarmScale, FarmScale);
        QLinearGradient sky(0, 0, 0, 300);
        // Sky and grass let a little light through: a tapped region glows from behind the picture.
        sky.setColorAt(0, QColor(100, 181, 246, 170));
        sky.setColorAt(1, QColor(187, 222, 251, 170));
        p.fillRect(QRectF(0, 0, FarmGridWidth, 300), sky);
        QLinearGradient grass(0, 300, 0, FarmHeight);
        grass.setColorAt(0, QColor(156, 204, 101, 170));
        grass.setColorAt(1, QColor(85, 139, 47, 170));
        p.fillRect(QRectF(0, 300, FarmGridWidth, FarmGridHeight - 300), grass);
        p.setPen(Qt::NoPen);
        // The sun and a barn.
        QRadialGradient sun(QPointF(470, 80), 50);
        sun.setColorAt(0, QColor(255, 241, 118));
        sun.setColorAt(1, QColor(255, 193, 7));
        p.setBrush(sun);
        p.drawEllipse(QPointF(470, 80), 48, 48);
        p.setBrush(QColor(198, 40, 40));
        p.drawRect(QRectF(40, 170, 180, 140));
        p.setBrush(QColor(121, 85, 72));
        p.drawPolygon(QPolygonF({QPointF(25, 175), QPointF(130, 95), QPointF(235, 175)}));
        p.setBrush(QColor(255, 236, 179));
        p.drawRect(QRectF(105, 230, 50, 80));
        // The cat, the dog, the chicken.
        Animal(p, QRectF(300, 360, 130, 70), QColor(255, 183, 77), true);
        Animal(p, QRectF(60, 520, 160, 85), QColor(161, 136, 127), true);
        p.setPen(QPen(QColor(93, 64, 55), 3));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(330, 600, 90, 70));
        p.drawEllipse(QRectF(395, 575, 45, 45));
        p.setBrush(QColor(229, 57, 53));
        p.drawEllipse(QRectF(408, 560, 18, 18));
        p.setBrush(QColor(255, 167, 38));
        p.drawPolygon(QPolygonF({QPointF(438, 595), QPointF(456, 601), QPointF(438, 607)}));
        // The pond with a fish, and flowers at the bottom.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(79, 195, 247));
        p.drawEllipse(QRectF(60, 740, 300, 130));
        p.setBrush(QColor(255, 112, 67));
        p.drawEllipse(QRectF(150, 785, 70, 36));
        p.drawPolygon(QPolygonF({QPointF(150, 803), QPointF(122, 785), QPointF(122, 821)}));
        // The flowers zigzag downwards: (400, 760), (460, 805), (400, 850), (460, 895), (400,
        // 940). Petals reach 20 units, so together they span 380 to 480 across and 740 to 960
        // down, inside the flower region in BuildTrackerScene.
        for (int i = 0; i < 5; ++i) Blossom(p, QPointF(400 + (i % 2) * 60, 760 + i * 45), 5, QColor(236, 64, 122), 1);
    });
}

// The fill-in picture: a cat on a card, "Đây là con" and a gap for the word.
QImage PaintCard(int W, int H)
{
    // Only the pale panel follows W and H. The cat, the text and the dashed gap stand at fixed
    // pixels, so another card size needs new coordinates here.
    std::unique_ptr<TDibObject> dib = PaintPicture(W, H, [W, H](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 253, 231));
        p.drawRoundedRect(QRectF(0, 0, W, H), 20, 20);
        Animal(p, QRectF(20, 90, 130, 70), QColor(255, 183, 77), true);
        p.setPen(QColor(62, 39, 35));
        p.setFont(DemoFont(26));
        p.drawText(QRectF(165, 95, 170, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Đây là con"));
        p.setPen(QPen(QColor(121, 85, 72), 2, Qt::DashLine));
        p.drawLine(QPointF(335, 134), QPointF(445, 134));
    });
    // dib is destroyed on return, so the pixels are copied out of it. Without an image the result
    // is a null QImage.
    return dib->Image() ? dib->Image()->copy() : QImage();
}

// Adds an empty tracker with the page's font to the scene and returns a plain pointer to it. The
// pointer is taken before ownership moves to the scene, so the caller must not delete it.
TXQObjTracker* AddTracker(TXQScene& Scene, const QString& Name, float X, float Y, int W, int H)
{
    auto owned = std::make_unique<TXQObjTracker>();
    TXQObjTracker* t = owned.get();
    t->SetObjName(Name);
    t->SetParent(&Scene);
    Scene.AddObject(std::move(owned));
    t->SetPosition(X, Y);
    t->SetSize(W, H);
    t->SetFontName(QStringLiteral("DejaVu Sans"));
    t->SetFontSize(22);
    t->SetFontColor(0x00402A1E);
    return t;
}

// A small framed landscape: the menu's way to this page.
std::unique_ptr<TDibObject> PaintFramedPicture(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        // The landscape is drawn on a 100 x 100 grid; a Size of 84 gives a scale of 0.84.
        const double s = Size / 100.0;
        p.scale(s, s);
        p.setPen(QPen(QColor(121, 85, 72), 8));
        p.setBrush(QColor(129, 212, 250));
        p.drawRoundedRect(QRectF(8, 14, 84, 72), 6, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(102, 187, 106));
        QPainterPath hill;
        hill.moveTo(12, 82);
        hill.quadTo(40, 40, 88, 70);
        hill.lineTo(88, 82);
        hill.closeSubpath();
        p.drawPath(hill);
        p.setBrush(QColor(255, 202, 40));
        p.drawEllipse(QPointF(68, 34), 10, 10);
    });
}

} // namespace

// Finds its target by object name, so the label in BuildTrackerScene has to be called Said.
QString TrackerTapMacro() { return QStringLiteral("Said.Text := @EventString"); }

QString OpenTrackerMacro() { return QStringLiteral("LoadScene \"Tracker\""); }

void AddTrackerEntry(TXQScene& Menu)
{
    OnTap(PlacePicture(Menu, PaintFramedPicture(84), QStringLiteral("TrackerCard"), 0, 0), OpenTrackerMacro());
}

std::unique_ptr<TXQScene> BuildTrackerScene(const QByteArray& Greeting)
{
    std::unique_ptr<TXQScene> scene = NewPageScene(Greeting);
    TXQScene& s = *scene;
    PlacePicture(s, PaintPicture(SceneWidth, SceneHeight, [](QPainter& p) {
                     QLinearGradient bg(0, 0, 0, SceneHeight);
                     bg.setColorAt(0, QColor(255, 224, 178));
                     bg.setColorAt(1, QColor(255, 204, 128));
                     p.fillRect(QRectF(0, 0, SceneWidth, SceneHeight), bg);
                     p.setPen(Qt::NoPen);
                     p.setBrush(QColor(255, 255, 255, 200));
                     // The white panel leaves 10 pixels around the farm on each side: its 390
                     // height is the tracker's 370 plus 20.
                     p.drawRoundedRect(QRectF(FarmLeft - 10, FarmTop - 10, FarmWidth + 20, 390), 24, 24);
                 }),
                 QStringLiteral("Background"), 0, 0);
    AddTitleLabel(s, QStringLiteral("Bức tranh"), QColor(191, 54, 12));
    AddInstruction(s, QStringLiteral("Chạm vào con vật trong tranh, kéo tranh để xem thêm. Gõ tên con vật vào ô trống nhé!"),
                   536);
    AddBackButton(s);

    // The farm: every region lights up under the finger and says its name below the title.
    TXQObjTracker* farm = AddTracker(s, QStringLiteral("Farm"), FarmLeft, FarmTop, FarmWidth, 370);
    // The painted picture lives only until the end of this statement.
    farm->TrackerModel()->SetImage(PaintFarm().get());
    // Left, top, right and bottom in the grid units of PaintFarm, without overlaps. Moving
    // something in the drawing means moving its region here too.
    const std::pair<TTrackerRect, const char*> regions[] = {
        {{290, 320, 440, 440}, "Con mèo"}, {{50, 470, 230, 615}, "Con chó"}, {{320, 550, 460, 680}, "Con gà"},
        {{115, 775, 230, 830}, "Con cá"},  {{370, 730, 490, 960}, "Bông hoa"}, {{25, 90, 240, 320}, "Nhà kho"},
    };
    // Brings a region to the size the picture is shown at, rounding to the nearest pixel: the
    // cat's 290, 320, 440, 440 become 249, 274, 377, 377.
    const auto scaled = [](int V) { return int(std::lround(V * FarmScale)); };
    for (const auto& [r, name] : regions)
        farm->TrackerModel()->AddItem({scaled(r.Left), scaled(r.Top), scaled(r.Right), scaled(r.Bottom)}, QString::fromUtf8(name));
    farm->TrackerModel()->SetHotColor(0x0000D7FF);
    // Comes after the image, regions and hot colour are set, so the data handed back is read from
    // the filled tracker.
    farm->SetDataBuffer(farm->GetDataBuffer(nullptr));
    farm->macroOnUser = ParseMacroText(TrackerTapMacro());
    OnTap(PlacePicture(s, PaintFramedPicture(70), QStringLiteral("Frame"), BandRight - 80, 24), GreetingMacro());
    // At scale 2 the petals reach 40 pixels from the centre at 45, which leaves 5 pixels free at
    // the edges of the 90 pixel picture.
    OnTap(PlacePicture(s, PaintPicture(90, 90, [](QPainter& p) { Blossom(p, QPointF(45, 45), 6, QColor(171, 71, 188), 2); }),
                       QStringLiteral("Flower"), BandRight - 95, 466),
          GreetingMacro());
    TXQObjLabel* said = AddInstruction(s, QStringLiteral("Chạm vào tranh nhé!"), 120);
    said->SetObjName(QStringLiteral("Said"));
    said->SetSize(RightWidth, 50);
    said->SetPosition(RightLeft, 145);

    // The card: its label takes an answer in the gap, and shows the word once it is right.
    constexpr int CardW = 470, CardH = 230;
    // Centres the card in the right column; dividing by 2.0f keeps a half pixel when the
    // difference is odd.
    TXQObjTracker* card = AddTracker(s, QStringLiteral("Card"), RightLeft + (RightWidth - CardW) / 2.0f, 220, CardW, CardH);
    // The directory and the card file in it are deleted when dir goes out of scope, so the
    // background has to be loaded before this function returns.
    QTemporaryDir dir;
    const QString cardFile = dir.filePath(QStringLiteral("card.png"));
    PaintCard(CardW, CardH).save(cardFile);
    QImage clear(CardW, CardH, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared explicitly. This see-through image is as
    // large as the card and hides nothing of the background loaded below.
    clear.fill(Qt::transparent);
    TDibObject none(false);
    none.AssignBitmap(new QImage(clear), true);
    card->TrackerModel()->SetImage(&none);
    card->TrackerModel()->LoadBackgroundFromFile(cardFile);
    // Card pixels, unscaled, since the card is shown at the size it is painted. The box sits
    // around the dashed line that PaintCard draws from 335 to 445 at height 134.
    card->TrackerModel()->AddItem({337, 100, 455, 136}, QStringLiteral("mèo"));
    card->SetDataBuffer(card->GetDataBuffer(nullptr));
    card->SetPropText(QStringLiteral("EditMode"), QStringLiteral("1"));

    // Set last, once the page's objects are all in the scene.
    s.SetSceneReady(true);
    return scene;
}

} // namespace pimoli::demo
