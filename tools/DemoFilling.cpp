// The fill-in-the-blanks page: a sentence with two blanks to type into, and a star that scores
// the answers and says how it went.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "exercises/objects/FillingObj.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/LabelObj.h"
#include "scene/Scene.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <cmath>

namespace pimoli::demo {

namespace {

// A five-pointed star, Size x Size, gold with a brown rim.
std::unique_ptr<TDibObject> PaintStar(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        // At size 100 the tips lie 46 from the centre and the notches 20.7. That leaves 4 units at
        // the top, enough for the half of the 3-wide outline that falls outside the shape.
        const double c = Size / 2.0, outer = Size * 0.46, inner = outer * 0.45;
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            // Even steps take the outer radius, odd ones the inner, 36 degrees apart from the top.
            const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? inner : outer;
            const QPointF pt(c + r * std::cos(a), c + r * std::sin(a));
            // The first corner has to be a move; a line on an empty path would start from the
            // picture's corner at (0, 0).
            i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        QLinearGradient shade(0, 0, 0, Size);
        shade.setColorAt(0, QColor(255, 241, 118));
        shade.setColorAt(1, QColor(255, 179, 0));
        p.setPen(QPen(QColor(141, 110, 99), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(shade);
        p.drawPath(star);
    });
}

// A round animal face, Size x Size: Fur colour, ears up (cat) or down (dog).
std::unique_ptr<TDibObject> PaintAnimal(int Size, const QColor& Fur, bool Cat)
{
    return PaintPicture(Size, Size, [Size, Fur, Cat](QPainter& p) {
        // The shapes below are placed in a square of 100. At size 110 everything grows by 1.1, the
        // outline included.
        p.scale(Size / 100.0, Size / 100.0);
        p.setPen(QPen(Fur.darker(160), 3));
        // The light spot lies up and left of the face's centre at (50, 54), which makes the face
        // look round. Ears and face share this brush, so the shading runs on from one to the
        // other.
        QRadialGradient shade(QPointF(40, 45), 60);
        shade.setColorAt(0, Fur.lighter(130));
        shade.setColorAt(1, Fur);
        p.setBrush(shade);
        // The ears go on before the face, whose circle then covers their inner ends; drawn later,
        // they would lie over the face.
        if (Cat) {
            p.drawPolygon(QPolygonF({QPointF(18, 40), QPointF(24, 6), QPointF(46, 26)}));
            p.drawPolygon(QPolygonF({QPointF(82, 40), QPointF(76, 6), QPointF(54, 26)}));
        } else {
            p.drawEllipse(QRectF(4, 20, 24, 50));
            p.drawEllipse(QRectF(72, 20, 24, 50));
        }
        p.drawEllipse(QRectF(14, 18, 72, 72));
        p.setBrush(QColor(33, 33, 33));
        p.drawEllipse(QRectF(34, 44, 9, 11));
        p.drawEllipse(QRectF(57, 44, 9, 11));
        p.setBrush(QColor(240, 98, 146));
        p.drawEllipse(QRectF(45, 60, 10, 7));
    });
}

// A sheet of paper with two blank lines, for the menu.
std::unique_ptr<TDibObject> PaintSheet()
{
    return PaintPicture(80, 90, [](QPainter& p) {
        p.setPen(QPen(QColor(93, 64, 55), 3));
        p.setBrush(QColor(255, 253, 231));
        p.drawRoundedRect(QRectF(4, 4, 72, 82), 8, 8);
        p.setPen(QPen(QColor(121, 134, 203), 3));
        // Blue strokes are the written words and the dashed red ones the blanks. The first row
        // leaves 28 to 52 free, and its dash fills 32 to 48; in the second the dash follows the
        // word.
        p.drawLine(QPointF(14, 28), QPointF(28, 28));
        p.drawLine(QPointF(52, 28), QPointF(66, 28));
        p.drawLine(QPointF(14, 58), QPointF(36, 58));
        p.setPen(QPen(QColor(239, 83, 80), 3, Qt::DashLine));
        p.drawLine(QPointF(32, 30), QPointF(48, 30));
        p.drawLine(QPointF(40, 60), QPointF(66, 60));
    });
}

} // namespace

QString FillingSentence()
{
    // Each pair of # marks encloses one blank, so there are two, as the praise in the scoring
    // script says. The doubled backslash is a single one in the text itself.
    return QStringLiteral("~1.~ Con #mèo# kêu meo meo, con #chó\\cún# sủa gâu gâu.");
}

QString CheckFillingMacro()
{
    // Both names are looked up in the page, so they must stay the same as those BuildFillingScene
    // gives the exercise and the note. The first text is for a full score, the second for anything
    // less.
    return ScoreMacro({QStringLiteral("DienTu")}, QStringLiteral("FillNote"),
                      QStringLiteral("Giỏi quá! Bé điền đúng cả hai chỗ trống!"), QStringLiteral("Chưa đúng rồi, bé thử lại nhé!"));
}

QString OpenFillingMacro() { return QStringLiteral("LoadScene \"Filling\""); }

void AddFillingEntry(TXQScene& Menu)
{
    OnTap(PlacePicture(Menu, PaintSheet(), QStringLiteral("FillingCard"), 0, 0), OpenFillingMacro());
}

// The sheet of the sentence between the animals (left) and the star (right), in the band.
constexpr int SheetLeft = BandLeft + 125, SheetWidth = BandRight - 115 - SheetLeft;

// Everything is placed from the sheet's edges. The animals end at BandLeft + 115, 10 before the
// sheet; the sheet ends at BandRight - 115, and the star starts 10 after it and ends at BandRight
// - 5. Widening an animal or the star means moving the sheet.
std::unique_ptr<TXQScene> BuildFillingScene(const QByteArray& Greeting)
{
    std::unique_ptr<TXQScene> scene = NewPageScene(Greeting);
    TXQScene& s = *scene;
    PlacePicture(s, PaintPicture(SceneWidth, SceneHeight, [](QPainter& p) {
                     QLinearGradient sky(0, 0, 0, SceneHeight);
                     sky.setColorAt(0, QColor(129, 212, 250));
                     sky.setColorAt(0.8, QColor(225, 245, 254));
                     sky.setColorAt(1, QColor(174, 213, 129));
                     p.fillRect(QRectF(0, 0, SceneWidth, SceneHeight), sky);
                     // Flowers along the grass.
                     const QColor petals[] = {QColor(244, 143, 177), QColor(255, 213, 79), QColor(186, 104, 200),
                                              QColor(255, 138, 101)};
                     p.setPen(Qt::NoPen);
                     for (int i = 0; i < 12; ++i) {
                         // Heights repeat every three flowers and colours every four, so no two of
                         // the twelve share both.
                         const QPointF c(60 + i * 108, 560 + (i % 3) * 10);
                         // The gradient's radius equals the flower's, so the petal colour is
                         // reached just at the rim.
                         QRadialGradient bloom(c, 22);
                         bloom.setColorAt(0, QColor(255, 249, 196));
                         bloom.setColorAt(1, petals[i % 4]);
                         p.setBrush(bloom);
                         p.drawEllipse(c, 22, 22);
                     }
                     p.setPen(QPen(QColor(141, 110, 99), 3));
                     p.setBrush(QColor(255, 253, 240));
                     // The sheet is part of the background picture and not an object of its own.
                     // The exercise laid over it uses the same two constants, so they move
                     // together sideways, but the heights are separate numbers: the sheet covers
                     // 120 to 380.
                     p.drawRoundedRect(QRectF(SheetLeft, 120, SheetWidth, 260), 20, 20);
                 }),
                 QStringLiteral("Background"), 0, 0);
    AddTitleLabel(s, QStringLiteral("Điền từ"), QColor(2, 119, 189));
    AddInstruction(s, QStringLiteral("Chạm vào chỗ trống, gõ tên con vật rồi chạm ngôi sao nhé!"), 470);
    AddBackButton(s);

    auto owned = std::make_unique<TXQObjFilling>();
    // Taken before the move below, which leaves the owner empty; the settings after it go through
    // this pointer to the object now held by the scene.
    TXQObjFilling* fill = owned.get();
    fill->SetObjName(QStringLiteral("DienTu"));
    fill->SetParent(&s);
    s.AddObject(std::move(owned));
    // Inset by 15 at each side of the painted sheet, 30 at its top and 20 at its bottom, so the
    // text keeps clear of the rounded border.
    fill->SetPosition(SheetLeft + 15, 150);
    fill->SetSize(SheetWidth - 30, 210);
    fill->SetFontName(QStringLiteral("DejaVu Sans"));
    fill->SetFontSize(24);
    fill->SetFontColor(0x00402A1E);
    // Leaves room for typing into a blank within the line. Three lines at this height take 180 of
    // the 210 available.
    fill->SetMinimumLineHeight(60);
    // The text goes with the record and reaches the page when the scene plays.
    fill->SetPropText(QStringLiteral("Text"), FillingSentence());

    // Holds a single space until the star is tapped; then the scoring script writes its verdict
    // here. It sits between the sheet's end at 380 and the instruction at 470.
    TXQObjLabel* note = AddInstruction(s, QStringLiteral(" "), 400);
    note->SetObjName(QStringLiteral("FillNote"));
    OnTap(PlacePicture(s, PaintStar(100), QStringLiteral("CheckFill"), SheetLeft + SheetWidth + 10, 200), CheckFillingMacro());
    // The last argument picks the ears: true gives the pointed ones, false the hanging ones. The
    // second face starts 125 lower, a gap of 15 below the first.
    PlacePicture(s, PaintAnimal(110, QColor(255, 183, 77), true), QStringLiteral("Meo"), BandLeft + 5, 150);
    PlacePicture(s, PaintAnimal(110, QColor(161, 136, 127), false), QStringLiteral("Cho"), BandLeft + 5, 275);
    // Comes last, once the page holds all its objects and their scripts.
    s.SetSceneReady(true);
    return scene;
}

} // namespace pimoli::demo
