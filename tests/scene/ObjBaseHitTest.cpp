// Scene object hit tests and collisions as tables: the pointer and pixel tests over an alpha plane
// with flips, kinds that show a frame or turn their picture, collision edges as scripts see them,
// and collision levels.
#include "scene/ObjBase.h"

#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/Transforms.h"
#include "scripting/Macros.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace pimoli;

namespace {

class TTestObj : public TXQObjBase {
public:
    explicit TTestObj(uint8_t AStyle = 12) { FStyle = AStyle; }
    void CollideAction(TXQObjBase* CObj, TCollideEdges c) override
    {
        Masks.push_back(c.ScriptMask());
        Partners.push_back(CObj);
        TXQObjBase::CollideAction(CObj, c);
    }
    std::vector<int> Masks; // as the collision macro sees the edges
    std::vector<TXQObjBase*> Partners;
};

// A kind that shows one frame of a sheet, as sprites do: the pointer is tested in that frame.
class TFramedObj : public TTestObj {
public:
    bool PtInObject(float X, float Y) override
    {
        if (!FDib) return false;
        QPoint des;
        const QPoint local(int(std::nearbyint(X - Fx)), int(std::nearbyint(Y - Fy)));
        return FDib->PosInFrame(local, Frame, FDib->FrameCount(), false, FFlipX, FFlipY, des)
            && FDib->AlphaAt(des.x(), des.y()) != 0;
    }
    int Frame = 0;
};

// A kind that turns its picture about its middle, as the rotating effects do: its rectangle is the
// turned picture's bounds, and points are turned back before the picture is read.
class TTurnedObj : public TTestObj {
public:
    QRectF ObjRect() const override { return RotatedBounds(Geometry(), QPointF(0.5, 0.5), Angle); }
    bool PtInObject(float X, float Y) override
    {
        const QPointF local = SceneToLocalRotated(X, Y, Geometry(), QPointF(0.5, 0.5), Angle);
        return TTestObj::PtInObject(float(local.x() + Fx), float(local.y() + Fy));
    }
    bool IsSolidAt(float X, float Y) override
    {
        const QPointF local = SceneToLocalRotated(X + Fx, Y + Fy, Geometry(), QPointF(0.5, 0.5), Angle);
        return TTestObj::IsSolidAt(float(local.x()), float(local.y()));
    }
    float GetAngle() const override { return Angle; }
    float Angle = 0;

private:
    TObjGeometry Geometry() const { return TObjGeometry(Fx, Fy, FWidth, FHeight); }
};

// W x H picture with the given alpha per pixel (premultiplied red).
std::unique_ptr<TDibObject> AlphaPicture(int W, int H, const std::function<int(int, int)>& Alpha,
                                         bool WithPlane = true)
{
    auto dib = std::make_unique<TDibObject>(WithPlane);
    auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) image->setPixel(x, y, qPremultiply(qRgba(255, 0, 0, Alpha(x, y))));
    dib->AssignBitmap(image, true);
    return dib;
}

std::unique_ptr<TDibObject> Solid(int W, int H)
{
    return AlphaPicture(W, H, [](int, int) { return 255; });
}

struct TFixture {
    std::vector<std::unique_ptr<TDibObject>> pictures; // outlive the scene's objects
    TXQScene scene;
    template <class T = TTestObj>
    T* Add(const char* Name, float X, float Y, std::unique_ptr<TDibObject> Dib)
    {
        auto* obj = new T;
        obj->SetObjName(QString::fromUtf8(Name));
        scene.AddObject(obj);
        obj->SetParent(&scene);
        obj->SetExternalDib(Dib.get());
        pictures.push_back(std::move(Dib));
        obj->SetPosition(X, Y);
        obj->UpdateLocalRect();
        return obj;
    }
    // A colliding object that tests its moves against every colliding object of the scene.
    TTestObj* Mover(const char* Name, float X, float Y, int W, int H)
    {
        TTestObj* obj = Add(Name, X, Y, Solid(W, H));
        obj->SetCollision(true);
        obj->SetValue(402, 0, QString(), nullptr); // NegCollide off
        return obj;
    }
};

} // namespace

TEST(ObjBaseHit, PointerAndPixelTestsOverTheAlphaPlane)
{
    // 4 x 3, alpha per pixel:   0 255   0   0
    //                           0 128   1   0
    //                         255   0   0 255
    static const int alpha[3][4] = {{0, 255, 0, 0}, {0, 128, 1, 0}, {255, 0, 0, 255}};
    struct TCase {
        int flipX, flipY;
        float x, y;          // local
        bool hit, solid;     // PtInObject, IsSolidAt
        int alphaAt;
    };
    const TCase cases[] = {
        {1, 1, 1, 0, true, true, 255},
        {1, 1, 0, 0, false, false, 0},
        {1, 1, 1, 1, true, true, 128},
        {1, 1, 2, 1, true, true, 1},       // any alpha above 0 is solid
        {1, 1, 3, 2, true, true, 255},
        {1, 1, 3, 1, false, false, 0},
        {1, 1, 0.6f, 0, true, true, 255},  // rounded to column 1
        {1, 1, 1.5f, 0, false, false, 0},  // halves to even: column 2
        {1, 1, 2.5f, 1, true, true, 1},    // column 2
        {1, 1, -0.4f, 2, true, false, 255}, // the pointer rounds into column 0, the pixel test does not
        {1, 1, 4, 2, false, false, 0},     // outside the picture
        {1, 1, 3.6f, 2, false, false, 0},  // rounds to column 4
        {1, 1, 1, -1, false, false, 0},
        // mirrored axes read column Width - x and row Height - y
        {-1, 1, 3, 0, true, true, 255},  // column 1
        {-1, 1, 1, 0, false, false, 0},  // column 3
        {-1, 1, 0, 0, false, false, 0},  // column 4: outside, so x = 0 never hits
        {-1, 1, 2, 1, true, true, 1},    // column 2
        {-1, 1, 1, 2, true, true, 255},  // column 3
        {1, -1, 1, 2, true, true, 128},  // row 1
        {1, -1, 1, 0, false, false, 0},  // row 3: outside, so y = 0 never hits
        {1, -1, 3, 1, true, true, 255},  // row 2
        {-1, -1, 3, 2, true, true, 128}, // column 1, row 1
        {-1, -1, 1, 1, true, true, 255}, // column 3, row 2
        {-1, -1, 3, 3, false, false, 0},
    };
    TFixture f;
    TTestObj* obj = f.Add("Obj", 100, 50, AlphaPicture(4, 3, [](int x, int y) { return alpha[y][x]; }));
    for (const TCase& c : cases) {
        obj->SetFlipX(c.flipX);
        obj->SetFlipY(c.flipY);
        const auto where = testing::Message() << "flips " << c.flipX << "," << c.flipY << " at " << c.x << "," << c.y;
        EXPECT_EQ(obj->PtInObject(100 + c.x, 50 + c.y), c.hit) << where;
        EXPECT_EQ(obj->IsSolidAt(c.x, c.y), c.solid) << where;
        EXPECT_EQ(obj->AlphaAt(c.x, c.y), c.alphaAt) << where;
    }
}

TEST(ObjBaseHit, SizeOriginAndPlaneAsEachTestReadsThem)
{
    TFixture f;
    TTestObj* obj = f.Add("Obj", 0, 0, AlphaPicture(8, 4, [](int x, int) { return x >= 6 ? 255 : 0; }));
    obj->SetSize(4, 4);
    obj->SetOriginX(3);
    EXPECT_TRUE(obj->PtInObject(6, 1)) << "the pointer test reads the whole picture, whatever the size";
    EXPECT_FALSE(obj->IsSolidAt(6, 1)) << "the pixel test stops at the object's width";
    EXPECT_FALSE(obj->PtInObject(1, 1)) << "the origin plays no part";

    // The pixel test mirrors against the object's size.
    obj->SetSize(7, 4);
    obj->SetFlipX(-1);
    EXPECT_TRUE(obj->IsSolidAt(0.6f, 0)) << "column 7 - 1 = 6";
    EXPECT_FALSE(obj->IsSolidAt(2, 0)) << "column 5";

    // Without an alpha plane every pixel is solid, transparent or not.
    TTestObj* plain = f.Add("Plain", 0, 0, AlphaPicture(4, 4, [](int, int) { return 0; }, false));
    EXPECT_TRUE(plain->PtInObject(2, 2));
    EXPECT_TRUE(plain->IsSolidAt(2, 2));
    EXPECT_EQ(plain->AlphaAt(2, 2), 255);
    EXPECT_EQ(plain->AlphaAt(4, 2), 0);

    // An object that holds no picture misses everywhere, except the host-handled kind.
    TTestObj bare;
    bare.SetSize(4, 4);
    EXPECT_FALSE(bare.PtInObject(1, 1));
    EXPECT_FALSE(bare.IsSolidAt(1, 1));
    EXPECT_EQ(bare.AlphaAt(1, 1), 0);
    TTestObj host(255);
    host.SetSize(4, 4);
    EXPECT_TRUE(host.IsSolidAt(3.9f, 0));
    EXPECT_FALSE(host.IsSolidAt(4, 0));
    EXPECT_FALSE(host.PtInObject(-0.6f, 0)) << "rounded to -1";
    EXPECT_TRUE(host.PtInObject(-0.5f, 0)) << "halves to even: 0";
}

TEST(ObjBaseHit, AKindThatShowsAFrame)
{
    // Three 4 x 4 frames side by side; frame 1 is opaque, the others transparent.
    auto sheet = AlphaPicture(12, 4, [](int x, int) { return x >= 4 && x < 8 ? 255 : 0; });
    sheet->CreateFrames(3, true);
    struct TCase {
        int frame, flipX;
        float x, y;
        bool hit;
    };
    const TCase cases[] = {
        {1, 1, 0, 0, true},  {1, 1, 2, 2, true},
        {1, 1, 3, 0, false}, // the last column of a frame never hits
        {1, 1, 0, 3, false}, // nor the last row
        {0, 1, 1, 1, false}, {2, 1, 1, 1, false},
        {1, -1, 1, 1, true},  // column 4 - 1 = 3 of the frame
        {1, -1, 0, 1, false}, // column 4: the next frame's first column
    };
    TFixture f;
    auto* obj = f.Add<TFramedObj>("Sprite", 20, 10, std::move(sheet));
    for (const TCase& c : cases) {
        obj->Frame = c.frame;
        obj->SetFlipX(c.flipX);
        EXPECT_EQ(obj->PtInObject(20 + c.x, 10 + c.y), c.hit)
            << "frame " << c.frame << " flip " << c.flipX << " at " << c.x << "," << c.y;
    }
}

TEST(ObjBaseHit, ATurnedKindHitsAndCollidesWhereItIsDrawn)
{
    // A 20 x 2 bar at (0, 9), opaque on its left half only, turned a quarter clockwise about its
    // middle (10, 10): it stands from (9, 0) to (11, 20) with its opaque half on top.
    TFixture f;
    auto* bar = f.Add<TTurnedObj>("Bar", 0, 9, AlphaPicture(20, 2, [](int x, int) { return x < 10 ? 255 : 0; }));
    bar->SetCollision(true);
    struct TCase {
        float angle, x, y;
        bool hit;
    };
    const TCase cases[] = {
        {0, 3, 10, true},   {0, 15, 10, false}, {0, 10, 3, false},
        {90, 10, 3, true},  {90, 10, 17, false}, {90, 3, 10, false},
        {180, 15, 10, true}, {180, 3, 10, false},
        {270, 10, 17, true}, {270, 10, 3, false},
    };
    for (const TCase& c : cases) {
        bar->Angle = c.angle;
        EXPECT_EQ(bar->PtInObject(c.x, c.y), c.hit) << c.angle << " degrees at " << c.x << "," << c.y;
    }

    // A mover passing above the unturned bar meets the turned one; the search reads the bar's
    // cached rectangle, which follows the turn only when it is refreshed.
    TTestObj* mover = f.Mover("Mover", 0, 2, 8, 4);
    bar->Angle = 0;
    bar->UpdateLocalRect();
    mover->SetXPos(3);
    EXPECT_TRUE(mover->Masks.empty());
    mover->SetXPos(0);
    bar->Angle = 90;
    mover->SetXPos(3);
    EXPECT_TRUE(mover->Masks.empty()) << "the cache still holds the unturned bar";
    mover->SetXPos(0);
    bar->UpdateLocalRect();
    const QRectF r = bar->LocalRect();
    EXPECT_NEAR(r.left(), 9, 1e-4);
    EXPECT_NEAR(r.top(), 0, 1e-4);
    EXPECT_NEAR(r.right(), 11, 1e-4);
    EXPECT_NEAR(r.bottom(), 20, 1e-4);
    mover->SetXPos(3);
    EXPECT_EQ(mover->Masks, std::vector<int>{2});
    EXPECT_EQ(bar->Masks, std::vector<int>{1});
    EXPECT_TRUE(mover->IsCollidedWith(bar));

    // Its transparent lower half lets the mover through.
    mover->SetPosition(0, 14);
    mover->Masks.clear();
    mover->SetXPos(3);
    EXPECT_TRUE(mover->Masks.empty());
    EXPECT_FALSE(mover->IsCollidedWith(bar));
}

TEST(ObjBaseHit, CollisionEdgesAsScriptsSeeThem)
{
    // A mover of 10 x 10 moves into a resting wall of 10 x 10 at (20, 20); each side's edges reach
    // the collision macro as the mask 1 left, 2 right, 4 top, 8 bottom.
    struct TCase {
        float fromX, fromY, dx, dy;
        int mover, wall;
    };
    const TCase cases[] = {
        {9, 20, 3, 0, 2, 1},      // from the left
        {31, 20, -3, 0, 1, 2},    // from the right
        {20, 9, 0, 3, 8, 4},      // from above
        {20, 31, 0, -3, 4, 8},    // from below
        {9, 9, 3, 3, 10, 5},      // down and to the right
        {31, 31, -3, -3, 5, 10},  // up and to the left
        {31, 9, -3, 3, 9, 6},     // down and to the left
        {10, 25, 0.5f, 0, 2, 1},  // half a pixel into the wall
        {7, 20, 3, 0, -1, -1},    // touching edges do not meet
    };
    for (const TCase& c : cases) {
        TFixture f;
        TTestObj* wall = f.Add("Wall", 20, 20, Solid(10, 10));
        wall->SetCollision(true);
        wall->macroOnCollide = ParseMacroText(QStringLiteral("Show Wall"), false);
        TTestObj* mover = f.Mover("Mover", c.fromX, c.fromY, 10, 10);
        mover->macroOnCollide = ParseMacroText(QStringLiteral("Show Wall"), false);
        f.scene.SetEventValue2(-1);
        mover->SetPosition(c.fromX + c.dx, c.fromY + c.dy);
        const auto where = testing::Message() << "from " << c.fromX << "," << c.fromY << " by " << c.dx << "," << c.dy;
        if (c.mover < 0) {
            EXPECT_TRUE(mover->Masks.empty()) << where;
            EXPECT_TRUE(wall->Masks.empty()) << where;
            EXPECT_EQ(f.scene.EventValue2(), -1) << where;
            continue;
        }
        EXPECT_EQ(mover->Masks, std::vector<int>{c.mover}) << where;
        EXPECT_EQ(mover->Partners, std::vector<TXQObjBase*>{wall}) << where;
        EXPECT_EQ(wall->Masks, std::vector<int>{c.wall}) << where;
        EXPECT_EQ(wall->Partners, std::vector<TXQObjBase*>{mover}) << where;
        EXPECT_EQ(f.scene.EventValue2(), c.mover) << where << ": the mover's macro runs last";
    }
}

TEST(ObjBaseHit, RestingCollisionEdgeFromTheFirstCommonPixel)
{
    // Two solid 10 x 10 objects, A at (0, 0); neither moves. The scan meets the first common pixel
    // at the top-left corner of the overlap, and each side takes one edge from where that pixel
    // lies inside its own rectangle.
    struct TCase {
        float bx, by;
        int a, b; // TCollideEdges bits
    };
    const TCollideEdge L = TCollideEdge::ceLeft, R = TCollideEdge::ceRight, T = TCollideEdge::ceTop,
                       B = TCollideEdge::ceBottom;
    auto bits = [](TCollideEdge e) { return int(TCollideEdges{e}.Bits()); };
    const TCase cases[] = {
        {7, 0, bits(R), bits(T)},  // pixel (7, 0): right of A's middle; B's own corner
        {0, 7, bits(B), bits(T)},  // (0, 7): h.x is not above h.y, below A's middle
        {-7, 0, bits(T), bits(R)}, // (0, 0) is A's corner; for B it is (7, 0)
        {3, -8, bits(L), bits(B)}, // (3, 0): left of A's middle; (0, 8) in B
        {4, 2, bits(L), bits(T)},  // (4, 2) in A
        {6, 5, bits(R), bits(T)},  // (6, 5) in A
        {2, 5, bits(B), bits(T)},  // (2, 5) in A: h.y is not below half the height
    };
    for (const TCase& c : cases) {
        TFixture f;
        TTestObj* a = f.Add("A", 0, 0, Solid(10, 10));
        TTestObj* b = f.Add("B", c.bx, c.by, Solid(10, 10));
        const TCollideEdges edges = a->CheckCollideWith(b, 0, 0);
        EXPECT_EQ(edges.Bits(), c.a) << "B at " << c.bx << "," << c.by;
        ASSERT_EQ(b->Masks.size(), 1u);
        EXPECT_EQ(TCollideEdges::FromBits(uint8_t(c.b)).ScriptMask(), b->Masks[0]) << "B at " << c.bx << "," << c.by;
        EXPECT_EQ(f.scene.EventObject, a) << "the hit object's scene names the tester";
        EXPECT_TRUE(a->Masks.empty()) << "the tester's own reaction is the caller's business";
    }
}

TEST(ObjBaseHit, CollisionLevels)
{
    struct TCase {
        int16_t mover, other;
        bool collide;
    };
    const TCase cases[] = {
        {0, 0, true}, {1, 1, true}, {1, 2, false}, {0, 3, true},
        {3, 0, true}, {-1, -1, true}, {-1, 1, false}, {2, -2, false},
    };
    for (const TCase& c : cases) {
        TFixture f;
        TTestObj* other = f.Add("Other", 20, 0, Solid(10, 10));
        other->SetCollision(true);
        other->SetLevel(c.other);
        TTestObj* mover = f.Mover("Mover", 9, 0, 10, 10);
        mover->SetLevel(c.mover);
        mover->SetXPos(12);
        EXPECT_EQ(!mover->Masks.empty(), c.collide) << "levels " << c.mover << " and " << c.other;

        // A named collide object ignores levels and its own collision flag.
        TFixture g;
        TTestObj* target = g.Add("Target", 20, 0, Solid(10, 10));
        target->SetLevel(c.other);
        TTestObj* seeker = g.Add("Seeker", 9, 0, Solid(10, 10));
        seeker->SetCollision(true);
        seeker->SetLevel(c.mover);
        seeker->SetValue(403, 0, QStringLiteral("target"), nullptr);
        seeker->SetXPos(12);
        EXPECT_EQ(seeker->Masks, std::vector<int>{2}) << "levels " << c.mover << " and " << c.other;
    }
}

TEST(ObjBaseHit, WhatTheCollisionSearchSkips)
{
    TFixture f;
    TTestObj* flagless = f.Add("Flagless", 20, 0, Solid(10, 10)); // no collision flag
    TTestObj* hidden = f.Add("Hidden", 20, 0, Solid(10, 10));
    hidden->SetCollision(true);
    hidden->SetVisible(false);
    TTestObj* far = f.Add("Far", 60, 0, Solid(10, 10));
    far->SetCollision(true);
    TTestObj* mover = f.Mover("Mover", 9, 0, 10, 10);
    mover->SetXPos(12);
    EXPECT_TRUE(mover->Masks.empty());
    (void)flagless;

    // The first hit in list order (bottom first) wins; the search stops there.
    TTestObj* low = f.Add("Low", 20, 20, Solid(10, 10));
    low->SetCollision(true);
    TTestObj* high = f.Add("High", 20, 20, Solid(10, 10));
    high->SetCollision(true);
    mover->SetPosition(9, 20);
    mover->Masks.clear();
    mover->Partners.clear();
    mover->UpdateLocalRect();
    mover->SetXPos(12);
    EXPECT_EQ(mover->Partners, std::vector<TXQObjBase*>{low});
    EXPECT_EQ(low->Masks.size(), 1u);
    EXPECT_TRUE(high->Masks.empty());

    // A hidden mover tests nothing, a named partner neither.
    mover->SetVisible(false);
    mover->Masks.clear();
    mover->SetXPos(13);
    EXPECT_TRUE(mover->Masks.empty());
    TXQObjBase* partner = high;
    EXPECT_TRUE(mover->Collide(1, 0, partner).Empty());
    EXPECT_EQ(partner, nullptr);

    // Without a scene nothing collides.
    TTestObj loose;
    loose.SetCollision(true);
    partner = high;
    EXPECT_TRUE(loose.Collide(1, 0, partner).Empty());
    EXPECT_EQ(partner, nullptr);
}
