// Sprites, buttons and moving buttons as stored and copied: each kind's record through the scene's
// factory byte for byte, its property-text lines, its script properties, NewFrom copies.
#include "SpriteFixture.h"

#include "core/Stream.h"

#include <QStringList>
#include <functional>
#include <string>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// The lines of a property text after the base lines (from the first key that is not the base's).
QString OwnLines(const QString& Text, const char* FirstOwnKey)
{
    // The carriage return before the key and the colon after it tie the match to a whole key at
    // the start of a line, so a key that merely ends in the same letters is passed over. The match
    // begins at the carriage return, hence the 1 added for the cut. A missing key gives an empty
    // text, which then fails the comparison with the expected lines.
    const qsizetype at = Text.indexOf(QLatin1Char('\r') + QLatin1String(FirstOwnKey) + QLatin1Char(':'));
    return at < 0 ? QString() : Text.mid(at + 1);
}

// FirstOwnKey has to be a key the base does not write, because OwnLines cuts at its first
// occurrence. Settings are applied in the order listed, each through SetPropText.
struct TKindCase {
    const char* Name;
    uint8_t Style;
    const char* FirstOwnKey;
    const char* FreshOwnLines;
    // Non-default settings, through the property text as a scene file would give them.
    std::vector<std::pair<const char*, const char*>> Settings;
};

// The order of the lines is checked as well as their values. The moving button's text is the plain
// button's block followed by its movement block, which is why "UpDown" appears in it twice. The
// sprite's Region starts as 320 by 200, the moving button's as all zeros. Frame counts of 6 match
// the six-cell strip the tests assign.
const TKindCase KindCases[] = {
    {"sprite", 12, "DX",
     "DX:0.00\rDY:0.00\rRegion:0.00,0.00,320.00,200.00\rAlphaSens:1\rFlip:0\rEnableFlipX:1\rEnableFlipY:1\r"
     "Return:1\rMaxCount:1\rSpeed:1\rStartFrame:1\rEndFrame:1\rLoopCount:0\rAutoDie:0\rAngle:0.00\rScaleX:1.00\r"
     "ScaleY:1.00\rProportional:0\rTransChilds:0\rCenterX:0.50\rCenterY:0.50\rAutoMove:0\rAutoRotate:0\rStep:3\r"
     "StandFrames:\rTurbulent:0\rFreq:3.00\rAmplify:5.00\rBouncing:1\rMoveByFrame:0\rSourceFrame:0\r",
     {{"DX", "1.5"}, {"DY", "-2"}, {"Region", "10,20,300,190"}, {"AlphaSens", "0"}, {"Flip", "1"},
      {"EnableFlipY", "0"}, {"Return", "0"}, {"MaxCount", "6"}, {"Speed", "3"}, {"StartFrame", "2"},
      {"EndFrame", "5"}, {"LoopCount", "4"}, {"AutoDie", "1"}, {"Angle", "30"}, {"ScaleX", "1.5"},
      {"ScaleY", "0.75"}, {"Proportional", "1"}, {"TransChilds", "1"}, {"CenterX", "0.25"}, {"CenterY", "1"},
      {"AutoRotate", "1"}, {"Step", "7"}, {"StandFrames", "2,4"}, {"Turbulent", "1"}, {"Freq", "4"},
      {"Amplify", "6.5"}, {"Bouncing", "0"}, {"MoveByFrame", "1"}}},
    {"button", 25, "AlphaSens",
     "AlphaSens:1\rAngle:0.00\rScaleX:1.00\rScaleY:1.00\rProportional:0\rTransChilds:0\rCenterX:0.50\r"
     "CenterY:0.50\rUpDown:0\rDown:0\rGroup:0\rFrames:2\rNStart:1\rNEnd:1\rHStart:1\rHEnd:1\rPStart:1\rPEnd:1\r"
     "Speed:1\rRecycled:0\r",
     {{"AlphaSens", "0"}, {"Angle", "-15"}, {"ScaleX", "2"}, {"UpDown", "1"}, {"Down", "1"}, {"Group", "3"},
      {"Frames", "6"}, {"NStart", "1"}, {"NEnd", "2"}, {"HStart", "3"}, {"HEnd", "4"}, {"PStart", "5"},
      {"PEnd", "6"}, {"Speed", "2"}, {"Recycled", "1"}}},
    {"moving button", 27, "AlphaSens",
     "AlphaSens:1\rAngle:0.00\rScaleX:1.00\rScaleY:1.00\rProportional:0\rTransChilds:0\rCenterX:0.50\r"
     "CenterY:0.50\rUpDown:0\rDown:0\rGroup:0\rFrames:2\rNStart:1\rNEnd:1\rHStart:1\rHEnd:1\rPStart:1\rPEnd:1\r"
     "Speed:1\rRecycled:0\rDX:0.00\rDY:0.00\rRegion:0.00,0.00,0.00,0.00\rFlip:0\rEnableFlipX:1\rEnableFlipY:1\r"
     "UpDown:0\rAutoMove:0\rAutoRotate:0\rStep:3\rTurbulent:0\rFreq:3.00\rAmplify:5.00\r",
     {{"Frames", "6"}, {"NEnd", "3"}, {"UpDown", "1"}, {"DX", "2"}, {"Region", "0,0,600,300"}, {"Flip", "1"},
      {"EnableFlipX", "0"}, {"AutoRotate", "1"}, {"Step", "0"}, {"Turbulent", "1"}, {"Freq", "1"},
      {"Amplify", "0.1"}}},
};

// The default branch serves style 27, but it also answers a style nobody listed with a moving
// button, so a new kind in KindCases needs a case of its own here.
std::unique_ptr<TXQObjBase> Fresh(uint8_t Style)
{
    switch (Style) {
    case 12: return std::make_unique<TXQObjSprite>();
    case 25: return std::make_unique<TXQObjButton>();
    default: return std::make_unique<TXQObjButtonEx>();
    }
}

// Adds nothing to SpriteScene except a suite name; the scene the tests work on comes from there.
class MotionKindsRecord : public SpriteScene {};

} // namespace

// The objects get no parent, name or picture, so what is compared is what the constructors leave.
// As the comparison runs to the end of the text, a line added after the last known one fails too.
TEST_F(MotionKindsRecord, FreshObjectsWriteTheirDefaults)
{
    for (const TKindCase& c : KindCases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TXQObjBase> obj = Fresh(c.Style);
        EXPECT_EQ(obj->Style(), c.Style);
        EXPECT_EQ(obj->macroUserName, QStringLiteral("OnFrameChange"));
        EXPECT_EQ(OwnLines(obj->GetPropText(), c.FirstOwnKey), QString::fromLatin1(c.FreshOwnLines));
    }
    // The moving button repeats "UpDown" with the same value.
    TXQObjButtonEx ex;
    // The value 1 differs from the default, so both lines must follow the live setting. With a
    // carriage return on both sides only whole lines count: one in the button's block and one in
    // the movement block.
    ex.SetUpDownButton(true);
    EXPECT_EQ(ex.GetPropText().count(QStringLiteral("\rUpDown:1\r")), 2);
}

// The header is first picked apart field by field to pin the layout, then the whole record is read
// back and written again. The second part covers the macro bodies, which the first only skips.
TEST_F(MotionKindsRecord, RecordsRoundTripThroughTheFactoryByteForByte)
{
    // One strip serves all three kinds, because the scene is not reset inside this loop and the
    // picture index stays valid.
    const int strip = Picture(MakeStrip(6, 20, 16));
    for (const TKindCase& c : KindCases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TXQObjBase> obj = Fresh(c.Style);
        // Only the parent is set; the object is not added to the scene, so the unique_ptr keeps
        // owning it.
        obj->SetParent(&Scene);
        obj->SetObjName(QStringLiteral("Obj"));
        // The ID carries the picture index, which comes back as the first field of the record.
        obj->SetID(int16_t(strip));
        Scene.AssignDibToObject(obj.get(), strip);
        for (const auto& [key, value] : c.Settings) obj->SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
        // The size a reader takes from the picture: 6 cells of 20.
        obj->SetSize(20, 16);
        // Every kind gets this standard macro, so even the sprite's record has one macro entry to
        // step over.
        obj->macroOnClick = ParseMacroText(QStringLiteral("Hide THIS"));
        if (auto* button = dynamic_cast<TXQObjButton*>(obj.get()))
            button->macroOnStateChanged = ParseMacroText(QStringLiteral("RaiseEvent THIS $State, 0"));

        const QByteArray bytes = RecordOf(*obj);
        // Each Get moves the reader on, so the reads must follow the stored order: picture index,
        // style, macro count, then an event byte, a length and a body per macro, and last the
        // length of the property text and the text itself. For a sprite the first event byte
        // follows 2 + 1 + 2 = 5 bytes.
        TByteReader r(bytes);
        EXPECT_EQ(r.Get<int16_t>(), strip);
        EXPECT_EQ(r.Get<uint8_t>(), c.Style);
        const bool custom = c.Style != 12;
        EXPECT_EQ(r.Get<uint16_t>(), custom ? 2 : 1) << "OnClick, and OnStateChanged for buttons";
        EXPECT_EQ(r.Get<uint8_t>(), 1);
        // An assertion that stops the test, since a wrong length here would shift all the reads
        // after it and bury the real cause under later failures.
        ASSERT_TRUE(r.Skip(r.Get<uint16_t>()));
        if (custom) {
            // The custom macro is stored as 101, which keeps it apart from the standard event 1
            // read above.
            EXPECT_EQ(r.Get<uint8_t>(), 101) << "custom macro 1";
            ASSERT_TRUE(r.Skip(r.Get<uint16_t>()));
        }
        const uint16_t textLength = r.Get<uint16_t>();
        EXPECT_EQ(r.Remaining(), textLength) << "nothing after the property text";

        // The record holds a picture index, not the picture, so it is read into the same scene
        // that owns the strip.
        std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Style(), c.Style);
        EXPECT_EQ(back->GetPropText(), obj->GetPropText());
        // Byte equality also catches macros and fields that the property text does not show.
        EXPECT_EQ(RecordOf(*back), bytes);
        if (auto* button = dynamic_cast<TXQObjButton*>(back.get())) {
            ASSERT_TRUE(button->macroOnStateChanged);
            EXPECT_EQ(button->macroOnStateChanged->Decode(0), QStringLiteral("RaiseEvent THIS $State, 0"));
        }
    }
}

// Here the original must be in the scene's list, as the copy's place is checked relative to it.
// The property text is compared whole, so a setting that a copy drops shows up without a check of
// its own.
TEST_F(MotionKindsRecord, NewFromCopiesEverySettingAndTheMacros)
{
    for (const TKindCase& c : KindCases) {
        SCOPED_TRACE(c.Name);
        const int strip = Picture(MakeStrip(6, 20, 16));
        std::unique_ptr<TXQObjBase> made = Fresh(c.Style);
        // The plain pointer is taken first because the unique_ptr is empty once the scene has been
        // given the object.
        TXQObjBase* obj = made.get();
        obj->SetParent(&Scene);
        Scene.AddObject(std::move(made));
        obj->SetObjName(QStringLiteral("Orig"));
        obj->SetID(int16_t(strip));
        Scene.AssignDibToObject(obj, strip);
        for (const auto& [key, value] : c.Settings) obj->SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
        obj->SetSize(20, 16);
        obj->SetPosition(33, 44);
        if (auto* button = dynamic_cast<TXQObjButton*>(obj))
            button->macroOnStateChanged = ParseMacroText(QStringLiteral("RaiseEvent THIS $State, 1"));

        TXQObjBase* copy = Scene.NewFrom(obj);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Style(), c.Style);
        EXPECT_EQ(Scene.CurrentObj, copy);
        EXPECT_EQ(Scene.ObjectList()->IndexOf(copy), Scene.ObjectList()->IndexOf(obj) + 1) << "just above";
        // Only the name line is rewritten, so any other difference between copy and original
        // fails.
        QString expected = obj->GetPropText();
        expected.replace(QStringLiteral("Name:Orig\r"), QStringLiteral("Name:Orig_copy\r"));
        EXPECT_EQ(copy->GetPropText(), expected);
        if (auto* button = dynamic_cast<TXQObjButton*>(copy)) {
            ASSERT_TRUE(button->macroOnStateChanged);
            // A copy starts in its normal state: the pressed look for one that is down.
            const bool down = button->Downed();
            // The plain button was set to Down:1 with PStart:5, so its copy should show frame 5.
            // The moving button has no Down setting and should show its normal start, 1.
            EXPECT_EQ(button->GetState(), down ? TXQObjButton::bsPressed : TXQObjButton::bsNormal);
            EXPECT_EQ(button->CurrentFrame(), down ? button->PressedStart() : button->NormalStart());
        }
        if (auto* sprite = dynamic_cast<TXQObjSprite*>(copy)) {
            // The copy begins its run anew: with StartFrame:2 it stands at frame 2 and has counted
            // no loops. The LoopCount setting of 4 is separate and already covered by the text.
            EXPECT_EQ(sprite->CurrentFrame(), sprite->PlayFrom());
            EXPECT_EQ(sprite->Loop(), 0);
        }
        Reset();
    }
}

// Property text is held less strictly than script values: a Speed of -2 and a StartFrame of -3 are
// kept here, while the script test below expects at least 1 for both properties.
TEST_F(MotionKindsRecord, SpritePropertyTextRules)
{
    // Reading through a std::function that returns double lets integer and fractional settings
    // share one table.
    struct Case {
        const char* Key;
        const char* Value;
        std::function<double(TXQObjSprite&)> Read;
        double Expected;
    };
    auto maxFrames = [](TXQObjSprite& s) { return double(s.MaxFrames()); };
    auto speed = [](TXQObjSprite& s) { return double(s.Speed()); };
    auto step = [](TXQObjSprite& s) { return double(s.Step()); };
    auto freq = [](TXQObjSprite& s) { return double(s.Frequency()); };
    auto amp = [](TXQObjSprite& s) { return double(s.Amplify()); };
    auto source = [](TXQObjSprite& s) { return double(s.SourceFrame()); };
    auto from = [](TXQObjSprite& s) { return double(s.PlayFrom()); };
    // An unreadable value does not leave the old setting in place. Step goes to 1 although a fresh
    // sprite has 3, and Freq and Amplify go to 2 although they start at 3 and 5. Low values are
    // raised for Freq (1 to 2) and Amplify (0.2 to 0.5), but a Step of 80 passes unchanged.
    const Case cases[] = {
        {"MaxCount", "0", maxFrames, 1},   {"MaxCount", "x", maxFrames, 1},  {"MaxCount", "9", maxFrames, 9},
        {"Speed", "x", speed, 0},          {"Speed", "-2", speed, -2},       {"Step", "x", step, 1},
        {"Step", "0", step, 0},            {"Step", "80", step, 80},         {"Freq", "x", freq, 2},
        {"Freq", "1", freq, 2},            {"Freq", "7.5", freq, 7.5},       {"Amplify", "x", amp, 2},
        {"Amplify", "0.2", amp, 0.5},      {"SourceFrame", "x", source, -1}, {"StartFrame", "x", from, 0},
        {"StartFrame", "-3", from, -3},
    };
    for (const Case& c : cases) {
        TXQObjSprite s;
        s.SetPropText(QString::fromLatin1(c.Key), QString::fromLatin1(c.Value));
        EXPECT_EQ(c.Read(s), c.Expected) << c.Key << ":" << c.Value;
    }
    TXQObjSprite s;
    // The four numbers are left, top, right and bottom, not a size. With only "5,6" the right and
    // bottom edges are 0, so the rectangle has a width of -5 and is kept that way.
    s.SetPropText(QStringLiteral("Region"), QStringLiteral("5,6"));
    EXPECT_EQ(s.Region(), QRectF(QPointF(5, 6), QPointF(0, 0))) << "missing parts read 0";
    s.SetPropText(QStringLiteral("Width"), QStringLiteral("77"));
    EXPECT_EQ(s.Width(), 77) << "other keys reach the base";
}

TEST_F(MotionKindsRecord, SpriteScriptProperties)
{
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and 12.5 gives 12.
    struct Case {
        uint16_t Id;
        double Write;
        double Read;
    };
    // A 6-frame strip sprite.
    const Case cases[] = {
        {30, 0, 1},     {30, 2.5, 2},    {30, 3.5, 4},    // Speed: rounded, at least 1
        {43, 0, 1},     {43, 9, 9},                       // MaxFrames without a frame list
        {44, 0, 1},     {44, 99, 6},     {44, 3, 3},      // PlayFrom held in 1 .. MaxFrames
        {45, 99, 6},    {45, -4, 1},                      // PlayTo
        {130, 9, 6},    {130, 0, 1},     {130, 4.5, 4},   // Frame
        {251, 0, 1},    {251, 80, 50},   {251, 12.5, 12}, // Step
        {360, 1, 2},    {360, 9, 9},     {361, 0.1, 0.5}, // Frequency, Amplify
        {216, 0.001, 0.01}, {216, 9, 5}, {217, 2, 2},     // scales
        {19, -1.5, -1.5}, {22, 7, 7},    {28, 0, 0},     {414, 0, 0}, {415, 1, 1}, {375, 0, 0},
    };
    for (const Case& c : cases) {
        const int strip = Picture(MakeStrip(6, 20, 16));
        auto* s = Place<TXQObjSprite>(strip, QStringLiteral("S"));
        // The frame count must be raised before the write, because PlayFrom, PlayTo and Frame are
        // held by it: 99 becomes 6 here, but would become 1 with a fresh sprite's count of 1.
        s->SetPropText(QStringLiteral("MaxCount"), QStringLiteral("6"));
        s->SetValue(c.Id, c.Write, QString(), nullptr);
        // No case expects -99, so a getter that leaves the number untouched is noticed.
        double v = -99;
        QString text;
        TObject* o = nullptr;
        EXPECT_EQ(s->GetValue(c.Id, v, text, o), TXQObjBase::vkNumber) << c.Id;
        // Compared as floats, since values such as 0.01 have no exact binary form and may be
        // stored with less precision than the table's doubles.
        EXPECT_FLOAT_EQ(float(v), float(c.Read)) << "id " << c.Id << " written with " << c.Write;
        Reset();
    }

    // StandFrames: the numbers in range, each followed by a comma, as a text.
    auto* s = Place<TXQObjSprite>(Picture(MakeStrip(6, 20, 16)), QStringLiteral("S"));
    // A limit of 10 lets 3 and 7 through and drops 12; the "x" is dropped as no number.
    s->SetMaxFrames(10);
    s->SetValue(359, 0, QStringLiteral("3, 7,x,12"), nullptr);
    double v = 0;
    QString text;
    TObject* o = nullptr;
    EXPECT_EQ(s->GetValue(359, v, text, o), TXQObjBase::vkString);
    EXPECT_EQ(text, QStringLiteral("3,7,"));
    s->SetStandFrames(QString());
    EXPECT_EQ(s->StandFrames(), QString());

    TPropertyList list;
    s->GetPropsToList(list);
    TPropertyList base;
    // The qualified call bypasses the virtual one and lists the base's part for the same object,
    // which gives the offset where the sprite's own ids begin.
    static_cast<TXQObjBase*>(s)->TXQObjBase::GetPropsToList(base);
    // The count of 36 changes with each property the sprite gains or loses. It stops the test
    // because the next line indexes past the base's part.
    ASSERT_EQ(list.size(), base.size() + 36);
    EXPECT_EQ(list[base.size()].Id, 375) << "the sprite's ids follow the base's";
    EXPECT_EQ(list.back().Id, 421);
}

TEST_F(MotionKindsRecord, ButtonScriptPropertiesAndDefaults)
{
    TXQObjButton fresh;
    EXPECT_EQ(fresh.Frames(), 2);
    EXPECT_EQ(fresh.Speed(), 1);
    EXPECT_FALSE(fresh.IgnoreClick()) << "buttons take the pointer";
    // All six range ends start at 1, not spread over the two default frames.
    for (int16_t end : {fresh.NormalStart(), fresh.NormalEnd(), fresh.HotStart(), fresh.HotEnd(), fresh.PressedStart(),
                        fresh.PressedEnd()})
        EXPECT_EQ(end, 1);
    EXPECT_EQ(fresh.GetCustomMacroCount(), 1);
    EXPECT_EQ(fresh.GetCustomMacroName(1), QStringLiteral("OnStateChanged"));
    EXPECT_EQ(fresh.GetCustomMacroPrototype(1), QStringLiteral("OnStateChanged($State)"));
    // Custom macros are numbered from 1, and a number past the last gives an empty name.
    EXPECT_EQ(fresh.GetCustomMacroName(2), QString());

    // ReadId is separate because a write can show up under another id: writing 0 to 122 is read as
    // 1 from 210. Where a range end is written, the fresh button's two frames set the limit, so 9
    // becomes 2.
    struct Case {
        uint16_t Id;
        double Write;
        uint16_t ReadId;
        double Read;
    };
    // A button with no picture: Frames as given.
    const Case cases[] = {
        {43, 4, 43, 4},     {43, 0, 43, 1},                      // Frames
        {30, 0, 30, 1},     {30, 2.5, 30, 2},                    // Speed
        {66, -3, 66, 0},    {66, 2, 66, 2},                      // GroupID
        {68, 9, 68, 2},     {69, 0, 69, 1},                      // range ends held in 1 .. Frames
        {122, 0, 210, 1},   {122, 1, 122, 1},                    // Clickable writes IgnoreClick
        {216, 0.01, 216, 0.05}, {217, 9, 217, 5},                // scales held in 0.05 .. 5
        {64, 1, 64, 1},     {73, 1, 73, 1},
    };
    for (const Case& c : cases) {
        TXQObjButton b;
        b.SetValue(c.Id, c.Write, QString(), nullptr);
        double v = -99;
        QString s;
        TObject* o = nullptr;
        b.GetValue(c.ReadId, v, s, o);
        EXPECT_FLOAT_EQ(float(v), float(c.Read)) << "id " << c.Id << " written with " << c.Write;
    }

    // Frames 4 lowers a NormalEnd of 6 to 4.
    TXQObjButton b;
    // Frames goes up first, since a range end is held to the frame count and 6 would not fit in
    // the default 2.
    b.SetFrames(8);
    b.SetRangeEnd(68, 6);
    EXPECT_EQ(b.NormalEnd(), 6);
    b.SetValue(43, 4, QString(), nullptr);
    EXPECT_EQ(b.NormalEnd(), 4);

    TPropertyList list;
    b.GetPropsToList(list);
    TXQObjButtonEx ex;
    TPropertyList exList;
    ex.GetPropsToList(exList);
    // The 17 extra ids are counted against the plain button's list, so a property added to the
    // button itself does not disturb this number.
    EXPECT_EQ(exList.size(), list.size() + 17) << "the moving button lists its ids after the button's";
}

// The two ways in differ for the same value, as they do for the sprite: a stored scene may hold a
// Step of 0, a script cannot set it.
TEST_F(MotionKindsRecord, MovingButtonStepFromTextAndScript)
{
    TXQObjButtonEx b;
    b.SetPropText(QStringLiteral("Step"), QStringLiteral("0"));
    double v = -1;
    QString s;
    TObject* o = nullptr;
    b.GetValue(251, v, s, o);
    EXPECT_EQ(v, 0) << "a Step of 0 from the property text is kept";
    b.SetValue(251, 0, QString(), nullptr);
    b.GetValue(251, v, s, o);
    EXPECT_EQ(v, 1) << "a script stores at least 1";
}
