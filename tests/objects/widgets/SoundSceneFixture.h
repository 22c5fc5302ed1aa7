// A playing scene on the manual sound output: the test mixes the frames itself, so sounds play
// for exactly as long as the test says, and macros log what they see.
#pragma once

#include "objects/motion/MotionTestUtil.h"
#include "objects/ObjectRecords.h"
#include "platform/SoundFixtures.h"
#include "platform/audio/Bass.h"

#include <cstdint>

namespace pimoli::test {

class SoundScene : public MotionScene {
protected:
    void SetUp() override
    {
        MotionScene::SetUp();
        ASSERT_TRUE(BASS_Init(BASS_DEVICE_SILENT, 44100, BASS_DEVICE_MANUAL, nullptr, nullptr));
    }
    void TearDown() override
    {
        Scene.SoundManager->StopAllNonNotify();
        BASS_Free();
    }

    // Plays Ms milliseconds of output (44.1 frames each).
    static void MixMs(int64_t Ms) { BASS_MixFrames(nullptr, uint32_t(Ms * 441 / 10)); }

    // A 44100 Hz stereo WAV of Ms milliseconds whose samples are all Level.
    static QByteArray ToneWav(int64_t Ms, int16_t Level = 1000)
    {
        return MakeWav(Constant(size_t(Ms * 441 / 10), 2, Level), 44100, 2);
    }
};

} // namespace pimoli::test
