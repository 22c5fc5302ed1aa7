// The running objects on the effects page, in the band under the title: clouds drifting across
// the whole width for ever, sparkles falling from the wand, and a swallow that flies in from far
// away and grows as it comes nearer.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "objects/effects/RunObjects.h"
#include "objects/effects/RunScale.h"
#include "scene/Scene.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pimoli::demo {

namespace {

// The band of the page the running objects keep to.
constexpr int BandTop = 90;
constexpr int BandHeight = 60;

// White puffy clouds on a transparent strip as wide as the page; the strip's ends meet, so the
// run shows no seam where it starts again.
std::unique_ptr<TDibObject> PaintClouds()
{
    return PaintPicture(SceneWidth, BandHeight, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        const struct {
            int X, W;
        } clouds[] = {{40, 120}, {250, 90}, {430, 130}, {640, 100}, {830, 125}, {1040, 95}, {1180, 110}};
        for (const auto& c : clouds) {
            // Three puffs on a flat base, the highest reaching just under the strip's top.
            const double base = BandHeight - 8;
            const double h = (base - 4) / 1.35;
            QPainterPath puff;
            puff.addRoundedRect(QRectF(c.X, base - h * 0.55, c.W, h * 0.55), h * 0.27, h * 0.27);
            puff.addEllipse(QRectF(c.X + c.W * 0.10, base - h * 1.0, c.W * 0.40, h * 0.9));
            puff.addEllipse(QRectF(c.X + c.W * 0.40, base - h * 1.35, c.W * 0.45, h * 1.15));
            puff.setFillRule(Qt::WindingFill); // the puffs overlap: their union, not holes
            puff = puff.simplified();
            p.setBrush(QColor(144, 164, 174, 110)); // a soft shadow under each cloud
            p.drawPath(puff.translated(3, 4));
            p.setBrush(QColor(255, 255, 255));
            p.drawPath(puff);
        }
    });
}

// Little yellow and white stars with soft glows scattered over W x H, each drawn a period above and
// below as well, so that the picture repeats seamlessly from bottom to top.
std::unique_ptr<TDibObject> PaintSparkles(int W, int H)
{
    return PaintPicture(W, H, [H](QPainter& p) {
        p.setPen(Qt::NoPen);
        const struct {
            double X, Y, R;
            QColor Colour;
        } stars[] = {{10, 6, 7, QColor(255, 235, 59)},   {33, 14, 5, QColor(255, 255, 255)}, {20, 26, 6, QColor(255, 213, 79)},
                     {40, 36, 7, QColor(255, 241, 118)}, {9, 44, 5, QColor(255, 255, 255)},  {28, 53, 6, QColor(255, 224, 130)}};
        for (const auto& s : stars) {
            for (int copy : {-1, 0, 1}) {
                const QPointF centre(s.X, s.Y + copy * H);
                QColor glow = s.Colour;
                glow.setAlpha(70);
                p.setBrush(glow);
                p.drawEllipse(centre, s.R * 1.5, s.R * 1.5);
                QPainterPath star;
                for (int k = 0; k < 8; ++k) {
                    const double a = k * 3.14159265358979 / 4;
                    const double r = k % 2 ? s.R * 0.35 : s.R;
                    const QPointF pt = centre + QPointF(r * std::cos(a), r * std::sin(a));
                    k ? star.lineTo(pt) : star.moveTo(pt);
                }
                star.closeSubpath();
                p.setBrush(s.Colour);
                p.drawPath(star);
            }
        }
    });
}

// A swallow seen from the side, flying to the left with its wings raised, W x W * 0.64.
std::unique_ptr<TDibObject> PaintSwallow(int W)
{
    const int H = W * 16 / 25;
    return PaintPicture(W, H, [W](QPainter& p) {
        const double s = W / 50.0;
        p.scale(s, s);
        p.setPen(Qt::NoPen);
        const QColor back(38, 50, 56);
        QPainterPath wing;
        wing.moveTo(14, 16);
        wing.cubicTo(20, 2, 34, 0, 46, 1);
        wing.cubicTo(38, 8, 32, 14, 30, 19);
        wing.closeSubpath();
        QPainterPath tail;
        tail.moveTo(32, 18);
        tail.lineTo(50, 28);
        tail.lineTo(41, 20);
        tail.lineTo(50, 14);
        tail.closeSubpath();
        p.setBrush(back);
        p.drawPath(tail);
        p.drawEllipse(QRectF(4, 13, 36, 15)); // body
        p.drawPath(wing);
        p.setBrush(QColor(255, 255, 255));
        p.drawEllipse(QRectF(9, 20, 22, 7)); // white front
        p.setBrush(QColor(211, 47, 47));
        p.drawEllipse(QRectF(4, 15, 8, 7)); // red face
        p.setBrush(QColor(255, 255, 255));
        p.drawEllipse(QRectF(8, 16, 3, 3)); // eye
        p.setBrush(QColor(255, 143, 0));
        QPainterPath beak;
        beak.moveTo(5, 16);
        beak.lineTo(0, 19);
        beak.lineTo(5, 20);
        beak.closeSubpath();
        p.drawPath(beak);
    });
}

template <class T> T* Add(TXQScene& Page, std::unique_ptr<T> Obj, std::unique_ptr<TDibObject> Dib, const QString& Name)
{
    T* obj = Obj.get();
    obj->SetObjName(Name);
    const int pic = Page.AddDib(std::move(Dib), Name.toLower());
    Page.AddObject(std::move(Obj));
    obj->SetID(int16_t(pic));
    Page.AssignDibToObject(obj, pic); // the frame takes the picture's size
    return obj;
}

} // namespace

void AddRunEffects(TXQScene& Page)
{
    // The clouds drift to the left, one pixel a frame, the whole width of the page.
    TXQObjRunHorz* clouds = Add(Page, std::make_unique<TXQObjRunHorz>(), PaintClouds(), QStringLiteral("Clouds"));
    clouds->SetPosition(0, BandTop);
    clouds->SetDelta(1);

    // Sparkles fall from the wand's star: a negative delta runs the picture downwards.
    TXQObjRunVert* sparkles =
        Add(Page, std::make_unique<TXQObjRunVert>(), PaintSparkles(50, BandHeight), QStringLiteral("Sparkles"));
    sparkles->SetPosition(1195, BandTop);
    sparkles->SetDelta(-2);

    // The swallow flies along the band from the right, growing from a third of its size to all of
    // it, and comes in again from the right when it has crossed the page. The page opens with it
    // already near.
    TXQObjRunScale* swallow = Add(Page, std::make_unique<TXQObjRunScale>(), PaintSwallow(50), QStringLiteral("Swallow"));
    const int flyY = BandTop + (BandHeight - swallow->Height()) / 2;
    swallow->SetOrient(0);
    swallow->SetFromX(1150);
    swallow->SetToX(10);
    swallow->SetFromY(flyY);
    swallow->SetToY(flyY);
    swallow->SetDx(-4);
    swallow->SetDy(0);
    swallow->SetMinScale(30);
    swallow->SetMaxScale(100);
    swallow->SetPosition(300, float(flyY));
    swallow->TrackCheck(false);
}

} // namespace pimoli::demo
