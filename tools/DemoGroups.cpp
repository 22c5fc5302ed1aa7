// The groups page of the demo: a scroll box of fruit cards that the child drags, flicks or wheels
// until a card rests in the middle, with a painted scroll bar under it; and a house grouped from
// three pictures that a button walks along the street as one.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/Groups.h"
#include "objects/widgets/Scrollbar.h"
#include "objects/widgets/Scrollbox.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace pimoli::demo {

namespace {

// The box keeps 5 pixels free of the band on each side, hence the 10 taken off its width. It ends
// at y 335, and its 190 pixels of height leave 30 spare around a 160 pixel card.
constexpr int BoxLeft = BandLeft + 5, BoxTop = 145, BoxWidth = BandRight - BandLeft - 10, BoxHeight = 190;
constexpr int CardSize = 160;
// The walk macro compares StreetEnd with the group's left position, so the 240 pixel wide house
// may reach 240 pixels further right than this.
constexpr int HouseLeft = 200, HouseTop = 380, StreetEnd = 900;

// Name is UTF-8 and must be read with fromUtf8. It serves as the card's caption and as the object
// name of that card. Colour is 0xAARRGGBB, and QColor built from it ignores the alpha byte.
struct TFruit {
    const char* Name;
    QRgb Colour;
};
// The cards enter the strip in this order, and the menu door paints its three dots from the first
// three entries, so keep at least three.
constexpr TFruit Fruits[] = {
    {"Táo", 0xFFE53935}, {"Cam", 0xFFFB8C00}, {"Chuối", 0xFFFDD835}, {"Nho", 0xFF8E24AA},
    {"Dưa", 0xFF43A047}, {"Lê", 0xFFC0CA33}, {"Mận", 0xFFD81B60}, {"Dứa", 0xFFFFB300},
};

// The painter refers to F instead of copying it, so F must live until the painting is done; the
// entries of the static table do.
std::unique_ptr<TDibObject> PaintCard(const TFruit& F)
{
    return PaintPicture(CardSize, CardSize, [&F](QPainter& p) {
        const QRectF card(4, 4, CardSize - 8, CardSize - 8);
        p.setPen(QPen(QColor(255, 255, 255), 4));
        p.setBrush(QColor(255, 253, 231));
        p.drawRoundedRect(card, 22, 22);
        p.setPen(QPen(QColor(F.Colour).darker(140), 3));
        p.setBrush(QColor(F.Colour));
        // The circle covers y 24 to 100. The stalk starts at y 26, just inside it, and the
        // caption's box begins at 104, clear of the fruit.
        p.drawEllipse(QPointF(CardSize / 2.0, 62), 38, 38);
        p.setPen(QPen(QColor(56, 142, 60), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(CardSize / 2.0, 26), QPointF(CardSize / 2.0 + 10, 14));
        p.setFont(DemoFont(30));
        p.setPen(QColor(62, 39, 35));
        p.drawText(QRectF(0, 104, CardSize, 44), Qt::AlignCenter, QString::fromUtf8(F.Name));
    });
}

std::unique_ptr<TDibObject> PaintRoof()
{
    return PaintPicture(240, 100, [](QPainter& p) {
        p.setPen(QPen(QColor(121, 30, 30), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(211, 47, 47));
        p.drawPolygon(QPolygonF({QPointF(6, 94), QPointF(120, 6), QPointF(234, 94)}));
    });
}

std::unique_ptr<TDibObject> PaintWall()
{
    return PaintPicture(200, 120, [](QPainter& p) {
        p.setPen(QPen(QColor(141, 110, 99), 4));
        p.setBrush(QColor(255, 224, 178));
        p.drawRect(QRectF(2, 2, 196, 116));
        // The windows cover x 20 to 70 and 130 to 180, leaving the middle 60 pixels for the 50
        // pixel door.
        p.setBrush(QColor(179, 229, 252));
        p.drawRect(QRectF(20, 24, 50, 40));
        p.drawRect(QRectF(130, 24, 50, 40));
    });
}

std::unique_ptr<TDibObject> PaintHouseDoor()
{
    return PaintPicture(50, 80, [](QPainter& p) {
        p.setPen(QPen(QColor(78, 52, 46), 3));
        p.setBrush(QColor(121, 85, 72));
        p.drawRoundedRect(QRectF(2, 2, 46, 76), 8, 8);
        p.setBrush(QColor(255, 213, 79));
        p.drawEllipse(QPointF(38, 44), 4, 4);
    });
}

std::unique_ptr<TDibObject> PaintWalkButton()
{
    return PaintPicture(200, 110, [](QPainter& p) {
        const QRectF r(5, 5, 190, 96);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(129, 199, 132));
        g.setColorAt(1, QColor(46, 125, 50));
        p.setBrush(g);
        p.setPen(QPen(Qt::white, 5));
        p.drawRoundedRect(r, 28, 28);
        p.setFont(DemoFont(40));
        p.drawText(r, Qt::AlignCenter, QStringLiteral("Đi nào!"));
    });
}

std::unique_ptr<TDibObject> PaintGroupsDoor()
{
    return PaintDoorCard(QColor(255, 183, 77), QColor(230, 81, 0), QStringLiteral("Trái\ncây"), [](QPainter& p) {
        for (int i = 0; i < 3; ++i) {
            p.setPen(QPen(Qt::white, 3));
            p.setBrush(QColor(Fruits[i].Colour));
            p.drawEllipse(QPointF(40 + 35 * i, 170), 15, 15);
        }
    });
}

// A picture of the scene's table, made for a container: its parent is the scene, it is not in
// the scene's list.
TXQObjDraw* MakeChild(TXQScene& Scene, std::unique_ptr<TDibObject> Dib, const QString& Name, float X, float Y)
{
    // The lower-cased name labels the picture, and its index becomes the object's ID, narrowed to
    // 16 bits. Nothing here keeps the new object, so the caller must hand the returned pointer to
    // a container.
    const int pic = Scene.AddDib(std::move(Dib), Name.toLower());
    auto* obj = new TXQObjDraw;
    obj->SetObjName(Name);
    obj->SetParent(&Scene);
    obj->SetID(int16_t(pic));
    Scene.AssignDibToObject(obj, pic);
    obj->SetPosition(X, Y);
    return obj;
}

} // namespace

QString OpenGroupsMacro() { return QStringLiteral("LoadScene \"Groups\""); }

// Each tap adds 70 and only then tests the end. From 200, ten taps reach exactly 900, which is not
// greater than StreetEnd, so the house stays there; the eleventh makes 970 and sends it back to
// 200.
QString WalkHouseMacro()
{
    return QStringLiteral("House.XPos := House.XPos + 70\n"
                          "If House.XPos > %1\n"
                          "House.XPos := %2\n"
                          "EndIf")
        .arg(StreetEnd)
        .arg(HouseLeft);
}

void AddGroupsDoor(TXQScene& Scene)
{
    OnTap(PlacePicture(Scene, PaintGroupsDoor(), QStringLiteral("GroupsDoor"), 0, 0), OpenGroupsMacro());
}

void BuildGroupsPage(TXQScene& Scene)
{
    // The strip of cards, and the bar it sets under itself when play starts.
    auto bar = std::make_unique<TXQObjScrollbar>();
    bar->SetObjName(QStringLiteral("FruitBar"));
    bar->SetParent(&Scene);
    bar->SetColor(0xC8E6C9);
    bar->SetBoxColor(0x2E7D32);
    bar->SetHeight(14);
    Scene.AddObject(std::move(bar));

    auto box = std::make_unique<TXQObjScrollbox>();
    // The plain pointer is taken before the move because the unique_ptr is empty afterwards, while
    // the strip is still to be set up.
    TXQObjScrollbox* strip = box.get();
    strip->SetObjName(QStringLiteral("Fruits"));
    strip->SetParent(&Scene);
    Scene.AddObject(std::move(box));
    strip->SetPosition(float(BoxLeft), float(BoxTop));
    strip->SetSize(BoxWidth, BoxHeight);
    strip->SetSpacing(24);
    // The strip finds its bar by name, so this text must equal the name given to the bar above.
    strip->SetPropText(QStringLiteral("Scrollbar"), QStringLiteral("FruitBar"));
    for (const TFruit& f : Fruits)
        strip->AddObject(MakeChild(Scene, PaintCard(f), QString::fromUtf8(f.Name), 0, 0));
    // The cards were made at 0, 0 and get their places here, so this call must follow the loop and
    // the size and spacing settings.
    strip->ArrangeItems();

    // The house: roof, wall and door in one group.
    auto house = std::make_unique<TXQObjGroup>();
    TXQObjGroup* h = house.get();
    h->SetObjName(QStringLiteral("House"));
    h->SetParent(&Scene);
    Scene.AddObject(std::move(house));
    // The parts take scene positions that fit together: the roof's outline ends at 96, where the
    // wall starts, and wall and door both end 216 below HouseTop. The door covers x 75 to 125 of
    // the wall, between the windows.
    h->AddObject(MakeChild(Scene, PaintRoof(), QStringLiteral("Roof"), HouseLeft, HouseTop));
    h->AddObject(MakeChild(Scene, PaintWall(), QStringLiteral("Wall"), HouseLeft + 20, HouseTop + 96));
    h->AddObject(MakeChild(Scene, PaintHouseDoor(), QStringLiteral("HouseDoor"), HouseLeft + 95, HouseTop + 136));

    OnTap(PlacePicture(Scene, PaintWalkButton(), QStringLiteral("Walk"), BandRight - 205, 440), WalkHouseMacro());
}

} // namespace pimoli::demo
