// The demo character's frames: a child with a round head, drawn in four gestures.
#include "CharacterFrames.h"

#include "core/XQDibObj.h"
#include "objects/motion/DibChar.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <functional>
#include <memory>
#include <vector>

namespace pimoli::demo {

namespace {

// The pose of one frame, in a 120 x 180 box: the swing of the legs and of each arm (degrees from
// hanging down, positive forward), and whether the child faces the viewer or walks sideways.
struct TPose {
    double Legs = 0;
    double LeftArm = 0;
    double RightArm = 0;
    bool Side = false;
};

void PaintKid(QPainter& p, const TPose& pose)
{
    const QColor skin(255, 204, 153), shirt(229, 57, 53), trousers(30, 136, 229), outline(90, 50, 30);
    p.setPen(QPen(outline, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    auto limb = [&p](QPointF from, double angle, double length, double width, const QColor& colour) {
        const QPointF to = from + QPointF(std::sin(qDegreesToRadians(angle)) * length, std::cos(qDegreesToRadians(angle)) * length);
        p.save();
        p.setPen(QPen(colour.darker(150), width + 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(from, to);
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(from, to);
        p.restore();
    };
    // Legs, then the body, then the arms in front.
    limb(QPointF(50, 118), pose.Side ? pose.Legs : 4, 52, 14, trousers);
    limb(QPointF(70, 118), pose.Side ? -pose.Legs : -4, 52, 14, trousers);
    if (pose.Side) limb(QPointF(60, 78), -pose.LeftArm, 42, 10, skin);
    p.setBrush(shirt);
    p.drawRoundedRect(QRectF(38, 70, 44, 56), 14, 14);
    limb(QPointF(pose.Side ? 60 : 40, 80), pose.LeftArm, 42, 10, skin);
    if (!pose.Side) limb(QPointF(80, 80), -pose.RightArm, 42, 10, skin);
    // The head with hair, eyes and a smile; sideways one eye looks ahead.
    p.setBrush(skin);
    p.drawEllipse(QPointF(60, 40), 28, 28);
    p.setBrush(QColor(93, 64, 55));
    QPainterPath hair;
    hair.moveTo(32, 38);
    hair.cubicTo(30, 6, 90, 6, 88, 38);
    hair.cubicTo(76, 22, 48, 22, 32, 38);
    p.drawPath(hair);
    p.setBrush(outline);
    if (pose.Side) {
        p.drawEllipse(QPointF(74, 42), 3.5, 3.5);
    } else {
        p.drawEllipse(QPointF(50, 42), 3.5, 3.5);
        p.drawEllipse(QPointF(70, 42), 3.5, 3.5);
    }
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(pose.Side ? 62 : 48, 46, 22, 12), 200 * 16, 140 * 16);
}

// One frame at Height pixels, mirrored when Mirror is set.
std::unique_ptr<TDibObject> Frame(int Height, const TPose& pose, bool Mirror)
{
    const int w = Height * 2 / 3;
    auto* image = new QImage(w, Height, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    {
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing);
        if (Mirror) p.setTransform(QTransform(-1, 0, 0, 1, w, 0));
        p.scale(Height / 180.0, Height / 180.0);
        PaintKid(p, pose);
    }
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    dib->CreateAlphaBuffer();
    return dib;
}

// The frames of a gesture side by side with a frame list, for the 3.0 layout.
std::unique_ptr<TDibObject> Strip(const std::vector<const TDibObject*>& Frames)
{
    const int w = Frames.front()->Width(), h = Frames.front()->Height();
    auto* image = new QImage(w * int(Frames.size()), h, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    {
        QPainter p(image);
        for (size_t i = 0; i < Frames.size(); ++i) p.drawImage(int(i) * w, 0, *Frames[i]->Image());
    }
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    dib->CreateAlphaBuffer();
    dib->SetFrameDimension(w, h);
    for (size_t i = 0; i < Frames.size(); ++i)
        dib->AddFrameInfo(QPoint(int(i) * w, 0), QPoint(0, 0), QSize(w, h), QSize(w, h), QString());
    return dib;
}

} // namespace

QByteArray KidCharacterBytes(int Height, uint32_t Version)
{
    if (Height < 6) return {};
    std::vector<std::unique_ptr<TDibObject>> pictures;
    std::vector<TCharGestureSource> gestures;
    const int step = std::max(1, KidStep * Height / 180);
    auto add = [&](const char* name, uint8_t style, const std::vector<TPose>& poses, bool mirror, int dx, uint32_t during) {
        TCharGestureSource g;
        g.Name = QString::fromLatin1(name);
        g.Style = style;
        std::vector<const TDibObject*> frames;
        for (const TPose& pose : poses) {
            pictures.push_back(Frame(Height, pose, mirror));
            frames.push_back(pictures.back().get());
            g.Frames.push_back({during, dx, 0, pictures.back().get()});
        }
        if (Version >= CharVersion3) {
            pictures.push_back(Strip(frames));
            g.Strip = pictures.back().get();
        }
        gestures.push_back(std::move(g));
    };
    const std::vector<TPose> walk = {{20, 25, 0, true}, {0, 0, 0, true}, {-20, -25, 0, true}, {0, 0, 0, true}};
    add("RestPose", 2, {{0, 8, 8, false}}, false, 0, 1);
    add("GoRight", 2, walk, false, step, 2);
    add("GoLeft", 2, walk, true, -step, 2);
    // The right arm swings out and up beside the head (negative: away from the body).
    add("Wave", 0, {{0, 8, -50, false}, {0, 8, -150, false}, {0, 8, -125, false}, {0, 8, -155, false}, {0, 8, -125, false},
                    {0, 8, -50, false}},
        false, 0, 3);
    return CharacterFileBytes(QStringLiteral("Kid"), QSize(Height * 2 / 3, Height), gestures, Version);
}

} // namespace pimoli::demo
