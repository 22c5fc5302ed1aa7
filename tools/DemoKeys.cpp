// The keys page of the demo: a key pad on the screen moves a ball with the scene's arrow-key
// macros, and its wide key steps through the tokens that a string list makes of "3 + 4 = 7",
// telling numbers from signs by each token's kind.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/KeyControl.h"
#include "objects/widgets/StringList.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace pimoli::demo {

namespace {

// Where things stand on the page.
constexpr int PadLeft = BandLeft + 5, PadTop = 200;
// The pad is 330 pixels wide, so 345 leaves a gap of 15 before the field; the tiles keep the same
// gap after it.
constexpr int FieldLeft = PadLeft + 345, FieldTop = 130, FieldW = 300, FieldH = 380, BallSize = 80;
constexpr int TileLeft = FieldLeft + FieldW + 15, TileTop = 200, TileSize = 60, TileStep = 66, PointerTop = TileTop + TileSize + 6;
// Centres a badge under the tiles: five tiles span 4 * 66 + 60 = 324, so a 300 pixel badge starts
// 12 to the right of TileLeft. The 4 and the 300 repeat the tile count less one and PaintBadge's
// width, and must change with them.
constexpr int BadgeLeft = TileLeft + (4 * TileStep + TileSize - 300) / 2;
constexpr const char* ExpressionText = "3 + 4 = 7";
// These must match, in number and order, the tokens the string list makes of ExpressionText, since
// the pointer uses the list's index as a tile number.
constexpr const char* Tokens[] = {"3", "+", "4", "=", "7"};

// The pad's keys, in region order: the rectangle in pad pixels, the scene key, the caption.
struct TPadKey {
    QRect Rect;
    // The scene's key macros are stored from zero, so key k runs entry k - 1: Left is 1 and uses
    // macroDownKeys[0], Space is 5 and uses macroUpKeys[4].
    int Key;
};
// The same table paints the pad and sets its touch regions, so a changed rectangle moves both
// together. Rectangles must stay inside the 330 by 230 picture.
const TPadKey PadKeys[] = {
    {QRect(115, 0, 100, 75), 3},     // Up
    {QRect(10, 80, 100, 75), 1},     // Left
    {QRect(115, 80, 100, 75), 4},    // Down
    {QRect(220, 80, 100, 75), 2},    // Right
    {QRect(10, 165, 310, 60), 5},    // Space: the next token
};

// The tip lies 22 pixels from the centre and the base 15.4 on the other side. As y grows
// downwards, Up has the negative tip. Down is the default case, so a further direction needs a
// case of its own.
void Arrow(QPainter& p, const QRectF& r, int Key)
{
    const QPointF c = r.center();
    const double s = 22;
    QPolygonF tri;
    switch (Key) {
    case 1: tri << c + QPointF(-s, 0) << c + QPointF(s * 0.7, -s) << c + QPointF(s * 0.7, s); break;
    case 2: tri << c + QPointF(s, 0) << c + QPointF(-s * 0.7, -s) << c + QPointF(-s * 0.7, s); break;
    case 3: tri << c + QPointF(0, -s) << c + QPointF(-s, s * 0.7) << c + QPointF(s, s * 0.7); break;
    default: tri << c + QPointF(0, s) << c + QPointF(-s, -s * 0.7) << c + QPointF(s, -s * 0.7); break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(tri);
}

std::unique_ptr<TDibObject> PaintPad()
{
    return PaintPicture(330, 230, [](QPainter& p) {
        for (const TPadKey& k : PadKeys) {
            // The inset keeps the 3 pixel outline within the key's touch region.
            const QRectF r = QRectF(k.Rect).adjusted(2, 2, -2, -2);
            p.setPen(QPen(QColor(13, 71, 161), 3));
            p.setBrush(k.Key == 5 ? QColor(255, 112, 67) : QColor(66, 165, 245));
            p.drawRoundedRect(r, 16, 16);
            if (k.Key == 5) {
                p.setFont(DemoFont(34));
                p.setPen(Qt::white);
                p.drawText(r, Qt::AlignCenter, QStringLiteral("Tiếp"));
            } else {
                Arrow(p, r, k.Key);
            }
        }
    });
}

std::unique_ptr<TDibObject> PaintField()
{
    return PaintPicture(FieldW, FieldH, [](QPainter& p) {
        p.setPen(QPen(QColor(46, 125, 50), 4));
        p.setBrush(QColor(200, 230, 201));
        p.drawRoundedRect(QRectF(2, 2, FieldW - 4, FieldH - 4), 24, 24);
    });
}

std::unique_ptr<TDibObject> PaintBall()
{
    return PaintPicture(BallSize, BallSize, [](QPainter& p) {
        // The light spot sits up and left of the ball's centre at 40, 40, which gives the ball its
        // round look.
        QRadialGradient g(QPointF(28, 26), 50);
        g.setColorAt(0, QColor(255, 241, 118));
        g.setColorAt(1, QColor(239, 108, 0));
        p.setPen(QPen(QColor(191, 54, 12), 3));
        p.setBrush(g);
        p.drawEllipse(QRectF(3, 3, BallSize - 6, BallSize - 6));
    });
}

std::unique_ptr<TDibObject> PaintTile(const QString& Text)
{
    return PaintPicture(TileSize, TileSize, [Text](QPainter& p) {
        p.setPen(QPen(QColor(106, 27, 154), 3));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(2, 2, TileSize - 4, TileSize - 4), 12, 12);
        p.setFont(DemoFont(38));
        p.setPen(QColor(74, 20, 140));
        p.drawText(QRectF(0, 0, TileSize, TileSize), Qt::AlignCenter, Text);
    });
}

std::unique_ptr<TDibObject> PaintPointer()
{
    // The picture is as wide as a tile with the tip in its middle, so giving it a tile's x centres
    // it under that tile.
    return PaintPicture(TileSize, 30, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 112, 67));
        p.drawPolygon(QPolygonF({QPointF(TileSize / 2.0, 2), QPointF(TileSize / 2.0 - 20, 28),
                                 QPointF(TileSize / 2.0 + 20, 28)}));
    });
}

// The kind of the pointed token, in words.
std::unique_ptr<TDibObject> PaintBadge(const QString& Text, const QColor& Colour)
{
    return PaintPicture(300, 90, [Text, Colour](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Colour);
        p.drawRoundedRect(QRectF(2, 2, 296, 86), 40, 40);
        p.setFont(DemoFont(44));
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 300, 90), Qt::AlignCenter, Text);
    });
}

// The menu's card: a small key pad under the page's name.
std::unique_ptr<TDibObject> PaintDoor()
{
    return PaintMenuCard(QColor(121, 134, 203), QColor(57, 73, 171), [](QPainter& p, const QRectF& card) {
        p.setFont(DemoFont(30));
        p.setPen(Qt::white);
        p.drawText(QRectF(card.left(), 24, card.width(), 80), Qt::AlignCenter, QStringLiteral("Phím"));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (const QRectF& r : {QRectF(57, 112, 36, 30), QRectF(17, 146, 36, 30), QRectF(57, 146, 36, 30),
                                QRectF(97, 146, 36, 30), QRectF(17, 180, 116, 24)})
            p.drawRoundedRect(r, 6, 6);
    });
}

// The Space key's release: the next token (round to the first), the pointer under it and the
// badge of its kind (2 a number, 3 a fraction; the others are signs).
QString NextTokenMacro()
{
    // The wrap comes first because the pointer and the kind test both use the new index. With five
    // tokens, index 4 becomes 5, then 0, and the pointer returns to TileLeft; index 1 puts it at
    // TileLeft + 66. Each branch sets both badges, so just one shows whatever was visible before.
    return QStringLiteral("Words.ItemIndex := Words.ItemIndex + 1\n"
                          "If Words.ItemIndex >= Words.Count\n"
                          "Words.ItemIndex := 0\n"
                          "EndIf\n"
                          "Pointer.XPos := %1 + Words.ItemIndex * %2\n"
                          "If ITEMDATA(Words, Words.ItemIndex) = 2\n"
                          "Show KindNumber\n"
                          "Hide KindSign\n"
                          "Else\n"
                          "Hide KindNumber\n"
                          "Show KindSign\n"
                          "EndIf")
        .arg(TileLeft)
        .arg(TileStep);
}

// A held arrow key moves the ball one step a frame, inside the field.
QString MoveBallMacro(const char* Axis, int Delta, int Limit)
{
    // The sign of Delta picks the comparison: a negative step runs while the position is above
    // Limit, a positive one while it is below. The test comes before the step, so the ball can
    // pass Limit by less than one step, and Limit must leave room for that.
    return QStringLiteral("If Ball.%1 %2 %3\nBall.%1 := Ball.%1 + %4\nEndIf")
        .arg(QString::fromLatin1(Axis), Delta < 0 ? QStringLiteral(">") : QStringLiteral("<"))
        .arg(Limit)
        .arg(Delta);
}

} // namespace

QString OpenKeysMacro() { return QStringLiteral("LoadScene \"Keys\""); }

void AddKeysDoor(TXQScene& Menu) { OnTap(PlacePicture(Menu, PaintDoor(), QStringLiteral("KeysDoor"), 0, 0), OpenKeysMacro()); }

// The macros reach the objects by name, so Ball, Words, Pointer, KindNumber and KindSign must keep
// the names set here.
void BuildKeysPage(TXQScene& Scene)
{
    PlacePicture(Scene, PaintField(), QStringLiteral("Field"), FieldLeft, FieldTop);
    PlacePicture(Scene, PaintBall(), QStringLiteral("Ball"), FieldLeft + (FieldW - BallSize) / 2,
                 FieldTop + (FieldH - BallSize) / 2);

    auto pad = std::make_unique<TXQObjKeyControl>();
    TXQObjKeyControl* keys = pad.get();
    keys->SetObjName(QStringLiteral("Pad"));
    // The picture's index is stored as the ID first, then used again to attach the picture once
    // the scene holds the object.
    keys->SetID(int16_t(Scene.AddDib(PaintPad(), QStringLiteral("pad"))));
    Scene.AddObject(std::move(pad));
    Scene.AssignDibToObject(keys, keys->ID());
    keys->SetPosition(float(PadLeft), float(PadTop));
    for (const TPadKey& k : PadKeys) keys->AddRegion(k.Rect, k.Key);

    // The margin equals the step to absorb the overshoot. The ball starts 110 from the field's
    // left: going left it reaches 8, still above 6, and stops at 2; going right it passes 212,
    // below the limit of 214, and stops at 218, short of the edge at 220.
    const int low = 6, step = 6;
    const int right = FieldW - BallSize - low, bottom = FieldH - BallSize - low;
    Scene.macroDownKeys[0] = ParseMacroText(MoveBallMacro("XPos", -step, FieldLeft + low));
    Scene.macroDownKeys[1] = ParseMacroText(MoveBallMacro("XPos", step, FieldLeft + right));
    Scene.macroDownKeys[2] = ParseMacroText(MoveBallMacro("YPos", -step, FieldTop + low));
    Scene.macroDownKeys[3] = ParseMacroText(MoveBallMacro("YPos", step, FieldTop + bottom));
    // The token step hangs on the release, so holding the key does not race through the tokens as
    // a held arrow moves the ball.
    Scene.macroUpKeys[4] = ParseMacroText(NextTokenMacro());

    // The tokens of the expression, a tile each, and the string list that reads them.
    int x = TileLeft;
    for (const char* t : Tokens) {
        // The tile's number comes from its x: the third stands at TileLeft + 132, and 132 / 66 + 1
        // gives Tile3.
        PlacePicture(Scene, PaintTile(QString::fromLatin1(t)), QStringLiteral("Tile%1").arg((x - TileLeft) / TileStep + 1),
                     x, TileTop);
        x += TileStep;
    }
    // Pointer and badges start in the state for index 0, the number 3, because the start macro
    // sets the index without touching them.
    PlacePicture(Scene, PaintPointer(), QStringLiteral("Pointer"), TileLeft, PointerTop);
    PlacePicture(Scene, PaintBadge(QStringLiteral("Số"), QColor(67, 160, 71)), QStringLiteral("KindNumber"), BadgeLeft, 360);
    PlacePicture(Scene, PaintBadge(QStringLiteral("Dấu"), QColor(229, 57, 53)), QStringLiteral("KindSign"), BadgeLeft, 360)
        ->SetVisible(false);
    auto words = std::make_unique<TXQStringList>();
    words->SetObjName(QStringLiteral("Words"));
    Scene.AddObject(std::move(words));
    // The expression is set before the index, so that the index refers to its tokens. The text
    // goes between double quotes in the macro, so it must not contain one.
    Scene.macroOnInit = ParseMacroText(
        QStringLiteral("Words.Expression := \"%1\"\nWords.ItemIndex := 0").arg(QString::fromLatin1(ExpressionText)));
}

} // namespace pimoli::demo
