// Speech start latency, on the manual output mixed at the pace of a real-time device with no
// buffer of its own, so that a mixed frame's index is the moment it would be heard.
//
// Prints the time from the speak call to the first non-silent frame of a five-word Vietnamese
// sentence (goal: at most 150 ms), for speech streamed piece by piece as it is synthesised, and
// for the peer that synthesises the whole text before it starts playing; and their ratio. The
// same two for a paragraph of some sixty words show what streaming saves on longer texts.
#include "platform/audio/Bass.h"
#include "platform/speech/Synthesizer.h"
#include "platform/speech/TextToSpeech.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace pimoli;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kRate = 44100;
constexpr uint32_t kBlock = 64;            // frames mixed at a time (1.5 ms)
constexpr int kThreshold = 256;            // a sample above this is sound, not dither
constexpr double kGoalMs = 150;
constexpr double kGiveUpMs = 3000;
const char* const kSentence = "Bé đi học rất vui";
const char* const kParagraph =
    "Sáng nay trời rất đẹp, bé thức dậy thật sớm, đánh răng rửa mặt rồi ăn sáng cùng cả nhà. "
    "Mẹ chở bé đến trường trên chiếc xe đạp màu xanh. Ở lớp, cô giáo dạy các bạn hát một bài mới, "
    "kể chuyện về chú thỏ con và chơi trò xếp hình. Buổi chiều bé về nhà, kể cho bố mẹ nghe "
    "mọi chuyện ở trường và hẹn ngày mai lại đi học thật ngoan.";

struct TFigures {
    std::vector<double> Ms;
    double Mean() const
    {
        double sum = 0;
        for (double v : Ms) sum += v;
        return Ms.empty() ? 0 : sum / double(Ms.size());
    }
    double Worst() const { return Ms.empty() ? 0 : *std::max_element(Ms.begin(), Ms.end()); }
};
TFigures Streamed, Whole, StreamedLong, WholeLong;
double FirstSpeechMs = -1;

// The first non-silent frame of one mixed block, or -1.
int FirstSound(const std::vector<int16_t>& Block)
{
    for (size_t i = 0; i < Block.size(); ++i)
        if (std::abs(int(Block[i])) > kThreshold) return int(i / 2);
    return -1;
}

// Mixes from now on, never ahead of the clock, as a device that starts playing now would; the
// milliseconds from t0 until its first non-silent frame would be heard, or kGiveUpMs.
double MixUntilSound(Clock::time_point t0)
{
    const Clock::time_point start = Clock::now();
    const double lead = std::chrono::duration<double, std::milli>(start - t0).count();
    std::vector<int16_t> block(kBlock * 2);
    uint64_t mixed = 0;
    while (mixed < uint64_t(kGiveUpMs / 1000 * kRate)) {
        const double now = std::chrono::duration<double>(Clock::now() - start).count();
        if (double(mixed + kBlock) > now * kRate) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            continue;
        }
        BASS_MixFrames(block.data(), kBlock);
        const int at = FirstSound(block);
        if (at >= 0) return lead + 1000.0 * double(mixed + uint64_t(at)) / kRate;
        mixed += kBlock;
    }
    return kGiveUpMs;
}

void SpeakStreamed(benchmark::State& state, const char* Text, TFigures* Figures)
{
    auto tts = CreateTextToSpeech();
    tts->SetLanguage(QStringLiteral("vi"));
    if (!tts->IsAvailable()) {
        state.SkipWithError("no Vietnamese voice");
        return;
    }
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        tts->Speak(QString::fromUtf8(Text));
        const double ms = MixUntilSound(t0);
        if (FirstSpeechMs < 0) FirstSpeechMs = ms;
        Figures->Ms.push_back(ms);
        tts->Stop();
    }
    state.counters["ms_to_sound"] = Figures->Mean();
}

// The peer: the whole text is synthesised into the stream before it starts to play.
void SpeakWholeFirst(benchmark::State& state, const char* Text, TFigures* Figures)
{
    TSpeechSynthesizer& synth = TSpeechSynthesizer::Instance();
    const std::string voice = synth.VoiceFor(QStringLiteral("vi"));
    if (voice.empty()) {
        state.SkipWithError("no Vietnamese voice");
        return;
    }
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        auto job = std::make_shared<TSpeechJob>();
        job->Voice = voice;
        job->Text = Text;
        job->Stream = BASS_StreamCreatePush(synth.SampleRate(), 1, 0);
        synth.Enqueue(job);
        while (!job->Done) std::this_thread::sleep_for(std::chrono::microseconds(50));
        BASS_ChannelPlay(job->Stream, true);
        Figures->Ms.push_back(MixUntilSound(t0));
        BASS_StreamFree(job->Stream);
    }
    state.counters["ms_to_sound"] = Figures->Mean();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!BASS_Init(BASS_DEVICE_SILENT, kRate, BASS_DEVICE_MANUAL, nullptr, nullptr)) {
        std::printf("no manual sound output\n");
        return 1;
    }
    benchmark::RegisterBenchmark("Speech/vi/sentence/streamed", SpeakStreamed, kSentence, &Streamed)
        ->Iterations(20)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Speech/vi/sentence/whole_text_first", SpeakWholeFirst, kSentence, &Whole)
        ->Iterations(20)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Speech/vi/paragraph/streamed", SpeakStreamed, kParagraph, &StreamedLong)
        ->Iterations(10)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Speech/vi/paragraph/whole_text_first", SpeakWholeFirst, kParagraph, &WholeLong)
        ->Iterations(10)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    BASS_Free();
    std::printf("speech, speak call to first non-silent frame, \"%s\": streamed %.1f ms mean, %.1f ms worst "
                "(first speech of the run %.1f ms); whole text first %.1f ms mean, %.1f ms worst\n",
                kSentence, Streamed.Mean(), Streamed.Worst(), FirstSpeechMs, Whole.Mean(), Whole.Worst());
    std::printf("ratio streamed / whole text first = %.3f; worst streamed / goal (%.0f ms) = %.3f\n",
                Whole.Mean() > 0 ? Streamed.Mean() / Whole.Mean() : 0.0, kGoalMs, Streamed.Worst() / kGoalMs);
    std::printf("paragraph of %d characters: streamed %.1f ms mean, whole text first %.1f ms mean, ratio %.3f\n",
                int(QString::fromUtf8(kParagraph).size()), StreamedLong.Mean(), WholeLong.Mean(),
                WholeLong.Mean() > 0 ? StreamedLong.Mean() / WholeLong.Mean() : 0.0);
    benchmark::Shutdown();
    return 0;
}
