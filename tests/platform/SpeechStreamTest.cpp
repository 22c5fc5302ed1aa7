// Tests of the fed streams speech plays through, on the manual output: pieces put while the
// stream plays join without a seam, a starved stream stalls silently and picks up again, and the
// stream ends only after its last piece.
#include "platform/audio/Bass.h"
#include "platform/audio/Decoder.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <thread>

namespace pimoli {
namespace {

using namespace pimoli::test;

// Checks push streams through a mixer that the test drives itself: nothing is consumed until Mix
// asks for frames, so states and samples can be tied to exact frame counts. Source pieces go in
// with Put, come out of Mix as stereo, and are compared with the source samples or with a one-shot
// conversion. SetUp starts the output before each test and TearDown frees it, so streams are made
// and played in between. The last test adds a second thread that feeds while the test's own thread
// mixes.
class FedStream : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(BASS_Init(BASS_DEVICE_SILENT, 44100, BASS_DEVICE_MANUAL, nullptr, nullptr)); }
    void TearDown() override { BASS_Free(); }

    // The buffer is prefilled with a non-zero pattern, so expected silence passes only if the
    // mixer really wrote zeros. Counts are in frames, two samples each.
    static std::vector<int16_t> Mix(uint32_t frames)
    {
        std::vector<int16_t> out(frames * 2, int16_t(0x5555));
        EXPECT_EQ(BASS_MixFrames(out.data(), frames), frames);
        return out;
    }
    // Both from and count are frames; only from is scaled to a sample index. In stereo, from 7
    // starts at sample 14.
    static bool Put(HSTREAM h, const std::vector<int16_t>& s, size_t from, size_t count, int channels, bool last)
    {
        return BASS_StreamPutData(h, s.data() + from * size_t(channels), count, last);
    }
};

TEST_F(FedStream, PiecesJoinAsTheWholeSoundConvertedAtOnce)
{
    // Source rates that need the resampler to carry state across pieces, and one that does not.
    const struct { uint32_t rate; int channels; std::vector<size_t> pieces; } cases[] = {
        {22050, 1, {441, 1, 0, 1000, 3}},
        {16000, 2, {7, 500, 501}},
        {44100, 2, {100, 1, 250}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        size_t total = 0;
        for (size_t n : c.pieces) total += n;
        const std::vector<int16_t> source = Pattern(total, c.channels);
        TDecodedSound whole;
        // Converting the whole source at once gives the reference. Resampler state lost at a
        // border between pieces would show as a differing sample or frame count.
        ASSERT_EQ(ConvertPcm(source.data(), total, c.rate, uint32_t(c.channels), whole), TDecodeResult::Ok);

        const HSTREAM h = BASS_StreamCreatePush(c.rate, uint32_t(c.channels), 0);
        ASSERT_NE(h, 0u);
        // Playing before any data is put is allowed, and the manual output takes nothing until
        // Mix, so all the pieces are queued by then.
        ASSERT_TRUE(BASS_ChannelPlay(h, false));
        size_t from = 0;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            // Only the final piece carries the end mark. The empty piece in the first case must be
            // accepted too, without ending the stream.
            ASSERT_TRUE(Put(h, source, from, c.pieces[i], c.channels, i + 1 == c.pieces.size()));
            from += c.pieces[i];
        }
        const std::vector<int16_t> out = Mix(uint32_t(whole.Frames()));
        EXPECT_EQ(out, whole.Samples);
        // Mixing exactly the reference's frames must already leave the stream stopped, not
        // stalled: no further mix call is needed to notice the end.
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
        BASS_StreamFree(h);
    }
}

TEST_F(FedStream, AStarvedStreamStallsSilentlyAndGoesOnWithTheNextPiece)
{
    const HSTREAM h = BASS_StreamCreatePush(44100, 2, 0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    ASSERT_TRUE(BASS_ChannelPlay(h, false));
    // Playing with nothing queued is a stall, which differs from the stopped state before
    // BASS_ChannelPlay.
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STALLED);
    EXPECT_EQ(Mix(300), Constant(300, 2, 0));

    const std::vector<int16_t> a = Pattern(200, 2);
    ASSERT_TRUE(Put(h, a, 0, 200, 2, false));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
    std::vector<int16_t> out = Mix(500); // the piece, then silence while it waits
    std::vector<int16_t> expected = a;
    // 200 frames are 400 samples; growing to 1000 adds the 300 silent frames that complete the 500
    // mixed.
    expected.resize(1000, 0);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STALLED);

    ASSERT_TRUE(Put(h, a, 0, 100, 2, true));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
    out = Mix(100);
    EXPECT_EQ(out, std::vector<int16_t>(a.begin(), a.begin() + 200));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    // The length counts the 200 + 100 frames put, at 4 bytes per stereo 16-bit frame, giving 1200.
    // Silence mixed during stalls is not part of it.
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), 300u * 4);
}

TEST_F(FedStream, RefusedCallsAndTheirErrors)
{
    const std::vector<int16_t> a = Pattern(10, 1);
    const HSTREAM h = BASS_StreamCreatePush(22050, 1, BASS_SAMPLE_LOOP);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(BASS_ChannelFlags(h, 0, 0) & BASS_SAMPLE_LOOP, 0u) << "a fed stream never loops";
    EXPECT_EQ(BASS_ChannelFlags(h, BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP) & BASS_SAMPLE_LOOP, 0u);

    EXPECT_FALSE(BASS_StreamPutData(h, nullptr, 5, false));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    // The refused null put above did no harm to the stream, which still takes data until this
    // piece closes it.
    EXPECT_TRUE(BASS_StreamPutData(h, a.data(), 10, true));
    EXPECT_FALSE(BASS_StreamPutData(h, a.data(), 10, false)) << "nothing after the last piece";
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

    const HSTREAM g = BASS_StreamCreatePush(22050, 1, 0);
    ASSERT_TRUE(BASS_StreamFree(g));
    EXPECT_FALSE(BASS_StreamPutData(g, a.data(), 10, false)) << "the stream is gone";
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

    const HSTREAM plain = BASS_StreamCreatePcm(a.data(), 10, 22050, 1, 0);
    ASSERT_NE(plain, 0u);
    EXPECT_FALSE(BASS_StreamPutData(plain, a.data(), 10, false)) << "not a fed stream";

    // Each pair spoils one value and keeps the other usable, so a refusal can be traced to the
    // rate or to the channel count.
    for (const auto& bad : {std::pair<uint32_t, uint32_t>{0, 1}, {22050, 0}, {2'000'000, 1}, {22050, 300}}) {
        EXPECT_EQ(BASS_StreamCreatePush(bad.first, bad.second, 0), 0u) << bad.first << " " << bad.second;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    }
    BASS_Free();
    EXPECT_EQ(BASS_StreamCreatePush(22050, 1, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    // Starts the output again so that TearDown has one to free.
    ASSERT_TRUE(BASS_Init(BASS_DEVICE_SILENT, 44100, BASS_DEVICE_MANUAL, nullptr, nullptr));
}

TEST_F(FedStream, AnotherThreadFeedsWhileTheMixerPlays)
{
    constexpr size_t kPiece = 64, kPieces = 200;
    const std::vector<int16_t> source = Pattern(kPiece * kPieces, 2);
    const HSTREAM h = BASS_StreamCreatePush(44100, 2, 0);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(h, false));
    std::thread feeder([&] {
        for (size_t i = 0; i < kPieces; ++i) {
            BASS_StreamPutData(h, source.data() + i * kPiece * 2, kPiece, i + 1 == kPieces);
            // A pause after pieces 0, 16, 32 and so on lets the mixer run dry now and then, so
            // stalls happen in the middle of the sound.
            if (i % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Whatever the interleaving, the sound comes out whole and in order, with silence only
    // where the mixer caught up with the feeder.
    std::vector<int16_t> heard;
    // Blocks of 37 frames do not line up with pieces of 64, so reads cross piece borders. The
    // guard bounds the loop if the stream never stops.
    for (int guard = 0; BASS_ChannelIsActive(h) != BASS_ACTIVE_STOPPED && guard < 100000; ++guard) {
        const std::vector<int16_t> out = Mix(37);
        heard.insert(heard.end(), out.begin(), out.end());
    }
    // The thread reads source by reference and must be joined before either goes out of scope.
    feeder.join();
    std::vector<int16_t> sound;
    // Stall silence cannot be told from zero frames in the source, so all-zero frames are dropped
    // here and from the expected sound alike. A frame with one non-zero channel stays.
    for (size_t i = 0; i + 1 < heard.size(); i += 2)
        if (heard[i] != 0 || heard[i + 1] != 0) sound.insert(sound.end(), {heard[i], heard[i + 1]});
    std::vector<int16_t> expected;
    for (size_t i = 0; i + 1 < source.size(); i += 2)
        if (source[i] != 0 || source[i + 1] != 0) expected.insert(expected.end(), {source[i], source[i + 1]});
    EXPECT_EQ(sound, expected);
}

} // namespace
} // namespace pimoli
