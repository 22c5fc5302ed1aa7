// The sound mixer's cost and start latency, on the manual output (no device, the benchmark mixes).
//
// Prints the time to mix 16 playing streams into one 1024-frame buffer as a fraction of that
// buffer's real-time length (goal: at most 1 %), with steady volumes and with every stream's
// volume gliding; and the frames from a play call to the first non-silent output frame, for a
// stream started directly and for a sound started through a scene's sound manager (goal: at most
// one buffer).
#include "scene/SoundManager.h"
#include "platform/audio/Bass.h"

#include <QByteArray>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace pimoli;

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kBuffer = 1024;
constexpr int kStreams = 16;

void Put16(QByteArray& b, uint16_t v) { v = qToLittleEndian(v); b.append(reinterpret_cast<const char*>(&v), 2); }
void Put32(QByteArray& b, uint32_t v) { v = qToLittleEndian(v); b.append(reinterpret_cast<const char*>(&v), 4); }

// A stereo 44100 Hz PCM WAV of a tone that starts at its peak (cosine), so its first frame is
// not silent.
QByteArray ToneWav(double seconds, double hz, double amp)
{
    const uint32_t frames = uint32_t(seconds * kRate);
    QByteArray b;
    b.append("RIFF", 4);
    Put32(b, 36 + frames * 4);
    b.append("WAVEfmt ", 8);
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, 2);
    Put32(b, kRate);
    Put32(b, kRate * 4);
    Put16(b, 4);
    Put16(b, 16);
    b.append("data", 4);
    Put32(b, frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t s = int16_t(std::lrint(amp * std::cos(2 * M_PI * hz * i / kRate)));
        Put16(b, uint16_t(s));
        Put16(b, uint16_t(-s));
    }
    return b;
}

struct TResults {
    double SteadyFraction = 0, GlideFraction = 0;
    uint64_t DirectLatency = 0, ManagerLatency = 0;
} Results;

HSTREAM Stream(const QByteArray& wav, uint32_t flags)
{
    return BASS_StreamCreateFile(true, wav.constData(), 0, uint64_t(wav.size()), flags);
}

// 16 looping tones of different pitch and volume, all playing.
std::vector<HSTREAM> StartSixteen()
{
    std::vector<HSTREAM> streams;
    for (int i = 0; i < kStreams; ++i) {
        const HSTREAM h = Stream(ToneWav(1.0 + 0.13 * i, 220.0 + 37.0 * i, 1500), BASS_SAMPLE_FX | BASS_SAMPLE_LOOP);
        BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.4f + 0.05f * float(i));
        BASS_ChannelPlay(h, true);
        streams.push_back(h);
    }
    return streams;
}

void MixCost(benchmark::State& state, bool glide)
{
    if (!BASS_Init(BASS_DEVICE_SILENT, kRate, BASS_DEVICE_MANUAL, nullptr, nullptr)) {
        state.SkipWithError("no manual output");
        return;
    }
    const std::vector<HSTREAM> streams = StartSixteen();
    std::vector<int16_t> out(kBuffer * 2);
    int turn = 0;
    using Clock = std::chrono::steady_clock;
    Clock::duration spent{};
    for (auto _ : state) {
        if (glide) {
            ++turn;
            for (size_t i = 0; i < streams.size(); ++i)
                BASS_ChannelSetAttribute(streams[i], BASS_ATTRIB_VOL, (turn + int(i)) % 2 ? 0.3f : 0.9f);
        }
        const auto t0 = Clock::now();
        BASS_MixFrames(out.data(), kBuffer);
        spent += Clock::now() - t0;
        benchmark::DoNotOptimize(out.data());
    }
    const double perBuffer = std::chrono::duration<double>(spent).count() / double(state.iterations());
    const double fraction = perBuffer / (double(kBuffer) / kRate);
    state.counters["realtime_pct"] = fraction * 100;
    (glide ? Results.GlideFraction : Results.SteadyFraction) = fraction;
    BASS_Free();
}

// Mixes whole buffers after a start until a frame is not silent; the frames before it.
uint64_t FramesToSound()
{
    std::vector<int16_t> out(kBuffer * 2);
    for (uint64_t mixed = 0; mixed < 16 * kBuffer; mixed += kBuffer) {
        BASS_MixFrames(out.data(), kBuffer);
        for (uint32_t f = 0; f < kBuffer; ++f)
            if (out[2 * f] != 0 || out[2 * f + 1] != 0) return mixed + f;
    }
    return ~uint64_t(0);
}

void Latency(benchmark::State& state, bool throughManager)
{
    if (!BASS_Init(BASS_DEVICE_SILENT, kRate, BASS_DEVICE_MANUAL, nullptr, nullptr)) {
        state.SkipWithError("no manual output");
        return;
    }
    const QByteArray wav = ToneWav(0.5, 440, 6000);
    TBassSoundManager manager;
    TObject owner;
    uint64_t worst = 0;
    for (auto _ : state) {
        HSTREAM h = 0;
        if (throughManager) {
            if (!manager.Play(wav, &owner, 1, false)) state.SkipWithError("the sound did not start");
        } else {
            h = Stream(wav, BASS_SAMPLE_FX);
            BASS_ChannelPlay(h, true);
        }
        worst = std::max(worst, FramesToSound());
        if (h) BASS_StreamFree(h);
    }
    manager.StopAllNonNotify();
    state.counters["frames"] = double(worst);
    (throughManager ? Results.ManagerLatency : Results.DirectLatency) = worst;
    BASS_Free();
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("Mix/16streams/1024frames/steady", MixCost, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Mix/16streams/1024frames/gliding", MixCost, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Latency/stream", Latency, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Latency/manager", Latency, true)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("mixer, %d streams into one %u-frame buffer (%.1f ms): %.3f %% of real time steady, %.3f %% "
                "gliding (goal <= 1 %%)\n",
                kStreams, kBuffer, 1000.0 * kBuffer / kRate, Results.SteadyFraction * 100,
                Results.GlideFraction * 100);
    std::printf("latency, play call to first non-silent frame: %llu frames direct, %llu frames through the "
                "sound manager (goal <= %u)\n",
                static_cast<unsigned long long>(Results.DirectLatency),
                static_cast<unsigned long long>(Results.ManagerLatency), kBuffer);
    benchmark::Shutdown();
    return 0;
}
