// The lists page: a list box of Vietnamese words that a child scrolls and taps, with a note that
// says which word was chosen. The right half of the page stays free for a put-in-order exercise.
// A notebook on the menu opens the page.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "exercises/objects/Listbox.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/LabelObj.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace pimoli::demo {

namespace {

// The picture is painted at scene size, so its panel numbers are page coordinates. The left panel
// covers y 140 to 500, and the list box in BuildListsScene, from 152 to 488, has to stay inside
// it.
std::unique_ptr<TDibObject> PaintDesk()
{
    return PaintPicture(SceneWidth, SceneHeight, [](QPainter& p) {
        QLinearGradient wall(0, 0, 0, SceneHeight);
        wall.setColorAt(0, QColor(255, 236, 179));
        wall.setColorAt(1, QColor(255, 204, 128));
        p.fillRect(QRectF(0, 0, SceneWidth, SceneHeight), wall);
        p.setPen(Qt::NoPen);
        // Shaded beads along the bottom edge.
        const QColor beads[] = {QColor(239, 83, 80), QColor(66, 165, 245), QColor(102, 187, 106), QColor(171, 71, 188)};
        for (int i = 0; i < 26; ++i) {
            const QRectF bead(14 + i * 50, 574, 22, 22);
            // The gradient's centre sits 4 pixels up and left of the bead's, which puts the white
            // highlight off-centre. Its radius of 14 is larger than the bead's 11, yet the lower
            // right rim lies further away still and gets the full colour.
            QRadialGradient shade(bead.center() - QPointF(4, 4), 14);
            shade.setColorAt(0, Qt::white);
            shade.setColorAt(1, beads[i % 4]);
            p.setBrush(shade);
            p.drawEllipse(bead);
        }
        p.setBrush(QColor(255, 255, 255, 235));
        p.drawRoundedRect(QRectF(50, 140, 480, 360), 24, 24);
        p.setBrush(QColor(255, 255, 255, 140));
        p.drawRoundedRect(QRectF(560, 140, 690, 360), 24, 24);
    });
}

std::unique_ptr<TDibObject> PaintNotebook(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        // The shapes use a 100 x 100 frame. A Size of 84 gives a factor of 0.84, which shrinks the
        // pen widths along with the shapes.
        const double s = Size / 100.0;
        p.scale(s, s);
        p.setPen(QPen(QColor(69, 90, 100), 3));
        p.setBrush(QColor(129, 212, 250));
        p.drawRoundedRect(QRectF(18, 8, 64, 84), 8, 8);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(28, 18, 46, 64));
        const QColor marks[] = {QColor(239, 83, 80), QColor(255, 202, 40), QColor(102, 187, 106)};
        for (int i = 0; i < 3; ++i) {
            // The pen goes off again on each pass; otherwise the line pen from the pass before
            // would outline the second and third dots.
            p.setPen(Qt::NoPen);
            p.setBrush(marks[i]);
            p.drawEllipse(QRectF(33, 26 + i * 18, 9, 9));
            p.setPen(QPen(QColor(96, 125, 139), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(48, 31 + i * 18), QPointF(68, 31 + i * 18));
        }
    });
}

std::unique_ptr<TDibObject> PaintBalloon(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        const double s = Size / 100.0;
        p.scale(s, s);
        p.setPen(QPen(QColor(121, 85, 72), 2));
        // The string starts at (50, 70), exactly the lowest point of the skin's ellipse, so the
        // two must move together.
        p.drawLine(QPointF(50, 70), QPointF(46, 98));
        QRadialGradient skin(QPointF(40, 26), 46);
        skin.setColorAt(0, QColor(255, 205, 210));
        skin.setColorAt(1, QColor(229, 57, 53));
        p.setPen(Qt::NoPen);
        p.setBrush(skin);
        p.drawEllipse(QRectF(22, 4, 56, 66));
    });
}

} // namespace

QString OpenListsMacro() { return QStringLiteral("LoadScene \"Lists\""); }

// THIS is the list box that runs the macro, and Chosen is the name BuildListsScene gives to the
// note. If THIS.Text is "con gà", the note reads "Bé chọn: con gà".
QString ChosenWordMacro() { return QStringLiteral("Chosen.Text := \"Bé chọn: \" + THIS.Text"); }

void AddListsEntry(TXQScene& Menu)
{
    OnTap(PlacePicture(Menu, PaintNotebook(84), QStringLiteral("ListsCard"), 0, 0), OpenListsMacro());
}

std::unique_ptr<TXQScene> BuildListsScene(const QByteArray& Greeting)
{
    std::unique_ptr<TXQScene> scene = NewPageScene(Greeting);
    TXQScene& s = *scene;
    PlacePicture(s, PaintDesk(), QStringLiteral("Background"), 0, 0);
    AddTitleLabel(s, QStringLiteral("Danh sách"), QColor(0, 121, 107));
    AddInstruction(s, QStringLiteral("Vuốt để xem thêm từ, chạm vào một từ để chọn nhé!"), 536);
    AddBackButton(s);
    PlacePicture(s, PaintNotebook(90), QStringLiteral("Notebook"), 1160, 20);
    OnTap(PlacePicture(s, PaintBalloon(90), QStringLiteral("Balloon"), 1060, 20), GreetingMacro());

    auto owned = std::make_unique<TXQObjListBox>();
    // The plain pointer is taken before the move, because the scene owns the list box afterwards
    // and "owned" is then empty.
    TXQObjListBox* words = owned.get();
    words->SetObjName(QStringLiteral("Words"));
    words->SetParent(&s);
    s.AddObject(std::move(owned));
    words->SetPosition(BandLeft + 5, 152);
    words->SetSize(360, 336);
    words->SetFontName(QStringLiteral("DejaVu Sans"));
    words->SetFontSize(22);
    words->SetFontColor(0x00402A1E);
    // At 48 pixels or more a row, the 336-pixel box shows at most seven full rows, so the fourteen
    // words need scrolling.
    words->ListModel()->SetMinimumHeight(48);
    words->ListModel()->SetIndent(56); // room for the numbers at this size
    words->SetText(QStringLiteral("con mèo\r\ncon chó\r\ncon gà\r\ncon vịt\r\nquả táo\r\nquả chuối\r\n"
                                  "bông hoa\r\nngôi nhà\r\nmặt trời\r\nmặt trăng\r\ncái bàn\r\ncái ghế\r\n"
                                  "quyển sách\r\ncây bút"));
    // Parsing receives the text alone, not the scene, so the label Chosen may be created further
    // down. It has to exist under that name by the time a word is tapped.
    words->macroOnClick = ParseMacroText(ChosenWordMacro());

    // The starting text repeats the prefix in ChosenWordMacro, so a tap seems to change just the
    // word after it. The height of 100 given here is replaced by SetPosition below.
    TXQObjLabel* chosen = AddInstruction(s, QStringLiteral("Bé chọn: "), 100);
    chosen->SetObjName(QStringLiteral("Chosen"));
    chosen->SetSize(360, 40);
    chosen->SetPosition(BandLeft + 5, 494);

    s.SetSceneReady(true);
    return scene;
}

} // namespace pimoli::demo
