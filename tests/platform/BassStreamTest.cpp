// Tests of the stream calls on the manual output, where the test itself drives the mixer frame by
// frame: lengths, positions, states, looping, volume, conversions and failures.
#include "platform/audio/Bass.h"
#include "SoundFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

namespace pimoli {
namespace {

using namespace pimoli::test;

// Drives the stream calls without a device or a clock: on the manual output a stream advances only
// when the test mixes, so positions, states and samples can be checked to the exact frame. A
// typical test makes a stream from generated samples, plays it, mixes a chosen number of frames
// and compares. Byte counts refer to the output format, 16-bit stereo at 44100 Hz, whatever the
// source was: a frame is 4 bytes and a second is 44100 * 4 = 176400. The last test gives up this
// control and lets several threads mix and call at once.
constexpr uint64_t kBytesPerSecond = 176400;

class BassStream : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // output that did not start.
        ASSERT_TRUE(BASS_Init(BASS_DEVICE_SILENT, 44100, BASS_DEVICE_MANUAL, nullptr, nullptr));
        ASSERT_EQ(BASS_ErrorGetCode(), BASS_OK);
    }
    void TearDown() override { BASS_Free(); }

    static HSTREAM FromBytes(const QByteArray& bytes, uint32_t flags = BASS_SAMPLE_FX)
    {
        return BASS_StreamCreateFile(true, bytes.constData(), 0, uint64_t(bytes.size()), flags);
    }
    // A stereo 44100 Hz stream of the given samples.
    static HSTREAM Stream(const std::vector<int16_t>& samples, uint32_t flags = BASS_SAMPLE_FX)
    {
        // The WAV is a temporary that is gone when this returns. That works because a memory
        // stream does not go on using the caller's bytes.
        return FromBytes(MakeWav(samples, 44100, 2), flags);
    }
    static std::vector<int16_t> Mix(uint32_t frames)
    {
        // The buffer holds two samples a frame and starts out non-zero, so samples that the mixer
        // failed to write cannot pass for silence.
        std::vector<int16_t> out(frames * 2, int16_t(0x5555));
        EXPECT_EQ(BASS_MixFrames(out.data(), frames), frames);
        return out;
    }
    static uint64_t Pos(HSTREAM h) { return BASS_ChannelGetPosition(h, BASS_POS_BYTE); }
    static uint32_t State(HSTREAM h) { return BASS_ChannelIsActive(h); }
};

// Counts in frames, two samples each. The range must lie inside s, since the iterators are not
// checked.
std::vector<int16_t> Slice(const std::vector<int16_t>& s, size_t fromFrame, size_t frames)
{
    return {s.begin() + ptrdiff_t(fromFrame * 2), s.begin() + ptrdiff_t((fromFrame + frames) * 2)};
}

TEST_F(BassStream, LengthIsTheDecodedPcmInBytes)
{
    // The length follows from the duration, not from the size of the source: 11025 mono frames at
    // 22050 Hz last half a second and so count as 88200 bytes, although the source holds only
    // 22050. An empty WAV is still a valid stream and gets a handle.
    const struct { const char* name; QByteArray bytes; uint64_t length; } cases[] = {
        {"1 s 44100 stereo", MakeWav(Pattern(44100, 2), 44100, 2), kBytesPerSecond},
        {"0.5 s 22050 mono", MakeWav(Pattern(11025, 1), 22050, 1), kBytesPerSecond / 2},
        {"0.25 s 48000 stereo", MakeWav(Pattern(12000, 2), 48000, 2), kBytesPerSecond / 4},
        {"2 s FLAC 8000 mono", Encode(Pattern(16000, 1), 8000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16),
         2 * kBytesPerSecond},
        {"empty WAV", MakeWav({}, 44100, 2), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HSTREAM h = FromBytes(c.bytes);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), c.length);
        // The durations are 0, 0.25, 0.5, 1 and 2 seconds, which a double holds exactly, so an
        // exact comparison is fair.
        EXPECT_EQ(BASS_ChannelBytes2Seconds(h, c.length) * kBytesPerSecond, double(c.length));
        EXPECT_EQ(Pos(h), 0u);
        EXPECT_EQ(State(h), BASS_ACTIVE_STOPPED);
        EXPECT_TRUE(BASS_StreamFree(h));
    }
}

TEST_F(BassStream, PlayingAdvancesThePositionAndEndsAtTheLength)
{
    const auto samples = Pattern(3000, 2);
    const HSTREAM h = Stream(samples);
    ASSERT_NE(h, 0u);

    Mix(500);    // a stream that was not started does not move
    EXPECT_EQ(Pos(h), 0u);

    ASSERT_TRUE(BASS_ChannelPlay(h, true));
    EXPECT_EQ(State(h), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(Mix(1000), Slice(samples, 0, 1000));
    EXPECT_EQ(Pos(h), 4000u);
    // 1000 + 1999 frames leave one of the 3000 unplayed, so the stream must still read as playing
    // just before its end.
    EXPECT_EQ(Mix(1999), Slice(samples, 1000, 1999));
    EXPECT_EQ(State(h), BASS_ACTIVE_PLAYING);

    // The last frame, then silence; the stream reads as ended as soon as it is mixed.
    const auto tail = Mix(10);
    // Frame 2999 is the last one, with its samples at index 5998 and 5999. The other nine of the
    // ten frames are 18 zeros.
    EXPECT_EQ(tail[0], samples[2 * 2999]);
    EXPECT_EQ(tail[1], samples[2 * 2999 + 1]);
    EXPECT_EQ(std::vector<int16_t>(tail.begin() + 2, tail.end()), std::vector<int16_t>(18, 0));
    EXPECT_EQ(State(h), BASS_ACTIVE_STOPPED);
    // 3000 frames * 4 bytes; the nine frames of silence after the end do not count.
    EXPECT_EQ(Pos(h), 12000u);
    EXPECT_EQ(Pos(h), BASS_ChannelGetLength(h, BASS_POS_BYTE));

    // Played on after its end, a stream begins anew (a player's replay without a range).
    ASSERT_TRUE(BASS_ChannelPlay(h, false));
    EXPECT_EQ(Mix(100), Slice(samples, 0, 100));
}

TEST_F(BassStream, PauseHoldsThePositionAndPlayWithoutRestartGoesOn)
{
    const auto samples = Pattern(2000, 2);
    const HSTREAM h = Stream(samples);
    ASSERT_TRUE(BASS_ChannelPlay(h, true));
    Mix(700);
    ASSERT_TRUE(BASS_ChannelPause(h));
    EXPECT_EQ(State(h), BASS_ACTIVE_PAUSED);
    EXPECT_EQ(Mix(300), std::vector<int16_t>(600, 0));
    // 700 frames * 4 bytes: the 300 frames mixed during the pause moved nothing, and so the sound
    // resumes at frame 700 below.
    EXPECT_EQ(Pos(h), 2800u);
    EXPECT_TRUE(BASS_ChannelPause(h));    // pausing again changes nothing

    ASSERT_TRUE(BASS_ChannelPlay(h, false));
    EXPECT_EQ(State(h), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(Mix(300), Slice(samples, 700, 300));
}

TEST_F(BassStream, StopKeepsThePositionAndRestartRewinds)
{
    const auto samples = Pattern(2000, 2);
    const HSTREAM h = Stream(samples);
    ASSERT_TRUE(BASS_ChannelPlay(h, true));
    Mix(400);
    // Stop keeps the place just as pause does, here 400 * 4 = 1600 bytes. Whether the next play
    // goes on from there or rewinds depends on its second argument.
    ASSERT_TRUE(BASS_ChannelStop(h));
    EXPECT_EQ(State(h), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(Mix(100), std::vector<int16_t>(200, 0));
    EXPECT_EQ(Pos(h), 1600u);
    // Pausing is refused on a stopped stream, while pausing a paused one succeeds.
    EXPECT_FALSE(BASS_ChannelPause(h));    // nothing to pause
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOPLAY);

    ASSERT_TRUE(BASS_ChannelPlay(h, false));
    EXPECT_EQ(Mix(100), Slice(samples, 400, 100));
    ASSERT_TRUE(BASS_ChannelPlay(h, true));
    EXPECT_EQ(Mix(100), Slice(samples, 0, 100));
}

TEST_F(BassStream, StatesFollowTheCalls)
{
    const HSTREAM h = Stream(Pattern(1000, 2));
    // The steps form a chain on one stream of 1000 frames, so their order matters. Mixing 600
    // frames leaves 400; the 2000 mixed during the pause use up none of them, and the later 400
    // reach the end exactly. Byte 4000 is the end of the stream, so seeking there stops it even
    // while it plays.
    const struct { const char* step; std::function<void()> action; uint32_t state; } steps[] = {
        {"created", [] {}, BASS_ACTIVE_STOPPED},
        {"play", [&] { BASS_ChannelPlay(h, true); }, BASS_ACTIVE_PLAYING},
        {"mix part", [] { Mix(600); }, BASS_ACTIVE_PLAYING},
        {"pause", [&] { BASS_ChannelPause(h); }, BASS_ACTIVE_PAUSED},
        {"mix while paused", [] { Mix(2000); }, BASS_ACTIVE_PAUSED},
        {"resume", [&] { BASS_ChannelPlay(h, false); }, BASS_ACTIVE_PLAYING},
        {"play again while playing", [&] { BASS_ChannelPlay(h, false); }, BASS_ACTIVE_PLAYING},
        {"mix to the end", [] { Mix(400); }, BASS_ACTIVE_STOPPED},
        {"play on at the end", [&] { BASS_ChannelPlay(h, false); }, BASS_ACTIVE_PLAYING},
        {"restart", [&] { BASS_ChannelPlay(h, true); }, BASS_ACTIVE_PLAYING},
        {"stop", [&] { BASS_ChannelStop(h); }, BASS_ACTIVE_STOPPED},
        {"pause when stopped", [&] { BASS_ChannelPause(h); }, BASS_ACTIVE_STOPPED},
        {"play on from the stop", [&] { BASS_ChannelPlay(h, false); }, BASS_ACTIVE_PLAYING},
        {"seek to the end", [&] { BASS_ChannelSetPosition(h, 4000, BASS_POS_BYTE); }, BASS_ACTIVE_STOPPED},
    };
    for (const auto& s : steps) {
        s.action();
        EXPECT_EQ(State(h), s.state) << s.step;
    }
}

TEST_F(BassStream, LoopingPlaysOnFromTheStartUntilTheFlagIsCleared)
{
    const auto samples = Pattern(1000, 2);
    const HSTREAM h = Stream(samples, BASS_SAMPLE_FX | BASS_SAMPLE_LOOP);
    // With an empty mask no flag changes, which turns the call into a query for the current flags.
    EXPECT_EQ(BASS_ChannelFlags(h, 0, 0) & BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP);
    ASSERT_TRUE(BASS_ChannelPlay(h, true));

    // Two and a half rounds, seamless across each wrap.
    const auto out = Mix(2500);
    for (size_t i = 0; i < 2500; ++i) {
        ASSERT_EQ(out[2 * i], samples[2 * (i % 1000)]) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], samples[2 * (i % 1000) + 1]) << "frame " << i;
    }
    EXPECT_EQ(State(h), BASS_ACTIVE_PLAYING);
    // 2500 frames are two rounds and 500 frames, and 500 * 4 = 2000. The position counts within
    // the current round, not from the first play.
    EXPECT_EQ(Pos(h), 2000u);

    // Cleared: the current round is the last.
    const uint32_t flags = BASS_ChannelFlags(h, 0, BASS_SAMPLE_LOOP);
    // The call returns the flags as they are after the change, and only the bits in its mask, the
    // last argument, are touched.
    EXPECT_EQ(flags & BASS_SAMPLE_LOOP, 0u);
    EXPECT_EQ(flags & BASS_SAMPLE_FX, BASS_SAMPLE_FX);    // other flags stay
    // 500 frames of the round are left. After 499 the stream still plays; the next one ends it at
    // 1000 * 4 = 4000 instead of wrapping to 0.
    EXPECT_EQ(Mix(499), Slice(samples, 500, 499));
    EXPECT_EQ(State(h), BASS_ACTIVE_PLAYING);
    Mix(1);
    EXPECT_EQ(State(h), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(Pos(h), 4000u);

    // Set again, and looping resumes with the next play.
    EXPECT_EQ(BASS_ChannelFlags(h, BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP) & BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP);
    ASSERT_TRUE(BASS_ChannelPlay(h, true));
    Mix(1500);
    EXPECT_EQ(State(h), BASS_ACTIVE_PLAYING);
    // One and a half rounds end at frame 500, so a position of 2000 shows that the stream wrapped.
    EXPECT_EQ(Pos(h), 2000u);
}

TEST_F(BassStream, VolumeScalesTheSoundAndIsKeptInItsRange)
{
    // Two separate limits apply. The volume is held between 0 and 2, so -1 becomes 0, and 3 and
    // infinity become 2. The scaled sample is then held to 16 bits: 30000 * 2 = 60000 gives 32767,
    // and -60000 gives -32768.
    const struct { float set, kept; int16_t in, out; } cases[] = {
        {1.0f, 1.0f, 1000, 1000},    {0.5f, 0.5f, 1000, 500},      {0.0f, 0.0f, 1000, 0},
        {2.0f, 2.0f, 1000, 2000},    {1.5f, 1.5f, -1000, -1500},   {2.0f, 2.0f, 30000, 32767},
        {2.0f, 2.0f, -30000, -32768}, {-1.0f, 0.0f, 1000, 0},      {3.0f, 2.0f, 1000, 2000},
        {std::numeric_limits<float>::infinity(), 2.0f, 100, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.set << ", sample " << c.in);
        const HSTREAM h = Stream(Constant(300, 2, c.in));
        // The volume is set before the stream starts, so it holds from the very first frame; a
        // change during play glides instead.
        ASSERT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, c.set));
        // A value outside the range of volumes, so a call that left it unwritten would be noticed.
        float kept = -7;
        ASSERT_TRUE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_VOL, &kept));
        EXPECT_EQ(kept, c.kept);
        ASSERT_TRUE(BASS_ChannelPlay(h, true));
        EXPECT_EQ(Mix(300), Constant(300, 2, c.out));
        BASS_StreamFree(h);
    }

    const HSTREAM h = Stream(Constant(300, 2, 1000));
    // NaN is refused outright, unlike infinity, which is brought down to the upper limit.
    EXPECT_FALSE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, std::nanf("")));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_FALSE(BASS_ChannelSetAttribute(h, 99, 1.0f));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
    float v = 0;
    EXPECT_FALSE(BASS_ChannelGetAttribute(h, 99, &v));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
    ASSERT_TRUE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_VOL, &v));
    EXPECT_EQ(v, 1.0f);    // failed calls changed nothing
}

TEST_F(BassStream, VolumeChangeWhilePlayingGlidesOverOneBlock)
{
    const HSTREAM h = Stream(Constant(4000, 2, 10000));
    ASSERT_TRUE(BASS_ChannelPlay(h, true));
    // The stream must already be sounding at full volume when the change comes, or there would be
    // nothing to glide from.
    Mix(100);
    ASSERT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.0f));
    const auto out = Mix(1024);
    // Falling, never rising, from full to nothing within the first block; silent after it.
    EXPECT_EQ(out[0], 10000);
    // Index 2 * i picks the left channel, which is enough because both channels carry the same
    // constant. The glide's 256 frames count from the start of this mix, not from the start of the
    // stream, which is 100 frames in by now.
    for (size_t i = 1; i < 256; ++i) ASSERT_LE(out[2 * i], out[2 * (i - 1)]) << "frame " << i;
    // Less than a hundredth of the starting level is left in the last frame of the glide, so the
    // step down to 0 after it is small.
    EXPECT_LT(out[2 * 255], 100);
    for (size_t i = 256; i < 1024; ++i) ASSERT_EQ(out[2 * i], 0) << "frame " << i;
}

TEST_F(BassStream, StreamsAreSummed)
{
    const auto a = Pattern(1000, 2);
    const auto b = Constant(600, 2, 500);
    const HSTREAM ha = Stream(a), hb = Stream(b), hc = Stream(Constant(1000, 2, 30000));
    ASSERT_TRUE(BASS_ChannelPlay(ha, true));
    ASSERT_TRUE(BASS_ChannelPlay(hb, true));
    const auto out = Mix(1000);
    // The loop counts samples, not frames: the 600 frames of b are 1200 samples, so the 500 is
    // added up to index 1199 and a is heard alone after that.
    for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(out[i], a[i] + (i < 1200 ? 500 : 0)) << i;

    // Two loud streams clip instead of wrapping round.
    ASSERT_TRUE(BASS_ChannelPlay(hc, true));
    // The first two streams ended within the 1000 frames above, so only the two loud ones are
    // heard, and 30000 + 30000 is held at 32767.
    const HSTREAM hd = Stream(Constant(1000, 2, 30000));
    ASSERT_TRUE(BASS_ChannelPlay(hd, true));
    EXPECT_EQ(Mix(10), Constant(10, 2, 32767));
}

TEST_F(BassStream, ByteAndSecondConversionsAgree)
{
    const HSTREAM h = Stream(Pattern(10, 2));
    // Each row is checked in both directions. The last byte count, 3175200000, is too large for a
    // 32-bit int, hence the ull suffix.
    const struct { uint64_t bytes; double seconds; } table[] = {
        {0, 0.0}, {4, 1.0 / 44100}, {44100, 0.25}, {88200, 0.5}, {176400, 1.0},
        {176400 * 60, 60.0}, {176400ull * 3600 * 5, 18000.0},
    };
    for (const auto& t : table) {
        EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(h, t.bytes), t.seconds) << t.bytes;
        EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, t.seconds), t.bytes) << t.seconds;
    }
    // Seconds to bytes lands on whole frames, rounding down.
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, 1.5 / 44100), 4u);
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, 0.9 / 44100), 0u);
    // 132255 whole frames * 4 bytes = 529020; the 0.9 of a frame is dropped.
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, 2.999), 529020u);    // 132255.9 frames
    // Every frame boundary of the first hour survives the round trip.
    for (uint64_t frame = 0; frame < 44100ull * 3600; frame += 12347) {
        // The division into seconds is not exact in a double, so the way back can land just under
        // a whole frame. Rounding that down would lose a frame, which the exact comparison does
        // not allow. The stride tries a spread of boundaries rather than each one.
        const uint64_t bytes = frame * 4;
        ASSERT_EQ(BASS_ChannelSeconds2Bytes(h, BASS_ChannelBytes2Seconds(h, bytes)), bytes) << frame;
    }
    // Milliseconds there and back land within one frame below where they started.
    for (uint64_t ms = 0; ms < 600000; ms += 997) {
        const uint64_t bytes = BASS_ChannelSeconds2Bytes(h, double(ms) / 1000);
        const double back = BASS_ChannelBytes2Seconds(h, bytes) * 1000;
        ASSERT_LE(back, double(ms) + 1e-9) << ms;
        // One frame is 1000 / 44100, about 0.023 ms, and a number of milliseconds is seldom a
        // whole number of frames. 1 ms, for example, is 44.1 frames, which is cut to 44 and comes
        // back as about 0.998 ms. The small allowance in the upper bound is for floating-point
        // error.
        ASSERT_GT(back, double(ms) - 1000.0 / 44100) << ms;
    }

    // Failure shows in the result itself: all bits set for a byte count, -1.0 for seconds.
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, -1.0), ~uint64_t(0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, std::nan("")), ~uint64_t(0));
    EXPECT_EQ(BASS_ChannelBytes2Seconds(h + 1000, 4), -1.0);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(BassStream, SetPositionWithinTheStreamOnly)
{
    const auto samples = Pattern(1000, 2);
    const HSTREAM h = Stream(samples);
    // A position is cut down to the start of its frame, so 401 and 403 give 400. The end, 4000, is
    // a valid position, but one frame further is refused. The rows share one stream and run in
    // order, so the refused rows expect the 4000 set before them.
    const struct { uint64_t set; bool ok; uint64_t pos; int error; } cases[] = {
        {400, true, 400, BASS_OK},   {401, true, 400, BASS_OK},   {403, true, 400, BASS_OK},
        {0, true, 0, BASS_OK},       {4000, true, 4000, BASS_OK}, {4004, false, 4000, BASS_ERROR_POSITION},
        {~uint64_t(0), false, 4000, BASS_ERROR_POSITION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(BASS_ChannelSetPosition(h, c.set, BASS_POS_BYTE), c.ok);
        EXPECT_EQ(BASS_ErrorGetCode(), c.error);
        EXPECT_EQ(Pos(h), c.pos);
    }
    EXPECT_FALSE(BASS_ChannelSetPosition(h, 0, 77));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);

    // A seek while playing goes on from there.
    ASSERT_TRUE(BASS_ChannelSetPosition(h, 800, BASS_POS_BYTE));
    ASSERT_TRUE(BASS_ChannelPlay(h, false));
    // Byte 800 is frame 200.
    EXPECT_EQ(Mix(50), Slice(samples, 200, 50));
    // The stream is playing at this point, and the next mix goes on at 3600 / 4 = frame 900
    // without another play.
    ASSERT_TRUE(BASS_ChannelSetPosition(h, 3600, BASS_POS_BYTE));
    EXPECT_EQ(Mix(50), Slice(samples, 900, 50));
}

TEST_F(BassStream, AFreedStreamIsGoneForEveryCall)
{
    const HSTREAM h = Stream(Pattern(500, 2));
    ASSERT_TRUE(BASS_ChannelPlay(h, true));
    ASSERT_TRUE(BASS_StreamFree(h));
    EXPECT_EQ(Mix(10), std::vector<int16_t>(20, 0));    // and no longer heard

    float v = 0;
    // Each entry makes one call and returns true if it failed in the way that call reports
    // failure: false, all bits set, or a negative number of seconds. The state query gives an
    // ordinary state, stopped, for an unknown handle, so there the error code makes the
    // difference.
    const struct { const char* call; std::function<bool()> fails; } calls[] = {
        {"free", [&] { return !BASS_StreamFree(h); }},
        {"play", [&] { return !BASS_ChannelPlay(h, true); }},
        {"stop", [&] { return !BASS_ChannelStop(h); }},
        {"pause", [&] { return !BASS_ChannelPause(h); }},
        {"is active", [&] { return BASS_ChannelIsActive(h) == BASS_ACTIVE_STOPPED; }},
        {"flags", [&] { return BASS_ChannelFlags(h, 0, BASS_SAMPLE_LOOP) == ~uint32_t(0); }},
        {"set attribute", [&] { return !BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 1); }},
        {"get attribute", [&] { return !BASS_ChannelGetAttribute(h, BASS_ATTRIB_VOL, &v); }},
        {"length", [&] { return BASS_ChannelGetLength(h, BASS_POS_BYTE) == ~uint64_t(0); }},
        {"position", [&] { return BASS_ChannelGetPosition(h, BASS_POS_BYTE) == ~uint64_t(0); }},
        {"set position", [&] { return !BASS_ChannelSetPosition(h, 0, BASS_POS_BYTE); }},
        {"to seconds", [&] { return BASS_ChannelBytes2Seconds(h, 4) < 0; }},
        {"to bytes", [&] { return BASS_ChannelSeconds2Bytes(h, 1) == ~uint64_t(0); }},
    };
    for (const auto& c : calls) {
        EXPECT_TRUE(c.fails()) << c.call;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE) << c.call;
    }
    // 0 is what a failed create returns, so passing it on must fail like any other unknown handle.
    EXPECT_FALSE(BASS_ChannelPlay(0, true));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(BassStream, HandlesAreNeverHandedOutTwice)
{
    const QByteArray wav = MakeWav(Pattern(10, 2), 44100, 2);
    std::vector<HSTREAM> seen;
    for (int i = 0; i < 50; ++i) {
        const HSTREAM h = FromBytes(wav);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), h), 0);
        seen.push_back(h);
        // Freeing every second stream leaves both live and freed handles in the list, so reuse of
        // either kind would be caught.
        if (i % 2) BASS_StreamFree(h);
    }
}

TEST_F(BassStream, MemoryStreamsKeepNoHoldOnTheCallersBytes)
{
    const auto samples = Pattern(800, 2);
    // Kept on the heap so that the bytes can be overwritten and released before anything is mixed.
    // A stream that still read from them could not give the pattern back.
    auto* bytes = new QByteArray(MakeWav(samples, 44100, 2));
    const HSTREAM h = FromBytes(*bytes);
    bytes->fill('\0');
    delete bytes;
    ASSERT_TRUE(BASS_ChannelPlay(h, true));
    EXPECT_EQ(Mix(800), samples);
}

TEST_F(BassStream, FileStreamsByUtf8AndUtf16Names)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto samples = Pattern(700, 2);
    const QByteArray wav = MakeWav(samples, 44100, 2);
    // The letters outside ASCII make the test fail if either form of the name is converted
    // wrongly.
    const QString name = dir.filePath(QString::fromUtf8("âm thanh – bài 1.wav"));
    const QString packed = dir.filePath("gói.bin");
    ASSERT_TRUE(WriteFile(name, wav));
    // The filler puts the WAV at offset 64, so it is found only if the offset given in the range
    // row is used.
    ASSERT_TRUE(WriteFile(packed, QByteArray(64, 'z') + wav));
    const QByteArray utf8 = name.toUtf8();

    // For a file, offset 0 with length 0 takes the whole file, while a length of 0 for memory is
    // refused. All three streams exist before the first is played, and each is heard alone because
    // the others are not playing.
    const struct { const char* how; HSTREAM h; } cases[] = {
        {"UTF-8", BASS_StreamCreateFile(false, utf8.constData(), 0, 0, BASS_SAMPLE_FX)},
        {"UTF-16", BASS_StreamCreateFile(false, name.utf16(), 0, 0, BASS_UNICODE | BASS_SAMPLE_FX)},
        {"range", BASS_StreamCreateFile(false, packed.utf16(), 64, uint64_t(wav.size()), BASS_UNICODE)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NE(c.h, 0u);
        EXPECT_EQ(BASS_ChannelGetLength(c.h, BASS_POS_BYTE), 2800u);
        ASSERT_TRUE(BASS_ChannelPlay(c.h, true));
        EXPECT_EQ(Mix(700), samples);
        BASS_ChannelStop(c.h);
    }
}

TEST_F(BassStream, BadSourcesGiveNoHandleAndSayWhy)
{
    QTemporaryDir dir;
    const QByteArray wav = MakeWav(Pattern(100, 2), 44100, 2);
    const QByteArray missing = dir.filePath("none.wav").toUtf8();
    const QByteArray junk("not a sound, not a sound, not a sound, not a sound");
    // 2000 frames at 1 Hz last 2000 seconds. The file is tiny, but decoded it would come to 2000 *
    // 176400 = 352800000 bytes, so the stream is refused with a memory error.
    const QByteArray slow = MakeWav(Pattern(2000, 1), 1, 1);
    // The table holds functions rather than handles, so that each error code is read right after
    // its own call; handles made while the table was built would leave only the last code. In the
    // overflow row the offset plus 10 wraps round to 9, so a check of the sum alone would take the
    // range for a valid one.
    const struct { const char* name; std::function<HSTREAM()> create; int error; } cases[] = {
        {"junk", [&] { return FromBytes(junk); }, BASS_ERROR_FILEFORM},
        {"header cut", [&] { return FromBytes(wav.left(20)); }, BASS_ERROR_FILEFORM},
        {"no bytes", [&] { return BASS_StreamCreateFile(true, wav.constData(), 0, 0, 0); }, BASS_ERROR_ILLPARAM},
        {"null memory", [&] { return BASS_StreamCreateFile(true, nullptr, 0, 100, 0); }, BASS_ERROR_FILEOPEN},
        {"range overflow", [&] { return BASS_StreamCreateFile(true, wav.constData(), ~uint64_t(0), 10, 0); },
         BASS_ERROR_ILLPARAM},
        {"missing file", [&] { return BASS_StreamCreateFile(false, missing.constData(), 0, 0, 0); },
         BASS_ERROR_FILEOPEN},
        {"null name", [&] { return BASS_StreamCreateFile(false, nullptr, 0, 0, BASS_UNICODE); }, BASS_ERROR_FILEOPEN},
        {"too long", [&] { return FromBytes(slow); }, BASS_ERROR_MEM},
        {"bad PCM rate", [&] { return BASS_StreamCreatePcm(nullptr, 0, 0, 1, 0); }, BASS_ERROR_ILLPARAM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.create(), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), c.error);
    }
    // A good call afterwards clears the error.
    EXPECT_NE(FromBytes(wav), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
}

TEST_F(BassStream, PcmStreams)
{
    const std::vector<int16_t> mono = {0, 1000, 2000, 3000};
    const HSTREAM h = BASS_StreamCreatePcm(mono.data(), 4, 22050, 1, 0);
    ASSERT_NE(h, 0u);
    // Four frames at half the output rate become eight, and 8 * 4 = 32 bytes.
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), 32u);
    ASSERT_TRUE(BASS_ChannelPlay(h, true));
    // The frames in between are midpoints, such as 500 between 0 and 1000. The last sample has no
    // neighbour to move towards, so 3000 is repeated.
    EXPECT_EQ(Mix(8), (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 1500, 1500, 2000, 2000,
                                            2500, 2500, 3000, 3000, 3000, 3000}));
}

TEST_F(BassStream, AnEmptySoundStartsAndEndsAtOnce)
{
    // Looping makes this the harder case: there is no frame to repeat, so the stream has to end
    // instead of wrapping without end.
    const HSTREAM h = Stream({}, BASS_SAMPLE_LOOP);
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(BASS_ChannelPlay(h, true));
    EXPECT_EQ(State(h), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(Mix(10), std::vector<int16_t>(20, 0));
}

TEST_F(BassStream, OutputCallsAndConfiguration)
{
    // The manual output counts as silent too; only the driver name tells it from the clock.
    EXPECT_TRUE(BASS_IsSilentOutput());
    EXPECT_EQ(BASS_GetOutputDriver(), "manual");
    EXPECT_TRUE(BASS_Start());
    EXPECT_FALSE(BASS_Init(BASS_DEVICE_DEFAULT, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);

    // The value is held between 10 and 5000. A value outside is not an error: the call succeeds
    // and the nearest limit is stored.
    const struct { uint32_t set; uint32_t kept; } buffers[] = {{1000, 1000}, {5, 10}, {100000, 5000}};
    for (const auto& b : buffers) {
        EXPECT_TRUE(BASS_SetConfig(BASS_CONFIG_BUFFER, b.set));
        EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_BUFFER), b.kept);
    }
    EXPECT_FALSE(BASS_SetConfig(12345, 1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
    EXPECT_EQ(BASS_GetConfig(12345), ~uint32_t(0));

    // Freeing the output frees every stream; nothing works until the next start.
    const HSTREAM h = Stream(Pattern(10, 2));
    ASSERT_TRUE(BASS_Free());
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), ~uint64_t(0));
    const QByteArray wav = MakeWav(Pattern(10, 2), 44100, 2);
    EXPECT_EQ(FromBytes(wav), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(BASS_Start());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(BASS_Free());
    // A closed output is not a silent one, so this query cannot serve as a test for whether the
    // output is open.
    EXPECT_FALSE(BASS_IsSilentOutput());
    EXPECT_EQ(BASS_MixFrames(nullptr, 10), 0u);

    // Only 44100 Hz, and only real device numbers.
    EXPECT_FALSE(BASS_Init(BASS_DEVICE_DEFAULT, 48000, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FORMAT);
    EXPECT_FALSE(BASS_Init(-2, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    // A rate of 0 is accepted where 48000 was refused. That this start succeeds also shows that
    // the two refused ones left nothing open, since a second start on an open output fails.
    ASSERT_TRUE(BASS_Init(BASS_DEVICE_SILENT, 0, BASS_DEVICE_MANUAL, nullptr, nullptr));
    EXPECT_NE(FromBytes(wav), 0u);
}

TEST_F(BassStream, ErrorCodesBelongToTheCallingThread)
{
    // Sets an error on this thread first, so that the new thread would see it if the code were
    // shared.
    EXPECT_FALSE(BASS_StreamFree(12345));
    int other = -1;
    std::thread([&] {
        // Read before the thread makes a failing call of its own, so it shows the state a new
        // thread starts with. The join makes it visible to the checks below.
        other = BASS_ErrorGetCode();
        BASS_ChannelPlay(54321, true);
    }).join();
    EXPECT_EQ(other, BASS_OK);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(BassStream, CallsFromOtherThreadsWhileMixing)
{
    // One thread mixes as an audio thread would while two others make, play, seek and free
    // streams; run under a thread sanitizer this shows any unguarded state.
    const QByteArray wav = MakeWav(Pattern(2000, 2), 44100, 2);
    // Set only after both workers are joined, so the mixing goes on for as long as they make
    // calls.
    std::atomic<bool> stop{false};
    std::thread mixer([&] {
        std::vector<int16_t> out(512 * 2);
        while (!stop) BASS_MixFrames(out.data(), 512);
    });
    auto worker = [&](int seed) {
        std::vector<HSTREAM> live;
        for (int i = 0; i < 300; ++i) {
            // One stream in three loops, and the seed shifts which ones, so the two workers do not
            // make the same sequence of streams.
            const HSTREAM h = FromBytes(wav, (i + seed) % 3 ? 0 : BASS_SAMPLE_LOOP);
            // A fatal failure here returns from this worker only; the joins below still complete.
            ASSERT_NE(h, 0u);
            BASS_ChannelPlay(h, true);
            // Steps through 0, 0.5, 1, 1.5 and 2, the whole range of volumes.
            BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, float(i % 5) / 2);
            live.push_back(h);
            for (HSTREAM l : live) {
                BASS_ChannelIsActive(l);
                BASS_ChannelGetPosition(l, BASS_POS_BYTE);
            }
            // Moves the oldest live stream to frame 100 while the mixer may be reading it.
            if (i % 4 == 0) BASS_ChannelSetPosition(live.front(), 400, BASS_POS_BYTE);
            // Keeps at most eight streams from one round to the next and frees the oldest first,
            // so streams are freed at different stages of play.
            if (live.size() > 8) {
                EXPECT_TRUE(BASS_StreamFree(live.front()));
                live.erase(live.begin());
            }
        }
        for (HSTREAM l : live) EXPECT_TRUE(BASS_StreamFree(l));
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    stop = true;
    mixer.join();
}

} // namespace
} // namespace pimoli
