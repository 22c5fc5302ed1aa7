// The character page of the demo: a child walks to and fro across a meadow, turning round at
// each end of the walk, and waves when tapped; a picture on the menu opens the page. The child is
// the character file that the demo build writes beside the page (CharacterFrames.cpp).
#include "CharacterFrames.h"
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "objects/motion/Character.h"
#include "objects/motion/DibChar.h"
#include "objects/widgets/DrawObj.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace pimoli::demo {

namespace {

// Where the walk turns: the walk to the right stops at WalkRight, the one to the left at WalkLeft.
constexpr int WalkLeft = 250, WalkRight = 950, KidTop = 300;

std::unique_ptr<TDibObject> PaintMeadow()
{
    return PaintPicture(SceneWidth, 120, [](QPainter& p) {
        QLinearGradient grass(0, 0, 0, 120);
        grass.setColorAt(0, QColor(139, 195, 74));
        grass.setColorAt(1, QColor(85, 139, 47));
        p.setPen(Qt::NoPen);
        p.setBrush(grass);
        QPainterPath hill;
        hill.moveTo(0, 30);
        hill.cubicTo(300, 0, 600, 40, 900, 15);
        hill.cubicTo(1100, 0, 1200, 20, SceneWidth, 10);
        hill.lineTo(SceneWidth, 120);
        hill.lineTo(0, 120);
        hill.closeSubpath();
        p.drawPath(hill);
        for (int x = 40; x < SceneWidth; x += 110) {
            p.setBrush(QColor(255, 235, 59));
            p.drawEllipse(QPointF(x, 60 + (x % 3) * 15), 7, 7);
        }
    });
}

std::unique_ptr<TDibObject> PaintKidDoor()
{
    return PaintPicture(130, 160, [](QPainter& p) {
        p.setPen(QPen(QColor(0, 105, 92), 4));
        p.setBrush(QColor(178, 223, 219));
        p.drawRoundedRect(QRectF(4, 4, 122, 152), 20, 20);
        p.setPen(QPen(QColor(90, 50, 30), 3));
        p.setBrush(QColor(255, 204, 153));
        p.drawEllipse(QPointF(65, 70), 38, 38);
        p.setBrush(QColor(90, 50, 30));
        p.drawEllipse(QPointF(52, 64), 4, 4);
        p.drawEllipse(QPointF(78, 64), 4, 4);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(48, 72, 34, 18), 200 * 16, 140 * 16);
        QPainterPath caption;
        caption.addText(0, 0, DemoFont(24), QStringLiteral("Bạn nhỏ"));
        caption.translate(QPointF(65, 140) - caption.boundingRect().center());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 105, 92));
        p.drawPath(caption);
    });
}

// Each walk that reaches its end turns round and walks back.
QString TurnMacro()
{
    return QStringLiteral("If Kid.Boundary > %1\r\n"
                          "  Kid.Boundary := %2\r\n"
                          "  Kid.Pose := \"GoLeft\"\r\n"
                          "Else\r\n"
                          "  Kid.Boundary := %3\r\n"
                          "  Kid.Pose := \"GoRight\"\r\n"
                          "EndIf")
        .arg((WalkLeft + WalkRight) / 2)
        .arg(WalkLeft)
        .arg(WalkRight);
}

// When the wave has ended the walk goes on the way it went.
QString WalkOnMacro()
{
    return QStringLiteral("If Kid.Boundary > %1\r\n"
                          "  Kid.Pose := \"GoRight\"\r\n"
                          "Else\r\n"
                          "  Kid.Pose := \"GoLeft\"\r\n"
                          "EndIf")
        .arg((WalkLeft + WalkRight) / 2);
}

} // namespace

QString OpenCharacterMacro() { return QStringLiteral("LoadScene \"Character\""); }

void AddCharacterDoor(TXQScene& Scene)
{
    OnTap(PlacePicture(Scene, PaintKidDoor(), QStringLiteral("CharacterDoor"), 0, 0), OpenCharacterMacro());
}

void BuildCharacterPage(TXQScene& Scene)
{
    PlacePicture(Scene, PaintMeadow(), QStringLiteral("Meadow"), 0, KidTop + 120);
    auto kid = std::make_unique<TXQObjCharacter>();
    TXQObjCharacter* k = kid.get();
    k->SetObjName(QStringLiteral("Kid"));
    Scene.AddObject(std::move(kid));
    k->SetPosition(float(WalkLeft), float(KidTop));
    k->SetPropText(QStringLiteral("Path"), QString::fromLatin1(KidFileName));
    k->SetPropText(QStringLiteral("Pose"), QStringLiteral("GoRight"));
    k->SetBoundary(WalkRight);
    k->SetEnableHotRegions(true);
    k->AddHotRegion(QRect(0, 0, 120, 180), QStringLiteral("Kid.Pose := \"Wave\""));
    k->macroOnUser = ParseMacroText(TurnMacro()); // shown as OnStop: the walk reached its boundary
    k->macroOnEnd = ParseMacroText(WalkOnMacro());
}

bool WriteCharacterData(const QString& DataFolder, QString& Error)
{
    const QString name = QDir(DataFolder).filePath(QString::fromLatin1(KidFileName));
    const QByteArray bytes = KidCharacterBytes(180, CharVersion2);
    QFile out(name);
    if (!bytes.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) return true;
    Error = QStringLiteral("cannot write %1").arg(name);
    return false;
}

} // namespace pimoli::demo
