// The speech object: activation, the end report, text cleaning, property text and script
// properties.
#include "objects/widgets/Speech.h"

#include "core/GeneralTypes.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"

namespace pimoli {

namespace {

// Script property numbers handled in SetValue and GetValue. pnReady is read-only: a write is
// accepted and ignored.
enum : uint16_t { pnIdentifier = 123, pnText = 131, pnReady = 374, pnLanguage = 420 };

// Both straight marks count, so an apostrophe at either end of a text is treated as a quotation
// mark too.
bool IsQuoteMark(QChar c)
{
    switch (c.unicode()) {
    case 0x0027: case 0x0022: case 0x2018: case 0x2019: case 0x201B: case 0x201C: case 0x201D: return true;
    default: return false;
    }
}

} // namespace

TXQObjSpeech::TXQObjSpeech() : FSpeech(CreateTextToSpeech())
{
    FStyle = SpeechStyle;
    FID = -1;
    FActive = false;
    FSpeech->SetLanguage(FLanguage);
    // The handler captures this, so the engine must not outlive the object; the destructor relies
    // on the same rule.
    FSpeech->SetOnSpeechFinished([this](IgoTextToSpeech*) { SpeechFinished(); });
}

// The engine goes first, so no end notice can reach a half-destroyed object.
TXQObjSpeech::~TXQObjSpeech() { FSpeech.reset(); }

std::unique_ptr<TXQObjBase> TXQObjSpeech::NewInstance() const { return std::make_unique<TXQObjSpeech>(); }

void TXQObjSpeech::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FStyle = SpeechStyle;
    FID = -1;
    FDib = nullptr;
    // Set directly and not through SetActive, so copying neither starts nor stops any speech.
    FActive = false;
    if (const auto* src = dynamic_cast<const TXQObjSpeech*>(AObj); src && src != this) {
        FSoundID = src->FSoundID;
        // Goes through SetLanguage because the copy has its own engine, which must be told the
        // language as well.
        SetLanguage(src->FLanguage);
    }
}

bool TXQObjSpeech::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    // These values replace whatever the base record held, and are set even when reading failed.
    FStyle = SpeechStyle;
    FID = -1;
    FDib = nullptr;
    FActive = false;
    return ok;
}

QString TXQObjSpeech::CleanSpeechText(const QString& Text)
{
    // A text made up only of quotation marks ends up empty, because the first loop runs until from
    // meets to.
    QString s = Text.trimmed();
    qsizetype from = 0, to = s.size();
    while (from < to && (s[from] == u' ' || IsQuoteMark(s[from]))) ++from;
    while (to > from && IsQuoteMark(s[to - 1])) --to;
    s = s.mid(from, to - from);
    // The blank is part of the pattern: "Mr. Smith" becomes "Mr Smith", but a closing "Mr." keeps
    // its full stop.
    s.replace(QStringLiteral("Mr. "), QStringLiteral("Mr "));
    s.replace(QStringLiteral("Mrs. "), QStringLiteral("Mrs "));
    s.replace(QStringLiteral("Ms. "), QStringLiteral("Ms "));
    s.replace(QChar(0x2019), QChar(0x0027));
    return s;
}

void TXQObjSpeech::SetActive(bool Value)
{
    // Activating an object that is already active does not restart its speech.
    if (Value == FActive) return;
    // The state changes before the engine is touched, so a notice raised by stopping finds the
    // object inactive and reports no end.
    TXQObjBase::SetActive(Value);
    if (Value)
        StartSpeaking();
    else
        StopSpeaking();
}

void TXQObjSpeech::StartSpeaking()
{
    // A blank text just drops the activation; unlike a system without speech, it reports no end.
    if (FTextID.trimmed().isEmpty()) {
        TXQObjBase::SetActive(false);
        return;
    }
    StopSpeaking();
    if (FSpeech->IsAvailable())
        FSpeech->Speak(CleanSpeechText(FTextID));
    else
        ReportEnd(); // scripts waiting for the end go on
}

void TXQObjSpeech::StopSpeaking()
{
    if (FSpeech->IsSpeaking()) FSpeech->Stop();
}

void TXQObjSpeech::Action(TXQDibContext* /*ADib*/)
{
    // Catches an end for which the engine sent no notice. It also fires after SetValue has stopped
    // the speech of an active object, so such a change is reported as an end on the next step.
    if (FActive && !FSpeech->IsSpeaking()) ReportEnd();
}

// The engine's notice and the per-frame check may both see the same end; only the first, while
// the activation lasts, reports it.
void TXQObjSpeech::SpeechFinished()
{
    if (FActive) ReportEnd();
}

void TXQObjSpeech::ReportEnd()
{
    // Deactivated before reporting, so a second notice of the same end is ignored and code run by
    // the report can activate the object again. The base method is called to bypass StopSpeaking.
    TXQObjBase::SetActive(false);
    if (FParent)
        FParent->SoundEnded(this, this, FSoundID);
    else {
        // Without a scene the object finishes the sound state itself.
        FSounding = false;
        SoundEnded(FSoundID);
    }
}

void TXQObjSpeech::SetLanguage(const QString& Value)
{
    // The field and the engine must change together, since the property text and scripts read the
    // field and never ask the engine.
    FLanguage = Value;
    FSpeech->SetLanguage(Value);
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjSpeech::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, "Lang", FLanguage);
    return out;
}

void TXQObjSpeech::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"Lang")
        SetLanguage(Value);
    else
        TXQObjBase::SetPropText(Key, Value);
}

void TXQObjSpeech::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    case pnIdentifier: FSoundID = RoundInt(IValue); break;
    case pnLanguage:
        if (SValue != FLanguage) {
            // The running speech is cut off, but the new language is only heard at the next
            // activation.
            StopSpeaking();
            SetLanguage(SValue);
        }
        break;
    case pnText:
        if (SValue != FTextID) {
            StopSpeaking();
            FTextID = SValue;
        }
        break;
    case pnReady: break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjSpeech::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnIdentifier: Value = FSoundID; SValue.clear(); return vkNumber;
    case pnLanguage: SValue = FLanguage; return vkString;
    case pnText: SValue = FTextID; return vkString;
    // Tells whether the system can speak at all, not whether this object is idle.
    case pnReady: Value = FSpeech->IsAvailable() ? 1 : 0; SValue.clear(); return vkNumber;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
}

void TXQObjSpeech::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (const int id : {pnIdentifier, pnLanguage, pnText, pnReady}) AddPropertyToList(List, id);
}

void RegisterSpeechObject()
{
    RegisterSceneObjectKind(TXQObjSpeech::SpeechStyle, SceneObjectKindOf<TXQObjSpeech>("TXQObjSpeech", false));
}

} // namespace pimoli
