// Character files: what the writer produces reads back byte for byte, every cut or hostile file
// is refused, and the three versions play the same frames.
#include "CharacterFixture.h"

#include "core/XQContext.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// Builds character files in memory, loads them through LoadBytes into a TDibCharacter and checks
// the gestures, names, pixels or refusal that result. Most tests take good bytes from
// TCharacterBuilder and overwrite single fields at fixed offsets before loading. The total size
// sits at offset 36 and must equal the byte count, so a test that changes the length mends it too.
// Index entries follow the header, and each leads by its record address to the frames.
const std::vector<TGestureSpec> TwoGestures = {
    {.Name = "RestPose", .Style = 2, .Durings = {2}},
    {.Name = "Wave", .Style = 1, .Prev = "Lift", .Next = "Bow", .EnableReturn = true, .Durings = {3, 0, 1}, .Dx = 5, .Dy = -2},
};

// Writes four little-endian bytes in place with no bounds check, so At + 4 must not pass the end.
// Taking data() detaches the array first, which is why spoiling a copy leaves the good bytes it
// came from unchanged.
void PutU32(QByteArray& Bytes, int At, uint32_t Value) { qToLittleEndian(Value, Bytes.data() + At); }
void PutU16(QByteArray& Bytes, int At, uint16_t Value) { qToLittleEndian(Value, Bytes.data() + At); }
uint32_t U32(const QByteArray& Bytes, int At) { return qFromLittleEndian<uint32_t>(Bytes.constData() + At); }

TEST(CharacterFile, IndexAndRecordsReadBackByteForByte)
{
    TCharacterBuilder b;
    const QByteArray bytes = b.Build(TwoGestures);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(U32(bytes, 36), uint32_t(bytes.size()));

    TDibCharacter player;
    ASSERT_TRUE(LoadBytes(player, bytes));
    EXPECT_EQ(player.GestureCount(), 2);
    EXPECT_EQ(player.Header().cfhDimensionCx, 4);
    EXPECT_EQ(player.Header().cfhDimensionCy, 3);
    const TGestureItem* wave = player.GetGestureInfo(1);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->giName, u"Wave");
    EXPECT_TRUE(wave->giEnableReturn);
    EXPECT_EQ(wave->PrevGes, u"Lift");
    EXPECT_EQ(wave->NextGes, u"Bow");
    EXPECT_EQ(player.GetGestureStyle(1), 1);
    // Index 2 is one past the last gesture: the style reads as 0 and the name as empty.
    EXPECT_EQ(player.GetGestureStyle(2), 0);
    EXPECT_EQ(player.GetGestureName(2), QString());

    // Each index entry and each record (up to its last frame) as the writers make them again.
    for (int i = 0; i < 2; ++i) {
        const TGestureItem* item = player.GetGestureInfo(i);
        QByteArray entry;
        QBuffer out(&entry);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(item->SaveToStream(out));
        EXPECT_EQ(entry, bytes.mid(CharHeaderSize + i * CharIndexEntrySize, CharIndexEntrySize)) << i;

        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        in.seek(item->giAddress);
        TGesture g(&player);
        ASSERT_TRUE(g.Load(in, CharVersion2));
        const qint64 end = in.pos();
        QByteArray record;
        QBuffer rec(&record);
        rec.open(QIODevice::WriteOnly);
        ASSERT_TRUE(g.Write(rec));
        // Load also reads the four-byte extra length that closes a record, while Write stops after
        // the last frame. The comparison therefore drops the last 4 bytes of the range that was
        // read.
        EXPECT_EQ(record, bytes.mid(item->giAddress, int(end - item->giAddress) - 4)) << i;
    }
}

TEST(CharacterFile, EveryCutIsRefusedEvenWithItsSizeFieldMended)
{
    for (uint32_t version : {CharVersion2, CharVersion3}) {
        TCharacterBuilder b;
        const QByteArray bytes = b.Build(TwoGestures, version);
        TDibCharacter whole;
        ASSERT_TRUE(LoadBytes(whole, bytes)) << version;
        // Runs from the empty file up to one byte short of the whole one, so a cut falls inside
        // every header field, index entry and record.
        for (int n = 0; n < bytes.size(); ++n) {
            QByteArray cut = bytes.left(n);
            TDibCharacter plain;
            EXPECT_FALSE(LoadBytes(plain, cut)) << n;
            // The size field covers bytes 36 to 39, so only cuts of 40 bytes or more still hold
            // it. With the size mended, the refusal has to come from the cut contents and not from
            // the size comparison.
            if (n >= 40) PutU32(cut, 36, uint32_t(n));
            TDibCharacter mended;
            EXPECT_FALSE(LoadBytes(mended, cut)) << n;
            // A refused load leaves no partly read state: no gestures, not active and nothing
            // current.
            EXPECT_EQ(mended.GestureCount(), 0) << n;
            EXPECT_FALSE(mended.Active()) << n;
            EXPECT_EQ(mended.CurrentGesture(), nullptr) << n;
        }
    }
}

TEST(CharacterFile, HostileHeadersAndOffsetsAreRefused)
{
    TCharacterBuilder b;
    const QByteArray good = b.Build(TwoGestures);
    // An index entry starts with its 16-byte name, and the record address follows at offset 16.
    const uint32_t firstRecord = U32(good, CharHeaderSize + 16);
    struct Case {
        const char* What;
        std::function<void(QByteArray&)> Spoil;
    };
    // Each entry spoils one thing in an otherwise good file. The offsets inside a record count
    // from its address: the two-byte frame count is at 33, so the first frame begins at 35.
    const Case cases[] = {
        {"identifier in another case", [](QByteArray& x) { x[0] = 'd'; }},
        {"version 2.1", [](QByteArray& x) { PutU32(x, 16, 0x00020001); }},
        {"version 4.0", [](QByteArray& x) { PutU32(x, 16, 0x00040000); }},
        {"size one byte short", [](QByteArray& x) { PutU32(x, 36, uint32_t(x.size() - 1)); }},
        {"one byte more than the size", [](QByteArray& x) { x.append('\0'); }},
        {"gesture count beyond the index", [](QByteArray& x) { PutU16(x, 52, 0xFFFF); }},
        {"record address past the end", [](QByteArray& x) { PutU32(x, CharHeaderSize + 16, uint32_t(x.size())); }},
        {"record address at the last byte", [](QByteArray& x) { PutU32(x, CharHeaderSize + 16, uint32_t(x.size() - 1)); }},
        {"frame count beyond the file", [=](QByteArray& x) { PutU16(x, int(firstRecord) + 33, 0xFFFF); }},
        {"picture size beyond the file", [=](QByteArray& x) { PutU32(x, int(firstRecord) + 35 + 12 + 14, 0x7FFFFFF0); }},
        {"extra length beyond the file", [=](QByteArray& x) {
             // The first record ends where the second begins, so its extra length is in the four
             // bytes just before the second address.
             const uint32_t second = U32(x, CharHeaderSize + CharIndexEntrySize + 16);
             PutU32(x, int(second) - 4, 0xFFFFFFF0);
         }},
    };
    for (const Case& c : cases) {
        QByteArray bad = good;
        c.Spoil(bad);
        TDibCharacter player;
        EXPECT_FALSE(LoadBytes(player, bad)) << c.What;
        EXPECT_EQ(player.GestureCount(), 0) << c.What;
        // Stepping or playing by name after a refused load must do nothing, as there is no gesture
        // to start.
        player.DoAction();
        player.Play(QStringLiteral("Wave"), false);
        EXPECT_EQ(player.CurrentGesture(), nullptr) << c.What;
    }
    TDibCharacter player;
    EXPECT_TRUE(LoadBytes(player, good));
    // The same player held two gestures a moment ago; a failed load drops them instead of keeping
    // the old character.
    EXPECT_FALSE(player.LoadFromFile(QStringLiteral("/nonexistent/kid.chr")));
    EXPECT_EQ(player.GestureCount(), 0);
}

TEST(CharacterFile, NameAndOffsetFieldsMayHoldAnything)
{
    TCharacterBuilder b;
    QByteArray bytes = b.Build(TwoGestures);
    // Fills bytes 20 to 35 with 0xB4 to 0xC3, so the field holds no NUL and no plain ASCII.
    for (int i = 20; i < 36; ++i) bytes[i] = char(0xA0 + i);
    PutU32(bytes, 48, 0xFFFFFFFF);
    TDibCharacter player;
    ASSERT_TRUE(LoadBytes(player, bytes));
    EXPECT_EQ(player.GestureCount(), 2);
    EXPECT_EQ(player.CurrentCommand(), QString());
    ASSERT_TRUE(player.RestGesture());
    // An opaque pixel shows that the frames are still found through the index, whatever offset 48
    // holds.
    EXPECT_EQ(player.AlphaAt(0, 0), 255);
}

TEST(CharacterFile, NamesOfSixteenCharactersReadWholeAndWriteCut)
{
    TCharacterBuilder b;
    QByteArray bytes = b.Build({{.Name = "ABCDEFGHIJKLMNOP"}});
    // The writer cut it to 15 characters and a NUL; a file that uses all 16 bytes reads whole.
    EXPECT_EQ(bytes.mid(CharHeaderSize, 16), QByteArray("ABCDEFGHIJKLMNO\0", 16));
    // Byte 15 of the name held the NUL; with a letter there the name has no terminator, and
    // reading must stop at 16.
    bytes[CharHeaderSize + 15] = 'P';
    TDibCharacter player;
    ASSERT_TRUE(LoadBytes(player, bytes));
    EXPECT_EQ(player.GetGestureName(0), u"ABCDEFGHIJKLMNOP");
}

TEST(CharacterFile, EmptyGesturesExtraDataAndSharedRecords)
{
    TCharacterBuilder b;
    std::vector<TGestureSpec> specs = {{.Name = "Empty", .Durings = {}}, {.Name = "Wave"}, {.Name = "Twin"}};
    QByteArray bytes = b.Build(specs);
    // Ten bytes of extra data after the first record, with the later addresses moved on.
    const uint32_t second = U32(bytes, CharHeaderSize + CharIndexEntrySize + 16);
    PutU32(bytes, int(second) - 4, 10);
    // The second address was read before this insert, which moves every later record by 10. The
    // index lies ahead of the records, so its own offsets stay valid.
    bytes.insert(int(second), QByteArray(10, 'x'));
    PutU32(bytes, CharHeaderSize + CharIndexEntrySize + 16, second + 10);
    // "Twin" names the same record as "Wave".
    PutU32(bytes, CharHeaderSize + 2 * CharIndexEntrySize + 16, second + 10);
    PutU32(bytes, 36, uint32_t(bytes.size()));

    TDibCharacter player;
    ASSERT_TRUE(LoadBytes(player, bytes));
    player.ForcePlay(QStringLiteral("Empty"));
    ASSERT_TRUE(player.PlayingGesture());
    EXPECT_EQ(player.PlayingGesture()->FrameCount(), 0);
    // A gesture without frames can be started, and the first tick ends it.
    player.DoAction();
    EXPECT_FALSE(player.Playing());
    for (const char* name : {"Wave", "Twin"}) {
        player.ForcePlay(QString::fromLatin1(name));
        ASSERT_TRUE(player.PlayingGesture()) << name;
        EXPECT_EQ(player.PlayingGesture()->FrameCount(), 3) << name;
        EXPECT_EQ(player.AlphaAt(1, 1), 255) << name;
    }
}

// The same gestures in the three versions draw the same pixels frame after frame.
TEST(CharacterFile, TheThreeVersionsPlayTheSameFrames)
{
    const std::vector<TGestureSpec> specs = {{.Name = "RestPose", .Durings = {1}}, {.Name = "Wave", .Durings = {1, 2, 1}}};
    auto frames = [&](uint32_t version) {
        TCharacterBuilder b;
        TDibCharacter player;
        EXPECT_TRUE(LoadBytes(player, b.Build(specs, version))) << version;
        player.SetXPos(2);
        player.SetYPos(1);
        player.ForcePlay(QStringLiteral("Wave"));
        std::vector<QImage> shots;
        TXQDibContext ctx(10, 6);
        // Each shot is taken before its tick, so shot 0 shows the gesture as started and shot i
        // shows it after i ticks.
        for (int i = 0; i < 5; ++i) {
            ctx.Clear();
            player.DrawOn(&ctx);
            shots.push_back(ctx.Bitmap()->copy());
            player.DoAction();
        }
        return shots;
    };
    const auto v1 = frames(CharVersion1), v2 = frames(CharVersion2), v3 = frames(CharVersion3);
    for (size_t i = 0; i < v1.size(); ++i) {
        EXPECT_EQ(v1[i], v2[i]) << i;
        EXPECT_EQ(v1[i], v3[i]) << i;
    }
    // The picture's corner is at (2, 1), so pixel (3, 2) is inside it and (0, 0) outside.
    // FrameColour(1, 0) is (70, 20, 175) and FrameColour(1, 1) is (70, 80, 175), so green alone
    // tells the frames apart.
    EXPECT_EQ(v1[0].pixel(3, 2), FrameColour(1, 0));
    EXPECT_EQ(v1[1].pixel(3, 2), FrameColour(1, 0)); // the first tick still shows the first frame
    EXPECT_EQ(v1[2].pixel(3, 2), FrameColour(1, 1));
    EXPECT_EQ(v1[0].pixel(0, 0), 0u);
}

} // namespace
} // namespace pimoli::test
