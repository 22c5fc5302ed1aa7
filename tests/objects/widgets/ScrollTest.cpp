// Scroll bars and scroll boxes: records and script properties, a bar driving its related object,
// the painted thumb, the box's layout limits, centring glides, flicks and wheel on the frame clock.
#include "../motion/MotionTestUtil.h"
#include "../motion/SpriteFixture.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/Scrollbar.h"
#include "objects/widgets/Scrollbox.h"
#include "scripting/Macros.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace pimoli::test {
namespace {

// A related object that writes down the scroll differences it is told.
class TScrollTarget : public TXQObjBase {
public:
    TScrollTarget() { FStyle = 201; }
    void VScroll(int Dy) override { Calls.push_back("V" + std::to_string(Dy)); }
    void HScroll(int Dx) override { Calls.push_back("H" + std::to_string(Dx)); }
    std::vector<std::string> Calls;
};

QByteArray ReadWrite(TXQScene& Scene, const QByteArray& Record, std::unique_ptr<TXQObjBase>* Out = nullptr)
{
    QByteArray bytes = Record;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    std::unique_ptr<TXQObjBase> back = Scene.ReadAnObject(in, TXQScene::SceneVersion9, 1);
    if (!back) return {};
    QByteArray again = RecordOf(*back);
    if (Out) *Out = std::move(back);
    return again;
}

class ScrollScene : public SpriteScene {
protected:
    TXQObjScrollbar* Bar(const char* Name, float X, float Y)
    {
        auto* b = new TXQObjScrollbar;
        b->SetObjName(QString::fromUtf8(Name));
        b->SetParent(&Scene);
        Scene.AddObject(b);
        b->SetPosition(X, Y);
        return b;
    }
    TScrollTarget* Target()
    {
        auto* t = new TScrollTarget;
        t->SetObjName("Target");
        t->SetParent(&Scene);
        Scene.AddObject(t);
        return t;
    }
    // A row box at (X, 0) of Count pictures ItemW wide and 50 high.
    TXQObjScrollbox* Box(int Count, int ItemW, float X = 0, uint8_t Orient = 0)
    {
        const int pic = Picture(MakeStrip(1, ItemW, 50));
        auto* box = new TXQObjScrollbox;
        box->SetObjName("Box");
        box->SetParent(&Scene);
        box->SetOrientation(Orient);
        Scene.AddObject(box);
        box->SetPosition(X, 0);
        for (int i = 0; i < Count; ++i) {
            auto* p = new TXQObjDraw;
            p->SetObjName(QStringLiteral("Item%1").arg(i));
            p->SetParent(&Scene);
            p->SetID(int16_t(pic));
            Scene.AssignDibToObject(p, pic);
            box->AddObject(p);
        }
        return box;
    }
    // A column box at (20, 0) of ten 50-high items in a 200 x 300 frame, linked to the bar Name.
    TXQObjScrollbox* LinkedBox(const char* Name)
    {
        TXQObjScrollbox* box = Box(10, 100, 20, 1);
        box->SetSize(200, 300);
        box->SetAutoCenter(false);
        box->SetScrollbarName(Name);
        return box;
    }
    static double Get(TXQObjBase* O, uint16_t Pn) { return ReadNumber(O, Pn); }
    static std::vector<int> OwnIds(TXQObjBase& O)
    {
        std::vector<int> ids;
        for (const TPropertyListItem& p : OwnProps(O)) ids.push_back(FindPropertyIndex(p.Name));
        return ids;
    }
    static QString GetText(TXQObjBase* O, uint16_t Pn)
    {
        double v = 0;
        QString s;
        TObject* o = nullptr;
        EXPECT_EQ(O->GetValue(Pn, v, s, o), TXQObjBase::vkString);
        return s;
    }
    static void Set(TXQObjBase* O, uint16_t Pn, double V, const QString& S = QString()) { O->SetValue(Pn, V, S, nullptr); }
};

// ---------------------------------------------------------------------------------------------
// Scroll bar

TEST_F(ScrollScene, BarDefaultsRecordAndScriptProperties)
{
    TXQObjScrollbar* b = Bar("Bar", 0, 0);
    EXPECT_TRUE(b->Vertical());
    EXPECT_EQ(b->Width(), 12);
    EXPECT_EQ(b->Height(), 150);
    EXPECT_EQ(b->Max(), 100);
    EXPECT_EQ(b->ThumbSize(), 50);
    ASSERT_TRUE(b->TrackBitmap());
    EXPECT_EQ(b->TrackBitmap()->Image()->pixel(6, 75), qRgb(0x50, 0x50, 0x50));
    ASSERT_TRUE(b->ThumbBitmap());
    EXPECT_EQ(b->ThumbBitmap()->Height(), 50);
    EXPECT_EQ(b->ThumbBitmap()->Image()->pixel(6, 25), qRgb(0x20, 0x20, 0x20));
    EXPECT_EQ(b->ThumbBitmap()->Image()->pixel(0, 25), qRgb(0x50, 0x50, 0x50)) << "1-pixel outline";

    struct Case {
        uint16_t Pn;
        double In, Want;
    };
    const std::vector<Case> cases = {
        {102, 250, 100}, {102, -5, 0}, {102, 3.6, 4}, {103, 40.4, 40}, {125, 12.5, 12.5}, {136, 255, 255},
        {213, 5, 1}, {213, 0, 0}, {236, 2.4, 2}, {237, 3, 3}, {238, 4, 4}, {255, 128, 128},
        {256, 0, 0}, {355, 0.25, 0.25}, {356, 0.75, 0.75}, {121, 5, -1},
    };
    for (const Case& c : cases) {
        Set(b, c.Pn, c.In);
        EXPECT_DOUBLE_EQ(Get(b, c.Pn), c.Want) << c.Pn << " <- " << c.In;
    }
    EXPECT_EQ(OwnIds(*b), (std::vector<int>{102, 103, 125, 355, 356}));
    Set(b, 239, 0, "Target");
    EXPECT_EQ(GetText(b, 239), "Target");

    // Every setting survives the record and the copy.
    const QByteArray record = RecordOf(*b);
    std::unique_ptr<TXQObjBase> back;
    EXPECT_EQ(ReadWrite(Scene, record, &back), record);
    auto* rb = dynamic_cast<TXQObjScrollbar*>(back.get());
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->DownButtonID(), 3);
    EXPECT_FLOAT_EQ(rb->CenterPos().y(), 0.75f);
    EXPECT_FALSE(rb->SmallStyle());
    std::unique_ptr<TXQObjBase> copy = Scene.CreateNewFrom(b);
    auto* cb = dynamic_cast<TXQObjScrollbar*>(copy.get());
    ASSERT_TRUE(cb);
    EXPECT_EQ(cb->AffectObject(), "Target");
    EXPECT_EQ(cb->Max(), 40);
    EXPECT_EQ(cb->Position(), 0);
    EXPECT_FLOAT_EQ(cb->Angle(), 12.5f);
}

TEST_F(ScrollScene, BarDrivesItsRelatedObject)
{
    TScrollTarget* t = Target();
    TXQObjScrollbar* b = Bar("Bar", 100, 100);
    b->SetAffectObject("Target");
    Macro(b->macroOnClick, "RaiseEvent THIS 1, 0");
    Play();
    ASSERT_EQ(b->RelObject(), t);

    // Holding the track after the thumb: 8 per frame, every frame, until Max.
    EXPECT_TRUE(b->MouseDown(106, 240));
    EXPECT_EQ(b->Pressed(), TXQObjScrollbar::bpTrackAfter);
    Step(14);
    EXPECT_EQ(b->Position(), 100);
    std::vector<std::string> want(12, "V8");
    want.push_back("V4");
    EXPECT_EQ(t->Calls, want);
    EXPECT_EQ(TakeEvents().size(), 13u) << "OnClick once per change";
    b->MouseUp(106, 240, nullptr);
    t->Calls.clear();

    // Setting the position from outside never calls back.
    b->SetPosition(50);
    EXPECT_TRUE(t->Calls.empty());
    // The painted thumb at 50 of Max 100 on a 150-long bar is 50 from the start; dragging it by 10
    // moves the position by 10 and reports one VScroll per move.
    EXPECT_FLOAT_EQ(b->PaintedThumbOffset(), 50);
    EXPECT_TRUE(b->MouseDown(106, 160));
    EXPECT_EQ(b->Pressed(), TXQObjScrollbar::bpThumb);
    b->MouseMove(106, 165);
    b->MouseMove(106, 170);
    EXPECT_EQ(b->Position(), 60);
    EXPECT_EQ(t->Calls, (std::vector<std::string>{"V5", "V5"}));
    b->MouseUp(106, 170, nullptr);

    // A horizontal bar tells HScroll.
    t->Calls.clear();
    b->SetOrientation(0);
    b->SetSize(150, 12);
    b->SetPosition(0);
    EXPECT_TRUE(b->MouseDown(240, 106));
    Step();
    EXPECT_EQ(t->Calls, (std::vector<std::string>{"H8"}));

    // Once the related object is deleted the bar only runs its own click.
    Scene.DeleteThis(t);
    TakeEvents();
    Step();
    EXPECT_EQ(b->RelObject(), nullptr);
    EXPECT_EQ(b->Position(), 16);
    EXPECT_EQ(TakeEvents().size(), 1u);
}

TEST_F(ScrollScene, ThumbOnATrackNoLongerThanItselfDoesNotDivide)
{
    TScrollTarget* t = Target();
    TXQObjScrollbar* b = Bar("Bar", 0, 0);
    b->SetRelObject(t);
    b->SetHeight(50); // the thumb stays 50 long: nothing to travel
    EXPECT_EQ(b->ThumbSize(), 50);
    ASSERT_TRUE(b->MouseDown(6, 10));
    ASSERT_EQ(b->Pressed(), TXQObjScrollbar::bpThumb);
    b->MouseMove(6, 40);
    EXPECT_EQ(b->Position(), 0);
    EXPECT_TRUE(t->Calls.empty());
    EXPECT_FALSE(std::isnan(b->Position()));
}

// Max at the ends of the integer range, from a script (rounded and held) or a stored line: the
// painted thumb length is worked out without overflow, the bar draws and takes a drag, and an
// ordinary Max afterwards gives the ordinary thumb again.
TEST_F(ScrollScene, MaxAtTheEndsOfTheIntegerRange)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double Script;        // written as Max when Line is empty
        const char* Line;     // a stored "Max" value
        int ThumbSize;
    } rows[] = {
        {-2147483648.0, "", INT_MAX}, {-1e300, "", INT_MAX}, {-inf, "", INT_MAX},
        {2147483647.0, "", 50}, {1e300, "", 50}, {inf - inf, "", 150},
        {0, "-2147483648", INT_MAX}, {0, "-2147483647", INT_MAX}, {0, "2147483647", 50},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.Script << " / " << row.Line);
        TXQObjScrollbar* b = Bar("Bar", 0, 0);
        Play();
        if (*row.Line)
            b->SetPropText("Max", QString::fromUtf8(row.Line));
        else
            Set(b, 103, row.Script);
        b->UpdateLinks();
        EXPECT_EQ(b->ThumbSize(), row.ThumbSize);
        Render();
        EXPECT_TRUE(b->MouseDown(6, 10));
        b->MouseMove(6, 40);
        b->MouseUp(6, 40, nullptr);
        Step();
        Set(b, 103, 100);
        EXPECT_EQ(b->ThumbSize(), 50) << "a 150-long bar with Max 100";
        Reset();
    }
}

TEST_F(ScrollScene, ImportedBarIsAlwaysPainted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        TXQScene other;
        other.SetDibAttr(200, 200);
        other.AddDib(MakeStrip(2, 10, 10), QString());
        auto* b = new TXQObjScrollbar;
        b->SetObjName("Imported");
        b->SetParent(&other);
        b->SetUpButtonID(0);
        b->SetDownButtonID(0);
        b->SetBoxButtonID(0);
        b->SetSmallStyle(true);
        other.AddObject(b);
        ASSERT_TRUE(other.SaveToFile(dir.filePath("other.gmf")));
    }
    Picture(MakeStrip(1, 10, 10));
    ASSERT_TRUE(Scene.ImportFromFile(dir.filePath("other.gmf")));
    auto* b = dynamic_cast<TXQObjScrollbar*>(Scene.GetObjectName("Imported"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->UpButtonID(), -1);
    EXPECT_EQ(b->DownButtonID(), -1);
    EXPECT_EQ(b->BoxButtonID(), -1);
    EXPECT_EQ(b->ID(), -1);
    EXPECT_FALSE(b->SmallStyle());
    EXPECT_TRUE(b->TrackBitmap());
}

// ---------------------------------------------------------------------------------------------
// Scroll box

TEST_F(ScrollScene, BoxRecordCopyAndScriptProperties)
{
    TXQObjScrollbox* box = Box(3, 40);
    box->SetPropText("Spacing", "6");
    box->SetLeading(12);
    box->SetMoreSpace(30);
    box->SetAutoCenter(false);
    box->SetScrollbarName("Bar");
    Macro(box->macroOnCenter, "RaiseEvent THIS $ItemIndex, 1");
    Macro(box->macroOnDecenter, "RaiseEvent THIS $ItemIndex, 2");
    ASSERT_EQ(Scene.ObjectList()->Count(), 1) << "items are the box's";

    box->ArrangeItems(); // reading arranges the items, so the saved ones are arranged too
    const QByteArray record = RecordOf(*box);
    std::unique_ptr<TXQObjBase> back;
    EXPECT_EQ(ReadWrite(Scene, record, &back), record);
    auto* rb = dynamic_cast<TXQObjScrollbox*>(back.get());
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->Count(), 3);
    EXPECT_EQ(rb->Spacing(), 6);
    EXPECT_EQ(rb->MoreSpace(), 30);
    EXPECT_TRUE(rb->macroOnDecenter);
    EXPECT_EQ(rb->GetCustomMacroPrototype(1), "OnObjCenter($ItemIndex, $Object)");

    TXQObjBase* copy = Scene.NewFrom(box);
    auto* cb = dynamic_cast<TXQObjScrollbox*>(copy);
    ASSERT_TRUE(cb);
    EXPECT_EQ(cb->Count(), 3);
    EXPECT_EQ(cb->Leading(), 12);
    EXPECT_EQ(cb->ScrollbarName(), "Bar");
    EXPECT_EQ(cb->ItemIndex(), -1);
    EXPECT_TRUE(cb->macroOnCenter);

    // A text that is no number: a column, Spacing 8.
    TXQObjScrollbox fresh;
    fresh.SetPropText("Orient", "x");
    fresh.SetPropText("Spacing", "?");
    EXPECT_EQ(fresh.Orientation(), 10);
    EXPECT_EQ(fresh.Spacing(), 8);

    struct Case {
        uint16_t Pn;
        double In, Want;
    };
    const std::vector<Case> cases = {
        {297, 4.6, 5}, {400, 1, 1}, {401, -3, 0}, {434, 7.4, 7}, {257, 0, 0}, {213, 1, 1},
    };
    for (const Case& c : cases) {
        Set(box, c.Pn, c.In);
        EXPECT_DOUBLE_EQ(Get(box, c.Pn), c.Want) << c.Pn << " <- " << c.In;
    }
    EXPECT_EQ(OwnIds(*box), (std::vector<int>{213, 165, 257, 297, 400, 401, 434, 103, 102}));
    Set(box, 103, 99); // read only
    EXPECT_DOUBLE_EQ(Get(box, 103), box->MaxScroll());
    EXPECT_NE(box->MaxScroll(), 99);
    Set(box, 240, 0, "Other");
    EXPECT_EQ(GetText(box, 240), "Other");
}

TEST_F(ScrollScene, FiveItemsGlideToTheCentreAtPlayStart)
{
    TXQObjScrollbox* box = Box(5, 100);
    Macro(box->macroOnCenter, "RaiseEvent THIS $ItemIndex, 1");
    Macro(box->macroOnDecenter, "RaiseEvent THIS $ItemIndex, 2");
    Play();
    EXPECT_FLOAT_EQ(box->MinOrigin(), -270);
    EXPECT_FLOAT_EQ(box->MaxScroll(), 170);
    EXPECT_TRUE(box->Rebouncing());
    EXPECT_FLOAT_EQ(box->GlideTarget(), -266);
    EXPECT_EQ(box->Items(0)->XPos(), 0);
    Step(7);
    EXPECT_TRUE(TakeEvents().empty());
    Step();
    EXPECT_FALSE(box->Rebouncing());
    EXPECT_FLOAT_EQ(box->Origin(), -266);
    EXPECT_EQ(box->Items(0)->XPos(), 266);
    EXPECT_EQ(box->ItemIndex(), 0);
    EXPECT_EQ(TakeEvents(), (TEvents{{0, 1}}));

    // Script ItemIndex 3: glide there, then de-centre 0 and centre 3.
    Set(box, 165, 3);
    Step(8);
    EXPECT_EQ(box->ItemIndex(), 3);
    EXPECT_EQ(TakeEvents(), (TEvents{{0, 2}, {3, 1}}));
    const TXQObjBase* three = box->Items(3);
    EXPECT_FLOAT_EQ(three->XPos() + (three->Width() + 8) / 2.0f, 320);

    // Wheel: 10 per notch inside the frame, nothing outside.
    const float before = box->Origin();
    EXPECT_TRUE(Scene.MouseWheel(-120, 300, 100));
    EXPECT_FLOAT_EQ(box->Origin(), before + 10);
    EXPECT_TRUE(box->MouseWheel(120, 300, 100));
    EXPECT_FLOAT_EQ(box->Origin(), before);
    EXPECT_FALSE(box->MouseWheel(120, 300, 300));
}

TEST_F(ScrollScene, GlidesComeToRestWhereTheirLimitsAllow)
{
    struct Case {
        const char* What;
        int Items;
        bool AutoCenter;
        int Leading;
        int Frames;
        float Origin;     // at rest
        float FirstX;     // the first item's place
        int ItemIndex;
        bool StillGliding; // a target beyond the limits is never reached
    };
    const std::vector<Case> cases = {
        {"leading 30, no centring", 5, false, 30, 1, -30, 60, 2, false},
        {"one narrow item cannot be centred", 1, true, 0, 20, 0, 0, -1, true},
        {"five items centre the first", 5, true, 0, 8, -266, 266, 0, false},
    };
    for (const Case& c : cases) {
        TXQObjScrollbox* box = Box(c.Items, 100);
        box->SetAutoCenter(c.AutoCenter);
        box->SetLeading(c.Leading);
        Play();
        Step(c.Frames);
        EXPECT_FLOAT_EQ(box->Origin(), c.Origin) << c.What;
        EXPECT_FLOAT_EQ(box->Items(0)->XPos(), c.FirstX) << c.What;
        EXPECT_EQ(box->ItemIndex(), c.ItemIndex) << c.What;
        EXPECT_EQ(box->Rebouncing(), c.StillGliding) << c.What;
        Reset();
    }

    // Script Spacing waits for the next arrangement.
    TXQObjScrollbox* box = Box(5, 100);
    box->SetAutoCenter(false);
    Play();
    Step();
    const float second = box->Items(1)->XPos();
    Set(box, 297, 20);
    EXPECT_EQ(box->Items(1)->XPos(), second);
    box->ArrangeItems();
    EXPECT_EQ(box->Items(1)->XPos(), second + 12);
}

TEST_F(ScrollScene, FlickRunsOnTheFrameClockThenSnaps)
{
    struct Case {
        float Velocity;
        int Frames;       // steps until the flick ends
        float Travel;     // origin change when it ends (before the snap's glide)
    };
    // Step s = |v| / 100 falls by 0.2 per frame; the origin moves by s before each fall.
    const std::vector<Case> cases = {
        {-1000, 50, 255},  // 10 + 9.8 + ... + 0.2
        {-500, 25, 65},
        {-100, 5, 3},
    };
    for (const Case& c : cases) {
        TXQObjScrollbox* box = Box(20, 100);
        box->SetAutoCenter(false);
        Play();
        Step(2);
        const float start = box->Origin();
        box->StartSwipe(c.Velocity);
        int frames = 0;
        while (box->Swiping() && frames < 200) {
            Step();
            ++frames;
        }
        EXPECT_EQ(frames, c.Frames) << c.Velocity;
        EXPECT_NEAR(box->Origin() - start, c.Travel, 0.01) << c.Velocity;
        Reset();
    }

    // A flick the other way is held at the lowest origin.
    TXQObjScrollbox* box = Box(20, 100);
    box->SetAutoCenter(false);
    Play();
    box->StartSwipe(1000);
    Step(60);
    EXPECT_FLOAT_EQ(box->Origin(), box->MinOrigin());
}

TEST_F(ScrollScene, DragsAndTapsReachItemsOnlyWhenTheyShould)
{
    TXQObjScrollbox* box = Box(10, 100);
    box->SetAutoCenter(false);
    auto* item = dynamic_cast<TXQObjDraw*>(box->Items(1));
    item->SetIgnoreClick(false);
    Macro(item->macroOnClick, "RaiseEvent THIS 7, 7");
    Macro(box->macroOnClick, "RaiseEvent THIS 5, 5");
    Play();
    Step(1);
    const float x = item->XPos() + 50, y = 100;

    // A drag of more than 20 along the strip pans and never clicks the item.
    EXPECT_TRUE(box->MouseDown(x, y));
    box->MouseMove(x - 30, y);
    EXPECT_TRUE(box->Panning());
    EXPECT_FLOAT_EQ(box->Origin(), 30);
    TMouseGestureInfo drag;
    box->MouseUp(x - 30, y, &drag);
    EXPECT_TRUE(TakeEvents().empty());

    // A tap runs the box's click, then the item under the finger clicks.
    const float ix = item->XPos() + 50;
    TMouseGestureInfo tap;
    tap.JustTapped = true;
    Scene.MouseDown(ix, y);
    Scene.MouseUp(ix, y, &tap);
    EXPECT_EQ(TakeEvents(), (TEvents{{5, 5}, {7, 7}}));

    // A flick released over the item does not click it.
    TMouseGestureInfo flick;
    flick.SwipingX = true;
    flick.VelocityX = -800;
    Scene.MouseDown(ix, y);
    Scene.MouseUp(ix, y, &flick);
    EXPECT_TRUE(box->Swiping());
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(ScrollScene, APositionThatIsNoNumberLeavesTheOriginAndEveryLaterStepWorks)
{
    constexpr uint16_t pnPosition = 102, pnItemIndex = 165;
    const double inf = std::numeric_limits<double>::infinity();
    TXQObjScrollbox* box = Box(10, 100);
    box->SetAutoCenter(false);
    box->SetSize(400, 50);
    Play();
    Step();
    Set(box, pnPosition, 150);
    ASSERT_FLOAT_EQ(box->Origin(), 150);
    const float second = box->Items(2)->XPos();
    Set(box, pnPosition, inf - inf); // what a script gets from $z - $z with $z infinite
    EXPECT_FLOAT_EQ(box->Origin(), 150);
    EXPECT_FLOAT_EQ(Get(box, pnPosition), 150);
    EXPECT_FLOAT_EQ(box->Items(2)->XPos(), second);

    // Wheel, drag and ItemIndex go on from there.
    EXPECT_TRUE(box->MouseWheel(-120, 10, 10));
    EXPECT_FLOAT_EQ(box->Origin(), 160);
    EXPECT_TRUE(box->MouseDown(300, 10));
    box->MouseMove(270, 10);
    EXPECT_FLOAT_EQ(box->Origin(), 190);
    TMouseGestureInfo drag;
    box->MouseUp(270, 10, &drag);
    const float fourth = box->Items(4)->XPos();
    Set(box, pnItemIndex, 4);
    EXPECT_FLOAT_EQ(box->Origin(), fourth);

    // Infinities are numbers: held to the ends.
    Set(box, pnPosition, inf);
    EXPECT_FLOAT_EQ(box->Origin(), box->MaxScroll());
    Set(box, pnPosition, -inf);
    EXPECT_FLOAT_EQ(box->Origin(), box->MinOrigin());
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(std::isfinite(box->Items(i)->XPos())) << i;
}

TEST_F(ScrollScene, LinkedBarFollowsTheBoxAndDrivesIt)
{
    TXQObjScrollbar* bar = Bar("Bar", 0, 0);
    TXQObjScrollbox* box = LinkedBox("Bar");
    Play();
    Step(2);
    ASSERT_EQ(box->Scrollbar(), bar);
    EXPECT_EQ(bar->RelObject(), box);
    EXPECT_TRUE(bar->Vertical());
    EXPECT_EQ(bar->XPos(), 220);
    EXPECT_EQ(bar->Height(), 300);
    // Ten 50-high items with a gap of 8: 580 long in a 300 frame.
    EXPECT_EQ(bar->Max(), 280);
    EXPECT_TRUE(bar->Visible());

    bar->SetValue(102, 0, QString(), nullptr);
    ASSERT_TRUE(bar->MouseDown(226, 299)); // the track after the thumb
    Step();
    EXPECT_FLOAT_EQ(box->Origin(), 8);
    EXPECT_EQ(bar->Position(), 8);
    bar->MouseUp(226, 299, nullptr);

    // Nothing to scroll: the bar hides.
    box->SetSize(200, 2000);
    EXPECT_EQ(bar->Max(), 0);
    EXPECT_FALSE(bar->Visible());

    // Deleting the bar clears the box's reference.
    Scene.DeleteThis(bar);
    Step();
    EXPECT_EQ(box->Scrollbar(), nullptr);
}

// Two boxes naming one bar: the second takes it over, so only that one hears of its end. The
// first lets the bar go when the scene no longer holds it, and its moves, sizes and scrolls
// reach nothing.
TEST_F(ScrollScene, ABarTakenOverByAnotherBoxAndDeletedIsLetGo)
{
    TXQObjScrollbar* bar = Bar("Bar", 0, 0);
    TXQObjScrollbox* first = LinkedBox("Bar");
    TXQObjScrollbox* second = Box(4, 100, 400, 1);
    second->SetObjName("Second");
    second->SetScrollbarName("Bar");
    Play();
    Step();
    ASSERT_EQ(first->Scrollbar(), bar);
    ASSERT_EQ(second->Scrollbar(), bar);
    EXPECT_EQ(bar->RelObject(), second);

    Scene.DeleteThis(bar);
    Step();
    EXPECT_EQ(second->Scrollbar(), nullptr);
    EXPECT_EQ(first->Scrollbar(), nullptr);
    first->SetPosition(30, 10);
    first->SetSize(200, 250);
    first->SetOrigin(40);
    first->SetVisible(false);
    first->SetVisible(true);
    Step();
    EXPECT_EQ(first->XPos(), 30);
    EXPECT_FLOAT_EQ(first->Origin(), 40);
}

TEST_F(ScrollScene, BoxDrawsItsItemsClippedToTheFrame)
{
    TXQObjScrollbox* box = Box(5, 100, 100);
    box->SetSize(200, 100);
    box->SetAutoCenter(false);
    Play();
    Step(2);
    const QImage img = Render();
    EXPECT_EQ(qAlpha(img.pixel(150, 50)), 255);
    EXPECT_EQ(qAlpha(img.pixel(99, 50)), 0);
    EXPECT_EQ(qAlpha(img.pixel(300, 50)), 0) << "items beyond the frame are clipped";
    EXPECT_GT(box->Items(2)->XPos(), 300);
}

// An item's draw macro resizes the box, which gives it a new canvas while the items are drawn:
// what was drawn so far carries over and the items after it draw onto the new canvas.
TEST_F(ScrollScene, AnItemsDrawMacroMayResizeTheBoxWhileItDraws)
{
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "OnBeforeDraw of the second item" : "OnDraw of the first item");
        TXQObjScrollbox* box = Box(3, 30);
        box->SetSize(200, 100);
        box->SetAutoCenter(false);
        TXQObjBase* trigger = box->Items(before ? 1 : 0);
        Macro(before ? trigger->macroOnBeforeDraw : trigger->macroOnDraw, "Box.Width := 300 - Box.Width");
        Play();
        Step(2);
        const auto frame = [&](const char* When, bool AllShown) {
            SCOPED_TRACE(When);
            const int width = box->Width();
            const QImage img = Render();
            EXPECT_EQ(box->Width(), 300 - width);
            // Items 30 wide and 8 apart from the box's left edge, 25 down.
            EXPECT_EQ(qAlpha(img.pixel(10, 50)), 255) << "drawn before the resize";
            EXPECT_EQ(qAlpha(img.pixel(50, 50)), 255) << "drawn after it";
            // A hidden item takes no room: the resize arranges the last one into its place.
            EXPECT_EQ(qAlpha(img.pixel(85, 50)), AllShown ? 255 : 0);
            EXPECT_EQ(qAlpha(img.pixel(box->Width() + 1, 50)), 0) << "clipped to the new frame";
        };
        frame("first frame", true);
        frame("second frame", true);
        Step();
        frame("after a step", true);

        // Resized from outside, an item hidden, then buried, the box hidden and shown again.
        box->SetSize(170, 100);
        frame("after an outside resize", true);
        box->Items(1)->SetVisible(false);
        if (!before) frame("the second item hidden", false);
        RunMacroText(&Scene, nullptr, QStringLiteral("Bury Item1"));
        Step();
        EXPECT_EQ(box->Count(), 2);
        Render();
        box->SetVisible(false);
        EXPECT_EQ(qAlpha(Render().pixel(10, 50)), 0);
        box->SetVisible(true);
        EXPECT_EQ(qAlpha(Render().pixel(10, 50)), 255);
        Reset();
    }
}

} // namespace
} // namespace pimoli::test
