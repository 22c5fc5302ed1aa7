// Scene object geometry: moves and their notifications, children that follow, pointer and pixel
// hit tests, and pixel collisions with the edges each side reports.
#include "scene/ObjBase.h"

#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QImage>
#include <QSize>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace pimoli;

namespace {

// Edges are kept as plain bits, so a failed comparison prints a number.
struct THit {
    TXQObjBase* other;
    int edges; // TCollideEdges bits
};

// Opens protected state to the tests and logs collisions. A logged edge is seen from the object
// that holds the log.
class TTestObj : public TXQObjBase {
public:
    // The style decides how hits are tested: without a picture, an object of style 12 is never
    // hit, while one of style 255 is hit across its size.
    explicit TTestObj(uint8_t AStyle = 12) { FStyle = AStyle; }
    // Logged first, then passed on, so the base class's own reaction still takes place.
    void CollideAction(TXQObjBase* CObj, TCollideEdges c) override
    {
        Hits.push_back({CObj, c.Bits()});
        TXQObjBase::CollideAction(CObj, c);
    }
    // Null until MakeContainerList is called, so an ordinary test object does not present itself
    // as a container.
    TXQObjList* ObjectList() const override { return FList.get(); }
    void MakeContainerList() { FList = std::make_unique<TXQObjList>(true); }
    void SetHasCollided(bool Value) { FHasCollided = Value; }
    bool ParentSetPos() const { return FParentSetPos; }
    std::vector<THit> Hits;
    std::unique_ptr<TXQObjList> FList;
};

// W x H picture, opaque where Solid says so, transparent elsewhere.
std::unique_ptr<TDibObject> Picture(int W, int H, const std::function<bool(int, int)>& Solid)
{
    auto dib = std::make_unique<TDibObject>(true);
    auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    // Writes the transparent pixels too, because a new QImage holds uninitialised memory. Both
    // values suit a premultiplied format: full alpha leaves the colour as it is, and zero alpha
    // needs zero colour.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) image->setPixel(x, y, Solid(x, y) ? 0xFF0000FFu : 0u);
    dib->AssignBitmap(image, true);
    return dib;
}

// Members are destroyed in reverse order, so the scene goes before the pictures that its objects
// point to. When the vector grows it moves the owning pointers, not the pictures, so the addresses
// given out stay valid.
struct TFixture {
    std::vector<std::unique_ptr<TDibObject>> pictures; // outlive the scene's objects
    TXQScene scene;
    // W and H reach the object through its picture alone; no size is set. The local rectangle is
    // refreshed last, when both picture and position are in place. The returned pointer is for use
    // while the fixture's scene lives.
    TTestObj* Add(const char* Name, float X, float Y, int W, int H,
                  const std::function<bool(int, int)>& Solid = [](int, int) { return true; })
    {
        auto* obj = new TTestObj;
        obj->SetObjName(QString::fromUtf8(Name));
        scene.AddObject(obj);
        obj->SetParent(&scene);
        pictures.push_back(Picture(W, H, Solid));
        obj->SetExternalDib(pictures.back().get());
        obj->SetPosition(X, Y);
        obj->UpdateLocalRect();
        return obj;
    }
};

} // namespace

TEST(ObjBaseGeometry, MovesNotifyOnlyWhenThePositionChanges)
{
    TFixture f;
    TTestObj* obj = f.Add("Obj", 10, 20, 4, 4);
    int moved = 0;
    obj->SetOnMoved([&moved](TObject*) { ++moved; });
    // Cleared by hand, since building the object may already have asked for a redraw.
    f.scene.NeedDrawNow = false;
    // Setting the values it already has, by any of the three setters, must neither notify nor
    // request a redraw.
    obj->SetPosition(10, 20);
    obj->SetXPos(10);
    obj->SetYPos(20);
    EXPECT_EQ(moved, 0);
    EXPECT_FALSE(f.scene.NeedDrawNow);

    obj->SetPosition(12, 20);
    obj->SetYPos(25);
    EXPECT_EQ(moved, 2);
    EXPECT_TRUE(f.scene.NeedDrawNow);
    // LocalRect and ObjRect follow the position without a further UpdateLocalRect, while
    // BoundsRect stays at the object's own origin.
    EXPECT_EQ(obj->LocalRect(), QRectF(12, 25, 4, 4));
    EXPECT_EQ(obj->ObjRect(), QRectF(12, 25, 4, 4));
    EXPECT_EQ(obj->BoundsRect(), QRectF(0, 0, 4, 4));
}

TEST(ObjBaseGeometry, ChildrenFollowTheirParent)
{
    TFixture f;
    TTestObj* parent = f.Add("Parent", 0, 0, 4, 4);
    TTestObj* a = f.Add("A", 5, 5, 2, 2);
    TTestObj* b = f.Add("B", -3, 8, 2, 2);
    TTestObj* grandChild = f.Add("G", 50, 50, 2, 2);
    // The links are by name and are made after everything is placed, so the starting offsets are
    // simply the positions relative to a parent at (0, 0).
    a->SetParentObjName(QStringLiteral("Parent"));
    b->SetParentObjName(QStringLiteral("Parent"));
    grandChild->SetParentObjName(QStringLiteral("A"));
    int childMoves = 0;
    a->SetOnMoved([&childMoves](TObject*) { ++childMoves; });

    // The children move by the parent's step of 10, not to its position: 5 becomes 15 and -3
    // becomes 7. The grandchild goes from 50 to 60 because A passes its own move on, once.
    parent->SetXPos(10);
    EXPECT_EQ(a->XPos(), 15);
    EXPECT_EQ(b->XPos(), 7);
    EXPECT_EQ(b->YPos(), 8);
    EXPECT_EQ(grandChild->XPos(), 60);
    // The flag marks an object that was placed by its parent; the one moved directly does not get
    // it.
    EXPECT_TRUE(a->ParentSetPos() && b->ParentSetPos());
    EXPECT_FALSE(parent->ParentSetPos());
    EXPECT_EQ(childMoves, 1);
    EXPECT_EQ(a->LocalRect(), QRectF(15, 5, 2, 2));

    // The distance is child minus parent, here 15 - 10 = 5 and 7 - 10 = -3, so following the
    // parent has left the offsets as they were.
    parent->UpdateParentDistance();
    EXPECT_EQ(a->ParentDistance(), QPointF(5, 5));
    EXPECT_EQ(b->ParentDistance(), QPointF(-3, 8));

    // The children are checked after ChangeFlipChildren, the call that hands the parent's flip
    // down.
    parent->SetFlipX(-1);
    parent->ChangeFlipChildren();
    EXPECT_EQ(a->FlipX(), -1);
    EXPECT_EQ(b->FlipX(), -1);
}

// Scrolling shifts position, local rectangle and drag region by the same (-10, 5), but is not a
// move: OnMoved stays silent. A locked object keeps its place.
TEST(ObjBaseGeometry, ScrollShiftsUnlockedObjectsOnly)
{
    TFixture f;
    TTestObj* free = f.Add("Free", 10, 10, 4, 4);
    TTestObj* locked = f.Add("Locked", 10, 10, 4, 4);
    locked->SetLocked(true);
    free->SetDragRegion(QRectF(0, 0, 100, 100));
    int moved = 0;
    free->SetOnMoved([&moved](TObject*) { ++moved; });
    f.scene.ChangePosition(QPointF(-10, 5));
    EXPECT_EQ(free->XPos(), 0);
    EXPECT_EQ(free->YPos(), 15);
    EXPECT_EQ(free->LocalRect(), QRectF(0, 15, 4, 4));
    EXPECT_EQ(free->DragRegion(), QRectF(-10, 5, 100, 100));
    EXPECT_EQ(moved, 0) << "no move handling";
    EXPECT_EQ(locked->XPos(), 10);
}

// PtInObject takes scene points and rounds to a pixel, while IsSolidAt takes points inside the
// object and checks them against its edges unrounded. Both read the picture, so a transparent
// pixel is a miss.
TEST(ObjBaseGeometry, PointerAndPixelHitTests)
{
    TFixture f;
    // Left half opaque, right half transparent.
    TTestObj* obj = f.Add("Half", 100, 50, 10, 6, [](int x, int) { return x < 5; });
    EXPECT_TRUE(obj->PtInObject(101, 51));
    EXPECT_FALSE(obj->PtInObject(108, 51)) << "a transparent pixel";
    EXPECT_FALSE(obj->PtInObject(99, 51));
    EXPECT_FALSE(obj->PtInObject(100, 56.6f)) << "rounded to row 7, outside the picture";
    EXPECT_EQ(obj->AlphaAt(2, 2), 255);
    EXPECT_EQ(obj->AlphaAt(7, 2), 0);

    // A mirrored column is Width - x, not Width - 1 - x. Object x = 0 therefore reads column 10,
    // which the picture does not have, and x = 8 reads column 2 in the opaque half.
    obj->SetFlipX(-1);
    EXPECT_TRUE(obj->PtInObject(108, 51)) << "mirrored: column 10 - 8 = 2";
    EXPECT_FALSE(obj->PtInObject(100, 51)) << "mirrored: column 10, outside";
    EXPECT_FALSE(obj->IsSolidAt(0, 0)) << "mirrored x = 0 reads column Width";
    EXPECT_TRUE(obj->IsSolidAt(8, 0));
    obj->SetFlipX(1);
    EXPECT_TRUE(obj->IsSolidAt(0, 0));
    EXPECT_FALSE(obj->IsSolidAt(10, 0)) << "the right edge is outside";
    // Half a pixel left of the edge is already outside; it is not rounded or cut to column 0.
    EXPECT_FALSE(obj->IsSolidAt(-0.5f, 0));
    EXPECT_FALSE(obj->IsSolidAt(6, 2));

    TTestObj bare;
    bare.SetSize(10, 10);
    EXPECT_FALSE(bare.PtInObject(1, 1)) << "no picture, no hit";
    EXPECT_FALSE(bare.IsSolidAt(1, 1));

    // Needs no picture: the size alone counts. 29.4 - 20 = 9.4 rounds to 9 and hits, 9.6 rounds to
    // 10 and misses.
    TTestObj host(255);
    host.SetSize(10, 10);
    host.SetPosition(20, 20);
    EXPECT_TRUE(host.PtInObject(20, 20));
    EXPECT_TRUE(host.PtInObject(29.4f, 29.4f));
    EXPECT_FALSE(host.PtInObject(29.6f, 25)) << "rounded to 10: the right edge is excluded";
    // Rounding would turn 9.9 into 10 and miss; here the point is compared as it is.
    EXPECT_TRUE(host.IsSolidAt(9.9f, 0));
}

TEST(ObjBaseGeometry, MoversReportEdgesAndTheHitObjectReactsFirst)
{
    TFixture f;
    TTestObj* wall = f.Add("Wall", 20, 0, 10, 10);
    wall->SetCollision(true);
    TTestObj* mover = f.Add("Mover", 9, 0, 10, 10);
    mover->SetCollision(true);

    // At 11 the mover covers 11 to 21 and overlaps the wall, which starts at 20, so the missing
    // hit is due to the collision setting and not to a gap.
    mover->SetXPos(11);
    EXPECT_TRUE(mover->Hits.empty()) << "NegCollide with no collide object named: no collision";

    mover->SetValue(402, 0, QString(), nullptr); // NegCollide off: against everything
    // Back out of the wall before the measured move. Both logs are cleared because this step
    // starts from an overlap and may itself have been reported.
    mover->SetXPos(9);
    mover->Hits.clear();
    wall->Hits.clear();
    // Both macros name the same object, so what tells their runs apart is the event data that the
    // scene holds afterwards.
    mover->macroOnCollide = ParseMacroText(QStringLiteral("Show Wall"), false);
    wall->macroOnCollide = ParseMacroText(QStringLiteral("Show Wall"), false);
    // The mover now covers columns 20 and 21 of the wall. It met the wall with its right side and
    // the wall was met on its left, so the two logs hold opposite edges.
    mover->SetXPos(12);
    ASSERT_EQ(wall->Hits.size(), 1u);
    EXPECT_EQ(wall->Hits[0].other, mover);
    EXPECT_EQ(wall->Hits[0].edges, TCollideEdges{TCollideEdge::ceLeft}.Bits());
    ASSERT_EQ(mover->Hits.size(), 1u);
    EXPECT_EQ(mover->Hits[0].other, wall);
    EXPECT_EQ(mover->Hits[0].edges, TCollideEdges{TCollideEdge::ceRight}.Bits());
    // For the mover's macro the event object is the wall; had the wall's macro run last, it would
    // be the mover.
    EXPECT_EQ(f.scene.EventObject, wall) << "the mover's macro runs last";
    EXPECT_EQ(f.scene.EventValue2(), 2) << "scripts see right as 2";

    // A handled collision skips the next test once.
    mover->Hits.clear();
    // The flag is used up by the move to 13, which still overlaps the wall, so the move to 14 is
    // tested again.
    mover->SetHasCollided(true);
    mover->SetXPos(13);
    EXPECT_TRUE(mover->Hits.empty());
    mover->SetXPos(14);
    EXPECT_EQ(mover->Hits.size(), 1u);

    // Moving up into something above reports the top edge; the other side sees bottom (8 in scripts).
    TTestObj* roof = f.Add("Roof", 50, 0, 10, 10);
    roof->SetCollision(true);
    TTestObj* riser = f.Add("Riser", 50, 11, 10, 10);
    riser->SetCollision(true);
    riser->SetValue(402, 0, QString(), nullptr);
    roof->macroOnCollide = ParseMacroText(QStringLiteral("Show Roof"), false);
    // The riser's rows now start at 8, overlapping rows 8 and 9 of the roof. At x = 50 the pair is
    // clear of the wall and the mover, so one hit on each side is exact.
    riser->SetYPos(8);
    ASSERT_EQ(riser->Hits.size(), 1u);
    EXPECT_EQ(riser->Hits[0].edges, TCollideEdges{TCollideEdge::ceTop}.Bits());
    ASSERT_EQ(roof->Hits.size(), 1u);
    EXPECT_EQ(roof->Hits[0].edges, TCollideEdges{TCollideEdge::ceBottom}.Bits());
}

TEST(ObjBaseGeometry, CollisionPartnersByNameLevelAndVisibility)
{
    TFixture f;
    TTestObj* target = f.Add("Target", 20, 0, 10, 10);
    TTestObj* bystander = f.Add("Bystander", 20, 0, 10, 10);
    bystander->SetCollision(true);
    TTestObj* mover = f.Add("Mover", 5, 0, 10, 10);
    mover->SetCollision(true);
    // Names the collision partner while NegCollide keeps its default. The move to 12 overlaps
    // Target and Bystander alike, as both stand at (20, 0), so the single hit shows that the name
    // decides.
    mover->SetValue(403, 0, QStringLiteral("Target"), nullptr);
    mover->SetXPos(12);
    ASSERT_EQ(mover->Hits.size(), 1u);
    EXPECT_EQ(mover->Hits[0].other, target) << "the named object, whatever its own collision flag";
    EXPECT_TRUE(bystander->Hits.empty());

    // Against every colliding object: levels must match unless one of them is 0.
    TFixture g;
    TTestObj* high = g.Add("High", 20, 0, 10, 10);
    high->SetCollision(true);
    high->SetLevel(2);
    TTestObj* hidden = g.Add("Hidden", 20, 0, 10, 10);
    hidden->SetCollision(true);
    hidden->SetVisible(false);
    TTestObj* m = g.Add("M", 5, 0, 10, 10);
    m->SetCollision(true);
    m->SetValue(402, 0, QString(), nullptr);
    m->SetLevel(1);
    m->SetXPos(12);
    EXPECT_TRUE(m->Hits.empty()) << "other level, and a hidden object";
    // Level 0 meets objects of any level, so High at level 2 now counts. Hidden stands in the same
    // place and still adds no hit, which leaves its visibility as the reason.
    m->SetLevel(0);
    m->SetXPos(13);
    ASSERT_EQ(m->Hits.size(), 1u);
    EXPECT_EQ(m->Hits[0].other, high);

    // The object still moves in design mode; the overlap with High remains and is simply not
    // reported.
    g.scene.Designing = true;
    m->Hits.clear();
    m->SetXPos(14);
    EXPECT_TRUE(m->Hits.empty()) << "no collisions in design mode";
}

TEST(ObjBaseGeometry, GroupsAreSearchedThroughTheirChildren)
{
    TFixture f;
    // The group takes no part in collisions itself. Its child is put in the group's own list, not
    // added to the scene, so a search can reach it just by going through the group.
    auto* group = new TTestObj(36);
    group->SetObjName(QStringLiteral("Group"));
    group->MakeContainerList();
    group->SetCollision(false);
    group->SetSize(100, 100);
    group->UpdateLocalRect();
    f.scene.AddObject(group);
    group->SetParent(&f.scene);
    auto* child = new TTestObj;
    child->SetParent(&f.scene);
    child->FGroup = group;
    f.pictures.push_back(Picture(10, 10, [](int, int) { return true; }));
    child->SetExternalDib(f.pictures.back().get());
    child->SetPosition(30, 0);
    child->SetCollision(true);
    group->FList->Add(child);

    TTestObj* m = f.Add("M", 15, 0, 10, 10);
    m->SetCollision(true);
    m->SetValue(402, 0, QString(), nullptr);
    // The mover now spans 22 to 32 and meets the child at 30. The reported partner is the child,
    // though the group's area of 100 x 100 was overlapped all along.
    m->SetXPos(22);
    ASSERT_EQ(m->Hits.size(), 1u);
    EXPECT_EQ(m->Hits[0].other, child);
    TXQObjBase* partner = nullptr;
    // Called directly with no movement, it tests the present position, returns the edges and puts
    // the partner in the last argument.
    EXPECT_FALSE(m->Collide(0, 0, partner).Empty());
    EXPECT_EQ(partner, child);
}

TEST(ObjBaseGeometry, PixelCollisionOfRestingObjects)
{
    TFixture f;
    // Rings with transparent middles: rectangles overlap but no pixels do.
    auto ring = [](int x, int y) { return x == 0 || y == 0 || x == 9 || y == 9; };
    TTestObj* a = f.Add("A", 0, 0, 10, 10, ring);
    TTestObj* b = f.Add("B", 3, 3, 2, 2);
    EXPECT_FALSE(a->IsCollidedWith(b));
    EXPECT_FALSE(a->IsCollidedWith(nullptr));
    // The 2 x 2 block now covers columns 8 and 9, and column 9 is part of the ring. Inside the
    // hollow, at (3, 3), it touched nothing.
    b->SetPosition(8, 3);
    b->UpdateLocalRect();
    EXPECT_TRUE(a->IsCollidedWith(b));

    // Neither moves: one edge from where the first common pixel lies.
    TTestObj* c = f.Add("C", 0, 20, 10, 10);
    TTestObj* d = f.Add("D", 7, 20, 10, 10);
    // Zero movement gives no direction to derive an edge from, so the position of the common pixel
    // decides, worked out apart for each object. The call also makes D react, although D did
    // nothing itself.
    const TCollideEdges edges = c->CheckCollideWith(d, 0, 0);
    EXPECT_EQ(edges, TCollideEdges{TCollideEdge::ceRight}) << "first pixel at (7, 20): right of C's middle";
    ASSERT_EQ(d->Hits.size(), 1u);
    EXPECT_EQ(d->Hits[0].edges, TCollideEdges{TCollideEdge::ceTop}.Bits()) << "(0, 0) inside D: top";
    d->SetVisible(false);
    EXPECT_TRUE(c->CheckCollideWith(d, 0, 0).Empty());
}

namespace {

// A parent turned by an angle and scaled, as rotating kinds are; records what children are told.
class TTurned : public TXQObjBase {
public:
    QPointF GetCenterPos() const override { return QPointF(0.5, 0.5); }
    QSizeF GetScale() const override { return Scale; }
    float GetAngle() const override { return Angle; }
    // Logs the property number and value, then lets the base class apply it as usual.
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override
    {
        Told.push_back({pn, IValue});
        TXQObjBase::SetValue(pn, IValue, SValue, ObjValue);
    }
    QSizeF Scale{1, 1};
    float Angle = 0;
    std::vector<std::pair<int, double>> Told;
};

} // namespace

TEST(ObjBaseGeometry, ChildrenTakeTheParentsTransform)
{
    TXQScene scene;
    auto* parent = new TTurned;
    auto* own = new TTurned;
    auto* plain = new TTurned;
    for (auto [obj, name] : {std::pair{parent, "Parent"}, {own, "Own"}, {plain, "Plain"}}) {
        obj->SetObjName(QString::fromUtf8(name));
        scene.AddObject(obj);
        obj->SetParent(&scene);
    }
    parent->SetSize(10, 10);
    own->SetSize(2, 2);
    own->SetPosition(20, 4);
    own->SetOwnTransform(true);
    plain->SetSize(4, 8);
    plain->SetPosition(1, -3);
    own->SetParentObjName(QStringLiteral("Parent"));
    plain->SetParentObjName(QStringLiteral("Parent"));
    // Set before the distance is measured, so the turn has to be undone in the measurement. Own's
    // centre (21, 5) lies (16, 0) from the parent's centre (5, 5); turned back by 90 degrees that
    // is (0, -16), giving (5, -11), and less the fractions (0.5, 0.5) it is (4.5, -11.5). The
    // plain child gets the mere difference of positions.
    parent->Angle = 90;

    // The child's centre in the parent's unturned frame; the centre fractions come off as pixels.
    parent->UpdateParentDistance();
    EXPECT_NEAR(own->ParentDistance().x(), 4.5, 1e-4);
    EXPECT_NEAR(own->ParentDistance().y(), -11.5, 1e-4);
    EXPECT_EQ(plain->ParentDistance(), QPointF(1, -3));

    parent->SetFlipY(-1);
    parent->TransformChildren();
    // (4.5, -11.5) about the centre (5, 5): mirrored on y to (-0.5, 16.5), turned by 90 degrees to
    // (-16.5, -0.5), back to (-11.5, 4.5), less the child's centre (1, 1).
    EXPECT_NEAR(own->XPos(), -12.5, 1e-4);
    EXPECT_NEAR(own->YPos(), 3.5, 1e-4);
    // Both kinds of child take the flip, but the angle and the two scale factors are sent as
    // property values to the plain child.
    EXPECT_EQ(own->FlipY(), -1);
    EXPECT_EQ(plain->FlipY(), -1);
    EXPECT_EQ(plain->Told, (std::vector<std::pair<int, double>>{{125, 90}, {216, 1}, {217, 1}}));

    plain->Told.clear();
    // A plain child is told where the parent's centre lies as a fraction of its own size. For a
    // child at (1, -3) of 4 x 8 both come to 1, so it would turn about its lower right corner.
    parent->UpdateChildCenters();
    EXPECT_EQ(plain->Told, (std::vector<std::pair<int, double>>{{355, (5.0 - 1) / 4}, {356, (5.0 + 3) / 8}}));
    // A child without width or height keeps its centre: the fraction would divide by its size.
    for (QSize size : {QSize(0, 8), QSize(4, 0), QSize(0, 0)}) {
        plain->Told.clear();
        plain->SetSize(size.width(), size.height());
        parent->UpdateChildCenters();
        EXPECT_TRUE(plain->Told.empty()) << size.width() << " x " << size.height();
    }
    own->Told.clear();
    // Zeroed so that the values checked below can come from this call alone.
    own->SetParentDistance(QPointF());
    parent->UpdateChildCenters();
    EXPECT_TRUE(own->Told.empty()) << "an own-transform child gets its distance instead";
    // Measured from where the mirrored turn put it, (-12.5, 3.5); the mirror is not undone.
    EXPECT_NEAR(own->ParentDistance().x(), 4, 1e-4);
    EXPECT_NEAR(own->ParentDistance().y(), 21, 1e-4);
}

TEST(ObjBaseGeometry, OwnTransformChildrenOrbitTheirParent)
{
    // Parent 10 x 10 at the origin (centre (5, 5)); a 2 x 2 child at (20, 4) (centre (21, 5))
    // measured while the parent stands unturned at scale 1. Its distance keeps the child's centre
    // fractions as pixels, so the child's centre then orbits (5, 5) at s * (15.5, -0.5), turned.
    struct TCase {
        float angle, sx, sy;
        float x, y; // the child's top-left corner afterwards
    };
    // At angle 0 and scale 1 the child still shifts from (20, 4) to (19.5, 3.5): its offset of
    // (16, 0) lost half a pixel on each axis when measured. At 90 degrees (15.5, -0.5) turns to
    // (0.5, 15.5); adding the centre (5, 5) and taking off the child's half size (1, 1) gives
    // (4.5, 19.5). Scale stretches the offset before the turn.
    const TCase cases[] = {
        {0, 1, 1, 19.5f, 3.5f},   {90, 1, 1, 4.5f, 19.5f},  {180, 1, 1, -11.5f, 4.5f},
        {270, 1, 1, 3.5f, -11.5f}, {0, 2, 2, 35, 3},        {90, 2, 2, 5, 35},
        {0, 2, 0.5f, 35, 3.75f},  {-90, 1, 1, 3.5f, -11.5f},
    };
    // A fresh scene for each case, since a transform leaves the child displaced and the next
    // measurement would start from there.
    for (const TCase& c : cases) {
        TXQScene scene;
        auto* parent = new TTurned;
        auto* child = new TTurned;
        auto* plain = new TTurned;
        for (auto [obj, name] : {std::pair{parent, "Parent"}, {child, "Child"}, {plain, "Plain"}}) {
            obj->SetObjName(QString::fromUtf8(name));
            scene.AddObject(obj);
            obj->SetParent(&scene);
        }
        parent->SetSize(10, 10);
        child->SetSize(2, 2);
        child->SetPosition(20, 4);
        child->SetOwnTransform(true);
        child->SetParentObjName(QStringLiteral("Parent"));
        plain->SetSize(4, 4);
        plain->SetPosition(30, 30);
        plain->SetParentObjName(QStringLiteral("Parent"));
        // Must come before the angle and scale are set; measured afterwards, the distance would
        // already have them taken out.
        parent->UpdateParentDistance();

        parent->Angle = c.angle;
        parent->Scale = QSizeF(c.sx, c.sy);
        parent->TransformChildren();
        EXPECT_NEAR(child->XPos(), c.x, 1e-4) << c.angle << " degrees, scale " << c.sx << " x " << c.sy;
        EXPECT_NEAR(child->YPos(), c.y, 1e-4) << c.angle << " degrees, scale " << c.sx << " x " << c.sy;
        EXPECT_TRUE(child->Told.empty()) << "an own-transform child keeps its own angle and scale";
        EXPECT_EQ(plain->Told, (std::vector<std::pair<int, double>>{{125, c.angle}, {216, c.sx}, {217, c.sy}}));
        EXPECT_EQ(plain->XPos(), 30) << "a plain child turns in place";

        // A move of the parent carries both children along by the same amount.
        parent->SetPosition(5, -5);
        EXPECT_NEAR(child->XPos(), c.x + 5, 1e-4);
        EXPECT_NEAR(child->YPos(), c.y - 5, 1e-4);
        EXPECT_EQ(plain->XPos(), 35);
        EXPECT_EQ(plain->YPos(), 25);
    }
}
