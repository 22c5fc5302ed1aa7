// The records of the marker, timer, track bar and animation object: through the scene file writer
// and reader byte for byte, by the factory under their type bytes, and copied with NewFrom.
#include "objects/motion/Animation.h"
#include "objects/motion/Marker.h"
#include "objects/motion/Timer.h"
#include "objects/motion/TrackBar.h"

#include "core/Stream.h"

#include "MotionTestUtil.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <functional>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// A gtest ASSERT cannot be used in a function that returns a value, so a failed write is only
// reported and whatever bytes were written go back to the caller.
QByteArray RecordOf(TXQObjBase& Obj)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Obj.Write(out));
    return bytes;
}

// Make is a function and not a finished object because the tests give the result away to a scene,
// and each needs a new one.
struct TKindCase {
    const char* ClassName;
    uint8_t Style;
    bool ReceivesPicture; // of its record's picture index, when read
    std::function<std::unique_ptr<TXQObjBase>()> Make; // an object with settings off their defaults
};

std::unique_ptr<TXQObjBase> MakeMarker()
{
    auto m = std::make_unique<TXQObjMarker>();
    m->SetNameID(-12);
    m->SetCollideObjName(QStringLiteral("Bar"));
    m->macroOnUser = ParseMacroText(QStringLiteral("Show Bar"));
    return m;
}

std::unique_ptr<TXQObjBase> MakeTimer()
{
    auto t = std::make_unique<TXQObjTimer>();
    t->SetInterval(33);
    t->SetAutoDie(false);
    t->macroOnUser = ParseMacroText(QStringLiteral("Hide Bar"));
    return t;
}

std::unique_ptr<TXQObjBase> MakeTrackBar()
{
    auto b = std::make_unique<TXQObjTrackBar>();
    b->SetPropText(QStringLiteral("Orient"), QStringLiteral("1"));
    b->SetPropText(QStringLiteral("Max"), QStringLiteral("250"));
    b->SetPropText(QStringLiteral("Color"), QStringLiteral("$0012AB34"));
    b->SetPropText(QStringLiteral("BorderSize"), QStringLiteral("2.5"));
    b->SetPropText(QStringLiteral("FillPass"), QStringLiteral("0"));
    b->SetPropText(QStringLiteral("Tracking"), QStringLiteral("0"));
    b->SetSize(24, 180);
    b->macroOnClick = ParseMacroText(QStringLiteral("Show Bar"));
    return b;
}

std::unique_ptr<TXQObjBase> MakeAnimation()
{
    auto a = std::make_unique<TXQObjAnimation>();
    a->SetAffectObjName(QStringLiteral("Bar"));
    a->SetPropertyName(QStringLiteral("Opacity"));
    // Only the first pair names its type; the braces after it take that type from it.
    for (const auto& [key, value] : {std::pair{"Duration", "24"}, {"Loop", "1"}, {"AniType", "2"},
                                     {"Interpolation", "9"}, {"Start", "-5.25"}, {"Stop", "80"}}) {
        a->SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
    }
    // Two macros of different sorts are set, a custom one and the standard OnEnd. The test of
    // event 101 counts on both being in the record.
    a->macroOnProcess = ParseMacroText(QStringLiteral("Log $Percent"));
    a->macroOnEnd = ParseMacroText(QStringLiteral("Hide Bar"));
    return a;
}

const TKindCase Kinds[] = {
    {"TXQObjMarker", 28, false, MakeMarker},
    {"TXQObjTimer", 37, false, MakeTimer},
    {"TXQObjTrackBar", 44, true, MakeTrackBar},
    {"TXQObjAnimation", 59, false, MakeAnimation},
};

using MotionRecords = MotionScene;

} // namespace

// The lookup works because the fixture's SetUp registers the kinds before each test. The last
// check ties the table to the objects themselves, so a wrong style in either place shows.
TEST_F(MotionRecords, EveryKindIsRegisteredUnderItsTypeByte)
{
    for (const TKindCase& k : Kinds) {
        const TSceneObjectKind* kind = FindSceneObjectKind(k.Style);
        ASSERT_NE(kind, nullptr) << k.ClassName;
        EXPECT_STREQ(kind->ClassName, k.ClassName);
        EXPECT_EQ(kind->ReceivesPicture, k.ReceivesPicture) << k.ClassName;
        EXPECT_EQ(k.Make()->Style(), k.Style);
    }
}

TEST_F(MotionRecords, SceneFilesRoundTripByteForByte)
{
    for (const TKindCase& k : Kinds) {
        SCOPED_TRACE(k.ClassName);
        // A scene of its own, so the file holds just this one object and the count after loading
        // must be 1.
        TXQScene s;
        s.SetDibAttr(640, 480);
        std::unique_ptr<TXQObjBase> made = k.Make();
        made->SetObjName(QStringLiteral("Thing"));
        // 12.5 has an exact float form, which allows the plain equality check after loading.
        made->SetPosition(12.5f, 40);
        s.AddObject(std::move(made));
        const QByteArray first = SceneBytes(s);

        TXQScene back;
        ASSERT_TRUE(LoadScene(back, first));
        ASSERT_EQ(back.ObjectCount(), 1);
        TXQObjBase* read = back.GetObject(0);
        EXPECT_EQ(read->Style(), k.Style);
        EXPECT_EQ(read->ObjName(), QStringLiteral("Thing"));
        EXPECT_EQ(read->XPos(), 12.5f);
        // Equal scene bytes cover what the scene stores around the object too; the record check
        // below narrows a failure down to the object.
        EXPECT_EQ(SceneBytes(back), first);
        EXPECT_EQ(RecordOf(*read), RecordOf(*s.GetObject(0)));
    }
}

TEST_F(MotionRecords, TheAnimationsCustomMacroTravelsAsEvent101)
{
    std::unique_ptr<TXQObjBase> a = MakeAnimation();
    // The record is taken before the object moves into the scene further down.
    const QByteArray bytes = RecordOf(*a);
    TByteReader r(bytes);
    // No picture was assigned, so the index is -1.
    EXPECT_EQ(r.Get<int16_t>(), -1);
    EXPECT_EQ(r.Get<uint8_t>(), 59);
    ASSERT_EQ(r.Get<uint16_t>(), 2) << "OnEnd and OnProcess";
    // Event 3 is the standard OnEnd. It comes before the custom macro although MakeAnimation sets
    // OnProcess first.
    EXPECT_EQ(r.Get<uint8_t>(), 3);
    ASSERT_TRUE(r.Skip(r.Get<uint16_t>()));
    EXPECT_EQ(r.Get<uint8_t>(), 101);

    TXQScene back;
    TXQScene s;
    s.AddObject(std::move(a));
    ASSERT_TRUE(LoadScene(back, SceneBytes(s)));
    auto* read = dynamic_cast<TXQObjAnimation*>(back.GetObject(0));
    ASSERT_NE(read, nullptr);
    // Loading must put event 101 back into the animation's own macro field, not merely keep its
    // bytes.
    ASSERT_NE(read->macroOnProcess, nullptr);
    EXPECT_EQ(read->macroOnProcess->Decode(0), QStringLiteral("Log $Percent"));
}

// The kinds pile up in one scene, so the copy's place is checked relative to its source and not as
// a fixed index.
TEST_F(MotionRecords, NewFromCopiesEveryKindWithItsSettings)
{
    for (const TKindCase& k : Kinds) {
        SCOPED_TRACE(k.ClassName);
        TXQObjBase* src = Place(k.Make(), "Thing");
        TXQObjBase* copy = Scene.NewFrom(src);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Style(), k.Style);
        EXPECT_EQ(copy->ObjName(), QStringLiteral("Thing_copy"));
        EXPECT_EQ(Scene.ObjectList()->IndexOf(copy), Scene.ObjectList()->IndexOf(src) + 1) << "just above";
        // The name is part of the record, so the copy takes the source's name before the two are
        // compared. This also leaves no "Thing_copy" behind for the next pass to meet.
        copy->SetObjName(src->ObjName());
        EXPECT_EQ(RecordOf(*copy), RecordOf(*src)) << "the same record but for the name";
    }
}
