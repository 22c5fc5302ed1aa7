// pimoli-resources: paints the program's built-in pictures (cursor, star, key pictures) and writes
// them as DEX data into a C++ source, the one the engine compiles (src/objects/effects/ResourcesData.cpp).
#include "core/XQDibObj.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>

using namespace pimoli;

namespace {

using TPaint = std::function<void(QPainter&)>;

std::unique_ptr<TDibObject> Paint(int W, int H, const TPaint& Art)
{
    auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    {
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing);
        Art(p);
    }
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    return dib;
}

// The cursor arrow, its tip at (7, 4) where the player puts the hot spot.
void Arrow(QPainter& p)
{
    QPainterPath arrow;
    arrow.moveTo(7, 4);
    arrow.lineTo(7, 33);
    arrow.lineTo(14, 26);
    arrow.lineTo(20, 38);
    arrow.lineTo(25, 36);
    arrow.lineTo(19, 24);
    arrow.lineTo(28, 24);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(20, 20, 20), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 255, 255));
    p.drawPath(arrow);
}

// The pointing hand, its fingertip at (7, 4); the second frame is a little brighter.
void Hand(QPainter& p, int Frame)
{
    QPainterPath hand;
    hand.addRoundedRect(QRectF(3, 3, 8, 20), 4, 4);   // the pointing finger
    hand.addRoundedRect(QRectF(3, 16, 26, 22), 7, 7); // the palm
    hand.addRoundedRect(QRectF(11, 12, 7, 10), 3, 3); // folded fingers
    hand.addRoundedRect(QRectF(18, 13, 7, 10), 3, 3);
    hand.setFillRule(Qt::WindingFill);
    p.setPen(QPen(QColor(20, 20, 20), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Frame == 0 ? QColor(255, 228, 190) : QColor(255, 246, 228));
    p.drawPath(hand.simplified());
}

void Star(QPainter& p)
{
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 4.0 : 9.5, a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF pt(10 + r * std::cos(a), 10.5 + r * std::sin(a));
        i == 0 ? star.moveTo(pt) : star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(230, 140, 0), 1));
    p.setBrush(QColor(255, 220, 40));
    p.drawPath(star);
}

// A key cap filling W x H, with a symbol painted by Symbol in white over it.
TPaint Key(int W, int H, const TPaint& Symbol)
{
    return [=](QPainter& p) {
        p.setPen(QPen(QColor(30, 70, 120), 3));
        p.setBrush(QColor(70, 130, 200));
        p.drawRoundedRect(QRectF(2, 2, W - 4, H - 4), 10, 10);
        p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::white);
        Symbol(p);
    };
}

// An arrow pointing along Angle degrees (0 right, 90 down) centred on (Cx, Cy).
TPaint ArrowSymbol(double Cx, double Cy, double Len, double Angle)
{
    return [=](QPainter& p) {
        p.save();
        p.translate(Cx, Cy);
        p.rotate(Angle);
        p.drawLine(QPointF(-Len / 2, 0), QPointF(Len / 2, 0));
        QPainterPath head;
        head.moveTo(Len / 2 + 2, 0);
        head.lineTo(Len / 2 - Len / 3, -Len / 3);
        head.lineTo(Len / 2 - Len / 3, Len / 3);
        head.closeSubpath();
        p.drawPath(head);
        p.restore();
    };
}

void Back(QPainter& p)
{
    // A backspace key: a pointed label with a cross in it.
    QPainterPath label;
    label.moveTo(18, 50);
    label.lineTo(38, 28);
    label.lineTo(82, 28);
    label.lineTo(82, 72);
    label.lineTo(38, 72);
    label.closeSubpath();
    p.setBrush(Qt::NoBrush);
    p.drawPath(label);
    p.drawLine(QPointF(50, 40), QPointF(68, 60));
    p.drawLine(QPointF(68, 40), QPointF(50, 60));
}

void Shift(QPainter& p)
{
    QPainterPath up;
    up.moveTo(50, 18);
    up.lineTo(80, 50);
    up.lineTo(63, 50);
    up.lineTo(63, 80);
    up.lineTo(37, 80);
    up.lineTo(37, 50);
    up.lineTo(20, 50);
    up.closeSubpath();
    p.setBrush(Qt::NoBrush);
    p.drawPath(up);
}

void HideKeyboard(QPainter& p)
{
    // A keyboard with a downward arrow under it.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(18, 20, 64, 38), 5, 5);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 5; ++k) p.drawPoint(QPointF(28 + k * 11, 31 + row * 10));
    p.drawLine(QPointF(34, 51), QPointF(66, 51));
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(38, 68), QPointF(50, 80));
    p.drawLine(QPointF(62, 68), QPointF(50, 80));
}

void Ctrl(QPainter& p)
{
    // "Ctrl" drawn as strokes, so the picture does not depend on the fonts of the machine.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath c;
    c.arcMoveTo(QRectF(8, 22, 14, 20), 60);
    c.arcTo(QRectF(8, 22, 14, 20), 60, 240);
    p.drawPath(c);
    p.drawLine(QPointF(29, 21), QPointF(29, 42)); // t
    p.drawLine(QPointF(25, 28), QPointF(34, 28));
    p.drawLine(QPointF(39, 28), QPointF(39, 42)); // r
    QPainterPath r;
    r.moveTo(39, 33);
    r.quadTo(41, 28, 47, 28);
    p.drawPath(r);
    p.drawLine(QPointF(53, 20), QPointF(53, 42)); // l
}

struct TArt {
    const char* Name;
    std::unique_ptr<TDibObject> Dib;
};

void WriteArray(QTextStream& Out, const TArt& A)
{
    const QByteArray bytes = A.Dib->SaveDexToBytes(100);
    Out << "const uint8_t " << A.Name << "Bytes[] = {";
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) Out << "\n   ";
        Out << " 0x" << QString::number(uint8_t(bytes[i]), 16).rightJustified(2, u'0') << ",";
    }
    Out << "\n};\n\n";
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args[1].startsWith(u'-')) {
        std::fprintf(stderr, "usage: pimoli-resources OUT.cpp\n"
                             "paints the built-in pictures and writes them as DEX data into OUT.cpp\n");
        return 2;
    }
    TArt art[] = {
        {"Back", Paint(100, 100, Key(100, 100, Back))},
        {"Shift", Paint(100, 100, Key(100, 100, Shift))},
        {"HideKeyboard", Paint(100, 100, Key(100, 100, HideKeyboard))},
        {"CursorNormal", Paint(42, 42, Arrow)},
        {"CursorHot", Paint(84, 42, [](QPainter& p) {
             Hand(p, 0);
             p.translate(42, 0);
             Hand(p, 1);
         })},
        {"Star", Paint(20, 20, Star)},
        {"KeyUp", Paint(47, 66, Key(47, 66, ArrowSymbol(23.5, 33, 30, -90)))},
        {"KeyDown", Paint(47, 66, Key(47, 66, ArrowSymbol(23.5, 33, 30, 90)))},
        {"KeyLeft", Paint(67, 47, Key(67, 47, ArrowSymbol(33.5, 23.5, 30, 180)))},
        {"KeyRight", Paint(67, 47, Key(67, 47, ArrowSymbol(33.5, 23.5, 30, 0)))},
        {"KeyCtrl", Paint(66, 65, Key(66, 65, Ctrl))},
    };
    QFile file(args[1]);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    QTextStream out(&file);
    out << "// The built-in pictures as DEX data. Generated by tools/ResourceMaker.cpp (pimoli-resources);\n"
           "// change the drawing there and run it again instead of editing this file.\n"
           "#include \"objects/effects/Resources.h\"\n\nnamespace pimoli::resourcedata {\n\nnamespace {\n\n";
    for (const TArt& a : art) WriteArray(out, a);
    out << "} // namespace\n\n";
    for (const TArt& a : art)
        out << "const TResourceData " << a.Name << "{" << a.Name << "Bytes, sizeof(" << a.Name << "Bytes)};\n";
    out << "\n} // namespace pimoli::resourcedata\n";
    return out.status() == QTextStream::Ok ? 0 : 1;
}
