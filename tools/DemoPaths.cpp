// The paths page of the demo: a path mover flies a bee back and forth along a wavy dotted path; a
// posed sprite chick walks the meadow and turns at its edges, and hops when tapped; a located
// posed sprite star dances through its timeline of places, angles and sizes. A card on the menu
// opens the page.
#include "DemoScenes.h"

#include "canvas/KQZGraphs.h"
#include "core/XQDibObj.h"
#include "objects/motion/PathMover.h"
#include "objects/motion/SpriteEx.h"
#include "objects/widgets/DrawObj.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace pimoli::demo {

namespace {

// The bee's path: a wave from left to right; the bee, hung by its middle, stays in the band.
constexpr int PathLeft = 230, PathRight = 1100, PathMid = 215, PathWave = 70, PathPoints = 160;
constexpr int ChickCell = 104, ChickTop = 420;
constexpr int StarCell = 70;
constexpr float DanceLeft = BandRight - 155;

QPointF PathPoint(int i)
{
    const double t = double(i) / (PathPoints - 1);
    return QPointF(PathLeft + t * (PathRight - PathLeft), PathMid - PathWave * std::sin(t * 3 * 3.14159265358979));
}

std::unique_ptr<TDibObject> PaintMeadow()
{
    return PaintPicture(SceneWidth, SceneHeight, [](QPainter& p) {
        QLinearGradient sky(0, 0, 0, SceneHeight);
        sky.setColorAt(0, QColor(179, 229, 252));
        sky.setColorAt(1, QColor(255, 249, 196));
        p.fillRect(QRectF(0, 0, SceneWidth, SceneHeight), sky);
        QLinearGradient grass(0, ChickTop + 40, 0, SceneHeight);
        grass.setColorAt(0, QColor(156, 204, 101));
        grass.setColorAt(1, QColor(85, 139, 47));
        p.fillRect(QRectF(0, ChickTop + 40, SceneWidth, SceneHeight), grass);
        // The bee's path, dotted.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        for (int i = 0; i < PathPoints; i += 4) p.drawEllipse(PathPoint(i), 4, 4);
        p.setBrush(QColor(255, 167, 38));
        for (int i : {0, PathPoints - 1}) p.drawEllipse(PathPoint(i), 12, 12);
    });
}

std::unique_ptr<TDibObject> PaintBee()
{
    return PaintPicture(70, 56, [](QPainter& p) {
        p.setPen(QPen(QColor(120, 144, 156), 2));
        p.setBrush(QColor(225, 245, 254, 220));
        p.drawEllipse(QRectF(18, 2, 22, 26));
        p.drawEllipse(QRectF(34, 4, 20, 24));
        QPainterPath body;
        body.addEllipse(QRectF(8, 20, 54, 32));
        p.setPen(QPen(QColor(62, 39, 35), 3));
        p.setBrush(QColor(255, 202, 40));
        p.drawPath(body);
        p.setClipPath(body);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(62, 39, 35));
        for (int x : {24, 40}) p.drawRect(QRectF(x, 18, 8, 36));
        p.setClipping(false);
        p.drawEllipse(QPointF(55, 32), 3, 3);
    });
}

// A row of cells with a frame list, cell i painted by Cell.
std::unique_ptr<TDibObject> PaintSheet(int Cell, int Count, const std::function<void(QPainter&, int)>& Paint)
{
    auto dib = PaintPicture(Cell * Count, Cell, [&](QPainter& p) {
        for (int i = 0; i < Count; ++i) {
            p.save();
            p.translate(i * Cell, 0);
            Paint(p, i);
            p.restore();
        }
    });
    dib->SetFrameDimension(Cell, Cell);
    for (int i = 0; i < Count; ++i)
        dib->AddFrameInfo(QPoint(i * Cell, 0), QPoint(0, 0), QSize(Cell, Cell), QSize(Cell, Cell), QString::number(i + 1));
    return dib;
}

// The chick: frames 1 .. 4 walking (the legs swing), 5 and 6 hopping (wings up, then down).
std::unique_ptr<TDibObject> PaintChick()
{
    return PaintSheet(ChickCell, 6, [](QPainter& p, int i) {
        const bool hop = i >= 4;
        const qreal lift = i == 4 ? 14 : 0;
        p.translate(6, 14); // room for the hop above the head
        const qreal swing[] = {-9, 0, 9, 0};
        p.setPen(QPen(QColor(230, 81, 0), 4, Qt::SolidLine, Qt::RoundCap));
        for (int leg : {-1, 1}) {
            const qreal s = hop ? leg * 4 : leg * swing[i % 4];
            p.drawLine(QPointF(45 + leg * 8, 70 - lift), QPointF(45 + leg * 8 + s, 86 - lift));
        }
        p.setPen(QPen(QColor(245, 127, 23), 2));
        QRadialGradient g(QPointF(36, 34 - lift), 50);
        g.setColorAt(0, QColor(255, 245, 157));
        g.setColorAt(1, QColor(253, 216, 53));
        p.setBrush(g);
        p.drawEllipse(QRectF(12, 22 - lift, 62, 52));
        p.drawEllipse(QRectF(44, 4 - lift, 34, 32));
        // The wing: down while walking, up in the first hop frame.
        p.setBrush(QColor(251, 192, 45));
        p.drawEllipse(QRectF(20, (i == 4 ? 20 : 40) - lift, 30, 20));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(33, 33, 33));
        p.drawEllipse(QPointF(66, 16 - lift), 3.5, 3.5);
        p.setBrush(QColor(239, 108, 0));
        p.drawPolygon(QPolygonF({QPointF(77, 18 - lift), QPointF(88, 22 - lift), QPointF(77, 26 - lift)}));
    });
}

std::unique_ptr<TDibObject> PaintDancer()
{
    return PaintSheet(StarCell, 2, [](QPainter& p, int i) {
        QPolygonF star;
        for (int k = 0; k < 10; ++k) {
            const double a = (36.0 * k - 90) * 3.14159265358979 / 180;
            const double r = k % 2 == 0 ? 32 : 14;
            star << QPointF(35 + r * std::cos(a), 36 + r * std::sin(a));
        }
        p.setPen(QPen(QColor(173, 20, 87), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(i == 0 ? QColor(240, 98, 146) : QColor(186, 104, 200));
        p.drawPolygon(star);
    });
}

// The menu's card: a dotted wave under the page's name.
std::unique_ptr<TDibObject> PaintCard()
{
    return PaintDoorCard(QColor(255, 213, 79), QColor(239, 108, 0), QStringLiteral("Đường\nbay"), [](QPainter& p) {
        for (int k = 0; k <= 10; ++k) p.drawEllipse(QPointF(25 + k * 10, 165 - 18 * std::sin(k * 0.63)), 4, 4);
    });
}

void SetLines(TXQObjBase* Obj, std::initializer_list<std::pair<const char*, QString>> Lines)
{
    for (const auto& [key, value] : Lines) Obj->SetPropText(QString::fromLatin1(key), value);
}

} // namespace

QString OpenPathsMacro() { return QStringLiteral("LoadScene \"Paths\""); }

QString ChickHopMacro() { return QStringLiteral("Chick.Pose := \"Hop\""); }

QString ChickWalkMacro() { return QStringLiteral("Chick.Pose := \"Walk\"\r\nActive Chick"); }

void AddPathsEntry(TXQScene& Menu)
{
    OnTap(PlacePicture(Menu, PaintCard(), QStringLiteral("PathsCard"), 0, 0), OpenPathsMacro());
}

std::unique_ptr<TXQScene> BuildPathsScene(const QByteArray& Greeting)
{
    std::unique_ptr<TXQScene> scene = NewPageScene(Greeting);
    TXQScene& s = *scene;
    PlacePicture(s, PaintMeadow(), QStringLiteral("Background"), 0, 0);
    AddTitleLabel(s, QStringLiteral("Đường bay"), QColor(239, 108, 0));
    AddInstruction(s, QStringLiteral("Chạm vào chú gà con để gà nhảy, chạm ong hay ngôi sao để nghe chào."), 536);

    // The bee hangs by its centre from the path and flies it out and back, two points a frame.
    TXQObjDraw* bee = PlacePicture(s, PaintBee(), QStringLiteral("Bee"), PathLeft - 35, PathMid - 28);
    OnTap(bee, GreetingMacro());
    auto mover = std::make_unique<TXQObjPathMover>();
    TXQObjPathMover* m = mover.get();
    m->SetObjName(QStringLiteral("Flight"));
    s.AddObject(std::move(mover));
    for (int i = 0; i < PathPoints; ++i) {
        const QPointF a = PathPoint(i), b = PathPoint(std::min(i + 1, PathPoints - 1));
        m->Path().Add(std::make_unique<TPathItem>(float(a.x()), float(a.y()),
                                                  float(PointAngle(float(a.x()), float(a.y()), float(b.x()), float(b.y())))));
    }
    SetLines(m, {{"Return", QStringLiteral("1")}, {"Source", QStringLiteral("Bee,0,0,1,1")}});

    // The chick walks by its delta inside the meadow and turns round, mirrored, at each edge; its
    // timeline swings the legs. A tap plays the hop pose three times, then it walks again.
    auto* chick = PlaceKind<TXQObjSpriteEx>(s, PaintChick(), QStringLiteral("Chick"), 300, ChickTop);
    for (int frame = 1; frame <= 6; ++frame)
        chick->SetPropText(QStringLiteral("Item"), QStringLiteral("%1,%2,0,0,").arg(frame).arg(frame <= 4 ? 4 : 6));
    SetLines(chick, {{"MaxItems", QStringLiteral("6")}, {"Located", QStringLiteral("0")}, {"DX", QStringLiteral("2")},
                     {"Region", QStringLiteral("150,0,1150,600")}, {"Flip", QStringLiteral("1")},
                     {"StartFrame", QStringLiteral("1")}, {"EndFrame", QStringLiteral("4")},
                     {"Return", QStringLiteral("0")}, {"Pose", QStringLiteral("Walk,1,4,0,0,0,0,")},
                     {"Pose", QStringLiteral("Hop,5,6,3,0,0,0,")}});
    OnTap(chick, ChickHopMacro());
    chick->macroOnEnd = ParseMacroText(ChickWalkMacro());

    // The star's timeline is a dance of places, angles and sizes, back and forth.
    // Its keys keep the turned and grown star inside the band: at 1.4 times its size it reaches
    // some 70 units from its middle.
    auto* star = PlaceKind<TXQObjSpriteEx>(s, PaintDancer(), QStringLiteral("Dancer"), DanceLeft, 330);
    const struct {
        int Frame;
        float X, Y, Angle, Scale;
    } steps[] = {{1, DanceLeft, 330, 0, 1},         {2, DanceLeft + 15, 300, 30, 1.2f}, {1, DanceLeft + 30, 330, 60, 1.4f},
                 {2, DanceLeft + 15, 360, 90, 1.2f}, {1, DanceLeft, 330, 120, 1}};
    for (const auto& st : steps)
        star->SetPropText(QStringLiteral("Item"),
                          QStringLiteral("%1,5,%2,%3,%4,%5,%5,").arg(st.Frame).arg(st.X).arg(st.Y).arg(st.Angle).arg(st.Scale));
    SetLines(star, {{"MaxItems", QStringLiteral("5")}, {"StartFrame", QStringLiteral("1")},
                    {"EndFrame", QStringLiteral("5")}});
    OnTap(star, GreetingMacro());

    auto back = PaintPicture(110, 110, [](QPainter& p) {
        p.setPen(QPen(Qt::white, 5));
        p.setBrush(QColor(67, 160, 71));
        p.drawEllipse(QRectF(5, 5, 100, 100));
        p.setPen(QPen(Qt::white, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(66, 30), QPointF(38, 55), QPointF(66, 80)}));
    });
    OnTap(PlacePicture(s, std::move(back), QStringLiteral("Back"), 150, 24), BackMacro());

    s.SetSceneReady(true);
    return scene;
}

} // namespace pimoli::demo
