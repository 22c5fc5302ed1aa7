// Object records: the bytes of a small object with macros, byte-for-byte round trips, every base
// property-text key, derived keys, refused over-long texts and damaged records.
#include "scene/ObjBase.h"

#include "core/Stream.h"
#include "scene/Animator.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

// The smallest concrete object: it adds no key and no macro of its own, so its record is the base
// class's alone. SetStyle lets ReadRecord store the type byte.
class TTestObj : public TXQObjBase {
public:
    explicit TTestObj(uint8_t AStyle = 12) { FStyle = AStyle; }
    void SetStyle(uint8_t Value) { FStyle = Value; }
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TTestObj>(FStyle); }
};

// A derived class with a key of its own and one custom macro (id 101).
class TSpeedObj : public TXQObjBase {
public:
    TSpeedObj() { FStyle = 37; }
    void SetStyle(uint8_t Value) { FStyle = Value; }
    QString GetPropText() override { return TXQObjBase::GetPropText() + QStringLiteral("Speed:%1\r").arg(Speed); }
    // The own key is taken first and the rest go to the base. Without that last branch Name, X and
    // the other base keys of a record would be lost for this class.
    void SetPropText(const QString& Key, const QString& Value) override
    {
        if (Key == QLatin1String("Speed"))
            Speed = PropTextToInt(Value, 0);
        else
            TXQObjBase::SetPropText(Key, Value);
    }
    uint16_t GetCustomMacroCount() const override { return 1; }
    TMacroList* GetCustomMacroIndex(int idx) const override { return idx == 1 ? Tick.get() : nullptr; }
    // The macro comes by reference so that a refusal leaves it with the caller. It is moved out
    // only when the index is accepted and true is returned.
    bool SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro) override
    {
        if (idx != 1) return false;
        Tick = std::move(macro);
        return true;
    }
    int Speed = 0;
    std::unique_ptr<TMacroList> Tick;
};

std::unique_ptr<TMacroList> Macro(const char* Text)
{
    auto list = ParseMacroText(QString::fromUtf8(Text), false);
    EXPECT_TRUE(list) << Text;
    return list;
}

// Serialises through Write into memory. The result starts with the picture index (2 bytes) and the
// type byte, so the macro count stands at offset 3, which later tests rely on.
QByteArray RecordOf(TXQObjBase& Obj)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Obj.Write(buffer));
    return bytes;
}

// Reads a record the way the scene's factory does: picture index and type byte first.
template <class T> std::unique_ptr<T> ReadRecord(const QByteArray& Bytes, TXQScene* Scene, bool* Ok = nullptr)
{
    QBuffer buffer;
    buffer.setData(Bytes);
    buffer.open(QIODevice::ReadOnly);
    int16_t id = 0;
    uint8_t style = 0;
    ReadLE(buffer, id);
    ReadLE(buffer, style);
    auto obj = std::make_unique<T>();
    const bool ok = obj->Read(Scene, nullptr, buffer, 0x00030000);
    if (Ok) *Ok = ok;
    obj->SetID(id);
    obj->SetStyle(style); // the factory stores the type byte after Read
    if (ok) {
        EXPECT_EQ(buffer.pos(), Bytes.size()) << "the whole record is consumed";
    }
    return obj;
}

// Keys in stored order with the values of a new object; the last line ends in \r too. Two tests
// compare against it exactly, so a new key, another order or another default has to be changed
// here as well.
const char* const FreshText =
    "Name:Noname\rText:\rParent:\rX:0.00\rY:0.00\rOX:0\rOY:0\rWidth:0\rHeight:0\rFlipX:1\rFlipY:1\r"
    "Opacity:100\rVisible:1\rLevel:0\rCollided:0\rNegCollide:1\rCollideObj:\rActive:1\rFloated:0\r"
    "Sensitive:0\rLocked:0\rContainer:0\rTag:0\rTagFloat:0.00\rHotCursor:1\rIgnoreClick:1\r"
    "HotColor:$00FFFFFF\rShowHottrack:1\rDragRgn:0.00,0.00,0.00,0.00\rAutoFront:0\rOwnTransform:0\r"
    "AutoDragDrop:0\rFloatID:0\r";

} // namespace

TEST(ObjBaseRecord, FreshObjectPropertyText)
{
    TTestObj obj;
    EXPECT_EQ(obj.GetPropText(), QString::fromLatin1(FreshText));
}

// The expected bytes are put together by hand, so a mistake shared by Write and Read still shows.
// The layout is index, type, macro count, macro entries, then the property text with its length.
TEST(ObjBaseRecord, BytesOfASmallObjectWithMacros)
{
    TTestObj obj(12);
    obj.SetID(3);
    obj.macroOnClick = Macro("Show Ball");
    obj.macroOnProc = Macro("Hide Ball\r\nShow Ball");
    obj.macroOnSwipe = Macro("Show Bóng");

    QByteArray want;
    TByteWriter w(want);
    w.Put<int16_t>(3);
    w.Put<uint8_t>(12);
    w.Put<uint16_t>(3);
    // An entry is id, 16-bit length, text and a zero byte, and the length counts the zero. "Show
    // Ball" has 9 characters, so its length is 10 and the entry takes 1 + 2 + 10 = 13 bytes.
    auto entry = [&w](uint8_t id, const QByteArray& text) {
        w.Put<uint8_t>(id);
        w.Put<uint16_t>(uint16_t(text.size() + 1));
        w.Write(text);
        w.Put<uint8_t>(0);
    };
    entry(11, "Hide Ball\r\nShow Ball"); // OnProc is stored first
    entry(1, "Show Ball");
    // The accented letter is below 256 and is stored as the single byte F3, not as the two UTF-8
    // bytes of the source text. The length is again 10.
    entry(25, "Show B\xF3ng");
    const QByteArray text(FreshText);
    w.Put<uint16_t>(uint16_t(text.size() + 1));
    w.Write(text);
    w.Put<uint8_t>(0);

    EXPECT_EQ(RecordOf(obj), want);
}

TEST(ObjBaseRecord, RecordRoundTripsByteForByte)
{
    TXQScene scene;
    TTestObj obj(26);
    obj.SetID(7);
    obj.SetObjName(QStringLiteral("Qu\u1EA3 b\u00F3ng \u1EA1")); // above 255: entities
    obj.SetInfo(QStringLiteral("Text: with: colons"));
    obj.SetPropText(QStringLiteral("Parent"), QStringLiteral("Root"));
    obj.SetPosition(12.5f, -3.25f);
    // The size goes before the origin: SetOriginX limits its value to the width less one, so with
    // a width of 0 the 4 would turn into -1.
    obj.SetSize(40, 30);
    obj.SetOriginX(4);
    obj.SetFlipX(-1);
    obj.SetTransparent(55);
    obj.SetPropText(QStringLiteral("Visible"), QStringLiteral("0"));
    obj.SetLevel(2);
    obj.SetPropText(QStringLiteral("Collided"), QStringLiteral("1"));
    obj.SetPropText(QStringLiteral("CollideObj"), QStringLiteral("Wall"));
    obj.SetPropText(QStringLiteral("HotColor"), QStringLiteral("$00102030"));
    obj.SetPropText(QStringLiteral("DragRgn"), QStringLiteral("1,2,300,400"));
    obj.SetTag(-9);
    obj.SetPropText(QStringLiteral("TagFloat"), QStringLiteral("2.5"));
    obj.SetPropText(QStringLiteral("FloatID"), QStringLiteral("4"));
    obj.AddAnimationFromText(QStringLiteral("Jump;YPos;1;300.00;200.00;0;12;1;1;1;10;"));
    obj.AddAnimationFromText(QStringLiteral("Fade;Opacity;0;100;0;0;20;"));
    obj.macroOnMove = Macro("SetXPos Ball 5");
    obj.macroOnTransform = Macro("Ball.Text := \"\u1EA1\"");

    const QByteArray first = RecordOf(obj);
    // Characters above 255 do not fit in one byte and become &#code#: U+1EA3 is 7843 and U+1EA1 is
    // 7841. The accented letter between them is below 256 and stays one byte.
    EXPECT_TRUE(first.contains("Name:Qu&#7843# b\xF3ng &#7841#\r"));
    auto back = ReadRecord<TTestObj>(first, &scene);
    EXPECT_EQ(back->ObjName(), obj.ObjName());
    EXPECT_EQ(back->Info(), obj.Info());
    EXPECT_EQ(back->ID(), 7);
    EXPECT_EQ(back->Style(), 26);
    EXPECT_EQ(back->AnimationsCount(), 2);
    EXPECT_FALSE(back->Visible());
    EXPECT_FALSE(back->DesignVisible);
    EXPECT_EQ(back->Parent(), &scene);
    ASSERT_TRUE(back->macroOnTransform);
    EXPECT_EQ(back->macroOnTransform->Decode(0), obj.macroOnTransform->Decode(0));
    EXPECT_EQ(back->LocalRect(), QRectF(12.5, -3.25, 40, 30)) << "the cached rectangle follows the text";
    EXPECT_EQ(RecordOf(*back), first);
}

TEST(ObjBaseRecord, EveryBaseKeyWritesAndReadsThroughItsCodec)
{
    struct Case {
        const char* key;
        const char* value;   // applied with SetPropText
        const char* written; // its line in GetPropText
    };
    // A value that cannot be read gives the fallback of its key, which need not be the value of a
    // new object: "x" gives FlipX 1 and Opacity 100, as in a new object, but HotCursor 0 where a
    // new object has 1. A comma is a decimal mark in X and TagFloat but a separator in DragRgn.
    const Case cases[] = {
        {"Name", " \t Ball \x01", "Name:Ball"},
        {"Text", " Ball", "Text: Ball"},
        {"Text", "a:b:c", "Text:a:b:c"},
        {"Parent", "Root", "Parent:Root"},
        {"X", "12,5", "X:12.50"},
        {"X", "abc", "X:0.00"},
        {"Y", "-3.257", "Y:-3.26"},
        {"OX", "7", "OX:7"},
        {"OX", "x", "OX:0"},
        {"OY", "-2", "OY:-2"},
        {"Width", "40", "Width:40"},
        {"Height", "x", "Height:0"},
        {"FlipX", "0", "FlipX:0"}, // no normalisation while reading
        {"FlipX", "x", "FlipX:1"},
        {"FlipY", "-1", "FlipY:-1"},
        {"Opacity", "250", "Opacity:250"}, // no clamping either
        {"Opacity", "x", "Opacity:100"},
        {"Visible", "0", "Visible:0"},
        {"Visible", "", "Visible:1"},
        {"Level", "3", "Level:3"},
        {"Collided", "1", "Collided:1"},
        {"NegCollide", "0", "NegCollide:0"},
        {"CollideObj", "Wall", "CollideObj:Wall"},
        {"Active", "00", "Active:0"},
        {"Floated", "yes", "Floated:1"},
        {"Sensitive", "1", "Sensitive:1"},
        {"Locked", "1", "Locked:1"},
        {"Container", "1", "Container:1"},
        {"Tag", "-12", "Tag:-12"},
        {"TagFloat", "2,5", "TagFloat:2.50"},
        {"HotCursor", "5", "HotCursor:5"},
        {"HotCursor", "x", "HotCursor:0"},
        {"IgnoreClick", "0", "IgnoreClick:0"},
        {"HotColor", "$00123456", "HotColor:$00123456"},
        {"HotColor", "$001234", "HotColor:$00000000"},
        {"ShowHottrack", "0", "ShowHottrack:0"},
        {"DragRgn", "1,2,3,4", "DragRgn:1.00,2.00,3.00,4.00"},
        {"DragRgn", "10,20", "DragRgn:10.00,20.00,0.00,0.00"},
        {"AutoFront", "1", "AutoFront:1"},
        {"OwnTransform", "1", "OwnTransform:1"},
        {"AutoDragDrop", "1", "AutoDragDrop:1"},
        {"FloatID", "9", "FloatID:9"},
        {"Animation", "A;XPos;1;0;10;0;5;", "Animation:A;XPos;1;0.00;10.00;0;5;0;0;0;0;"},
    };
    TXQScene scene;
    for (const Case& c : cases) {
        TTestObj obj;
        obj.SetPropText(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        const QString text = obj.GetPropText();
        const QString line = QString::fromLatin1(c.written) + QLatin1Char('\r');
        // The line has to start the text or follow a \r. A plain search would find "X:7" inside
        // "OX:7" and pass for the wrong key.
        EXPECT_TRUE(text.startsWith(line) || text.contains(QLatin1Char('\r') + line)) << c.key << " " << c.value;
        auto back = ReadRecord<TTestObj>(RecordOf(obj), &scene);
        EXPECT_EQ(back->GetPropText(), text) << c.key << " " << c.value;
    }
}

TEST(ObjBaseRecord, ReadingStoresValuesWithoutSetters)
{
    TTestObj obj;
    // The setters would change several of these: with a width of 0 SetOriginX(5) gives -1,
    // SetFlipX(0) gives -1 and SetTransparent(150) gives 100. Through the text they are kept as
    // they stand.
    for (const char* line : {"Width:0", "OX:5", "FlipX:0", "Opacity:150", "Visible:0", "Key:With:Colons"}) {
        const QString text = QString::fromLatin1(line);
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        obj.SetPropText(text.left(colon), text.mid(colon + 1));
    }
    EXPECT_EQ(obj.OriginX(), 5);
    EXPECT_EQ(obj.FlipX(), 0);
    EXPECT_EQ(obj.Transparent(), 150);
    EXPECT_FALSE(obj.Visible());
    obj.SetPropText(QStringLiteral("name"), QStringLiteral("lower-case keys are other keys"));
    EXPECT_EQ(obj.ObjName(), QStringLiteral("Noname"));
}

TEST(ObjBaseRecord, DerivedKeysComeLastAndUnknownKeysPassToTheBase)
{
    TXQScene scene;
    TSpeedObj obj;
    obj.Speed = 7;
    obj.SetObjName(QStringLiteral("Timer"));
    obj.Tick = Macro("Show Ball");
    obj.macroOnClick = Macro("Hide Ball");
    EXPECT_TRUE(obj.GetPropText().endsWith(QStringLiteral("FloatID:0\rSpeed:7\r")));
    EXPECT_EQ(obj.GetMacroListCount(), 2);

    const QByteArray record = RecordOf(obj);
    auto back = ReadRecord<TSpeedObj>(record, &scene);
    EXPECT_EQ(back->Speed, 7);
    EXPECT_EQ(back->ObjName(), QStringLiteral("Timer"));
    ASSERT_TRUE(back->Tick) << "id 101 reaches custom macro 1";
    EXPECT_EQ(back->Tick->Decode(0), QStringLiteral("Show Ball"));
    EXPECT_EQ(RecordOf(*back), record);

    // The base class takes no custom macros: it reads the entry and drops it, and the keys it
    // does not know are ignored.
    auto plain = ReadRecord<TTestObj>(record, &scene);
    // Only the click macro is left. The entry of id 101 still has to be read to its end; otherwise
    // the property text would start at the wrong byte and the name below would not come back.
    EXPECT_EQ(plain->GetMacroListCount(), 1);
    EXPECT_EQ(plain->ObjName(), QStringLiteral("Timer"));
    EXPECT_FALSE(plain->GetPropText().contains(QStringLiteral("Speed")));
}

TEST(ObjBaseRecord, MacroEdgeCases)
{
    TXQScene scene;
    TTestObj none;
    QByteArray record = RecordOf(none);
    EXPECT_EQ(record.mid(3, 2), QByteArray("\0\0", 2)) << "no macros: count 0, no entries";

    TTestObj empty;
    empty.macroOnShow = std::make_unique<TMacroList>();
    record = RecordOf(empty);
    // Low byte first: count 1, id 12, length 1, then the closing zero.
    EXPECT_EQ(record.mid(3, 6), QByteArray("\x01\x00\x0C\x01\x00\x00", 6)) << "an empty macro stores N = 1";

    auto back = ReadRecord<TTestObj>(record, &scene);
    // An entry with only the closing zero makes no list, so an empty macro is stored but comes
    // back as no macro at all.
    for (uint8_t id = 1; id <= 30; ++id) EXPECT_EQ(back->MacroOfEvent(id), nullptr) << int(id);
}

TEST(ObjBaseRecord, LinesWithoutColonsAndEmptyTexts)
{
    TXQScene scene;
    QByteArray bytes;
    TByteWriter w(bytes);
    w.Put<int16_t>(-1);
    w.Put<uint8_t>(12);
    w.Put<uint16_t>(0);
    // Both \r and \n end a line. The empty lines and the line without a colon are skipped, and the
    // keys after them are still read.
    const QByteArray text("Name:Ball\r\nno colon here\n\nX:5\rName:Later\r");
    w.Put<uint16_t>(uint16_t(text.size() + 1));
    w.Write(text);
    w.Put<uint8_t>(0);
    auto obj = ReadRecord<TTestObj>(bytes, &scene);
    EXPECT_EQ(obj->ObjName(), QStringLiteral("Later")) << "the later line wins";
    EXPECT_EQ(obj->XPos(), 5);

    QByteArray bare;
    TByteWriter b(bare);
    b.Put<int16_t>(-1);
    b.Put<uint8_t>(12);
    b.Put<uint16_t>(0);
    b.Put<uint16_t>(0); // text length 0: no key, but the cached rectangle is refreshed
    auto plain = std::make_unique<TTestObj>();
    plain->SetPosition(3, 4);
    plain->SetSize(5, 6);
    plain->SetPropText(QStringLiteral("X"), QStringLiteral("30"));
    QBuffer buffer;
    buffer.setData(bare.mid(3));
    buffer.open(QIODevice::ReadOnly);
    EXPECT_TRUE(plain->ReadFromStream(buffer, 0));
    EXPECT_EQ(plain->LocalRect(), QRectF(30, 4, 5, 6));
}

TEST(ObjBaseRecord, TextsTooLongForTheirLengthFieldAreRefused)
{
    QByteArray out("keep");
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);

    TTestObj fits;
    // The + 5 and the - 5 cancel out: with M as the limit and S as the length of a new object's
    // text, M - S letters are added and the text is M long. The second object gets one letter
    // more, M + 1, and is refused.
    const qsizetype room = TXQObjBase::MaxRecordTextLength - fits.GetPropText().size() + 5; // "Text:" is there
    fits.SetInfo(QString(room - 5, QLatin1Char('a')));
    ASSERT_EQ(fits.GetPropText().size(), TXQObjBase::MaxRecordTextLength);
    EXPECT_TRUE(fits.Write(buffer));
    const qsizetype written = out.size();
    EXPECT_EQ(uint8_t(out[written - 1]), 0);

    TTestObj tooLong;
    tooLong.SetInfo(QString(room - 4, QLatin1Char('a')));
    EXPECT_FALSE(tooLong.Write(buffer));
    EXPECT_EQ(out.size(), written) << "nothing of a refused record is written";

    // Entities count: 13,000 characters above 255 take 7 bytes each.
    TTestObj wide;
    // At 7 bytes each this is 91,000 bytes, more than a 16-bit length can hold, though 13,000
    // plain letters would fit. The length has to be checked after encoding.
    wide.SetInfo(QString(13000, QChar(0x1EA1)));
    EXPECT_FALSE(wide.Write(buffer));
    EXPECT_EQ(out.size(), written);

    TTestObj longMacro;
    QString source;
    while (source.size() < 70000) source += QStringLiteral("Show Ball\r\n");
    // Lines of 11 characters are added until 70,000 is reached: 6,364 lines give 70,004, and this
    // last one makes 70,013, beyond a 16-bit length.
    source += QStringLiteral("Show Ball");
    longMacro.macroOnClick = ParseMacroText(source, false);
    ASSERT_TRUE(longMacro.macroOnClick);
    EXPECT_FALSE(longMacro.Write(buffer));
    EXPECT_FALSE(longMacro.WriteMacros(buffer));
    EXPECT_EQ(out.size(), written);
}

TEST(ObjBaseRecord, LineBreaksAndZerosInValuesCannotBreakTheRecord)
{
    TXQScene scene;
    TTestObj obj;
    // A raw \r in a value would end its line, and Visible:0 would then be read as a key. The pair
    // \r\n becomes a single 0x1B and so does a lone \r; reading does not turn them back.
    obj.SetInfo(QStringLiteral("line one\r\nVisible:0\rthree"));
    obj.SetObjName(QStringLiteral("Ba\nll"));
    obj.SetParentObjName(QStringLiteral("Ro") + QChar(0) + QStringLiteral("ot"));
    auto back = ReadRecord<TTestObj>(RecordOf(obj), &scene);
    EXPECT_TRUE(back->Visible()) << "a value cannot inject a key";
    EXPECT_EQ(back->Info(), QStringLiteral("line one\x1BVisible:0\x1Bthree"));
    EXPECT_EQ(back->ObjName(), QStringLiteral("Ba\x1Bll"));
    EXPECT_EQ(back->ParentObjName(), QStringLiteral("Root"));
    EXPECT_TRUE(back->GetPropText().endsWith(QStringLiteral("FloatID:0\r")));
}

TEST(ObjBaseRecord, DamagedRecordsEndTheReadWithoutHarm)
{
    TXQScene scene;
    TTestObj obj;
    obj.SetObjName(QStringLiteral("Ball"));
    obj.macroOnClick = Macro("Show Ball");
    const QByteArray record = RecordOf(obj);
    // The cuts start at 3 because ReadRecord takes the index and type itself. The last cut lacks
    // only the closing zero, and even that has to fail.
    for (qsizetype cut = 3; cut < record.size(); ++cut) {
        bool ok = true;
        auto back = ReadRecord<TTestObj>(record.left(cut), &scene, &ok);
        EXPECT_FALSE(ok) << cut;   // the scene's reader then discards the object
        // Read gets the scene but must not add the half-read object or a picture to it; otherwise
        // a discarded object would leave something behind.
        EXPECT_EQ(scene.ObjectCount(), 0) << cut;
        EXPECT_EQ(scene.DibCount(), 0) << cut;
    }
    bool ok = false;
    auto whole = ReadRecord<TTestObj>(record, &scene, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(RecordOf(*whole), record) << "the whole object, byte for byte";

    // A count that promises more entries than the stream holds.
    QByteArray bytes = record;
    // Offset 3 is the low byte of the count, so the 1 becomes 200. After the real entry the reader
    // runs into the property text and has to report failure.
    bytes[3] = char(200);
    ReadRecord<TTestObj>(bytes, &scene, &ok);
    EXPECT_FALSE(ok);
}
