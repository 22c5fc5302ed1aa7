// Tests of the real-time outputs: SDL's dummy device, the silent clock that stands in when no
// device opens, and the hand-over when a device is lost. Waits are short and tolerant.
#include "platform/audio/Bass.h"
#include "platform/audio/Output.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pimoli {
namespace {

using namespace pimoli::test;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class BassOutput : public testing::Test {
protected:
    void TearDown() override { BASS_Free(); }

    static HSTREAM Tone(uint32_t ms)
    {
        const QByteArray wav = MakeWav(Sine(44100 * ms / 1000, 2, 44100, 440, 3000), 44100, 2);
        return BASS_StreamCreateFile(true, wav.constData(), 0, uint64_t(wav.size()), BASS_SAMPLE_FX);
    }

    // Plays a sound of ms milliseconds and checks that it moves on, ends on its own in about
    // real time, and stops at its length.
    static void PlaysInRealTime(uint32_t ms)
    {
        const HSTREAM h = Tone(ms);
        ASSERT_NE(h, 0u);
        const uint64_t length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
        const auto start = Clock::now();
        ASSERT_TRUE(BASS_ChannelPlay(h, true));
        EXPECT_TRUE(WaitUntil([&] { return BASS_ChannelGetPosition(h, BASS_POS_BYTE) > 0; }));
        EXPECT_TRUE(WaitUntil([&] { return BASS_ChannelIsActive(h) == BASS_ACTIVE_STOPPED; }));
        const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        EXPECT_GE(took.count(), ms / 2) << "ended far too early";
        EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), length);
    }
};

TEST_F(BassOutput, TheDefaultDeviceOpensThroughSdl)
{
    TDriverScope driver("dummy");
    ASSERT_TRUE(BASS_Init(BASS_DEVICE_DEFAULT, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    EXPECT_FALSE(BASS_IsSilentOutput());
    EXPECT_EQ(BASS_GetOutputDriver(), "dummy");
    EXPECT_TRUE(BASS_Start());
    EXPECT_TRUE(BASS_SetConfig(BASS_CONFIG_BUFFER, 1000));
    PlaysInRealTime(200);
}

TEST_F(BassOutput, WithoutADeviceTheSilentClockStandsIn)
{
    TDriverScope driver("no-such-audio-driver");
    ASSERT_TRUE(BASS_Init(BASS_DEVICE_DEFAULT, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    EXPECT_TRUE(BASS_IsSilentOutput());
    EXPECT_EQ(BASS_GetOutputDriver(), "silent");
    PlaysInRealTime(200);

    // Pause holds a sound on the clock as on a device.
    const HSTREAM h = Tone(2000);
    ASSERT_TRUE(BASS_ChannelPlay(h, true));
    ASSERT_TRUE(WaitUntil([&] { return BASS_ChannelGetPosition(h, BASS_POS_BYTE) > 0; }));
    ASSERT_TRUE(BASS_ChannelPause(h));
    const uint64_t held = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), held);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PAUSED);
}

TEST_F(BassOutput, DeviceZeroIsTheSilentClockEvenWithADevice)
{
    TDriverScope driver("dummy");
    ASSERT_TRUE(BASS_Init(BASS_DEVICE_SILENT, 44100, 0, nullptr, nullptr));
    EXPECT_TRUE(BASS_IsSilentOutput());
    EXPECT_EQ(BASS_MixFrames(nullptr, 100), 0u);    // the clock mixes, not the caller
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    PlaysInRealTime(150);
}

TEST_F(BassOutput, DevicesByNumber)
{
    TDriverScope driver("dummy");
    // SDL's dummy driver lists its one default device.
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    EXPECT_FALSE(BASS_IsSilentOutput());
    ASSERT_TRUE(BASS_Free());

    // A device that is not there is refused, not replaced by the clock, and leaves nothing open.
    EXPECT_FALSE(BASS_Init(99, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    EXPECT_FALSE(BASS_IsSilentOutput());
    {
        TDriverScope none("no-such-audio-driver");
        EXPECT_FALSE(BASS_Init(1, 44100, 0, nullptr, nullptr));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    }
    ASSERT_TRUE(BASS_Init(BASS_DEVICE_DEFAULT, 44100, 0, nullptr, nullptr));
    EXPECT_FALSE(BASS_IsSilentOutput());
}

TEST_F(BassOutput, StartingAndFreeingAgainAndAgain)
{
    TDriverScope driver("dummy");
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(BASS_Init(round % 2 ? BASS_DEVICE_SILENT : BASS_DEVICE_DEFAULT, 44100, 0, nullptr, nullptr));
        const HSTREAM h = Tone(50);
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(BASS_ChannelPlay(h, true));
        ASSERT_TRUE(BASS_Free());
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    }
}

TEST(AudioOutput, ALostDeviceHandsOverToTheClock)
{
    TDriverScope driver("dummy");
    TAudioMixer mixer;
    mixer.Open();
    TAudioOutput output(mixer);
    ASSERT_EQ(output.Open(BASS_DEVICE_DEFAULT, false), TOutputResult::Ok);
    ASSERT_EQ(output.Kind(), TOutputKind::Device);

    TDecodedSound sound;
    sound.Samples.assign(44100 / 5 * 2, 1000);    // 200 ms
    const uint32_t h = mixer.Add(std::move(sound), false, 0);
    mixer.With(h, [](TMixChannel& ch) { ch.Play(true); });

    output.SwitchToClock();
    EXPECT_EQ(output.Kind(), TOutputKind::Silent);
    EXPECT_EQ(output.DriverName(), "silent");
    TChannelState state = TChannelState::Playing;
    EXPECT_TRUE(WaitUntil([&] {
        mixer.With(h, [&](TMixChannel& ch) { state = ch.State; });
        return state == TChannelState::Stopped;
    }));
    output.Close();
    EXPECT_EQ(output.Kind(), TOutputKind::Closed);
}

} // namespace
} // namespace pimoli
