// The effects page's turning objects: a golden bell that rocks from its crown (a rotation object)
// and a pinwheel on a stick that spins and breathes in and out (a scale-rotate object).
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "objects/effects/Rotate.h"
#include "objects/effects/ScaleRotate.h"
#include "scene/Scene.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <memory>

namespace pimoli::demo {

namespace {

constexpr int BellW = 90, BellH = 120;
constexpr int WheelSize = 110;

std::unique_ptr<TDibObject> PaintBell()
{
    return PaintPicture(BellW, BellH, [](QPainter& p) {
        // The loop it hangs from, at the top middle where it turns.
        p.setPen(QPen(QColor(121, 85, 72), 5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(BellW / 2.0 - 8, 2, 16, 14));
        QPainterPath bell;
        bell.moveTo(BellW / 2.0, 14);
        bell.cubicTo(BellW * 0.12, 16, BellW * 0.2, 70, 4, 96);
        bell.lineTo(BellW - 4, 96);
        bell.cubicTo(BellW * 0.8, 70, BellW * 0.88, 16, BellW / 2.0, 14);
        bell.closeSubpath();
        QLinearGradient gold(0, 0, BellW, 0);
        gold.setColorAt(0, QColor(255, 193, 7));
        gold.setColorAt(0.4, QColor(255, 236, 130));
        gold.setColorAt(1, QColor(230, 145, 0));
        p.setPen(QPen(QColor(191, 114, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(gold);
        p.drawPath(bell);
        p.drawRoundedRect(QRectF(2, 92, BellW - 4, 10), 5, 5);
        // The clapper under the rim.
        p.setBrush(QColor(141, 110, 99));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(BellW / 2.0 - 9, 100, 18, 18));
    });
}

std::unique_ptr<TDibObject> PaintPinwheel()
{
    return PaintPicture(WheelSize, WheelSize, [](QPainter& p) {
        const QColor blades[] = {QColor(229, 57, 53), QColor(30, 136, 229), QColor(253, 216, 53), QColor(67, 160, 71)};
        const QPointF c(WheelSize / 2.0, WheelSize / 2.0);
        const double r = WheelSize / 2.0 - 3;
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (int k = 0; k < 4; ++k) {
            // Each blade a curled triangle from the hub to the rim.
            const double a = k * 3.14159265358979 / 2;
            const QPointF tip = c + QPointF(std::cos(a) * r, std::sin(a) * r);
            const QPointF side = c + QPointF(std::cos(a + 1.2) * r * 0.55, std::sin(a + 1.2) * r * 0.55);
            QPainterPath blade;
            blade.moveTo(c);
            blade.lineTo(tip);
            blade.quadTo(c + QPointF(std::cos(a + 0.7) * r, std::sin(a + 0.7) * r), side);
            blade.closeSubpath();
            p.setBrush(blades[k]);
            p.drawPath(blade);
        }
        QRadialGradient hub(c, 9);
        hub.setColorAt(0, Qt::white);
        hub.setColorAt(1, QColor(158, 158, 158));
        p.setBrush(hub);
        p.setPen(Qt::NoPen);
        p.drawEllipse(c, 8, 8);
    });
}

std::unique_ptr<TDibObject> PaintStick()
{
    return PaintPicture(10, 100, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(161, 136, 127));
        p.drawRoundedRect(QRectF(2, 0, 6, 100), 3, 3);
    });
}

} // namespace

void AddRotateEffects(TXQScene& Page)
{
    // Hung by its loop: it swings 15 degrees each way, a degree and a half a frame.
    auto* bell = PlaceKind<TXQObjRotate>(Page, PaintBell(), QStringLiteral("Bell"), 475, 135);
    bell->SetCenterX(0.5f);
    bell->SetCenterY(0.07f);
    bell->SetDAngle(1.5f);
    bell->SetMinAngle(-15);
    bell->SetMaxAngle(15);
    bell->SetRocking(true);

    // The stick first, so that the wheel turns in front of it.
    PlacePicture(Page, PaintStick(), QStringLiteral("PinwheelStick"), 595, 340);
    auto* wheel = PlaceKind<TXQObjScaleRotate>(Page, PaintPinwheel(), QStringLiteral("Pinwheel"), 545, 285);
    wheel->SetDAngle(-6);
    wheel->SetDx(0);
    wheel->SetDy(0);
    wheel->SetOScaleX(0.9f);
    wheel->SetOScaleY(0.9f);
    wheel->SetMaxScaleX(1.1f);
    wheel->SetMaxScaleY(1.1f);
    wheel->SetDScaleX(0.01f);
    wheel->SetDScaleY(0.01f);
    wheel->SetReturn(true);
}

} // namespace pimoli::demo
