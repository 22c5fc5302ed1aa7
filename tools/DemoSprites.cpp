// The counting page of the demo: tapping a button makes a ball sprite bounce once, and each
// finished bounce moves a digit sprite on by one; a wandering star button greets; a round button
// on the menu opens the page.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "objects/motion/Button.h"
#include "objects/motion/ButtonEx.h"
#include "objects/motion/Sprite.h"
#include "objects/widgets/DrawObj.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <functional>

namespace pimoli::demo {

namespace {

// Every picture of the page: N cells of W x H in a row, each painted by Cell(painter, index, box)
// on transparent, antialiased; with Named a frame list whose frames are named by their number.
std::unique_ptr<TDibObject> PaintCells(int W, int H, int N, bool Named,
                                       const std::function<void(QPainter&, int, const QRectF&)>& Cell)
{
    auto* image = new QImage(W * N, H, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    {
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        for (int i = 0; i < N; ++i) {
            p.save();
            Cell(p, i, QRectF(i * W, 0, W, H));
            p.restore();
        }
    }
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    if (Named) {
        dib->SetFrameDimension(W, H);
        for (int i = 0; i < N; ++i)
            dib->AddFrameInfo(QPoint(i * W, 0), QPoint(0, 0), QSize(W, H), QSize(W, H), QString::number(i));
    }
    return dib;
}

// Text centred in Box: a light fill over a thin dark edge. The edge lies wholly outside the
// letters and is narrow beside their strokes, so the tone marks stay apart from each other.
void CentredText(QPainter& P, const QRectF& Box, const QString& Text, int PixelSize, const QColor& Fill)
{
    QPainterPath path;
    path.addText(0, 0, DemoFont(PixelSize), Text);
    path.translate(Box.center() - path.boundingRect().center());
    const qreal edge = std::max(1.0, PixelSize / 40.0);
    P.setPen(QPen(Fill.darker(220), 2 * edge, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    P.setBrush(Qt::NoBrush);
    P.drawPath(path);
    P.setPen(Qt::NoPen);
    P.setBrush(Fill);
    P.drawPath(path);
}

// The page: a light sky over a wooden stage with balloons.
std::unique_ptr<TDibObject> PaintStage()
{
    return PaintCells(SceneWidth, SceneHeight, 1, false, [](QPainter& p, int, const QRectF& r) {
        QLinearGradient sky(r.topLeft(), r.bottomLeft());
        sky.setColorAt(0, QColor(129, 212, 250));
        sky.setColorAt(1, QColor(232, 245, 233));
        p.fillRect(r, sky);
        const struct {
            qreal X, Y;
            QRgb Colour;
        } balloons[] = {{80, 140, 0xFFEF5350}, {1220, 120, 0xFFAB47BC}, {1160, 260, 0xFFFFCA28}, {140, 300, 0xFF26A69A}};
        for (const auto& b : balloons) {
            p.setPen(QPen(QColor(120, 120, 120), 2));
            p.drawLine(QPointF(b.X, b.Y + 45), QPointF(b.X + 8, b.Y + 140));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(b.Colour));
            p.drawEllipse(QPointF(b.X, b.Y), 36, 45);
        }
        QLinearGradient wood(0, r.bottom() - 110, 0, r.bottom());
        wood.setColorAt(0, QColor(188, 133, 90));
        wood.setColorAt(1, QColor(121, 85, 72));
        p.fillRect(QRectF(r.left(), r.bottom() - 110, r.width(), 110), wood);
    });
}

// The ball's bounce: frame 1 pressed flat on the floor, 2 .. 7 up and down, 8 at rest.
constexpr int BallFrames = 8;
std::unique_ptr<TDibObject> PaintBounce()
{
    static const qreal lift[BallFrames] = {0, 60, 110, 140, 140, 110, 60, 0};
    return PaintCells(140, 230, BallFrames, false, [](QPainter& p, int i, const QRectF& r) {
        const bool flat = i == 0;
        const qreal rx = flat ? 62 : 50, ry = flat ? 38 : 50;
        const QPointF mid(r.center().x(), r.bottom() - ry - 4 - lift[i]);
        QRadialGradient body(mid - QPointF(rx * 0.4, ry * 0.4), rx * 1.4);
        body.setColorAt(0, QColor(255, 241, 118));
        body.setColorAt(1, QColor(255, 143, 0));
        p.setPen(QPen(QColor(191, 54, 12), 3));
        p.setBrush(body);
        p.drawEllipse(mid, rx, ry);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawEllipse(QPointF(r.center().x(), r.bottom() - 4), 40 - lift[i] / 8, 4);
    });
}

// The digits 0 to 9 on cards, one frame each.
std::unique_ptr<TDibObject> PaintDigits()
{
    return PaintCells(150, 170, 10, true, [](QPainter& p, int i, const QRectF& r) {
        const QRectF card = r.adjusted(6, 6, -6, -6);
        p.setPen(QPen(Qt::white, 6));
        p.setBrush(QColor::fromHsv((i * 36) % 360, 140, 235));
        p.drawRoundedRect(card, 24, 24);
        CentredText(p, card, QString::number(i), 120, Qt::white);
    });
}

// A button of three looks: normal, hot (lighter), pressed (darker and lower).
std::unique_ptr<TDibObject> PaintPushButton(int W, int H, const QColor& Fill,
                                            const std::function<void(QPainter&, const QRectF&)>& Face)
{
    return PaintCells(W, H, 3, false, [&](QPainter& p, int i, const QRectF& r) {
        const QColor fill = i == 1 ? Fill.lighter(120) : i == 2 ? Fill.darker(120) : Fill;
        const QRectF shape = r.adjusted(6, i == 2 ? 10 : 4, -6, i == 2 ? -4 : -10);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 60));
        if (i != 2) p.drawRoundedRect(shape.translated(0, 6), H / 2.5, H / 2.5);
        p.setPen(QPen(Qt::white, 5));
        p.setBrush(fill);
        p.drawRoundedRect(shape, H / 2.5, H / 2.5);
        Face(p, shape);
    });
}

// The wandering star: normal and pressed.
std::unique_ptr<TDibObject> PaintStarButton()
{
    return PaintCells(90, 90, 2, false, [](QPainter& p, int i, const QRectF& r) {
        QPolygonF star;
        for (int k = 0; k < 10; ++k) {
            const qreal a = qDegreesToRadians(36.0 * k - 90), len = (k % 2 ? 0.19 : 0.46) * r.width();
            star << r.center() + QPointF(std::cos(a), std::sin(a)) * len;
        }
        p.setPen(QPen(QColor(245, 127, 23), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(i ? QColor(255, 160, 0) : QColor(255, 235, 59));
        p.drawPolygon(star);
    });
}

void LeftArrow(QPainter& p, const QRectF& r)
{
    const qreal u = r.width() / 100.0;
    const QPointF o = r.topLeft();
    QPolygonF arrow;
    arrow << o + QPointF(20 * u, 50 * u) << o + QPointF(52 * u, 20 * u) << o + QPointF(52 * u, 38 * u)
          << o + QPointF(80 * u, 38 * u) << o + QPointF(80 * u, 62 * u) << o + QPointF(52 * u, 62 * u)
          << o + QPointF(52 * u, 80 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
}

// One object of kind T on picture Pic at (X, Y), on top of Scene.
template <class T> T* PlaceOn(TXQScene& Scene, int Pic, const QString& Name, int X, int Y)
{
    auto owned = std::make_unique<T>();
    T* obj = owned.get();
    obj->SetObjName(Name);
    obj->SetParent(&Scene);
    Scene.AddObject(std::move(owned));
    obj->SetID(int16_t(Pic));
    Scene.AssignDibToObject(obj, Pic);
    obj->SetPosition(float(X), float(Y));
    return obj;
}

// A three-look button: normal 1, hot 2, pressed 3, with its click macro.
template <class T> T* PlacePushButton(TXQScene& Scene, int Pic, const QString& Name, int X, int Y, const QString& Click)
{
    T* b = PlaceOn<T>(Scene, Pic, Name, X, Y);
    b->SetFrames(3);
    b->SetSize(Scene.GetDib(Pic)->Width() / 3, Scene.GetDib(Pic)->Height());
    b->SetStates(1, 1, 2, 2, 3, 3);
    b->macroOnClick = ParseMacroText(Click);
    return b;
}

} // namespace

QString OpenCountingMacro() { return QStringLiteral("LoadScene \"Counting\""); }

QString TapCountMacro() { return QStringLiteral("PlayFrames Ball 1, %1\r\nActive Ball").arg(BallFrames); }

QString CountUpMacro()
{
    return QStringLiteral("If Counter.Frame < 10\r\n"
                          "  Counter.Frame := Counter.Frame + 1\r\n"
                          "Else\r\n"
                          "  Counter.Frame := 1\r\n"
                          "EndIf");
}

void AddCountingEntry(TXQScene& Menu)
{
    const int pic = Menu.AddDib(PaintPushButton(150, 150, QColor(126, 87, 194),
                                                [](QPainter& p, const QRectF& r) {
                                                    CentredText(p, r, QStringLiteral("Đếm"), 44, Qt::white);
                                                }),
                                QStringLiteral("counting"));
    PlacePushButton<TXQObjButton>(Menu, pic, QStringLiteral("CountingButton"), 860, 25, OpenCountingMacro());
}

std::unique_ptr<TXQScene> BuildCountingScene(const QByteArray& Greeting)
{
    std::unique_ptr<TXQScene> scene = NewPageScene(Greeting);
    TXQScene& s = *scene;

    PlaceOn<TXQObjDraw>(s, s.AddDib(PaintStage(), QStringLiteral("stage")), QStringLiteral("Background"), 0, 0);
    AddTitleLabel(s, QStringLiteral("Đếm nào!"), QColor(255, 112, 67));
    AddInstruction(s, QStringLiteral("Chạm nút để quả bóng nảy, bé đếm theo nhé!"), 520);

    // The ball rests on its last frame; a tap plays the whole bounce once.
    auto* ball = PlaceOn<TXQObjSprite>(s, s.AddDib(PaintBounce(), QStringLiteral("ball")), QStringLiteral("Ball"), 380, 260);
    ball->SetMaxFrames(BallFrames);
    ball->UpdateSizeFromPicture();
    for (const auto& [key, value] : {std::pair{"StartFrame", "8"}, {"EndFrame", "8"}, {"Speed", "2"}, {"Return", "0"},
                                     {"LoopCount", "1"}, {"Active", "0"}})
        ball->SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
    ball->ResetCurrentFrame(BallFrames);
    ball->macroOnEnd = ParseMacroText(CountUpMacro());

    auto* counter = PlaceOn<TXQObjSprite>(s, s.AddDib(PaintDigits(), QStringLiteral("digits")), QStringLiteral("Counter"), 720, 300);
    counter->SetPropText(QStringLiteral("Active"), QStringLiteral("0"));

    const int tap = s.AddDib(PaintPushButton(280, 120, QColor(255, 112, 67),
                                             [](QPainter& p, const QRectF& r) {
                                                 CentredText(p, r, QStringLiteral("Chạm!"), 52, Qt::white);
                                             }),
                             QStringLiteral("tap"));
    PlacePushButton<TXQObjButton>(s, tap, QStringLiteral("Tap"), (SceneWidth - 280) / 2, 140, TapCountMacro());

    const int back = s.AddDib(PaintPushButton(110, 110, QColor(67, 160, 71), LeftArrow), QStringLiteral("back"));
    PlacePushButton<TXQObjButton>(s, back, QStringLiteral("Back"), 150, 24, BackMacro());

    // A star that wanders beside the tap button and greets when tapped.
    auto* star = PlaceOn<TXQObjButtonEx>(s, s.AddDib(PaintStarButton(), QStringLiteral("star")), QStringLiteral("Star"), 900, 140);
    star->SetFrames(2);
    star->SetSize(90, 90);
    star->SetStates(1, 1, 1, 1, 2, 2);
    star->SetRegion(QRectF(QPointF(820, 130), QPointF(1010, 200))); // clear of the tap button and the digits
    star->SetAutoMove(true);
    star->SetStep(2);
    star->macroOnClick = ParseMacroText(GreetingMacro());

    s.SetSceneReady(true);
    return scene;
}

} // namespace pimoli::demo
