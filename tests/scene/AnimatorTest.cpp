// Property animations: the eleven-field data text, settings by name, and the binding of the tween
// to a scripting property of an object in a scrolled scene.
#include "scene/Animator.h"

#include "scene/ObjBase.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pimoli;

namespace {

// A scene object that records every write of one property.
class TRecorder : public TXQObjBase {
public:
    // Records the value before the base class applies it, so repeated writes of an unchanged value
    // count too.
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override
    {
        if (pn == Watched) Written.push_back(IValue);
        TXQObjBase::SetValue(pn, IValue, SValue, ObjValue);
    }
    uint16_t Watched = 0;
    std::vector<double> Written;
};

// Runs a started animator to its end, at most Limit frames.
int RunToEnd(TXQAnimator& A, int Limit = 1000)
{
    // An animator that is not active gives 0 frames; one that never ends gives Limit, so a test
    // expecting 5 frames fails instead of hanging.
    int frames = 0;
    while (A.Active() && frames < Limit) {
        A.Action();
        ++frames;
    }
    return frames;
}

} // namespace

TEST(Animator, DefaultsAndDataTextOfANewAnimator)
{
    TXQAnimator a(nullptr);
    EXPECT_EQ(a.AnimationName(), QStringLiteral("Nonamed"));
    EXPECT_FALSE(a.Active());
    // -1 means no property has been bound yet; a name that is looked up and not found gives 0
    // instead.
    EXPECT_EQ(a.PropertyId(), -1);
    EXPECT_EQ(a.GetDataString(), QStringLiteral("Nonamed;;0;0.00;0.00;0;10;0;0;0;0;"));

    // Reading replaces the default name even when the text has no fields.
    auto b = TXQAnimator::CreateFromDataText(nullptr, QString());
    EXPECT_EQ(b->AnimationName(), QString());
}

TEST(Animator, DataTextRoundTrips)
{
    const char* texts[] = {
        "Jump;YPos;1;300.00;200.00;0;12;1;1;1;10;",
        "Fade;Opacity;0;100.00;0.00;1;5;0;1;2;5;",
        "Spin;Angle;1;-360.00;720.50;0;250;1;0;0;8;",
        ";;0;0.00;0.00;0;10;0;0;0;0;",
    };
    for (const char* text : texts) {
        auto a = TXQAnimator::CreateFromDataText(nullptr, QString::fromUtf8(text));
        EXPECT_EQ(a->GetDataString(), QString::fromUtf8(text));
        // The third field sets the active flag only. The tween itself starts in BeforePlay or
        // SetActive(true), so a text with 1 there is still not running.
        EXPECT_FALSE(a->Model()->Running()) << "reading never starts: " << text;
    }
}

TEST(Animator, ReadingTheDataText)
{
    struct Case {
        const char* text;
        const char* written; // the data text after reading
    };
    // Unreadable and too small durations differ: "abc" leaves the default 10, while 3 and -4 are
    // raised to 5. Fields after the eleventh are ignored.
    const Case cases[] = {
        {"A;XPos;", "A;XPos;0;0.00;0.00;0;10;0;0;0;0;"},      // the rest keeps its defaults
        {"A;XPos;;", "A;XPos;1;0.00;0.00;0;10;0;0;0;0;"},     // an empty Boolean reads as true
        {"A;B;0;1,5;2,25;", "A;B;0;1.50;2.25;0;10;0;0;0;0;"}, // decimal commas
        {"A;B;0;x;y;0;3;", "A;B;0;0.00;0.00;0;5;0;0;0;0;"},   // duration raised to 5
        {"A;B;0;0;0;0;abc;", "A;B;0;0.00;0.00;0;10;0;0;0;0;"},
        {"A;B;0;0;0;0;-4;", "A;B;0;0.00;0.00;0;5;0;0;0;0;"},  // no negative frame count
        {"A;B;0;0;0;0;10;0;0;5;20;", "A;B;0;0.00;0.00;0;10;0;0;0;0;"}, // indexes out of range
        {"A;B;0;0;0;0;10;0;0;z;q;", "A;B;0;0.00;0.00;0;10;0;0;0;0;"},
        {"A;B;1;1;2;1;7;1;1;2;3;extra;more;", "A;B;1;1.00;2.00;1;7;1;1;2;3;"},
        {"No;Sep", "No;Sep;0;0.00;0.00;0;10;0;0;0;0;"}, // a last field without ";" counts
    };
    for (const Case& c : cases) {
        // A new animator for each case, so fields absent from the text show the defaults and not
        // an earlier case's values.
        TXQAnimator a(nullptr);
        a.SetDataString(QString::fromUtf8(c.text));
        EXPECT_EQ(a.GetDataString(), QString::fromUtf8(c.written)) << c.text;
    }
}

TEST(Animator, SettingsByName)
{
    // One animator serves all the cases, so their order matters: Type 7 is refused and reads back
    // the 2 set just before it.
    TXQAnimator a(nullptr);
    struct Case {
        const char* name;
        float set;
        bool known;
        float read;
    };
    // A known name returns true even when its value is adjusted or ignored. Names are matched
    // without regard to case. An unknown one returns false and reads as -1, and "Active" is among
    // these, so this route cannot start an animation.
    const Case cases[] = {
        {"Start", 12.5f, true, 12.5f},     {"stop", -3, true, -3},
        {"StartFromCurrent", 2, true, 1},  {"Duration", 12.5f, true, 12}, // halves to even
        {"Duration", 2, true, 5},          {"Duration", -9, true, 5},
        {"AUTOREVERSE", 1, true, 1},       {"Loop", 0, true, 0},
        {"Type", 2, true, 2},              {"Type", 7, true, 2}, // out of range: unchanged
        {"Interpolation", 9.6f, true, 10}, {"Active", 1, false, -1},
        {"Inverse", 1, false, -1},         {"", 1, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.SetValueString(QString::fromUtf8(c.name), c.set), c.known) << c.name;
        EXPECT_FLOAT_EQ(a.GetValueString(QString::fromUtf8(c.name)), c.read) << c.name;
    }
    EXPECT_FALSE(a.Active());
}

TEST(Animator, PositionAnimationWorksInContentPositions)
{
    TXQScene scene;
    // With the content scrolled by -40, content position 0 is XPos -40 and content position 100 is
    // XPos 60.
    scene.SetScrollPosition(-40, 0);
    auto* obj = new TRecorder;
    // 5 is the id that XPos binds to, as checked below.
    obj->Watched = 5;
    scene.AddObject(obj);
    obj->SetParent(&scene);

    auto* a = obj->AddAnimation();
    a->SetDataString(QStringLiteral("Move;XPos;1;0;100;0;5;0;0;0;0;"));
    // BeforePlay starts the animator because its text has the active field set to 1.
    a->BeforePlay();
    ASSERT_TRUE(a->Active());
    EXPECT_EQ(a->PropertyId(), 5);
    EXPECT_FLOAT_EQ(obj->XPos(), -40) << "the start value lands at once";
    EXPECT_EQ(RunToEnd(*a), 5);
    EXPECT_FLOAT_EQ(obj->XPos(), 60);
    // Six writes for five frames: the start value is written on starting, then each frame adds 100
    // / 5 = 20.
    const std::vector<double> want{-40, -20, 0, 20, 40, 60};
    ASSERT_EQ(obj->Written.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(obj->Written[i], want[i], 1e-4) << i;

    // Locked objects take no scroll offset.
    obj->SetLocked(true);
    obj->Written.clear();
    a->BeforePlay(); // inactive now: nothing starts
    EXPECT_TRUE(obj->Written.empty());
    // SetActive(true) starts a finished animator over from its start value. The locked object now
    // gets 0 to 100 as they stand, without the -40.
    a->SetActive(true);
    RunToEnd(*a);
    EXPECT_EQ(obj->Written.front(), 0);
    EXPECT_EQ(obj->Written.back(), 100);
}

TEST(Animator, StartFromCurrentReadsTheContentPosition)
{
    TXQScene scene;
    scene.SetScrollPosition(-40, -10);
    auto* obj = new TRecorder;
    obj->Watched = 6;
    scene.AddObject(obj);
    obj->SetParent(&scene);
    // Taking the scroll offset away gives the content position: 70 + 40 = 110 and 30 + 10 = 40.
    // These replace the start values of 0 in the texts.
    obj->SetPosition(70, 30);

    auto* ax = obj->AddAnimation();
    ax->SetDataString(QStringLiteral("X;XPos;0;0;200;1;10;"));
    auto* ay = obj->AddAnimation();
    ay->SetDataString(QStringLiteral("Y;YPos;0;0;0;1;10;"));
    ax->SetActive(true);
    EXPECT_FLOAT_EQ(ax->Model()->StartValue(), 110);
    // Starting writes 110 - 40 = 70, so the object does not jump.
    EXPECT_FLOAT_EQ(obj->XPos(), 70);
    ay->SetActive(true);
    EXPECT_FLOAT_EQ(ay->Model()->StartValue(), 40);
    // Only YPos is watched here, so the first record comes from the second animator: 40 - 10 = 30.
    EXPECT_EQ(obj->Written.front(), 30);
}

TEST(Animator, SwitchingOnAndOff)
{
    TXQScene scene;
    auto* obj = new TRecorder;
    obj->Watched = 14;
    scene.AddObject(obj);
    obj->SetParent(&scene);

    auto* a = obj->AddAnimation();
    a->SetDataString(QStringLiteral("Fade;Opacity;0;0;100;0;10;"));
    a->SetActive(true);
    EXPECT_TRUE(a->Model()->Running());
    for (int i = 0; i < 3; ++i) a->Action();
    // Three of ten frames from 0 to 100 give 30.
    EXPECT_EQ(obj->Transparent(), 30);
    a->SetActive(false);
    EXPECT_FALSE(a->Model()->Running());
    EXPECT_EQ(obj->Transparent(), 30) << "stopped where it was";
    const size_t writes = obj->Written.size();
    // An Action on a stopped animator must not write, not even the same value again.
    a->Action();
    EXPECT_EQ(obj->Written.size(), writes);

    // Design mode makes no difference: an owner in a scene is all switching on needs.
    scene.Designing = true;
    a->SetActive(true);
    EXPECT_TRUE(a->Active());
    EXPECT_TRUE(a->Model()->Running());
}

TEST(Animator, AnimatorsThatCannotRunSwitchThemselvesOff)
{
    TXQScene scene;
    auto* obj = new TRecorder;
    scene.AddObject(obj);
    obj->SetParent(&scene);

    auto* unnamed = obj->AddAnimation();
    unnamed->SetDataString(QStringLiteral("A;;1;0;1;0;5;"));
    // The text asks for an active animator, but without a property name there is nothing to bind,
    // so BeforePlay clears the flag.
    unnamed->BeforePlay();
    EXPECT_FALSE(unnamed->Active());

    // This one names a property but has no owner to apply it to.
    auto orphan = TXQAnimator::CreateFromDataText(nullptr, QStringLiteral("B;XPos;1;0;1;0;5;"));
    orphan->BeforePlay();
    EXPECT_FALSE(orphan->Active());

    // A name outside the table binds to 0: it runs to its end and changes nothing.
    auto* unknown = obj->AddAnimation();
    unknown->SetDataString(QStringLiteral("C;NoSuchProperty;1;0;50;0;5;"));
    unknown->BeforePlay();
    EXPECT_TRUE(unknown->Active());
    EXPECT_EQ(unknown->PropertyId(), 0);
    // Binding to 0 does not shorten the run: all 5 frames are counted before it switches off.
    EXPECT_EQ(RunToEnd(*unknown), 5);
    EXPECT_FALSE(unknown->Active());
    EXPECT_FLOAT_EQ(obj->XPos(), 0);
}
