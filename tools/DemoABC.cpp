// The ABC page's reader: a speech object with the Vietnamese voice that says the name of the
// letter card a child taps.
#include "DemoScenes.h"

#include "objects/widgets/Speech.h"
#include "scene/Scene.h"

namespace pimoli::demo {

namespace {

// The names of the letters as Vietnamese children learn them.
QString LetterName(const QString& Letter)
{
    if (Letter == u"A") return QStringLiteral("a");
    if (Letter == u"B") return QStringLiteral("bê");
    if (Letter == u"C") return QStringLiteral("xê");
    return Letter.toLower();
}

} // namespace

void AddLetterReader(TXQScene& Scene)
{
    auto reader = std::make_unique<TXQObjSpeech>();
    reader->SetObjName(QString::fromLatin1(LetterReaderName));
    reader->SetPropText(QStringLiteral("Lang"), QStringLiteral("vi"));
    reader->SetParent(&Scene);
    Scene.ObjectList()->Add(std::move(reader));
}

// Deactivating first makes a tap during speech start the new name instead of ending the old one.
QString SpeakLetterMacro(const QString& Letter)
{
    return QStringLiteral("%1.Active := 0\n%1.Text := \"%2\"\n%1.Active := 1")
        .arg(QString::fromLatin1(LetterReaderName), LetterName(Letter));
}

} // namespace pimoli::demo
