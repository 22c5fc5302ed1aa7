// The motion page of the demo: a track bar drives a car along the road to a finish flag, where a
// marker meets the car and cheers; a timer blinks the lamp of a street light; an animation object
// floats a balloon up and down (tapping it pauses it).
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "objects/motion/Animation.h"
#include "objects/motion/Marker.h"
#include "objects/motion/Timer.h"
#include "objects/motion/TrackBar.h"
#include "objects/widgets/DrawObj.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace pimoli::demo {

namespace {

// Where things stand on the page.
constexpr int CarLeft = 150, CarTop = 370, CarStep = 7; // the car's x is CarLeft + value x CarStep
constexpr int SliderLeft = 250, SliderTop = 470, SliderWidth = 800, SliderHeight = 44;
constexpr int BalloonLeft = BandRight - 115, BalloonHigh = 150, BalloonLow = 230;
constexpr int FinishLeft = 990; // the car's front reaches it near the slider's end

std::unique_ptr<TDibObject> PaintCar()
{
    return PaintPicture(160, 90, [](QPainter& p) {
        p.setPen(QPen(QColor(120, 20, 20), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath body;
        body.moveTo(8, 62);
        body.lineTo(8, 40);
        body.quadTo(10, 32, 30, 30);
        body.lineTo(48, 8);
        body.lineTo(108, 8);
        body.lineTo(130, 30);
        body.quadTo(152, 32, 152, 44);
        body.lineTo(152, 62);
        body.closeSubpath();
        p.setBrush(QColor(229, 57, 53));
        p.drawPath(body);
        p.setBrush(QColor(179, 229, 252));
        p.setPen(QPen(QColor(120, 20, 20), 2));
        p.drawRect(QRectF(54, 14, 30, 16));
        p.drawRect(QRectF(90, 14, 30, 16));
        for (int x : {40, 120}) {
            p.setBrush(QColor(50, 50, 50));
            p.setPen(QPen(Qt::black, 2));
            p.drawEllipse(QPointF(x, 66), 18, 18);
            p.setBrush(QColor(200, 200, 200));
            p.drawEllipse(QPointF(x, 66), 7, 7);
        }
    });
}

std::unique_ptr<TDibObject> PaintBalloon()
{
    return PaintPicture(110, 170, [](QPainter& p) {
        p.setPen(QPen(QColor(90, 90, 90), 2));
        p.drawLine(QPointF(55, 118), QPointF(58, 168));
        QRadialGradient g(QPointF(40, 40), 70);
        g.setColorAt(0, QColor(206, 147, 216));
        g.setColorAt(1, QColor(123, 31, 162));
        p.setBrush(g);
        p.setPen(QPen(QColor(90, 20, 120), 2));
        p.drawEllipse(QRectF(5, 4, 100, 112));
        p.drawPolygon(QPolygonF({QPointF(48, 114), QPointF(62, 114), QPointF(55, 124)}));
    });
}

std::unique_ptr<TDibObject> PaintLampPost()
{
    return PaintPicture(70, 230, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(69, 90, 100));
        p.drawRect(QRectF(30, 60, 10, 170));
        p.drawRoundedRect(QRectF(5, 0, 60, 66), 12, 12);
        p.setBrush(QColor(38, 50, 56));
        p.drawEllipse(QRectF(13, 8, 44, 44));
    });
}

std::unique_ptr<TDibObject> PaintLamp()
{
    return PaintPicture(50, 50, [](QPainter& p) {
        QRadialGradient g(QPointF(25, 25), 25);
        g.setColorAt(0, QColor(255, 255, 200));
        g.setColorAt(0.6, QColor(255, 213, 79));
        g.setColorAt(1, QColor(255, 160, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QRectF(3, 3, 44, 44));
    });
}

// A chequered flag on a pole.
std::unique_ptr<TDibObject> PaintFlag()
{
    return PaintPicture(70, 170, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(93, 64, 55));
        p.drawRect(QRectF(4, 0, 7, 170));
        const int cell = 12;
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 5; ++col) {
                p.setBrush((row + col) % 2 ? Qt::black : Qt::white);
                p.drawRect(QRectF(11 + col * cell, 4 + row * cell, cell, cell));
            }
    });
}

// A gold star that shows when the car arrives.
std::unique_ptr<TDibObject> PaintCheer()
{
    return PaintPicture(90, 90, [](QPainter& p) {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const double a = (36.0 * i - 90) * 3.14159265358979 / 180;
            const double r = i % 2 == 0 ? 43 : 18;
            star << QPointF(45 + r * std::cos(a), 47 + r * std::sin(a));
        }
        p.setPen(QPen(QColor(245, 124, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(255, 213, 79));
        p.drawPolygon(star);
    });
}

// The menu's card: a small slider under the page's name.
std::unique_ptr<TDibObject> PaintDoor()
{
    return PaintDoorCard(QColor(77, 208, 225), QColor(0, 137, 123), QStringLiteral("Chuyển\nđộng"), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(25, 160, 100, 12), 6, 6);
        p.setBrush(QColor(255, 167, 38));
        p.drawRoundedRect(QRectF(25, 160, 55, 12), 6, 6);
        p.setBrush(QColor(255, 112, 67));
        p.drawEllipse(QPointF(80, 166), 16, 16);
    });
}

} // namespace

QString OpenMotionMacro() { return QStringLiteral("LoadScene \"Motion\""); }

void AddMotionDoor(TXQScene& Scene) { OnTap(PlacePicture(Scene, PaintDoor(), QStringLiteral("MotionDoor"), 0, 0), OpenMotionMacro()); }

void BuildMotionPage(TXQScene& Scene)
{
    // The car follows the slider's value.
    PlacePicture(Scene, PaintCar(), QStringLiteral("Car"), CarLeft, CarTop);
    auto slider = std::make_unique<TXQObjTrackBar>();
    TXQObjTrackBar* bar = slider.get();
    bar->SetObjName(QStringLiteral("Slider"));
    Scene.AddObject(std::move(slider));
    bar->SetPosition(float(SliderLeft), float(SliderTop));
    bar->SetSize(SliderWidth, SliderHeight);
    bar->SetWaySize(18);
    bar->SetColor(0xFFFFFF);
    bar->SetBorderColor(0x7A8B00);   // teal
    bar->SetPassColor(0x26A7FF);     // orange
    // Back near the start, the finish is armed again for the next arrival.
    bar->macroOnClick = ParseMacroText(QStringLiteral("Car.XPos := %1 + THIS.Position * %2\n"
                                                      "If THIS.Position < 10\n"
                                                      "Hide Cheer\n"
                                                      "Finish.Collision := 1\n"
                                                      "EndIf")
                                           .arg(CarLeft)
                                           .arg(CarStep));

    // The finish: a flag, and a marker that meets the car once and cheers.
    PlacePicture(Scene, PaintFlag(), QStringLiteral("Flag"), FinishLeft + 10, CarTop - 80);
    PlacePicture(Scene, PaintCheer(), QStringLiteral("Cheer"), FinishLeft - 10, CarTop - 180)->SetVisible(false);
    auto finish = std::make_unique<TXQObjMarker>();
    TXQObjMarker* marker = finish.get();
    finish->SetObjName(QStringLiteral("Finish"));
    finish->SetCollideObjName(QStringLiteral("Car"));
    finish->SetCollision(true);
    finish->macroOnCollide = ParseMacroText(QStringLiteral("PlaySound THIS \"%1\", 1\nShow Cheer").arg(QString::fromLatin1(GreetingName)));
    Scene.AddObject(std::move(finish));
    marker->SetPosition(float(FinishLeft), float(CarTop + 10));

    // The lamp blinks: the timer shows and hides it every 15 frames, started by the page.
    PlacePicture(Scene, PaintLampPost(), QStringLiteral("LampPost"), 40, 190);
    PlacePicture(Scene, PaintLamp(), QStringLiteral("Lamp"), 50, 198);
    auto timer = std::make_unique<TXQObjTimer>();
    timer->SetObjName(QStringLiteral("Blinker"));
    timer->SetInterval(15);
    timer->SetAutoDie(false);
    timer->macroOnUser = ParseMacroText(QStringLiteral("SwapVisible Lamp"));
    Scene.AddObject(std::move(timer));
    Scene.macroOnInit = ParseMacroText(QStringLiteral("Active Blinker"));

    // The balloon floats between two heights for ever; a tap pauses and resumes it.
    TXQObjDraw* balloon = PlacePicture(Scene, PaintBalloon(), QStringLiteral("Balloon"), BalloonLeft, BalloonHigh);
    OnTap(balloon, QStringLiteral("Floating.Pausing := 1 - Floating.Pausing"));
    auto floating = std::make_unique<TXQObjAnimation>();
    floating->SetObjName(QStringLiteral("Floating"));
    const std::pair<const char*, QString> settings[] = {
        {"ObjName", QStringLiteral("Balloon")}, {"Property", QStringLiteral("YPos")},
        {"Start", QString::number(BalloonHigh)}, {"Stop", QString::number(BalloonLow)},
        {"Duration", QStringLiteral("50")},      {"AutoReverse", QStringLiteral("1")},
        {"Loop", QStringLiteral("1")},           {"AniType", QStringLiteral("2")},
        {"Interpolation", QStringLiteral("5")},  {"Active", QStringLiteral("1")},
    };
    for (const auto& [key, value] : settings) floating->SetPropText(QString::fromLatin1(key), value);
    Scene.AddObject(std::move(floating));
}

} // namespace pimoli::demo
