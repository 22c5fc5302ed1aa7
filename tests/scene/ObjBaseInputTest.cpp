// Scene object input: presses, moves and releases, dragging inside a region, drops on containers
// with automatic pairing, and the pulsing hot-track frame.
#include "scene/ObjBase.h"

#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace pimoli;

namespace {

class TTestObj : public TXQObjBase {
public:
    TTestObj() { FStyle = 12; }
    uint16_t HotOpacity() const { return FHotOpacity; }
    void Prepare() { BeforePlay(); }
};

struct TFixture {
    std::vector<std::unique_ptr<TDibObject>> pictures;
    TXQScene scene;
    TTestObj* Add(const char* Name, float X, float Y, int W, int H,
                  const std::function<bool(int, int)>& Solid = [](int, int) { return true; })
    {
        auto* obj = new TTestObj;
        obj->SetObjName(QString::fromUtf8(Name));
        scene.AddObject(obj);
        obj->SetParent(&scene);
        auto dib = std::make_unique<TDibObject>(true);
        auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) image->setPixel(x, y, Solid(x, y) ? 0xFF00FF00u : 0u);
        dib->AssignBitmap(image, true);
        obj->SetExternalDib(dib.get());
        pictures.push_back(std::move(dib));
        obj->SetPosition(X, Y);
        obj->UpdateLocalRect();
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
        obj->Prepare(); // the start position
        return obj;
    }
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
        const float x = Obj->XPos() + 1, y = Obj->YPos() + 1;
        ASSERT_TRUE(Obj->MouseDown(x, y));
        ASSERT_TRUE(Obj->MouseMove(x + Dx, y + Dy));
        TMouseGestureInfo info;
        Obj->MouseUp(x + Dx, y + Dy, &info);
    }
};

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
    TTestObj* obj = f.Add("Obj", 10, 10, 10, 10, [](int x, int) { return x < 5; });
    EXPECT_FALSE(obj->MouseDown(18, 12)) << "a transparent pixel is not taken";
    EXPECT_FALSE(obj->LeftDown());
    EXPECT_TRUE(obj->MouseDown(12, 12));
    EXPECT_TRUE(obj->LeftDown());

    TMouseGestureInfo info;
    EXPECT_FALSE(obj->MouseUp(12, 12, &info)) << "no click macro, no click";
    EXPECT_FALSE(obj->LeftDown());

    obj->macroOnClick = ParseMacroText(QStringLiteral("Show Obj"), false);
    obj->MouseDown(12, 12);
    EXPECT_FALSE(obj->MouseUp(40, 40, &info)) << "released beside the object";
    obj->MouseDown(12, 12);
    EXPECT_TRUE(obj->MouseUp(13, 13, &info));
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
    obj->MouseDown(13, 24);
    EXPECT_EQ(f.scene.EventValue1(), 3);
    EXPECT_EQ(f.scene.EventValue2(), 4);
    TMouseGestureInfo info;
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
    under->SetValue(353, 1, QString(), nullptr);
    under->MouseDown(2, 2);
    EXPECT_EQ(f.scene.GetObject(1), under);

    TTestObj* other = f.Add("Floater", 0, 0, 10, 6);
    other->Float();
    EXPECT_FALSE(other->LeftDown()) << "only a draggable object floats";
    other->SetValue(15, 1, QString(), nullptr);
    other->Float();
    EXPECT_TRUE(other->LeftDown());
    EXPECT_EQ(f.scene.CaptureMouseObj(), other);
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
    for (Case c : {Case{3, 5, false}, Case{0, 5, true}, Case{5, 5, true}}) {
        TFixture f;
        TTestObj* box = f.Box("Box", 100, 100, c.boxId);
        TTestObj* obj = f.Draggable("Obj", 0, 0, c.objId);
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

    f.DragBy(second, -98, 102);
    EXPECT_EQ(box->DragDropName(), QStringLiteral("Second"));
    EXPECT_EQ(first->XPos(), 0) << "the first one went back";
    EXPECT_EQ(first->DragDropName(), QString());
    EXPECT_EQ(second->XPos(), 105);

    // Dropped where no container takes it: back to the start, and the box lets go.
    f.DragBy(second, 200, 200);
    EXPECT_EQ(second->XPos(), 200);
    EXPECT_EQ(second->YPos(), 0);
    EXPECT_EQ(second->DragDropName(), QString());
    EXPECT_EQ(box->DragDropName(), QString());
}

TEST(ObjBaseInput, StartPositionsAreContentPositions)
{
    TFixture f;
    TTestObj* obj = f.Draggable("Obj", 50, 0, 0);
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
    const Case cases[] = {
        {85, 85, false}, // a quarter of each side overlaps
        {90, 85, true},  // half the width overlaps
        {130, 130, true}, {141, 100, false}, {90, 141, false},
    };
    for (const Case& c : cases) {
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
    obj->SetPosition(210, 210);
    EXPECT_EQ(ring->IntersectWith(obj, QRect(210, 210, 20, 20)), nullptr);
}

TEST(ObjBaseInput, HotTrackOpacityPulses)
{
    TTestObj obj;
    std::vector<int> drawn;
    for (int i = 0; i < 34; ++i) {
        drawn.push_back(obj.HotOpacity());
        obj.DrawHottrack(nullptr);
    }
    const std::vector<int> want{10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 80,
                                75, 70, 65, 60, 55, 50, 45, 40, 35, 30, 25, 20, 15, 10, 5,  10, 15};
    EXPECT_EQ(drawn, want);
}
