// Scene object input: presses, moves and releases with the order of their event macros, dragging
// inside a region, drops on containers with automatic pairing, the pointer-over state, wheel and
// double click, and the pulsing hot-track frame.
#include "scene/ObjBase.h"

#include "core/WorkLimits.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace pimoli;

namespace {

// One event macro the object asked to run, with the scene's values as the macro would see them.
struct TRun {
    // The event id as RunEventMacro received it; EventWord turns it into the word the expected
    // strings use.
    int Id;
    // Copies of EventValue1 and EventValue2 taken at the moment of the run. Later events overwrite
    // the scene's own values, so a check on an earlier run has to read these. They are 0 when the
    // object has no scene.
    double V1, V2;
    QString S;
    // A plain pointer kept for comparison; nothing here owns or dereferences it.
    TObject* EventObj;
};

// Lets a whole sequence of runs be compared as one readable string. An id without a word comes out
// as its number, so an unexpected event shows up in the comparison instead of disappearing.
QString EventWord(int Id)
{
    switch (Id) {
    case 1: return QStringLiteral("click");
    case 2: return QStringLiteral("move");
    case 4: return QStringLiteral("down");
    case 5: return QStringLiteral("up");
    case 8: return QStringLiteral("drop");
    case 19: return QStringLiteral("over");
    case 20: return QStringLiteral("leave");
    case 21: return QStringLiteral("wheel");
    case 24: return QStringLiteral("dblclk");
    case 25: return QStringLiteral("swipe");
    default: return QString::number(Id);
    }
}

// Records its event macro runs in place of running them; OnRun stands in for the macro's body.
class TTestObj : public TXQObjBase {
public:
    TTestObj() { FStyle = 12; }
    // The opacity the next DrawHottrack call will use; each call also moves it one step on.
    uint16_t HotOpacity() const { return FHotOpacity; }
    // Opens the protected BeforePlay to the tests. It records the current position as the start
    // that a failed drop returns to, so call it after the object has been placed.
    void Prepare() { BeforePlay(); }
    // Replaces only the rectangle. Position and size keep their own values, which lets a test tell
    // which of them a method reads.
    QRectF ObjRect() const override { return RectOverride ? *RectOverride : TXQObjBase::ObjRect(); }

    std::vector<TRun> Runs;
    QStringList* Log = nullptr; // shared with other objects and the scene's hooks
    // Called after the run has been recorded and logged, so values the hook writes to the scene do
    // not show in that run's record, only in what the object does next.
    std::function<void(TTestObj*, int)> OnRun;
    std::optional<QRectF> RectOverride; // a kind with its own geometry

    // Gives the runs in order, separated by single spaces, or an empty string when nothing ran.
    // Tests compare it whole, which catches missing, extra and misplaced events at once.
    std::string Events() const
    {
        QStringList words;
        for (const TRun& r : Runs) words << EventWord(r.Id);
        return words.join(QLatin1Char(' ')).toStdString();
    }
    // Finds the first run with this id, or null. The pointer leads into Runs, so it must not be
    // used after another event is recorded or the list is cleared.
    const TRun* RunOf(int Id) const
    {
        for (const TRun& r : Runs)
            if (r.Id == Id) return &r;
        return nullptr;
    }
    // A macro for each event id (its text plays no part: runs are recorded, not interpreted).
    void GiveMacros(std::initializer_list<uint8_t> Ids)
    {
        // Each slot gets a freshly parsed list of its own. The list has to exist even though it is
        // never interpreted, because an object without a macro for an event does not run that
        // event: a release without a click macro is no click.
        for (uint8_t id : Ids) *MacroSlot(id) = ParseMacroText(QStringLiteral("Show Obj"), false);
    }

protected:
    // Takes the place of the macro interpreter. By the time it is called the object has already
    // put its values into the scene, so what is recorded here is what a real macro would read.
    void RunEventMacro(TMacroList* List, uint8_t Id) override
    {
        // A failed ASSERT leaves this function at once, so a run with a null or wrong list is
        // reported and not recorded.
        ASSERT_NE(List, nullptr);
        ASSERT_EQ(List, MacroOfEvent(Id)) << "the list of its own event";
        TXQScene* s = Parent();
        // The scene is read through a null check because some tests use an object that was never
        // added to one.
        Runs.push_back({Id, s ? s->EventValue1() : 0, s ? s->EventValue2() : 0, s ? s->EventString() : QString(),
                        s ? s->EventObject : nullptr});
        if (Log) *Log << ObjName() + QLatin1Char(' ') + EventWord(Id);
        if (OnRun) OnRun(this, Id);
    }
};

// Members are destroyed in reverse order, so the scene goes first, while the log and the pictures
// its objects point to still exist. Keep the scene last when adding members.
struct TFixture {
    std::vector<std::unique_ptr<TDibObject>> pictures;
    QStringList log;
    TXQScene scene;
    // Builds an object that is ready for input: in the scene, with a W x H picture that is opaque
    // where Solid returns true. By default the whole picture is solid.
    TTestObj* Add(const char* Name, float X, float Y, int W, int H,
                  const std::function<bool(int, int)>& Solid = [](int, int) { return true; })
    {
        auto* obj = new TTestObj;
        obj->SetObjName(QString::fromUtf8(Name));
        obj->Log = &log;
        scene.AddObject(obj);
        obj->SetParent(&scene);
        // The alpha plane is what makes transparent pixels miss. Without one, each pixel of the
        // picture would count as solid and the Solid function would have no effect.
        auto dib = std::make_unique<TDibObject>(true);
        auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) image->setPixel(x, y, Solid(x, y) ? 0xFF00FF00u : 0u);
        dib->AssignBitmap(image, true);
        // The object receives a bare pointer, so the picture is moved into the fixture's list
        // right afterwards to keep it alive. Moving the unique_ptr does not move the picture
        // itself.
        obj->SetExternalDib(dib.get());
        pictures.push_back(std::move(dib));
        obj->SetPosition(X, Y);
        // The cached rectangle does not follow by itself in each case, so it is refreshed once
        // picture and position are both set.
        obj->UpdateLocalRect();
        // A new object ignores clicks, so without this line presses and moves would be refused in
        // the tests below.
        obj->SetIgnoreClick(false);
        return obj;
    }
    // A draggable object and a container, both taking part in automatic pairing.
    TTestObj* Draggable(const char* Name, float X, float Y, int FloatID)
    {
        TTestObj* obj = Add(Name, X, Y, 10, 10);
        obj->SetValue(15, 1, QString(), nullptr);
        obj->SetValue(426, 1, QString(), nullptr);
        obj->SetValue(427, FloatID, QString(), nullptr);
        // Has to come after Add has set the position: a drop that is not taken brings the object
        // back to exactly this point.
        obj->Prepare(); // the start position
        return obj;
    }
    // The box is 20 x 20 and a draggable object 10 x 10, so an object centred on a box at 100 lies
    // at 100 + (20 - 10) / 2 = 105. Many expected positions below rest on this.
    TTestObj* Box(const char* Name, float X, float Y, int FloatID)
    {
        TTestObj* box = Add(Name, X, Y, 20, 20);
        box->SetValue(132, 1, QString(), nullptr);
        box->SetValue(426, 1, QString(), nullptr);
        box->SetValue(427, FloatID, QString(), nullptr);
        return box;
    }
    // Press at the object's top-left pixel, drag by (Dx, Dy), release.
    void DragBy(TTestObj* Obj, float Dx, float Dy)
    {
        // The press lies one pixel in from the corner on both axes. The move keeps that grab
        // offset, so the object itself travels by exactly (Dx, Dy): from 0 by 102 it is at 102
        // when released, before any centring.
        const float x = Obj->XPos() + 1, y = Obj->YPos() + 1;
        // Inside a helper, a failed ASSERT returns only from the helper; the calling test goes on
        // and its own checks run as well.
        ASSERT_TRUE(Obj->MouseDown(x, y));
        ASSERT_TRUE(Obj->MouseMove(x + Dx, y + Dy));
        TMouseGestureInfo info;
        Obj->MouseUp(x + Dx, y + Dy, &info);
    }
};

// Reads a property as script text; the number and the object that GetValue can also deliver are
// dropped.
QString Text(TXQObjBase* Obj, uint16_t pn)
{
    double v = 0;
    QString text;
    TObject* o = nullptr;
    Obj->GetValue(pn, v, text, o);
    return text;
}

} // namespace

TEST(ObjBaseInput, IgnoreClickLetsEverythingPass)
{
    TFixture f;
    TTestObj* obj = f.Add("Obj", 0, 0, 10, 10);
    obj->macroOnClick = ParseMacroText(QStringLiteral("Show Obj"), false);
    obj->SetIgnoreClick(true);
    EXPECT_FALSE(obj->MouseDown(5, 5));
    EXPECT_FALSE(obj->MouseMove(5, 5));
    EXPECT_FALSE(obj->MouseIn()) << "the pointer-over state is not touched";
    TMouseGestureInfo info;
    EXPECT_FALSE(obj->MouseUp(5, 5, &info));
}

TEST(ObjBaseInput, PressMoveAndRelease)
{
    TFixture f;
    // Only columns 0 to 4 are solid, which is x 10 to 14 in the scene. A press at x = 18 falls on
    // column 8 and misses although it is inside the rectangle; x = 12 is column 2 and hits.
    TTestObj* obj = f.Add("Obj", 10, 10, 10, 10, [](int x, int) { return x < 5; });
    EXPECT_FALSE(obj->MouseDown(18, 12)) << "a transparent pixel is not taken";
    EXPECT_FALSE(obj->LeftDown());
    EXPECT_TRUE(obj->MouseDown(12, 12));
    EXPECT_TRUE(obj->LeftDown());

    TMouseGestureInfo info;
    // The result of MouseUp says whether a click ran, not whether the release was handled: the
    // press is ended on the next line all the same.
    EXPECT_FALSE(obj->MouseUp(12, 12, &info)) << "no click macro, no click";
    EXPECT_FALSE(obj->LeftDown());

    obj->macroOnClick = ParseMacroText(QStringLiteral("Show Obj"), false);
    obj->MouseDown(12, 12);
    // The press began on the object, but (40, 40) is local (30, 30), outside the 10 x 10 picture.
    // A click needs both ends on the object.
    EXPECT_FALSE(obj->MouseUp(40, 40, &info)) << "released beside the object";
    obj->MouseDown(12, 12);
    EXPECT_TRUE(obj->MouseUp(13, 13, &info));
    // The switch blocks the click even though the macro is still set and the release is on a solid
    // pixel.
    obj->EnableClickEvent = false;
    obj->MouseDown(12, 12);
    EXPECT_FALSE(obj->MouseUp(13, 13, &info));

    // Moves set the pointer-over state; a hidden object takes none.
    EXPECT_TRUE(obj->MouseMove(11, 11));
    EXPECT_TRUE(obj->MouseIn());
    EXPECT_FALSE(obj->MouseMove(30, 30));
    EXPECT_FALSE(obj->MouseIn());
    obj->MouseMove(11, 11);
    obj->SetVisible(false);
    EXPECT_FALSE(obj->MouseMove(11, 11));
    EXPECT_FALSE(obj->MouseIn());
}

TEST(ObjBaseInput, MouseDownMacroGetsTheLocalPoint)
{
    TFixture f;
    TTestObj* obj = f.Add("Obj", 10, 20, 10, 10);
    obj->macroOnMouseDown = ParseMacroText(QStringLiteral("Show Obj"), false);
    obj->macroOnMouseUp = ParseMacroText(QStringLiteral("Show Obj"), false);
    // Local means scene point minus position: 13 - 10 = 3 and 24 - 20 = 4.
    obj->MouseDown(13, 24);
    EXPECT_EQ(f.scene.EventValue1(), 3);
    EXPECT_EQ(f.scene.EventValue2(), 4);
    TMouseGestureInfo info;
    // The release is far outside the object and is neither ignored nor clamped: 40 - 10 = 30 and
    // 50 - 20 = 30.
    obj->MouseUp(40, 50, &info);
    EXPECT_EQ(f.scene.EventValue1(), 30) << "the release point, local";
    EXPECT_EQ(f.scene.EventValue2(), 30);
}

TEST(ObjBaseInput, DraggingStaysInsideTheRegion)
{
    struct Case {
        QRectF region;
        float dx, dy;
        float x, y;
    };
    // The object is 150 x 150 at (10, 10). In the second case x would be 510, but the right edge
    // may not pass 100, which gives 100 - 150 = -50. The bottom edge does the same to y, although
    // the pointer never moved in y. So when an object is larger than its region, the right and
    // bottom limits win over left and top. In the third case x = -20 is raised to 0 and y = 210
    // drops to -50.
    const Case cases[] = {
        {QRectF(), 500, -300, 510, -290},                      // no region: anywhere
        {QRectF(0, 0, 100, 100), 500, 0, -50, -50},            // larger than the region: edges at 100
        {QRectF(0, 0, 200, 100), -30, 200, 0, -50},            // clamped left and bottom
        {QRectF(0, 0, 200, 300), 20, 20, 30, 30},              // inside: as dragged
        {QRectF(40, 50, 400, 400), -30, -30, 40, 50},
    };
    for (const Case& c : cases) {
        TFixture f;
        TTestObj* obj = f.Add("Wide", 10, 10, 150, 150);
        obj->SetValue(15, 1, QString(), nullptr);
        obj->SetDragRegion(c.region);
        ASSERT_TRUE(obj->MouseDown(15, 15));
        // Pressing a draggable object captures the mouse, so moves keep reaching it when the
        // pointer leaves it.
        EXPECT_EQ(f.scene.CaptureMouseObj(), obj);
        EXPECT_TRUE(obj->MouseMove(15 + c.dx, 15 + c.dy));
        EXPECT_FLOAT_EQ(obj->XPos(), c.x) << c.dx;
        EXPECT_FLOAT_EQ(obj->YPos(), c.y) << c.dy;
    }
}

TEST(ObjBaseInput, PressingBringsToFrontAndFloatGrabsTheCentre)
{
    TFixture f;
    TTestObj* under = f.Add("Under", 0, 0, 10, 10);
    f.Add("Over", 50, 50, 10, 10);
    under->SetValue(15, 1, QString(), nullptr);
    // This property makes a press bring the object to the front.
    under->SetValue(353, 1, QString(), nullptr);
    under->MouseDown(2, 2);
    // The object list runs from bottom to top. Under was added first, at index 0, and the press
    // moved it to the last place, index 1.
    EXPECT_EQ(f.scene.GetObject(1), under);

    TTestObj* other = f.Add("Floater", 0, 0, 10, 6);
    other->Float();
    EXPECT_FALSE(other->LeftDown()) << "only a draggable object floats";
    other->SetValue(15, 1, QString(), nullptr);
    other->Float();
    EXPECT_TRUE(other->LeftDown());
    EXPECT_EQ(f.scene.CaptureMouseObj(), other);
    // Float grabs the object by its middle. For 10 x 6 that is the offset (5, 3), so a pointer at
    // (100, 100) puts the corner at (95, 97).
    other->MouseMove(100, 100);
    EXPECT_EQ(other->XPos(), 95);
    EXPECT_EQ(other->YPos(), 97);
}

TEST(ObjBaseInput, DropPairsByFloatNumber)
{
    struct Case {
        int boxId, objId;
        bool taken;
    };
    // A container with float number 0 takes any object; another number has to equal the object's.
    // So 3 refuses 5, while 0 and 5 accept it.
    for (Case c : {Case{3, 5, false}, Case{0, 5, true}, Case{5, 5, true}}) {
        TFixture f;
        TTestObj* box = f.Box("Box", 100, 100, c.boxId);
        TTestObj* obj = f.Draggable("Obj", 0, 0, c.objId);
        // The object is released at (102, 102), wholly inside the box at 100 to 120. The overlap
        // is therefore good in each case and only the numbers decide.
        f.DragBy(obj, 102, 102);
        if (c.taken) {
            EXPECT_EQ(obj->XPos(), 105) << "centred on the container";
            EXPECT_EQ(obj->YPos(), 105);
            EXPECT_EQ(box->DragDropName(), QStringLiteral("Obj"));
            EXPECT_EQ(obj->DragDropName(), QStringLiteral("Box"));
            double v = 0;
            QString text;
            TObject* o = nullptr;
            box->GetValue(431, v, text, o);
            EXPECT_EQ(text, QStringLiteral("Obj")) << "DropName on the container";
            obj->GetValue(430, v, text, o);
            EXPECT_EQ(text, QStringLiteral("Box")) << "ContainerName on the object";
        } else {
            EXPECT_EQ(obj->XPos(), 0) << "sent back to where play started";
            EXPECT_EQ(obj->YPos(), 0);
            EXPECT_EQ(box->DragDropName(), QString());
        }
    }
}

TEST(ObjBaseInput, SecondDropSendsTheFirstBackAndMissesFreeTheContainer)
{
    TFixture f;
    TTestObj* box = f.Box("Box", 100, 100, 0);
    TTestObj* first = f.Draggable("First", 0, 0, 1);
    TTestObj* second = f.Draggable("Second", 200, 0, 2);
    f.DragBy(first, 102, 102);
    ASSERT_EQ(box->DragDropName(), QStringLiteral("First"));

    // Second starts at (200, 0), so this releases it at (102, 102), on the box First still
    // occupies. A container holds one object: the newcomer takes the place and First goes home
    // with its own pairing cleared as well.
    f.DragBy(second, -98, 102);
    EXPECT_EQ(box->DragDropName(), QStringLiteral("Second"));
    EXPECT_EQ(first->XPos(), 0) << "the first one went back";
    EXPECT_EQ(first->DragDropName(), QString());
    EXPECT_EQ(second->XPos(), 105);

    // Dropped where no container takes it: back to the start, and the box lets go.
    f.DragBy(second, 200, 200);
    // Home is Second's own start (200, 0), not the place on the box from which the last drag
    // began.
    EXPECT_EQ(second->XPos(), 200);
    EXPECT_EQ(second->YPos(), 0);
    EXPECT_EQ(second->DragDropName(), QString());
    EXPECT_EQ(box->DragDropName(), QString());
}

TEST(ObjBaseInput, StartPositionsAreContentPositions)
{
    TFixture f;
    TTestObj* obj = f.Draggable("Obj", 50, 0, 0);
    // The start was recorded as 50 while the scene was not scrolled. Placing the object at 20
    // afterwards matches where the scrolled content shows that start.
    f.scene.SetScrollPosition(-30, 0); // the scene scrolled after play started
    obj->SetPosition(20, 0);
    f.DragBy(obj, 300, 300);
    EXPECT_EQ(obj->XPos(), 20) << "start 50 plus the scroll -30";
    obj->SetLocked(true);
    f.DragBy(obj, 300, 300);
    EXPECT_EQ(obj->XPos(), 50) << "a locked object takes no scroll";
}

TEST(ObjBaseInput, ContainersNeedEnoughOverlapAndSolidPixels)
{
    TFixture f;
    TTestObj* box = f.Add("Box", 100, 100, 40, 40);
    box->SetContainer(true);
    TTestObj* obj = f.Add("Obj", 0, 0, 20, 20);
    struct Case {
        int x, y;
        bool accepted;
    };
    // The object is 20 x 20, the box covers 100 to 140. At (85, 85) the overlap is 5 x 5, a
    // quarter of each side, and is refused. At (90, 85) it is 10 x 5: half of the width is enough
    // although the height has only a quarter. At 141 the rectangles no longer meet.
    const Case cases[] = {
        {85, 85, false}, // a quarter of each side overlaps
        {90, 85, true},  // half the width overlaps
        {130, 130, true}, {141, 100, false}, {90, 141, false},
    };
    for (const Case& c : cases) {
        // The probe rectangle repeats the position set on the next line, so that the rectangle and
        // the object's own pixels describe the same place.
        const QRect probe(c.x, c.y, 20, 20);
        obj->SetPosition(float(c.x), float(c.y));
        EXPECT_EQ(box->IntersectWith(obj, probe) != nullptr, c.accepted) << c.x << "," << c.y;
    }
    obj->SetPosition(120, 120);
    EXPECT_EQ(f.scene.SearchObjBelow(obj), box);
    box->SetContainer(false);
    EXPECT_EQ(box->IntersectWith(obj, QRect(120, 120, 20, 20)), nullptr) << "only containers accept";
    box->SetContainer(true);
    box->SetVisible(false);
    EXPECT_EQ(box->IntersectWith(obj, QRect(120, 120, 20, 20)), nullptr);

    // Overlapping rectangles but no common solid pixel.
    TTestObj* ring = f.Add("Ring", 200, 200, 40, 40, [](int x, int y) { return x < 2 || y < 2 || x > 37 || y > 37; });
    ring->SetContainer(true);
    // The object covers the ring's local pixels 10 to 29, while the ring is solid only in a band
    // of two pixels along its edges. The rectangles overlap completely, so only the pixel scan can
    // refuse the drop.
    obj->SetPosition(210, 210);
    EXPECT_EQ(ring->IntersectWith(obj, QRect(210, 210, 20, 20)), nullptr);
}

namespace {

// A dragged object solid nowhere, counting the pixels it is asked about.
class TCountingObj : public TTestObj {
public:
    int64_t Asked = 0;
    bool IsSolidAt(float, float) override
    {
        // Answering false keeps the scan from ending at a first common pixel, so the count shows
        // how far it goes when nothing is ever found.
        ++Asked;
        return false;
    }
};

} // namespace

// The drop test looks at no more than MaxDropScanPixels pixels of an overlap, whatever its size;
// an overlap within that is scanned whole.
TEST(ObjBaseInput, DropTestScansABoundedNumberOfPixels)
{
    TFixture f;
    TTestObj* box = f.Add("Box", 0, 0, 1, 1);
    box->SetContainer(true);
    auto* obj = new TCountingObj;
    obj->SetObjName(QStringLiteral("Obj"));
    f.scene.AddObject(obj);
    obj->SetParent(&f.scene);
    // One overlap large both ways, one very wide, one very tall and one small. The thin ones
    // matter because a limit that thinned out each axis alike would handle a side of only a few
    // pixels differently from a square.
    const QRect sizes[] = {{0, 0, 6000, 6000}, {0, 0, 2000000, 3}, {0, 0, 2, 3000000}, {0, 0, 999, 999}};
    for (const QRect& r : sizes) {
        SCOPED_TRACE(testing::Message() << r.width() << "x" << r.height());
        // A huge rectangle is claimed without a picture of that size; the box's real picture stays
        // 1 x 1.
        box->RectOverride = QRectF(r);
        obj->Asked = 0;
        EXPECT_EQ(box->IntersectWith(obj, r), nullptr);
        // The scan includes both end edges, hence one more than the size on each axis: 999 x 999
        // gives 1000 * 1000 = 1000000 pixels. The product is formed in 64 bits.
        const int64_t pixels = int64_t(r.width() + 1) * (r.height() + 1);
        EXPECT_LE(obj->Asked, MaxDropScanPixels);
        // A scan within the limit must be complete. Above it, at least a quarter of the limit must
        // still be used, so that thinning does not leave so few samples that real contact is
        // missed.
        if (pixels <= MaxDropScanPixels) EXPECT_EQ(obj->Asked, pixels);
        else EXPECT_GE(obj->Asked, MaxDropScanPixels / 4);
    }
}

TEST(ObjBaseInput, HotTrackOpacityPulses)
{
    TTestObj obj;
    std::vector<int> drawn;
    for (int i = 0; i < 34; ++i) {
        // The value is read before the draw because drawing is what advances it. The step happens
        // even with no context to draw into.
        drawn.push_back(obj.HotOpacity());
        obj.DrawHottrack(nullptr);
    }
    // The pulse rises by 5 from 10 to 85, falls by 5 to 5 and turns again. The start value 10 is
    // thus not the lower end, and each end value appears once per turn.
    const std::vector<int> want{10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 80,
                                75, 70, 65, 60, 55, 50, 45, 40, 35, 30, 25, 20, 15, 10, 5,  10, 15};
    EXPECT_EQ(drawn, want);
}

TEST(ObjBaseInput, ReleaseRunsClickThenMouseUpThenDropThenSwipe)
{
    struct Case {
        const char* what;
        bool floating, inside, swipe, clickSwitch;
        const char* events;
        bool clicked;
    };
    // Each event has its own condition. Click needs a release on the object and the switch on; up
    // needs only the earlier press; drop needs a draggable object; swipe needs a swipe flag in the
    // gesture record. One missing event does not change the order of the others.
    const Case cases[] = {
        {"everything", true, true, true, true, "down click up drop swipe", true},
        {"released beside", true, false, true, true, "down up drop swipe", false},
        {"not draggable", false, true, true, true, "down click up swipe", true},
        {"no swipe", true, true, false, true, "down click up drop", true},
        {"click switched off", true, true, true, false, "down up drop swipe", false},
        {"plain press released beside", false, false, false, true, "down up", false},
    };
    for (const Case& c : cases) {
        TFixture f;
        TTestObj* obj = f.Add("Obj", 10, 10, 10, 10);
        obj->GiveMacros({1, 4, 5, 8, 25});
        obj->SetFloatWhenClick(c.floating);
        obj->EnableClickEvent = c.clickSwitch;
        ASSERT_TRUE(obj->MouseDown(12, 12)) << c.what;
        TMouseGestureInfo info;
        info.SwipingX = c.swipe;
        // The same number serves as x and y: 15 is local (5, 5), on the object, and 40 is beside
        // it.
        const float x = c.inside ? 15 : 40;
        EXPECT_EQ(obj->MouseUp(x, x, &info), c.clicked) << c.what;
        EXPECT_EQ(obj->Events(), c.events) << c.what;
        EXPECT_FALSE(obj->LeftDown()) << c.what;
        // The object takes no part in pairing, so a drop that finds no container does not send it
        // back to a start position.
        EXPECT_EQ(obj->XPos(), 10) << c.what << ": a drop on nothing leaves a plain draggable object";
    }
}

TEST(ObjBaseInput, RunnersSetTheSceneValuesFirst)
{
    TFixture f;
    TTestObj* obj = f.Add("Obj", 10, 20, 10, 10);
    obj->GiveMacros({1, 4, 5, 8, 25});
    obj->SetFloatWhenClick(true);
    // Seeded with something other than null, so that the null seen by the drop macro must have
    // been written for it and was not merely left over.
    f.scene.EventObject = &f.scene;
    f.scene.SetEventValue2(7);
    ASSERT_TRUE(obj->MouseDown(12, 23));
    TMouseGestureInfo info;
    info.SwipingY = true;
    obj->MouseUp(15, 26, &info); // no move: the object is still at (10, 20)

    // This has to be an ASSERT: the references below index Runs up to 4 and would read past the
    // end if an event were missing.
    ASSERT_EQ(obj->Events(), "down click up drop swipe");
    const TRun &down = obj->Runs[0], &click = obj->Runs[1], &up = obj->Runs[2], &drop = obj->Runs[3],
               &swipe = obj->Runs[4];
    EXPECT_EQ(down.V1, 2) << "local press point";
    EXPECT_EQ(down.V2, 3);
    EXPECT_EQ(click.V1, 0);
    EXPECT_EQ(click.V2, 0);
    EXPECT_EQ(up.V1, 5) << "local release point";
    EXPECT_EQ(up.V2, 6);
    EXPECT_EQ(drop.EventObj, nullptr) << "dropped on nothing";
    // The mouse-up run just before left 6 here, so 0 shows that the drop sets its own value.
    EXPECT_EQ(drop.V2, 0);
    EXPECT_EQ(swipe.V1, 15) << "the release point in scene coordinates";
    EXPECT_EQ(swipe.V2, 26);
}

TEST(ObjBaseInput, AHandledSwipeIsGoneForEveryoneElse)
{
    struct Case {
        bool macro;
        double handled; // what the macro leaves in EventValue1 ($Handled)
        bool flagsStay;
    };
    // A swipe counts as handled when the macro leaves a value other than 0, so -2 works like 1. In
    // the last case there is no macro, so the hook never runs and the flags stay.
    for (Case c : {Case{true, 0, true}, Case{true, 1, false}, Case{true, -2, false}, Case{false, 1, true}}) {
        TFixture f;
        TTestObj* obj = f.Add("Obj", 10, 10, 10, 10);
        if (c.macro) obj->GiveMacros({25});
        obj->OnRun = [&](TTestObj*, int Id) {
            if (Id == 25) f.scene.SetEventValue1(c.handled);
        };
        ASSERT_TRUE(obj->MouseDown(12, 12));
        TMouseGestureInfo info;
        info.SwipingX = info.SwipingY = true;
        info.VelocityX = 900;
        obj->MouseUp(40, 12, &info);
        // Both flags are cleared together even though one macro handled the swipe. Whoever gets
        // the same record after this object then sees no swipe at all.
        EXPECT_EQ(info.SwipingX, c.flagsStay) << c.handled;
        EXPECT_EQ(info.SwipingY, c.flagsStay) << c.handled;
        EXPECT_EQ(info.VelocityX, 900) << "the speed stays";
    }

    // Without a gesture record the release still runs its macros, and no swipe.
    TFixture f;
    TTestObj* obj = f.Add("Obj", 10, 10, 10, 10);
    obj->GiveMacros({1, 5, 25});
    obj->MouseDown(12, 12);
    EXPECT_TRUE(obj->MouseUp(12, 12, nullptr));
    EXPECT_EQ(obj->Events(), "click up");
}

TEST(ObjBaseInput, NothingRunsWithoutAPressOrAfterItWasTakenAway)
{
    struct Case {
        const char* what;
        std::function<void(TTestObj*)> between; // done between press and release
    };
    const Case cases[] = {
        {"never pressed", nullptr},
        {"deactivated", [](TTestObj* o) { o->SetActive(false); }},
        {"hidden", [](TTestObj* o) { o->SetVisible(false); }},
        {"cleaned", [](TTestObj* o) { o->Clean(); }},
        {"ignoring clicks", [](TTestObj* o) { o->SetIgnoreClick(true); }},
    };
    for (const Case& c : cases) {
        TFixture f;
        TTestObj* obj = f.Add("Obj", 10, 10, 10, 10);
        obj->GiveMacros({1, 4, 5, 8, 25});
        obj->SetFloatWhenClick(true);
        // An empty std::function tests as false; the first case uses that to release without any
        // press.
        if (c.between) {
            ASSERT_TRUE(obj->MouseDown(12, 12));
            // Drops the mouse-down run recorded by the press, so the empty string expected below
            // speaks only of what happens after the interruption.
            obj->Runs.clear();
            c.between(obj);
        }
        TMouseGestureInfo info;
        info.SwipingX = true;
        EXPECT_FALSE(obj->MouseUp(12, 12, &info)) << c.what;
        EXPECT_EQ(obj->Events(), "") << c.what;
        // The flags stay set because this object ran no swipe macro, which leaves the gesture for
        // others.
        EXPECT_TRUE(info.SwipingX) << c.what;
    }

    // A press on a transparent pixel is not taken and runs no mouse-down macro.
    TFixture f;
    TTestObj* obj = f.Add("Obj", 10, 10, 10, 10, [](int x, int) { return x < 5; });
    obj->GiveMacros({1, 4, 5});
    EXPECT_FALSE(obj->MouseDown(17, 12));
    EXPECT_EQ(f.scene.CaptureMouseObj(), nullptr);
    TMouseGestureInfo info;
    // The release is on a solid pixel, column 2, yet nothing runs: the refused press left no
    // pressed state behind.
    EXPECT_FALSE(obj->MouseUp(12, 12, &info));
    EXPECT_EQ(obj->Events(), "");
}

TEST(ObjBaseInput, IgnoringClicksAndSensitivity)
{
    TFixture f;
    TTestObj* obj = f.Add("Obj", 10, 10, 10, 10);
    obj->GiveMacros({1, 4, 5, 19, 20});
    obj->SetMouseIn(true);
    // SetMouseIn above already ran the pointer-over macro; clearing keeps it out of the check that
    // ignored input runs nothing.
    obj->Runs.clear();
    obj->SetIgnoreClick(true);
    EXPECT_FALSE(obj->MouseDown(12, 12));
    EXPECT_FALSE(obj->LeftDown());
    // The point is outside the object, so a normal move would have ended the pointer-over state.
    // Ignoring clicks returns before that state is looked at.
    EXPECT_FALSE(obj->MouseMove(40, 40));
    EXPECT_TRUE(obj->MouseIn()) << "an object that ignores clicks keeps its pointer-over state";
    TMouseGestureInfo info;
    EXPECT_FALSE(obj->MouseUp(12, 12, &info));
    EXPECT_EQ(obj->Events(), "");

    // Switching Sensitive on lets the pointer in again; switching it off keeps it in.
    obj->SetSensitive(true);
    EXPECT_FALSE(obj->IgnoreClick());
    obj->SetSensitive(false);
    EXPECT_FALSE(obj->IgnoreClick());
    EXPECT_TRUE(obj->MouseDown(12, 12));
    EXPECT_TRUE(obj->MouseUp(12, 12, &info));
    EXPECT_EQ(obj->Events(), "down click up");

    // A fresh object ignores clicks until told otherwise.
    TTestObj fresh;
    EXPECT_TRUE(fresh.IgnoreClick());
    fresh.SetSensitive(true);
    EXPECT_FALSE(fresh.IgnoreClick());
}

TEST(ObjBaseInput, PointerOverRunsOverAndLeaveOnChangesOnly)
{
    TFixture f;
    TTestObj* obj = f.Add("Obj", 10, 10, 10, 10, [](int x, int) { return x < 5; });
    obj->GiveMacros({19, 20});
    // Marker values: the runs below must still see 77 and 78, which they would not if these macros
    // set values like the press and release ones do.
    f.scene.SetEventValue1(77);
    f.scene.SetEventValue2(78);
    struct Step {
        float x, y;
        bool taken;
    };
    // The first two points are on solid pixels and give one "over". At x = 18 the pointer is on
    // transparent column 8, which counts as having left; (30, 30) changes nothing more. Returning
    // to column 1 gives the second "over".
    const Step steps[] = {{12, 12, true}, {13, 13, true}, {18, 12, false}, {30, 30, false}, {11, 11, true}};
    for (const Step& s : steps) {
        EXPECT_EQ(obj->MouseMove(s.x, s.y), s.taken) << s.x;
        EXPECT_EQ(obj->MouseIn(), s.taken) << s.x;
    }
    EXPECT_EQ(obj->Events(), "over leave over");
    EXPECT_EQ(obj->RunOf(19)->V1, 77) << "the pointer-over macros set no values of their own";
    EXPECT_EQ(obj->RunOf(20)->V2, 78);

    obj->SetMouseIn(true);
    EXPECT_EQ(obj->Events(), "over leave over") << "no change, no macro";
    obj->SetVisible(false);
    EXPECT_FALSE(obj->MouseMove(11, 11)) << "a hidden object takes no move";
    EXPECT_EQ(obj->Events(), "over leave over leave");
    obj->SetVisible(true);
    obj->SetMouseIn(true);
    obj->SetMouseIn(false);
    EXPECT_EQ(obj->Events(), "over leave over leave over leave");

    // A dragged object keeps the pointer however far it goes.
    TTestObj* drag = f.Add("Drag", 50, 50, 10, 10);
    drag->GiveMacros({19, 20});
    drag->SetFloatWhenClick(true);
    ASSERT_TRUE(drag->MouseDown(51, 51));
    // A move during a drag carries the object along and is taken without leaving, so "over" runs
    // once and "leave" does not run.
    EXPECT_TRUE(drag->MouseMove(300, 300));
    EXPECT_TRUE(drag->MouseMove(-300, 300));
    EXPECT_TRUE(drag->MouseIn());
    EXPECT_EQ(drag->Events(), "over");
}

TEST(ObjBaseInput, TheContainerUnderADraggedObjectIsHot)
{
    TFixture f;
    TTestObj* box = f.Box("Box", 100, 100, 0);
    f.Add("Plain", 200, 200, 20, 20); // not a container
    TTestObj* obj = f.Draggable("Obj", 0, 0, 0);
    ASSERT_TRUE(obj->MouseDown(1, 1));
    EXPECT_EQ(f.scene.CaptureMouseObj(), obj);
    struct Step {
        float x, y;
        TXQObjBase* hot;
    };
    // Grabbed at (1, 1), the object lies one pixel up and left of the pointer: 106 puts it at 105,
    // centred on the box. At 204 it lies over Plain, which is no container, so the hot one becomes
    // null again. The last step returns to the box for the release below.
    const Step steps[] = {{106, 106, box}, {205, 205, nullptr}, {400, 400, nullptr}, {111, 111, box}};
    for (const Step& s : steps) {
        EXPECT_TRUE(obj->MouseMove(s.x, s.y));
        EXPECT_EQ(f.scene.HotContainer(), s.hot) << s.x;
    }
    TMouseGestureInfo info;
    obj->MouseUp(111, 111, &info);
    EXPECT_EQ(f.scene.HotContainer(), nullptr) << "a release ends the hot tracking";
    EXPECT_EQ(box->DragDropName(), QStringLiteral("Obj"));

    // A release clears the hot container even when the object was not pressed.
    f.scene.SetHotContainer(box);
    obj->MouseUp(0, 0, &info);
    EXPECT_EQ(f.scene.HotContainer(), nullptr);
}

TEST(ObjBaseInput, DropRunsTheHostHookThenPairsThenTheDropMacro)
{
    struct Case {
        const char* what;
        bool autoBox;  // the container takes part in pairing
        float to;      // where the object is released (its top-left corner)
        bool onBox;
        const char* log;
        float endX;
    };
    // "Obj moved" appears only when the drop changes the position: 100 and 110 are both centred to
    // 105, but a release at 105 is already there. A plain container leaves the object where it
    // fell. With nothing below, it goes back to its start at 0.
    const Case cases[] = {
        {"left of centre on a pairing box", true, 100, true, "host drop Obj|Obj moved|Obj drop", 105},
        {"right of centre on a pairing box", true, 110, true, "host drop Obj|Obj moved|Obj drop", 105},
        {"centred on a pairing box", true, 105, true, "host drop Obj|Obj drop", 105},
        {"on a plain container", false, 100, true, "host drop Obj|Obj drop", 100},
        {"on nothing", true, 300, false, "host drop Obj|Obj moved|Obj drop", 0},
    };
    for (const Case& c : cases) {
        TFixture f;
        TTestObj* box = f.Add("Box", 100, 100, 20, 20);
        box->SetContainer(true);
        box->SetValue(426, c.autoBox ? 1 : 0, QString(), nullptr);
        TTestObj* obj = f.Draggable("Obj", 0, 0, 0);
        obj->GiveMacros({8});
        // The scene's hook comes first in each case, before pairing has moved the object.
        f.scene.OnDrop = [&](TObject* Sender, TXQObjBase* Obj) {
            EXPECT_EQ(Sender, &f.scene);
            f.log << QStringLiteral("host drop ") + Obj->ObjName();
        };
        ASSERT_TRUE(obj->MouseDown(1, 1));
        ASSERT_TRUE(obj->MouseMove(c.to + 1, c.to + 1));
        // Cleared after the drag, and the moved hook is attached only now, so the log holds just
        // what the release itself causes.
        f.log.clear();
        obj->SetOnMoved([&](TObject*) { f.log << QStringLiteral("Obj moved"); });
        TMouseGestureInfo info;
        obj->MouseUp(c.to + 1, c.to + 1, &info);
        EXPECT_EQ(f.log.join(QLatin1Char('|')).toStdString(), c.log) << c.what;
        const TRun* drop = obj->RunOf(8);
        ASSERT_NE(drop, nullptr) << c.what;
        // The drop macro is told about the container below even when that container takes no part
        // in pairing and no names are exchanged.
        EXPECT_EQ(drop->EventObj, c.onBox ? box : nullptr) << c.what;
        EXPECT_EQ(drop->V2, 0) << c.what;
        EXPECT_EQ(obj->XPos(), c.endX) << c.what;
        EXPECT_EQ(box->DragDropName(), c.onBox && c.autoBox ? QStringLiteral("Obj") : QString()) << c.what;
        EXPECT_EQ(obj->DragDropName(), c.onBox && c.autoBox ? QStringLiteral("Box") : QString()) << c.what;
    }
}

TEST(ObjBaseInput, FloatStartsADragThatDropsLikeAPress)
{
    TFixture f;
    TTestObj* box = f.Box("Box", 100, 100, 0);
    TTestObj* obj = f.Draggable("Obj", 0, 0, 0);
    obj->GiveMacros({5, 8});
    obj->Float();
    EXPECT_TRUE(obj->MouseMove(110, 110)); // the centre follows the pointer
    EXPECT_EQ(obj->XPos(), 105);
    EXPECT_EQ(f.scene.HotContainer(), box);
    TMouseGestureInfo info;
    // False because there is no click macro; the drop and the pairing still take place.
    EXPECT_FALSE(obj->MouseUp(110, 110, &info));
    EXPECT_EQ(obj->Events(), "up drop");
    EXPECT_EQ(box->DragDropName(), QStringLiteral("Obj"));
}

TEST(ObjBaseInput, PairingThroughTheScriptNames)
{
    TFixture f;
    TTestObj* a = f.Box("BoxA", 100, 100, 0);
    TTestObj* b = f.Box("BoxB", 200, 100, 0);
    TTestObj* obj = f.Draggable("Obj", 0, 0, 0);

    a->SetValue(431, 0, QStringLiteral("obj"), nullptr); // names compare ignoring case
    EXPECT_EQ(obj->XPos(), 105);
    EXPECT_EQ(obj->YPos(), 105);
    // The container returns the name as it was written, "obj", and not the object's own spelling
    // "Obj".
    EXPECT_EQ(Text(a, 431), QStringLiteral("obj"));
    EXPECT_EQ(Text(a, 430), QString()) << "a container has no container name";
    EXPECT_EQ(Text(obj, 430), QStringLiteral("BoxA"));
    EXPECT_EQ(Text(obj, 431), QString()) << "an object that is no container has no drop name";

    // Moving it to another container: the first one forgets it.
    b->SetValue(431, 0, QStringLiteral("Obj"), nullptr);
    EXPECT_EQ(obj->XPos(), 205);
    EXPECT_EQ(a->DragDropName(), QString());
    EXPECT_EQ(obj->DragDropName(), QStringLiteral("BoxB"));

    // An unknown name changes nothing.
    b->SetValue(431, 0, QStringLiteral("Nobody"), nullptr);
    // The lookup fails before anything is released, so an unknown name does not act like an empty
    // one, which would let the held object go.
    EXPECT_EQ(b->DragDropName(), QStringLiteral("Obj"));
    EXPECT_EQ(obj->XPos(), 205);

    // Letting go through the object: the container forgets it, the object stays.
    obj->SetValue(430, 0, QString(), nullptr);
    EXPECT_EQ(b->DragDropName(), QString());
    EXPECT_EQ(obj->DragDropName(), QString());
    EXPECT_EQ(obj->XPos(), 205);

    // Letting go through the container: the object goes back to its start.
    b->SetValue(431, 0, QStringLiteral("Obj"), nullptr);
    ASSERT_EQ(obj->DragDropName(), QStringLiteral("BoxB"));
    // The same empty name that left the object in place when set through the object itself sends
    // it home when set through the container.
    b->SetValue(431, 0, QString(), nullptr);
    EXPECT_EQ(obj->XPos(), 0);
    EXPECT_EQ(obj->YPos(), 0);
    EXPECT_EQ(b->DragDropName(), QString());
    EXPECT_EQ(obj->DragDropName(), QString());

    // A float number that does not match sends the object back and frees its container.
    TTestObj* picky = f.Box("Picky", 300, 100, 9);
    a->SetValue(431, 0, QStringLiteral("Obj"), nullptr);
    // Changing the number does not disturb the pairing with BoxA, whose number 0 takes any object.
    // It matters only for the next container, where 4 does not equal 9.
    obj->SetValue(427, 4, QString(), nullptr);
    picky->SetValue(431, 0, QStringLiteral("Obj"), nullptr);
    EXPECT_EQ(obj->XPos(), 0);
    EXPECT_EQ(a->DragDropName(), QString());
    EXPECT_EQ(picky->DragDropName(), QString());
    EXPECT_EQ(obj->DragDropName(), QString());
}

TEST(ObjBaseInput, WheelAndDoubleClickInsideTheObjectRectangle)
{
    struct Case {
        float x, y;
        bool inside;
    };
    // The rectangle runs from 10 to 40 and from 20 to 30. Its left and top edges belong to it, its
    // right and bottom edges do not: x = 39.9 is inside and x = 40 is not.
    const Case cases[] = {
        {10, 20, true}, {39.9f, 29.9f, true}, {40, 25, false}, {25, 30, false}, {9.9f, 25, false},
    };
    for (const Case& c : cases) {
        TFixture f;
        TTestObj* obj = f.Add("Obj", 10, 20, 30, 10, [](int, int) { return false; }); // no solid pixel
        obj->SetIgnoreClick(true); // neither looks at it
        obj->GiveMacros({21, 24});
        // Old text that the wheel must replace with its delta and the double click must empty;
        // without it an untouched string would look the same as an emptied one.
        f.scene.SetEventString(QStringLiteral("old"));
        EXPECT_EQ(obj->MouseWheel(-120, c.x, c.y), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(obj->DoubleClick(c.x, c.y), c.inside) << c.x << "," << c.y;
        if (!c.inside) {
            EXPECT_EQ(obj->Events(), "");
            continue;
        }
        ASSERT_EQ(obj->Events(), "wheel dblclk");
        // Compared as floats because the expected value is a float subtraction, such as 39.9f -
        // 10, while the scene keeps doubles.
        EXPECT_FLOAT_EQ(float(obj->Runs[0].V1), c.x - 10);
        EXPECT_FLOAT_EQ(float(obj->Runs[0].V2), c.y - 20);
        EXPECT_EQ(obj->Runs[0].S, QStringLiteral("-120"));
        EXPECT_FLOAT_EQ(float(obj->Runs[1].V1), c.x - 10);
        EXPECT_EQ(obj->Runs[1].S, QString()) << "a double click empties the event text";
    }

    TFixture f;
    TTestObj* obj = f.Add("Obj", 10, 20, 30, 10);
    EXPECT_FALSE(obj->MouseWheel(120, 15, 25)) << "no macro, not taken";
    EXPECT_FALSE(obj->DoubleClick(15, 25));

    // A kind with its own rectangle is tested against that rectangle.
    obj->GiveMacros({21, 24});
    // (80, 80) is far outside the object's 30 x 10 area at (10, 20), so only the overridden
    // rectangle can accept it. The local x still counts from the position: 80 - 10 = 70.
    obj->RectOverride = QRectF(0, 0, 100, 100);
    EXPECT_TRUE(obj->MouseWheel(120, 80, 80));
    EXPECT_TRUE(obj->DoubleClick(80, 80));
    EXPECT_FLOAT_EQ(float(obj->Runs[0].V1), 70) << "the local point is still from the position";
}

TEST(ObjBaseInput, HotTrackFrameIsAFaintOutline)
{
    TTestObj obj;
    obj.SetPosition(10, 10);
    obj.SetSize(20, 20);
    // One object serves both rounds: the first draw moves its opacity from 10 to 15 for the
    // second.
    for (int opacity : {10, 15}) {
        ASSERT_EQ(obj.HotOpacity(), opacity);
        // A fresh context per round, so the second frame is not blended over the first.
        TXQDibContext ctx(40, 40);
        ctx.Clear();
        obj.DrawHottrack(&ctx);
        const QImage& out = *ctx.Bitmap();
        // Percent to alpha in whole numbers: 10 gives 25 and 15 gives 38. The tolerance of 3 below
        // leaves room for rounding while drawing.
        const int want = opacity * 255 / 100;
        // The object covers 10 to 29 on both axes, so 29 = 10 + 20 - 1 is its last column and row.
        // The frame lies on these outermost pixels, inside the rectangle.
        for (QPoint edge : {QPoint(10, 10), QPoint(20, 10), QPoint(10, 20), QPoint(29, 20), QPoint(20, 29)}) {
            const QRgb px = out.pixel(edge);
            EXPECT_NEAR(qAlpha(px), want, 3) << edge.x() << "," << edge.y();
            EXPECT_EQ(qRed(px), qBlue(px)) << "white";
        }
        // The pixels on both sides of the line stay empty: 11 just inside, 9 and 30 just outside.
        // The frame is one pixel wide and the middle is not filled.
        for (QPoint off : {QPoint(20, 20), QPoint(11, 20), QPoint(30, 20), QPoint(9, 20), QPoint(20, 30)})
            EXPECT_EQ(qAlpha(out.pixel(off)), 0) << off.x() << "," << off.y();
    }
}
