// Sound decoding through libsndfile's virtual I/O, with down-mixing to stereo and linear
// resampling to the mix rate.
#include "platform/audio/Decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace pimoli {

namespace {

// Turns encoded sound from memory or a file range, or raw interleaved 16-bit PCM, into stereo
// 16-bit frames at kMixRate. Encoded input is wrapped as a TByteSource, which libsndfile reads
// through the Vio callbacks; DecodeSource then passes blocks of at most kChunkFrames through
// TDownmix and TLinearResampler. Raw PCM takes the same two steps inside TPcmConverter, which can
// be fed piece by piece. The resampler carries state from block to block, so blocks must arrive in
// order and Finish must follow the last one. Output is capped at kMaxDecodedFrames.
constexpr size_t kChunkFrames = 4096;

// A bounded, seekable view of the encoded bytes; libsndfile reads it through the callbacks below.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual int64_t Size() const = 0;
    // Reads up to n bytes at pos (0 <= pos <= Size()); returns the bytes read.
    virtual int64_t ReadAt(int64_t pos, void* dst, int64_t n) = 0;

    // Read cursor, moved by VioSeek and VioRead alone and kept inside [0, Size()], as ReadAt
    // requires.
    int64_t Pos = 0;
};

// Borrows the caller's bytes without copying them, so they must stay valid until decoding ends.
class TMemorySource final : public TByteSource {
public:
    TMemorySource(const uint8_t* data, size_t size) : FData(data), FSize(int64_t(size)) {}
    int64_t Size() const override { return FSize; }
    int64_t ReadAt(int64_t pos, void* dst, int64_t n) override
    {
        n = std::min(n, FSize - pos);
        if (n <= 0) return 0;
        std::memcpy(dst, FData + pos, size_t(n));
        return n;
    }

private:
    const uint8_t* FData;
    int64_t FSize;
};

// Serves a byte range of a regular file; position 0 of the source is byte FBase of the file.
class TFileSource final : public TByteSource {
public:
    ~TFileSource() override
    {
        if (FFd >= 0) ::close(FFd);
    }
    // False when the file cannot be opened or the range does not lie inside it.
    bool Open(const std::string& path, uint64_t offset, uint64_t length)
    {
        FFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (FFd < 0) return false;
        struct stat st {};
        // On this and the later failures the descriptor stays in FFd and the destructor closes it.
        if (::fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
        const uint64_t fileSize = uint64_t(st.st_size);
        // Checked before the subtraction, which would otherwise wrap. Comparing length with rest
        // also avoids the overflow that offset + length could have.
        if (offset > fileSize) return false;
        const uint64_t rest = fileSize - offset;
        // An offset equal to the file size passes with a range of 0 bytes; DecodeSource then
        // answers Format.
        if (length == 0) length = rest;
        if (length > rest) return false;
        FBase = int64_t(offset);
        FSize = int64_t(length);
        return true;
    }
    int64_t Size() const override { return FSize; }
    int64_t ReadAt(int64_t pos, void* dst, int64_t n) override
    {
        n = std::min(n, FSize - pos);
        int64_t done = 0;
        // pread may return less than asked, so it is repeated until n bytes are in; an error or
        // the end of the file ends the loop with the count so far.
        while (done < n) {
            const ssize_t got = ::pread(FFd, static_cast<uint8_t*>(dst) + done, size_t(n - done),
                                        off_t(FBase + pos + done));
            if (got <= 0) break;
            done += got;
        }
        return done;
    }

private:
    int FFd = -1;
    int64_t FBase = 0;
    int64_t FSize = 0;
};

sf_count_t VioLength(void* user) { return static_cast<TByteSource*>(user)->Size(); }

sf_count_t VioSeek(sf_count_t offset, int whence, void* user)
{
    auto* src = static_cast<TByteSource*>(user);
    int64_t base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = src->Pos; break;
    case SEEK_END: base = src->Size(); break;
    default: return -1;
    }
    // Positions stay inside [0, Size()]: a seek past the end lands on it and reads nothing.
    if (offset < -base) return -1;
    src->Pos = std::min(base + offset, src->Size());
    return src->Pos;
}

sf_count_t VioRead(void* ptr, sf_count_t count, void* user)
{
    auto* src = static_cast<TByteSource*>(user);
    if (count <= 0) return 0;
    const int64_t got = src->ReadAt(src->Pos, ptr, count);
    src->Pos += got;
    return got;
}

// Fills the write slot of SF_VIRTUAL_IO; sources are opened with SFM_READ, and this accepts no
// bytes.
sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t VioTell(void* user) { return static_cast<TByteSource*>(user)->Pos; }

// Clamps before the conversion, since a value outside the 16-bit range would not survive the cast.
int16_t ClampSample(float v)
{
    return int16_t(std::lrint(std::clamp(v, -32768.0f, 32767.0f)));
}

// Weights that fold n source channels into left and right.
class TDownmix {
public:
    // map: libsndfile channel positions, or empty when the file gives none.
    TDownmix(int channels, const std::vector<int>& map) : FChannels(channels)
    {
        // Mono and stereo need no weights: Apply copies them directly and ignores any map.
        if (channels <= 2) return;
        FLeft.assign(size_t(channels), 0.0f);
        FRight.assign(size_t(channels), 0.0f);
        float sumL = 0, sumR = 0;
        for (int c = 0; c < channels; ++c) {
            // Without a map each channel counts as mono, so both sides get the same average of all
            // channels.
            const int pos = map.empty() ? SF_CHANNEL_MAP_MONO : map[size_t(c)];
            float l = 0, r = 0;
            switch (pos) {
            case SF_CHANNEL_MAP_LEFT: case SF_CHANNEL_MAP_FRONT_LEFT:
            case SF_CHANNEL_MAP_REAR_LEFT: case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
            case SF_CHANNEL_MAP_SIDE_LEFT: case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
            case SF_CHANNEL_MAP_TOP_REAR_LEFT:
                l = 1; break;
            case SF_CHANNEL_MAP_RIGHT: case SF_CHANNEL_MAP_FRONT_RIGHT:
            case SF_CHANNEL_MAP_REAR_RIGHT: case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
            case SF_CHANNEL_MAP_SIDE_RIGHT: case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
            case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
                r = 1; break;
            // The low-frequency channel keeps weight 0 on both sides and is dropped from the mix.
            case SF_CHANNEL_MAP_LFE:
                break;
            default:    // centre, mono, unknown: both sides
                l = r = 1; break;
            }
            FLeft[size_t(c)] = l;
            FRight[size_t(c)] = r;
            sumL += l;
            sumR += r;
        }
        // Averages rather than sums, so that folding never clips.
        for (int c = 0; c < channels; ++c) {
            // For left, right, centre, LFE, rear left and rear right, sumL is 3, so left is a
            // third each of left, centre and rear left. A side that no channel feeds has sum 0 and
            // stays silent instead of dividing by zero.
            if (sumL > 0) FLeft[size_t(c)] /= sumL;
            if (sumR > 0) FRight[size_t(c)] /= sumR;
        }
    }

    // in holds frames × FChannels samples and out needs room for frames × 2; the two must not
    // overlap.
    void Apply(const int16_t* in, size_t frames, int16_t* out) const
    {
        if (FChannels == 1) {
            for (size_t i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = in[i];
        } else if (FChannels == 2) {
            std::memcpy(out, in, frames * 2 * sizeof(int16_t));
        } else {
            for (size_t i = 0; i < frames; ++i) {
                const int16_t* f = in + i * size_t(FChannels);
                float l = 0, r = 0;
                for (int c = 0; c < FChannels; ++c) {
                    l += FLeft[size_t(c)] * f[c];
                    r += FRight[size_t(c)] * f[c];
                }
                out[2 * i] = ClampSample(l);
                out[2 * i + 1] = ClampSample(r);
            }
        }
    }

private:
    int FChannels;
    std::vector<float> FLeft, FRight;
};

// Streaming linear interpolation of stereo frames from the source rate to kMixRate. Output frame
// k sits at source position k * rate / kMixRate; a sound of n source frames gives every k whose
// position is below n, the last ones holding the final frame.
class TLinearResampler {
public:
    explicit TLinearResampler(uint32_t rate) : FRate(rate) {}

    // False when the output would exceed kMaxDecodedFrames.
    bool Push(const int16_t* in, size_t frames, std::vector<int16_t>& out)
    {
        if (frames == 0) return true;
        // Equal rates copy straight through. FOut is kept level with FBase so that Finish finds
        // nothing to add.
        if (FRate == kMixRate) {
            if (FBase + frames > kMaxDecodedFrames) return false;
            out.insert(out.end(), in, in + frames * 2);
            FBase += frames;
            FOut = FBase;
            return true;
        }
        // Index, counted from the start of the whole sound, of the newest source frame at hand.
        const uint64_t last = FBase + frames - 1;
        for (;;) {
            const uint64_t num = FOut * FRate;
            const uint64_t i0 = num / kMixRate;
            // Interpolation needs frame i0 + 1 too, so an output frame that lies past the last
            // pair waits for the next block or for Finish. Three frames at 22050 Hz give outputs 0
            // to 3 here; output 4 sits on source frame 2 and waits.
            if (i0 + 1 > last) break;
            if (FOut >= kMaxDecodedFrames) return false;
            const int64_t rem = int64_t(num % kMixRate);
            // The previous call stopped only once i0 had reached its last frame, so i0 is never
            // earlier than FBase - 1. That one frame is no longer in the input and comes from
            // FPrev.
            const int16_t* a = i0 + 1 == FBase ? FPrev : in + 2 * (i0 - FBase);
            const int16_t* b = in + 2 * (i0 + 1 - FBase);
            out.push_back(Lerp(a[0], b[0], rem));
            out.push_back(Lerp(a[1], b[1], rem));
            ++FOut;
        }
        FPrev[0] = in[2 * (frames - 1)];
        FPrev[1] = in[2 * (frames - 1) + 1];
        FBase += frames;
        return true;
    }

    // Call after the last Push: emits the outputs still waiting, holding the final source frame.
    // For three frames at 22050 Hz these are outputs 4 and 5, six in all. A sound without frames
    // gives nothing.
    bool Finish(std::vector<int16_t>& out)
    {
        while (FOut * FRate / kMixRate < FBase) {
            if (FOut >= kMaxDecodedFrames) return false;
            out.push_back(FPrev[0]);
            out.push_back(FPrev[1]);
            ++FOut;
        }
        return true;
    }

private:
    // a + (b - a) * rem / kMixRate, rounded half away from zero.
    static int16_t Lerp(int16_t a, int16_t b, int64_t rem)
    {
        const int64_t d = kMixRate;
        const int64_t v = int64_t(a) * (d - rem) + int64_t(b) * rem;
        // Integer division truncates towards zero, so negative sums are negated, rounded and
        // negated back. Halfway between 0 and 1 gives 1, and between 0 and -1 gives -1.
        return int16_t(v >= 0 ? (v + d / 2) / d : -((-v + d / 2) / d));
    }

    uint32_t FRate;
    uint64_t FOut = 0;    // next output frame
    uint64_t FBase = 0;   // source frames pushed so far
    int16_t FPrev[2] = {0, 0};
};

// Output frames a source of the given length will give (for reserving, never trusted further).
uint64_t ExpectedFrames(uint64_t frames, uint32_t rate)
{
    // 0 means no estimate; the bound also keeps the product below small. Callers must not read 0
    // as a short sound when frames is above 0.
    if (rate == 0 || frames > kMaxDecodedFrames * 64) return 0;
    // Rounds up, matching the resampler: 3 frames at 48000 Hz end at output position 2.76, so
    // outputs 0, 1 and 2 exist.
    return (frames * kMixRate + rate - 1) / rate;
}

TDecodeResult DecodeSource(TByteSource& source, TDecodedSound& sound)
{
    sound.Samples.clear();
    if (source.Size() <= 0) return TDecodeResult::Format;

    SF_VIRTUAL_IO vio{VioLength, VioSeek, VioRead, VioWrite, VioTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&vio, SFM_READ, &info, &source);
    if (!file) return TDecodeResult::Format;
    // Closes the file on each way out below, exceptions included.
    struct TCloser {
        SNDFILE* f;
        ~TCloser() { sf_close(f); }
    } closer{file};

    if (info.channels <= 0 || info.channels > 256 || info.samplerate <= 0 ||
        info.samplerate > 1'000'000)
        return TDecodeResult::Format;
    // A sound that says it is too long is refused before any work; one that lies is stopped
    // when its output reaches the limit.
    if (info.frames > 0 && info.frames != SF_COUNT_MAX) {
        const uint64_t claimed = uint64_t(info.frames);
        // Tested first because ExpectedFrames returns 0 for such lengths, which would pass the
        // second test. It refuses nothing that fits: at 1,000,000 Hz, 64 times the limit still
        // resamples to about 2.8 times the limit.
        if (claimed > kMaxDecodedFrames * 64 ||
            ExpectedFrames(claimed, uint32_t(info.samplerate)) > kMaxDecodedFrames)
            return TDecodeResult::TooLong;
    }
    // Makes libsndfile clip floating-point samples beyond full scale when converting to 16 bits,
    // instead of letting them wrap.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    std::vector<int> map;
    if (info.channels > 2) {
        map.assign(size_t(info.channels), 0);
        if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(),
                       int(map.size() * sizeof(int))) != SF_TRUE)
            map.clear();
    }
    const TDownmix downmix(info.channels, map);
    TLinearResampler resampler(uint32_t(info.samplerate));

    try {
        // Reserve only what the input could plausibly hold, not what a header claims.
        const uint64_t expected = ExpectedFrames(uint64_t(std::max<sf_count_t>(info.frames, 0)),
                                                 uint32_t(info.samplerate));
        const uint64_t plausible = uint64_t(source.Size()) * 16;
        // A 1000-byte input may reserve at most 16000 bytes, whatever length it claims. Sounds
        // that really expand further still decode; the vector just grows as they do.
        if (expected > 0 && expected <= kMaxDecodedFrames && expected * kMixBytesPerFrame <= plausible)
            sound.Samples.reserve(size_t(expected * kMixChannels));

        std::vector<int16_t> raw(kChunkFrames * size_t(info.channels));
        std::vector<int16_t> stereo(kChunkFrames * 2);
        for (;;) {
            const sf_count_t got = sf_readf_short(file, raw.data(), sf_count_t(kChunkFrames));
            // A read error ends the loop just as the end of the sound does: the frames decoded so
            // far are kept and the result is Ok.
            if (got <= 0) break;
            downmix.Apply(raw.data(), size_t(got), stereo.data());
            if (!resampler.Push(stereo.data(), size_t(got), sound.Samples)) {
                sound.Samples = {};
                return TDecodeResult::TooLong;
            }
        }
        if (!resampler.Finish(sound.Samples)) {
            sound.Samples = {};
            return TDecodeResult::TooLong;
        }
        // Growth can leave much unused capacity; it is given back only when above a quarter of the
        // size, as shrinking may copy the whole sound.
        if (sound.Samples.capacity() > sound.Samples.size() + sound.Samples.size() / 4)
            sound.Samples.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as TooLong, the same as passing the frame limit.
        sound.Samples = {};
        return TDecodeResult::TooLong;
    }
    return TDecodeResult::Ok;
}

} // namespace

TDecodeResult DecodeSoundFromMemory(const void* data, size_t size, TDecodedSound& sound)
{
    sound.Samples.clear();
    if (!data || size == 0) return TDecodeResult::Format;
    TMemorySource source(static_cast<const uint8_t*>(data), size);
    return DecodeSource(source, sound);
}

// FileOpen covers an empty path, a file that cannot be opened or is not regular, and a range
// outside it; Format means the range was read but not understood.
TDecodeResult DecodeSoundFromFile(const std::string& path, uint64_t offset, uint64_t length,
                                  TDecodedSound& sound)
{
    sound.Samples.clear();
    TFileSource source;
    if (path.empty() || !source.Open(path, offset, length)) return TDecodeResult::FileOpen;
    return DecodeSource(source, sound);
}

struct TPcmConverter::TState {
    // The empty map makes input of more than two channels an even average on both sides.
    TState(uint32_t rate, uint32_t channels) : Channels(channels), Downmix(int(channels), {}), Resampler(rate) {}
    uint32_t Channels;
    TDownmix Downmix;
    TLinearResampler Resampler;
    // Scratch block for down-mixed frames, kept between Push calls to save allocating it again.
    std::vector<int16_t> Stereo;
    // Once set it stays set: the resampler may have stopped inside a block, so later pieces could
    // not join up.
    bool Failed = false;
};

bool TPcmConverter::Fail()
{
    F->Failed = true;
    return false;
}

std::unique_ptr<TPcmConverter> TPcmConverter::Create(uint32_t rate, uint32_t channels)
{
    // The same limits DecodeSource sets for files; a zero rate would leave the resampler stuck on
    // the first source frame.
    if (rate == 0 || rate > 1'000'000 || channels == 0 || channels > 256) return nullptr;
    return std::unique_ptr<TPcmConverter>(new TPcmConverter(std::make_unique<TState>(rate, channels)));
}

TPcmConverter::TPcmConverter(std::unique_ptr<TState> state) : F(std::move(state)) {}

// Defined here, where TState is complete, because unique_ptr needs the full type to delete it.
TPcmConverter::~TPcmConverter() = default;

// Appends to out, which may gain fewer frames than the piece covers until more input or Finish
// arrives. On failure the frames already appended stay there. A null pointer is accepted only with
// 0 frames.
bool TPcmConverter::Push(const int16_t* samples, uint64_t frames, std::vector<int16_t>& out)
{
    if (F->Failed || (!samples && frames > 0)) return Fail();
    try {
        F->Stereo.resize(kChunkFrames * 2);
        uint64_t done = 0;
        while (done < frames) {
            const size_t n = size_t(std::min<uint64_t>(kChunkFrames, frames - done));
            F->Downmix.Apply(samples + done * F->Channels, n, F->Stereo.data());
            if (!F->Resampler.Push(F->Stereo.data(), n, out)) return Fail();
            done += n;
        }
    } catch (const std::bad_alloc&) {
        return Fail();
    }
    return true;
}

// Adds the tail the resampler held back, so it belongs after the last Push.
bool TPcmConverter::Finish(std::vector<int16_t>& out)
{
    if (F->Failed) return false;
    try {
        if (!F->Resampler.Finish(out)) return Fail();
    } catch (const std::bad_alloc&) {
        return Fail();
    }
    return true;
}

TDecodeResult ConvertPcm(const int16_t* samples, uint64_t frames, uint32_t rate, uint32_t channels,
                         TDecodedSound& sound)
{
    sound.Samples.clear();
    const std::unique_ptr<TPcmConverter> converter = TPcmConverter::Create(rate, channels);
    // Missing samples are caught here so that they give Format; left to Push, they would come back
    // as TooLong.
    if (!converter || (!samples && frames > 0)) return TDecodeResult::Format;
    const uint64_t expected = ExpectedFrames(frames, rate);
    // The rate is known to be non-zero by now, so a 0 estimate for a non-empty sound can only mean
    // more than 64 times the limit.
    if (expected == 0 && frames > 0) return TDecodeResult::TooLong;
    if (expected > kMaxDecodedFrames) return TDecodeResult::TooLong;
    try {
        // The estimate equals the resampler's final count, so this one allocation holds the whole
        // result.
        sound.Samples.reserve(size_t(expected * kMixChannels));
    } catch (const std::bad_alloc&) {
        return TDecodeResult::TooLong;
    }
    if (!converter->Push(samples, frames, sound.Samples) || !converter->Finish(sound.Samples)) {
        sound.Samples = {};
        return TDecodeResult::TooLong;
    }
    return TDecodeResult::Ok;
}

} // namespace pimoli
