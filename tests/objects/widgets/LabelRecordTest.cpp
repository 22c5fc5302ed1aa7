// Label objects as stored and scripted: the record through the factory byte for byte, the 46
// property-text lines and their read defaults, every script property, the property list and
// copies.
#include "objects/widgets/LabelTestUtil.h"

#include "core/XQDibObj.h"
#include "kinds/KindList.h"

#include <algorithm>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// Checks that a label's settings survive the ways in and out: the binary record, the property text
// and the numbered script properties. Tests set values one way, read them back through getters or
// another form, and compare them with literal expectations. The fixture's scene receives the
// record read back and is the parent for the rendering check.
class LabelRecord : public testing::Test {
protected:
    // Runs before each test of the fixture, after the scene member has been built, so registration
    // is repeated within one process and has to bear that.
    void SetUp() override { RegisterSceneObjectKinds(); }
    TXQScene scene;
};

// Compared as one block, so order, number format and the closing \r of the last line all count.
// These are the values of a new label, not those taken for unreadable text: FontSize is 14 here
// but reads as 10 from an empty value, and MinAngle is -5.00 here but reads as 0.
const char* const FreshOwnLines =
    "AlphaSens:0\rValue:0.00\rUseDibFont:0\rUseValue:0\rFontname:Arial\rFontSize:14\rBold:1\rItalic:0\r"
    "Underline:0\rFontColor:$00FFFFFF\rSelColor:$000000FF\rOutline:0\rOColor:$00FFFFFF\rShadow:0\r"
    "SColor:$00000000\rSOffset:2\rSOpacity:75\rAlign:1\rVAlign:0\rDecimalSepChar:.\rDX:0.00\rDY:0.00\r"
    "Region:0.00,0.00,640.00,400.00\rCenterX:0.50\rCenterY:0.50\rAngle:0.00\rDAngle:0.00\rRocking:0\r"
    "MinAngle:-5.00\rMaxAngle:5.00\rScaleX:1.00\rScaleY:1.00\rProportional:0\rSkew:0\rOrient:0\r"
    "SkewDis:0.00\rAutoSize:0\rWrapText:1\rFill:0\rFillColor:$00000000\rBorderSize:0\r"
    "BorderColor:$00FFFFFF\rRoundSize:0\rAutoScale:1.00\rUseFraction:0\rLineWidth:2\r";

} // namespace

TEST_F(LabelRecord, FreshLabelWritesItsLinesAfterTheBaseLines)
{
    TXQObjLabel label;
    EXPECT_EQ(label.Style(), 30);
    EXPECT_EQ(label.ID(), -1);
    const QString text = label.GetPropText();
    // Matching only the end leaves the base lines free to change, while a line added after
    // LineWidth fails.
    EXPECT_TRUE(text.endsWith(QLatin1String(FreshOwnLines))) << text.toStdString();
}

TEST_F(LabelRecord, RoundTripThroughTheFactory)
{
    TXQObjLabel label;
    label.SetObjName(QStringLiteral("Tiêu đề"));
    label.SetPosition(10, 20);
    label.SetSize(200, 40);
    // Several of these letters lie outside Latin-1, so a record that narrowed its text would lose
    // them.
    label.SetInfo(QStringLiteral("Bé học đếm: một, hai, ba"));
    label.SetFontName(QStringLiteral("DejaVu Sans"));
    label.SetFontSize(22);
    label.SetFontColor(0x00336699);
    label.SetShadow(true);
    label.SetAlignment(2);
    label.SetAngle(12.5f);
    label.SetValue(3.25);
    label.SetDecimalSepChar(QStringLiteral(","));
    label.SetFill(true);
    label.SetFillColor(0x0000FF00);
    label.SetBorderSize(3);
    label.SetRoundSize(6);
    label.SetUseFraction(true);
    label.SetLineWidth(3);
    const QByteArray bytes = RecordOf(label);
    auto back = ReadRecord(scene, bytes);
    // The pointer is borrowed from back, which has to stay alive until the copy has been made and
    // compared.
    auto* l = dynamic_cast<TXQObjLabel*>(back.get());
    ASSERT_TRUE(l) << "type byte 30 makes a label";
    // Equal bytes cover each stored setting at once, but would also match if writing dropped one.
    // The getter checks below catch that for the settings they read.
    EXPECT_EQ(RecordOf(*l), bytes);
    EXPECT_EQ(l->Info(), QStringLiteral("Bé học đếm: một, hai, ba"));
    EXPECT_EQ(l->FontSize(), 22);
    EXPECT_EQ(l->CurrentColor(), 0x00336699u) << "FontColor is read through its setter";
    EXPECT_EQ(l->Angle(), 12.5f);
    EXPECT_EQ(l->DecimalSepChar(), QStringLiteral(","));

    auto copy = TXQObjBase::CreateCopy(l);
    auto* c = dynamic_cast<TXQObjLabel*>(copy.get());
    ASSERT_TRUE(c);
    // section(u'\r', 1) drops everything before the first \r, so "A\rB\rC" leaves "B\rC". This
    // works only while the name is the first line of the text.
    EXPECT_EQ(c->GetPropText().section(u'\r', 1), l->GetPropText().section(u'\r', 1))
        << "everything but the name, which the copy makes unique";
    EXPECT_EQ(c->Font(), nullptr);
    EXPECT_EQ(c->Parent(), &scene);
}

// Unreadable text does not keep the old value: MaxAngle goes from 5 to 0 and FontSize from 14 to
// 10. Limits differ by key: BorderSize keeps 25, while RoundSize turns -4 into 0. A key in the
// wrong case changes nothing, so "angle" with 30 leaves the fresh 0.
TEST_F(LabelRecord, ReadDefaultsAndUnclampedReading)
{
    struct TCase {
        const char* Key;
        const char* Value;
        double Want;
        // A plain function pointer, so the lambdas in the rows cannot capture. Widening to double
        // lets one exact comparison serve int and float getters.
        double (*Get)(const TXQObjLabel&);
    } cases[] = {
        // Stored scenes rely on the default 1 of these two.
        {"Angle", "abc", 1, [](const TXQObjLabel& l) { return double(l.Angle()); }},
        {"DAngle", "", 1, [](const TXQObjLabel& l) { return double(l.DAngle()); }},
        {"FontSize", "", 10, [](const TXQObjLabel& l) { return double(l.FontSize()); }},
        {"SOffset", "x", 2, [](const TXQObjLabel& l) { return double(l.ShadowOffset()); }},
        {"SOpacity", "x", 75, [](const TXQObjLabel& l) { return double(l.ShadowOpacity()); }},
        {"CenterX", "x", 0.5, [](const TXQObjLabel& l) { return l.CenterPos().x(); }},
        {"MinAngle", "x", 0, [](const TXQObjLabel& l) { return double(l.MinAngle()); }},
        {"MaxAngle", "x", 0, [](const TXQObjLabel& l) { return double(l.MaxAngle()); }},
        {"ScaleX", "x", 1, [](const TXQObjLabel& l) { return double(l.ScaleX()); }},
        {"AutoScale", "x", 1, [](const TXQObjLabel& l) { return double(l.AutoScale()); }},
        {"LineWidth", "x", 2, [](const TXQObjLabel& l) { return double(l.LineWidth()); }},
        {"BorderSize", "25", 25, [](const TXQObjLabel& l) { return double(l.BorderSize()); }},
        {"RoundSize", "-4", 0, [](const TXQObjLabel& l) { return double(l.RoundSize()); }},
        {"angle", "30", 0, [](const TXQObjLabel& l) { return double(l.Angle()); }}, // case-sensitive
    };
    for (const TCase& c : cases) {
        // A new label for each row keeps one key's effect out of the next.
        TXQObjLabel label;
        label.SetPropText(QString::fromLatin1(c.Key), QString::fromLatin1(c.Value));
        EXPECT_EQ(c.Get(label), c.Want) << c.Key << ":" << c.Value;
    }
    // The fill brush takes the colour read, though nothing is drawn until the next render.
    TXQObjLabel label;
    // Parent and size are in place before SetFill, after which a picture is expected without a
    // call to RenderText.
    label.SetParent(&scene);
    label.SetSize(40, 20);
    label.SetFill(true);
    ASSERT_TRUE(label.TextPicture() && label.TextPicture()->Image());
    const QPoint inside(20, 10);
    EXPECT_EQ(label.TextPicture()->Image()->pixel(inside), qRgba(0, 0, 0, 255)) << "black, the default";
    label.SetPropText(QStringLiteral("FillColor"), QStringLiteral("$000000FF"));
    EXPECT_EQ(label.FillColor(), 0x0000FFu);
    EXPECT_EQ(label.TextPicture()->Image()->pixel(inside), qRgba(0, 0, 0, 255)) << "reading does not redraw";
    label.RenderText();
    // The low byte of the stored colour is red, so $000000FF comes out as qRgba(255, 0, 0, 255),
    // opaque although the top byte is zero.
    EXPECT_EQ(label.TextPicture()->Image()->pixel(inside), qRgba(255, 0, 0, 255)) << "the brush took the colour read";
}

TEST_F(LabelRecord, ScriptProperties)
{
    struct TCase {
        uint16_t Id;
        double Write;
        // Differs from Write where the label limits or rounds: 141 turns 25 into 10 and -3 into 0,
        // 272 stops at 89 either way, and 96 makes 18 of 17.5. Expectations such as 1.2f are
        // written as floats because the widened float is not the double 1.2, and EXPECT_DOUBLE_EQ
        // would tell them apart.
        double Read;
    } cases[] = {
        {19, 1.5, 1.5}, {20, -2, -2}, {21, 5, 5}, {22, 6, 6}, {23, 700, 700}, {24, 500, 500}, {34, 3, 3},
        {31, 4, 4}, {93, 0, 0}, {94, 2, 1}, {95, 1, 1}, {96, 17.5, 18}, {97, 2.5, 2.5}, {98, 1, 1},
        {99, 1, 1}, {125, 45, 45}, {136, 255, 255}, {137, 65280, 65280}, {138, 3, 3}, {139, 4, 4},
        {140, 5, 5}, {141, 25, 10}, {141, -3, 0}, {142, 2, 2}, {179, 1, 1}, {180, 1, 1}, {197, 1, 1},
        {213, 1, 1}, {214, -10, -10}, {215, 10, 10}, {216, 9, 5}, {216, 0, 0.01f}, {217, 2, 2},
        {218, 1, 1}, {227, 2, 2}, {241, 77, 77}, {271, 1, 1}, {272, 120, 89}, {272, -95, -89},
        {355, 0.25, 0.25}, {356, 0.75, 0.75}, {365, 1, 1}, {375, 1, 1}, {376, 1, 1}, {377, 0, 0},
        {416, 1.2, 1.2f}, {418, 3, 3}, {419, 150, 100}, {436, 1, 1}, {437, 1, 2}, {437, 3, 3},
        {441, -5, 0}, {441, 7, 7},
    };
    // One label serves all rows, so a row runs with the settings left by those before it.
    TXQObjLabel label;
    label.SetSize(50, 20);
    for (const TCase& c : cases) {
        label.SetValue(c.Id, c.Write, QString(), nullptr);
        // No row expects -999, so a read that leaves the number untouched shows up.
        double v = -999;
        QString s;
        TObject* o = nullptr;
        EXPECT_EQ(label.GetValue(c.Id, v, s, o), TXQObjBase::vkNumber) << c.Id;
        EXPECT_DOUBLE_EQ(v, c.Read) << "id " << c.Id << " written with " << c.Write;
    }
    double v = 0;
    QString s;
    TObject* o = nullptr;
    // The first pair fixes the element type as int and const char*, hence the casts back to
    // uint16_t.
    for (auto [id, text] : {std::pair{92, "DejaVu Serif"}, {131, "Xin chào"}, {206, ","}}) {
        label.SetValue(uint16_t(id), 0, QString::fromUtf8(text), nullptr);
        EXPECT_EQ(label.GetValue(uint16_t(id), v, s, o), TXQObjBase::vkString);
        EXPECT_EQ(s, QString::fromUtf8(text)) << id;
    }
    // Relies on the loop having ended with 206 set to ",". A fresh label has ".", so still reading
    // "," shows that the empty write neither clears nor resets it.
    label.SetValue(206, 0, QString(), nullptr);
    label.GetValue(206, v, s, o);
    EXPECT_EQ(s, QStringLiteral(",")) << "an empty decimal character is ignored";
}

TEST_F(LabelRecord, PropertyListNamesAlignmentTwice)
{
    TXQObjBase base;
    TPropertyList baseList, list;
    base.GetPropsToList(baseList);
    TXQObjLabel label;
    label.GetPropsToList(list);
    ASSERT_GT(list.size(), baseList.size());
    std::vector<uint16_t> ids;
    // Skips as many entries as a plain base object lists, which assumes that the label's list
    // starts with the base's.
    for (size_t i = baseList.size(); i < list.size(); ++i) ids.push_back(uint16_t(list[i].Id));
    // Order and repeats both count: 142 stands 17th and again 20th. Ids 213 and 241 are absent
    // from this part of the list, though ScriptProperties writes and reads them.
    const std::vector<uint16_t> want = {92, 93, 94, 95, 96, 97, 98, 99, 137, 138, 139, 179, 418, 419, 180, 131,
                                        142, 170, 171, 142, 227, 19, 20, 21, 22, 23, 24, 34, 31, 355, 356, 125,
                                        218, 214, 215, 216, 217, 365, 206, 271, 272, 376, 377, 197, 136, 141,
                                        140, 441, 375, 416, 436, 437};
    EXPECT_EQ(ids, want);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 142), 2);
}
