// The float objects of the effects page: two balloons drifting over the left of the meadow,
// turning round at the edges of their patch of sky.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "objects/effects/Float.h"
#include "scene/Scene.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace pimoli::demo {

namespace {

constexpr int BalloonW = 70;
constexpr int BalloonH = 110;

// A shiny balloon of Colour with a knot and a wavy string, BalloonW x BalloonH.
std::unique_ptr<TDibObject> PaintBalloon(const QColor& Colour)
{
    return PaintPicture(BalloonW, BalloonH, [&Colour](QPainter& p) {
        QRadialGradient shine(QPointF(26, 24), 44);
        shine.setColorAt(0, Colour.lighter(170));
        shine.setColorAt(0.35, Colour);
        shine.setColorAt(1, Colour.darker(150));
        p.setPen(QPen(Colour.darker(180), 2));
        p.setBrush(shine);
        p.drawEllipse(QRectF(5, 3, 60, 72));
        QPainterPath knot;
        knot.moveTo(31, 74);
        knot.lineTo(39, 74);
        knot.lineTo(35, 81);
        knot.closeSubpath();
        p.setBrush(Colour.darker(130));
        p.drawPath(knot);
        QPainterPath string;
        string.moveTo(35, 81);
        string.cubicTo(25, 90, 45, 98, 34, BalloonH - 2);
        p.setPen(QPen(QColor(97, 97, 97), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(string);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(QRectF(18, 14, 12, 18));
    });
}

TXQObjFloat* PlaceBalloon(TXQScene& Page, const QString& Name, const QColor& Colour, float X, float Y, float Dx, float Dy)
{
    const int pic = Page.AddDib(PaintBalloon(Colour), Name.toLower());
    auto owned = std::make_unique<TXQObjFloat>();
    TXQObjFloat* f = owned.get();
    f->SetObjName(Name);
    Page.AddObject(std::move(owned));
    f->SetID(int16_t(pic));
    Page.AssignDibToObject(f, pic);
    f->SetPosition(X, Y);
    // The patch of sky x 0 .. 420, y 120 .. 440 holds the whole balloon: the region bounds its
    // top-left corner.
    f->SetRegion(QRectF(QPointF(0, 120), QPointF(420 - BalloonW, 440 - BalloonH)));
    f->SetPropText(QStringLiteral("DX"), QString::number(Dx));
    f->SetPropText(QStringLiteral("DY"), QString::number(Dy));
    return f;
}

} // namespace

void AddFloatEffects(TXQScene& Page)
{
    PlaceBalloon(Page, QStringLiteral("RedBalloon"), QColor(229, 57, 53), 60, 260, 1.5f, -1);
    TXQObjFloat* blue = PlaceBalloon(Page, QStringLiteral("BlueBalloon"), QColor(30, 136, 229), 260, 150, -1, 0.75f);
    // The blue one leans as it drifts and mirrors itself left to right when it turns round, but
    // never turns upside down.
    blue->SetAngle(-8);
    blue->SetValue(25, 1, QString(), nullptr); // Flip
    blue->SetValue(27, 0, QString(), nullptr); // EnableFlipY
}

} // namespace pimoli::demo
