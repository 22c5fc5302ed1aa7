// pimoli-resources: paints the program's built-in pictures (cursor, star, key pictures) and writes
// them as DEX data into a C++ source, the one the engine compiles (src/objects/effects/ResourcesData.cpp);
// with --exercises it paints the pictures the exercises share instead
// (src/exercises/models/GenResourcesData.cpp), with --document the documents' pictures
// (src/document/model/FEResourcesData.cpp).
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
#include <vector>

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

// ---- the exercises' shared pictures (50 x 50 unless said, shown at scale 2) ----

// A pale disc with a coloured rim: the common ground of the answer marks.
void MarkDisc(QPainter& p, const QColor& Rim, const QColor& Face)
{
    p.setPen(QPen(Rim, 3));
    p.setBrush(Face);
    p.drawEllipse(QRectF(3, 3, 44, 44));
}

// A thick stroke with a dark outline under it, so it reads on light and dark pages alike.
void BoldStroke(QPainter& p, const QPainterPath& Path, const QColor& Color, double Width)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Color.darker(160), Width + 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(Path);
    p.setPen(QPen(Color, Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(Path);
}

void Check(QPainter& p)
{
    MarkDisc(p, QColor(40, 150, 60), QColor(225, 248, 228));
    QPainterPath tick;
    tick.moveTo(13, 26);
    tick.lineTo(22, 35);
    tick.lineTo(38, 15);
    BoldStroke(p, tick, QColor(40, 180, 70), 6);
}

void Wrong(QPainter& p)
{
    MarkDisc(p, QColor(190, 40, 40), QColor(252, 228, 228));
    QPainterPath cross;
    cross.moveTo(16, 16);
    cross.lineTo(34, 34);
    cross.moveTo(34, 16);
    cross.lineTo(16, 34);
    BoldStroke(p, cross, QColor(225, 45, 45), 6);
}

void Question(QPainter& p)
{
    MarkDisc(p, QColor(220, 140, 20), QColor(255, 244, 214));
    // The hook of the mark as strokes, so the picture does not depend on the machine's fonts.
    QPainterPath hook;
    hook.moveTo(17.5, 19);
    hook.cubicTo(17.5, 10, 32.5, 10, 32.5, 19);
    hook.cubicTo(32.5, 24, 25, 25, 25, 31);
    BoldStroke(p, hook, QColor(245, 160, 20), 5);
    p.setPen(QPen(QColor(245, 160, 20).darker(160), 1.5));
    p.setBrush(QColor(245, 160, 20));
    p.drawEllipse(QPointF(25, 38.5), 3.6, 3.6);
}

void Connect(QPainter& p, int Frame)
{
    // A dot with a ring around it: where a connecting line starts or ends. Frame 0 is an open
    // point; frame 1, once a line is attached, fills the ring.
    const bool joined = Frame == 1;
    p.setPen(QPen(QColor(30, 100, 190), 3));
    p.setBrush(joined ? QColor(120, 180, 245) : QColor(220, 236, 255));
    p.drawEllipse(QPointF(25, 25), 18, 18);
    p.setPen(QPen(QColor(20, 70, 150), 1.5));
    p.setBrush(joined ? QColor(20, 80, 170) : QColor(50, 130, 230));
    p.drawEllipse(QPointF(25, 25), joined ? 12 : 9, joined ? 12 : 9);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(22, 22), 3, 3);
}

// The check box of the checker (48 x 48 a frame): 0 empty; 1 and 2 ticked, the marks a child
// sets (2 is the one a first tap gives, on a pale green box); 3 the wrong-answer sign, a red box
// with a cross, the one mark that shows a cross.
void CheckBox(QPainter& p, int Frame)
{
    const bool wrong = Frame == 3, chosen = Frame == 2;
    p.setPen(QPen(wrong ? QColor(200, 50, 50) : chosen ? QColor(40, 140, 60) : QColor(70, 95, 130), 3));
    p.setBrush(wrong ? QColor(255, 225, 225) : chosen ? QColor(215, 245, 215) : QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(5, 5, 38, 38), 7, 7);
    QPainterPath mark;
    if (Frame == 1 || chosen) {
        mark.moveTo(13, 25);
        mark.lineTo(21, 33);
        mark.lineTo(36, 14);
        BoldStroke(p, mark, QColor(40, 170, 70), 5);
    } else if (wrong) {
        mark.moveTo(15, 15);
        mark.lineTo(33, 33);
        mark.moveTo(33, 15);
        mark.lineTo(15, 33);
        BoldStroke(p, mark, QColor(220, 60, 60), 5);
    }
}

// The option mark of a multiple-choice answer (48 x 48 a frame): 0 not chosen, 1 chosen,
// 2 chosen and wrong.
void OptionMark(QPainter& p, int Frame)
{
    const QColor rim = Frame == 2 ? QColor(200, 50, 50) : QColor(70, 95, 130);
    p.setPen(QPen(rim, 3));
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPointF(24, 24), 18, 18);
    if (Frame == 0) return;
    p.setPen(Qt::NoPen);
    p.setBrush(Frame == 2 ? QColor(225, 60, 60) : QColor(40, 150, 230));
    p.drawEllipse(QPointF(24, 24), 10, 10);
}

// Frames painted side by side, each W pixels wide.
TPaint Strip(int W, int Count, const std::function<void(QPainter&, int)>& Frame)
{
    return [W, Count, Frame](QPainter& p) {
        for (int i = 0; i < Count; ++i) {
            p.save();
            p.translate(i * W, 0);
            Frame(p, i);
            p.restore();
        }
    };
}

void Combo(QPainter& p)
{
    // A rounded button with a downward triangle.
    p.setPen(QPen(QColor(90, 110, 140), 2));
    p.setBrush(QColor(235, 241, 250));
    p.drawRoundedRect(QRectF(4, 4, 42, 42), 9, 9);
    QPainterPath down;
    down.moveTo(14, 20);
    down.lineTo(36, 20);
    down.lineTo(25, 33);
    down.closeSubpath();
    p.setPen(QPen(QColor(40, 60, 90), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(60, 85, 125));
    p.drawPath(down);
}

void RedArrow(QPainter& p)
{
    // A fat arrow pointing right, towards the row where the picked item goes.
    QPainterPath arrow;
    arrow.moveTo(5, 18);
    arrow.lineTo(26, 18);
    arrow.lineTo(26, 7);
    arrow.lineTo(46, 25);
    arrow.lineTo(26, 43);
    arrow.lineTo(26, 32);
    arrow.lineTo(5, 32);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(150, 20, 20), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(230, 40, 40));
    p.drawPath(arrow);
}

// A selection handle in a 22 x 150 cell: a thin stem with a round knob at its bottom (the start
// handle) or its top (the end handle).
void Handle(QPainter& p, bool KnobAtBottom)
{
    const QColor blue(40, 110, 220);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawRoundedRect(QRectF(9.5, KnobAtBottom ? 2 : 24, 3, 124), 1.5, 1.5);
    p.setPen(QPen(blue.darker(140), 1.5));
    p.drawEllipse(QPointF(11, KnobAtBottom ? 137 : 13), 9.5, 9.5);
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

// ---- the documents' pictures ----

// A loudspeaker (56 x 56, shown at scale 2): closed (Open false) or sounding with two waves.
void Speaker(QPainter& p, bool Open)
{
    const QColor ink(40, 90, 170), face(120, 180, 240);
    QPainterPath body;
    body.moveTo(8, 21);
    body.lineTo(18, 21);
    body.lineTo(30, 10);
    body.lineTo(30, 46);
    body.lineTo(18, 35);
    body.lineTo(8, 35);
    body.closeSubpath();
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(face);
    p.drawPath(body);
    p.setBrush(Qt::NoBrush);
    if (Open) {
        p.drawArc(QRectF(24, 18, 16, 20), -55 * 16, 110 * 16);
        p.drawArc(QRectF(22, 10, 28, 36), -55 * 16, 110 * 16);
    } else {
        p.setPen(QPen(QColor(200, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(37, 22), QPointF(48, 34));
        p.drawLine(QPointF(48, 22), QPointF(37, 34));
    }
}

// The source that holds Arts as DEX data: Include declares Type, the arrays live in Space.
bool WriteSource(const QString& Path, const char* Include, const char* Space, const char* Type,
                 const std::vector<TArt>& Arts)
{
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
        return false;
    }
    QTextStream out(&file);
    out << "// The built-in pictures as DEX data. Generated by tools/ResourceMaker.cpp (pimoli-resources);\n"
           "// change the drawing there and run it again instead of editing this file.\n"
           "#include \"" << Include << "\"\n\nnamespace " << Space << " {\n\nnamespace {\n\n";
    for (const TArt& a : Arts) WriteArray(out, a);
    out << "} // namespace\n\n";
    for (const TArt& a : Arts)
        out << "const " << Type << " " << a.Name << "{" << a.Name << "Bytes, sizeof(" << a.Name << "Bytes)};\n";
    out << "\n} // namespace " << Space << "\n";
    return out.status() == QTextStream::Ok;
}

std::vector<TArt> EngineArt()
{
    std::vector<TArt> art;
    art.push_back({"Back", Paint(100, 100, Key(100, 100, Back))});
    art.push_back({"Shift", Paint(100, 100, Key(100, 100, Shift))});
    art.push_back({"HideKeyboard", Paint(100, 100, Key(100, 100, HideKeyboard))});
    art.push_back({"CursorNormal", Paint(42, 42, Arrow)});
    art.push_back({"CursorHot", Paint(84, 42, Strip(42, 2, Hand))});
    art.push_back({"Star", Paint(20, 20, Star)});
    art.push_back({"KeyUp", Paint(47, 66, Key(47, 66, ArrowSymbol(23.5, 33, 30, -90)))});
    art.push_back({"KeyDown", Paint(47, 66, Key(47, 66, ArrowSymbol(23.5, 33, 30, 90)))});
    art.push_back({"KeyLeft", Paint(67, 47, Key(67, 47, ArrowSymbol(33.5, 23.5, 30, 180)))});
    art.push_back({"KeyRight", Paint(67, 47, Key(67, 47, ArrowSymbol(33.5, 23.5, 30, 0)))});
    art.push_back({"KeyCtrl", Paint(66, 65, Key(66, 65, Ctrl))});
    return art;
}

std::vector<TArt> ExerciseArt()
{
    std::vector<TArt> art;
    art.push_back({"Combo", Paint(50, 50, Combo)});
    art.push_back({"RedArrow", Paint(50, 50, RedArrow)});
    art.push_back({"Selector", Paint(44, 150, Strip(22, 2, [](QPainter& p, int Frame) { Handle(p, Frame == 0); }))});
    art.push_back({"Check", Paint(50, 50, Check)});
    art.push_back({"Question", Paint(50, 50, Question)});
    art.push_back({"Connect", Paint(2 * 50, 50, Strip(50, 2, Connect))});
    art.push_back({"Wrong", Paint(50, 50, Wrong)});
    art.push_back({"CheckBox", Paint(4 * 48, 48, Strip(48, 4, CheckBox))});
    art.push_back({"OptionMark", Paint(3 * 48, 48, Strip(48, 3, OptionMark))});
    return art;
}

std::vector<TArt> DocumentArt()
{
    std::vector<TArt> art;
    art.push_back({"Speaker", Paint(112, 56, Strip(56, 2, [](QPainter& p, int Frame) { Speaker(p, Frame == 1); }))});
    return art;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    const QString mode = args.size() == 3 ? args[1] : QString();
    if (mode == QLatin1String("--exercises") || mode == QLatin1String("--document")) args.removeAt(1);
    if (args.size() != 2 || args[1].startsWith(u'-')) {
        std::fprintf(stderr, "usage: pimoli-resources [--exercises | --document] OUT.cpp\n"
                             "paints the built-in pictures (with --exercises: the exercises' shared pictures,\n"
                             "with --document: the documents' pictures) and writes them as DEX data into OUT.cpp\n");
        return 2;
    }
    bool ok;
    if (mode == QLatin1String("--exercises"))
        ok = WriteSource(args[1], "exercises/models/GenResources.h", "pimoli::genresourcedata", "TGenResourceData",
                         ExerciseArt());
    else if (mode == QLatin1String("--document"))
        ok = WriteSource(args[1], "document/model/FEResources.h", "pimoli::feresourcedata", "TGenResourceData",
                         DocumentArt());
    else
        ok = WriteSource(args[1], "objects/effects/Resources.h", "pimoli::resourcedata", "TResourceData",
                         EngineArt());
    return ok ? 0 : 1;
}
