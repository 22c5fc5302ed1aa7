// Sound fixtures for the audio tests: PCM signals, WAV bytes built by hand, and other formats
// written in memory with libsndfile.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <string>
#include <functional>
#include <thread>
#include <vector>

namespace pimoli::test {

// Interleaved samples that differ from frame to frame and channel to channel, so that a dropped,
// doubled or swapped sample shows.
inline std::vector<int16_t> Pattern(size_t frames, int channels)
{
    std::vector<int16_t> s(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * size_t(channels) + size_t(c)] = int16_t(int((i * 37 + size_t(c) * 7919) % 20011) - 10005);
    return s;
}

inline std::vector<int16_t> Constant(size_t frames, int channels, int16_t value)
{
    return std::vector<int16_t>(frames * size_t(channels), value);
}

inline std::vector<int16_t> Sine(size_t frames, int channels, uint32_t rate, double hz, double amp)
{
    std::vector<int16_t> s(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * size_t(channels) + size_t(c)] =
                int16_t(std::lrint(amp * std::sin(2 * M_PI * hz * double(i) / rate)));
    return s;
}

inline void Put16(QByteArray& b, uint16_t v) { v = qToLittleEndian(v); b.append(reinterpret_cast<const char*>(&v), 2); }
inline void Put32(QByteArray& b, uint32_t v) { v = qToLittleEndian(v); b.append(reinterpret_cast<const char*>(&v), 4); }

// A canonical PCM WAV file (little-endian):
//   offset  size  field
//   0       4     "RIFF"
//   4       4     36 + data size
//   8       8     "WAVEfmt "
//   16      4     16 (fmt size)
//   20      2     1 (PCM)
//   22      2     channels
//   24      4     sample rate
//   28      4     bytes per second
//   32      2     bytes per frame
//   34      2     16 (bits per sample)
//   36      4     "data"
//   40      4     data size
//   44      ...   samples
// claimedFrames, when given, is what the header announces instead of the frames that follow.
inline QByteArray MakeWav(const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels,
                          int64_t claimedFrames = -1)
{
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    const uint32_t claimed = claimedFrames < 0 ? dataBytes : uint32_t(claimedFrames) * channels * 2;
    QByteArray b;
    b.append("RIFF", 4);
    Put32(b, 36 + claimed);
    b.append("WAVEfmt ", 8);
    Put32(b, 16);
    Put16(b, 1);                       // PCM
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * channels * 2);     // bytes per second
    Put16(b, uint16_t(channels * 2));  // block align
    Put16(b, 16);
    b.append("data", 4);
    Put32(b, claimed);
    for (int16_t s : samples) Put16(b, uint16_t(s));
    return b;
}

// libsndfile writing into a growing byte array.
struct TMemoryFile {
    QByteArray Bytes;
    sf_count_t Pos = 0;

    static sf_count_t Length(void* u) { return static_cast<TMemoryFile*>(u)->Bytes.size(); }
    static sf_count_t Seek(sf_count_t off, int whence, void* u)
    {
        auto* f = static_cast<TMemoryFile*>(u);
        const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->Pos : f->Bytes.size();
        if (base + off < 0) return -1;
        f->Pos = base + off;
        return f->Pos;
    }
    static sf_count_t Read(void* dst, sf_count_t n, void* u)
    {
        auto* f = static_cast<TMemoryFile*>(u);
        const sf_count_t got = std::max<sf_count_t>(0, std::min<sf_count_t>(n, f->Bytes.size() - f->Pos));
        if (got > 0) std::memcpy(dst, f->Bytes.constData() + f->Pos, size_t(got));
        f->Pos += got;
        return got;
    }
    static sf_count_t Write(const void* src, sf_count_t n, void* u)
    {
        auto* f = static_cast<TMemoryFile*>(u);
        if (f->Pos + n > f->Bytes.size()) f->Bytes.resize(qsizetype(f->Pos + n));
        std::memcpy(f->Bytes.data() + f->Pos, src, size_t(n));
        f->Pos += n;
        return n;
    }
    static sf_count_t Tell(void* u) { return static_cast<TMemoryFile*>(u)->Pos; }
};

// Encodes samples in a libsndfile format (SF_FORMAT_FLAC | SF_FORMAT_PCM_16, ...); empty when the
// format cannot be written here. map, when not empty, is stored as the channel layout.
inline QByteArray Encode(const std::vector<int16_t>& samples, uint32_t rate, int channels, int format,
                         const std::vector<int>& map = {})
{
    TMemoryFile out;
    SF_VIRTUAL_IO vio{TMemoryFile::Length, TMemoryFile::Seek, TMemoryFile::Read, TMemoryFile::Write,
                      TMemoryFile::Tell};
    SF_INFO info{};
    info.samplerate = int(rate);
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info)) return {};
    SNDFILE* f = sf_open_virtual(&vio, SFM_WRITE, &info, &out);
    if (!f) return {};
    if (!map.empty())
        sf_command(f, SFC_SET_CHANNEL_MAP_INFO, const_cast<int*>(map.data()), int(map.size() * sizeof(int)));
    // 4096 frames at a time: libvorbis's encoder fails on very large single writes.
    const sf_count_t frames = sf_count_t(samples.size() / size_t(channels));
    sf_count_t written = 0;
    while (written < frames) {
        const sf_count_t n = std::min<sf_count_t>(4096, frames - written);
        if (sf_writef_short(f, samples.data() + written * channels, n) != n) break;
        written += n;
    }
    sf_close(f);
    return written == frames ? out.Bytes : QByteArray();
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Polls pred until it holds or the time is up; for the few checks that need real time.
inline bool WaitUntil(const std::function<bool()>& pred,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(3000))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Sets SDL's audio driver for one test and puts the old value back.
class TDriverScope {
public:
    explicit TDriverScope(const char* driver)
    {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) FOld = old, FHad = true;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~TDriverScope()
    {
        if (FHad)
            setenv("SDL_AUDIODRIVER", FOld.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::string FOld;
    bool FHad = false;
};

} // namespace pimoli::test
