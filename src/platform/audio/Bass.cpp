// The program's sound calls over one process-wide mixer and output.
#include "platform/audio/Bass.h"

#include "platform/audio/Decoder.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/Output.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

namespace pimoli {

namespace {

// Offers the program's sound calls as free functions over one shared engine: a mixer that holds
// the streams, an output that plays them, and converters for streams fed in pieces. Sounds from
// files, memory or PCM are converted whole and handed to the mixer by AddStream, whose handle
// names them in later calls. Channel calls go through OnChannel, which runs their work on the live
// channel. Failures leave their code in LastError, which is kept per thread, so it must be read on
// the thread that made the call. BASS_Init has to succeed before streams can be created.
constexpr uint64_t kNoValue = ~uint64_t(0);
// Flags a channel reports back; the loop bit is the only one that changes later.
constexpr uint32_t kChannelFlags = BASS_SAMPLE_LOOP | BASS_SAMPLE_FX | BASS_STREAM_PRESCAN;
// Largest span BASS_ChannelSeconds2Bytes converts (far beyond any stream).
constexpr double kMaxSeconds = 1e9;

// The process-wide state behind the calls. Output is built with a reference to Mixer, so Mixer
// must stay declared before it: members are built in this order and destroyed in reverse.
struct TEngine {
    std::mutex StateLock;    // serialises BASS_Init and BASS_Free
    bool Started = false;
    TAudioMixer Mixer;
    TAudioOutput Output{Mixer};
    std::atomic<uint32_t> BufferMs{500};
    // The converters of the fed streams still waiting for their last piece. The lock also keeps
    // the pieces of one stream in order.
    std::mutex FeedLock;
    std::unordered_map<HSTREAM, std::unique_ptr<TPcmConverter>> Feeds;

    ~TEngine()
    {
        // The output closes first, so it no longer asks for sound when the mixer closes. BASS_Free
        // keeps the same order.
        Output.Close();
        Mixer.Close();
    }
};

TEngine& Engine()
{
    // Built on the first call from any thread; the language makes that initialisation happen once.
    static TEngine engine;
    return engine;
}

thread_local int LastError = BASS_OK;

template <class T> T Fail(int code, T result)
{
    LastError = code;
    return result;
}

template <class T> T Done(T result)
{
    LastError = BASS_OK;
    return result;
}

int ErrorOf(TDecodeResult result)
{
    switch (result) {
    case TDecodeResult::Ok: return BASS_OK;
    case TDecodeResult::FileOpen: return BASS_ERROR_FILEOPEN;
    case TDecodeResult::Format: return BASS_ERROR_FILEFORM;
    case TDecodeResult::TooLong: return BASS_ERROR_MEM;
    }
    // Reached only by a value outside the enumeration. With no default case, compilers can point
    // out a new result that was not handled.
    return BASS_ERROR_FILEFORM;
}

// Takes the samples out of sound by moving them. Of flags, the channel keeps only the
// kChannelFlags bits, so others, such as BASS_UNICODE, are not reported back.
HSTREAM AddStream(TDecodeResult result, TDecodedSound& sound, uint32_t flags)
{
    if (result != TDecodeResult::Ok) return Fail<HSTREAM>(ErrorOf(result), 0);
    const HSTREAM handle = Engine().Mixer.Add(std::move(sound), (flags & BASS_SAMPLE_LOOP) != 0,
                                              flags & kChannelFlags);
    // Callers test IsOpen before decoding, but the mixer's state can change while a long sound is
    // decoded, so a refusal is handled here as well.
    if (!handle) return Fail<HSTREAM>(BASS_ERROR_INIT, 0);
    return Done(handle);
}

// Runs f on the live channel behind handle; result is what f gives, or bad with
// BASS_ERROR_HANDLE. f may set LastError itself through Fail; otherwise the call succeeds.
template <class R, class F> R OnChannel(uint32_t handle, R bad, F&& f)
{
    R result = bad;
    // Cleared before f runs: cleared afterwards, it would wipe out the code f set through Fail.
    LastError = BASS_OK;
    if (!Engine().Mixer.With(handle, [&](TMixChannel& ch) { result = f(ch); }))
        return Fail(BASS_ERROR_HANDLE, bad);
    return result;
}

} // namespace

bool BASS_Init(int device, uint32_t freq, uint32_t flags, void*, const void*)
{
    TEngine& e = Engine();
    std::lock_guard<std::mutex> hold(e.StateLock);
    if (e.Started) return Fail(BASS_ERROR_ALREADY, false);
    // The mixer works at one fixed rate; 0 leaves the choice to it, and another rate is refused.
    if (freq != 0 && freq != kMixRate) return Fail(BASS_ERROR_FORMAT, false);
    if (device < BASS_DEVICE_DEFAULT) return Fail(BASS_ERROR_DEVICE, false);
    switch (e.Output.Open(device, (flags & BASS_DEVICE_MANUAL) != 0)) {
    case TOutputResult::Ok: break;
    case TOutputResult::BadDevice: return Fail(BASS_ERROR_DEVICE, false);
    case TOutputResult::NoThread: return Fail(BASS_ERROR_START, false);
    }
    // Opened once the output has succeeded. After a failed open, Started is still false and the
    // mixer untouched, so BASS_Init can be tried again.
    e.Mixer.Open();
    e.Started = true;
    return Done(true);
}

bool BASS_Free()
{
    TEngine& e = Engine();
    std::lock_guard<std::mutex> hold(e.StateLock);
    if (!e.Started) return Fail(BASS_ERROR_INIT, false);
    e.Output.Close();
    e.Mixer.Close();
    {
        // Taken while StateLock is held. The other users of FeedLock do not take StateLock, so the
        // two locks cannot block each other.
        std::lock_guard<std::mutex> feeds(e.FeedLock);
        e.Feeds.clear();
    }
    e.Started = false;
    return Done(true);
}

int BASS_ErrorGetCode() { return LastError; }

bool BASS_Start()
{
    if (!Engine().Output.Resume()) return Fail(BASS_ERROR_INIT, false);
    return Done(true);
}

bool BASS_SetConfig(uint32_t option, uint32_t value)
{
    if (option != BASS_CONFIG_BUFFER) return Fail(BASS_ERROR_ILLTYPE, false);
    // Streams are decoded whole and the device buffer is fixed, so the value changes nothing;
    // it is kept for BASS_GetConfig.
    Engine().BufferMs = std::clamp<uint32_t>(value, 10, 5000);
    return Done(true);
}

uint32_t BASS_GetConfig(uint32_t option)
{
    // The failure value cannot be mistaken for a setting, as those end at 5000.
    if (option != BASS_CONFIG_BUFFER) return Fail(BASS_ERROR_ILLTYPE, ~uint32_t(0));
    return Done(Engine().BufferMs.load());
}

HSTREAM BASS_StreamCreateFile(bool mem, const void* file, uint64_t offset, uint64_t length,
                              uint32_t flags)
{
    if (!Engine().Mixer.IsOpen()) return Fail<HSTREAM>(BASS_ERROR_INIT, 0);
    if (!file) return Fail<HSTREAM>(BASS_ERROR_FILEOPEN, 0);
    TDecodedSound sound;
    TDecodeResult result;
    if (mem) {
        // Memory has no end of its own to find, so a length is required. The last test is written
        // as a subtraction because offset + length could wrap round and look small.
        if (length == 0 || length > uint64_t(SIZE_MAX) || offset > uint64_t(SIZE_MAX) - length)
            return Fail<HSTREAM>(BASS_ERROR_ILLPARAM, 0);
        result = DecodeSoundFromMemory(static_cast<const uint8_t*>(file) + offset, size_t(length),
                                       sound);
    } else {
        // With BASS_UNICODE, file points to zero-terminated UTF-16, which is turned into the
        // platform's file name encoding; otherwise its bytes are taken as they stand.
        const QByteArray path =
            flags & BASS_UNICODE
                ? QFile::encodeName(QString::fromUtf16(static_cast<const char16_t*>(file)))
                : QByteArray(static_cast<const char*>(file));
        result = DecodeSoundFromFile(path.toStdString(), offset, length, sound);
    }
    return AddStream(result, sound, flags);
}

HSTREAM BASS_StreamCreatePcm(const int16_t* samples, uint64_t frames, uint32_t rate,
                             uint32_t channels, uint32_t flags)
{
    if (!Engine().Mixer.IsOpen()) return Fail<HSTREAM>(BASS_ERROR_INIT, 0);
    TDecodedSound sound;
    const TDecodeResult result = ConvertPcm(samples, frames, rate, channels, sound);
    // There is no file here, so a format failure means unusable arguments and is reported as such,
    // not as the BASS_ERROR_FILEFORM that ErrorOf would give.
    if (result == TDecodeResult::Format) return Fail<HSTREAM>(BASS_ERROR_ILLPARAM, 0);
    return AddStream(result, sound, flags);
}

HSTREAM BASS_StreamCreatePush(uint32_t rate, uint32_t channels, uint32_t flags)
{
    TEngine& e = Engine();
    if (!e.Mixer.IsOpen()) return Fail<HSTREAM>(BASS_ERROR_INIT, 0);
    std::unique_ptr<TPcmConverter> converter = TPcmConverter::Create(rate, channels);
    if (!converter) return Fail<HSTREAM>(BASS_ERROR_ILLPARAM, 0);
    // The stream starts empty and without the loop bit, since its end is not known yet.
    const HSTREAM handle = e.Mixer.Add(TDecodedSound{}, false, flags & kChannelFlags & ~BASS_SAMPLE_LOOP);
    if (!handle) return Fail<HSTREAM>(BASS_ERROR_INIT, 0);
    // Marks that more data may come; BASS_ChannelIsActive then reports a drained stream as
    // stalled.
    e.Mixer.With(handle, [](TMixChannel& ch) { ch.Feeding = true; });
    std::lock_guard<std::mutex> hold(e.FeedLock);
    e.Feeds[handle] = std::move(converter);
    return Done(handle);
}

bool BASS_StreamPutData(HSTREAM handle, const int16_t* samples, uint64_t frames, bool last)
{
    TEngine& e = Engine();
    std::lock_guard<std::mutex> hold(e.FeedLock);
    const auto it = e.Feeds.find(handle);
    if (it == e.Feeds.end()) return Fail(BASS_ERROR_HANDLE, false);
    // A null pointer with zero frames is allowed: with last set, it ends the stream without new
    // samples.
    if (!samples && frames > 0) return Fail(BASS_ERROR_ILLPARAM, false);
    // Converted outside the mixer's lock; only the append holds it.
    std::vector<int16_t> piece;
    // Finish adds to the same piece and is skipped when Push has failed.
    const bool converted = it->second->Push(samples, frames, piece) && (!last || it->second->Finish(piece));
    // A failed conversion also ends the feeding, so the stream does not wait for data that can no
    // longer follow.
    const bool ends = last || !converted;
    bool appended = true;
    const bool alive = e.Mixer.With(handle, [&](TMixChannel& ch) {
        // The exception is caught inside the callback so that running out of memory becomes an
        // error code for the caller.
        try {
            ch.Sound.Samples.insert(ch.Sound.Samples.end(), piece.begin(), piece.end());
        } catch (const std::bad_alloc&) {
            appended = false;
        }
        if (ends || !appended) ch.Feeding = false;
    });
    // Once the converter is gone, further pieces for this handle fail with BASS_ERROR_HANDLE.
    if (ends || !appended || !alive) e.Feeds.erase(it);
    if (!alive) return Fail(BASS_ERROR_HANDLE, false);
    if (!converted || !appended) return Fail(BASS_ERROR_MEM, false);
    return Done(true);
}

bool BASS_StreamFree(HSTREAM handle)
{
    TEngine& e = Engine();
    // Removed from the mixer before FeedLock is taken. A BASS_StreamPutData running meanwhile
    // finds the channel gone and erases the converter itself; the second erase then finds nothing
    // and does no harm.
    if (!e.Mixer.Remove(handle)) return Fail(BASS_ERROR_HANDLE, false);
    std::lock_guard<std::mutex> hold(e.FeedLock);
    e.Feeds.erase(handle);
    return Done(true);
}

bool BASS_ChannelPlay(uint32_t handle, bool restart)
{
    return OnChannel(handle, false, [&](TMixChannel& ch) {
        ch.Play(restart);
        return true;
    });
}

bool BASS_ChannelStop(uint32_t handle)
{
    return OnChannel(handle, false, [](TMixChannel& ch) {
        ch.Stop();
        return true;
    });
}

bool BASS_ChannelPause(uint32_t handle)
{
    return OnChannel(handle, false, [](TMixChannel& ch) {
        return ch.Pause() ? true : Fail(BASS_ERROR_NOPLAY, false);
    });
}

uint32_t BASS_ChannelIsActive(uint32_t handle)
{
    return OnChannel(handle, BASS_ACTIVE_STOPPED, [](TMixChannel& ch) {
        // With 1000 frames fed and Pos at 1000, a playing stream is waiting for its next piece and
        // has not ended.
        if (ch.State == TChannelState::Playing && ch.Feeding && ch.Pos >= ch.Frames())
            return BASS_ACTIVE_STALLED;
        // Relies on the numbers of TChannelState matching the BASS_ACTIVE_ codes.
        return uint32_t(ch.State);
    });
}

uint32_t BASS_ChannelFlags(uint32_t handle, uint32_t flags, uint32_t mask)
{
    return OnChannel(handle, ~uint32_t(0), [&](TMixChannel& ch) {
        const uint32_t change = ch.Feeding ? 0 : mask & BASS_SAMPLE_LOOP;    // a fed stream cannot loop
        // Bits outside change keep their value, so a mask of 0 just reads the flags. Loop is then
        // set from the same bit to keep the two in step.
        ch.Flags = (ch.Flags & ~change) | (flags & change);
        ch.Loop = (ch.Flags & BASS_SAMPLE_LOOP) != 0;
        return ch.Flags;
    });
}

bool BASS_ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value)
{
    return OnChannel(handle, false, [&](TMixChannel& ch) {
        if (attrib != BASS_ATTRIB_VOL) return Fail(BASS_ERROR_ILLTYPE, false);
        // std::clamp would let a NaN through, as its comparisons with the limits are all false.
        if (std::isnan(value)) return Fail(BASS_ERROR_ILLPARAM, false);
        ch.Volume = std::clamp(value, 0.0f, BASS_MAX_VOLUME);
        // A stream that is not sounding takes the new volume at once, without a glide.
        if (ch.State != TChannelState::Playing) ch.MixVolume = ch.Volume;
        return true;
    });
}

bool BASS_ChannelGetAttribute(uint32_t handle, uint32_t attrib, float* value)
{
    return OnChannel(handle, false, [&](TMixChannel& ch) {
        if (attrib != BASS_ATTRIB_VOL) return Fail(BASS_ERROR_ILLTYPE, false);
        if (!value) return Fail(BASS_ERROR_ILLPARAM, false);
        *value = ch.Volume;
        return true;
    });
}

uint64_t BASS_ChannelGetLength(uint32_t handle, uint32_t mode)
{
    return OnChannel(handle, kNoValue, [&](TMixChannel& ch) {
        if (mode != BASS_POS_BYTE) return Fail(BASS_ERROR_ILLTYPE, kNoValue);
        // Counted in the mixer's format, not the source file's. For a fed stream it covers the
        // frames received so far.
        return ch.Frames() * kMixBytesPerFrame;
    });
}

uint64_t BASS_ChannelGetPosition(uint32_t handle, uint32_t mode)
{
    return OnChannel(handle, kNoValue, [&](TMixChannel& ch) {
        if (mode != BASS_POS_BYTE) return Fail(BASS_ERROR_ILLTYPE, kNoValue);
        return ch.Pos * kMixBytesPerFrame;
    });
}

bool BASS_ChannelSetPosition(uint32_t handle, uint64_t pos, uint32_t mode)
{
    return OnChannel(handle, false, [&](TMixChannel& ch) {
        if (mode != BASS_POS_BYTE) return Fail(BASS_ERROR_ILLTYPE, false);
        // Rounds down to a whole frame: if a frame had 4 bytes, position 10 would give frame 2. A
        // position equal to the length, the very end, is accepted.
        const uint64_t frame = pos / kMixBytesPerFrame;
        if (frame > ch.Frames()) return Fail(BASS_ERROR_POSITION, false);
        ch.SetPos(frame);
        return true;
    });
}

double BASS_ChannelBytes2Seconds(uint32_t handle, uint64_t pos)
{
    return OnChannel(handle, -1.0, [&](TMixChannel&) {
        // The result is the same for every stream, as the mixer has one rate and frame size; the
        // handle must still be live.
        return double(pos) / double(kMixRate * kMixBytesPerFrame);
    });
}

uint64_t BASS_ChannelSeconds2Bytes(uint32_t handle, double seconds)
{
    return OnChannel(handle, kNoValue, [&](TMixChannel&) {
        // Written as a negated range so that a NaN fails it too. The upper limit also keeps the
        // conversion to an integer in range.
        if (!(seconds >= 0.0 && seconds <= kMaxSeconds)) return Fail(BASS_ERROR_ILLPARAM, kNoValue);
        // The small allowance keeps a value that came from BASS_ChannelBytes2Seconds on its own
        // frame despite rounding in the division.
        const uint64_t frames = uint64_t(std::floor(seconds * double(kMixRate) + 1e-6));
        return frames * kMixBytesPerFrame;
    });
}

bool BASS_IsSilentOutput()
{
    const TOutputKind kind = Engine().Output.Kind();
    // False is also the answer for a real device; BASS_ErrorGetCode tells the two apart.
    if (kind == TOutputKind::Closed) return Fail(BASS_ERROR_INIT, false);
    return Done(kind != TOutputKind::Device);
}

std::string BASS_GetOutputDriver() { return Engine().Output.DriverName(); }

uint32_t BASS_MixFrames(int16_t* out, uint32_t frames)
{
    // Here the caller does the pulling, which needs an output of the Manual kind; otherwise
    // nothing is written to out and 0 comes back.
    if (Engine().Output.Kind() != TOutputKind::Manual) return Fail(BASS_ERROR_NOTAVAIL, 0u);
    Engine().Mixer.Mix(out, frames);
    return Done(frames);
}

} // namespace pimoli
