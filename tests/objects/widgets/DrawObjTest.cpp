// Picture objects as stored and scripted: the record through the scene's factory byte for byte,
// every property-text key, every script property, copies and the kind registration.
#include "objects/ObjectRecords.h"
#include "objects/widgets/DrawObj.h"

#include "core/Stream.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::test;

namespace {


// Each property ends in a carriage return, and the order matters because FreshObject matches this
// whole string against the tail of GetPropText. The text key is Orient, while the property list
// names the same field Orientation.
const char* const OwnFreshLines =
    "AutoDie:0\rRepeat:1\rSpacing:0\rOrient:0\rMarginLeft:0\rMarginTop:0\rMarginRight:0\rMarginBottom:0\r";

// Googletest builds a new fixture for each test, so pictures added to the scene in one test, and
// their indices, never reach the next.
class DrawObjRecord : public testing::Test {
protected:
    // Runs after the scene member is constructed and before each test body; RegisteredKind relies
    // on it to find kind 1, and the round trip to have its type byte turned into a TXQObjDraw.
    void SetUp() override { RegisterDrawObject(); }
    TXQScene scene;
};

} // namespace

TEST_F(DrawObjRecord, FreshObject)
{
    TXQObjDraw obj;
    EXPECT_EQ(obj.Style(), 1);
    EXPECT_EQ(obj.DibStyle(), 0) << "the base default is 1";
    EXPECT_FALSE(obj.AutoDie());
    EXPECT_EQ(obj.RepeatTime(), 1);
    EXPECT_EQ(obj.Spacing(), 0);
    EXPECT_EQ(obj.Orientation(), 0);
    EXPECT_EQ(obj.CollideMargins(), QMargins());
    EXPECT_EQ(obj.ObjName(), QStringLiteral("Noname"));

    // The own lines come last, after the base lines.
    const QString text = obj.GetPropText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Name:Noname\r")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("FloatID:0\r") + QLatin1String(OwnFreshLines))) << text.toStdString();
}

// The object is written to bytes, the bytes are walked by hand to pin the layout, then read back
// through the factory and written again. Every own property is given a value other than its
// default, so a field lost on the way shows up.
TEST_F(DrawObjRecord, RecordIsTheBaseRecordAloneAndRoundTripsThroughTheFactory)
{
    const int pic = scene.AddDib(std::make_unique<TDibObject>(true), QStringLiteral("ball"));
    TXQObjDraw obj;
    // The index returned by AddDib becomes the object's ID, the first 16-bit value of the record.
    // The object itself never gets the picture here; only the one read back does.
    obj.SetID(int16_t(pic));
    // Two of these letters lie outside Latin-1, so a narrowing text conversion on either side
    // would fail the comparison below.
    obj.SetObjName(QStringLiteral("Bóng đỏ"));
    obj.SetPosition(12.5f, -3);
    obj.SetSize(40, 30);
    obj.SetAutoDie(true);
    obj.SetPropText(QStringLiteral("Repeat"), QStringLiteral("3"));
    obj.SetSpacing(-7);
    obj.SetPropText(QStringLiteral("Orient"), QStringLiteral("2"));
    obj.SetMarginLeft(1);
    obj.SetMarginTop(2);
    obj.SetMarginRight(3);
    obj.SetMarginBottom(-4);
    // The macro must parse, since the layout check below expects exactly one macro entry in the
    // record.
    obj.macroOnClick = ParseMacroText(QStringLiteral("Show Ball"), false);
    ASSERT_TRUE(obj.macroOnClick);

    const QByteArray bytes = RecordOf(obj);

    // Head, then the macro block, then the property text, and nothing after its zero byte.
    TByteReader r(bytes);
    // The reads depend on their order, as each one moves the reader on: picture index, type byte,
    // macro count, event id, macro size, text length.
    EXPECT_EQ(r.Get<int16_t>(), pic);
    EXPECT_EQ(r.Get<uint8_t>(), 1);
    EXPECT_EQ(r.Get<uint16_t>(), 1) << "one macro entry";
    r.Get<uint8_t>(); // its event id
    // The 16-bit size read here is that of the macro body, which is skipped unparsed so that the
    // reader lands on the length of the property text.
    ASSERT_TRUE(r.Skip(r.Get<uint16_t>()));
    const uint16_t length = r.Get<uint16_t>();
    ASSERT_TRUE(r.Ok());
    // The length counts the closing zero byte too: what remains is exactly that many bytes, and
    // the last of them is the zero.
    EXPECT_EQ(r.Remaining(), length) << "no class data after the property text";
    EXPECT_EQ(bytes.back(), '\0');
    EXPECT_TRUE(bytes.contains("AutoDie:1\rRepeat:3\rSpacing:-7\rOrient:2\rMarginLeft:1\rMarginTop:2\r"
                               "MarginRight:3\rMarginBottom:-4\r"));

    auto back = ReadRecord(scene, bytes);
    ASSERT_TRUE(back);
    auto* draw = dynamic_cast<TXQObjDraw*>(back.get());
    ASSERT_TRUE(draw) << "type byte 1 makes a picture object";
    EXPECT_EQ(draw->Style(), 1);
    EXPECT_EQ(draw->ID(), pic);
    EXPECT_EQ(draw->Parent(), &scene);
    EXPECT_EQ(draw->DibObject(), scene.GetDib(pic)) << "the kind receives the picture of its index";
    EXPECT_EQ(draw->ObjName(), QStringLiteral("Bóng đỏ"));
    EXPECT_TRUE(draw->AutoDie());
    EXPECT_EQ(draw->RepeatTime(), 3);
    EXPECT_EQ(draw->Spacing(), -7);
    EXPECT_EQ(draw->Orientation(), 2);
    EXPECT_EQ(draw->CollideMargins(), QMargins(1, 2, 3, -4));
    EXPECT_EQ(draw->Width(), 40) << "reading does not bring the size up to date";
    // Writing the object again covers what has no check of its own above, such as the position,
    // the height and the macro.
    EXPECT_EQ(RecordOf(*draw), bytes);
}

TEST_F(DrawObjRecord, PropertyTextKeys)
{
    // A row holds the complete expected state, not just the field its key sets, so a key that also
    // disturbs a neighbour fails. Out-of-range numbers stop at the limit: 70000 gives Repeat 32767
    // and 300 gives Orient 255. Text that is no number does not always leave the default: "column"
    // gives Orient 10.
    struct Case {
        const char* Key;
        const char* Value;
        bool AutoDie;
        int Repeat, Spacing, Orient, Left, Top, Right, Bottom;
    };
    // Defaults before each line: AutoDie 0, Repeat 1, Spacing 0, Orient 0, margins 0.
    const Case cases[] = {
        {"AutoDie", "1", true, 1, 0, 0, 0, 0, 0, 0},
        {"AutoDie", "yes", true, 1, 0, 0, 0, 0, 0, 0},
        {"AutoDie", "0", false, 1, 0, 0, 0, 0, 0, 0},
        {"Repeat", "5", false, 5, 0, 0, 0, 0, 0, 0},
        {"Repeat", "-2", false, -2, 0, 0, 0, 0, 0, 0}, // stored straight; below 2 draws one picture
        {"Repeat", "x", false, 1, 0, 0, 0, 0, 0, 0},
        {"Repeat", "70000", false, 32767, 0, 0, 0, 0, 0, 0},
        {"Spacing", "-12", false, 1, -12, 0, 0, 0, 0, 0},
        {"Spacing", "", false, 1, 1, 0, 0, 0, 0, 0},
        {"Orient", "1", false, 1, 0, 1, 0, 0, 0, 0},
        {"Orient", "column", false, 1, 0, 10, 0, 0, 0, 0},
        {"Orient", "300", false, 1, 0, 255, 0, 0, 0, 0},
        {"MarginLeft", "4", false, 1, 0, 0, 4, 0, 0, 0},
        {"MarginTop", "-5", false, 1, 0, 0, 0, -5, 0, 0},
        {"MarginRight", "6", false, 1, 0, 0, 0, 0, 6, 0},
        {"MarginBottom", "7", false, 1, 0, 0, 0, 0, 0, 7},
        {"MarginBottom", "7.5", false, 1, 0, 0, 0, 0, 0, 0},
        {"repeat", "5", false, 1, 0, 0, 0, 0, 0, 0}, // keys compare exactly
        {"Orientation", "1", false, 1, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A new object for each row keeps the defaults true; a shared one would carry over the
        // values of earlier rows.
        TXQObjDraw obj;
        obj.SetPropText(QString::fromLatin1(c.Key), QString::fromLatin1(c.Value));
        const std::string what = std::string(c.Key) + ":" + c.Value;
        EXPECT_EQ(obj.AutoDie(), c.AutoDie) << what;
        EXPECT_EQ(obj.RepeatTime(), c.Repeat) << what;
        EXPECT_EQ(obj.Spacing(), c.Spacing) << what;
        EXPECT_EQ(obj.Orientation(), c.Orient) << what;
        EXPECT_EQ(obj.CollideMargins(), QMargins(c.Left, c.Top, c.Right, c.Bottom)) << what;
    }

    // Other keys reach the base class.
    TXQObjDraw obj;
    obj.SetPropText(QStringLiteral("Width"), QStringLiteral("33"));
    obj.SetPropText(QStringLiteral("Name"), QStringLiteral("Sun"));
    EXPECT_EQ(obj.Width(), 33);
    EXPECT_EQ(obj.ObjName(), QStringLiteral("Sun"));
}

TEST_F(DrawObjRecord, ScriptProperties)
{
    // Write goes in through SetValue and Read is what GetValue then returns. Halves go to the even
    // neighbour, so 2.5 reads 2 and 3.5 reads 4, and the result is held in range: Repeat from 1 to
    // 32767, Orientation from 0 to 255. Property text differs here, as it stores a Repeat of -2
    // unchanged.
    struct Case {
        uint16_t Id;
        double Write;
        double Read;
    };
    const Case cases[] = {
        {49, 1, 1},      {49, -0.5, 1},  {49, 0, 0},      // AutoDie: value other than 0
        {184, 4, 4},     {184, 2.5, 2},  {184, 3.5, 4},   // Repeat, rounded half to even
        {184, 0, 1},     {184, -6, 1},   {184, 1e9, 32767},
        {213, 1, 1},     {213, 0, 0},    {213, 7.5, 8},   // Orientation
        {213, 999, 255}, {213, -1, 0},
        {297, -4.5, -4}, {297, 11, 11},                   // Spacing
        {422, 2.5, 2},   {423, -3, -3},  {424, 5.5, 6},  {425, 9, 9}, // margins
    };
    for (const Case& c : cases) {
        TXQObjDraw obj;
        obj.SetValue(c.Id, c.Write, QString(), nullptr);
        // The outputs start with values no row expects, so a GetValue that leaves the number unset
        // or the string uncleared is caught.
        double v = -99;
        QString s = QStringLiteral("stale");
        TObject* o = nullptr;
        EXPECT_EQ(obj.GetValue(c.Id, v, s, o), TXQObjBase::vkNumber) << c.Id;
        EXPECT_EQ(v, c.Read) << "id " << c.Id << " written with " << c.Write;
        EXPECT_TRUE(s.isEmpty());
    }

    // Each id lands in its own field.
    TXQObjDraw obj;
    // The table writes and reads through the same id, so two ids swapped in both directions would
    // pass it. Distinct values checked through the accessors rule that out.
    obj.SetValue(422, 1, QString(), nullptr);
    obj.SetValue(423, 2, QString(), nullptr);
    obj.SetValue(424, 3, QString(), nullptr);
    obj.SetValue(425, 4, QString(), nullptr);
    obj.SetValue(297, 5, QString(), nullptr);
    obj.SetValue(213, 6, QString(), nullptr);
    EXPECT_EQ(obj.CollideMargins(), QMargins(1, 2, 3, 4));
    EXPECT_EQ(obj.Spacing(), 5);
    EXPECT_EQ(obj.Orientation(), 6);
    EXPECT_EQ(obj.RepeatTime(), 1);

    // Other ids are the base class's.
    obj.SetValue(5, 17, QString(), nullptr);
    double v = 0;
    QString s;
    TObject* o = nullptr;
    EXPECT_EQ(obj.XPos(), 17);
    EXPECT_EQ(obj.GetValue(200, v, s, o), TXQObjBase::vkNumber);
    EXPECT_EQ(v, 1) << "Style";
}

TEST_F(DrawObjRecord, PropertyListAppendsTheOwnIdsAfterTheBaseList)
{
    TXQObjBase base;
    TPropertyList baseList, list;
    base.GetPropsToList(baseList);
    TXQObjDraw obj;
    obj.GetPropsToList(list);
    // This has to be an assertion that stops the test: the comparison and the iterator offset
    // below would run past the end of a shorter list.
    ASSERT_EQ(list.size(), baseList.size() + 8);
    EXPECT_TRUE(std::equal(baseList.begin(), baseList.end(), list.begin()));
    const TPropertyList own(list.begin() + ptrdiff_t(baseList.size()), list.end());
    // The order is part of the expectation and does not follow the ids: Spacing, 297, stands
    // before Orientation, 213.
    const TPropertyList want = {
        {QStringLiteral("AutoDie"), 49},     {QStringLiteral("Repeat"), 184},
        {QStringLiteral("Spacing"), 297},    {QStringLiteral("Orientation"), 213},
        {QStringLiteral("MarginLeft"), 422}, {QStringLiteral("MarginTop"), 423},
        {QStringLiteral("MarginRight"), 424}, {QStringLiteral("MarginBottom"), 425},
    };
    EXPECT_EQ(own, want);
}

TEST_F(DrawObjRecord, CopyKeepsEveryField)
{
    auto dib = std::make_unique<TDibObject>(true);
    // The size matters for the copy's dimensions at the end, which are worked out from 8 x 6.
    dib->SetSize(8, 6);
    const int pic = scene.AddDib(std::move(dib), QStringLiteral("p"));

    TXQObjDraw src;
    src.SetParent(&scene);
    src.SetID(int16_t(pic));
    src.SetDibObject(scene.GetDib(pic));
    src.SetObjName(QStringLiteral("Star"));
    src.SetPosition(5, 6);
    src.SetFlipX(-1);
    src.SetTransparent(40);
    src.SetAutoDie(true);
    src.SetRepeatTime(4);
    src.SetSpacing(3);
    // Must come after the spacing. Setting the spacing alone leaves the size as it was, while a
    // changed orientation on a tiled object measures it again. With these two calls swapped the
    // height would stay 4 * 6 = 24.
    src.SetOrientation(1);
    src.SetValue(422, 1, QString(), nullptr);
    src.SetValue(423, 2, QString(), nullptr);
    src.SetValue(424, 3, QString(), nullptr);
    src.SetValue(425, 4, QString(), nullptr);
    // Hidden on purpose, so that the copy being visible cannot simply come from the source.
    src.SetPropText(QStringLiteral("Visible"), QStringLiteral("0"));
    src.AddAnimationFromText(QStringLiteral("Fade;Opacity;0;100;0;0;5;"));

    std::unique_ptr<TXQObjBase> copy = TXQObjBase::CreateCopy(&src);
    auto* draw = dynamic_cast<TXQObjDraw*>(copy.get());
    ASSERT_TRUE(draw);
    EXPECT_EQ(draw->Style(), 1);
    EXPECT_EQ(draw->DibStyle(), 0);
    // The same pointer, not a duplicate: source and copy share the picture that was handed to the
    // scene.
    EXPECT_EQ(draw->DibObject(), scene.GetDib(pic));
    EXPECT_TRUE(draw->Visible()) << "a copy is always visible";
    EXPECT_EQ(draw->ObjName(), QStringLiteral("Star_copy"));

    // Everything the text holds is the same, save the name and the visibility.
    QString want = src.GetPropText();
    // The expected text is the source's with two lines patched. The carriage return in each
    // pattern makes it match up to the end of the line.
    want.replace(QStringLiteral("Name:Star\r"), QStringLiteral("Name:Star_copy\r"));
    want.replace(QStringLiteral("Visible:0\r"), QStringLiteral("Visible:1\r"));
    EXPECT_EQ(draw->GetPropText(), want);
    EXPECT_EQ(draw->Width(), 8);
    // A column of four tiles, each 6 high plus a gap of 3, the last gap included: 4 * (6 + 3) =
    // 36. The width stays that of one picture.
    EXPECT_EQ(draw->Height(), 36);

    // A copy of another kind becomes a picture object with the picture object's defaults.
    TXQObjBase other;
    // A plain base object has no tiling or AutoDie to give, so CopyFrom takes the shared fields
    // such as the width and leaves the others at their defaults.
    other.SetPropText(QStringLiteral("Width"), QStringLiteral("9"));
    TXQObjDraw fromOther;
    fromOther.CopyFrom(&other);
    EXPECT_EQ(fromOther.Style(), 1);
    EXPECT_EQ(fromOther.Width(), 9);
    EXPECT_EQ(fromOther.RepeatTime(), 1);
    EXPECT_FALSE(fromOther.AutoDie());
}

TEST_F(DrawObjRecord, RegisteredKind)
{
    // The number is the one Style returns and the record stores as its type byte.
    const TSceneObjectKind* kind = FindSceneObjectKind(1);
    ASSERT_TRUE(kind);
    EXPECT_TRUE(kind->ReceivesPicture);
    EXPECT_STREQ(kind->ClassName, "TXQObjDraw");

    TXQObjDraw src;
    src.SetSpacing(9);
    auto copy = kind->Copy(&src);
    auto* draw = dynamic_cast<TXQObjDraw*>(copy.get());
    ASSERT_TRUE(draw);
    EXPECT_EQ(draw->Spacing(), 9);

    // The scene's draw step finds the hand-back through the kind's interface.
    TXQObjBase* asBase = draw;
    // Starting from a base pointer, the cast has to find the interface through the object's
    // runtime type. It gives null if the class no longer derives publicly from IXQDrawKind, and
    // equality shows that it reaches the same subobject as the direct conversion.
    EXPECT_EQ(dynamic_cast<IXQDrawKind*>(asBase), static_cast<IXQDrawKind*>(draw));
}
