// Sound decoding: whole sound files (WAV, OGG Vorbis, FLAC, MP3 and the other formats libsndfile
// reads) from memory or from a file, turned into 44100 Hz stereo 16-bit PCM for the mixer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pimoli {

// The one format every stream is kept in; stream lengths and positions are bytes of it.
constexpr uint32_t kMixRate = 44100;
constexpr uint32_t kMixChannels = 2;
constexpr uint32_t kMixBytesPerFrame = kMixChannels * sizeof(int16_t);

// Longest sound a stream may hold, in output frames (20 minutes, about 212 MB of PCM). Compressed
// input can expand by orders of magnitude, so the limit is what stops a small hostile file.
constexpr uint64_t kMaxDecodedFrames = uint64_t(kMixRate) * 60 * 20;

// Decoded sound: interleaved left/right samples at kMixRate.
struct TDecodedSound {
    std::vector<int16_t> Samples;
    uint64_t Frames() const { return Samples.size() / kMixChannels; }
};

enum class TDecodeResult {
    Ok,
    FileOpen,   // the file cannot be opened or the byte range lies outside it
    Format,     // not a sound in a format we decode (or broken before any audio)
    TooLong,    // longer than kMaxDecodedFrames, or memory ran out
};

// Decodes a whole sound held in memory. The bytes are only read during the call.
TDecodeResult DecodeSoundFromMemory(const void* data, size_t size, TDecodedSound& sound);

// Decodes a whole sound from the byte range [offset, offset + length) of a file; length 0 means
// "to the end of the file". path is in the file system's encoding.
TDecodeResult DecodeSoundFromFile(const std::string& path, uint64_t offset, uint64_t length,
                                  TDecodedSound& sound);

// Converts raw interleaved 16-bit PCM of any rate and channel count to the mix format.
TDecodeResult ConvertPcm(const int16_t* samples, uint64_t frames, uint32_t rate, uint32_t channels,
                         TDecodedSound& sound);

// The same conversion piece by piece, for a sound that arrives while it plays: the pieces join
// as if the whole sound had been converted at once.
class TPcmConverter {
public:
    // None for a rate or channel count ConvertPcm refuses.
    static std::unique_ptr<TPcmConverter> Create(uint32_t rate, uint32_t channels);
    ~TPcmConverter();
    TPcmConverter(const TPcmConverter&) = delete;
    TPcmConverter& operator=(const TPcmConverter&) = delete;

    // Appends the mix-format frames ready so far to out (the resampler holds back the frames
    // that need the next piece). False once the sound would pass kMaxDecodedFrames or memory ran
    // out; the converter takes nothing more after that.
    bool Push(const int16_t* samples, uint64_t frames, std::vector<int16_t>& out);
    // Appends the frames held back: the end of the sound.
    bool Finish(std::vector<int16_t>& out);

private:
    struct TState;
    explicit TPcmConverter(std::unique_ptr<TState> state);
    bool Fail();
    std::unique_ptr<TState> F;
};

} // namespace pimoli
