// The software mixer: every stream's decoded PCM, its play state and position, summed into one
// 44100 Hz stereo 16-bit output block by whichever output drives it.
#pragma once

#include "platform/audio/Decoder.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace pimoli {

// Numbered as the channel-state query reports them. A stream that is still being fed reports
// Stalled while it plays with nothing left to mix; the channel itself stays Playing then.
enum class TChannelState : uint32_t { Stopped = 0, Playing = 1, Stalled = 2, Paused = 3 };

// One stream. Every field is guarded by the owning mixer's lock: touch it only inside
// TAudioMixer::With.
struct TMixChannel {
    TDecodedSound Sound;            // grows only while Feeding
    uint64_t Pos = 0;               // next frame to mix
    TChannelState State = TChannelState::Stopped;
    bool Loop = false;
    // More of the sound is still to come: reaching the end waits (silently, still playing)
    // instead of stopping. Never set together with Loop.
    bool Feeding = false;
    uint32_t Flags = 0;             // the flags the channel reports (loop bit kept in step with Loop)
    float Volume = 1.0f;            // wanted gain
    float MixVolume = 1.0f;         // gain the last block ended with; the next block ramps from it

    uint64_t Frames() const { return Sound.Frames(); }
    // restart: from the first frame. Otherwise from Pos, or from the first frame when the stream
    // is at its end. An empty sound stays stopped unless it is being fed.
    void Play(bool restart);
    // false when the channel is stopped (nothing to pause)
    bool Pause();
    void Stop() { State = TChannelState::Stopped; }
    // frame <= Frames(); a playing non-looping stream set to its end stops.
    void SetPos(uint64_t frame);
};

class TAudioMixer {
public:
    // Frames summed under one hold of the lock: short enough that callers on other threads never
    // wait more than a few microseconds.
    static constexpr size_t kBlockFrames = 256;

    TAudioMixer() = default;
    ~TAudioMixer() { Close(); }
    TAudioMixer(const TAudioMixer&) = delete;
    TAudioMixer& operator=(const TAudioMixer&) = delete;

    void Open();
    // Frees every channel; no channel is accepted until the next Open.
    void Close();
    bool IsOpen() const;

    // A new stopped channel; its handle (never 0, not reused while the process runs), or 0 when
    // the mixer is closed.
    uint32_t Add(TDecodedSound&& sound, bool loop, uint32_t flags);
    // false for an unknown handle. The sound's memory is released outside the lock.
    bool Remove(uint32_t handle);
    size_t Count() const;

    // Runs f(TMixChannel&) under the lock; false for an unknown handle.
    template <class F> bool With(uint32_t handle, F&& f)
    {
        std::lock_guard<std::mutex> hold(FLock);
        const auto it = FChannels.find(handle);
        if (it == FChannels.end()) return false;
        f(*it->second);
        return true;
    }

    // Advances every playing channel by frames and, when out is not null, writes the sum there
    // (frames × 2 samples). Allocates nothing, so it may run on the audio thread.
    void Mix(int16_t* out, size_t frames);

private:
    void MixBlock(int16_t* out, size_t frames);

    mutable std::mutex FLock;
    bool FOpen = false;
    uint32_t FLastHandle = 0;
    std::unordered_map<uint32_t, std::unique_ptr<TMixChannel>> FChannels;
    float FAccum[kBlockFrames * kMixChannels] = {};
};

} // namespace pimoli
