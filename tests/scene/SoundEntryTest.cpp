// Tests of the sound table: the stored entry read and written byte for byte, names and styles,
// damaged input, loading when used, playing through the sound manager and the request queue.
#include "scene/SoundEntry.h"
#include "core/Stream.h"
#include "objects/widgets/WidgetTestUtil.h"

#include <QBuffer>

namespace pimoli {
namespace {

using namespace pimoli::test;

// One stored entry; nameField holds the n + 1 name bytes with their NUL (empty: n = 0).
QByteArray SoundRecord(const QByteArray& nameField, uint32_t position, const QByteArray& data, uint8_t loadWhenUsed)
{
    QByteArray out;
    TByteWriter w(out);
    w.Put(uint16_t(nameField.isEmpty() ? 0 : nameField.size() - 1));
    w.Write(nameField);
    w.Put(position);
    w.Put(uint32_t(data.size()));
    w.Put(loadWhenUsed);
    w.Write(data);
    return out;
}

QByteArray Field(const char* text) { return QByteArray(text) + '\0'; }

// A table with the true data offsets in its Position fields, after a few bytes of a scene head.
struct TTable {
    struct TEntry { QByteArray name; QByteArray data; uint8_t lwu; };
    QByteArray Bytes;
    std::vector<uint32_t> Offsets;   // of each entry's data

    explicit TTable(const std::vector<TEntry>& entries)
    {
        Bytes = QByteArray("SCENEHEAD!");
        for (const TEntry& e : entries) {
            const uint32_t head = 2 + uint32_t(e.name.size()) + 9;
            const uint32_t offset = uint32_t(Bytes.size()) + head;
            Offsets.push_back(offset);
            Bytes += SoundRecord(e.name, offset, e.data, e.lwu);
        }
    }
};

class SoundTable : public ManualAudio {
protected:
    void SetUp() override
    {
        ManualAudio::SetUp();
        Host.SoundManager = &Manager;
        Events.Attach(Manager);
        Events.Name(&X, "X");
        Events.Name(&Y, "Y");
    }
    void TearDown() override
    {
        Manager.StopAllNonNotify();
        ManualAudio::TearDown();
    }
    // Reads count entries from the table's file (which stays open as the scene's file).
    std::vector<std::unique_ptr<TSoundEntry>> Read(const QByteArray& bytes, int count, qint64 from = 10)
    {
        File.close();
        File.setData(bytes);
        File.open(QIODevice::ReadOnly);
        File.seek(from);
        Host.FileHandle = &File;
        std::vector<std::unique_ptr<TSoundEntry>> out;
        for (int i = 0; i < count; ++i) {
            auto e = std::make_unique<TSoundEntry>();
            e->SetParent(&Host);
            EXPECT_TRUE(e->LoadFromStream(File)) << "entry " << i;
            out.push_back(std::move(e));
        }
        return out;
    }
    static QByteArray Write(const std::vector<std::unique_ptr<TSoundEntry>>& entries, const QByteArray& head = "SCENEHEAD!")
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        out.write(head);
        for (const auto& e : entries) EXPECT_TRUE(e->SaveToStream(out));
        return out.data();
    }

    QBuffer File;
    TSceneLibrarySettings Host;
    TBassSoundManager Manager;
    TEventLog Events;
    TObject X, Y;
};

TEST_F(SoundTable, EntriesReadAndWriteBackByteForByte)
{
    const QByteArray bell = PatternWav(300), drum = PatternWav(500);
    const TTable table({{Field("\x02" "Bell"), bell, 1},
                        {Field("\x01" "Drum"), drum, 0},
                        {"\x04" + QByteArray(254, 'x') + '\0', "tiny", 1},
                        {Field("\x03"), QByteArray(), 0}});
    auto entries = Read(table.Bytes, 4);
    const struct { uint8_t style; QString name; bool lwu; bool inMemory; uint32_t size; } expect[] = {
        {2, "Bell", true, false, uint32_t(bell.size())},
        {1, "Drum", false, true, uint32_t(drum.size())},
        {4, QString(254, 'x'), true, false, 4},
        {3, "", false, false, 0},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TSoundEntry& e = *entries[size_t(i)];
        EXPECT_EQ(e.SoundStyle, expect[i].style);
        EXPECT_EQ(e.SoundName, expect[i].name);
        EXPECT_EQ(e.LoadWhenUsed, expect[i].lwu);
        EXPECT_EQ(e.HasBuffer(), expect[i].inMemory);
        EXPECT_EQ(e.Size, expect[i].size);
        EXPECT_EQ(e.Position, table.Offsets[size_t(i)]);
    }
    EXPECT_EQ(entries[1]->Bytes(), drum);
    EXPECT_TRUE(File.atEnd());

    // The writer reads the bytes of entries that load when used from the scene file, and drops
    // them again afterwards.
    EXPECT_EQ(Write(entries), table.Bytes);
    EXPECT_FALSE(entries[0]->HasBuffer());
    EXPECT_FALSE(entries[2]->HasBuffer());
}

TEST_F(SoundTable, NamesAndStyles)
{
    const QByteArray longField = "\x02" + QByteArray(299, 'y') + '\0';
    const struct {
        const char* name;
        QByteArray field;
        uint8_t style;
        QString soundName;
        QByteArray written;   // the name field written back, with its NUL
    } cases[] = {
        {"style prefix", Field("\x02" "Bell"), 2, "Bell", Field("\x02" "Bell")},
        {"no prefix: style 1, a prefix is added", Field("Bell"), 1, "Bell", Field("\x01" "Bell")},
        {"5 is no style", Field("\x05" "Bell"), 1, "\x05" "Bell", Field("\x01\x05" "Bell")},
        {"no name stored", QByteArray(), 1, "Sound_", Field("\x01" "Sound_")},
        {"bytes widen to their own code", Field("\x01\xE9t\xE9\x80"), 1, QString::fromUtf16(u"\u00E9t\u00E9\u0080"),
         Field("\x01\xE9t\xE9?")},
        {"the name ends at its first NUL", QByteArray("\x02" "Ab\0cd\0", 7), 2, "Ab", Field("\x02" "Ab")},
        {"a field over 255 keeps 256 bytes", longField, 2, QString(255, 'y'), "\x02" + QByteArray(254, 'y') + '\0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A second entry behind shows that the reader moved past the whole field.
        const QByteArray bytes = "SCENEHEAD!" + SoundRecord(c.field, 0, "abc", 0) + SoundRecord(Field("\x03Z"), 0, "z", 0);
        auto entries = Read(bytes, 2);
        EXPECT_EQ(entries[0]->SoundStyle, c.style);
        EXPECT_EQ(entries[0]->SoundName, c.soundName);
        EXPECT_EQ(entries[0]->Bytes(), QByteArray("abc"));
        EXPECT_EQ(entries[1]->SoundName, "Z");
        EXPECT_EQ(entries[1]->Bytes(), QByteArray("z"));
        entries.pop_back();
        const QByteArray written = Write(entries, {});
        TByteReader r(written);
        EXPECT_EQ(r.Get<uint16_t>(), c.written.size() - 1);
        EXPECT_EQ(written.mid(2, c.written.size()), c.written);
    }
    // A style outside 1..4 is written as 1.
    TSoundEntry e;
    e.SoundStyle = 9;
    e.SoundName = "Q";
    e.LoadWhenUsed = false;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(e.SaveToStream(out));
    EXPECT_EQ(out.data(), SoundRecord(Field("\x01Q"), 0, {}, 0));
}

TEST_F(SoundTable, DamagedEntriesAreRefusedWithoutOverrun)
{
    const QByteArray record = SoundRecord(Field("\x02" "Bell"), 0, PatternWav(50), 0);
    for (int lwu = 0; lwu < 2; ++lwu) {
        QByteArray r = record;
        r[16] = char(lwu);   // after n (2), the name field (6), Position and Size
        for (qsizetype cut = 0; cut < r.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "load when used " << lwu << ", cut at " << cut);
            QBuffer f;
            f.setData(r.left(cut));
            f.open(QIODevice::ReadOnly);
            TSoundEntry e;
            e.SetParent(&Host);
            EXPECT_FALSE(e.LoadFromStream(f));
            EXPECT_FALSE(e.HasBuffer());
        }
    }
    // A size far beyond the file: refused at once, nothing allocated.
    QByteArray huge = SoundRecord(Field("\x01H"), 0, "abcd", 0);
    huge.replace(2 + 3 + 4, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));
    for (uint8_t lwu : {0, 1}) {
        huge[2 + 3 + 8] = char(lwu);
        QBuffer f;
        f.setData(huge);
        f.open(QIODevice::ReadOnly);
        TSoundEntry e;
        EXPECT_FALSE(e.LoadFromStream(f));
        EXPECT_FALSE(e.HasBuffer());
    }
}

TEST_F(SoundTable, SceneSettingsDecideWhatIsReadAtLoad)
{
    const TTable table({{Field("\x01" "A"), "aaaa", 1}, {Field("\x01" "B"), "bbb", 0}});
    const struct { const char* name; bool always; bool designing; bool lwuA; bool inMemoryA; uint8_t writtenA; } cases[] = {
        {"as stored", false, false, true, false, 1},
        {"always load sounds", true, false, false, true, 0},
        {"designing", false, true, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host.AlwaysLoadSoundIntoMemory = c.always;
        Host.Designing = c.designing;
        auto entries = Read(table.Bytes, 2);
        EXPECT_EQ(entries[0]->LoadWhenUsed, c.lwuA);
        EXPECT_EQ(entries[0]->HasBuffer(), c.inMemoryA);
        EXPECT_TRUE(entries[1]->HasBuffer());
        const QByteArray written = Write(entries);
        EXPECT_EQ(uint8_t(written.at(int(table.Offsets[0]) - 1)), c.writtenA);
        // Playing keeps the bytes only while designing or for an entry read at once.
        entries[0]->Play(&X, 1, false);
        EXPECT_EQ(entries[0]->HasBuffer(), c.designing || c.always);
    }
}

TEST_F(SoundTable, PlayingAnEntryLoadedWhenUsed)
{
    const auto pattern = Pattern(400, 2);
    const TTable table({{Field("\x01" "Tick"), MakeWav(pattern, 44100, 2), 1}});
    auto entries = Read(table.Bytes, 1);
    TSoundEntry& tick = *entries[0];
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TBassSoundItem* item = tick.Play(&X, 3, false);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->SoundReady);
        EXPECT_FALSE(tick.HasBuffer());   // the manager keeps the only copy while it plays
        EXPECT_EQ(Mix(400), pattern);
        Manager.Check();
    }
    EXPECT_EQ(Events.Take(), (Log{"play X 3", "stopped X 3", "play X 3", "stopped X 3"}));

    // Stop: every sound of the scene stops, and the bytes go.
    ASSERT_NE(tick.Play(&X, 3, true), nullptr);
    ASSERT_NE(tick.Play(&Y, 4, true), nullptr);
    tick.Stop();
    EXPECT_EQ(Manager.Count(), 0);

    // An entry made in memory has no file to read again: after one play it is silent.
    TSoundEntry fresh;
    fresh.SetParent(&Host);
    fresh.AssignSound(MakeWav(pattern, 44100, 2));
    EXPECT_NE(fresh.Play(&X, 1, false), nullptr);
    EXPECT_FALSE(fresh.HasBuffer());
    EXPECT_EQ(fresh.Play(&X, 1, false), nullptr);
    // Without a scene, or a scene without a sound manager, nothing plays.
    TSoundEntry orphan;
    orphan.AssignSound(MakeWav(pattern, 44100, 2));
    EXPECT_EQ(orphan.Play(&X, 1, false), nullptr);
    Host.SoundManager = nullptr;
    tick.SetParent(&Host);
    EXPECT_EQ(tick.Play(&X, 1, false), nullptr);
}

TEST_F(SoundTable, QueuedRequestsStartLastFirst)
{
    TSoundEntry a, b;
    for (TSoundEntry* e : {&a, &b}) {
        e->SetParent(&Host);
        e->LoadWhenUsed = false;
    }
    a.AssignSound(PatternWav(100));
    b.AssignSound(PatternWav(200));
    TSoundList queue;
    EXPECT_EQ(queue.GetItem(0), nullptr);
    auto request = [&](TObject* obj, int id, TSoundEntry* entry) {
        auto item = std::make_unique<TSoundItem>();
        item->Obj = obj;
        item->ID = id;
        item->Entry = entry;
        queue.Add(std::move(item));
    };

    // Two owners: started in the reverse order of the requests.
    request(&X, 1, &a);
    request(&Y, 2, &b);
    EXPECT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.GetItem(1)->Entry, &b);
    EXPECT_EQ(queue.GetItem(2), nullptr);
    queue.PlayQueued();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(Events.Take(), (Log{"play Y 2", "play X 1"}));
    Manager.StopAllNonNotify();

    // One owner with id 0 twice: the last request starts first and is stopped by the first,
    // which alone is heard.
    request(&X, 0, &a);
    request(&X, 0, &b);
    queue.PlayQueued();
    EXPECT_EQ(Events.Take(), (Log{"play X 0", "stopped X 0", "play X 0"}));
    ASSERT_EQ(Manager.Count(), 1);
    EXPECT_EQ(Manager.Items(0)->SoundSize(), a.Size);

    // A request made by a handler while the queue starts waits for the next step.
    Manager.OnPlay = [&](TObject*, TObject* o, int) {
        if (o == &Y) request(&X, 5, &a);
    };
    request(&Y, 1, &b);
    queue.PlayQueued();
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.GetItem(0)->ID, 5);
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
}

TEST_F(SoundTable, TheVolumeOfAQueuedRequestIsApplied)
{
    const auto pattern = Pattern(300, 2);
    TSoundEntry a;
    a.SetParent(&Host);
    a.LoadWhenUsed = false;
    a.AssignSound(MakeWav(pattern, 44100, 2));
    auto expectGain = [&](float gain) {
        const auto out = Mix(300);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], int16_t(std::lrint(float(pattern[i]) * gain))) << i;
        Manager.StopAllNonNotify();
    };
    TSoundList queue;
    auto request = [&](TObject* obj, int id) {
        auto item = std::make_unique<TSoundItem>();
        item->Obj = obj;
        item->ID = id;
        item->Entry = &a;
        queue.Add(std::move(item));
    };

    const struct { const char* name; std::function<void()> setVolume; float gain; } cases[] = {
        {"through the queue", [&] { queue.SetVolume(50); }, 0.5f},
        {"volume 0 is silence", [&] { queue.SetVolume(0); }, 0.0f},
        {"written into the entry", [&] { a.Volume = 30; }, 0.3f},
        {"none given", [] {}, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request(&X, 1);
        c.setVolume();
        queue.PlayQueued();
        expectGain(c.gain);
        EXPECT_EQ(a.Volume, NoSoundVolume);
        // The volume went with that request: the next start of the entry is at 100 %.
        a.Play(&X, 1, false);
        expectGain(1.0f);
    }

    // Two waiting requests of one entry both take the volume.
    request(&X, 1);
    request(&Y, 1);
    queue.SetVolume(50);
    queue.PlayQueued();
    ASSERT_EQ(Manager.Count(), 2);
    EXPECT_EQ(Manager.Items(0)->Volume(), 50);
    EXPECT_EQ(Manager.Items(1)->Volume(), 50);
}

} // namespace
} // namespace pimoli
