// The put-in-order exercise of the lists page: the things a child does in the morning, shuffled,
// to be put back in order by tapping (tap a row, tap it again to pick it up, tap where it goes),
// and a tick that checks the order.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "exercises/objects/ArrangerObj.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/LabelObj.h"
#include "scene/Scene.h"


namespace pimoli::demo {

namespace {

// The arranger and its notes right of the word list, the tick right of them, all in the band.
constexpr int OrderLeft = BandLeft + 380, OrderWidth = 520;

TXQObjLabel* AddNote(TXQScene& Page, const QString& Name, const QString& Text, float Y)
{
    TXQObjLabel* note = AddInstruction(Page, Text, int(Y));
    note->SetObjName(Name);
    note->SetSize(OrderWidth, 44);
    note->SetPosition(OrderLeft, Y);
    return note;
}

} // namespace

QString MorningSteps() { return QStringLiteral("Thức dậy\r\nĐánh răng\r\nĂn sáng\r\nĐi học"); }

QString CheckOrderMacro()
{
    return ScoreMacro({QStringLiteral("Order")}, QStringLiteral("OrderNote"), QStringLiteral("Giỏi quá! Bé xếp đúng hết rồi!"),
                      QStringLiteral("Chưa đúng rồi, bé xếp lại nhé!"));
}

void AddArrangerExercise(TXQScene& Page)
{
    // The order is made by taps, not by dragging: the title says how.
    TXQObjLabel* title = AddNote(Page, QStringLiteral("OrderTitle"),
                                 QStringLiteral("Xếp các việc buổi sáng theo thứ tự: chạm một việc hai lần để nhấc lên, rồi chạm vào chỗ đặt nhé!"),
                                 140);
    title->SetSize(OrderWidth, 60);

    auto owned = std::make_unique<TXQObjArranger>();
    TXQObjArranger* order = owned.get();
    order->SetObjName(QStringLiteral("Order"));
    order->SetParent(&Page);
    Page.AddObject(std::move(owned));
    order->SetPosition(OrderLeft, 204);
    order->SetSize(OrderWidth, 232);
    order->SetFontName(QStringLiteral("DejaVu Sans"));
    order->SetFontSize(22);
    order->SetFontColor(0x00402A1E);
    order->ArrangerModel()->SetMinimumHeight(56);
    order->ArrangerModel()->SetIndent(56);
    order->SetDataText(MorningSteps()); // shuffled as it loads

    AddNote(Page, QStringLiteral("OrderNote"), QStringLiteral(" "), 444);
    OnTap(PlacePicture(Page, PaintCheckButton(90), QStringLiteral("CheckOrder"), OrderLeft + OrderWidth + 10, 276), CheckOrderMacro());
}

} // namespace pimoli::demo
