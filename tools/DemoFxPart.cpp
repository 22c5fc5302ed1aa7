// The particle burst and the swaying flower of the effects page: a tap on the meadow sends up a
// burst of sparkles (a particle emitter cloning a hidden sparkle), and a tall flower at the
// right sways in the breeze (a skew object about its foot).
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "objects/effects/Particle.h"
#include "objects/effects/Skew.h"
#include "objects/motion/Timer.h"
#include "objects/widgets/DrawObj.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace pimoli::demo {

namespace {

constexpr int SparkleSide = 28;
constexpr int FlowerW = 110, FlowerH = 140;
// Where the sparkles are born while a burst lasts, and where they go (out of sight) between bursts.
constexpr int MeadowTop = 440, MeadowBottom = 500, AwayTop = 4000;
constexpr int BurstFrames = 16;

std::unique_ptr<TDibObject> PaintSparkle()
{
    return PaintPicture(SparkleSide, SparkleSide, [](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(SparkleSide / 2.0, SparkleSide / 2.0);
        QRadialGradient glow(c, SparkleSide / 2.0);
        glow.setColorAt(0, QColor(255, 255, 255, 255));
        glow.setColorAt(0.3, QColor(255, 238, 88, 230));
        glow.setColorAt(1, QColor(255, 193, 7, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        QPainterPath star;
        for (int k = 0; k < 8; ++k) {
            const double a = k * 3.14159265358979 / 4;
            const double r = k % 2 ? SparkleSide * 0.18 : SparkleSide * 0.5;
            const QPointF pt = c + QPointF(std::cos(a) * r, std::sin(a) * r);
            if (k == 0)
                star.moveTo(pt);
            else
                star.lineTo(pt);
        }
        star.closeSubpath();
        p.drawPath(star);
    });
}

// A sunflower on a long stem, its foot at the bottom middle.
std::unique_ptr<TDibObject> PaintFlower()
{
    return PaintPicture(FlowerW, FlowerH, [](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF head(FlowerW / 2.0, 38);
        p.setPen(QPen(QColor(56, 142, 60), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(FlowerW / 2.0, 60), QPointF(FlowerW / 2.0, FlowerH - 2));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(67, 160, 71));
        p.drawEllipse(QRectF(FlowerW / 2.0 - 30, 90, 28, 14));
        p.drawEllipse(QRectF(FlowerW / 2.0 + 2, 104, 28, 14));
        p.setBrush(QColor(255, 202, 40));
        for (int k = 0; k < 12; ++k) {
            const double a = k * 3.14159265358979 / 6;
            p.drawEllipse(head + QPointF(std::cos(a) * 24, std::sin(a) * 24), 11, 11);
        }
        p.setBrush(QColor(121, 85, 72));
        p.drawEllipse(head, 17, 17);
    });
}

} // namespace

void AddPartEffects(TXQScene& Page)
{
    // The flower in x 1100 .. 1280, y 300 .. 440, swaying about its foot (the bottom row stays).
    const int flowerPic = Page.AddDib(PaintFlower(), QStringLiteral("sunflower"));
    auto flower = std::make_unique<TXQObjSkew>();
    TXQObjSkew* f = flower.get();
    f->SetObjName(QStringLiteral("SwayingFlower"));
    Page.AddObject(std::move(flower));
    f->SetID(int16_t(flowerPic));
    Page.AssignDibToObject(f, flowerPic);
    f->SetPosition(1135, 300);
    f->SetSize(FlowerW, FlowerH);
    f->SetValue(356, 1, QString(), nullptr);   // CenterY: the foot
    f->SetValue(194, -12, QString(), nullptr); // Min
    f->SetValue(103, 12, QString(), nullptr);  // Max
    f->SetValue(342, 5, QString(), nullptr);   // Interpolation: sinusoidal
    f->SetValue(341, 2, QString(), nullptr);   // AnimationType: in and out
    f->SetValue(333, 45, QString(), nullptr);  // Duration
    f->SetValue(193, 1, QString(), nullptr);   // Turbulence: gusts

    // The hidden sparkle the emitter clones.
    TXQObjDraw* sparkle = PlacePicture(Page, PaintSparkle(), QStringLiteral("MeadowSparkle"), 0, 0);
    sparkle->SetVisible(false);
    auto emitter = std::make_unique<TXQObjParticle>();
    TXQObjParticle* e = emitter.get();
    e->SetObjName(QStringLiteral("MeadowSparkles"));
    e->SetObjNames({QStringLiteral("MeadowSparkle")});
    e->SetInterval(1);
    e->SetMaximum(16);
    e->SetLifeTime(26);
    // Between bursts the sparkles are born out of sight and fade there unseen.
    e->SetRegion(QRectF(QPointF(40, AwayTop), QPointF(1240 - SparkleSide, AwayTop)));
    Page.AddObject(std::move(emitter));

    // The burst: the birth place moves onto the meadow for BurstFrames frames.
    auto burst = std::make_unique<TXQObjTimer>();
    burst->SetObjName(QStringLiteral("SparkleBurst"));
    burst->SetInterval(BurstFrames);
    burst->SetAutoDie(true);
    burst->SetActive(false);
    burst->macroOnUser = ParseMacroText(QStringLiteral("MeadowSparkles.RegionTop := %1\nMeadowSparkles.RegionBottom := %1").arg(AwayTop));
    Page.AddObject(std::move(burst));
    if (TXQObjBase* meadow = Page.GetObjectName(QStringLiteral("Background")))
        OnTap(meadow, QStringLiteral("MeadowSparkles.RegionTop := %1\nMeadowSparkles.RegionBottom := %2\nActive SparkleBurst")
                          .arg(MeadowTop)
                          .arg(MeadowBottom));
}

} // namespace pimoli::demo
