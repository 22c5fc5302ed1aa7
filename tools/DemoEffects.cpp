// The effects page of the demo: a sky over a meadow where the visual-effect objects play. Each
// effect kind adds its objects through its own hook below; a wand on the menu opens the page.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "objects/widgets/DrawObj.h"
#include "scene/Scene.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pimoli::demo {

namespace {

// The layers go on back to front, sky, then hill, then flowers, and each covers what lies under
// it, so their order matters.
std::unique_ptr<TDibObject> PaintMeadow()
{
    return PaintPicture(SceneWidth, SceneHeight, [](QPainter& p) {
        QLinearGradient sky(0, 0, 0, SceneHeight);
        sky.setColorAt(0, QColor(129, 212, 250));
        sky.setColorAt(1, QColor(225, 245, 254));
        p.fillRect(QRectF(0, 0, SceneWidth, SceneHeight), sky);
        QPainterPath hill;
        // The curve is the hill's upper edge, from y 470 at the left to 440 at the right; the two
        // lines after it run down the right side and back along the bottom, so that the shape
        // fills as solid ground. The grass gradient starts at 430, just above the highest point of
        // that edge.
        hill.moveTo(0, 470);
        hill.cubicTo(320, 420, 900, 500, SceneWidth, 440);
        hill.lineTo(SceneWidth, SceneHeight);
        hill.lineTo(0, SceneHeight);
        hill.closeSubpath();
        QLinearGradient grass(0, 430, 0, SceneHeight);
        grass.setColorAt(0, QColor(156, 204, 101));
        grass.setColorAt(1, QColor(85, 139, 47));
        p.setPen(Qt::NoPen);
        p.setBrush(grass);
        p.drawPath(hill);
        const QColor petals[] = {QColor(236, 64, 122), QColor(171, 71, 188), QColor(255, 112, 67), QColor(66, 165, 245)};
        for (int i = 0; i < 12; ++i) {
            // Flowers stand 105 apart and alternate between two heights: the first is at (60,
            // 520), the second at (165, 550). With four colours over twelve flowers, each colour
            // comes up three times.
            const QPointF at(60 + i * 105, 520 + (i % 2) * 30);
            p.setBrush(petals[i % 4]);
            for (int k = 0; k < 5; ++k) {
                // Five petals, 72 degrees apart on a circle of radius 10. Their own radius of 8
                // makes neighbours overlap, and the yellow middle is drawn afterwards to cover
                // where they meet.
                const double a = k * 2 * 3.14159265358979 / 5;
                p.drawEllipse(at + QPointF(std::cos(a) * 10, std::sin(a) * 10), 8, 8);
            }
            p.setBrush(QColor(255, 235, 59));
            p.drawEllipse(at, 6, 6);
        }
    });
}

// A rainbow arc, W x W/2.
std::unique_ptr<TDibObject> PaintRainbow(int W)
{
    return PaintPicture(W, W / 2, [W](QPainter& p) {
        const QColor bands[] = {QColor(229, 57, 53), QColor(251, 140, 0), QColor(253, 216, 53), QColor(67, 160, 71),
                                QColor(30, 136, 229), QColor(94, 53, 177)};
        p.setBrush(Qt::NoBrush);
        // The stripe width follows the picture's width: at 520 it is about 18.6. The first radius
        // is then 260 - 9.3, which puts the outer edge of the red stripe exactly on the picture's
        // border, and each later stripe lies one width further in with no gap.
        const double band = W / 28.0;
        for (int i = 0; i < 6; ++i) {
            p.setPen(QPen(bands[i], band, Qt::SolidLine, Qt::FlatCap));
            const double r = W / 2.0 - band * (i + 0.5);
            // The circles are centred on the picture's bottom edge, so only their upper half
            // shows. Qt counts arc angles in sixteenths of a degree, hence 180 * 16, and the flat
            // caps end the stripes level with that edge.
            p.drawArc(QRectF(W / 2.0 - r, W / 2.0 - r, 2 * r, 2 * r), 0, 180 * 16);
        }
    });
}

// A magic wand: a brown stick with a yellow star at its tip, in Size x Size.
std::unique_ptr<TDibObject> PaintWand(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        // The coordinates below are for a square of 110; the scale fits them to Size and thins the
        // pens with it. The menu's 84 gives about 0.76.
        const double s = Size / 110.0;
        p.scale(s, s);
        p.setPen(QPen(QColor(121, 85, 72), 10, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(20, 95), QPointF(62, 50));
        QPainterPath star;
        for (int k = 0; k < 10; ++k) {
            // Starts straight up and turns 36 degrees a step; even corners are tips at 32, odd
            // ones notches at 14. The first corner is therefore (72, 6).
            const double a = -3.14159265358979 / 2 + k * 3.14159265358979 / 5;
            const double r = k % 2 ? 14 : 32;
            const QPointF pt(72 + r * std::cos(a), 38 + r * std::sin(a));
            k ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.setPen(QPen(QColor(255, 160, 0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(255, 235, 59));
        p.drawPath(star);
    });
}

} // namespace

QString OpenEffectsMacro() { return QStringLiteral("LoadScene \"Effects\""); }

void AddEffectsEntry(TXQScene& Menu)
{
    OnTap(PlacePicture(Menu, PaintWand(84), QStringLiteral("EffectsCard"), 0, 0), OpenEffectsMacro());
}

std::unique_ptr<TXQScene> BuildEffectsScene(const QByteArray& Greeting)
{
    std::unique_ptr<TXQScene> scene = NewPageScene(Greeting);
    // A reference to the scene itself, not to the pointer, so it still holds good while the
    // pointer is handed back to the caller.
    TXQScene& s = *scene;
    PlacePicture(s, PaintMeadow(), QStringLiteral("Background"), 0, 0);
    PlacePicture(s, PaintRainbow(520), QStringLiteral("Rainbow"), 700, 150);
    PlacePicture(s, PaintWand(110), QStringLiteral("Wand"), 1150, 24);
    AddTitleLabel(s, QStringLiteral("Phép màu"), QColor(123, 31, 162));
    AddInstruction(s, QStringLiteral("Xem các bạn bay, lắc và lớn lên. Chạm vào đồng cỏ để thấy điều kì diệu!"), 536);

    // One line per effect kind's hook, in the order their objects stack.
    AddStarsEffects(s);
    AddRunEffects(s);
    AddBackgroundEffects(s);
    AddScaleEffects(s);
    AddFloatEffects(s);
    AddRotateEffects(s);
    AddWaveEffects(s);
    AddPartEffects(s);

    // Added after the effects, so that it stacks above them.
    AddBackButton(s);
    s.SetSceneReady(true);
    return scene;
}

} // namespace pimoli::demo
