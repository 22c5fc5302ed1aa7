// The demo's data table: the Math page keeps the number words in a table, and a card beside the
// numbers reads them out of it one by one when tapped.
#include "DemoScenes.h"

#include "objects/widgets/DataTable.h"
#include "objects/widgets/LabelObj.h"
#include "scene/Scene.h"

namespace pimoli::demo {

QString NumberWordsMacro()
{
    return QStringLiteral(
        "%1.Row := IIF(%1.Row >= %1.RowCount, 1, %1.Row + 1)\n"
        "THIS.Text := STR(GETTABLEDATA(%1, \"So\", %1.Row)) + \" là \" + GETTABLEDATA(%1, \"Chu\", %1.Row)")
        .arg(QLatin1String(NumberWordsTable));
}

void AddNumberWords(TXQScene& Scene)
{
    auto owned = std::make_unique<TXQObjDataTable>();
    TXQObjDataTable* table = owned.get();
    table->SetObjName(QString::fromLatin1(NumberWordsTable));
    table->SetParent(&Scene);
    Scene.AddObject(std::move(owned));
    table->SetPropText(QStringLiteral("Data"),
                       QStringLiteral("\\1=0:So\\2=1:Chu\x1B\\1=1\\2=một\x1B\\1=2\\2=hai\x1B\\1=3\\2=ba\x1B"));

    TXQObjLabel* card = AddInstruction(Scene, QStringLiteral("Chạm để đọc số"), 200);
    card->SetObjName(QString::fromLatin1(NumberWordsCard));
    card->SetFontSize(22);
    card->SetSize(210, 96);
    card->SetPosition(BandRight - 215, 200);
    OnTap(card, NumberWordsMacro());
}

} // namespace pimoli::demo
