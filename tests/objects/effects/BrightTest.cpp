// The brightness object: its record with the colour set after the base part, the copied and
// scripted settings, a level that stays where it was put, and a draw that matches a plain picture.
#include "objects/effects/Bright.h"
#include "objects/effects/Scale.h"

#include "core/Stream.h"
#include "ScaleTestUtil.h"
#include "objects/ObjectRecords.h"
#include "objects/motion/MotionTestUtil.h"
#include "objects/motion/SpriteFixture.h"
#include "objects/widgets/DrawObj.h"

#include <QPainter>
#include <QRadialGradient>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// A soft round glow with partly transparent edges, so opacity and blending show.
std::unique_ptr<TDibObject> Glow(int Size)
{
    // QImage leaves a new picture's pixels uninitialised, so the fill with 0 is what makes
    // everything outside the glow transparent.
    auto* image = new QImage(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image->fill(0);
    {
        // The inner block ends the painter before the image is handed on, since a QPainter must
        // not still be active on a picture that others start to use.
        QPainter p(image);
        QRadialGradient g(Size / 2.0, Size / 2.0, Size / 2.0);
        g.setColorAt(0, QColor(255, 250, 200));
        g.setColorAt(1, QColor(255, 200, 0, 0));
        p.fillRect(image->rect(), g);
    }
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    return dib;
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class BrightObject : public SpriteScene {};

} // namespace

TEST_F(BrightObject, FreshObjectDefaults)
{
    TXQObjBright obj;
    EXPECT_EQ(obj.Style(), 19);
    EXPECT_EQ(OwnLines(obj.GetPropText(), "Min"), QStringLiteral("Min:0\rMax:255\rCurrent:0\rIncreasement:5\rReturn:1\r"));
    // A fresh set holds all 256 values. ASSERT stops at the first one missing instead of reporting
    // up to 256 failures.
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(obj.HasColor(uint8_t(i))) << i;
}

TEST_F(BrightObject, RecordCarriesTheColourSetByteForByte)
{
    const int pic = Picture(Glow(32));
    auto* obj = Place<TXQObjBright>(pic, QStringLiteral("B"), 10, 20);
    // All five values differ from the defaults, so a setting that was not taken shows up. -20 and
    // 300 also lie outside 0 to 255, so levels kept in a byte would fail. The first pair spells
    // out its type, which the bare braces after it take on.
    for (const auto& [key, value] : {std::pair{"Min", "-20"}, {"Max", "300"}, {"Current", "40"},
                                     {"Increasement", "-7"}, {"Return", "0"}})
        obj->SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
    TXQObjBright::TColorSet set{};
    // The cast keeps the low eight bits: i = 7 gives 260, stored as 4. As 37 is odd, the 32 bytes
    // are all different, so a shifted or swapped byte cannot go unnoticed.
    for (int i = 0; i < 32; ++i) set[size_t(i)] = uint8_t(i * 37 + 1);
    obj->SetColors(set);
    EXPECT_EQ(OwnLines(obj->GetPropText(), "Min"), QStringLiteral("Min:-20\rMax:300\rCurrent:40\rIncreasement:-7\rReturn:0\r"));

    const QByteArray bytes = RecordOf(*obj);
    ASSERT_GT(bytes.size(), 32);
    EXPECT_EQ(bytes.right(32), QByteArray(reinterpret_cast<const char*>(set.data()), 32)) << "the set closes the record";
    // Bit (i mod 8) of byte (i div 8): byte 0 = 1 holds value 0 only; byte 1 = 38 holds 9, 10 and 13.
    EXPECT_TRUE(obj->HasColor(0));
    EXPECT_FALSE(obj->HasColor(1));
    EXPECT_TRUE(obj->HasColor(9) && obj->HasColor(10) && obj->HasColor(13));
    EXPECT_FALSE(obj->HasColor(8) || obj->HasColor(11));

    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, bytes);
    ASSERT_TRUE(back);
    auto* b = dynamic_cast<TXQObjBright*>(back.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Colors(), set);
    EXPECT_EQ(b->Max(), 300);
    // Writing the object read back must give the same bytes, which also covers the base fields not
    // compared one by one.
    EXPECT_EQ(RecordOf(*back), bytes);
}

TEST_F(BrightObject, RecordCutInsideTheSetIsRefused)
{
    TXQObjBright obj;
    obj.SetObjName(QStringLiteral("B"));
    const QByteArray bytes = RecordOf(obj);
    // The set is the last 32 bytes of the record, so these cuts leave 31, 16 and 1 byte of it;
    // everything before the set is still whole.
    for (int cut : {1, 16, 31}) {
        QBuffer in;
        in.setData(bytes.left(bytes.size() - cut));
        in.open(QIODevice::ReadOnly);
        EXPECT_EQ(Scene.ReadAnObject(in, TXQScene::SceneVersion9, 1), nullptr) << "cut " << cut;
    }
}

TEST_F(BrightObject, LevelsAreHeldAtTheirSixteenBitLimits)
{
    // Text that is no number gives 0 even where the default is not 0, as with Max (255) and
    // Increasement (5). Numbers too large stop at the limit: wrapping to sixteen bits would turn
    // 70000 into 4464, not 32767.
    const std::tuple<const char*, const char*, int> cases[] = {
        {"Min", "x", 0}, {"Max", "x", 0}, {"Current", "x", 0}, {"Increasement", "x", 0},
        {"Max", "70000", 32767}, {"Min", "-70000", -32768}, {"Current", "-5", -5},
    };
    for (const auto& [key, value, expected] : cases) {
        TXQObjBright o;
        o.SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
        // QLatin1String compares the text, where == on two plain char pointers would compare
        // addresses. A key not named here falls through to Increasement, so a new one needs its
        // own branch.
        const int got = QLatin1String(key) == QLatin1String("Min")   ? o.Min()
                        : QLatin1String(key) == QLatin1String("Max") ? o.Max()
                        : QLatin1String(key) == QLatin1String("Current") ? o.Current()
                                                                          : o.Increasement();
        EXPECT_EQ(got, expected) << key << ":" << value;
    }
}

TEST_F(BrightObject, ScriptPropertiesRoundToLevels)
{
    // Halves go to the even neighbour: 2.5 reads back as 2 but 3.5 as 4. Huge values stop at the
    // sixteen-bit limits, and id 28 is a flag, so -2 reads back as 1.
    const std::tuple<uint16_t, double, double> cases[] = {
        {54, 12.4, 12},   {55, 2.5, 2},       {55, 3.5, 4},  {56, -7.6, -8}, {46, 1e12, 32767},
        {56, -1e12, -32768}, {28, 0, 0},      {28, -2, 1},
    };
    for (const auto& [id, write, read] : cases) {
        TXQObjBright o;
        o.SetValue(id, write, QString(), nullptr);
        EXPECT_EQ(ReadNumber(&o, id), read) << "id " << id << " written with " << write;
    }
    TXQObjBright o;
    const TPropertyList own = OwnProps(o);
    // The order counts, because the list is compared place by place; the size is asserted first so
    // that the loop cannot index past its end.
    const int ids[] = {54, 55, 56, 46, 28};
    ASSERT_EQ(own.size(), std::size(ids));
    for (size_t i = 0; i < std::size(ids); ++i) EXPECT_EQ(own[i].Id, ids[i]) << i;
    EXPECT_EQ(own[0].Name, QStringLiteral("MinIndex"));
}

TEST_F(BrightObject, NewFromCopiesSettingsAndSet)
{
    auto* obj = Place<TXQObjBright>(Picture(Glow(16)), QStringLiteral("B"), 5, 5);
    // Each setting is moved off its default, so a copy that merely kept a new object's values
    // would fail.
    obj->SetMin(3);
    obj->SetMax(90);
    obj->SetCurrent(44);
    obj->SetIncreasement(-2);
    obj->SetReturn(false);
    obj->SetHasColor(200, false);
    TXQObjBase* copy = Scene.NewFrom(obj);
    auto* b = dynamic_cast<TXQObjBright*>(copy);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ObjName(), QStringLiteral("B_copy"));
    EXPECT_EQ(std::tuple(b->Min(), b->Max(), b->Current(), b->Increasement(), b->Return()),
              std::tuple(int16_t(3), int16_t(90), int16_t(44), int16_t(-2), false));
    EXPECT_EQ(b->Colors(), obj->Colors());
    // The sets would also match if clearing 200 had done nothing to either object; this shows the
    // bit is really gone.
    EXPECT_FALSE(b->HasColor(200));
}

TEST_F(BrightObject, LevelStaysFrameAfterFrame)
{
    auto* obj = Place<TXQObjBright>(Picture(Glow(16)), QStringLiteral("B"), 5, 5);
    obj->SetCurrent(40);
    Play();
    // Increasement is still 5 here: a level that advanced by it on each of 30 frames would end at
    // 40 + 150 = 190, still inside Min and Max, so the check for 40 would catch it.
    Step(30);
    EXPECT_EQ(obj->Current(), 40);
    EXPECT_EQ(QPointF(obj->XPos(), obj->YPos()), QPointF(5, 5));
    obj->FParentSetPos = true;
    Step();
    EXPECT_FALSE(obj->FParentSetPos) << "its own step clears the parent's mark";
}

TEST_F(BrightObject, DrawsExactlyAsAPlainPicture)
{
    struct Case {
        const char* What;
        int16_t FlipX, Trans, Current;
    };
    const Case cases[] = {
        {"plain", 1, 100, 0}, {"level has no effect", 1, 100, 200}, {"mirrored, half faded", -1, 50, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const int pic = Picture(Glow(40));
        auto* bright = Place<TXQObjBright>(pic, QStringLiteral("B"), 30, 40);
        bright->SetFlipX(c.FlipX);
        bright->SetTransparent(c.Trans);
        bright->SetCurrent(c.Current);
        const QImage shown = Render();
        // The 40-pixel glow placed at 30, 40 has its centre at 50, 60, which mirroring leaves in
        // place. Without this check two empty pictures would count as equal below.
        EXPECT_NE(shown.pixel(50, 60), 0u) << "something drawn";
        // Hidden before the plain picture is placed, as otherwise both glows would blend in the
        // second render and the comparison would fail.
        bright->SetVisible(false);
        EXPECT_EQ(qAlpha(Render().pixel(50, 60)), 0) << "hidden";

        auto* plain = Place<TXQObjDraw>(pic, QStringLiteral("P"), 30, 40);
        plain->SetFlipX(c.FlipX);
        plain->SetTransparent(c.Trans);
        EXPECT_EQ(Render(), shown);
        Reset();
    }
}

TEST_F(BrightObject, SceneFileKeepsBothEffectKindsByteForByte)
{
    // A brightness object between a scale object and a picture: the set must be read exactly, or
    // the picture after it would not come back.
    const int pic = Picture(Glow(24));
    auto* scale = Place<TXQObjScale>(pic, QStringLiteral("Sc"), 10, 10);
    scale->SetPropText(QStringLiteral("Region"), QStringLiteral("1,2,3,4"));
    scale->SetRebirth(true);
    auto* bright = Place<TXQObjBright>(pic, QStringLiteral("Br"), 40, 10);
    // Values 0 and 255 are the two ends of the set: clearing them makes its first byte 254 and its
    // last byte 127, so a read that starts or stops one byte off is noticed.
    bright->SetHasColor(0, false);
    bright->SetHasColor(255, false);
    bright->SetCurrent(77);
    Place<TXQObjDraw>(pic, QStringLiteral("After"), 70, 10);

    const QByteArray first = SceneBytes(Scene);
    TXQScene again;
    ASSERT_TRUE(LoadScene(again, first));
    ASSERT_EQ(again.ObjectList()->Count(), 3);
    auto* b = dynamic_cast<TXQObjBright*>(again.GetObjectName(QStringLiteral("Br")));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Colors(), bright->Colors());
    EXPECT_EQ(b->Current(), 77);
    ASSERT_NE(again.GetObjectName(QStringLiteral("After")), nullptr);
    EXPECT_EQ(again.GetObjectName(QStringLiteral("Sc"))->Style(), 13);
    // Comparing the whole file also covers what is not checked singly, such as the scale object's
    // Region and Rebirth.
    EXPECT_EQ(SceneBytes(again), first);
}
