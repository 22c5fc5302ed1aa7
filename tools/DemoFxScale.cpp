// The effects page's scale and brightness objects, below the rainbow: a star that pulses, a
// flower that grows out of the grass and comes up again somewhere else, and a glowing lamp.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "objects/effects/Bright.h"
#include "objects/effects/Scale.h"
#include "scene/Scene.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace pimoli::demo {

namespace {

// A five-pointed yellow star with an orange rim, Size x Size.
std::unique_ptr<TDibObject> PaintStar(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        QPainterPath star;
        const double c = Size / 2.0, outer = Size * 0.46, inner = Size * 0.2;
        for (int k = 0; k < 10; ++k) {
            const double a = -std::numbers::pi / 2 + k * std::numbers::pi / 5;
            const double r = k % 2 ? inner : outer;
            const QPointF pt(c + r * std::cos(a), c + r * std::sin(a));
            k ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.setPen(QPen(QColor(255, 143, 0), Size / 20.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(255, 235, 59));
        p.drawPath(star);
    });
}

// A pink flower on a green stem with two leaves, W x H, the stem's foot at the bottom middle.
std::unique_ptr<TDibObject> PaintFlower(int W, int H)
{
    return PaintPicture(W, H, [W, H](QPainter& p) {
        const double cx = W / 2.0, head = W * 0.36;
        p.setPen(QPen(QColor(56, 142, 60), W / 14.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(cx, head + 8), QPointF(cx, H - 2));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(102, 187, 106));
        p.drawEllipse(QRectF(cx - W * 0.34, H * 0.62, W * 0.3, W * 0.14));
        p.drawEllipse(QRectF(cx + W * 0.04, H * 0.7, W * 0.3, W * 0.14));
        p.setBrush(QColor(240, 98, 146));
        for (int k = 0; k < 6; ++k) {
            const double a = k * std::numbers::pi / 3;
            p.drawEllipse(QPointF(cx + std::cos(a) * W * 0.2, head + std::sin(a) * W * 0.2), W * 0.14, W * 0.14);
        }
        p.setBrush(QColor(255, 213, 79));
        p.drawEllipse(QPointF(cx, head), W * 0.12, W * 0.12);
    });
}

// A lamp's soft halo round a bright core, Size x Size, fading out to the edge.
std::unique_ptr<TDibObject> PaintGlow(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        const double c = Size / 2.0;
        QRadialGradient halo(c, c, c);
        halo.setColorAt(0, QColor(255, 253, 231));
        halo.setColorAt(0.3, QColor(255, 241, 118, 230));
        halo.setColorAt(1, QColor(255, 193, 7, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(QRectF(0, 0, Size, Size));
    });
}

} // namespace

void AddScaleEffects(TXQScene& Page)
{
    // Grows and shrinks between 0.6 and 1.2 about its middle.
    auto* star = PlaceKind<TXQObjScale>(Page, PaintStar(100), QStringLiteral("PulsingStar"), 740, 325);
    star->SetIncreasement(0);
    star->SetMinScale(0.6f);
    star->SetMaxScale(1.2f);
    star->SetScale(0.8f);
    star->SetIncreasement(0.03f);

    // Grows from its foot up to full size, then comes up again at another place in the grass.
    auto* flower = PlaceKind<TXQObjScale>(Page, PaintFlower(70, 100), QStringLiteral("GrowingFlower"), 900, 330);
    flower->SetCenterX(0.5f);
    flower->SetCenterY(1);
    flower->SetIncreasement(0);
    flower->SetMinScale(0.1f);
    flower->SetMaxScale(1);
    flower->SetScale(0.7f); // half grown on the first frame
    flower->SetIncreasement(0.02f);
    flower->SetReturn(false);
    flower->SetRebirth(true);
    flower->SetIsRandom(true);
    flower->SetRegion(QRectF(QPointF(860, 325), QPointF(1010, 335)));

    // The lamp's glow carries a brightness cycle from 60 up to full.
    auto* glow = PlaceKind<TXQObjBright>(Page, PaintGlow(120), QStringLiteral("LampGlow"), 1130, 310);
    glow->SetMin(60);
    glow->SetMax(255);
    glow->SetCurrent(60);
    glow->SetIncreasement(5);
}

} // namespace pimoli::demo
