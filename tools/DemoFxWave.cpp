// The effects page's wave and fade: a red flag with a yellow star waving on its pole (a column
// distortion over a sine wave table) and a butterfly that flutters to and fro above the grass,
// fading in and out (a merge object).
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "objects/effects/Distortion.h"
#include "objects/effects/Merge.h"
#include "scene/Scene.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace pimoli::demo {

namespace {

constexpr int FlagW = 220, FlagH = 70;
constexpr int WavePeriod = 60;   // columns per wave
constexpr double WaveHeight = 7; // pixels up and down

std::unique_ptr<TDibObject> PaintFlag()
{
    return PaintPicture(FlagW, FlagH, [](QPainter& p) {
        p.fillRect(QRectF(0, 0, FlagW, FlagH), QColor(218, 37, 29));
        QPainterPath star;
        const QPointF c(FlagW / 2.0, FlagH / 2.0);
        for (int k = 0; k < 10; ++k) {
            const double a = -std::numbers::pi / 2 + k * std::numbers::pi / 5;
            const double r = k % 2 ? 10 : 25;
            const QPointF pt = c + QPointF(r * std::cos(a), r * std::sin(a));
            k ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 221, 0));
        p.drawPath(star);
    });
}

std::unique_ptr<TDibObject> PaintPole()
{
    return PaintPicture(12, 98, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 90, 60));
        p.drawRoundedRect(QRectF(3, 6, 6, 92), 3, 3);
        p.setBrush(QColor(255, 193, 7));
        p.drawEllipse(QRectF(0, 0, 12, 12));
    });
}

std::unique_ptr<TDibObject> PaintButterfly()
{
    return PaintPicture(44, 36, [](QPainter& p) {
        p.setPen(QPen(QColor(74, 20, 140), 2));
        p.setBrush(QColor(186, 104, 200));
        p.drawEllipse(QRectF(2, 2, 20, 18));
        p.drawEllipse(QRectF(22, 2, 20, 18));
        p.setBrush(QColor(240, 98, 146));
        p.drawEllipse(QRectF(6, 18, 16, 14));
        p.drawEllipse(QRectF(22, 18, 16, 14));
        p.setBrush(QColor(74, 20, 140));
        p.drawRoundedRect(QRectF(20, 6, 4, 28), 2, 2);
        // Feelers point forward (to the right), so mirroring shows which way it flies.
        p.drawLine(QPointF(23, 7), QPointF(34, 0));
    });
}

} // namespace

void AddWaveEffects(TXQScene& Page)
{
    PlacePicture(Page, PaintPole(), QStringLiteral("FlagPole"), 166, 22);
    auto* flag = PlaceKind<TXQObjDistortX>(Page, PaintFlag(), QStringLiteral("Flag"), 178, 36);
    TLinePoint wave{};
    for (int i = 0; i < LinePointCount; ++i)
        wave[size_t(i)] = int16_t(std::lround(WaveHeight * std::sin(2 * std::numbers::pi * i / WavePeriod)));
    flag->SetTheLine(wave);
    flag->SetMaxLine(WavePeriod);
    flag->SetLineIncreament(2);

    auto* butterfly = PlaceKind<TXQObjMerge>(Page, PaintButterfly(), QStringLiteral("Butterfly"), 460, 470);
    butterfly->SetRegion(QRectF(QPointF(450, 470), QPointF(650, 470)));
    butterfly->SetDx(2);
    butterfly->SetIsFlip(true);
    butterfly->SetMinTrans(25);
    butterfly->SetMaxTrans(100);
    butterfly->SetDt(3);
}

} // namespace pimoli::demo
