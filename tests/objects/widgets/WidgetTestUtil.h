// Shared pieces of the widget tests: the manual sound output, the sound manager's event log and
// small sound fixtures.
#pragma once

#include "scene/SoundManager.h"
#include "platform/SoundFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pimoli::test {

// The test mixes the output itself, frame by frame.
class ManualAudio : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BASS_Init(BASS_DEVICE_SILENT, 44100, BASS_DEVICE_MANUAL, nullptr, nullptr));
    }
    void TearDown() override { BASS_Free(); }

    static std::vector<int16_t> Mix(uint32_t frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2, int16_t(0x5555));
        EXPECT_EQ(BASS_MixFrames(out.data(), frames), frames);
        return out;
    }
    static bool Silent(const std::vector<int16_t>& s)
    {
        for (int16_t v : s)
            if (v != 0) return false;
        return true;
    }
};

// A 44100 Hz stereo WAV of the pattern, so that the mixed output is the pattern itself.
inline QByteArray PatternWav(size_t frames) { return MakeWav(Pattern(frames, 2), 44100, 2); }

inline std::vector<int16_t> Frames(const std::vector<int16_t>& s, size_t from, size_t count)
{
    return {s.begin() + ptrdiff_t(from * 2), s.begin() + ptrdiff_t((from + count) * 2)};
}

// Records the manager's reports as "stopped X 5", "play - 0", "force Y 0" ("-" for no owner).
struct TEventLog {
    std::vector<std::string> Lines;
    std::vector<std::pair<const TObject*, std::string>> Names;

    void Name(const TObject* Obj, const std::string& AName) { Names.emplace_back(Obj, AName); }
    std::string NameOf(const TObject* Obj) const
    {
        if (!Obj) return "-";
        for (const auto& n : Names)
            if (n.first == Obj) return n.second;
        return "?";
    }
    void Attach(TBassSoundManager& M)
    {
        M.OnStopped = [this](TObject*, TObject* o, int id) { Add("stopped", o, id); };
        M.OnPlay = [this](TObject*, TObject* o, int id) { Add("play", o, id); };
        M.OnForceStop = [this](TObject*, TObject* o, int id) { Add("force", o, id); };
    }
    void Add(const char* what, const TObject* o, int id)
    {
        Lines.push_back(std::string(what) + " " + NameOf(o) + " " + std::to_string(id));
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(Lines);
        return out;
    }
};

using Log = std::vector<std::string>;

} // namespace pimoli::test
