// Tests of the scene sound manager on the manual output: the owner-and-id rule, natural ends,
// the stop operations and their reports, pause, loop, volume, decoding and re-entrant handlers.
#include "objects/widgets/WidgetTestUtil.h"

#include <QTemporaryDir>

namespace pimoli {
namespace {

using namespace pimoli::test;

class SoundManager : public ManualAudio {
protected:
    void SetUp() override
    {
        ManualAudio::SetUp();
        Events.Attach(M);
        Events.Name(&X, "X");
        Events.Name(&Y, "Y");
    }
    void TearDown() override
    {
        M.StopAllNonNotify();
        ManualAudio::TearDown();
    }
    TBassSoundItem* Play(TObject* Obj, int ID, bool Loop = false, size_t frames = 2000)
    {
        return M.Play(PatternWav(frames), Obj, ID, Loop);
    }
    // Owner and id of each sound, oldest first.
    Log Sounds() const
    {
        Log out;
        for (int i = 0; i < M.Count(); ++i)
            out.push_back(Events.NameOf(M.Items(i)->ObjectID) + " " + std::to_string(M.Items(i)->EventID));
        return out;
    }

    TBassSoundManager M;
    TEventLog Events;
    TObject X, Y;
};

TEST_F(SoundManager, StartingASoundStopsTheOwnersSoundWithTheSameId)
{
    struct TSound { char owner; int id; };
    const struct {
        const char* name;
        std::vector<TSound> before;
        TSound play;
        Log reports;   // in order, the new sound's start last
        Log after;
    } cases[] = {
        {"same id replaces", {{'X', 5}}, {'X', 5}, {"stopped X 5", "play X 5"}, {"X 5"}},
        {"id 0 stops all the owner's sounds, newest first", {{'X', 2}, {'Y', 2}, {'X', 3}}, {'X', 0},
         {"stopped X 3", "stopped X 2", "play X 0"}, {"Y 2", "X 0"}},
        {"the oldest sound is found too", {{'X', 5}, {'Y', 1}, {'X', 6}}, {'X', 5},
         {"stopped X 5", "play X 5"}, {"Y 1", "X 6", "X 5"}},
        {"another id stays", {{'X', 1}, {'X', 2}}, {'X', 3}, {"play X 3"}, {"X 1", "X 2", "X 3"}},
        {"a sound of id 0 is not every id", {{'X', 0}}, {'X', 7}, {"play X 7"}, {"X 0", "X 7"}},
        {"another owner stays", {{'X', 5}}, {'Y', 5}, {"play Y 5"}, {"X 5", "Y 5"}},
        {"no owner stops nothing", {{'X', 5}, {'-', 5}}, {'-', 5}, {"play - 5"}, {"X 5", "- 5", "- 5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = [&](char o) -> TObject* { return o == 'X' ? &X : o == 'Y' ? &Y : nullptr; };
        for (const TSound& s : c.before) ASSERT_NE(Play(owner(s.owner), s.id), nullptr);
        Events.Take();
        TBassSoundItem* item = Play(owner(c.play.owner), c.play.id);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->SoundReady);
        EXPECT_EQ(Events.Take(), c.reports);
        EXPECT_EQ(Sounds(), c.after);
        M.StopAllNonNotify();
    }
}

TEST_F(SoundManager, ANaturalEndIsFoundByCheckAndReportedOnce)
{
    Play(&X, 4, false, 1000);
    Play(nullptr, 9, false, 500);
    Events.Take();
    Mix(499);
    M.Check();
    EXPECT_EQ(Events.Take(), Log{});
    Mix(1);
    M.Check();
    EXPECT_EQ(Events.Take(), Log{"stopped - 9"});
    Mix(500);
    M.Check();
    M.Check();
    EXPECT_EQ(Events.Take(), Log{"stopped X 4"});
    EXPECT_EQ(M.Count(), 0);
    EXPECT_TRUE(Silent(Mix(100)));
}

TEST_F(SoundManager, MixedOutputFollowsVolumeLoopPauseAndEnd)
{
    const auto pattern = Pattern(300, 2);
    TBassSoundItem* loop = M.Play(MakeWav(pattern, 44100, 2), &X, 1, true);
    ASSERT_NE(loop, nullptr);
    // The loop seam: the pattern goes on from its first frame without a gap.
    const auto out = Mix(700);
    EXPECT_EQ(Frames(out, 0, 300), pattern);
    EXPECT_EQ(Frames(out, 300, 300), pattern);
    EXPECT_EQ(Frames(out, 600, 100), Frames(pattern, 0, 100));

    // Pause holds the position and the output is silent; Resume goes on from there.
    M.Pause();
    EXPECT_TRUE(Silent(Mix(256)));
    M.Resume();
    EXPECT_EQ(Frames(Mix(50), 0, 50), Frames(pattern, 100, 50));

    // Volume: after the glide of one mixer block the samples are halved.
    M.SetVolume(&X, 1, 50);
    EXPECT_EQ(loop->Volume(), 50);
    Mix(256);   // the glide; the stream is now at 150 + 256 = 406 = frame 106 of the pattern
    const auto half = Mix(100);
    for (size_t i = 0; i < 200; ++i)
        ASSERT_EQ(half[i], int16_t(std::lrint(pattern[(106 * 2 + i) % pattern.size()] * 0.5f))) << i;

    // An end mid-buffer: the rest of the buffer is silent.
    TBassSoundItem* once = M.Play(MakeWav(pattern, 44100, 2), &Y, 2, false);
    ASSERT_NE(once, nullptr);
    M.Stop(&X);
    const auto tail = Mix(400);
    EXPECT_EQ(Frames(tail, 0, 300), pattern);
    EXPECT_TRUE(Silent(Frames(tail, 300, 100)));
}

TEST_F(SoundManager, AHandedOverVolumeAppliesFromTheFirstSample)
{
    const auto pattern = Pattern(400, 2);
    const struct { int volume; float gain; } cases[] = {{50, 0.5f}, {0, 0.0f}, {250, 2.0f}, {-5, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        M.AutoSetVolume = c.volume;
        TBassSoundItem* item = M.Play(MakeWav(pattern, 44100, 2), &X, 1, false);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(M.AutoSetVolume, NoSoundVolume);
        const auto out = Mix(400);
        for (size_t i = 0; i < out.size(); ++i) {
            const float v = std::clamp(float(pattern[i]) * c.gain, -32768.0f, 32767.0f);
            ASSERT_EQ(out[i], int16_t(std::lrint(v))) << i;
        }
    }
    // Without one the sound starts at 100 %.
    ASSERT_NE(M.Play(MakeWav(pattern, 44100, 2), &X, 1, false), nullptr);
    EXPECT_EQ(M.Items(M.Count() - 1)->Volume(), 100);
    EXPECT_EQ(Mix(400), pattern);
}

TEST_F(SoundManager, VolumeIsClampedAndOnlyAChangeReachesTheChannel)
{
    TBassSoundItem* item = Play(&X, 3);
    const struct { int set; int volume; } cases[] = {{250, 200}, {-5, 0}, {75, 75}, {100, 100}};
    for (const auto& c : cases) {
        M.SetVolume(&X, 3, c.set);
        EXPECT_EQ(item->Volume(), c.volume) << c.set;
        float gain = -1;
        ASSERT_TRUE(BASS_ChannelGetAttribute(item->Stream(), BASS_ATTRIB_VOL, &gain));
        EXPECT_FLOAT_EQ(gain, float(c.volume) / 100.0f);
    }
    // The same value again leaves the channel alone.
    ASSERT_TRUE(BASS_ChannelSetAttribute(item->Stream(), BASS_ATTRIB_VOL, 0.3f));
    M.SetVolume(&X, 3, 100);
    float gain = 0;
    BASS_ChannelGetAttribute(item->Stream(), BASS_ATTRIB_VOL, &gain);
    EXPECT_FLOAT_EQ(gain, 0.3f);
    // No such sound: nothing happens.
    M.SetVolume(&X, 4, 10);
    M.SetVolume(&Y, 3, 10);
    EXPECT_EQ(item->Volume(), 100);
}

TEST_F(SoundManager, StopOperationsAndTheirReports)
{
    auto setup = [&] {
        M.StopAllNonNotify();
        Play(&X, 1);
        Play(nullptr, 2);
        Play(&Y, 3, true);
        Play(&X, 4, true);
        Play(&X, 5);
        Events.Take();
    };
    const struct {
        const char* name;
        std::function<void()> op;
        Log reports;
        Log after;
    } cases[] = {
        {"Stop(X, 4)", [&] { M.Stop(&X, 4); }, {"force X 0"}, {"X 1", "- 2", "Y 3", "X 5"}},
        {"Stop(X, 7) with no such sound", [&] { M.Stop(&X, 7); }, {"force X 0"},
         {"X 1", "- 2", "Y 3", "X 4", "X 5"}},
        {"Stop(X)", [&] { M.Stop(&X); }, {"force X 0", "force X 0", "force X 0"}, {"- 2", "Y 3"}},
        {"StopAll", [&] { M.StopAll(); }, {"force X 0", "force X 0", "force Y 0", "force X 0"}, {}},
        {"StopAllNonNotify", [&] { M.StopAllNonNotify(); }, {}, {}},
        {"StopAllWithoutLoop", [&] { M.StopAllWithoutLoop(); }, {"force X 0", "force X 0"}, {"Y 3", "X 4"}},
        {"StopAllWithNotify", [&] { M.StopAllWithNotify(); }, {"stopped X 5", "stopped - 2", "stopped X 1"},
         {"Y 3", "X 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setup();
        c.op();
        EXPECT_EQ(Events.Take(), c.reports);
        EXPECT_EQ(Sounds(), c.after);
    }
    // A stopped sound no longer sounds.
    setup();
    M.StopAll();
    EXPECT_TRUE(Silent(Mix(100)));
}

TEST_F(SoundManager, AnInvalidatedOwnerIsGoneFromTheEndReport)
{
    Play(&X, 6, false, 300);
    M.ObjectInvalid(&X);
    Events.Take();
    EXPECT_FALSE(Silent(Mix(100)));
    Mix(200);
    M.Check();
    EXPECT_EQ(Events.Take(), Log{"stopped - 6"});
}

TEST_F(SoundManager, SoundsThatCannotStartStayUnreportedUntilStopped)
{
    // Nil bytes: nothing happens, the owner's sound plays on.
    Play(&X, 1);
    Events.Take();
    EXPECT_EQ(M.Play(nullptr, 100, &X, 1, false), nullptr);
    EXPECT_EQ(Sounds(), Log{"X 1"});

    const QByteArray junk("this is no sound file at all, just text", 39);
    const struct { const char* name; QByteArray bytes; } cases[] = {
        {"undecodable", junk},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBassSoundItem* item = M.Play(c.bytes.isNull() ? "" : c.bytes.constData(), uint32_t(c.bytes.size()), &Y, 2,
                                      false);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->SoundReady);
        EXPECT_EQ(Events.Take(), Log{});
        // The owner's earlier sound ends and is reported; the one that never started is not.
        Mix(3000);
        M.Check();
        M.Check();
        EXPECT_EQ(Events.Take(), Log{"stopped X 1"});
        EXPECT_EQ(Sounds(), Log{"Y 2"});
        M.Stop(&Y, 2);
        EXPECT_EQ(M.Count(), 0);
        EXPECT_EQ(Events.Take(), Log{"force Y 0"});
        Play(&X, 1);
        Events.Take();
    }
}

TEST_F(SoundManager, DecodesWavOggAndMp3)
{
    // Mono: libsndfile's MP3 writer damages stereo frames, which would be the fixture's fault.
    const auto tone = Sine(22050, 1, 44100, 440, 8000);
    const struct { const char* name; QByteArray bytes; } cases[] = {
        {"WAV", MakeWav(tone, 44100, 1)},
        {"OGG Vorbis", Encode(tone, 44100, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS)},
        {"MP3", Encode(tone, 44100, 1, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        TBassSoundItem* item = M.Play(c.bytes, &X, 1, false);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->SoundReady);
        EXPECT_EQ(Events.Take(), (Log{"play X 1"}));
        // Half a second of a 440 Hz tone: loud in the middle, over by 0.6 s.
        const auto middle = Frames(Mix(11025), 5000, 1000);
        const int16_t peak = *std::max_element(middle.begin(), middle.end());
        EXPECT_GT(peak, 6000);
        EXPECT_LT(peak, 10000);
        Mix(15000);
        M.Check();
        EXPECT_EQ(Events.Take(), (Log{"stopped X 1"}));
    }
    // The WAV's samples come out unchanged, on both channels.
    const auto stereo = Sine(22050, 2, 44100, 440, 8000);
    M.Play(MakeWav(tone, 44100, 1), &X, 1, false);
    EXPECT_EQ(Mix(22050), stereo);
}

TEST_F(SoundManager, PlayFileReadsTheWholeFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto pattern = Pattern(600, 2);
    ASSERT_TRUE(WriteFile(dir.filePath("drum.wav"), MakeWav(pattern, 44100, 2)));
    EXPECT_EQ(M.PlayFile(dir.filePath("missing.wav"), &X, 1, false), nullptr);
    EXPECT_EQ(M.Count(), 0);
    // "\" separators are taken as the platform's.
    QString name = dir.filePath("drum.wav");
    name.replace('/', '\\');
    TBassSoundItem* item = M.PlayFile(name, &X, 1, true);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->SoundFilename(), dir.filePath("drum.wav"));
    EXPECT_EQ(item->SoundSize(), 44 + 600 * 4);
    EXPECT_TRUE(item->Looping);
    EXPECT_EQ(Frames(Mix(700), 600, 100), Frames(pattern, 0, 100));
    // A second file for the owner and id replaces the first.
    EXPECT_NE(M.PlayFile(dir.filePath("drum.wav"), &X, 1, false), nullptr);
    EXPECT_EQ(Events.Take(), (Log{"play X 1", "stopped X 1", "play X 1"}));
    EXPECT_EQ(M.Count(), 1);
}

TEST_F(SoundManager, HandlersMayCallTheManagerAgain)
{
    // A sound-end handler that starts a new sound for the owner, as a sound-end macro may.
    int restarts = 0;
    M.OnStopped = [&](TObject*, TObject* o, int id) {
        if (o == &X && restarts < 3) {
            ++restarts;
            M.Play(PatternWav(100), &X, id + 1, false);
        }
    };
    Play(&X, 1, false, 100);
    Play(&Y, 1, false, 100);
    Mix(100);
    M.Check();
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(Sounds(), Log{"X 2"});

    // A force-stop handler that starts a new sound for the same owner: Stop(X) ends, and the new
    // sound plays on.
    M.OnStopped = nullptr;
    int forced = 0;
    M.OnForceStop = [&](TObject*, TObject* o, int) {
        ++forced;
        if (o == &X) M.Play(PatternWav(100), &X, 9, false);
    };
    Play(&X, 3);
    M.Stop(&X);
    EXPECT_EQ(forced, 2);
    EXPECT_EQ(Sounds(), Log{"X 9"});

    // The same for the stop of the non-looping sounds.
    M.OnForceStop = [&](TObject*, TObject* o, int) {
        if (o == &X) M.Play(PatternWav(100), &X, 0, false);
    };
    Play(&Y, 4);
    M.StopAllWithoutLoop();
    EXPECT_EQ(Sounds(), Log{"X 0"});

    // A replaced sound's report that stops everything: the new sound still starts.
    M.OnStopped = [&](TObject*, TObject*, int) { M.StopAll(); };
    M.OnForceStop = nullptr;
    M.StopAllNonNotify();
    Play(&X, 0);
    Play(&Y, 1);
    TBassSoundItem* item = Play(&X, 0);
    EXPECT_NE(item, nullptr);
    EXPECT_EQ(Sounds(), Log{"X 0"});

    // A start report that stops the new sound: Play answers null.
    M.OnStopped = nullptr;
    M.OnPlay = [&](TObject*, TObject* o, int) { M.Stop(o); };
    EXPECT_EQ(Play(&Y, 6), nullptr);
}

} // namespace
} // namespace pimoli
