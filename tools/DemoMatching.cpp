// The matching page: a connector that joins Vietnamese words to pictures, and a multi-checker
// table of true-or-false statements. A puzzle piece on the menu opens the page.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "exercises/objects/ConnectorObj.h"
#include "exercises/objects/MultiCheckerObj.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/LabelObj.h"
#include "scene/Scene.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace pimoli::demo {

namespace {

// The white panels behind the connector and the table, side by side in the band.
constexpr QRect LeftPanel(BandLeft + 5, 145, 500, 370);
// It starts 10 pixels after the left panel, whose right edge is at BandLeft + 505. The width takes
// off 520 so that the panel ends at BandRight - 5, the same margin as on the left.
constexpr QRect RightPanel(BandLeft + 515, 145, BandRight - BandLeft - 520, 370);

std::unique_ptr<TDibObject> PaintMeadow()
{
    return PaintPicture(SceneWidth, SceneHeight, [](QPainter& p) {
        QLinearGradient sky(0, 0, 0, SceneHeight);
        sky.setColorAt(0, QColor(179, 229, 252));
        sky.setColorAt(0.75, QColor(220, 237, 200));
        sky.setColorAt(1, QColor(156, 204, 101));
        p.fillRect(QRectF(0, 0, SceneWidth, SceneHeight), sky);
        p.setPen(Qt::NoPen);
        // Shaded pebbles in the grass along the bottom.
        const QColor pebbles[] = {QColor(255, 138, 101), QColor(129, 212, 250), QColor(206, 147, 216),
                                  QColor(255, 241, 118)};
        for (int i = 0; i < 24; ++i) {
            // The remainder of i by 3 staggers the pebbles over three heights, 560, 568 and 576,
            // so that they don't stand in one straight row.
            const QRectF pebble(12 + i * 54, 560 + (i % 3) * 8, 34, 26);
            QRadialGradient shade(pebble.center() - QPointF(6, 5), 20);
            shade.setColorAt(0, Qt::white);
            shade.setColorAt(1, pebbles[i % 4]);
            p.setBrush(shade);
            p.drawEllipse(pebble);
        }
        p.setBrush(QColor(255, 255, 255, 235));
        // These are the same rectangles that BuildMatchingScene places the exercises by, so
        // changing a constant moves the panel and its contents together.
        p.drawRoundedRect(QRectF(LeftPanel), 24, 24);
        p.drawRoundedRect(QRectF(RightPanel), 24, 24);
    });
}

// A Size x Size picture painted in a 100 x 100 frame.
std::unique_ptr<TDibObject> PaintIcon(int Size, const std::function<void(QPainter&)>& Paint)
{
    // Paint is held by reference, so it must be called before PaintIcon returns and not be kept
    // for later.
    return PaintPicture(Size, Size, [Size, &Paint](QPainter& p) {
        p.scale(Size / 100.0, Size / 100.0);
        Paint(p);
    });
}

// The four pictures of the right column.
std::unique_ptr<TDibObject> PaintFish(int Size)
{
    return PaintIcon(Size, [](QPainter& p) {
        p.setPen(QPen(QColor(13, 71, 161), 3));
        p.setBrush(QColor(79, 195, 247));
        QPainterPath tail;
        tail.moveTo(70, 50);
        tail.lineTo(95, 28);
        tail.lineTo(95, 72);
        tail.closeSubpath();
        // The tail goes first. Its point at x = 70 lies under the body, which reaches x = 78 and
        // hides the join.
        p.drawPath(tail);
        p.drawEllipse(QRectF(8, 26, 70, 48));
        p.setBrush(QColor(13, 71, 161));
        p.drawEllipse(QRectF(22, 42, 8, 8));
    });
}

std::unique_ptr<TDibObject> PaintSun(int Size)
{
    return PaintIcon(Size, [](QPainter& p) {
        p.setPen(QPen(QColor(255, 160, 0), 6, Qt::SolidLine, Qt::RoundCap));
        // Eight rays stand 45 degrees apart and run from 32 to 46 units from the centre. The
        // disc's radius is 26, which leaves a gap even with the round line ends. For i = 2 the ray
        // points down, from (50, 82) to (50, 96), because y grows downwards.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(50 + 32 * std::cos(a), 50 + 32 * std::sin(a)),
                       QPointF(50 + 46 * std::cos(a), 50 + 46 * std::sin(a)));
        }
        p.setPen(Qt::NoPen);
        QRadialGradient shade(QPointF(42, 42), 30);
        shade.setColorAt(0, QColor(255, 241, 118));
        shade.setColorAt(1, QColor(255, 193, 7));
        p.setBrush(shade);
        p.drawEllipse(QRectF(24, 24, 52, 52));
    });
}

std::unique_ptr<TDibObject> PaintFlower(int Size)
{
    return PaintIcon(Size, [](QPainter& p) {
        p.setPen(QPen(QColor(56, 142, 60), 5));
        p.drawLine(QPointF(50, 55), QPointF(50, 98));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(236, 64, 122));
        // Six petals of radius 14 have their centres 20 units from (50, 40). Neighbouring centres
        // are also 20 apart, so the petals overlap. They stop 6 units short of the middle, and the
        // yellow disc of radius 12 covers that hole.
        for (int i = 0; i < 6; ++i) {
            const double a = i * M_PI / 3;
            p.drawEllipse(QPointF(50 + 20 * std::cos(a), 40 + 20 * std::sin(a)), 14, 14);
        }
        p.setBrush(QColor(255, 235, 59));
        p.drawEllipse(QPointF(50, 40), 12, 12);
    });
}

std::unique_ptr<TDibObject> PaintBall(int Size)
{
    return PaintIcon(Size, [](QPainter& p) {
        p.setPen(QPen(QColor(66, 66, 66), 3));
        p.setBrush(QColor(244, 67, 54));
        p.drawEllipse(QRectF(10, 10, 80, 80));
        p.setBrush(Qt::white);
        // Qt counts these angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // chord runs from 200 to 340 degrees, which makes the bottom of the ball white.
        p.drawChord(QRectF(10, 10, 80, 80), 200 * 16, 140 * 16);
        p.setBrush(QColor(33, 150, 243));
        p.drawEllipse(QRectF(40, 40, 20, 20));
    });
}

std::unique_ptr<TDibObject> PaintPuzzle(int Size)
{
    return PaintIcon(Size, [](QPainter& p) {
        p.setPen(QPen(QColor(74, 20, 140), 3));
        p.setBrush(QColor(186, 104, 200));
        QPainterPath piece;
        piece.addRoundedRect(QRectF(14, 24, 62, 62), 8, 8);
        piece.addEllipse(QRectF(34, 6, 22, 22));
        piece.addEllipse(QRectF(66, 44, 22, 22));
        // Both knobs overlap the square. Merging the shapes into one outline keeps the pen from
        // drawing the edges that lie inside the piece.
        p.drawPath(piece.simplified());
    });
}

// Creates an exercise of type T, hands it to the scene and returns a plain pointer for further
// setup. The caller must not delete it. Name and parent are set before the scene takes the object
// over.
template <class T> T* AddExercise(TXQScene& Scene, const QString& Name, float X, float Y, int W, int H, int FontSize)
{
    auto owned = std::make_unique<T>();
    T* e = owned.get();
    e->SetObjName(Name);
    e->SetParent(&Scene);
    Scene.AddObject(std::move(owned));
    e->SetPosition(X, Y);
    e->SetSize(W, H);
    e->SetFontName(QStringLiteral("DejaVu Sans"));
    e->SetFontSize(FontSize);
    e->SetFontColor(0x00402A1E);
    return e;
}

} // namespace

QString OpenMatchingMacro() { return QStringLiteral("LoadScene \"Matching\""); }

void AddMatchingEntry(TXQScene& Menu)
{
    OnTap(PlacePicture(Menu, PaintPuzzle(84), QStringLiteral("MatchingCard"), 0, 0), OpenMatchingMacro());
}

QString CheckMatchingMacro()
{
    // The macro finds its objects by name: Connector and Table are scored, and PairsNote takes the
    // message. Those names must match the ones set in BuildMatchingScene. The first message is for
    // a fully right answer, the second for anything less.
    return ScoreMacro({QStringLiteral("Connector"), QStringLiteral("Table")}, QStringLiteral("PairsNote"),
                      QStringLiteral("Giỏi quá! Bé nối và chọn đúng hết!"), QStringLiteral("Chưa đúng hết, bé xem lại nhé!"));
}

std::unique_ptr<TXQScene> BuildMatchingScene(const QByteArray& Greeting)
{
    std::unique_ptr<TXQScene> scene = NewPageScene(Greeting);
    TXQScene& s = *scene;
    PlacePicture(s, PaintMeadow(), QStringLiteral("Background"), 0, 0);
    AddTitleLabel(s, QStringLiteral("Nối và chọn"), QColor(106, 27, 154));
    AddInstruction(s, QStringLiteral("Nối chữ với hình, chọn Đúng hay Sai cho mỗi câu, rồi bấm nút xanh để chấm nhé!"),
                   532);
    AddBackButton(s);

    // The right rows are blanks under the pictures, which stand over them: picture 1 the sun,
    // 2 the ball, 3 the fish, 4 the flower.
    auto* connector = AddExercise<TXQObjConnector>(s, QStringLiteral("Connector"), LeftPanel.left() + 10, LeftPanel.top() + 10,
                                                   LeftPanel.width() - 20, LeftPanel.height() - 20, 30);
    // The connector is 480 pixels wide, so columns of 190 and 110 leave 180 pixels for the space
    // between words and pictures.
    connector->SetFixedLeftWidth(190);
    connector->SetFixedRightWidth(110);
    // The numbers after the backslash give the right-hand row for each word in turn: "Con cá" goes
    // to row 3, the fish, and "Mặt trời" to row 1, the sun. Reordering the pictures below means
    // changing these numbers too. The four rows holding a single space are the blanks that the
    // pictures cover.
    connector->SetDataText(QStringLiteral("Con cá\r\nMặt trời\r\nBông hoa\r\nQuả bóng\\3,1,4,2\r\n \r\n \r\n \r\n "));
    connector->RefreshContent(); // lays the rows out in the page's font, so the pictures can follow
    const TExerciseMatcherModel* m = connector->MatcherModel();
    using Painter = std::unique_ptr<TDibObject> (*)(int);
    const Painter pictures[] = {PaintSun, PaintBall, PaintFish, PaintFlower};
    const char* names[] = {"Sun", "Ball", "Fish", "Flower"};
    // The second limit matches the length of the two arrays. With fewer rows there are simply
    // fewer pictures.
    for (int i = 0; i < m->RightCount() && i < 4; ++i) {
        // The region is measured from the connector's corner, hence the added XPos and YPos. A row
        // 60 pixels high gets a 56-pixel picture, centred across the row with 2 pixels free above
        // and below.
        const QRectF row = m->RightItem(i)->Region;
        const int size = int(row.height()) - 4;
        const int x = int(connector->XPos() + row.center().x()) - size / 2;
        const int y = int(connector->YPos() + row.top()) + 2;
        PlacePicture(s, pictures[i](size), QString::fromLatin1(names[i]), x, y);
    }

    auto* table = AddExercise<TXQObjMultiChecker>(s, QStringLiteral("Table"), RightPanel.left() + 10, RightPanel.top() + 10,
                                                   RightPanel.width() - 20, RightPanel.height() - 90, 18);
    table->SetHeaderFontName(QStringLiteral("DejaVu Sans"));
    table->SetHeaderFontSize(16);
    table->MultiCheckModel()->SetHeaderColor(0x009C276A);
    table->MultiCheckModel()->SetItemDistance(10);
    // The first line holds the headings, parted by tabs. In each later line the digits before the
    // backslash mark the right column: "10" is Đúng and "01" is Sai. The sentence about a green
    // sun therefore starts with "01".
    table->SetDataText(QStringLiteral("Câu\tĐúng\tSai\r\n10\\Con cá sống dưới nước.\r\n01\\Mặt trời màu xanh lá.\r\n"
                                      "10\\Bông hoa có nhiều cánh.\r\n01\\Quả bóng biết hót.\r\n10\\Bé tưới cây mỗi sáng."));

    // The tick under the table scores both exercises and says how it went.
    const int checkTop = RightPanel.bottom() - 72;
    // QRect's bottom() is top + height - 1, here 514, so checkTop is 442 and the 64-pixel button
    // ends at 506, inside the panel.
    OnTap(PlacePicture(s, PaintCheckButton(64), QStringLiteral("CheckPairs"), RightPanel.left() + 14, checkTop),
          CheckMatchingMacro());
    // The note starts as a single space and gets its words from the check macro.
    TXQObjLabel* note = AddInstruction(s, QStringLiteral(" "), checkTop + 10);
    note->SetObjName(QStringLiteral("PairsNote"));
    note->SetSize(RightPanel.width() - 100, 44);
    // The button covers 14 to 78 from the panel's edge, so 88 leaves a gap of 10. With the width
    // set above, the note ends 12 pixels before the panel does.
    note->SetPosition(RightPanel.left() + 88, checkTop + 10);

    s.SetSceneReady(true);
    return scene;
}

} // namespace pimoli::demo
