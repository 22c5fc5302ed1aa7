// The put-in-order exercise of the lists page: the things a child does in the morning, shuffled,
// to be put back in order by tapping (tap a row, tap it again to pick it up, tap where it goes),
// and a tick that checks the order.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "exercises/objects/ArrangerObj.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/LabelObj.h"
#include "scene/Scene.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace pimoli::demo {

namespace {

std::unique_ptr<TDibObject> PaintTick(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        const double s = Size / 100.0;
        p.scale(s, s);
        QRadialGradient shade(QPointF(38, 34), 60);
        shade.setColorAt(0, QColor(200, 230, 201));
        shade.setColorAt(1, QColor(67, 160, 71));
        p.setPen(QPen(QColor(27, 94, 32), 3));
        p.setBrush(shade);
        p.drawEllipse(QRectF(6, 6, 88, 88));
        QPainterPath tick;
        tick.moveTo(28, 52);
        tick.lineTo(44, 68);
        tick.lineTo(74, 34);
        p.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    });
}

TXQObjLabel* AddNote(TXQScene& Page, const QString& Name, const QString& Text, float Y)
{
    TXQObjLabel* note = AddInstruction(Page, Text, int(Y));
    note->SetObjName(Name);
    note->SetSize(540, 44);
    note->SetPosition(580, Y);
    return note;
}

} // namespace

QString MorningSteps() { return QStringLiteral("Thức dậy\r\nĐánh răng\r\nĂn sáng\r\nĐi học"); }

QString CheckOrderMacro()
{
    return QStringLiteral("Order.Status := \"Done\"\n"
                          "If Order.ResultMark = 1\n"
                          "OrderNote.Text := \"Giỏi quá! Bé xếp đúng hết rồi!\"\n"
                          "Else\n"
                          "OrderNote.Text := \"Chưa đúng rồi, bé xếp lại nhé!\"\n"
                          "Order.Status := \"Redo\"\n"
                          "EndIf");
}

void AddArrangerExercise(TXQScene& Page)
{
    AddNote(Page, QStringLiteral("OrderTitle"), QStringLiteral("Xếp các việc buổi sáng theo thứ tự nhé!"), 150);

    auto owned = std::make_unique<TXQObjArranger>();
    TXQObjArranger* order = owned.get();
    order->SetObjName(QStringLiteral("Order"));
    order->SetParent(&Page);
    Page.AddObject(std::move(owned));
    order->SetPosition(580, 204);
    order->SetSize(540, 232);
    order->SetFontName(QStringLiteral("DejaVu Sans"));
    order->SetFontSize(22);
    order->SetFontColor(0x00402A1E);
    order->ArrangerModel()->SetMinimumHeight(56);
    order->ArrangerModel()->SetIndent(56);
    order->SetDataText(MorningSteps()); // shuffled as it loads

    AddNote(Page, QStringLiteral("OrderNote"), QStringLiteral(" "), 444);
    OnTap(PlacePicture(Page, PaintTick(90), QStringLiteral("CheckOrder"), 1140, 276), CheckOrderMacro());
}

} // namespace pimoli::demo
