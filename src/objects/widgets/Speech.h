// The speech object (module Talvo.Speech, scene type 62): an invisible object that speaks its
// text when it is activated and reports the end of the speech like the end of a sound, through
// the scene's SoundEnded with its Identifier as the sound id.
#pragma once

#include "platform/speech/TextToSpeech.h"
#include "scene/ObjBase.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

// Property text, after the base lines (the text itself is the base "Text" line):
//   key    value
//   Lang   the engine's language tag, "en-US" by default
// Nothing is appended after the base record. A speech object read from a scene or copied is
// inactive and has an engine of its own in the stored or copied language.
class TXQObjSpeech : public TXQObjBase {
public:
    static constexpr uint8_t SpeechStyle = 62;

    TXQObjSpeech(); // Create: inactive, no picture, Identifier 0, language "en-US"
    ~TXQObjSpeech() override;

    int SoundID() const { return FSoundID; }
    const QString& Language() const { return FLanguage; }
    IgoTextToSpeech* Speech() const { return FSpeech.get(); }

    // The text as it is handed to the engine: blanks and quotation marks off both ends, the
    // full stops of "Mr. ", "Mrs. " and "Ms. " dropped, U+2019 as an apostrophe.
    static QString CleanSpeechText(const QString& Text);

    // true speaks the text (or, with no speech on the system, reports the end at once); false
    // stops the speech without a report.
    void SetActive(bool Value) override;

    // ---- overrides ----
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* /*ADib*/) override {}
    bool MouseMove(float, float) override { return false; }
    bool MouseDown(float, float) override { return false; }
    bool MouseUp(float, float, TMouseGestureInfo*) override { return false; }

private:
    void StartSpeaking();
    void StopSpeaking();
    void SpeechFinished();
    void ReportEnd();
    void SetLanguage(const QString& Value);

    std::unique_ptr<IgoTextToSpeech> FSpeech; // one engine for the object's whole life
    int FSoundID = 0;
    QString FLanguage = QStringLiteral("en-US");
};

void RegisterSpeechObject();

} // namespace pimoli
