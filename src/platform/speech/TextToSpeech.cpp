// The text-to-speech engine: each speech is a fed sound stream that starts playing at once and
// fills as the synthesiser makes the sound; the end is noticed by a timer on the engine's thread.
#include "platform/speech/TextToSpeech.h"

#include "platform/audio/Bass.h"
#include "platform/speech/Synthesizer.h"

#include <QTimer>

namespace pimoli {

namespace {

// How often a speaking engine looks whether its stream has ended: well inside one 30 ms frame.
constexpr int kPollMs = 10;

class TEspeakTextToSpeech final : public IgoTextToSpeech {
public:
    TEspeakTextToSpeech() : FSynth(TSpeechSynthesizer::Instance())
    {
        FTimer.setInterval(kPollMs);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        SetLanguage(QStringLiteral("en-US"));
    }
    ~TEspeakTextToSpeech() override { Stop(); }

    bool IsAvailable() const override { return FSynth.Ready() && !FVoice.empty(); }
    QString Language() const override { return FLanguage; }
    void SetLanguage(const QString& Value) override
    {
        FLanguage = Value;
        FVoice = FSynth.VoiceFor(Value);
    }
    void SetOnSpeechFinished(TSpeechFinishedEvent Value) override { FOnFinished = std::move(Value); }

    bool Speak(const QString& Text) override
    {
        Stop();
        if (!IsAvailable()) return false;
        const HSTREAM stream = BASS_StreamCreatePush(FSynth.SampleRate(), 1, 0);
        if (!stream) return false;
        // Playing before the first piece arrives: the stream waits silently and sounds as soon
        // as there is something to sound.
        BASS_ChannelPlay(stream, false);
        auto job = std::make_shared<TSpeechJob>();
        job->Voice = FVoice;
        job->Text = Text.toStdString();
        job->Stream = stream;
        FJob = job;
        FStream = stream;
        FLastSeconds = 0;
        FSynth.Enqueue(std::move(job));
        FTimer.start();
        return true;
    }

    void Stop() override
    {
        FTimer.stop();
        if (FJob) FJob->Cancelled = true;
        FJob.reset();
        Release();
    }

    bool IsSpeaking() const override { return FStream && BASS_ChannelIsActive(FStream) != BASS_ACTIVE_STOPPED; }

    double SpeechSeconds() const override { return FStream ? StreamSeconds() : FLastSeconds; }

private:
    double StreamSeconds() const
    {
        const uint64_t bytes = BASS_ChannelGetLength(FStream, BASS_POS_BYTE);
        return bytes == ~uint64_t(0) ? 0 : BASS_ChannelBytes2Seconds(FStream, bytes);
    }

    void Release()
    {
        if (!FStream) return;
        FLastSeconds = StreamSeconds();
        BASS_StreamFree(FStream);
        FStream = 0;
    }

    void Poll()
    {
        if (IsSpeaking()) return;
        FTimer.stop();
        FJob.reset();
        Release();
        // Last: the handler may speak again.
        if (FOnFinished) FOnFinished(this);
    }

    TSpeechSynthesizer& FSynth;
    QString FLanguage;
    std::string FVoice;
    TSpeechFinishedEvent FOnFinished;
    std::shared_ptr<TSpeechJob> FJob;
    HSTREAM FStream = 0;
    double FLastSeconds = 0;
    QTimer FTimer;
};

} // namespace

std::unique_ptr<IgoTextToSpeech> CreateTextToSpeech() { return std::make_unique<TEspeakTextToSpeech>(); }

} // namespace pimoli
