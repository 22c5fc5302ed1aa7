// The download corner of the demo: tapping a cloud asks a downloader object for a song text from a
// local address; nothing serves it, so the note beside the cloud says, softly, to try later.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "objects/widgets/Downloader.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/LabelObj.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QPainter>
#include <QPainterPath>

namespace pimoli::demo {

namespace {

constexpr int CloudLeft = 470, CloudTop = 160, CloudW = 130, CloudH = 96;
constexpr int NoteLeft = CloudLeft + CloudW + 12, NoteTop = CloudTop + 20, NoteW = 330, NoteH = 56;

// A cloud with a down arrow: the download button.
std::unique_ptr<TDibObject> PaintCloud()
{
    return PaintPicture(CloudW, CloudH, [](QPainter& p) {
        QPainterPath cloud;
        cloud.setFillRule(Qt::WindingFill); // overlapping puffs make one outline
        cloud.addEllipse(QRectF(8, 30, 56, 46));
        cloud.addEllipse(QRectF(36, 8, 60, 58));
        cloud.addEllipse(QRectF(72, 28, 50, 48));
        cloud.addRoundedRect(QRectF(22, 48, 86, 30), 14, 14);
        p.setPen(QPen(QColor(30, 136, 229), 4));
        p.setBrush(Qt::white);
        p.drawPath(cloud.simplified());
        QPolygonF arrow;
        arrow << QPointF(57, 34) << QPointF(73, 34) << QPointF(73, 58) << QPointF(84, 58) << QPointF(65, 88)
              << QPointF(46, 58) << QPointF(57, 58);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 136, 229));
        p.drawPolygon(arrow);
    });
}

} // namespace

QString DownloadTapMacro()
{
    return QStringLiteral("Note.Text := \"Đang tải bài hát...\"\n"
                          "Fetcher.Active := 0\n"
                          "Fetcher.Active := 1");
}

QString DownloadEndMacro()
{
    return QStringLiteral("If THIS.Success\n"
                          "Note.Text := \"Đã tải xong bài hát!\"\n"
                          "Else\n"
                          "Note.Text := \"Chưa tải được bài hát. Con thử lại sau nhé!\"\n"
                          "EndIf");
}

void AddDownloadCorner(TXQScene& Scene)
{
    OnTap(PlacePicture(Scene, PaintCloud(), QStringLiteral("Cloud"), CloudLeft, CloudTop), DownloadTapMacro());

    TXQObjLabel* note = AddInstruction(Scene, QStringLiteral("Chạm đám mây để tải bài hát."), NoteTop);
    note->SetObjName(QStringLiteral("Note"));
    note->SetSize(NoteW, NoteH);
    note->SetPosition(float(NoteLeft), float(NoteTop));

    auto owned = std::make_unique<TXQObjDownloader>();
    TXQObjDownloader* fetcher = owned.get();
    fetcher->SetObjName(QStringLiteral("Fetcher"));
    fetcher->SetParent(&Scene);
    Scene.AddObject(std::move(owned));
    // A local address nobody answers: the demo never reaches out to the internet.
    fetcher->SetURL(QString::fromLatin1(DownloadDemoUrl));
    fetcher->macroOnEnd = ParseMacroText(DownloadEndMacro());
}

} // namespace pimoli::demo
