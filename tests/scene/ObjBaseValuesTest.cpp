// Base scripting properties: every id read and written through GetValue and SetValue, the listed
// ids, object values, and the side effects of the writes that carry more than a field.
#include "scene/ObjBase.h"

#include "scene/Scene.h"
#include "scripting/PropNames.h"

#include <gtest/gtest.h>

#include <set>

using namespace pimoli;

namespace {

// Opens protected state of the base class to the tests. The constructor plants style 12, which the
// Style row below must still read after writing 3, and the collided flag can be raised without
// staging a collision.
class TTestObj : public TXQObjBase {
public:
    TTestObj() { FStyle = 12; }
    bool HasCollided() const { return FHasCollided; }
    void SetHasCollided(bool Value) { FHasCollided = Value; }
};

// The outputs of one GetValue call. As the tests use them, kind 2 means the number counts, 3 the
// text and 6 the object.
struct TRead {
    uint8_t kind;
    double value;
    QString text;
    TObject* obj;
};

// Fills the outputs with marker values before the call, so an output that GetValue leaves alone
// shows up as -99 or "junk". Passed does the same for the object output, which is expected to stay
// untouched when it is not used.
TRead Read(TXQObjBase& Obj, uint16_t pn, TObject* Passed = nullptr)
{
    TRead r{0, -99, QStringLiteral("junk"), Passed};
    r.kind = Obj.GetValue(pn, r.value, r.text, r.obj);
    return r;
}

// A scene with a 640 x 400 view and one object at (10, 20), 40 x 30.
struct TFixture {
    TXQScene scene;
    // Handed to the scene as a raw pointer in the constructor; nothing in the fixture deletes it.
    TTestObj* obj = new TTestObj;
    TFixture()
    {
        scene.SetViewSize(640, 400);
        scene.AddObject(obj);
        obj->SetParent(&scene);
        obj->SetObjName(QStringLiteral("Ball"));
        obj->SetSize(40, 30);
        obj->SetPosition(10, 20);
    }
};

} // namespace

TEST(ObjBaseValues, EveryBaseIdReadsAndWrites)
{
    // One write and the read that follows it. The number and the text are both passed to SetValue;
    // which one is compared depends on the kind, and the other output must come back cleared.
    struct Case {
        uint16_t pn;
        double set;       // IValue
        const char* text; // SValue
        uint8_t kind;     // of the read after the write
        double value;     // number read (kind 2)
        const char* read; // text read (kind 3)
    };
    // Read-only rows write a value that differs from the expected one, so a write that got through
    // would fail: Style writes 3 and still reads 12, AbsX writes 99 and still reads the fixture's
    // 10. Whole-number ids round halves to even, so Width turns 50.5 into 50 and Tag turns 7.5
    // into 8. OriginX stops at 39 because the object is 40 wide.
    const Case cases[] = {
        {1, 0, "hello", 3, 0, "hello"},         // Info
        {2, 2.5, "", 2, 2, ""},                 // Level, halves to even
        {3, 1, "", 2, 1, ""},                   // Collision
        {4, 0, "", 2, 0, ""},                   // Active
        {5, 15.5, "", 2, 15.5, ""},             // XPos
        {6, -4, "", 2, -4, ""},                 // YPos
        {7, 50.5, "", 2, 50, ""},               // Width
        {8, -5, "", 2, 0, ""},                  // Height: never negative
        {9, 0, "", 2, 0, ""},                   // Visible
        {10, 100, "", 2, 39, ""},               // OriginX: at most Width - 1
        {11, -3, "", 2, 0, ""},                 // OriginY
        {12, 0, "", 2, -1, ""},                 // FlipX
        {13, 7, "", 2, 1, ""},                  // FlipY
        {14, 150, "", 2, 100, ""},              // Opacity
        {15, 1, "", 2, 1, ""},                  // CanFloat
        {16, 1, "", 2, 1, ""},                  // Sensitive
        {82, 7.5, "", 2, 8, ""},                // Tag
        {100, 1, "", 2, 0, ""},                 // MousePressed: read only
        {101, 1, "", 2, 0, ""},                 // MouseIn: read only
        {116, 0, "", 2, 0, ""},                 // EnableClickEvent: not read
        {117, 0, "", 2, 0, ""},                 // EnableCollideEvent: not read
        {118, 0, "", 2, 0, ""},                 // EnableEndEvent: not read
        {119, 33, "", 2, 33, ""},               // FX
        {120, 44, "", 2, 44, ""},               // FY
        {121, 5, "", 2, -1, ""},                // DibID: read only
        {132, 1, "", 2, 1, ""},                 // Container
        {134, 0, "Root", 3, 0, "Root"},         // Parent
        {135, 0, "Ball2", 3, 0, "Ball2"},       // Name
        {157, 2.5, "", 2, 2.5, ""},             // Store1
        {158, -1.25, "", 2, -1.25, ""},         // Store2
        {177, 1, "", 2, 0, ""},                 // Sounding: read only
        {183, 0, "", 2, 1, ""},                 // IsInView
        {198, 0, "", 2, 0, ""},                 // ShowHottrack
        {199, 4, "", 2, 4, ""},                 // HotCursor
        {200, 3, "", 2, 12, ""},                // Style: read only
        {203, 255, "", 2, 255, ""},             // HottrackColor
        {210, 0, "", 2, 0, ""},                 // IgnoreClick
        {212, 1, "", 2, 1, ""},                 // Locked
        {219, 1, "", 2, 1, ""},                 // PathMoving: the flag on an empty path
        {349, 5, "", 2, 5, ""},                 // DragLeft
        {350, 6, "", 2, 6, ""},                 // DragTop
        {351, 70, "", 2, 70, ""},               // DragRight
        {352, 80, "", 2, 80, ""},               // DragBottom
        {353, 1, "", 2, 1, ""},                 // AutoMoveFront
        {362, 9, "", 2, 0, ""},                 // PathPointCount: read only
        {363, 3, "", 2, -1, ""},                // PathIndex: an empty path clamps to -1
        {378, 1.23456789012, "", 2, 1.23456789012, ""}, // TagFloat keeps the double
        {380, 99, "", 2, 10, ""},               // AbsX: read only
        {381, 99, "", 2, 20, ""},               // AbsY: read only
        {402, 0, "", 2, 0, ""},                 // NegCollide
        {403, 0, "Wall", 3, 0, "Wall"},         // CollidedObj
        {404, 0, "", 2, 1, ""},                 // AbsVisible: read only
        {417, 1, "", 2, 1, ""},                 // OwnTransform
        {426, 1, "", 2, 1, ""},                 // AutoDragDrop
        {427, 3.5, "", 2, 4, ""},               // FloatID
        {428, 12, "", 2, 12, ""},               // DragOrgX
        {429, 13, "", 2, 13, ""},               // DragOrgY
        {430, 0, "Box", 3, 0, "Box"},           // ContainerName, on a non-container
        {431, 0, "Nobody", 3, 0, ""},           // DropName, on a non-container
        {438, 0, "t a g", 3, 0, "t a g"},       // TagString
        {0, 5, "", 2, 0, ""},                   // unknown numbers read as 0
        {17, 5, "", 2, 0, ""},
        {445, 5, "", 2, 0, ""},
        {999, 5, "x", 2, 0, ""},
    };
    for (const Case& c : cases) {
        // A fresh scene for each row, since one write can change the limits of another id: with
        // Width left at 50, OriginX would be allowed up to 49 instead of 39.
        TFixture f;
        f.obj->SetValue(c.pn, c.set, QString::fromUtf8(c.text), nullptr);
        const TRead r = Read(*f.obj, c.pn);
        EXPECT_EQ(r.kind, c.kind) << "id " << c.pn;
        if (c.kind == 2) {
            EXPECT_DOUBLE_EQ(r.value, c.value) << "id " << c.pn;
            // The text went in as "junk", so GetValue has to empty it even when it returns a
            // number.
            EXPECT_EQ(r.text, QString()) << "id " << c.pn;
        } else {
            // In the same way the number must be reset from -99 to 0 when a text is returned.
            EXPECT_EQ(r.value, 0) << "id " << c.pn;
            EXPECT_EQ(r.text, QString::fromUtf8(c.read)) << "id " << c.pn;
        }
        EXPECT_EQ(r.obj, nullptr) << "id " << c.pn;
    }

    // The table covers every id the base class lists, and the three it handles unlisted.
    std::set<int> covered;
    for (const Case& c : cases) covered.insert(c.pn);
    TPropertyList listed;
    TTestObj obj;
    obj.GetPropsToList(listed);
    // A property added to the list without a row in the table fails here and names its id.
    for (const TPropertyListItem& item : listed) EXPECT_TRUE(covered.count(item.Id)) << item.Id;
    for (int id : {212, 353, 417}) EXPECT_TRUE(covered.count(id)) << id;
}

TEST(ObjBaseValues, ListedIdsInOrder)
{
    TTestObj obj;
    TPropertyList list;
    obj.GetPropsToList(list);
    // Asserted and not just expected, because the lines below index into the list. A new listed
    // property changes this count and needs a row in the table of the first test as well.
    ASSERT_EQ(list.size(), 57u);
    // Only the first ten ids and the last one are tied to a position; the order between them is
    // not checked here.
    const int first[] = {200, 121, 135, 134, 1, 2, 3, 402, 403, 4};
    for (size_t i = 0; i < std::size(first); ++i) EXPECT_EQ(list[i].Id, first[i]) << i;
    EXPECT_EQ(list[0].Name, QStringLiteral("Style"));
    EXPECT_EQ(list[2].Name, QStringLiteral("Name"));
    EXPECT_EQ(list.back().Id, 431);
    EXPECT_EQ(list.back().Name, QStringLiteral("DropName"));
    for (const TPropertyListItem& item : list) {
        EXPECT_NE(item.Id, 212);
        EXPECT_NE(item.Id, 353);
        EXPECT_NE(item.Id, 417);
    }
}

TEST(ObjBaseValues, ObjectValuesOfTagAndStores)
{
    TFixture f;
    // Declared after the fixture, so it is destroyed first. By then the last write of each round
    // has put a plain number back in all three ids.
    TTestObj other;
    for (uint16_t pn : {82, 157, 158}) {
        // A number and an object are passed together. The read gives kind 6, so the object wins
        // over the 5.
        f.obj->SetValue(pn, 5, QString(), &other);
        TRead r = Read(*f.obj, pn);
        EXPECT_EQ(r.kind, 6) << pn;
        EXPECT_EQ(r.obj, &other) << pn;
        // A null object turns the id back into a number. If the old object were still held, the
        // next read would give kind 6 again.
        f.obj->SetValue(pn, 6, QString(), nullptr);
        r = Read(*f.obj, pn, &other);
        EXPECT_EQ(r.kind, 2) << pn;
        EXPECT_EQ(r.value, 6) << pn;
        EXPECT_EQ(r.obj, &other) << "an unused object output stays as passed, id " << pn;
    }
}

TEST(ObjBaseValues, WritesWithMoreThanAField)
{
    {
        TFixture f;
        // Dragging and containing exclude each other: switching either one on has to switch the
        // other off, so both directions are tried on the same object.
        f.obj->SetContainer(true);
        f.obj->SetValue(15, 1, QString(), nullptr); // CanFloat on a container
        EXPECT_TRUE(f.obj->FloatWhenClick());
        EXPECT_FALSE(f.obj->Container());
        EXPECT_FALSE(f.obj->IgnoreClick());
        f.obj->SetValue(132, 1, QString(), nullptr); // Container on a draggable object
        EXPECT_TRUE(f.obj->Container());
        EXPECT_FALSE(f.obj->FloatWhenClick());
    }
    {
        TFixture f;
        // The three event switches are checked through their public fields, because reading ids
        // 116 to 118 gives 0 whatever they hold.
        f.obj->SetValue(116, 0, QString(), nullptr);
        EXPECT_FALSE(f.obj->EnableClickEvent);
        EXPECT_TRUE(f.obj->IgnoreClick()) << "switching clicks off leaves IgnoreClick";
        // Switching click events on also clears IgnoreClick. The pair is not symmetrical, since
        // switching them off did not touch it.
        f.obj->SetValue(116, 1, QString(), nullptr);
        EXPECT_TRUE(f.obj->EnableClickEvent);
        EXPECT_FALSE(f.obj->IgnoreClick());
        f.obj->SetValue(117, 0, QString(), nullptr);
        f.obj->SetValue(118, 0, QString(), nullptr);
        EXPECT_FALSE(f.obj->EnableCollideEvent);
        EXPECT_FALSE(f.obj->EnableEndEvent);
    }
    {
        TFixture f;
        // Plants an earlier hit. Writing Collision must forget it, even though the write switches
        // collisions on.
        f.obj->SetHasCollided(true);
        f.obj->SetValue(3, 1, QString(), nullptr);
        EXPECT_FALSE(f.obj->HasCollided());
    }
    {
        TFixture f;
        f.obj->SetValue(16, 1, QString(), nullptr); // Sensitive clears IgnoreClick
        EXPECT_FALSE(f.obj->IgnoreClick());
    }
}

// Compares two ways of setting the same coordinate. Id 5 goes through the full move, with
// children, the moved callback and the absolute rectangle; id 119 changes the stored number and
// none of these.
TEST(ObjBaseValues, XPosMovesWhileFXOnlyWrites)
{
    TFixture f;
    auto* child = new TTestObj;
    f.scene.AddObject(child);
    child->SetParent(&f.scene);
    child->SetObjName(QStringLiteral("Child"));
    // The child is tied to its parent by name, so both objects need their names and their scene
    // before this call.
    child->SetParentObjName(QStringLiteral("Ball"));
    int moved = 0;
    f.obj->SetOnMoved([&moved](TObject*) { ++moved; });

    // The ball goes from 10 to 30. The child, whose position was never set, ends at 20, which is
    // the distance moved and not the ball's own x.
    f.obj->SetValue(5, 30, QString(), nullptr);
    EXPECT_EQ(child->XPos(), 20) << "the child follows";
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(Read(*f.obj, 380).value, 30);

    // Lowers the flag the earlier steps may have raised, so the check below speaks of the FX write
    // alone.
    f.scene.NeedDrawNow = false;
    f.obj->SetValue(119, 50, QString(), nullptr);
    EXPECT_EQ(f.obj->XPos(), 50);
    EXPECT_EQ(child->XPos(), 20);
    EXPECT_EQ(moved, 1);
    EXPECT_FALSE(f.scene.NeedDrawNow);
    EXPECT_EQ(Read(*f.obj, 380).value, 30) << "the cached rectangle keeps its place";
}

TEST(ObjBaseValues, IsInViewNeedsAnOverlap)
{
    struct Case {
        float x, y;
        int in;
    };
    // The object is 40 x 30 and the view 640 x 400. At x = -39 the right edge is at 1 and one
    // column still shows; at -40 it is at 0 and only touches the view, which does not count. At
    // 639.5 half a pixel is enough. The y values test the same edges with 400 and 30.
    const Case cases[] = {
        {10, 20, 1}, {-39, 0, 1}, {-40, 0, 0}, {640, 0, 0}, {639.5f, 0, 1}, {0, 400, 0}, {0, -30, 0}, {0, -29, 1},
    };
    for (const Case& c : cases) {
        TFixture f;
        f.obj->SetPosition(c.x, c.y);
        EXPECT_EQ(Read(*f.obj, 183).value, c.in) << c.x << "," << c.y;
    }
    TTestObj loose; // without a scene nothing is in view
    loose.SetSize(10, 10);
    EXPECT_EQ(Read(loose, 183).value, 0);
}

TEST(ObjBaseValues, PathMovingSwitch)
{
    TFixture f;
    // What a write of 1 does depends on the flag. While it is off, the write just raises it, even
    // without a path; while it is on, the path is looked at, and an empty one drops the flag
    // again.
    f.obj->SetValue(219, 1, QString(), nullptr);
    EXPECT_TRUE(f.obj->PathMoving()) << "first write sets the flag";
    f.obj->SetValue(219, 1, QString(), nullptr);
    EXPECT_FALSE(f.obj->PathMoving()) << "an empty path cannot be walked";

    // Three steps from 0 to 9 make four points, indices 0 to 3. Index 8 is set past the end on
    // purpose, and after the second write below it must be 3.
    f.obj->PathObject()->CreateLinear(0, 0, 9, 0, 3);
    f.obj->PathObject()->SetIndex(8);
    f.obj->SetValue(219, 1, QString(), nullptr);
    EXPECT_TRUE(f.obj->PathMoving());
    EXPECT_EQ(f.obj->PathObject()->MaxPoint(), 4);
    f.obj->SetValue(219, 1, QString(), nullptr);
    EXPECT_EQ(f.obj->PathObject()->Index(), 3) << "the index is kept inside the path";
    f.obj->SetValue(219, 0, QString(), nullptr);
    EXPECT_FALSE(f.obj->PathMoving());
    EXPECT_EQ(f.obj->PathObject()->MaxPoint(), 0) << "switching off clears the path";
}

TEST(ObjBaseValues, CollideObjectByName)
{
    TFixture f;
    auto* wall = new TTestObj;
    wall->SetObjName(QStringLiteral("Wall"));
    f.scene.AddObject(wall);
    // The wall is called "Wall", so finding it by "wall" shows that the lookup ignores case. The
    // name is stored as it was written, which the next check relies on.
    f.obj->SetValue(403, 0, QStringLiteral("wall"), nullptr);
    EXPECT_EQ(f.obj->CollideObj(), wall);
    f.obj->SetValue(403, 0, QStringLiteral("WALL"), nullptr);
    EXPECT_EQ(f.obj->CollideObjName(), QStringLiteral("wall")) << "the same name in other letters is no change";
    f.obj->SetValue(403, 0, QString(), nullptr);
    EXPECT_EQ(f.obj->CollideObj(), wall) << "an empty name keeps the object";
    // Unlike an empty name, a name that no object carries drops the current object.
    f.obj->SetValue(403, 0, QStringLiteral("Nobody"), nullptr);
    EXPECT_EQ(f.obj->CollideObj(), nullptr);

    // The object is already null from the step before, so a wall found below could only come from
    // the write in design mode.
    f.scene.Designing = true;
    f.obj->SetValue(403, 0, QStringLiteral("Wall"), nullptr);
    EXPECT_EQ(f.obj->CollideObjName(), QStringLiteral("Wall"));
    EXPECT_EQ(f.obj->CollideObj(), nullptr) << "not resolved in design mode";
}
