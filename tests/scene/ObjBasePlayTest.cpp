// Scene object play cycle: start of play, drawing the picture area, walking a path in a scrolled
// scene, taking a path mover's path, and the list of property animations.
#include "scene/ObjBase.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Animator.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

// Gives the tests two ways in: Step runs a single PathStep on demand, and Angle keeps the last
// value that arrived under property number 125.
class TTestObj : public TXQObjBase {
public:
    TTestObj() { FStyle = 12; }
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override
    {
        // The tests see the rotation of a path only through this number, so it is recorded before
        // the call goes on to the base. Angle starts at -1, which none of the expected headings
        // equals, so a missing SetValue call shows up.
        if (pn == 125) Angle = float(IValue);
        TXQObjBase::SetValue(pn, IValue, SValue, ObjValue);
    }
    void Step() { PathStep(); }
    float Angle = -1;
};

// Owns an editable path, as the path mover does.
class TMover : public TXQObjBase, public IPathItemsSource {
public:
    const TPathItemList* PathItems() const override { return &Points; }
    TPathItemList Points;
};

TTestObj* AddTo(TXQScene& Scene, const char* Name)
{
    auto* obj = new TTestObj;
    obj->SetObjName(QString::fromUtf8(Name));
    Scene.AddObject(obj);
    obj->SetParent(&Scene);
    return obj;
}

} // namespace

TEST(ObjBasePlay, BeforePlayPreparesTheObject)
{
    TXQScene scene;
    TTestObj* wall = AddTo(scene, "Wall");
    TTestObj* obj = AddTo(scene, "Obj");
    // The name is written in capitals while the object is called "Wall", so the check after
    // BeforePlay also needs the lookup to ignore case.
    obj->SetPropText(QStringLiteral("CollideObj"), QStringLiteral("WALL"));
    obj->SetPosition(7, 8);
    obj->macroOnClick = ParseMacroText(QStringLiteral("Show Obj"), false);
    // The third field switches the animation on, the next two are the start and end values, and
    // the seventh is the duration. Opacity thus runs from 0 to 100 in 10 steps.
    obj->AddAnimationFromText(QStringLiteral("A;Opacity;1;0;100;0;10;"));
    obj->BeforePlay();
    EXPECT_EQ(obj->CollideObj(), wall);
    EXPECT_EQ(obj->OrgPos(), QPointF(7, 8));
    EXPECT_EQ(obj->macroOnClick->Parent(), &scene);
    EXPECT_TRUE(obj->GetAnimations(0)->Model()->Running());
    // BeforePlay has applied the start value 0 but has not advanced. The one AutoAnimations call
    // below then adds 100 / 10 = 10.
    EXPECT_EQ(obj->Transparent(), 0);
    obj->AutoAnimations();
    EXPECT_EQ(obj->Transparent(), 10);
}

TEST(ObjBasePlay, DrawShowsThePictureArea)
{
    // A 4 x 2 picture: left half red, right half blue.
    TDibObject dib(true);
    auto* image = new QImage(4, 2, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) image->setPixel(x, y, x < 2 ? 0xFFFF0000u : 0xFF0000FFu);
    dib.AssignBitmap(image, true);

    TTestObj obj;
    obj.SetExternalDib(&dib);
    obj.SetPosition(3, 1);
    obj.SetSize(2, 2);
    // With a 2 x 2 object, an OX of 2 selects picture columns 2 and 3.
    obj.SetPropText(QStringLiteral("OX"), QStringLiteral("2")); // the blue half (the setter clamps to Width - 1)
    TXQDibContext ctx(10, 5);
    ctx.Clear();
    obj.Draw(&ctx);
    const QImage& out = *ctx.Bitmap();
    // At position (3, 1) with size 2 x 2 the object covers x 3 to 4 and y 1 to 2. These two pixels
    // are opposite corners of it; the next two lie just outside its left and right edges.
    EXPECT_EQ(out.pixel(3, 1), 0xFF0000FFu);
    EXPECT_EQ(out.pixel(4, 2), 0xFF0000FFu);
    EXPECT_EQ(qAlpha(out.pixel(2, 1)), 0);
    EXPECT_EQ(qAlpha(out.pixel(5, 1)), 0);

    TXQDibContext empty(10, 5);
    empty.Clear();
    obj.SetWidth(0);
    obj.Draw(&empty);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(qAlpha(empty.Bitmap()->pixel(x, y)), 0) << "width 0 draws nothing";
}

TEST(ObjBasePlay, WalkingAPath)
{
    TXQScene scene;
    TTestObj* obj = AddTo(scene, "Walker");
    obj->macroOnMove = ParseMacroText(QStringLiteral("Show Walker"), false);
    int moved = 0;
    obj->SetOnMoved([&moved](TObject*) { ++moved; });

    // The path has no points yet, so the call must leave PathMoving false instead of starting a
    // walk with nowhere to go.
    obj->StartPathMoving();
    EXPECT_FALSE(obj->PathMoving()) << "an empty path does not start";

    obj->PathObject()->CreateLinear(10, 0, 30, 0, 10); // points 10, 20, 30
    obj->PathObject()->EnableRotating = true;
    obj->StartPathMoving();
    EXPECT_TRUE(obj->PathMoving());
    EXPECT_EQ(obj->XPos(), 10);
    EXPECT_EQ(moved, 1) << "placed on the first point with a move";

    // A marker value, set after the start so that nothing the initial placement did can count. It
    // must survive the steps to 20 and 30 and change only when the walk ends.
    scene.SetEventValue3(-1);
    obj->Step();
    EXPECT_EQ(obj->XPos(), 20);
    // Moving right gives 90, and the downward path in JumpingToAPathPoint gives 180, so headings
    // grow clockwise on the screen.
    EXPECT_EQ(obj->Angle, 90);
    EXPECT_EQ(obj->LocalRect().left(), 20);
    obj->Step();
    EXPECT_EQ(obj->XPos(), 30);
    EXPECT_EQ(scene.EventValue3(), -1) << "no OnMove on the way";
    // The object already stands on the last point, so this step finds no further one. It ends the
    // walk, empties the path and raises OnMove, leaving the position at 30.
    obj->Step();
    EXPECT_FALSE(obj->PathMoving());
    EXPECT_EQ(obj->XPos(), 30);
    EXPECT_EQ(obj->PathObject()->MaxPoint(), 0);
    EXPECT_EQ(scene.EventValue3(), 1) << "the end of the path";
    EXPECT_EQ(moved, 1) << "path steps bypass the move handling";
}

TEST(ObjBasePlay, PathPointsAreContentPositions)
{
    TXQScene scene;
    scene.SetScrollPosition(-100, 0);
    TTestObj* obj = AddTo(scene, "Walker");
    obj->PathObject()->CreateLinear(200, 5, 220, 5, 10);
    obj->StartPathMoving();
    // The object's position is the path point plus the scroll offset: 200 - 100 = 100.
    EXPECT_EQ(obj->XPos(), 100);
    obj->Step();
    EXPECT_EQ(obj->XPos(), 110);
    obj->Step();
    EXPECT_EQ(obj->XPos(), 120);

    TTestObj* locked = AddTo(scene, "Locked");
    // A locked object does not follow the scrolling, so the same path point 200 is used as its
    // position unchanged.
    locked->SetLocked(true);
    locked->PathObject()->CreateLinear(200, 5, 220, 5, 10);
    locked->StartPathMoving();
    EXPECT_EQ(locked->XPos(), 200);

    // An empty path being walked ends where the object stands.
    TTestObj* idle = AddTo(scene, "Idle");
    idle->SetPosition(3, 4);
    // Sets the flag directly, because StartPathMoving refuses an empty path. This is how the test
    // reaches PathStep with no points.
    idle->SetPathMoving(true);
    idle->Step();
    EXPECT_FALSE(idle->PathMoving());
    EXPECT_EQ(idle->XPos(), 3);
    EXPECT_EQ(idle->YPos(), 4);
}

TEST(ObjBasePlay, JumpingToAPathPoint)
{
    TXQScene scene;
    scene.SetScrollPosition(-10, 0);
    TTestObj* obj = AddTo(scene, "Obj");
    int moved = 0;
    obj->SetOnMoved([&moved](TObject*) { ++moved; });
    obj->PathObject()->CreateLinear(0, 0, 0, 40, 10); // 0, 10, 20, 30, 40 down
    obj->PathObject()->EnableRotating = true;

    // An index past the end is clamped to the last of the five points, 4. With the scroll offset
    // its x becomes 0 - 10 = -10.
    obj->SetPathIndex(99);
    EXPECT_EQ(obj->PathObject()->Index(), 4);
    EXPECT_EQ(obj->XPos(), -10);
    EXPECT_EQ(obj->YPos(), 40);
    EXPECT_EQ(obj->Angle, 180);
    EXPECT_EQ(moved, 1) << "a full move";
    obj->SetPathIndex(4);
    EXPECT_EQ(moved, 1) << "the same index: nothing";
    // A negative index is clamped to 0, the first point, instead of being ignored.
    obj->SetPathIndex(-5);
    EXPECT_EQ(obj->YPos(), 0);

    // Stopping also empties the path, which is why the index reads -1 afterwards and the next jump
    // has no effect.
    obj->StopPathMoving();
    obj->SetPathIndex(2);
    EXPECT_EQ(obj->PathObject()->Index(), -1);
    EXPECT_EQ(obj->YPos(), 0) << "an empty path has no point to jump to";
}

TEST(ObjBasePlay, TakingAPathMoversPath)
{
    TXQScene scene;
    scene.SetScrollPosition(-20, 0);
    TTestObj* obj = AddTo(scene, "Obj");
    obj->SetPosition(50, 60);
    TMover mover;
    mover.Points.Add(std::make_unique<TPathItem>(0, 0, 45));
    mover.Points.Add(std::make_unique<TPathItem>(5, 10, 90));
    // A long path of one-pixel steps that is already being walked. The count of 2 after PathFrom
    // shows that the mover's points replace it and are not appended.
    obj->PathObject()->CreateLinear(0, 0, 100, 0, 1);
    obj->SetPathMoving(true);

    obj->PathFrom(&mover, true);
    EXPECT_FALSE(obj->PathMoving()) << "taking a path stops the walk and does not start one";
    ASSERT_EQ(obj->PathObject()->MaxPoint(), 2);
    // The content position takes the scroll back out: 50 + 20 = 70. The whole path is shifted so
    // that its first point lands there, and the second keeps its offset of (5, 10), giving (75,
    // 70).
    EXPECT_EQ(obj->PathObject()->GetPoint(0), QPointF(70, 60)) << "first point on the content position";
    EXPECT_EQ(obj->PathObject()->GetPoint(1), QPointF(75, 70));
    EXPECT_EQ(obj->PathObject()->GetAngle(1), 90);
    EXPECT_TRUE(obj->PathObject()->EnableRotating);
    EXPECT_EQ(obj->PathObject()->Index(), 0);

    TTestObj notAMover;
    obj->PathFrom(&notAMover, false);
    obj->PathFrom(nullptr, false);
    EXPECT_EQ(obj->PathObject()->MaxPoint(), 2) << "other objects have no path to give";
}

TEST(ObjBasePlay, AnimationList)
{
    TXQScene scene;
    TTestObj* obj = AddTo(scene, "Obj");
    EXPECT_EQ(obj->GetAnimationValue(QStringLiteral("A"), QStringLiteral("Loop")), -1);
    EXPECT_FALSE(obj->SetAnimationValue(QString(), QStringLiteral("Loop"), 1)) << "no animations";

    TXQAnimator* a = obj->AddAnimation();
    EXPECT_EQ(a->AnimationName(), QStringLiteral("Nonamed"));
    // The lookup ignores case, and the text replaces the name as well, so this entry is found as
    // "Grow" from here on.
    EXPECT_TRUE(obj->ResetAnimationFromText(QStringLiteral("nonamed"), QStringLiteral("Grow;Width;0;0;50;0;10;")));
    EXPECT_FALSE(obj->ResetAnimationFromText(QStringLiteral("Missing"), QStringLiteral("X;;")));
    EXPECT_TRUE(obj->AddAnimationFromText(QStringLiteral("Fade;Opacity;0;100;0;0;5;")));
    // Names need not be unique, even when they differ only in case. A lookup by name then returns
    // the earlier entry, at index 0.
    EXPECT_TRUE(obj->AddAnimationFromText(QStringLiteral("grow;Height;0;0;10;0;5;")));
    ASSERT_EQ(obj->AnimationsCount(), 3);
    EXPECT_EQ(obj->AnimationOfName(QStringLiteral("GROW")), obj->GetAnimations(0)) << "the first of that name";
    EXPECT_EQ(obj->GetAnimations(3), nullptr);
    EXPECT_EQ(obj->GetAnimations(-1), nullptr);

    EXPECT_EQ(obj->GetAnimationValue(QString(), QStringLiteral("Duration")), -1) << "the empty name reads nothing";
    EXPECT_EQ(obj->GetAnimationValue(QStringLiteral("Fade"), QStringLiteral("Duration")), 5);
    EXPECT_EQ(obj->GetAnimationValue(QStringLiteral("Fade"), QStringLiteral("Nope")), -1);
    // The empty name means every animation when writing, unlike reading, where it yields -1.
    // Fade's duration therefore changes from 5 to 20 too.
    EXPECT_TRUE(obj->SetAnimationValue(QString(), QStringLiteral("Duration"), 20));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(obj->GetAnimations(i)->Model()->Duration(), 20u) << i;
    EXPECT_TRUE(obj->SetAnimationValue(QStringLiteral("fade"), QStringLiteral("Loop"), 1));
    EXPECT_FALSE(obj->SetAnimationValue(QStringLiteral("Missing"), QStringLiteral("Loop"), 1));
    // Addressing all animations still fails if none of them knows the property.
    EXPECT_FALSE(obj->SetAnimationValue(QString(), QStringLiteral("Nope"), 1));

    // An unknown name must switch nothing, and must not be treated like the empty name, which
    // addresses the whole list.
    obj->TurnAnimation(QStringLiteral("Nobody"), true);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(obj->GetAnimations(i)->Active()) << i;
    obj->TurnAnimation(QStringLiteral("Fade"), true);
    EXPECT_TRUE(obj->GetAnimations(1)->Active());
    EXPECT_FALSE(obj->GetAnimations(0)->Active());
    obj->TurnAnimation(QString(), true);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(obj->GetAnimations(i)->Active()) << i;
    obj->TurnAnimation(QString(), false);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(obj->GetAnimations(i)->Active()) << i;

    // The 0 after Opacity is the active flag, off again after the last TurnAnimation, and 20 is
    // the duration written through the empty name. The carriage returns on both sides make the
    // match cover a whole line of the property text.
    EXPECT_TRUE(obj->GetPropText().contains(QStringLiteral("\rAnimation:Fade;Opacity;0;100.00;0.00;0;20;0;1;0;0;\r")));
    // Removing the middle entry moves "grow" from index 2 to 1. Index 7 is out of range and is
    // ignored.
    obj->RemoveAnimation(1);
    obj->RemoveAnimation(7);
    ASSERT_EQ(obj->AnimationsCount(), 2);
    EXPECT_EQ(obj->GetAnimations(1)->AnimationName(), QStringLiteral("grow"));
    obj->ClearAnimations();
    EXPECT_EQ(obj->AnimationsCount(), 0);
}

namespace {

// A kind that walks its path in its per-frame step, as the moving kinds do.
class TWalker : public TTestObj {
public:
    void Action(TXQDibContext* /*ADib*/) override
    {
        ++Actions;
        // Without this check, the frames after the walk would keep stepping a path that its end
        // has already emptied.
        if (FPathMoving) PathStep();
    }
    int Actions = 0;
};

// The object part of one logic step: every visible object acts, and an active one then runs its
// animations.
void Frame(TXQScene& Scene)
{
    for (TXQObjBase* obj : *Scene.ObjectList()) {
        if (!obj->Visible()) continue;
        // The null context is acceptable here because TWalker, the only kind run through Frame,
        // never uses it.
        obj->Action(nullptr);
        if (obj->Active()) obj->AutoAnimations();
    }
}

} // namespace

TEST(ObjBasePlay, FrameByFrame)
{
    TXQScene scene;
    auto* walker = new TWalker;
    walker->SetObjName(QStringLiteral("Walker"));
    scene.AddObject(walker);
    walker->SetParent(&scene);
    walker->PathObject()->CreateLinear(0, 0, 30, 0, 10); // 0, 10, 20, 30
    walker->AddAnimationFromText(QStringLiteral("Fade;Opacity;1;0;100;0;5;"));
    walker->macroOnMove = ParseMacroText(QStringLiteral("Show Walker"), false);

    walker->BeforePlay();
    // Places the walker on point 0 before any frame runs, so the first frame already moves it to
    // 10.
    walker->StartPathMoving();
    EXPECT_EQ(walker->XPos(), 0);
    EXPECT_EQ(walker->Transparent(), 0);

    struct TStep {
        float x;
        int opacity;
        bool walking;
    };
    // One path point and one fifth of the fade per frame; the walk ends on the frame after it reached
    // the last point.
    const TStep steps[] = {{10, 20, true},   {20, 40, true},   {30, 60, true},
                           {30, 80, false},  {30, 100, false}, {30, 100, false}};
    scene.SetEventValue3(-1);
    // The walk and the fade run independently. In frame 4 PathStep finds no point after 30 and
    // ends the walk, while opacity goes on to 4 / 5 of 100 = 80. Frame 6 shows that both stay at
    // their end values.
    for (size_t i = 0; i < std::size(steps); ++i) {
        Frame(scene);
        EXPECT_EQ(walker->XPos(), steps[i].x) << "frame " << i + 1;
        EXPECT_EQ(walker->Transparent(), steps[i].opacity) << "frame " << i + 1;
        EXPECT_EQ(walker->PathMoving(), steps[i].walking) << "frame " << i + 1;
        EXPECT_EQ(scene.EventValue3(), i < 3 ? -1 : 1) << "OnMove only at the end of the path, frame " << i + 1;
    }
    // Action is still called in the frames after the walk has ended, since it depends on
    // visibility and not on PathMoving.
    EXPECT_EQ(walker->Actions, 6);
}

TEST(ObjBasePlay, TheStartPositionIsTakenOnceTheAnimationsHaveStarted)
{
    TXQScene scene;
    TTestObj* obj = AddTo(scene, "Obj");
    obj->SetPosition(7, 8);
    obj->AddAnimationFromText(QStringLiteral("Slide;XPos;1;50;100;0;5;"));
    obj->AddAnimationFromText(QStringLiteral("Idle;YPos;0;90;100;0;5;")); // inactive: leaves Y alone
    obj->BeforePlay();
    EXPECT_EQ(obj->XPos(), 50);
    // The x of 50 is the animation's start value, not the 7 set earlier, so BeforePlay must start
    // the animations before it stores OrgPos. Swapping the two would give (7, 8).
    EXPECT_EQ(obj->OrgPos(), QPointF(50, 8)) << "a drag returns to where play really started";
    obj->AutoAnimations();
    // One step of the slide is (100 - 50) / 5 = 10, which takes x from 50 to 60.
    EXPECT_EQ(obj->XPos(), 60);
    EXPECT_EQ(obj->YPos(), 8);
}
