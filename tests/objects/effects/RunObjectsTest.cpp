// Running objects: records through the scene's factory byte for byte, the delta's property-text and
// script forms, the fixed dimension, copies, the origin frame by frame, and the wrap probed by
// pixels (both parts, the first part running on past the frame, mirroring, the twins' differences).
#include "objects/ObjectRecords.h"
#include "objects/effects/RunFixture.h"
#include "objects/effects/RunObjects.h"

#include "core/Stream.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"
#include "kinds/KindList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace pimoli;
using namespace pimoli::test;

namespace {

std::unique_ptr<TXQRunningObject> MakeRun(bool Vertical)
{
    if (Vertical) return std::make_unique<TXQObjRunVert>();
    return std::make_unique<TXQObjRunHorz>();
}

const char* KindName(bool Vertical) { return Vertical ? "vertical" : "sideways"; }

// Both kinds over one scene; pictures added by the tests.
class RunObjects : public testing::Test {
protected:
    void SetUp() override { RegisterSceneObjectKinds(); }

    // A running object in the scene showing picture Pic (its size taken from the picture).
    std::unique_ptr<TXQRunningObject> Place(bool Vertical, int Pic)
    {
        auto obj = MakeRun(Vertical);
        obj->SetParent(&Scene);
        obj->SetID(int16_t(Pic));
        obj->SetDibObject(Scene.GetDib(Pic));
        return obj;
    }
    static void Frames(TXQObjBase& Obj, int Count)
    {
        for (int i = 0; i < Count; ++i) Obj.Action(nullptr);
    }

    TXQScene Scene;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Stored and scripted forms

TEST_F(RunObjects, FreshObjects)
{
    TXQObjRunHorz horz;
    TXQObjRunVert vert;
    EXPECT_EQ(horz.Style(), 10);
    EXPECT_EQ(vert.Style(), 11);
    for (TXQRunningObject* obj : {static_cast<TXQRunningObject*>(&horz), static_cast<TXQRunningObject*>(&vert)}) {
        EXPECT_EQ(obj->Delta(), 1);
        EXPECT_EQ(obj->Origin(), 0);
        EXPECT_TRUE(obj->IsDrawingObject());
    }
    // The own line comes last, after the base lines.
    EXPECT_TRUE(horz.GetPropText().endsWith(QStringLiteral("FloatID:0\rDX:1.00\r"))) << horz.GetPropText().toStdString();
    EXPECT_TRUE(vert.GetPropText().endsWith(QStringLiteral("FloatID:0\rDY:1.00\r"))) << vert.GetPropText().toStdString();
    EXPECT_FALSE(horz.GetPropText().contains(QStringLiteral("DY:")));
}

TEST_F(RunObjects, RecordsRoundTripThroughTheFactoryAndRestartTheRunFromZero)
{
    const int pic = Scene.AddDib(ColumnPicture(8, 2), QStringLiteral("clouds"));
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(KindName(vertical));
        auto obj = Place(vertical, pic);
        obj->SetObjName(QStringLiteral("Mây trôi"));
        obj->SetPosition(12.5f, -3);
        obj->SetDelta(-2.25f);
        // A stored origin on the running axis.
        obj->SetPropText(vertical ? QStringLiteral("OY") : QStringLiteral("OX"), QStringLiteral("5"));
        obj->macroOnClick = ParseMacroText(QStringLiteral("Show Sun"), false);
        ASSERT_TRUE(obj->macroOnClick);

        const QByteArray bytes = RecordOf(*obj);
        TByteReader r(bytes);
        EXPECT_EQ(r.Get<int16_t>(), pic);
        EXPECT_EQ(r.Get<uint8_t>(), vertical ? 11 : 10);
        EXPECT_EQ(r.Get<uint16_t>(), 1) << "one macro entry";
        r.Get<uint8_t>();
        ASSERT_TRUE(r.Skip(r.Get<uint16_t>()));
        const uint16_t length = r.Get<uint16_t>();
        ASSERT_TRUE(r.Ok());
        EXPECT_EQ(r.Remaining(), length) << "no class data after the property text";
        EXPECT_TRUE(bytes.contains(vertical ? "\rDY:-2.25\r" : "\rDX:-2.25\r"));

        auto back = ReadRecord(Scene, bytes);
        ASSERT_TRUE(back);
        auto* run = dynamic_cast<TXQRunningObject*>(back.get());
        ASSERT_TRUE(run);
        EXPECT_EQ(run->Style(), vertical ? 11 : 10);
        EXPECT_EQ(vertical, dynamic_cast<TXQObjRunVert*>(run) != nullptr);
        EXPECT_EQ(run->DibObject(), Scene.GetDib(pic)) << "the kind receives the picture of its index";
        EXPECT_FLOAT_EQ(run->Delta(), -2.25f);
        EXPECT_EQ(run->Width(), 8);
        EXPECT_EQ(run->Height(), 2);
        EXPECT_EQ(RecordOf(*run), bytes);

        // The exact origin is not stored: the run starts from 0 and replaces the stored origin.
        EXPECT_EQ(run->Origin(), 0);
        EXPECT_EQ(vertical ? run->OriginY() : run->OriginX(), 5);
        run->Action(nullptr);
        // 0 - 2.25 is below 0: the picture's size - 1 on the running axis of the 8 x 2 picture.
        EXPECT_FLOAT_EQ(run->Origin(), vertical ? 1.0f : 7.0f);
        EXPECT_EQ(vertical ? run->OriginY() : run->OriginX(), vertical ? 1 : 7);
    }
}

TEST_F(RunObjects, PropertyTextKey)
{
    struct Case {
        bool Vertical;
        const char* Key;
        const char* Value;
        float Delta; // from 9: a value that is no number reads as 1, another kind's key changes nothing
    };
    const Case cases[] = {
        {false, "DX", "2.50", 2.5f},   {false, "DX", "-3,5", -3.5f}, {false, "DX", "wind", 1},
        {false, "DX", "", 1},          {false, "DY", "4", 9},         {false, "dx", "4", 9},
        {true, "DY", "0.40", 0.4f},    {true, "DY", "-7", -7},        {true, "DY", "x", 1},
        {true, "DX", "4", 9},
    };
    for (const Case& c : cases) {
        auto obj = MakeRun(c.Vertical);
        obj->SetDelta(9);
        obj->SetPropText(QString::fromLatin1(c.Key), QString::fromLatin1(c.Value));
        EXPECT_FLOAT_EQ(obj->Delta(), c.Delta) << KindName(c.Vertical) << " " << c.Key << ":" << c.Value;
    }
    // Other keys reach the base class.
    TXQObjRunHorz obj;
    obj.SetPropText(QStringLiteral("Name"), QStringLiteral("Sky"));
    obj.SetPropText(QStringLiteral("Height"), QStringLiteral("33"));
    EXPECT_EQ(obj.ObjName(), QStringLiteral("Sky"));
    EXPECT_EQ(obj.Height(), 33) << "a stored height is read; only its setter is fixed";
}

TEST_F(RunObjects, ScriptProperty)
{
    struct Case {
        bool Vertical;
        uint16_t Id;
        double Set;
        float Delta; // after the write; 1 when the id is not the kind's
    };
    const Case cases[] = {
        {false, 19, 2.5, 2.5f},  {false, 19, -0.4, -0.4f}, {false, 19, 0, 0},   {false, 20, 5, 1},
        {true, 20, 2.5, 2},      {true, 20, 0.4, 0},       {true, 20, 3.5, 4},  {true, 20, -2.5, -2},
        {true, 20, -2.6, -3},    {true, 19, 5, 1},
    };
    for (const Case& c : cases) {
        auto obj = MakeRun(c.Vertical);
        obj->SetValue(c.Id, c.Set, QString(), nullptr);
        const std::string what = std::string(KindName(c.Vertical)) + " " + std::to_string(c.Id) + " := " + std::to_string(c.Set);
        EXPECT_FLOAT_EQ(obj->Delta(), c.Delta) << what;
        double v = -99;
        QString s = QStringLiteral("x");
        TObject* o = nullptr;
        const uint16_t own = c.Vertical ? 20 : 19;
        EXPECT_EQ(obj->GetValue(own, v, s, o), TXQObjBase::vkNumber) << what;
        EXPECT_FLOAT_EQ(float(v), c.Delta) << what;
        EXPECT_TRUE(s.isEmpty());
    }

    // Listed after the base numbers: DX for the sideways kind, DY for the vertical one.
    for (bool vertical : {false, true}) {
        TXQObjBase base;
        TPropertyList expected;
        base.GetPropsToList(expected);
        AddPropertyToList(expected, vertical ? 20 : 19);
        TPropertyList got;
        MakeRun(vertical)->GetPropsToList(got);
        EXPECT_EQ(got, expected) << KindName(vertical);
        EXPECT_EQ(got.back().Name, vertical ? QStringLiteral("DY") : QStringLiteral("DX"));
    }
}

TEST_F(RunObjects, SizeAcrossTheRunningAxisIsFixed)
{
    struct Case {
        bool Vertical;
        const char* How;
        int W, H; // after the change, from 40 x 30
    };
    const Case cases[] = {
        {false, "width", 55, 30}, {false, "height", 40, 30}, {false, "size", 55, 30}, {false, "script", 55, 30},
        {true, "width", 40, 30},  {true, "height", 40, 66},  {true, "size", 40, 66},  {true, "script", 40, 66},
    };
    for (const Case& c : cases) {
        auto obj = MakeRun(c.Vertical);
        obj->SetPropText(QStringLiteral("Width"), QStringLiteral("40"));
        obj->SetPropText(QStringLiteral("Height"), QStringLiteral("30"));
        const std::string how = c.How;
        if (how == "width") obj->SetWidth(55);
        if (how == "height") obj->SetHeight(66);
        if (how == "size") obj->SetSize(55, 66);
        if (how == "script") {
            obj->SetValue(7, 55, QString(), nullptr); // Width
            obj->SetValue(8, 66, QString(), nullptr); // Height
        }
        EXPECT_EQ(obj->Width(), c.W) << KindName(c.Vertical) << " " << how;
        EXPECT_EQ(obj->Height(), c.H) << KindName(c.Vertical) << " " << how;
    }
}

TEST_F(RunObjects, CopiesKeepTheDeltaAndStartTheirRunFromZero)
{
    const int pic = Scene.AddDib(ColumnPicture(8, 8), QStringLiteral("clouds"));
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(KindName(vertical));
        auto source = Place(vertical, pic);
        source->SetObjName(QStringLiteral("Clouds"));
        source->SetDelta(3);
        Frames(*source, 2);
        ASSERT_FLOAT_EQ(source->Origin(), 6);

        std::unique_ptr<TXQObjBase> copy = Scene.CreateNewFrom(source.get());
        auto* run = dynamic_cast<TXQRunningObject*>(copy.get());
        ASSERT_TRUE(run);
        EXPECT_EQ(run->Style(), source->Style());
        EXPECT_EQ(run->ObjName(), QStringLiteral("Clouds_copy"));
        EXPECT_FLOAT_EQ(run->Delta(), 3);
        EXPECT_EQ(run->Origin(), 0) << "whatever the source showed";
        run->Action(nullptr);
        EXPECT_FLOAT_EQ(run->Origin(), 3);
        EXPECT_EQ(vertical ? run->OriginY() : run->OriginX(), 3);
    }
}

// ---------------------------------------------------------------------------------------------
// Frame by frame

TEST_F(RunObjects, OriginFrameByFrame)
{
    const int wide = Scene.AddDib(ColumnPicture(200, 4), QStringLiteral("wide"));
    const int tall = Scene.AddDib(RowPicture(4, 200), QStringLiteral("tall"));
    struct Case {
        bool Vertical;
        float Delta;
        int Frames;
        int Origin;    // the base origin on the running axis after that many frames
        float Exact;
    };
    const Case cases[] = {
        // 3, 6, ..., 198; 201 is past the end and becomes 1 in that same frame; then 4, 7, ...
        {false, 3, 1, 3, 3},     {false, 3, 66, 198, 198}, {false, 3, 67, 1, 1},     {false, 3, 68, 4, 4},
        {true, 3, 66, 198, 198}, {true, 3, 67, 1, 1},      {true, 3, 68, 4, 4},
        // Backwards: below 0 becomes the picture's size - 1.
        {false, -2, 1, 199, 199}, {false, -2, 2, 197, 197}, {true, -2, 1, 199, 199}, {true, -2, 100, 1, 1},
        {true, -2, 101, 199, 199},
        // Exactly at the end is not past it.
        {false, 100, 2, 200, 200}, {false, 100, 3, 1, 1},
        // Fractions: the base origin is the exact one rounded, halves to the even neighbour.
        {false, 0.5f, 1, 0, 0.5f}, {false, 0.5f, 3, 2, 1.5f}, {false, 0.5f, 5, 2, 2.5f}, {true, 0.5f, 7, 4, 3.5f},
        // No delta: the origin stays, whichever branch the kind takes.
        {false, 0, 10, 0, 0}, {true, 0, 10, 0, 0},
    };
    for (const Case& c : cases) {
        auto obj = Place(c.Vertical, c.Vertical ? tall : wide);
        obj->SetDelta(c.Delta);
        Frames(*obj, c.Frames);
        const std::string what = std::string(KindName(c.Vertical)) + " delta " + std::to_string(c.Delta) + ", "
                                 + std::to_string(c.Frames) + " frames";
        EXPECT_EQ(c.Vertical ? obj->OriginY() : obj->OriginX(), c.Origin) << what;
        EXPECT_EQ(c.Vertical ? obj->OriginX() : obj->OriginY(), 0) << what << ": the other axis stays";
        EXPECT_FLOAT_EQ(obj->Origin(), c.Exact) << what;
        EXPECT_FLOAT_EQ(obj->XPos(), 0) << what << ": the object itself does not move";
    }
}

TEST_F(RunObjects, StepConditions)
{
    const int pic = Scene.AddDib(ColumnPicture(10, 10), QStringLiteral("clouds"));

    // Without a picture the origin keeps counting and never wraps.
    TXQObjRunHorz bare;
    bare.SetDelta(3);
    Frames(bare, 100);
    EXPECT_EQ(bare.OriginX(), 300);

    // An inactive object fetches its picture but does not run.
    TXQObjRunVert idle;
    idle.SetParent(&Scene);
    idle.SetID(int16_t(pic));
    idle.SetActive(false);
    idle.FParentSetPos = true;
    idle.Action(nullptr);
    EXPECT_EQ(idle.DibObject(), Scene.GetDib(pic));
    EXPECT_EQ(idle.Origin(), 0);
    EXPECT_TRUE(idle.FParentSetPos) << "an inactive object stops before its step's end";

    // A hidden one does nothing at all.
    TXQObjRunHorz hidden;
    hidden.SetParent(&Scene);
    hidden.SetID(int16_t(pic));
    hidden.SetVisible(false);
    hidden.Action(nullptr);
    EXPECT_EQ(hidden.DibObject(), nullptr);
    EXPECT_EQ(hidden.Origin(), 0);

    // A frame moved by its parent object still runs, and the flag is cleared.
    auto carried = Place(false, pic);
    carried->FParentSetPos = true;
    carried->Action(nullptr);
    EXPECT_FALSE(carried->FParentSetPos);
    EXPECT_EQ(carried->Origin(), 1);

    // Along a path the frame moves one point per frame and the picture runs as well.
    auto walker = Place(true, pic);
    walker->SetDelta(2);
    walker->PathObject()->CreateLinear(0, 0, 10, 0, 1);
    walker->StartPathMoving();
    ASSERT_TRUE(walker->PathMoving());
    Frames(*walker, 3);
    EXPECT_GT(walker->XPos(), 0);
    EXPECT_EQ(walker->OriginY(), 6);
}

// ---------------------------------------------------------------------------------------------
// Pixels of the wrap

TEST_F(RunObjects, WrapProbedByPixels)
{
    // Columns A .. H sideways, rows A .. H vertically; the frame runs along a 12-pixel line of a
    // page 3 pixels across, and the picture is 2 pixels across.
    const int strip = Scene.AddDib(ColumnPicture(8, 2), QStringLiteral("strip"));
    const int rain = Scene.AddDib(RowPicture(2, 8), QStringLiteral("rain"));
    struct Case {
        bool Vertical;
        int At, Length; // the frame's start and length along the running axis
        float Delta;
        int Frames;
        int Flip;
        const char* Line;
    };
    const Case cases[] = {
        // As wide as the picture: the second part starts one pixel early, over the first part's
        // last column, and leaves the frame's last column open.
        {false, 0, 8, 3, 0, 1, "ABCDEFGH...."},
        {false, 0, 8, 3, 1, 1, "DEFGABC....."},
        {false, 0, 8, 3, 2, 1, "GABCDEF....."},
        {false, 0, 8, 3, 3, 1, "BCDEFGA....."}, // 9 is past the end: 1
        {false, 0, 8, -2, 1, 1, "ABCDEFG....."}, // 0 - 2 wraps to 7
        // Narrower than the picture: the first part runs on past the frame to the picture's end;
        // the second part ends at the frame's end.
        {false, 2, 4, 1, 1, 1, "..BCDEFGH..."},
        {false, 2, 4, 1, 4, 1, "..EFGH......"},
        {false, 2, 4, 1, 6, 1, "..GAB......."},
        {false, 2, 4, 1, 9, 1, "..BCDEFGH..."},
        // Wider than the picture: the second part is the whole picture at most.
        {false, 0, 12, 1, 4, 1, "EFGABCDEFGH."},
        {false, 0, 12, 1, 6, 1, "GABCDEFGH..."},
        // Mirrored: the first part is mirrored in its own area, the second part never is.
        {false, 0, 8, 3, 1, -1, "HGFEABC....."},
        {false, 2, 4, 1, 1, -1, "..HGFEDCB..."},
        {false, 2, 4, 1, 6, -1, "..HAB......."},
        // Vertically the second part follows the first without overlap.
        {true, 0, 8, 3, 0, 1, "ABCDEFGH...."},
        {true, 0, 8, 3, 1, 1, "DEFGHABC...."},
        {true, 0, 8, 3, 3, 1, "BCDEFGHA...."},
        {true, 0, 8, -2, 1, 1, "HABCDEFG...."},
        {true, 2, 4, 1, 1, 1, "..BCDEFGH..."},
        {true, 2, 4, 1, 6, 1, "..GHAB......"},
        {true, 0, 8, 3, 1, -1, "HGFEDABC...."},
        {true, 2, 4, 1, 1, -1, "..HGFEDCB..."},
        {true, 2, 4, 1, 6, -1, "..HGAB......"},
    };
    for (const Case& c : cases) {
        auto obj = Place(c.Vertical, c.Vertical ? rain : strip);
        if (c.Vertical) {
            obj->SetPosition(0, float(c.At));
            obj->SetHeight(c.Length);
            obj->SetFlipY(c.Flip);
        } else {
            obj->SetPosition(float(c.At), 0);
            obj->SetWidth(c.Length);
            obj->SetFlipX(c.Flip);
        }
        obj->SetDelta(c.Delta);
        Frames(*obj, c.Frames);
        const QImage page = c.Vertical ? Render(*obj, 3, 12) : Render(*obj, 12, 3);
        auto line = [&](int i) { return c.Vertical ? ColumnLetters(page, i) : RowLetters(page, i); };
        const std::string what = std::string(KindName(c.Vertical)) + " at " + std::to_string(c.At) + ", length "
                                 + std::to_string(c.Length) + ", delta " + std::to_string(c.Delta) + ", "
                                 + std::to_string(c.Frames) + " frames, flip " + std::to_string(c.Flip);
        EXPECT_EQ(line(0), c.Line) << what;
        EXPECT_EQ(line(1), c.Line) << what;
        EXPECT_EQ(line(2), "............") << what << ": nothing beside the frame";
    }
}

TEST_F(RunObjects, WithoutDeltaOnlyTheSidewaysKindDrawsTheSecondPart)
{
    const int strip = Scene.AddDib(ColumnPicture(8, 1), QStringLiteral("strip"));
    const int rain = Scene.AddDib(RowPicture(1, 8), QStringLiteral("rain"));
    auto horz = Place(false, strip);
    auto vert = Place(true, rain);
    for (TXQRunningObject* obj : {horz.get(), vert.get()}) {
        obj->SetDelta(3);
        obj->Action(nullptr);
        obj->SetDelta(0);
    }
    EXPECT_EQ(RowLetters(Render(*horz, 8, 1), 0), "DEFGABC.");
    EXPECT_EQ(ColumnLetters(Render(*vert, 1, 8), 0), "DEFGH...");
}

TEST_F(RunObjects, DrawingNeedsAPictureAndTakesTheOpacity)
{
    const int pic = Scene.AddDib(ColumnPicture(4, 1), QStringLiteral("strip"));
    TXQObjRunHorz none;
    none.SetSize(4, 1);
    EXPECT_EQ(RowLetters(Render(none, 4, 1), 0), "....");

    // A picture handed back to the scene is fetched again by the next draw.
    TXQObjRunHorz later;
    later.SetParent(&Scene);
    later.SetID(int16_t(pic));
    later.SetPropText(QStringLiteral("Width"), QStringLiteral("4"));
    later.SetPropText(QStringLiteral("Height"), QStringLiteral("1"));
    EXPECT_EQ(RowLetters(Render(later, 4, 1), 0), "ABCD");
    EXPECT_EQ(later.DibObject(), Scene.GetDib(pic));

    auto faint = Place(false, pic);
    faint->SetTransparent(50);
    const QImage page = Render(*faint, 4, 1);
    EXPECT_NEAR(qAlpha(page.pixel(1, 0)), 128, 2);

    auto hidden = Place(false, pic);
    hidden->SetVisible(false);
    EXPECT_EQ(RowLetters(Render(*hidden, 4, 1), 0), "....");
}

TEST_F(RunObjects, HitTestsCoverTheFrame)
{
    // A fully transparent picture: no alpha test, the frame alone counts.
    const int pic = Scene.AddDib(Picture(10, 6, [](int, int) { return qRgba(0, 0, 0, 0); }), QStringLiteral("air"));
    for (bool vertical : {false, true}) {
        auto obj = Place(vertical, pic);
        obj->SetPosition(20, 30);
        struct Case {
            float X, Y;
            bool In;
        };
        const Case cases[] = {
            {20, 30, true}, {29.9f, 35.9f, true}, {30, 33, false}, {25, 36, false}, {19.9f, 33, false}, {25, 29.9f, false},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(obj->PtInObject(c.X, c.Y), c.In) << KindName(vertical) << " " << c.X << "," << c.Y;
            EXPECT_EQ(obj->IsSolidAt(c.X - 20, c.Y - 30), c.In) << KindName(vertical) << " " << c.X << "," << c.Y;
        }
    }
}

TEST_F(RunObjects, KindsAreRegistered)
{
    for (uint8_t style : {uint8_t(10), uint8_t(11)}) {
        const TSceneObjectKind* kind = FindSceneObjectKind(style);
        ASSERT_TRUE(kind);
        EXPECT_TRUE(kind->ReceivesPicture);
        EXPECT_STREQ(kind->ClassName, style == 10 ? "TXQObjRunHorz" : "TXQObjRunVert");
        EXPECT_EQ(kind->Create()->Style(), style);
    }
}

// A script setting the delta to values at the ends (a result of 0 / 0 among them), frames played
// after each: the run stays within the picture, and the next ordinary delta runs it on and shows it.
TEST_F(RunObjects, ExtremeDeltasKeepTheRunInThePicture)
{
    const int strip = Scene.AddDib(ColumnPicture(8, 1), QStringLiteral("strip"));
    const int rain = Scene.AddDib(RowPicture(1, 8), QStringLiteral("rain"));
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(KindName(vertical));
        for (const double d : {1e30, -1e30, inf, -inf, 1e300, -1e300, nan, 2147483648.0, -2147483649.0}) {
            SCOPED_TRACE(d);
            auto obj = Place(vertical, vertical ? rain : strip);
            const uint16_t pn = vertical ? 20 : 19;
            obj->SetValue(pn, d, QString(), nullptr);
            Frames(*obj, 3);
            obj->SetValue(pn, 1, QString(), nullptr);
            Frames(*obj, 1);
            const float org = obj->Origin();
            EXPECT_GE(org, 0);
            EXPECT_LE(org, 8);
            const QImage page = vertical ? Render(*obj, 1, 8) : Render(*obj, 8, 1);
            const std::string shown = vertical ? ColumnLetters(page, 0) : RowLetters(page, 0);
            EXPECT_NE(shown.find_first_not_of('.'), std::string::npos) << shown;
        }
    }
}
