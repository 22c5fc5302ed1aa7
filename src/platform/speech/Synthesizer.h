// The process's one speech synthesiser: espeak-ng on a worker thread of its own, turning texts
// into PCM piece by piece and feeding each piece to a sound stream as soon as it is made.
#pragma once

#include "platform/audio/Bass.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pimoli {

// One text to speak. The synthesiser feeds Stream and always puts its last piece, also when the
// voice cannot be set or synthesis fails, so the stream comes to an end. Whoever cancels a job
// frees its stream; the synthesiser then stops working on it at its next piece.
struct TSpeechJob {
    std::string Voice;    // an espeak-ng voice identifier, as VoiceFor gives it
    std::string Text;     // UTF-8
    HSTREAM Stream = 0;   // a fed stream of SampleRate() Hz mono
    std::atomic<bool> Cancelled{false};
    std::atomic<bool> Done{false};   // the last piece has been put
};

class TSpeechSynthesizer {
public:
    // Starts espeak-ng on first use. Never fails: without its data the synthesiser is not Ready.
    static TSpeechSynthesizer& Instance();
    ~TSpeechSynthesizer();
    TSpeechSynthesizer(const TSpeechSynthesizer&) = delete;
    TSpeechSynthesizer& operator=(const TSpeechSynthesizer&) = delete;

    bool Ready() const { return FRate > 0; }
    uint32_t SampleRate() const { return FRate > 0 ? uint32_t(FRate) : 0; }

    // The voice for a language tag ("vi", "en-US", "vi_VN"; case and "_" or "-" do not matter):
    // the most preferred voice that lists the tag, else one that lists a shorter form of it
    // ("vi-VN" finds "vi"); empty when there is none.
    std::string VoiceFor(const QString& Language) const;

    // Jobs are synthesised one at a time, in the order queued.
    void Enqueue(std::shared_ptr<TSpeechJob> Job);

private:
    TSpeechSynthesizer();
    void Work();
    void Synthesise(TSpeechJob& Job);
    static int TakePiece(short* Wav, int Samples, void* Events);

    struct TVoiceLanguage {
        std::string Language;   // lower case, "-" between subtags
        int Priority;           // smaller is preferred
        std::string Voice;
    };

    int FRate = -1;                          // espeak-ng's output rate; -1 when it did not start
    std::vector<TVoiceLanguage> FLanguages;  // fixed once started
    std::string FCurrentVoice;               // worker thread only
    TSpeechJob* FCurrent = nullptr;          // worker thread only: the job being synthesised

    std::mutex FLock;                        // guards the queue and FQuit
    std::condition_variable FWake;
    std::deque<std::shared_ptr<TSpeechJob>> FQueue;
    std::atomic<bool> FQuit{false};
    std::thread FThread;
};

} // namespace pimoli
