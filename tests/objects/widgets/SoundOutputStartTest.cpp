// Tests of the process-wide start of the sound output: a device when one opens, the silent clock
// (reported as such, and still ending sounds) when none does, and a second start that changes
// nothing.
#include "WidgetTestUtil.h"

#include <cstdlib>

namespace pimoli {
namespace {

using namespace pimoli::test;

class SoundOutputStart : public testing::Test {
protected:
    void TearDown() override
    {
        DoneBassAudio();
        BASS_Free();
    }
};

TEST_F(SoundOutputStart, ADeviceWhenOneOpensAndASecondStartChangesNothing)
{
    EXPECT_EQ(BassOutputKind(), TBassOutputKind::None);
    TDriverScope driver("dummy");
    TBassOutputKind kind = TBassOutputKind::None;
    ASSERT_EQ(InitBassAudio(nullptr, &kind), BassInitOk);
    EXPECT_EQ(kind, TBassOutputKind::Device);
    EXPECT_EQ(BassOutputKind(), TBassOutputKind::Device);
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_BUFFER), 1000u);

    ASSERT_TRUE(BASS_SetConfig(BASS_CONFIG_BUFFER, 300));
    kind = TBassOutputKind::None;
    EXPECT_EQ(InitBassAudio(nullptr, &kind), BassInitOk);
    EXPECT_EQ(kind, TBassOutputKind::Device);
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_BUFFER), 300u) << "the second start touched the output";
    EXPECT_EQ(InitBassAudio(nullptr), BassInitOk);

    // After closing, the next start opens the output again.
    DoneBassAudio();
    EXPECT_EQ(BassOutputKind(), TBassOutputKind::None);
    EXPECT_EQ(InitBassAudio(nullptr, &kind), BassInitOk);
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_BUFFER), 1000u);
}

TEST_F(SoundOutputStart, WithoutADeviceTheSilentClockIsReportedAndSoundsStillEnd)
{
    TDriverScope driver("no-such-audio-driver");
    TBassOutputKind kind = TBassOutputKind::None;
    ASSERT_EQ(InitBassAudio(nullptr, &kind), BassInitOk);
    EXPECT_EQ(kind, TBassOutputKind::Silent);
    EXPECT_EQ(BassOutputKind(), TBassOutputKind::Silent);

    // A sound started on the clock plays for its length and its end is found by the check.
    TBassSoundManager manager;
    TEventLog events;
    events.Attach(manager);
    TObject owner;
    events.Name(&owner, "X");
    ASSERT_NE(manager.Play(MakeWav(Sine(44100 / 10, 2, 44100, 440, 3000), 44100, 2), &owner, 1, false), nullptr);
    EXPECT_EQ(events.Take(), Log{"play X 1"});
    EXPECT_TRUE(WaitUntil([&] {
        manager.Check();
        return manager.Count() == 0;
    }));
    manager.Check();
    EXPECT_EQ(events.Take(), Log{"stopped X 1"});
}

TEST_F(SoundOutputStart, AnOutputOpenedBeforeIsTakenAndLeftToItsOpener)
{
    ASSERT_TRUE(BASS_Init(BASS_DEVICE_SILENT, 44100, BASS_DEVICE_MANUAL, nullptr, nullptr));
    TBassOutputKind kind = TBassOutputKind::None;
    EXPECT_EQ(InitBassAudio(nullptr, &kind), BassInitOk);
    EXPECT_EQ(kind, TBassOutputKind::Silent);
    DoneBassAudio();
    EXPECT_EQ(BASS_MixFrames(nullptr, 64), 64u) << "the output was closed by the one who did not open it";
}

TEST_F(SoundOutputStart, TheLibraryFolderIsKept)
{
    SetSoundLibraryFolder("/opt/pimoli/");
    EXPECT_EQ(SoundLibraryFolder(), "/opt/pimoli/");
}

} // namespace
} // namespace pimoli
