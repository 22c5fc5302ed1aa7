// Tests of the text-to-speech layer over the installed espeak-ng voices: which languages have a
// voice, real utterances on the manual output, and the speaking state, the end notice and stop
// through the silent output, where speech takes its real length.
#include "platform/audio/Bass.h"
#include "platform/speech/Synthesizer.h"
#include "platform/speech/TextToSpeech.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace pimoli {
namespace {

// Runs the event loop until Done or Ms milliseconds have gone; Done's last answer.
template <class F> bool PumpUntil(F Done, int Ms)
{
    QElapsedTimer t;
    t.start();
    // Done is asked before the clock, so a condition that already holds succeeds even with Ms 0.
    while (!Done()) {
        // The limit must be exceeded, not just reached, so with Ms 0 events are normally still
        // handled once.
        if (t.elapsed() > Ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// The condition never holds, so the full time passes. Tests use this to give an unwanted end
// notice the chance to arrive.
void PumpFor(int Ms)
{
    PumpUntil([] { return false; }, Ms);
}

// The handler keeps the pointer to the counter, so the counter must outlive the engine. Callers
// declare it first, which makes it the later one to be destroyed.
std::unique_ptr<IgoTextToSpeech> Engine(const char* Language, int* Finished = nullptr)
{
    auto tts = CreateTextToSpeech();
    tts->SetLanguage(QString::fromUtf8(Language));
    if (Finished) tts->SetOnSpeechFinished([Finished](IgoTextToSpeech*) { ++*Finished; });
    return tts;
}

TEST(SpeechVoices, LanguagesFindTheirVoices)
{
    const TSpeechSynthesizer& synth = TSpeechSynthesizer::Instance();
    ASSERT_TRUE(synth.Ready());
    EXPECT_EQ(synth.SampleRate(), 22050u);
    const std::string vi = synth.VoiceFor(QStringLiteral("vi"));
    const std::string en = synth.VoiceFor(QStringLiteral("en-US"));
    EXPECT_FALSE(vi.empty());
    EXPECT_FALSE(en.empty());
    EXPECT_NE(vi, en);
    // Expected voices are the ones found above, not fixed names, so the test does not depend on
    // what the installed voices are called. Case, "_" for "-" and outer spaces make no difference.
    const struct { const char* tag; std::string voice; } cases[] = {
        {"vi-VN", vi},      // a longer tag falls back to the language
        {"VI", vi},  {"en-us", en}, {"EN_us", en}, {" en-US ", en},
        {"en-US-x-made-up", en},
        {"xx-YY", ""}, {"", ""}, {"-", ""}, {"zz", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(synth.VoiceFor(QString::fromUtf8(c.tag)), c.voice) << c.tag;
}

// No output is started here, so availability rests on the voice alone. The language is kept as
// given even when it has no voice, and a later usable one makes the engine available again.
TEST(SpeechEngine, AvailabilityFollowsTheLanguage)
{
    auto tts = CreateTextToSpeech();
    EXPECT_EQ(tts->Language(), QStringLiteral("en-US"));
    EXPECT_TRUE(tts->IsAvailable());
    const struct { const char* tag; bool available; } cases[] = {
        {"vi", true}, {"vi-VN", true}, {"en-US", true}, {"xx-YY", false}, {"", false}, {"en", true},
    };
    for (const auto& c : cases) {
        tts->SetLanguage(QString::fromUtf8(c.tag));
        EXPECT_EQ(tts->Language(), QString::fromUtf8(c.tag));
        EXPECT_EQ(tts->IsAvailable(), c.available) << c.tag;
    }
}

TEST(SpeechEngine, WithoutAVoiceOrAnOutputNothingIsSpokenAndNothingWaits)
{
    int finished = 0;
    auto tts = Engine("xx-YY", &finished);
    // The output runs for the first refusal, so only the missing voice can cause it; below, the
    // voice exists and only the output is missing.
    ASSERT_TRUE(BASS_Init(BASS_DEVICE_SILENT, 44100, 0, nullptr, nullptr));
    EXPECT_FALSE(tts->Speak(QStringLiteral("hello")));
    EXPECT_FALSE(tts->IsSpeaking());
    BASS_Free();

    tts->SetLanguage(QStringLiteral("en-US"));
    EXPECT_FALSE(tts->Speak(QStringLiteral("hello"))) << "no sound output is started";
    EXPECT_FALSE(tts->IsSpeaking());
    // A refused Speak must not produce a late end notice either.
    PumpFor(60);
    EXPECT_EQ(finished, 0);
}

// The manual output: the test mixes the speech itself.
class SpeechUtterance : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(BASS_Init(BASS_DEVICE_SILENT, 44100, BASS_DEVICE_MANUAL, nullptr, nullptr)); }
    void TearDown() override { BASS_Free(); }

    // Mixes until the engine stops speaking (at most 20 s of sound); the frames heard.
    static std::vector<int16_t> Hear(IgoTextToSpeech& Tts)
    {
        // A block of 441 frames is 10 ms at 44100 Hz.
        std::vector<int16_t> heard, block(441 * 2);
        QElapsedTimer t;
        t.start();
        // Besides the end of speech, two guards stop the loop: 20 s of mixed sound (1,764,000
        // samples) and 20 s of real time. Callers check IsSpeaking afterwards to tell a real end
        // from a guard.
        while (Tts.IsSpeaking() && heard.size() < 44100u * 2 * 20 && t.elapsed() < 20000) {
            BASS_MixFrames(block.data(), 441);
            heard.insert(heard.end(), block.begin(), block.end());
            QThread::usleep(200); // lets the synthesiser keep ahead of the mixer
        }
        return heard;
    }
    // The result is an int because the magnitude of -32768 does not fit in int16_t. An empty sound
    // has peak 0.
    static int Peak(const std::vector<int16_t>& s)
    {
        int peak = 0;
        for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
        return peak;
    }
};

TEST_F(SpeechUtterance, RealSpeechIsHeardInBothLanguages)
{
    const struct { const char* language; const char* text; } cases[] = {
        {"vi", "Xin chào các bạn nhỏ"},
        {"en-US", "Hello, little friends"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        auto tts = Engine(c.language);
        ASSERT_TRUE(tts->Speak(QString::fromUtf8(c.text)));
        EXPECT_TRUE(tts->IsSpeaking());
        const std::vector<int16_t> heard = Hear(*tts);
        EXPECT_FALSE(tts->IsSpeaking());
        EXPECT_GT(Peak(heard), 3000) << "speech, not silence";
        EXPECT_GT(tts->SpeechSeconds(), 0.5);
        EXPECT_LT(tts->SpeechSeconds(), 5.0);
        // Samples are divided by 2 channels and 44100 frames per second, so 88200 samples are one
        // second. More than the speech length is fine: the last block is kept whole, and stalls
        // add silence.
        EXPECT_GE(double(heard.size()) / (2 * 44100), tts->SpeechSeconds()) << "all of it was played";
    }
}

TEST_F(SpeechUtterance, AnEmptyTextEndsAtOnceAndTheNextSpeakReplacesTheCurrentOne)
{
    auto tts = Engine("en-US");
    // An empty text is accepted rather than refused, and it ends with a length of zero.
    ASSERT_TRUE(tts->Speak(QString()));
    Hear(*tts);
    EXPECT_EQ(tts->SpeechSeconds(), 0.0);

    ASSERT_TRUE(tts->Speak(QStringLiteral("This sentence is long enough to be cut off by the next one.")));
    // Nothing is mixed between the two calls, so the first sentence is replaced before any of it
    // is heard. SpeechSeconds must then describe the second text alone.
    ASSERT_TRUE(tts->Speak(QStringLiteral("Yes")));
    const std::vector<int16_t> heard = Hear(*tts);
    EXPECT_GT(Peak(heard), 3000);
    EXPECT_LT(tts->SpeechSeconds(), 1.5) << "only the short text was spoken";
}

// The silent output: no device, a clock that plays sound in real time.
class SpeechTiming : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(BASS_Init(BASS_DEVICE_SILENT, 44100, 0, nullptr, nullptr)); }
    void TearDown() override { BASS_Free(); }
};

TEST_F(SpeechTiming, SpeechTakesItsRealLengthAndIsReportedOnce)
{
    int finished = 0;
    auto tts = Engine("vi", &finished);
    QElapsedTimer t;
    // The clock starts before Speak, so the time measured includes whatever the engine needs to
    // begin.
    t.start();
    ASSERT_TRUE(tts->Speak(QStringLiteral("Một hai ba")));
    EXPECT_TRUE(tts->IsSpeaking());
    // Waits for the notice, not for IsSpeaking, because the handler is what this test counts.
    ASSERT_TRUE(PumpUntil([&] { return finished > 0; }, 10000));
    const double elapsed = double(t.elapsed()) / 1000;
    EXPECT_FALSE(tts->IsSpeaking());
    EXPECT_GT(tts->SpeechSeconds(), 0.3);
    EXPECT_GE(elapsed, tts->SpeechSeconds() - 0.02) << "the silent output plays in real time";
    // The extra second leaves room for starting the speech and for the polling in PumpUntil.
    EXPECT_LT(elapsed, tts->SpeechSeconds() + 1.0);
    // Time for a second, unwanted notice to show up.
    PumpFor(100);
    EXPECT_EQ(finished, 1);
}

TEST_F(SpeechTiming, StoppedOrReplacedSpeechIsNotReported)
{
    // Replacing gives one report, not two: only the second speech reaches its end.
    const struct { const char* name; int stopAfterMs; bool speakAgain; int reports; } cases[] = {
        {"stop at once", 0, false, 0},
        {"stop while sounding", 150, false, 0},
        {"replaced at once", 0, true, 1},
        {"replaced while sounding", 150, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int finished = 0;
        auto tts = Engine("en-US", &finished);
        ASSERT_TRUE(tts->Speak(QStringLiteral("One two three four five six")));
        PumpFor(c.stopAfterMs);
        if (c.speakAgain)
            ASSERT_TRUE(tts->Speak(QStringLiteral("Go")));
        else
            tts->Stop();
        EXPECT_EQ(tts->IsSpeaking(), c.speakAgain);
        PumpUntil([&] { return !tts->IsSpeaking(); }, 10000);
        // Speech may count as over before its notice is delivered, so the notice gets a wait of
        // its own.
        if (c.reports > 0) PumpUntil([&] { return finished >= c.reports; }, 2000);
        // The count is checked only after this pause, so a surplus report from the stopped or
        // replaced speech would be caught.
        PumpFor(60);
        EXPECT_EQ(finished, c.reports);
    }
}

TEST_F(SpeechTiming, TheFinishedHandlerMaySpeakAgain)
{
    int finished = 0;
    std::unique_ptr<IgoTextToSpeech> tts = CreateTextToSpeech();
    tts->SetOnSpeechFinished([&](IgoTextToSpeech* Sender) {
        EXPECT_EQ(Sender, tts.get());
        // The counter goes up before Speak is called again, so only the first notice starts
        // another speech and the chain ends at two.
        if (++finished == 1) {
            EXPECT_TRUE(Sender->Speak(QStringLiteral("Two")));
        }
    });
    ASSERT_TRUE(tts->Speak(QStringLiteral("One")));
    ASSERT_TRUE(PumpUntil([&] { return finished == 2; }, 10000));
    PumpFor(60);
    EXPECT_EQ(finished, 2);
}

TEST_F(SpeechTiming, ReleasingTheOutputEndsTheSpeech)
{
    int finished = 0;
    auto tts = Engine("en-US", &finished);
    ASSERT_TRUE(tts->Speak(QStringLiteral("One two three four five six seven")));
    BASS_Free();
    // Freeing the output ends the speech at once, yet unlike Stop it is still reported, as the
    // wait below requires.
    EXPECT_FALSE(tts->IsSpeaking());
    ASSERT_TRUE(PumpUntil([&] { return finished == 1; }, 1000));
    // TearDown frees the output again, so one is started for it.
    ASSERT_TRUE(BASS_Init(BASS_DEVICE_SILENT, 44100, 0, nullptr, nullptr));
}

} // namespace
} // namespace pimoli
