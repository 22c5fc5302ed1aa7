// The scene exercise object base, through a small test kind hosting the test cell model: pointer
// routing (tap, drag, swipe, wheel) through the scene, the linked scroll bar, status commands,
// property text and script properties, visibility, drawing and copies.
#include "../../objects/motion/MotionTestUtil.h"
#include "../../objects/motion/SpriteFixture.h"
#include "../models/TestCellModel.h"
#include "exercises/objects/Exercises.h"
#include "objects/widgets/Scrollbar.h"

#include "canvas/DibCanvas.h"
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace pimoli::test {
namespace {

// Tests here drive the exercise object much as a user or a script would: the fixture puts it into
// a scene, Play() starts the scene, and taps, drags and swipes go in through the scene's mouse
// calls. The object turns scene points into its own and hands them to its model, whose origin,
// cells, paint count and scroll range the tests then read back. The style number ties the test
// class to the scene's kind registry, so it must be registered before a record of it can be read.
// Tests without the fixture use an object on the stack, with no scene.
constexpr uint8_t TestExerciseStyle = 231;

// The model's background, opaque red, at a pixel.
::testing::AssertionResult RedAt(const QImage& Img, int X, int Y)
{
    // Stored pixels carry colour multiplied by alpha, so this is undone before comparing. The
    // limits leave room for rounding when the picture is scaled or turned: alpha 251, red 246,
    // green 9 still counts as red.
    const QRgb c = qUnpremultiply(Img.pixel(X, Y));
    if (qAlpha(c) > 250 && qRed(c) > 245 && qGreen(c) < 10 && qBlue(c) < 10) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << X << "," << Y << " is " << std::hex << c;
}

// The base with a model: three answer cells (sun, moon, star) on a red background.
class TXQObjTestExercise : public TXQObjExercise {
public:
    // The model is made from this constructor because a virtual call made while the base is still
    // being constructed would not reach the CreateModel override below.
    TXQObjTestExercise()
    {
        FStyle = TestExerciseStyle;
        InitModel();
    }
    std::unique_ptr<TExerciseModel> CreateModel() override
    {
        auto m = std::make_unique<TTestCellModel>(QRectF(0, 0, FWidth, FHeight),
                                                  std::vector<QString>{"sun", "moon", "star"});
        m->SetFill({TBrushKind::Solid, 0xFFFF0000, 1});
        return m;
    }
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TXQObjTestExercise>(); }
    // The point is noted first, in object coordinates, so an empty Taps proves that the scene or
    // the object turned the press away before it got here.
    void TapAt(float X, float Y) override
    {
        Taps.emplace_back(X, Y);
        TXQObjExercise::TapAt(X, Y);
        TestModel()->Tap(X, Y);
    }
    void ModelOriginChanged() override { ++OriginChanges; }
    // The cast holds because CreateModel above makes no other model type.
    TTestCellModel* TestModel() const { return static_cast<TTestCellModel*>(Model()); }
    // The model's content grows to Extra units more than the object's height.
    void SetContent(int Extra)
    {
        // Extra becomes the scroll range: an object 100 high with Extra 120 has content 220 high
        // and can scroll by 120. It is worked out from the current height, so set the size first.
        TestModel()->ContentHeight = Height() + Extra;
        TestModel()->UpdateScrollbar();
    }

    std::vector<QPointF> Taps;
    int OriginChanges = 0;
};

// Adds the test kind to the sprite scene, together with helpers that build objects and play whole
// gestures.
class ExerciseScene : public SpriteScene {
protected:
    void SetUp() override
    {
        SpriteScene::SetUp();
        RegisterSceneObjectKind(TestExerciseStyle, SceneObjectKindOf<TXQObjTestExercise>("TXQObjTestExercise", false));
    }
    // The kind is registered through a free function and not on Scene, so it is taken out again
    // after each test.
    void TearDown() override { UnregisterSceneObjectKind(TestExerciseStyle); }

    // Places an object that is already in the scene but does not start it; tests call Play()
    // themselves, since some check what happens before that.
    TXQObjTestExercise* Exercise(float X, float Y, int W = 200, int H = 100)
    {
        auto* e = new TXQObjTestExercise;
        e->SetObjName("Ex");
        e->SetParent(&Scene);
        Scene.AddObject(e);
        e->SetPosition(X, Y);
        e->SetSize(W, H);
        return e;
    }
    // The name is what an exercise later looks the bar up by. Orient is 1 for a vertical bar and 0
    // for a horizontal one.
    TXQObjScrollbar* Bar(const char* Name, int Orient)
    {
        auto* b = new TXQObjScrollbar;
        b->SetObjName(QString::fromUtf8(Name));
        b->SetParent(&Scene);
        Scene.AddObject(b);
        b->SetOrientation(Orient);
        return b;
    }
    // The tap is recognised on release, from the JustTapped flag; the helper sets it because no
    // real gesture detector runs here.
    void Tap(float X, float Y)
    {
        TMouseGestureInfo info;
        info.JustTapped = true;
        Scene.MouseDown(X, Y);
        Scene.MouseUp(X, Y, &info);
    }
    // Moves in two halves, so panning has to add up over several moves: a Dy of 30 from y 50
    // passes 65 and ends at 80. The gesture info keeps its defaults, so the release asks for
    // neither a tap nor a swipe.
    void Drag(float X, float Y, float Dx, float Dy)
    {
        Scene.MouseDown(X, Y);
        Scene.MouseMove(X + Dx / 2, Y + Dy / 2);
        Scene.MouseMove(X + Dx, Y + Dy);
        TMouseGestureInfo info;
        Scene.MouseUp(X + Dx, Y + Dy, &info);
    }
    // Press and release share one point, so any scrolling comes from the velocity alone. A
    // negative VelocityY moves the origin down the content, a positive one back towards 0.
    void Swipe(float X, float Y, float VelocityY)
    {
        TMouseGestureInfo info;
        info.SwipingY = true;
        info.VelocityY = VelocityY;
        Scene.MouseDown(X, Y);
        Scene.MouseUp(X, Y, &info);
    }
};

// The object stands at (100, 50), so the scene point (130, 70) must arrive as (30, 20). The tap
// also gives the object focus and makes the cell under it active.
TEST_F(ExerciseScene, TapsReachTheModelAtObjectPoints)
{
    TXQObjTestExercise* e = Exercise(100, 50);
    Play();
    Tap(130, 70); // inside cell 0 (10, 10, 100, 24)
    ASSERT_EQ(e->Taps.size(), 1u);
    EXPECT_EQ(e->Taps[0], QPointF(30, 20));
    EXPECT_EQ(e->TestModel()->Children().ActiveItem(), e->TestModel()->Children().GetItems(0));
    EXPECT_EQ(Scene.FocusedObj(), e);
    EXPECT_EQ(Scene.CaptureMouseObj(), nullptr); // released after the press
    Tap(20, 20); // outside the object
    EXPECT_EQ(e->Taps.size(), 1u);
    // The wheel is turned over the object, yet the scene reports it as not handled; no extra
    // content has been set here.
    EXPECT_FALSE(Scene.MouseWheel(120, 150, 80));
}

TEST_F(ExerciseScene, RotatedObjectMapsPointsAndRejectsBoxCorners)
{
    TXQObjTestExercise* e = Exercise(100, 100, 100, 100);
    e->SetAngle(45);
    Play();
    // LocalRect is in scene coordinates. A square of side 100 turned by 45 degrees needs a box
    // about 141.4 wide, which leaves empty corners that must not take taps.
    const QRectF bounds = e->LocalRect();
    EXPECT_GT(bounds.width(), 140); // the bounding box of the turned square
    Tap(float(bounds.left()) + 3, float(bounds.top()) + 3); // in the box, outside the picture
    EXPECT_TRUE(e->Taps.empty());
    Tap(150, 150); // the centre stays the centre
    ASSERT_EQ(e->Taps.size(), 1u);
    EXPECT_NEAR(e->Taps[0].x(), 50, 1e-3);
    EXPECT_NEAR(e->Taps[0].y(), 50, 1e-3);
    // LocalPoint and AbsolutePoint undo each other, with and without a shear.
    for (bool skew : {false, true}) {
        e->SetSkew(skew);
        e->SetSkewDistance(20);
        // Both calls take points with the object's position (100, 100) added and return them
        // without it. That is why 100 is added again before the way back, and why the result is
        // compared with (80, 30).
        const QPointF shown = e->LocalPoint(100 + 80, 100 + 30);
        const QPointF back = e->AbsolutePoint(float(shown.x() + 100), float(shown.y() + 100));
        EXPECT_NEAR(back.x(), 80, 1e-3) << skew;
        EXPECT_NEAR(back.y(), 30, 1e-3) << skew;
    }
}

// Without a scroll range a drag must neither move the origin nor report a change.
TEST_F(ExerciseScene, DragPansOnlyWithScrollRange)
{
    TXQObjTestExercise* e = Exercise(0, 0);
    Play();
    Drag(50, 50, 0, 30);
    EXPECT_EQ(e->Origin(), QPointF(0, 0));
    EXPECT_EQ(e->OriginChanges, 0);
    e->SetContent(120);
    EXPECT_EQ(e->MaxScrolling(), 120);
    e->SetOrigin(QPointF(0, 60));
    Drag(50, 50, 0, 30); // down: the content follows the finger
    EXPECT_EQ(e->Origin(), QPointF(0, 30));
    // From 30 this would reach 230, but the range ends at 120.
    Drag(50, 20, 0, -200); // up, clamped by the model
    EXPECT_EQ(e->Origin(), QPointF(0, 120));
    // The range is still there, so only this switch can keep the next drag from moving the origin.
    e->SetEnablePanning(false);
    Drag(50, 50, 0, 30);
    EXPECT_EQ(e->Origin(), QPointF(0, 120));
    EXPECT_GT(e->OriginChanges, 0);
}

TEST_F(ExerciseScene, SwipeRunsOnTheFrameClockUntilItFades)
{
    TXQObjTestExercise* e = Exercise(0, 0);
    // Far more than the swipe can cover, so it ends by fading and not by reaching the end of the
    // content.
    e->SetContent(1000);
    Play();
    Swipe(50, 50, -300);
    EXPECT_TRUE(e->Swiping());
    EXPECT_EQ(e->SwipeOrientation(), 2);
    // A speed of 300 gives a first step of 3 units per frame; each later step is 0.2 shorter.
    EXPECT_DOUBLE_EQ(e->SwipeDistance(), 3);
    Step();
    EXPECT_DOUBLE_EQ(e->Origin().y(), 3);
    int frames = 1;
    // The limit of 100 frames lets a swipe that never fades fail the test instead of hanging it.
    while (e->Swiping() && frames < 100) {
        Step();
        ++frames;
    }
    // Steps from 3.0 down to 0.2 in fifths make 15 frames, the first of which ran before the loop.
    EXPECT_EQ(frames, 15);
    // 3 + 2.8 + ... + 0.2 = 24, less the late steps the model drops for not reaching the next
    // whole number from where it stands.
    const double end = e->Origin().y();
    EXPECT_GT(end, 22);
    EXPECT_LE(end, 24);
    // One more frame shows that a finished swipe no longer moves the origin.
    Step();
    EXPECT_EQ(e->Origin().y(), end);
}

TEST_F(ExerciseScene, SwipeStopsAtModelEndAndOnPress)
{
    TXQObjTestExercise* e = Exercise(0, 0);
    e->SetContent(5);
    Play();
    Swipe(50, 50, -300);
    Step(3); // 3, then 2.8 clamped to 5, then no change: the model reports its end
    EXPECT_FALSE(e->Swiping());
    EXPECT_EQ(e->Origin(), QPointF(0, 5));
    e->SetContent(1000);
    // A speed of 500 gives a step of 5, so a single frame is enough to go from 5 back to 0.
    Swipe(50, 50, 500); // upwards
    EXPECT_EQ(e->SwipeDirection(), -1);
    Step();
    EXPECT_EQ(e->Origin(), QPointF(0, 0));
    Swipe(50, 50, -800);
    Step();
    // The press alone must stop the swipe, so this is checked before the release. The plain
    // gesture info used afterwards ends the press without starting another one.
    Scene.MouseDown(50, 50);
    EXPECT_FALSE(e->Swiping());
    TMouseGestureInfo none;
    Scene.MouseUp(50, 50, &none);
    // A horizontal swipe runs along X, which this model does not scroll: it ends at once.
    TMouseGestureInfo h;
    // Orientation is 1 for a swipe along X and 2 for one along Y.
    h.SwipingX = true;
    h.VelocityX = -400;
    Scene.MouseDown(50, 50);
    Scene.MouseUp(50, 50, &h);
    EXPECT_EQ(e->SwipeOrientation(), 1);
    Step();
    EXPECT_FALSE(e->Swiping());
}

// Follows one link through its life: found by name, placed and driven, moved to another bar, and
// dropped when that bar is deleted.
TEST_F(ExerciseScene, ScrollBarFollowsModelAndObject)
{
    TXQObjScrollbar* v = Bar("VBar", 1);
    TXQObjScrollbar* h = Bar("HBar", 0);
    TXQObjTestExercise* e = Exercise(40, 30, 200, 100);
    Scene.Designing = true;
    e->SetScrollbarName("vbar"); // not linked in a scene being designed
    EXPECT_EQ(e->Scrollbar(), nullptr);
    Scene.Designing = false;
    Play();
    // The link is made once the scene plays, and the name matches without regard to case: "vbar"
    // finds "VBar".
    ASSERT_EQ(e->Scrollbar(), v);
    EXPECT_EQ(v->RelObject(), e);
    // A vertical bar stands against the right edge, at 40 + 200 = 240, and takes the object's top
    // and height.
    EXPECT_EQ(v->XPos(), 240);
    EXPECT_EQ(v->YPos(), 30);
    EXPECT_EQ(v->Height(), 100);
    EXPECT_FALSE(v->Visible()); // no range yet
    e->SetContent(120);
    e->SetOrigin(QPointF(0, 50));
    e->TestModel()->UpdateScrollbar();
    EXPECT_EQ(v->Max(), 120);
    EXPECT_EQ(v->Position(), 50);
    EXPECT_TRUE(v->Visible());
    e->SetPosition(60, 10);
    Step(); // moves are noticed by the frame step
    EXPECT_EQ(v->XPos(), 260);
    EXPECT_EQ(v->YPos(), 10);
    e->SetVisible(false);
    EXPECT_FALSE(v->Visible());
    e->SetVisible(true);
    // Naming another bar while playing links it at once and releases the old one, whose RelObject
    // goes back to null.
    e->SetScrollbarName("HBar");
    EXPECT_EQ(v->RelObject(), nullptr);
    ASSERT_EQ(e->Scrollbar(), h);
    e->SetSize(150, 80);
    // A horizontal bar lies under the object, at 10 + 80 = 90, and takes its width. No Step() is
    // needed here: a size change places the bar directly, while a move waits for the next frame.
    EXPECT_EQ(h->XPos(), 60);
    EXPECT_EQ(h->YPos(), 90);
    EXPECT_EQ(h->Width(), 150);
    // A bar deleted from the scene is no longer driven.
    Scene.DeleteThis(h);
    Step();
    EXPECT_EQ(e->Scrollbar(), nullptr);
    // This update and the move below would both reach the deleted bar if the object still held on
    // to it.
    e->TestModel()->UpdateScrollbar();
    e->SetPosition(0, 0);
    Step();
}

TEST_F(ExerciseScene, StatusCommandsTable)
{
    TXQObjTestExercise* e = Exercise(0, 0);
    Play();
    struct Case {
        const char* Command;
        const char* Status;
        float Mark;
    };
    // One of the three cells now holds its right answer, so Done must give a mark of 1/3.
    e->TestModel()->Children().GetItems(0)->SetText("sun");
    // The rows share one object and run in order, each starting from the status the last one left.
    // Commands are matched without case or outer spaces, unknown ones change nothing, and Redo
    // brings the mark back to 0.
    for (const Case& c : {Case{"bogus", "Doing", 0}, Case{"done ", "Done", 1.0f / 3}, Case{"Redo", "Doing", 0},
                          Case{"  ANSWER", "Answered", 0}, Case{"redo", "Doing", 0}, Case{"Hint", "Doing", 0}}) {
        e->SetValue(exerprop::pnStatus, 0, QString::fromUtf8(c.Command), nullptr);
        EXPECT_EQ(ReadText(e, exerprop::pnStatus), QString::fromUtf8(c.Status)) << c.Command;
        EXPECT_FLOAT_EQ(float(ReadNumber(e, exerprop::pnResultMark)), c.Mark) << c.Command;
    }
    EXPECT_EQ(ReadNumber(e, exerprop::pnCanHint), 1);
    EXPECT_EQ(ReadNumber(e, exerprop::pnCanDone), 1);
    // Once the exercise is done, neither a hint nor another Done is on offer.
    e->RunStatusCommand("Done");
    EXPECT_EQ(ReadNumber(e, exerprop::pnCanHint), 0);
    EXPECT_EQ(ReadNumber(e, exerprop::pnCanDone), 0);
}

// A change in the model must run both the macro and the C++ handler, once each. The handler gets
// the object as sender, not the model. Slot 1 is the one used for this macro; slot 2 is refused.
TEST_F(ExerciseScene, ModelChangeRunsOnChangedMacro)
{
    TXQObjTestExercise* e = Exercise(0, 0);
    std::unique_ptr<TMacroList> macro = ParseMacroText("RaiseEvent THIS 77, 1");
    ASSERT_TRUE(e->SetCustomMacro(1, macro));
    EXPECT_FALSE(e->SetCustomMacro(2, macro));
    int raised = 0;
    e->OnChanged = [&](TObject* s) {
        EXPECT_EQ(s, e);
        ++raised;
    };
    Play();
    e->TestModel()->Changed();
    EXPECT_EQ(TakeEvents(), (TEvents{{77, 1}}));
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(e->GetCustomMacroName(1), "OnChanged");
    EXPECT_EQ(e->GetCustomMacroPrototype(1), "OnChanged");
    EXPECT_EQ(e->GetCustomMacroName(2), "");
    EXPECT_EQ(e->GetCustomMacroIndex(2), nullptr);
}

TEST_F(ExerciseScene, DrawsTheModelPictureWithTransparentBorder)
{
    TXQObjTestExercise* e = Exercise(100, 50, 60, 40);
    Play();
    QImage img = Render();
    EXPECT_TRUE(RedAt(img, 130, 70));
    // Columns and rows 100 and 50 belong to the object but are drawn clear, while column 99 lies
    // outside it.
    EXPECT_EQ(qAlpha(img.pixel(100, 70)), 0); // the one-pixel border
    EXPECT_EQ(qAlpha(img.pixel(130, 50)), 0);
    EXPECT_EQ(qAlpha(img.pixel(99, 70)), 0);
    e->SetAngle(90);
    // Brings the bounds up to the new angle before drawing. About the centre (130, 70) the picture
    // now covers x 110 to 150 and y 40 to 100, so (130, 45) has come inside and (105, 70) has
    // dropped out.
    e->UpdateLocalRect();
    img = Render();
    EXPECT_TRUE(RedAt(img, 130, 45)); // turned: 40 wide, 60 high about the centre
    EXPECT_EQ(qAlpha(img.pixel(105, 70)), 0);
    // At 0 nothing of the object is drawn, so even its centre is clear.
    e->SetTransparent(0);
    img = Render();
    EXPECT_EQ(qAlpha(img.pixel(130, 70)), 0);
}

TEST_F(ExerciseScene, HidingFreesContentPictureAndShowingRepaints)
{
    TXQObjTestExercise* e = Exercise(0, 0, 50, 50);
    Play();
    ASSERT_NE(e->ContentDib(), nullptr);
    EXPECT_EQ(e->DibObject(), e->ContentDib());
    // Counted before hiding, so the later comparison proves that showing the object painted a new
    // picture.
    const int paints = e->TestModel()->Paints;
    e->SetVisible(false);
    EXPECT_EQ(e->ContentDib(), nullptr);
    EXPECT_EQ(e->DibObject(), nullptr);
    EXPECT_FALSE(e->Model()->Visible());
    e->SetVisible(true);
    EXPECT_TRUE(e->Model()->Visible());
    ASSERT_NE(e->ContentDib(), nullptr);
    EXPECT_GT(e->TestModel()->Paints, paints);
    EXPECT_TRUE(RedAt(*e->ContentDib()->Image(), 25, 25));
}

// An object size from stored data can be absurd: the content picture stays within the largest
// canvas side and still takes the model's painting, stretched over it.
TEST_F(ExerciseScene, HugeObjectsKeepABoundedContentPicture)
{
    TXQObjTestExercise* e = Exercise(0, 0, 200000, 50);
    Play();
    ASSERT_NE(e->ContentDib(), nullptr);
    const QImage* img = e->ContentDib()->Image();
    ASSERT_NE(img, nullptr);
    // Only the side that is too long is cut down; the height of 50 stays as it was.
    EXPECT_EQ(img->width(), TDibCanvas::MaxCanvasDimension);
    EXPECT_EQ(img->height(), 50);
    EXPECT_TRUE(RedAt(*img, 2000, 25));
}

// Before Play() a refresh must not paint at all; afterwards each request paints exactly once.
TEST_F(ExerciseScene, RepaintsWaitForPlay)
{
    TXQObjTestExercise* e = Exercise(0, 0, 50, 50);
    const int before = e->TestModel()->Paints;
    e->TestModel()->DoRefresh();
    EXPECT_EQ(e->TestModel()->Paints, before);
    Play();
    const int played = e->TestModel()->Paints;
    e->TestModel()->DoRefresh();
    EXPECT_EQ(e->TestModel()->Paints, played + 1);
}

TEST(ExerciseObject, PropertyKeysTable)
{
    // Each row gives a key, the text written and the line the property text must then hold. Text
    // that is no number falls back to a fixed value, 10 for Size although a new object has 12, and
    // a comma is read as a decimal point. SkewDis keeps 120 here, while a script write is limited
    // to 89.
    ExpectKeyLines<TXQObjTestExercise>({
        {"Fontname", "Times", "Fontname:Times"},
        {"Size", "20", "Size:20"},
        {"Size", "big", "Size:10"},
        {"Bold", "1", "Bold:1"},
        {"Italic", "0", "Italic:0"},
        {"FontColor", "$00FF0000", "FontColor:$00FF0000"},
        {"UseDibFont", "1", "UseDibFont:1"},
        {"Scrollbar", "Bar1", "Scrollbar:Bar1"},
        {"Angle", "12,5", "Angle:12.50"},
        {"Angle", "x", "Angle:0.00"},
        {"Skew", "1", "Skew:1"},
        {"Orient", "1", "Orient:1"},
        {"Orient", "?", "Orient:0"},
        {"SkewDis", "120", "SkewDis:120.00"},
    });
    TXQObjTestExercise e;
    // Pins the defaults and the order of the lines as well as their text.
    EXPECT_TRUE(e.GetPropText().contains("\rFontname:Arial\rSize:12\rBold:0\rItalic:0\rFontColor:$00000000\r"
                                         "UseDibFont:0\rScrollbar:\rAngle:0.00\rSkew:0\rOrient:0\rSkewDis:0.00\r"));
    e.SetPropText("FontColor", "$000000FF");
    EXPECT_EQ(e.Model()->TextColor(), 0x0000FFu);
    e.SetPropText("NotAKey", "1"); // passed on, and the model follows the flags again
    EXPECT_EQ(e.Model()->TextColor(), 0x0000FFu);
}

// The setter reaches the model but not the object's own flag. The property text and the script
// value both show the model's state, so they read 1 while UseDibFont() still says false.
TEST(ExerciseObject, UseDibFontGoesThroughTheModel)
{
    TXQObjTestExercise e;
    e.SetUseDibFont(true);
    EXPECT_TRUE(e.Model()->UseDibFont());
    EXPECT_FALSE(e.UseDibFont()); // the stored setting is the property text's
    EXPECT_TRUE(e.GetPropText().contains("\rUseDibFont:1\r"));
    EXPECT_EQ(ReadNumber(&e, exerprop::pnUseDibFont), 1);
    e.SetPropText("UseDibFont", "0");
    EXPECT_FALSE(e.Model()->UseDibFont());
}

TEST(ExerciseObject, ScriptPropertiesTable)
{
    TXQObjTestExercise obj;
    obj.SetSize(100, 50);
    // Each row gives a property, the number written and the number read back. Switches turn other
    // non-zero numbers into 1, whole-number properties round (15.5 gives 16), and the skew
    // distance is held between -89 and 89. The same object serves all rows.
    ExpectValues([&] { return &obj; }, {
        {exerprop::pnBold, 3, 1},
        {exerprop::pnItalic, 1, 1},
        {exerprop::pnSize, 15.5, 16},
        {exerprop::pnAngle, 30, 30},
        {exerprop::pnFontColor, 255.4, 255},
        {exerprop::pnOrientation, 1.2, 1},
        {exerprop::pnSkew, 2, 1},
        {exerprop::pnSkewDistance, 120, 89},
        {exerprop::pnSkewDistance, -100, -89},
        {exerprop::pnEnableUpdate, 0, 0},
        {exerprop::pnEnableUpdate, 1, 1},
    });
    EXPECT_EQ(obj.Model()->TextColor(), 255u);
    obj.SetValue(exerprop::pnFontName, 0, "Courier", nullptr);
    EXPECT_EQ(ReadText(&obj, exerprop::pnFontName), "Courier");
    obj.SetValue(exerprop::pnScrollbar, 0, "Side", nullptr);
    EXPECT_EQ(ReadText(&obj, exerprop::pnScrollbar), "Side");
    // Script writes of the angle store the field only; the bounds follow at the next size change.
    TXQObjTestExercise turned;
    turned.SetSize(100, 50);
    const QRectF before = turned.LocalRect();
    turned.SetValue(exerprop::pnAngle, 90, QString(), nullptr);
    EXPECT_EQ(turned.LocalRect(), before);
    turned.SetSize(100, 50);
    turned.SizeChanged();
    // Turned by 90 degrees, the 100 x 50 object is 100 high; the tolerance covers rounding of the
    // bounds.
    EXPECT_NEAR(turned.LocalRect().height(), 100, 1);

    TPropertyList own = OwnProps(obj);
    std::vector<int> ids;
    for (const auto& item : own) ids.push_back(item.Id);
    // The ids are compared in order, so adding, removing or moving a property makes this fail.
    EXPECT_EQ(ids, (std::vector<int>{92, 93, 94, 96, 98, 137, 257, 240, 312, 314, 317, 318}));
}

// The settings are moved away from their defaults, so a field lost in the record or the copy shows
// up as a difference.
TEST_F(ExerciseScene, RecordRoundTripAndCopy)
{
    TXQObjTestExercise* e = Exercise(10, 20, 120, 90);
    e->SetFontName("Georgia");
    e->SetFontSize(18);
    e->SetFontBold(true);
    e->SetFontColor(0x00123456);
    e->SetAngle(15);
    e->SetSkew(true);
    e->SetSkewOrientation(1);
    e->SetSkewDistance(10);
    e->SetScrollbarName("Bar");
    e->SetUseDibFont(true);
    std::unique_ptr<TMacroList> macro = ParseMacroText("RaiseEvent THIS 1, 2");
    ASSERT_TRUE(e->SetCustomMacro(1, macro));
    const QByteArray record = RecordOf(*e);
    // QBuffer needs an array it may write to, and record has to stay unchanged for the comparison
    // below.
    QByteArray bytes = record;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    std::unique_ptr<TXQObjBase> back = Scene.ReadAnObject(in, TXQScene::SceneVersion9, 1);
    ASSERT_NE(back, nullptr);
    // Writing the object again and comparing the bytes covers every stored field at once, the
    // macro included.
    EXPECT_EQ(RecordOf(*back), record);
    auto* read = dynamic_cast<TXQObjTestExercise*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->Model()->UseDibFont());
    EXPECT_EQ(read->Model()->TextColor(), 0x00123456u);
    ASSERT_NE(read->MacroOnChanged(), nullptr);

    std::unique_ptr<TXQObjBase> copy = TXQObjBase::CreateCopy(e);
    auto* c = dynamic_cast<TXQObjTestExercise*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->FontName(), "Georgia");
    EXPECT_EQ(c->FontSize(), 18);
    EXPECT_TRUE(c->FontBold());
    EXPECT_EQ(c->FontColor(), 0x00123456u);
    EXPECT_EQ(c->Angle(), 15);
    EXPECT_TRUE(c->Skew());
    EXPECT_EQ(c->SkewOrientation(), 1);
    EXPECT_EQ(c->SkewDistance(), 10);
    EXPECT_EQ(c->ScrollbarName(), "Bar");
    // The copy must own a model of its own, or changes to one object would show in the other.
    EXPECT_NE(c->Model(), e->Model());
    EXPECT_FALSE(c->Model()->UseDibFont()); // not copied
    EXPECT_FALSE(c->UseExternalDibFont());
    EXPECT_TRUE(c->Initialized());
    // A copy counts as initialized but has no picture yet, and it brings its macro along.
    EXPECT_EQ(c->ContentDib(), nullptr);
    EXPECT_NE(c->MacroOnChanged(), nullptr);
}

TEST_F(ExerciseScene, FontsResolveFromVectorSettings)
{
    TXQObjTestExercise* e = Exercise(0, 0, 80, 40);
    e->SetFontName("DejaVu Sans");
    e->SetFontSize(20);
    e->SetFontItalic(true);
    Play();
    const QFont& f = e->Model()->Font();
    EXPECT_EQ(f.family(), "DejaVu Sans");
    EXPECT_EQ(f.pointSize(), 20);
    // Italic comes out as Qt's oblique style, and the weight stays normal because bold was not
    // set.
    EXPECT_EQ(f.style(), QFont::StyleOblique);
    EXPECT_EQ(f.weight(), QFont::Normal);
    // The model's canvas must hold the same font, since that is where its text is drawn.
    EXPECT_EQ(e->Model()->DibCanvas()->Font().pointSize(), 20);
    EXPECT_EQ(e->CurrentDibFont(), nullptr); // no bitmap font asked for
}

} // namespace
} // namespace pimoli::test
