// The speech object: its record, copies and script properties, the cleaned text it speaks, and
// activation, end reports and stops through the silent output, where speech takes real time.
#include "objects/widgets/Speech.h"

#include "objects/ObjectRecords.h"
#include "objects/motion/MotionTestUtil.h"
#include "platform/audio/Bass.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// Drives a speech object through its numeric property ids and checks the text, language, engine
// state and macro log that result. The plain tests build objects of their own, SpeechRecords
// passes one through records, copies and scene files, and SpeechPlay lets it speak on an output
// that runs in real time. The end of speech can reach the object by a frame (Step) or by a Qt
// event, so the SpeechPlay helpers run one, both or neither. The end macro writes to the log, and
// Take() empties it, so each check sees only what was logged since the last one.
enum : uint16_t { pnActive = 4, pnIdentifier = 123, pnText = 131, pnReady = 374, pnLanguage = 420 };

void WriteText(TXQObjBase* Obj, uint16_t Id, const QString& Value) { Obj->SetValue(Id, 0, Value, nullptr); }

TEST(SpeechObject, FreshObjectAndItsRecordKey)
{
    TXQObjSpeech s;
    EXPECT_EQ(s.Style(), 62);
    EXPECT_EQ(s.ID(), -1);
    EXPECT_FALSE(s.Active());
    EXPECT_EQ(s.SoundID(), 0);
    EXPECT_EQ(s.Language(), QStringLiteral("en-US"));
    EXPECT_EQ(s.Speech()->Language(), QStringLiteral("en-US"));
    EXPECT_TRUE(s.GetPropText().endsWith(QStringLiteral("\rLang:en-US\r")));
    // Each row is key, value and expected line. An empty value replaces the default, while a key
    // in the wrong case is ignored and leaves en-US.
    ExpectKeyLines<TXQObjSpeech>({{"Lang", "vi", "Lang:vi"}, {"Lang", "", "Lang:"}, {"lang", "vi", "Lang:en-US"}});
    TXQObjSpeech v;
    v.SetPropText(QStringLiteral("Lang"), QStringLiteral("vi"));
    EXPECT_EQ(v.Speech()->Language(), QStringLiteral("vi")) << "the engine takes the language read";
}

TEST(SpeechObject, ScriptProperties)
{
    TXQObjSpeech s;
    EXPECT_EQ(OwnProps(s), (TPropertyList{{QStringLiteral("Identifier"), 123}, {QStringLiteral("Language"), 420},
                                          {QStringLiteral("Text"), 131}, {QStringLiteral("Ready"), 374}}));
    // Held outside the lambda so that the object outlives the return of its raw pointer; each call
    // frees the object before it.
    std::unique_ptr<TXQObjSpeech> fresh;
    // Rows are id, value written, value read. Identifier rounds halves to the even number, so 2.5
    // gives 2 and 3.5 gives 4. Ready ignores the 0 written and still reads 1.
    ExpectValues([&] { return (fresh = std::make_unique<TXQObjSpeech>()).get(); },
                 {{123, 7, 7}, {123, 2.5, 2}, {123, 3.5, 4}, {123, -1.2, -1}, {374, 0, 1}});

    // A language without a voice is still stored and handed to the engine; only Ready tells the
    // difference. A region form such as vi-VN counts as ready, an empty name does not.
    const struct { const char* language; double ready; } readiness[] = {
        {"vi", 1}, {"en-US", 1}, {"vi-VN", 1}, {"xx-YY", 0}, {"", 0},
    };
    for (const auto& r : readiness) {
        WriteText(&s, pnLanguage, QString::fromUtf8(r.language));
        EXPECT_EQ(ReadText(&s, pnLanguage), QString::fromUtf8(r.language));
        EXPECT_EQ(s.Speech()->Language(), QString::fromUtf8(r.language));
        EXPECT_EQ(ReadNumber(&s, pnReady), r.ready) << r.language;
    }
    WriteText(&s, pnText, QStringLiteral("Chào bé"));
    EXPECT_EQ(ReadText(&s, pnText), QStringLiteral("Chào bé"));
    // The Text property and Info() show the same string.
    EXPECT_EQ(s.Info(), QStringLiteral("Chào bé"));
}

TEST(SpeechObject, CleanedText)
{
    // A title loses its dot only in this exact case and with a blank after it, so "Mr.Smith" and
    // "mr. lower" stay. Quotes and blanks mixed at the front all go. At the back the outer blanks
    // and then the quote go, but a blank before that quote remains, as the "end with blank" row
    // shows.
    const struct { const char* in; const char* out; } cases[] = {
        {"\u201CMr. Smith\u2019s cat\u201D", "Mr Smith's cat"},
        {"  \"'hello'\"  ", "hello"},
        {"\u2018 \u201B quoted\u2019", "quoted"},
        {"\"\u201C  \u201D\"", ""},
        {"' '", ""},
        {"Mrs. Ho and Ms. Lan", "Mrs Ho and Ms Lan"},
        {"mr. lower case stays", "mr. lower case stays"},
        {"Mr.Smith", "Mr.Smith"},
        {"end with blank \" ", "end with blank "},
        {"Xin chào", "Xin chào"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TXQObjSpeech::CleanSpeechText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

class SpeechRecords : public MotionScene {};

TEST_F(SpeechRecords, RecordAndCopyKeepTextAndLanguageWithAnEngineOfTheirOwn)
{
    auto* s = Place<TXQObjSpeech>("Voice");
    s->SetPropText(QStringLiteral("Lang"), QStringLiteral("vi"));
    s->SetInfo(QStringLiteral("Con mèo"));
    // The identifier comes back as SoundID(), which is 9 in the copy below; ID() is a different
    // number and is -1 in the object read.
    s->SetValue(pnIdentifier, 9, QString(), nullptr);
    s->SetPropText(QStringLiteral("Active"), QStringLiteral("1")); // stored active, read inactive

    const QByteArray bytes = RecordOf(*s);
    std::unique_ptr<TXQObjBase> read = ReadRecord(Scene, bytes);
    auto* r = dynamic_cast<TXQObjSpeech*>(read.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Language(), QStringLiteral("vi"));
    EXPECT_EQ(r->Speech()->Language(), QStringLiteral("vi"));
    // Two objects sharing one engine would change each other's language and stop each other's
    // speech.
    EXPECT_NE(r->Speech(), s->Speech());
    EXPECT_EQ(r->Info(), QStringLiteral("Con mèo"));
    EXPECT_FALSE(r->Active());
    EXPECT_EQ(r->ID(), -1);
    // The record holds the active flag but reading drops it, so it must be set again before the
    // bytes can match.
    r->SetPropText(QStringLiteral("Active"), QStringLiteral("1"));
    EXPECT_EQ(RecordOf(*r), bytes) << "byte for byte";

    std::unique_ptr<TXQObjBase> copy = TXQObjBase::CreateCopy(s);
    auto* c = dynamic_cast<TXQObjSpeech*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Style(), 62);
    EXPECT_EQ(c->SoundID(), 9);
    EXPECT_EQ(c->Language(), QStringLiteral("vi"));
    EXPECT_EQ(c->Speech()->Language(), QStringLiteral("vi"));
    EXPECT_NE(c->Speech(), s->Speech());
    EXPECT_EQ(c->Info(), QStringLiteral("Con mèo"));
    EXPECT_FALSE(c->Active());
    EXPECT_EQ(c->ObjName(), QStringLiteral("Voice_copy"));
}

TEST_F(SpeechRecords, SceneFileRoundTrip)
{
    auto* s = Place<TXQObjSpeech>("Voice");
    s->SetPropText(QStringLiteral("Lang"), QStringLiteral("vi"));
    s->SetInfo(QStringLiteral("Một hai ba"));
    const QByteArray bytes = SceneBytes(Scene);
    TXQScene loaded;
    ASSERT_TRUE(LoadScene(loaded, bytes));
    auto* r = dynamic_cast<TXQObjSpeech*>(loaded.GetObjectName(QStringLiteral("Voice")));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Speech()->Language(), QStringLiteral("vi"));
    EXPECT_EQ(r->Info(), QStringLiteral("Một hai ba"));
    // Writing the loaded scene again must give the same file, which also covers fields not checked
    // one by one above.
    EXPECT_EQ(SceneBytes(loaded), bytes);
}

// A playing scene on the silent output; the object's OnSoundEnd logs "end" and the id.
class SpeechPlay : public MotionScene {
protected:
    // The flags are 0 where SoundScene passes BASS_DEVICE_MANUAL, so no test mixes frames here:
    // speech runs by the clock and tests have to wait for it.
    void SetUp() override
    {
        MotionScene::SetUp();
        ASSERT_TRUE(BASS_Init(BASS_DEVICE_SILENT, 44100, 0, nullptr, nullptr));
        S = Place<TXQObjSpeech>("Voice");
        S->SetValue(pnIdentifier, 7, QString(), nullptr);
        S->macroOnSoundEnd = Macro("Log 'end'|Log @EventValue1");
        // Must follow the assignment of the macro; TheEndMacroMaySpeakAgain repeats the call after
        // it sets another one.
        S->AnalyzeMacros();
    }
    void TearDown() override
    {
        // The objects go while the output is still open; only then may it be freed.
        Scene.ObjectList()->Clear();
        BASS_Free();
    }
    void Say(const char* Language, const char* Text)
    {
        WriteText(S, pnLanguage, QString::fromUtf8(Language));
        WriteText(S, pnText, QString::fromUtf8(Text));
    }
    // Frames of 30 ms with the event loop run between them, until the log has a report or Ms
    // milliseconds have gone.
    bool PlayUntilReport(int Ms)
    {
        // Ms is a limit, not a duration: the loop leaves at the first log line and returns false
        // on a timeout. It does not empty the log, so a line left over from before would end it at
        // once.
        QElapsedTimer t;
        t.start();
        while (Lines.isEmpty() && t.elapsed() < Ms) {
            Step();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(30);
        }
        return !Lines.isEmpty();
    }
    void Events(int Ms)
    {
        // No Step here, so only an event can bring a report during this time.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < Ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5);
        }
    }
    bool EventsUntilReport(int Ms)
    {
        QElapsedTimer t;
        t.start();
        while (Lines.isEmpty() && t.elapsed() < Ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5);
        }
        return !Lines.isEmpty();
    }
    static bool WaitSilent(IgoTextToSpeech* Tts, int Ms)
    {
        // Runs neither frames nor events. When it returns true the speech is over but the object
        // has not been told, and the caller chooses which path finds out first.
        QElapsedTimer t;
        t.start();
        while (Tts->IsSpeaking() && t.elapsed() < Ms) QThread::msleep(5);
        return !Tts->IsSpeaking();
    }
    // What one end logs: the literal, then the identifier 7 set in SetUp, which the log prints
    // with two decimals.
    const QStringList EndReport{QStringLiteral("end"), QStringLiteral("7.00")};
    TXQObjSpeech* S = nullptr;
};

TEST_F(SpeechPlay, ActivationSpeaksForTheRealLengthAndReportsTheEndOnce)
{
    const struct { const char* language; const char* text; } cases[] = {{"vi", "Bé ơi"}, {"en-US", "Good morning"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        Say(c.language, c.text);
        QElapsedTimer t;
        t.start();
        S->SetValue(pnActive, 1, QString(), nullptr);
        EXPECT_TRUE(S->Active());
        EXPECT_TRUE(S->Speech()->IsSpeaking());
        ASSERT_TRUE(PlayUntilReport(10000));
        const double elapsed = double(t.elapsed()) / 1000;
        EXPECT_EQ(Take(), EndReport);
        EXPECT_FALSE(S->Active());
        // Only a lower bound, less 20 ms of tolerance, because the polling loop may notice the end
        // late.
        EXPECT_GE(elapsed, S->Speech()->SpeechSeconds() - 0.02);
        // Rules out a speech so short that the bound above would mean nothing.
        EXPECT_GT(S->Speech()->SpeechSeconds(), 0.3);
        // Both the engine's notice and the frame check have had their chance by now.
        Step(3);
        Events(100);
        Step(3);
        EXPECT_TRUE(Take().isEmpty()) << "one report per activation";
    }
}

TEST_F(SpeechPlay, EitherEndPathReportsAndTheOtherStaysQuiet)
{
    // Both ends are pending after WaitSilent. Each round lets one path report, then runs the
    // other, which must find nothing left to say.
    for (const bool frameFirst : {true, false}) {
        SCOPED_TRACE(frameFirst ? "frame check first" : "engine notice first");
        Say("en-US", "Yes");
        S->SetActive(true);
        ASSERT_TRUE(WaitSilent(S->Speech(), 10000));
        if (frameFirst) {
            Step();
            EXPECT_EQ(Take(), EndReport);
            Events(100);
        } else {
            // No frame has run since the speech ended, so this report can only come from the event
            // loop.
            ASSERT_TRUE(EventsUntilReport(2000));
            EXPECT_EQ(Take(), EndReport);
            Step();
        }
        EXPECT_TRUE(Take().isEmpty());
        EXPECT_FALSE(S->Active());
    }
}

TEST_F(SpeechPlay, ChangesWhileSpeaking)
{
    // Writing a value equal to the present one is no change. Another Text or Language stops the
    // speech, yet the same kind of text written through property 1 replaces the words and lets the
    // old ones play on.
    const struct {
        const char* name;
        std::function<void(TXQObjSpeech*)> change;
        bool stillSpeaking;   // right after the change
        QStringList report;   // at the next frame
        bool active;          // after that frame
    } cases[] = {
        {"same text goes on", [](TXQObjSpeech* s) { WriteText(s, pnText, QStringLiteral("One two three four five six")); },
         true, {}, true},
        {"other text stops, the end is reported", [](TXQObjSpeech* s) { WriteText(s, pnText, QStringLiteral("Seven")); },
         false, {QStringLiteral("end"), QStringLiteral("7.00")}, false},
        {"base Info changes the text only", [](TXQObjSpeech* s) { s->SetValue(1, 0, QStringLiteral("Eight"), nullptr); },
         true, {}, true},
        {"same language goes on", [](TXQObjSpeech* s) { WriteText(s, pnLanguage, QStringLiteral("en-US")); },
         true, {}, true},
        {"other language stops, the end is reported", [](TXQObjSpeech* s) { WriteText(s, pnLanguage, QStringLiteral("vi")); },
         false, {QStringLiteral("end"), QStringLiteral("7.00")}, false},
        {"deactivation stops without a report", [](TXQObjSpeech* s) { s->SetActive(false); }, false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Say("en-US", "One two three four five six");
        S->SetActive(true);
        ASSERT_TRUE(S->Speech()->IsSpeaking());
        c.change(S);
        // The engine is asked at once, before any frame; the log and the active flag are checked
        // only after one.
        EXPECT_EQ(S->Speech()->IsSpeaking(), c.stillSpeaking);
        Step();
        EXPECT_EQ(Take(), c.report);
        EXPECT_EQ(S->Active(), c.active);
        // Gives a late notice from the stopped speech time to arrive; it must not add a second
        // report.
        Events(60);
        Step();
        EXPECT_TRUE(Take().isEmpty()) << "nothing more";
        // Some rows are still speaking here. Stopping, waiting, running the events and emptying
        // the log keep one row's speech from reporting in the next.
        S->SetActive(false);
        ASSERT_TRUE(WaitSilent(S->Speech(), 1000));
        Events(30);
        Take();
    }
}

TEST_F(SpeechPlay, ActivationThatCannotSpeak)
{
    const struct { const char* name; const char* language; const char* text; QStringList report; } cases[] = {
        {"blank text: nothing, no report", "en-US", "   ", {}},
        {"empty text: nothing, no report", "en-US", "", {}},
        {"no voice: the end at once", "xx-YY", "Hello", {QStringLiteral("end"), QStringLiteral("7.00")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Say(c.language, c.text);
        S->SetActive(true);
        EXPECT_FALSE(S->Active());
        EXPECT_FALSE(S->Speech()->IsSpeaking());
        // No frame or event has run yet, so with no voice the report comes from within SetActive
        // itself, and the object is already inactive when it returns.
        EXPECT_EQ(Take(), c.report);
        Step(2);
        Events(60);
        EXPECT_TRUE(Take().isEmpty());
    }
}

TEST_F(SpeechPlay, QuotesOnlyTextIsSpokenAsNothingAndEnds)
{
    // Not blank before cleaning, so activation goes ahead, unlike the "   " row above. Cleaning
    // then leaves nothing, and the end still arrives by the usual path with a length of 0.
    Say("en-US", "\u201C \u201D");
    S->SetActive(true);
    EXPECT_TRUE(S->Active());
    ASSERT_TRUE(PlayUntilReport(2000));
    EXPECT_EQ(Take(), EndReport);
    EXPECT_EQ(S->Speech()->SpeechSeconds(), 0.0);
}

TEST_F(SpeechPlay, TheEndMacroMaySpeakAgain)
{
    // The first end finds 'One', changes the text and activates again from inside the report. The
    // second end finds 'Two', skips the If and stops the chain after two reports.
    S->macroOnSoundEnd = Macro("Log 'end'|If THIS.Text = 'One'|THIS.Text := 'Two'|THIS.Active := 1|EndIf");
    S->AnalyzeMacros();
    Say("en-US", "One");
    S->SetActive(true);
    ASSERT_TRUE(PlayUntilReport(10000));
    EXPECT_EQ(Take(), QStringList{QStringLiteral("end")});
    // The restart made by the macro must survive the report that ran it, so the object may not
    // clear its active flag after the macro.
    EXPECT_TRUE(S->Active());
    EXPECT_EQ(S->Info(), QStringLiteral("Two"));
    ASSERT_TRUE(PlayUntilReport(10000));
    EXPECT_EQ(Take(), QStringList{QStringLiteral("end")});
    EXPECT_FALSE(S->Active());
}

} // namespace
