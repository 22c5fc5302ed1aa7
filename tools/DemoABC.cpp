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

void AddSpeechReader(TXQScene& Scene, const QString& Name, const QString& Language)
{
    auto reader = std::make_unique<TXQObjSpeech>();
    reader->SetObjName(Name);
    reader->SetPropText(QStringLiteral("Lang"), Language);
    reader->SetParent(&Scene);
    Scene.ObjectList()->Add(std::move(reader));
}

// Deactivating first makes a tap during speech start the new text instead of ending the old one.
QString SpeakMacro(const QString& Reader, const QString& Text)
{
    return QStringLiteral("%1.Active := 0\n%1.Text := \"%2\"\n%1.Active := 1").arg(Reader, Text);
}

void AddLetterReader(TXQScene& Scene) { AddSpeechReader(Scene, QString::fromLatin1(LetterReaderName), QStringLiteral("vi")); }

QString SpeakLetterMacro(const QString& Letter) { return SpeakMacro(QString::fromLatin1(LetterReaderName), LetterName(Letter)); }

} // namespace pimoli::demo
