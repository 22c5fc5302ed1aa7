// Path movers in a playing scene: the step tables of every path style, speed, return and
// alignment, deleted objects and deleted movers, the clear and path-to commands, the stored form
// byte for byte, copies and script properties.
#include "MotionTestUtil.h"
#include "SpriteFixture.h"

#include "objects/motion/PathMover.h"
#include "objects/motion/Sprite.h"

#include <string>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// The tests build objects and a mover, call Start, then step and compare places and log. The
// objects must exist before Start, because the mover looks up its source names when play begins.
class PathMoverPlay : public MotionScene {
protected:
    // A mover with a path of points (x, y) and angles 10, 20, ...; Sources as property-text values.
    TXQObjPathMover* Mover(std::initializer_list<QPointF> Points, std::initializer_list<const char*> Sources,
                           const char* Macro = "Log $ItemIndex")
    {
        // The fixed name is what the scripts in these tests address, as in "Clear Mover".
        auto* m = Place<TXQObjPathMover>("Mover");
        int angle = 10;
        for (const QPointF& p : Points) {
            // Point i gets the angle 10 * (i + 1), so an angle of 20 in a check means point 1.
            m->Path().Add(std::make_unique<TPathItem>(float(p.x()), float(p.y()), float(angle)));
            angle += 10;
        }
        // The order of the sources matters: when two name the same object, the first one counts.
        for (const char* s : Sources) m->SetPropText(QStringLiteral("Source"), QString::fromLatin1(s));
        // The parameter hides the fixture's method of the same name, hence the explicit this. A
        // null text leaves the mover without a macro.
        if (Macro) m->macroOnUser = this->Macro(Macro);
        return m;
    }
    // The default size of 20 by 10 gives the half sizes 10 and 5 that the alignment checks
    // subtract.
    TXQObjBase* Thing(const char* Name, float X = 0, float Y = 0, int W = 20, int H = 10)
    {
        TXQObjBase* o = Place<TXQObjBase>(Name);
        o->SetSize(W, H);
        o->SetPosition(X, Y);
        return o;
    }
    void Start()
    {
        // Play begins first and the log is emptied after it, so Logged reports only what the steps
        // produce.
        Scene.BeforePlay();
        Take();
    }
    // "x,y" of Obj after each of Steps logic steps, joined by blanks.
    std::string Walk(TXQObjBase* Obj, int Steps)
    {
        std::string out;
        for (int i = 0; i < Steps; ++i) {
            Step();
            // Coordinates are cut to whole numbers, so a fraction would not show in these tables.
            out += (out.empty() ? "" : " ") + std::to_string(int(Obj->XPos())) + "," + std::to_string(int(Obj->YPos()));
        }
        return out;
    }
    std::string Logged()
    {
        std::string out;
        // Numbers are logged with two decimals, and the part before the point is kept: "2.00"
        // becomes "2". Taking the lines empties the log, so a second call reports only newer ones.
        for (const QString& l : Take()) out += (out.empty() ? "" : " ") + l.section(QLatin1Char('.'), 0, 0).toStdString();
        return out;
    }
};

} // namespace

TEST_F(PathMoverPlay, PointByPointStepTables)
{
    struct Case {
        const char* What;
        const char* Return;
        const char* Speed;
        int Steps;
        const char* Places;    // after each step
        const char* ItemIndex; // $ItemIndex of each OnMoveObject
    };
    // The first step goes to point 1, and the macro sees the index already moved on to 2. Without
    // return the index goes from the last point back to 1, skipping point 0. With return each end
    // is held for two steps before turning. At speed 3 the mover acts on steps 3 and 6 of 7, and
    // the macro runs only then.
    const Case cases[] = {
        {"three points, no return", "0", "1", 5, "10,0 20,0 10,0 20,0 10,0", "2 1 2 1 2"},
        {"three points, return", "1", "1", 9, "10,0 20,0 20,0 10,0 0,0 0,0 10,0 20,0 20,0", "2 2 1 0 0 1 2 2 1"},
        {"speed 3", "0", "3", 7, "0,50 0,50 10,0 10,0 10,0 20,0 20,0", "2 1"},
        {"speed 0 from the text counts as 1", "0", "0", 2, "10,0 20,0", "2 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A starts off the path at y = 50, which makes the waiting steps of the speed 3 case
        // visible as "0,50".
        TXQObjBase* a = Thing("A", 0, 50);
        TXQObjPathMover* m = Mover({{0, 0}, {10, 0}, {20, 0}}, {"A,0,0,0,0"});
        m->SetPropText(QStringLiteral("Return"), QString::fromLatin1(c.Return));
        m->SetPropText(QStringLiteral("Speed"), QString::fromLatin1(c.Speed));
        Start();
        EXPECT_EQ(Walk(a, c.Steps), c.Places);
        EXPECT_EQ(Logged(), c.ItemIndex);
        // Frees the mover and the object, so the next case can use the same names; both pointers
        // are dead from here on.
        Scene.Empty();
    }
}

TEST_F(PathMoverPlay, PlacementAlignsTheObjectOrKeepsItsOffset)
{
    // The source fields are name, position style, path style, then horizontal and vertical
    // alignment. At point (110,105), alignment 1 centres the object at (100,100), and 2 puts its
    // right and bottom edges on the point, at (90,95). The relative style ignores alignment: the
    // offset (40,60) - (100,100) = (-60,-40) turns (110,105) into (50,65).
    struct Case {
        const char* Source;
        const char* After2; // two steps: points 1 and 2 of (100,100) (110,105) (130,90)
        const char* ItemIndex;
    };
    // A 20 x 10 object at (40, 60).
    const Case cases[] = {
        {"A,0,0,0,0", "110,105 130,90", "2 1"},
        {"A,0,0,1,1", "100,100 120,85", "2 1"},
        {"A,0,0,2,2", "90,95 110,80", "2 1"},
        {"A,0,0,7,9", "110,105 130,90", "2 1"}, // other alignments count as 0
        {"A,1,0,2,2", "50,65 70,50", "2 1"},    // relative: the collected offset from the first point
        {"A,0,5,0,0", "40,60 40,60", "1 1"}, // another path style: not moved, Current kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Source);
        TXQObjBase* a = Thing("A", 40, 60);
        Mover({{100, 100}, {110, 105}, {130, 90}}, {c.Source});
        Start();
        EXPECT_EQ(Walk(a, 2), c.After2);
        EXPECT_EQ(Logged(), c.ItemIndex) << "OnMoveObject runs for every step";
        Scene.Empty();
    }
}

TEST_F(PathMoverPlay, FollowingByXOrYPicksTheMatchingPoint)
{
    // Path style 1 keeps the object's X and takes Y from the path, style 2 the reverse. Nothing is
    // interpolated: at x = 14 the object gets y = 110 from point 1, not 114. In the relative case
    // the difference 110 - 100 is added to y = 50, giving 60.
    struct Case {
        const char* Source;
        float X, Y;
        float EndX, EndY;
    };
    // Points x = 0, 10, 20, 30 at y = 100, 110, 120, 130; a 20 x 10 object.
    const Case cases[] = {
        {"A,0,1,0,0", 14, 0, 14, 110},   // greatest key below 14: point 1
        {"A,0,1,0,1", 20, 0, 20, 115},   // point 2, middle on the path
        {"A,1,1,0,0", 14, 50, 14, 60},   // relative: the offset of point 1 from point 0
        {"A,0,1,0,0", 31, 7, 31, 7},     // maps to the last point: never matches
        {"A,0,1,0,0", -5, 7, -5, 7},     // below the first key: no point
        {"A,0,1,0,0", 3, 7, 3, 7},       // the first point never matches
        {"A,0,2,0,0", 0, 121, 20, 121},  // by Y: point 2 gives X
        {"A,0,2,2,0", 0, 110, -10, 110}, // right edge on the path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Source + std::string(" at ") + std::to_string(c.X) + "," + std::to_string(c.Y));
        TXQObjBase* a = Thing("A", c.X, c.Y);
        Mover({{0, 100}, {10, 110}, {20, 120}, {30, 130}}, {c.Source});
        Start();
        Step();
        EXPECT_EQ(a->XPos(), c.EndX);
        EXPECT_EQ(a->YPos(), c.EndY);
        EXPECT_EQ(Logged(), "1") << "Current does not change in these styles, OnMoveObject still runs";
        Scene.Empty();
    }
}

TEST_F(PathMoverPlay, ScrollAndRotation)
{
    auto* s = Place<TXQObjSprite>("S");
    s->SetPosition(0, 0);
    TXQObjPathMover* m = Mover({{0, 0}, {10, 0}, {20, 0}}, {"S,0,0,0,0"}, nullptr);
    m->SetEnableRotate(true);
    Start();
    // Scrolled after play has begun, so the mover must use the current scroll position: point 1 at
    // (10,0) plus (-100,-30) gives (-90,-30).
    Scene.SetScrollPosition(-100, -30);
    Step();
    EXPECT_EQ(s->XPos(), -90);
    EXPECT_EQ(s->YPos(), -30);
    EXPECT_EQ(s->Angle(), 20) << "the angle of point 1";
    // Locked between two steps; the next one goes to point 2 and lands on its plain x of 20.
    m->SetLocked(true);
    Step();
    EXPECT_EQ(s->XPos(), 20) << "a locked mover adds no scroll position";
}

TEST_F(PathMoverPlay, ObjectsNamedTwiceOrMissing)
{
    TXQObjBase* a = Thing("A");
    TXQObjBase* b = Thing("B", 0, 50);
    // "a" claims object A, "Nobody" finds none, and the later relative entry for A is passed over.
    // B is bottom-aligned, so its height of 10 puts it at y = -10.
    TXQObjPathMover* m = Mover({{0, 0}, {10, 0}, {20, 0}}, {"a,0,0,0,0", "Nobody,0,0,0,0", "A,1,0,0,0", "B,0,0,0,2"});
    Start();
    ASSERT_EQ(m->Infos().size(), 2u) << "A once (names compare without case), B";
    Step();
    EXPECT_EQ(a->XPos(), 10);
    EXPECT_EQ(a->YPos(), 0) << "the first entry, absolute";
    EXPECT_EQ(b->YPos(), -10);
}

TEST_F(PathMoverPlay, DeletedObjectIsLetGoAndTheNamesCleared)
{
    TXQObjBase* a = Thing("A");
    TXQObjBase* b = Thing("B");
    TXQObjPathMover* m = Mover({{0, 0}, {10, 0}, {20, 0}}, {"A,0,0,0,0", "B,0,0,0,0"});
    Start();
    Step();
    Scene.DeleteThis(a);
    Step();
    EXPECT_EQ(b->XPos(), 20) << "the others keep moving";
    // The macro runs once for each object moved. Both calls in the first step already see index 2,
    // so the index advances once per step and not once per object.
    EXPECT_EQ(Logged(), "2 2 1") << "A's step, B's, then B's alone";
    // The entry stays in the list with its object unset, so the positions of the other entries do
    // not shift.
    EXPECT_FALSE(m->Infos()[0]->Obj.IsSet());
    // The deletion clears the stored names altogether, B's too, although B goes on moving until
    // the next start.
    EXPECT_FALSE(m->GetPropText().contains(QStringLiteral("\rSource:")));
    // The next play start finds no names.
    Start();
    EXPECT_TRUE(m->Infos().empty());
}

TEST_F(PathMoverPlay, DeletedMoverLetsGoOfItsObjects)
{
    TXQObjBase* a = Thing("A");
    TXQObjPathMover* m = Mover({{0, 0}, {10, 0}, {20, 0}}, {"A,0,0,0,0"});
    Start();
    // The listener is set when play starts and marks the object as followed. Its removal along
    // with the mover is what frees the object for another one.
    EXPECT_TRUE(bool(a->OnDeleted()));
    Scene.DeleteThis(m);
    Step();
    EXPECT_FALSE(bool(a->OnDeleted())) << "no listener outlives the mover";
    // Another mover can take the object now; deleting the object afterwards reaches only it.
    TXQObjPathMover* n = Mover({{5, 5}, {15, 5}, {25, 5}}, {"A,0,0,0,0"});
    Start();
    ASSERT_EQ(n->Infos().size(), 1u);
    Scene.DeleteThis(a);
    Step();
    // The new mover's names are cleared by the deletion, which shows that its own listener was
    // installed in place of the old one.
    EXPECT_TRUE(n->Sources().empty());
}

TEST_F(PathMoverPlay, MoverFreedWithTheSceneBeforeItsObjects)
{
    // The mover lies below its object, so emptying the scene frees it first; the object's
    // listener then finds no mover. And the other way round.
    for (bool moverFirst : {true, false}) {
        // Both freeing orders must work: the object's listener may run after its mover is gone, or
        // the mover may be freed after its object.
        SCOPED_TRACE(moverFirst);
        TXQObjBase* a = nullptr;
        if (moverFirst) {
            Mover({{0, 0}, {10, 0}, {20, 0}}, {"A,0,0,0,0"});
            a = Thing("A");
        } else {
            a = Thing("A");
            Mover({{0, 0}, {10, 0}, {20, 0}}, {"A,0,0,0,0"});
        }
        Start();
        EXPECT_TRUE(bool(a->OnDeleted()));
        Scene.Empty();
    }
    // A listener whose mover is gone does not hold the object.
    auto orphan = std::make_unique<TXQObjBase>();
    {
        TXQScene other;
        auto* m = new TXQObjPathMover;
        m->SetParent(&other);
        m->SetPropText(QStringLiteral("Source"), QStringLiteral("Noname,0,0,0,0"));
        orphan->SetParent(&other);
        // The list takes ownership on Add, so for now the object has two owners. Extract below
        // hands back the list's share and release drops it without freeing, which leaves orphan as
        // the only owner before the other scene ends.
        other.ObjectList()->Add(orphan.get());
        other.ObjectList()->Add(m);
        // Play has to start in this scene for the mover to find "Noname" by its empty object
        // name...
        other.BeforePlay();
        EXPECT_TRUE(bool(orphan->OnDeleted()));
        std::unique_ptr<TXQObjBase> taken = other.ObjectList()->Extract(orphan.get());
        taken.release();
        other.ObjectList()->Remove(m); // freed without leaving the scene
    }
    // The object has outlived both its mover and that scene, with the listener still on it.
    // Calling the listener by hand stands for a later deletion.
    ASSERT_TRUE(bool(orphan->OnDeleted()));
    orphan->OnDeleted()(orphan.get()); // reaches nothing
    TXQObjBase* a = Place(std::move(orphan), "A");
    TXQObjPathMover* n = Mover({{0, 0}, {10, 0}, {20, 0}}, {"A,0,0,0,0"});
    Start();
    // A listener alone does not make the object count as taken. While its mover lives the object
    // is skipped, as the test of copying during play shows; here the new mover gets it.
    EXPECT_EQ(n->Infos().size(), 1u);
    Step();
    EXPECT_EQ(a->XPos(), 10);
}

TEST_F(PathMoverPlay, IndexOutsideThePathIsHeldInside)
{
    struct Case {
        const char* What;
        std::vector<QPointF> Points;
        const char* Script; // run before the step
        const char* Places;
    };
    // An index outside the path is held to the nearest point and then moves on as usual: 99 reads
    // point 2 and continues with 1, while -4 reads point 0 and continues with 1. With a single
    // point, index 1 reads point 0 each time.
    const Case cases[] = {
        {"one point: Current 1 reads it", {{7, 8}}, "", "7,8 7,8 7,8"},
        {"ItemIndex 99 reads the last point", {{0, 0}, {10, 0}, {20, 0}}, "Mover.ItemIndex := 99", "20,0 10,0 20,0"},
        {"ItemIndex -4 reads the first", {{0, 0}, {10, 0}, {20, 0}}, "Mover.ItemIndex := -4", "0,0 10,0 20,0"},
        {"cleared path: no move", {{0, 0}, {10, 0}, {20, 0}}, "Clear Mover", "3,4 3,4 3,4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TXQObjBase* a = Thing("A", 3, 4);
        TXQObjPathMover* m = Mover({}, {"A,0,0,0,0"});
        for (const QPointF& p : c.Points) m->Path().Add(std::make_unique<TPathItem>(float(p.x()), float(p.y()), 0));
        Start();
        // Runs between the start and the first step, so the changed index or emptied path meets a
        // mover that has already collected its object.
        RunMacroText(&Scene, m, QString::fromLatin1(c.Script));
        EXPECT_EQ(Walk(a, 3), c.Places);
        Scene.Empty();
    }
}

TEST_F(PathMoverPlay, ClearAndPathToCommands)
{
    TXQObjPathMover* m = Mover({{0, 0}, {1, 1}}, {});
    m->SetPosition(0, 0);
    // A step of 5 places the points 5 apart, both ends included: 20 to the right makes five
    // points, 10 down makes three.
    m->SetStep(5);
    Start();
    RunMacroText(&Scene, m, QStringLiteral("Clear Mover|PathTo Mover 20, 0|PathTo Mover 0, 10").replace(u'|', u'\n'));
    EXPECT_EQ(m->ItemIndex(), -1);
    // Each point carries its segment's heading, 90 for right and 180 for down. The two starting
    // points of the mover are gone, since Clear ran first.
    EXPECT_EQ(m->Path().ToText(), QStringLiteral("0.00:0.00:90.00,5.00:0.00:90.00,10.00:0.00:90.00,15.00:0.00:90.00,"
                                                 "20.00:0.00:90.00,0.00:0.00:180.00,0.00:5.00:180.00,0.00:10.00:180.00,"))
        << "the second segment starts at the mover's position, not at the first's end";
    // The scene's drawing position ends at the last target, (0,10).
    EXPECT_EQ(Scene.GraphX, 0);
    EXPECT_EQ(Scene.GraphY, 10);
    // A wavy segment: the sine line, every point with the segment's heading.
    m->Clear();
    m->SetTurbulent(true);
    m->PathTo(0, 20);
    // Turbulence changes where the points lie, not how many there are: 20 in steps of 5 still
    // makes five. The last one must reach the target's Y, while the middle one leaves the straight
    // line.
    ASSERT_EQ(m->Maximum(), 5);
    EXPECT_EQ(m->Path().GetItem(4)->Y, 20);
    EXPECT_EQ(m->Path().GetItem(2)->Angle, 180);
    EXPECT_NE(m->Path().GetItem(2)->X, 0);
}

TEST_F(PathMoverPlay, PositionAndAngleEditThePointItemIndexNames)
{
    TXQObjPathMover* m = Mover({{0, 0}, {10, 0}, {20, 0}}, {});
    struct Case {
        int Index;
        bool Edits;
    };
    // Of three points only 0 and 1 can be edited. Index 2, the last, is treated like -1: writes go
    // to the mover alone. The index is added to 300 so that a value left from an earlier pass is
    // not mistaken for the new one.
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.Index);
        m->SetValue(165, c.Index, QString(), nullptr);
        m->SetValue(5, 300 + c.Index, QString(), nullptr);
        m->SetValue(6, 400, QString(), nullptr);
        m->SetValue(125, 45, QString(), nullptr);
        EXPECT_EQ(m->XPos(), 300 + c.Index) << "the mover itself moves in every case";
        // Used only where the case edits a point, since index -1 names none.
        const TPathItem* p = m->Path().GetItem(c.Index);
        if (c.Edits) {
            EXPECT_EQ(p->X, 300 + c.Index);
            EXPECT_EQ(p->Y, 400);
            EXPECT_EQ(p->Angle, 45);
            EXPECT_EQ(ReadNumber(m, 5), 300 + c.Index);
            EXPECT_EQ(ReadNumber(m, 125), 45);
        } else {
            // With no point addressed the angle reads 0, although 45 was just written; the mover
            // keeps no angle of its own for it.
            EXPECT_EQ(ReadNumber(m, 125), 0);
            EXPECT_EQ(ReadNumber(m, 6), 400) << "the mover's own position";
        }
    }
    EXPECT_EQ(m->Path().GetItem(2)->X, 20) << "the last point cannot be addressed";
}

TEST_F(PathMoverPlay, ScriptProperties)
{
    TXQObjPathMover m;
    std::vector<uint16_t> own;
    for (const auto& entry : OwnProps(m)) own.push_back(uint16_t(entry.Id));
    // The order is compared as well as the ids, so a property inserted in the middle fails here.
    EXPECT_EQ(own, (std::vector<uint16_t>{169, 28, 30, 165, 223, 125, 251, 193, 360, 361}));
    std::vector<std::unique_ptr<TXQObjPathMover>> made;
    // The movers are kept in a vector because ExpectValues works with plain pointers and does not
    // own them. Halves round to even, so 2.5 gives 2 and 7.5 gives 8. The index of 8 is stored
    // although the path is empty, a Speed of -4 is kept, and writing 169 has no effect on what it
    // reads.
    ExpectValues(
        [&made] {
            made.push_back(std::make_unique<TXQObjPathMover>());
            return made.back().get();
        },
        {{28, 2, 1}, {30, -4, -4}, {30, 2.5, 2}, {165, 7.5, 8}, {223, 1, 1}, {251, 0, 1}, {251, 77, 50}, {251, 12.4, 12},
         {193, 1, 1}, {360, 1, 2}, {360, 4.5, 4.5}, {361, 0.2, 0.5}, {361, 3, 3}, {169, 9, 0}});
}

TEST_F(PathMoverPlay, CopyWhilePlayingSkipsObjectsThatFollowTheOriginal)
{
    Thing("A", 0, 0);
    TXQObjPathMover* m = Mover({{0, 0}, {10, 0}, {20, 0}}, {"A,0,0,0,0"}, nullptr);
    m->SetSpeed(3);
    m->SetPropText(QStringLiteral("SourcePath"), QStringLiteral("M 0 0 L 20 0"));
    // Starting play puts the original's listener on A, which is what makes the copy leave A alone.
    Start();
    auto* clone = dynamic_cast<TXQObjPathMover*>(Scene.NewFrom(m));
    ASSERT_TRUE(clone);
    EXPECT_TRUE(clone->Infos().empty()) << "A already follows the original";
    EXPECT_EQ(clone->Style(), 42);
    EXPECT_EQ(clone->Speed(), 3);
    EXPECT_EQ(clone->SourcePath(), m->SourcePath());
    EXPECT_EQ(clone->Path().ToText(), m->Path().ToText());
    // The source name is copied even though its object was not collected.
    EXPECT_EQ(clone->Sources().size(), 1u);
    EXPECT_EQ(clone->ItemIndex(), 0);
    EXPECT_EQ(clone->macroUserName, QStringLiteral("OnMoveObject"));
}

TEST_F(PathMoverPlay, CopyOfAMoverWhoseObjectsAreFree)
{
    TXQObjBase* a = Thing("A", 0, 0);
    auto* m = Mover({{0, 0}, {10, 0}, {20, 0}}, {"A,0,0,0,0"}, nullptr);
    m->SetSpeed(3);
    // Not played: the objects have no listener yet, so the copy collects them at once.
    std::unique_ptr<TXQObjBase> copy = TXQObjBase::CreateCopy(m);
    auto* clone = static_cast<TXQObjPathMover*>(copy.get());
    ASSERT_EQ(clone->Infos().size(), 1u);
    std::string xs;
    for (int i = 0; i < 7; ++i) {
        clone->Action(&Context);
        xs += std::to_string(int(a->XPos())) + " ";
    }
    // The copy moves on frames 1, 4 and 7. A mover started through BeforePlay at the same speed
    // waits first and moves on step 3.
    EXPECT_EQ(xs, "10 10 10 20 20 20 10 ") << "the first frame, then every third";
}

TEST_F(PathMoverPlay, RecordRoundTripsThroughTheFactory)
{
    TXQObjPathMover m;
    m.SetParent(&Scene);
    m.SetObjName(QStringLiteral("Mover"));
    for (auto [k, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Return", "1"}, {"Speed", "4"}, {"EnableRotate", "1"}, {"Path", "1:2:3,4.5:6:90,"},
             {"SourcePath", "anything, kept"}, {"Step", "0"}, {"Turbulent", "1"}, {"Freq", "1"}, {"Amplify", "x"},
             {"Source", "Car,1,2,1,2"}, {"Source", "Odd,3"}, {"Source", "Bus ,0,1,x,2,extra"}})
        m.SetPropText(QString::fromLatin1(k), QString::fromLatin1(v));
    m.macroOnUser = ParseMacroText(QStringLiteral("Log $ItemIndex"));
    const QString text = m.GetPropText();
    const qsizetype own = text.indexOf(QStringLiteral("\rReturn:"));
    ASSERT_GE(own, 0);
    // "Odd,3" has too few fields and is dropped. "Bus " keeps its blank, its unreadable alignment
    // becomes 0 and the surplus field is ignored. Freq is raised from 1 to 2, the unreadable
    // Amplify becomes 2, and a Step of 0 is kept.
    EXPECT_EQ(text.mid(own + 1),
              QStringLiteral("Return:1\rSpeed:4\rEnableRotate:1\rPath:1.00:2.00:3.00,4.50:6.00:90.00,\r"
                             "SourcePath:anything, kept\rStep:0\rTurbulent:1\rFreq:2.00\rAmplify:2.00\r"
                             "Source:Car,1,2,1,2\rSource:Bus ,0,1,0,2\r"));
    const QByteArray bytes = RecordOf(m);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Style(), 42);
    EXPECT_EQ(back->ID(), -1);
    // Writing the read mover again must not change a byte, so the values corrected on the first
    // reading have to be stable.
    EXPECT_EQ(RecordOf(*back), bytes);
    // A fresh mover's lines.
    TXQObjPathMover fresh;
    // Without sources no Source line is written at all, so the text ends with Amplify.
    EXPECT_TRUE(fresh.GetPropText().endsWith(QStringLiteral(
        "\rReturn:0\rSpeed:1\rEnableRotate:0\rPath:\rSourcePath:\rStep:3\rTurbulent:0\rFreq:3.00\rAmplify:5.00\r")));
}

TEST_F(PathMoverPlay, SceneRoundTripKeepsMoversByteForByte)
{
    Place<TXQObjSprite>("A")->SetPosition(1, 2);
    TXQObjPathMover* m = Mover({{0, 0}, {10, 5}, {20, 0}}, {"A,0,0,1,1"});
    m->SetReturn(true);
    // Saved without starting play, so the mover's source is stored as a name that has not yet been
    // looked up.
    const QByteArray bytes = SceneBytes(Scene);
    TXQScene back;
    ASSERT_TRUE(LoadScene(back, bytes));
    EXPECT_EQ(SceneBytes(back), bytes);
    auto* read = dynamic_cast<TXQObjPathMover*>(back.GetObjectName(QStringLiteral("Mover")));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Path().ToText(), m->Path().ToText());
}

TEST_F(PathMoverPlay, SourceNamesWithPercentSignsSurviveASavedScene)
{
    // Names like "%1" look like the place markers of QString::arg. In a line built by chained arg
    // calls, a later field would take the marker's place and change the name.
    const QStringList names = {QStringLiteral("%1"), QStringLiteral("a%2b"), QStringLiteral("%7%1"), QStringLiteral("100%")};
    TXQObjPathMover* m = Mover({{0, 0}, {10, 5}}, {}, nullptr);
    // Setting the same key again adds a source and does not replace the one before.
    for (const QString& name : names) m->SetPropText(QStringLiteral("Source"), name + QStringLiteral(",1,2,1,2"));
    TXQScene back;
    ASSERT_TRUE(LoadScene(back, SceneBytes(Scene)));
    auto* read = dynamic_cast<TXQObjPathMover*>(back.GetObjectName(QStringLiteral("Mover")));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Sources().size(), size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const TPathObjectSource& s = *read->Sources()[size_t(i)];
        EXPECT_EQ(s.ObjName, names[i]);
        EXPECT_EQ(std::vector<int>({s.PosStyle, s.PathStyle, s.HAlign, s.VAlign}), std::vector<int>({1, 2, 1, 2}))
            << names[i].toStdString();
    }
}

TEST_F(PathMoverPlay, OtherObjectsTakeACopyOfThePath)
{
    TXQObjBase* a = Thing("A", 50, 60);
    TXQObjPathMover* m = Mover({{0, 0}, {10, 5}, {20, 0}}, {}, nullptr);
    Start();
    RunMacroText(&Scene, a, QStringLiteral("PathFrom A Mover, 1"));
    const TXQPathObject* path = a->PathObject();
    ASSERT_EQ(path->MaxPoint(), 3);
    // The whole path is moved by the difference between A's place and the first point, (50,60), so
    // (10,5) becomes (60,65).
    EXPECT_EQ(path->GetPoint(0), QPointF(50, 60)) << "shifted to start where the object stands";
    EXPECT_EQ(path->GetPoint(1), QPointF(60, 65));
    EXPECT_EQ(path->GetAngle(2), 30) << "the angles stay";
    EXPECT_TRUE(path->EnableRotating);
    m->Clear();
    EXPECT_EQ(path->MaxPoint(), 3) << "a copy, not the mover's list";
}

TEST_F(PathMoverPlay, ObjectThatLeftTheSceneWithoutNoticeIsLetGo)
{
    TXQObjBase* a = Thing("A", 3, 4);
    TXQObjPathMover* m = Mover({{0, 0}, {10, 0}, {20, 0}}, {"A,0,0,0,0"});
    Start();
    // As a child freed with its container leaves: no deletion notice reaches the mover.
    std::unique_ptr<TXQObjBase> gone = Scene.ObjectList()->Extract(a);
    Step();
    // The extracted object is kept alive by gone, so it can be checked that the step did not move
    // it.
    EXPECT_EQ(gone->XPos(), 3);
    EXPECT_FALSE(m->Infos()[0]->Obj.IsSet());
    EXPECT_TRUE(Take().isEmpty()) << "no step, no OnMoveObject";
    // The mover has already let go of the object, so deleting the mover does not take the listener
    // off it, unlike in an ordinary deletion.
    Scene.DeleteThis(m);
    Step();
    // Its listener stays, but reaches no mover.
    ASSERT_TRUE(bool(gone->OnDeleted()));
    gone->OnDeleted()(gone.get());
}

// Placing an object runs its OnMove macro between the two coordinates, and its OnTransform when
// the mover turns it: a macro that clears the mover's path leaves the step the point it began
// with; the steps after it have no path to follow until a new one is made.
TEST_F(PathMoverPlay, AnObjectMacroThatClearsThePathWhileItIsPlaced)
{
    struct Case {
        const char* Source;
        float X, Y;
        std::initializer_list<QPointF> Points;
        const char* Places; // after each of three steps
    };
    // In the first case the macro clears the path once X is set, yet Y still becomes 105 from the
    // same point. The next two steps find an empty path and leave the object where it is.
    const Case cases[] = {
        {"S,0,0,0,0", 40, 60, {{100, 100}, {110, 105}, {130, 90}}, "110,105 110,105 110,105"},
        {"S,0,1,0,0", 14, 0, {{0, 100}, {10, 110}, {20, 120}, {30, 130}}, "14,110 14,110 14,110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Source);
        auto* s = Place<TXQObjSprite>("S");
        s->SetSize(20, 10);
        s->SetPosition(c.X, c.Y);
        // Set after the starting position, so that placing the object does not already run the
        // macro.
        s->macroOnMove = Macro("Clear Mover");
        TXQObjPathMover* m = Mover(c.Points, {c.Source}, nullptr);
        m->SetEnableRotate(true);
        Start();
        EXPECT_EQ(Walk(s, 3), c.Places);
        EXPECT_EQ(s->Angle(), 20) << "the angle of point 1, as it was before the path was cleared";
        EXPECT_EQ(m->Maximum(), 0);
        // A new path is followed again, from the point the step had reached.
        s->macroOnMove.reset();
        m->Path().Add(std::make_unique<TPathItem>(0.f, 0.f, 0.f));
        m->Path().Add(std::make_unique<TPathItem>(60.f, 70.f, 45.f));
        m->Path().Add(std::make_unique<TPathItem>(80.f, 90.f, 50.f));
        // The character at index 4 is the path style. Only style 0 advances the index, which stood
        // at 2 after the first step, so the new path is picked up at its third point, (80,90).
        if (c.Source[4] == '0') {
            Step();
            EXPECT_EQ(s->XPos(), 80);
            EXPECT_EQ(s->YPos(), 90);
        }
        Scene.Empty();
    }
}
