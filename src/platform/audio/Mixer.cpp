// The software mixer: channel state changes and the block-wise sum.
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace pimoli {

void TMixChannel::Play(bool restart)
{
    const uint64_t frames = Frames();
    if (restart) {
        Pos = 0;
        // A restart takes the wanted gain at once; otherwise the first block would ramp from
        // whatever gain the last one ended with.
        MixVolume = Volume;
    }
    if (Pos >= frames && !Feeding) Pos = 0;    // nothing left: a new play begins anew
    State = frames > 0 || Feeding ? TChannelState::Playing : TChannelState::Stopped;
}

bool TMixChannel::Pause()
{
    if (State == TChannelState::Stopped) return false;
    State = TChannelState::Paused;
    return true;
}

void TMixChannel::SetPos(uint64_t frame)
{
    // Keeps Pos at or below Frames(), which MixBlock relies on: it subtracts the two as unsigned
    // numbers.
    Pos = std::min(frame, Frames());
    // A playing channel set to its end wraps or stops here just as in MixBlock. A paused one keeps
    // the end position, and the next Play rewinds it.
    if (State == TChannelState::Playing && Pos >= Frames() && !Feeding) {
        if (Loop && Frames() > 0)
            Pos = 0;
        else
            State = TChannelState::Stopped;
    }
}

void TAudioMixer::Open()
{
    std::lock_guard<std::mutex> hold(FLock);
    FOpen = true;
}

void TAudioMixer::Close()
{
    // Declared outside the locked scope, so the swapped-out sounds are freed after the lock is
    // released and do not hold up a mix.
    std::unordered_map<uint32_t, std::unique_ptr<TMixChannel>> dropped;
    {
        std::lock_guard<std::mutex> hold(FLock);
        FOpen = false;
        dropped.swap(FChannels);
    }
}

bool TAudioMixer::IsOpen() const
{
    std::lock_guard<std::mutex> hold(FLock);
    return FOpen;
}

uint32_t TAudioMixer::Add(TDecodedSound&& sound, bool loop, uint32_t flags)
{
    auto channel = std::make_unique<TMixChannel>();
    channel->Sound = std::move(sound);
    channel->Loop = loop;
    channel->Flags = flags;
    std::lock_guard<std::mutex> hold(FLock);
    if (!FOpen) return 0;
    // The counter can wrap past its 32-bit range, so 0, which means failure, and handles still in
    // use are skipped.
    do {
        ++FLastHandle;
    } while (FLastHandle == 0 || FChannels.count(FLastHandle));
    FChannels.emplace(FLastHandle, std::move(channel));
    return FLastHandle;
}

bool TAudioMixer::Remove(uint32_t handle)
{
    std::unique_ptr<TMixChannel> dropped;
    std::lock_guard<std::mutex> hold(FLock);
    const auto it = FChannels.find(handle);
    if (it == FChannels.end()) return false;
    dropped = std::move(it->second);
    FChannels.erase(it);
    // dropped is destroyed after the lock is released (declared before the guard)
    return true;
}

size_t TAudioMixer::Count() const
{
    std::lock_guard<std::mutex> hold(FLock);
    return FChannels.size();
}

void TAudioMixer::Mix(int16_t* out, size_t frames)
{
    // FAccum holds one block, so longer requests are split: 600 frames become 256, 256 and 88. The
    // lock is free between blocks, and channel changes can land there.
    while (frames > 0) {
        const size_t n = std::min(frames, kBlockFrames);
        MixBlock(out, n);
        if (out) out += n * kMixChannels;
        frames -= n;
    }
}

void TAudioMixer::MixBlock(int16_t* out, size_t n)
{
    std::lock_guard<std::mutex> hold(FLock);
    if (out) std::fill(FAccum, FAccum + n * kMixChannels, 0.0f);
    for (auto& entry : FChannels) {
        TMixChannel& ch = *entry.second;
        if (ch.State != TChannelState::Playing) continue;
        const uint64_t frames = ch.Frames();
        const float v0 = ch.MixVolume, v1 = ch.Volume;
        // The gain moves evenly over the block to avoid a jump: from 1 to 0 in 256 frames, frame
        // 128 gets 0.5.
        const float step = (v1 - v0) / float(n);
        size_t done = 0;
        // Goes round again when a loop wraps inside the block: a 100-frame loop fills 256 frames
        // as 100, 100 and 56, leaving Pos at 56.
        while (done < n && ch.State == TChannelState::Playing) {
            const size_t take = size_t(std::min<uint64_t>(n - done, frames - ch.Pos));
            if (take == 0) {    // nothing left to play: an empty sound, or a fed one waiting
                if (!ch.Feeding) ch.State = TChannelState::Stopped;
                break;
            }
            if (out) {
                const int16_t* src = ch.Sound.Samples.data() + ch.Pos * kMixChannels;
                float* acc = FAccum + done * kMixChannels;
                if (v0 == v1) {
                    for (size_t i = 0; i < take * kMixChannels; ++i) acc[i] += float(src[i]) * v1;
                } else {
                    for (size_t i = 0; i < take; ++i) {
                        // Counted from the start of the block, not of this run, so the ramp
                        // carries on across a loop's wrap.
                        const float g = v0 + step * float(done + i);
                        acc[2 * i] += float(src[2 * i]) * g;
                        acc[2 * i + 1] += float(src[2 * i + 1]) * g;
                    }
                }
            }
            ch.Pos += take;
            done += take;
            // The end is acted on as soon as the last frame is mixed, so a finished sound reads
            // as stopped (or wrapped) straight away.
            if (ch.Pos >= frames) {
                if (ch.Loop && frames > 0)
                    ch.Pos = 0;
                else if (!ch.Feeding)
                    ch.State = TChannelState::Stopped;
            }
        }
        ch.MixVolume = v1;
    }
    if (out) {
        // Channels are summed unclipped and only the total is limited, before narrowing: 30000 +
        // 30000 gives 32767 instead of wrapping to a negative sample.
        for (size_t i = 0; i < n * kMixChannels; ++i)
            out[i] = int16_t(std::lrint(std::clamp(FAccum[i], -32768.0f, 32767.0f)));
    }
}

} // namespace pimoli
