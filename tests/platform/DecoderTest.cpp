// Tests of sound decoding: formats, conversion to 44100 Hz stereo, and hostile input.
#include "platform/audio/Decoder.h"
#include "SoundFixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace pimoli {
namespace {

using namespace pimoli::test;

TDecodedSound Decode(const QByteArray& bytes, TDecodeResult expect = TDecodeResult::Ok)
{
    TDecodedSound sound;
    EXPECT_EQ(DecodeSoundFromMemory(bytes.constData(), size_t(bytes.size()), sound), expect);
    return sound;
}

std::vector<int16_t> ToStereo(const std::vector<int16_t>& mono)
{
    std::vector<int16_t> s;
    for (int16_t v : mono) s.insert(s.end(), {v, v});
    return s;
}

double Rms(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

TEST(AudioDecoder, WavAtTheMixFormatIsCopiedExactly)
{
    const auto samples = Pattern(5000, 2);
    EXPECT_EQ(Decode(MakeWav(samples, 44100, 2)).Samples, samples);
}

TEST(AudioDecoder, EveryRateAndChannelCountBecomes44100Stereo)
{
    struct Case { uint32_t rate; uint16_t channels; size_t frames; uint64_t expected; };
    const Case cases[] = {
        {44100, 1, 4410, 4410},   {44100, 2, 4410, 4410},   {22050, 1, 2205, 4410},
        {11025, 2, 1000, 4000},   {8000, 1, 800, 4410},     {48000, 2, 4800, 4410},
        {96000, 1, 9600, 4410},   {32000, 2, 3, 5},         {48000, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch");
        const auto sound = Decode(MakeWav(Pattern(c.frames, c.channels), c.rate, c.channels));
        EXPECT_EQ(sound.Frames(), c.expected);
        EXPECT_EQ(sound.Samples.size(), c.expected * 2);
    }
}

TEST(AudioDecoder, MonoGoesToBothSides)
{
    const auto mono = Pattern(3000, 1);
    EXPECT_EQ(Decode(MakeWav(mono, 44100, 1)).Samples, ToStereo(mono));
}

TEST(AudioDecoder, ResamplingInterpolatesLinearly)
{
    // Doubling the rate puts a midpoint between every pair; the last frame is held.
    const auto up = Decode(MakeWav({0, 1000, 2000, 3000}, 22050, 1));
    EXPECT_EQ(up.Samples, ToStereo({0, 500, 1000, 1500, 2000, 2500, 3000, 3000}));

    // A straight line survives any rate change: output frame k lies at k * rate / 44100.
    for (uint32_t rate : {48000u, 32000u, 16000u, 88200u}) {
        SCOPED_TRACE(rate);
        std::vector<int16_t> line(2000);
        for (size_t i = 0; i < line.size(); ++i) line[i] = int16_t(int(i) * 10 - 10000);
        const auto sound = Decode(MakeWav(line, rate, 1));
        const size_t interior = size_t(double(line.size() - 1) * 44100 / rate);
        ASSERT_GE(sound.Frames(), interior);
        for (size_t k = 0; k < interior; ++k) {
            const double exact = double(k) * rate / 44100 * 10 - 10000;
            ASSERT_NEAR(sound.Samples[2 * k], exact, 0.5 + 1e-9) << "frame " << k;
            ASSERT_EQ(sound.Samples[2 * k], sound.Samples[2 * k + 1]);
        }
    }
}

TEST(AudioDecoder, ResamplingIsContinuousAcrossReadChunks)
{
    // Far longer than one read chunk: a line at 22050 Hz must stay a line at 44100 Hz.
    std::vector<int16_t> line(30000);
    for (size_t i = 0; i < line.size(); ++i) line[i] = int16_t(int(i % 30000) - 15000);
    const auto sound = Decode(MakeWav(line, 22050, 1));
    ASSERT_EQ(sound.Frames(), 60000u);
    for (size_t k = 0; k + 2 < sound.Frames(); ++k)
        ASSERT_NEAR(sound.Samples[2 * k], double(k) / 2 - 15000, 0.5 + 1e-9) << "frame " << k;
}

TEST(AudioDecoder, ManyChannelsFoldIntoStereo)
{
    // With a layout: left side and centre make left, right side and centre make right, LFE
    // is left out.
    const std::vector<int> layout = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT,
                                     SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE};
    std::vector<int16_t> quad;
    for (int i = 0; i < 100; ++i) quad.insert(quad.end(), {1000, -1000, 3000, 20000});
    const QByteArray wavex = Encode(quad, 44100, 4, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, layout);
    ASSERT_FALSE(wavex.isEmpty());
    const auto mapped = Decode(wavex);
    ASSERT_EQ(mapped.Frames(), 100u);
    EXPECT_EQ(mapped.Samples[0], 2000);
    EXPECT_EQ(mapped.Samples[1], 1000);

    // Without a layout every channel goes to both sides.
    std::vector<int16_t> three;
    for (int i = 0; i < 100; ++i) three.insert(three.end(), {300, 600, -1800});
    const auto plain = Decode(MakeWav(three, 44100, 3));
    ASSERT_EQ(plain.Frames(), 100u);
    EXPECT_EQ(plain.Samples[0], -300);
    EXPECT_EQ(plain.Samples[1], -300);
}

TEST(AudioDecoder, LosslessFormatsGiveTheSamplesBack)
{
    const auto samples = Pattern(10000, 2);
    struct Case { const char* name; int format; int tolerance; };
    const Case cases[] = {
        {"FLAC 16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0},
        {"WAV 24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0},
        {"WAV float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1},
        {"AIFF 16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = Encode(samples, 44100, 2, c.format);
        ASSERT_FALSE(bytes.isEmpty());
        const auto sound = Decode(bytes);
        ASSERT_EQ(sound.Samples.size(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_NEAR(sound.Samples[i], samples[i], c.tolerance) << "sample " << i;
    }
}

TEST(AudioDecoder, LossyFormatsKeepLengthAndLoudness)
{
    // One second of a 440 Hz tone at 22050 Hz mono: the decoder resamples and duplicates it.
    const auto tone = Sine(22050, 1, 22050, 440, 8000);
    struct Case { const char* name; int format; uint64_t slack; };
    const Case cases[] = {
        {"OGG Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0},
        // MP3 frames are 1152 samples; encoder delay and padding may add about two of them.
        {"MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2 * 1152 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = Encode(tone, 22050, 1, c.format);
        ASSERT_FALSE(bytes.isEmpty());
        const auto sound = Decode(bytes);
        EXPECT_GE(sound.Frames() + c.slack, 44100u);
        EXPECT_LE(sound.Frames(), 44100u + c.slack);
        ASSERT_GT(sound.Frames(), 30000u);
        const double rms = Rms(sound.Samples, 10000, 50000);
        EXPECT_NEAR(rms, 8000 / std::sqrt(2.0), 800);
    }
}

TEST(AudioDecoder, FilesAndByteRangesOfFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto samples = Pattern(1000, 2);
    const QByteArray wav = MakeWav(samples, 44100, 2);
    const QString plain = dir.filePath("plain.wav");
    const QString packed = dir.filePath("packed.bin");
    ASSERT_TRUE(WriteFile(plain, wav));
    ASSERT_TRUE(WriteFile(packed, QByteArray(100, 'x') + wav + QByteArray(50, 'y')));

    struct Case { QString path; uint64_t offset, length; TDecodeResult result; };
    const uint64_t size = uint64_t(wav.size());
    const Case cases[] = {
        {plain, 0, 0, TDecodeResult::Ok},
        {plain, 0, size, TDecodeResult::Ok},
        {packed, 100, size, TDecodeResult::Ok},
        {packed, 100, size + 1, TDecodeResult::Ok},             // a trailing byte is ignored
        {packed, 100, size + 51, TDecodeResult::FileOpen},      // past the end of the file
        {packed, size + 151, 0, TDecodeResult::FileOpen},       // offset past the end
        {packed, 0, 0, TDecodeResult::Format},                  // junk in front
        {dir.filePath("missing.wav"), 0, 0, TDecodeResult::FileOpen},
        {dir.path(), 0, 0, TDecodeResult::FileOpen},            // a folder
        {QString(), 0, 0, TDecodeResult::FileOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path.toStdString() << " @" << c.offset << "+" << c.length);
        TDecodedSound sound;
        EXPECT_EQ(DecodeSoundFromFile(QFile::encodeName(c.path).toStdString(), c.offset, c.length, sound),
                  c.result);
        if (c.result == TDecodeResult::Ok)
            EXPECT_EQ(sound.Samples, samples);
        else
            EXPECT_TRUE(sound.Samples.empty());
    }
}

TEST(AudioDecoder, UndecodableBytesAreRefused)
{
    const QByteArray wav = MakeWav(Pattern(100, 2), 44100, 2);
    std::mt19937 rng(7);
    QByteArray noise(4000, '\0');
    for (char& ch : noise) ch = char(rng() & 0x7F);    // no 0xFF: no MPEG sync words
    const struct { const char* name; QByteArray bytes; } cases[] = {
        {"one byte", QByteArray(1, 'R')},
        {"signature only", QByteArray("RIFF")},
        {"header cut in fmt", wav.left(30)},
        {"text", QByteArray("this is not a sound file at all, just some text").repeated(20)},
        {"noise", noise},
        {"zero channels", [&] { QByteArray b = wav; b[22] = 0; b[23] = 0; return b; }()},
        {"zero rate", [&] { QByteArray b = wav; b[24] = b[25] = b[26] = b[27] = 0; return b; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDecodedSound sound;
        EXPECT_NE(DecodeSoundFromMemory(c.bytes.constData(), size_t(c.bytes.size()), sound),
                  TDecodeResult::Ok);
        EXPECT_TRUE(sound.Samples.empty());
    }
    TDecodedSound sound;
    EXPECT_EQ(DecodeSoundFromMemory(nullptr, 10, sound), TDecodeResult::Format);
    EXPECT_EQ(DecodeSoundFromMemory(wav.constData(), 0, sound), TDecodeResult::Format);
}

TEST(AudioDecoder, DataCutShortGivesWhatIsThere)
{
    // The header announces 1000 frames; only 600 follow. Playing the 600 is what a listener
    // would want, and nothing is read beyond the bytes given.
    const auto samples = Pattern(600, 2);
    const QByteArray wav = MakeWav(samples, 44100, 2, 1000);
    EXPECT_EQ(Decode(wav).Samples, samples);

    // Cut in the middle of a frame: the partial frame is dropped.
    const QByteArray cut = MakeWav(Pattern(1000, 2), 44100, 2).left(44 + 4 * 250 + 3);
    EXPECT_EQ(Decode(cut).Frames(), 250u);

    // A complete header without any data is an empty, valid sound.
    EXPECT_EQ(Decode(MakeWav({}, 44100, 2)).Frames(), 0u);
}

TEST(AudioDecoder, SoundsThatExpandTooFarAreRefused)
{
    // 2000 frames at 1 Hz would be 88 million frames at 44100 Hz: more than a stream may hold.
    TDecodedSound sound;
    const QByteArray slow = MakeWav(Pattern(2000, 1), 1, 1);
    EXPECT_EQ(DecodeSoundFromMemory(slow.constData(), size_t(slow.size()), sound), TDecodeResult::TooLong);
    EXPECT_TRUE(sound.Samples.empty());

    // The same when the file does not say how long it is (a FLAC stream with the total sample
    // count cleared): decoding stops at the limit.
    QByteArray hidden = Encode(Pattern(20000, 1), 10, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    ASSERT_GT(hidden.size(), 26);
    ASSERT_EQ(hidden.left(4), QByteArray("fLaC"));
    hidden[21] = char(hidden[21] & 0xF0);
    for (int i = 22; i < 26; ++i) hidden[i] = 0;
    EXPECT_EQ(DecodeSoundFromMemory(hidden.constData(), size_t(hidden.size()), sound), TDecodeResult::TooLong);
    EXPECT_TRUE(sound.Samples.empty());

    const auto pcm = Pattern(2000, 1);
    EXPECT_EQ(ConvertPcm(pcm.data(), 2000, 1, 1, sound), TDecodeResult::TooLong);
    EXPECT_TRUE(sound.Samples.empty());
}

TEST(AudioDecoder, RawPcmConversion)
{
    TDecodedSound sound;
    const auto stereo = Pattern(777, 2);
    ASSERT_EQ(ConvertPcm(stereo.data(), 777, 44100, 2, sound), TDecodeResult::Ok);
    EXPECT_EQ(sound.Samples, stereo);

    const std::vector<int16_t> mono = {0, 1000, 2000, 3000};
    ASSERT_EQ(ConvertPcm(mono.data(), 4, 22050, 1, sound), TDecodeResult::Ok);
    EXPECT_EQ(sound.Samples, ToStereo({0, 500, 1000, 1500, 2000, 2500, 3000, 3000}));

    ASSERT_EQ(ConvertPcm(nullptr, 0, 22050, 1, sound), TDecodeResult::Ok);
    EXPECT_EQ(sound.Frames(), 0u);

    EXPECT_EQ(ConvertPcm(nullptr, 10, 22050, 1, sound), TDecodeResult::Format);
    EXPECT_EQ(ConvertPcm(mono.data(), 4, 0, 1, sound), TDecodeResult::Format);
    EXPECT_EQ(ConvertPcm(mono.data(), 4, 22050, 0, sound), TDecodeResult::Format);
}

TEST(AudioDecoder, DamagedFilesNeverCrash)
{
    // Random damage to every format we read: the decoder either refuses the bytes or gives a
    // sound within its limit; it never reads outside them (run under a sanitizer to see).
    const auto tone = Sine(4000, 2, 22050, 330, 6000);
    const std::pair<const char*, QByteArray> bases[] = {
        {"WAV", MakeWav(tone, 22050, 2)},
        {"FLAC", Encode(tone, 22050, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16)},
        {"OGG", Encode(tone, 22050, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS)},
        {"MP3", Encode(tone, 22050, 2, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)},
    };
    std::mt19937 rng(2024);
    for (const auto& [name, base] : bases) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(base.isEmpty());
        TDecodedSound whole;
        ASSERT_EQ(DecodeSoundFromMemory(base.constData(), size_t(base.size()), whole), TDecodeResult::Ok);
        for (int round = 0; round < 60; ++round) {
            SCOPED_TRACE(round);
            QByteArray bytes = base;
            const int kind = round % 3;
            if (kind == 0) {            // flip bytes
                for (int i = 0; i < 1 + int(rng() % 8); ++i)
                    bytes[qsizetype(rng() % uint32_t(bytes.size()))] = char(rng());
            } else if (kind == 1) {     // cut anywhere
                bytes.truncate(qsizetype(rng() % uint32_t(bytes.size())));
            } else {                    // damage the header area
                for (int i = 0; i < 4; ++i)
                    bytes[qsizetype(rng() % uint32_t(std::min<qsizetype>(bytes.size(), 64)))] = char(rng());
            }
            TDecodedSound sound;
            const TDecodeResult r = DecodeSoundFromMemory(bytes.constData(), size_t(bytes.size()), sound);
            if (r == TDecodeResult::Ok) {
                // Whole stereo frames, within the limit; a file cut short never plays longer than
                // the whole one.
                EXPECT_EQ(sound.Samples.size() % kMixChannels, 0u);
                EXPECT_LE(sound.Frames(), kMaxDecodedFrames);
                if (kind == 1) {
                    EXPECT_LE(sound.Frames(), whole.Frames());
                }
            } else {
                EXPECT_TRUE(sound.Samples.empty());
            }
        }
    }
}

} // namespace
} // namespace pimoli
