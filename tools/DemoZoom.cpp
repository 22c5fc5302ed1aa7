// The magnifier page of the demo: a garden with a ladybug on a leaf; tapping the garden or the
// magnifier switches a zoomer on and off, so the scene grows about the ladybug and back; the
// ladybug greets when tapped. A small magnifier on the menu opens the page.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/Zoomer.h"
#include "scene/Scene.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace pimoli::demo {

namespace {

// Where the ladybug sits: the zoom centre.
constexpr int BugX = 760, BugY = 330;

void PaintFlowerAt(QPainter& p, QPointF At, double R, const QColor& Petal)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Petal);
    for (int k = 0; k < 6; ++k) {
        const double a = k * 3.14159265358979 / 3;
        p.drawEllipse(At + QPointF(std::cos(a) * R, std::sin(a) * R), R * 0.7, R * 0.7);
    }
    p.setBrush(QColor(255, 213, 79));
    p.drawEllipse(At, R * 0.6, R * 0.6);
}

std::unique_ptr<TDibObject> PaintGarden()
{
    return PaintPicture(SceneWidth, SceneHeight, [](QPainter& p) {
        QLinearGradient sky(0, 0, 0, SceneHeight);
        sky.setColorAt(0, QColor(178, 235, 242));
        sky.setColorAt(1, QColor(220, 237, 200));
        p.fillRect(QRectF(0, 0, SceneWidth, SceneHeight), sky);
        QLinearGradient grass(0, 380, 0, SceneHeight);
        grass.setColorAt(0, QColor(139, 195, 74));
        grass.setColorAt(1, QColor(51, 105, 30));
        p.fillRect(QRectF(0, 380, SceneWidth, SceneHeight - 380), grass);
        // A warm sun behind the leaf.
        QRadialGradient sun(1000, 120, 90);
        sun.setColorAt(0, QColor(255, 241, 118));
        sun.setColorAt(0.6, QColor(255, 202, 40, 200));
        sun.setColorAt(1, QColor(255, 202, 40, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(sun);
        p.drawEllipse(QPointF(1000, 120), 90, 90);
        for (int i = 0; i < 9; ++i)
            PaintFlowerAt(p, QPointF(120 + i * 135, 420 + (i % 2) * 40), 14, i % 2 ? QColor(236, 64, 122) : QColor(171, 71, 188));
        // The leaf the ladybug sits on.
        QPainterPath leaf;
        leaf.moveTo(BugX - 170, BugY + 60);
        leaf.cubicTo(BugX - 90, BugY - 90, BugX + 110, BugY - 90, BugX + 170, BugY + 10);
        leaf.cubicTo(BugX + 80, BugY + 110, BugX - 80, BugY + 120, BugX - 170, BugY + 60);
        p.setPen(QPen(QColor(27, 94, 32), 4));
        p.setBrush(QColor(102, 187, 106));
        p.drawPath(leaf);
        p.drawLine(QPointF(BugX - 160, BugY + 58), QPointF(BugX + 160, BugY + 12));
    });
}

// The ladybug, 90 x 60, its shell centred at (44, 30): a red shell split down the middle, black
// spots and a black head.
std::unique_ptr<TDibObject> PaintLadybug()
{
    return PaintPicture(90, 60, [](QPainter& p) {
        const QPointF c(44, 30);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(33, 33, 33));
        p.drawEllipse(c + QPointF(30, -4), 14, 12);
        p.setPen(QPen(QColor(33, 33, 33), 3));
        QRadialGradient shell(c + QPointF(-6, -10), 40);
        shell.setColorAt(0, QColor(255, 138, 128));
        shell.setColorAt(1, QColor(211, 47, 47));
        p.setBrush(shell);
        p.drawEllipse(c, 32, 24);
        p.drawLine(c - QPointF(32, 0), c + QPointF(32, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(33, 33, 33));
        for (const QPointF& spot : {QPointF(-16, -10), QPointF(4, -12), QPointF(-14, 10), QPointF(8, 12), QPointF(20, -2)})
            p.drawEllipse(c + spot, 5, 5);
        p.setBrush(Qt::white);
        for (int dy : {-5, 5}) p.drawEllipse(c + QPointF(38, -4 + dy), 2.5, 2.5);
    });
}

// A magnifying glass: a white-rimmed lens with a handle, in Size x Size.
std::unique_ptr<TDibObject> PaintMagnifier(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        const double s = Size / 110.0;
        p.scale(s, s);
        p.setPen(QPen(QColor(93, 64, 55), 14, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(70, 70), QPointF(100, 100));
        p.setPen(QPen(Qt::white, 8));
        p.setBrush(QColor(129, 212, 250, 200));
        p.drawEllipse(QPointF(45, 45), 36, 36);
        p.setPen(QPen(QColor(255, 255, 255, 220), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(24, 24, 42, 42), 100 * 16, 70 * 16);
    });
}

} // namespace

QString OpenZoomMacro() { return QStringLiteral("LoadScene \"Zoom\""); }

QString ToggleLensMacro() { return QStringLiteral("Lens.Active := 1 - Lens.Active"); }

void AddZoomEntry(TXQScene& Menu)
{
    OnTap(PlacePicture(Menu, PaintMagnifier(84), QStringLiteral("ZoomCard"), 0, 0), OpenZoomMacro());
}

std::unique_ptr<TXQScene> BuildZoomScene(const QByteArray& Greeting)
{
    std::unique_ptr<TXQScene> scene = NewPageScene(Greeting);
    TXQScene& s = *scene;
    OnTap(PlacePicture(s, PaintGarden(), QStringLiteral("Background"), 0, 0), ToggleLensMacro());
    AddTitleLabel(s, QStringLiteral("Kính lúp"), QColor(46, 125, 50));
    AddInstruction(s, QStringLiteral("Chạm vào vườn hoa để phóng to bạn bọ rùa, chạm lần nữa để thu nhỏ. Chạm bọ rùa để nghe chào."), 536);
    OnTap(PlacePicture(s, PaintMagnifier(110), QStringLiteral("Magnifier"), BandRight - 115, 24), ToggleLensMacro());
    OnTap(PlacePicture(s, PaintLadybug(), QStringLiteral("Ladybug"), BugX - 44, BugY - 30), GreetingMacro());

    // The zoomer sits on the ladybug and starts switched off; a tap switches it.
    auto lens = std::make_unique<TXQObjZoomer>();
    lens->SetObjName(QStringLiteral("Lens"));
    lens->SetParent(&s);
    lens->SetPosition(BugX, BugY);
    lens->SetZoom(2.5f);
    s.AddObject(std::move(lens));

    AddBackButton(s);

    s.SetSceneReady(true);
    return scene;
}

} // namespace pimoli::demo
