// The speech synthesiser: espeak-ng started once, its voices indexed by language, and a worker
// that synthesises queued texts in espeak-ng's synchronous mode, one short piece at a time.
#include "platform/speech/Synthesizer.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstring>

namespace pimoli {

namespace {

// Length of the pieces espeak-ng hands over. Short pieces put the first sound in the stream
// soon after the text is queued; the stream plays each piece while the next is made.
constexpr int kPieceMs = 20;

std::string NormalTag(const QString& Language)
{
    std::string tag = Language.trimmed().toLower().toStdString();
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

} // namespace

TSpeechSynthesizer& TSpeechSynthesizer::Instance()
{
    static TSpeechSynthesizer synthesizer;
    return synthesizer;
}

TSpeechSynthesizer::TSpeechSynthesizer()
{
    // The sound layer's state is made before ours, so it is still there while our worker feeds
    // its last stream at exit.
    BASS_GetConfig(BASS_CONFIG_BUFFER);

    // DONT_EXIT: a missing or broken data folder is an error result, not the end of the process.
    FRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kPieceMs, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (FRate <= 0) {
        FRate = -1;
        return;
    }
    espeak_SetSynthCallback([](short* Wav, int Samples, espeak_EVENT* Events) {
        return TakePiece(Wav, Samples, Events);
    });
    if (const espeak_VOICE** voices = espeak_ListVoices(nullptr)) {
        for (; *voices; ++voices) {
            const espeak_VOICE* v = *voices;
            // mbrola voices need databases of their own that are not part of espeak-ng.
            if (!v->identifier || !v->languages || std::strncmp(v->identifier, "mb/", 3) == 0) continue;
            // languages: pairs of a priority byte and a NUL-ended name, closed by a 0 byte.
            for (const char* l = v->languages; *l; l += std::strlen(l + 1) + 2)
                FLanguages.push_back({NormalTag(QString::fromUtf8(l + 1)), int(uint8_t(*l)), v->identifier});
        }
    }
    FThread = std::thread([this] { Work(); });
}

TSpeechSynthesizer::~TSpeechSynthesizer()
{
    if (FThread.joinable()) {
        {
            std::lock_guard<std::mutex> hold(FLock);
            FQuit = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    if (FRate > 0) espeak_Terminate();
}

std::string TSpeechSynthesizer::VoiceFor(const QString& Language) const
{
    std::string tag = NormalTag(Language);
    while (!tag.empty()) {
        const TVoiceLanguage* best = nullptr;
        for (const TVoiceLanguage& l : FLanguages)
            if (l.Language == tag && (!best || l.Priority < best->Priority)) best = &l;
        if (best) return best->Voice;
        const size_t dash = tag.rfind('-');
        tag.resize(dash == std::string::npos ? 0 : dash);
    }
    return {};
}

void TSpeechSynthesizer::Enqueue(std::shared_ptr<TSpeechJob> Job)
{
    if (!Job) return;
    if (!Ready()) {
        BASS_StreamPutData(Job->Stream, nullptr, 0, true);
        Job->Done = true;
        return;
    }
    {
        std::lock_guard<std::mutex> hold(FLock);
        FQueue.push_back(std::move(Job));
    }
    FWake.notify_one();
}

void TSpeechSynthesizer::Work()
{
    for (;;) {
        std::shared_ptr<TSpeechJob> job;
        {
            std::unique_lock<std::mutex> hold(FLock);
            FWake.wait(hold, [this] { return FQuit || !FQueue.empty(); });
            if (FQuit) return;
            job = std::move(FQueue.front());
            FQueue.pop_front();
        }
        if (!job->Cancelled) Synthesise(*job);
        BASS_StreamPutData(job->Stream, nullptr, 0, true);
        job->Done = true;
    }
}

void TSpeechSynthesizer::Synthesise(TSpeechJob& Job)
{
    if (Job.Voice != FCurrentVoice) {
        if (espeak_SetVoiceByName(Job.Voice.c_str()) != EE_OK) {
            FCurrentVoice.clear();
            return;
        }
        FCurrentVoice = Job.Voice;
    }
    if (Job.Text.empty()) return;
    FCurrent = &Job;
    espeak_Synth(Job.Text.c_str(), Job.Text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    FCurrent = nullptr;
}

int TSpeechSynthesizer::TakePiece(short* Wav, int Samples, void* /*Events*/)
{
    TSpeechSynthesizer& self = Instance();
    TSpeechJob* job = self.FCurrent;
    // 1 tells espeak-ng to abandon the text: cancelled, shutting down, or the stream is gone.
    if (!job || job->Cancelled || self.FQuit) return 1;
    if (Wav && Samples > 0 && !BASS_StreamPutData(job->Stream, Wav, uint64_t(Samples), false)) return 1;
    return 0;
}

} // namespace pimoli
