// The background object: stored forms, script properties, the painted box and the drawing surface
// that script commands draw on.
#include "objects/ObjectRecords.h"
#include "canvas/DibCanvas.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/effects/Background.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/Groups.h"
#include "objects/widgets/Scrollbox.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"
#include "kinds/KindList.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace pimoli::test {
namespace {

// Checks the background object by placing it in a 200 x 200 scene, changing it through setters,
// property numbers or script text, and comparing pixels. The box is painted straight onto the
// canvas until SetUseBitmap(true) gives the object a surface of its own, which the drawing
// commands and DrawObject then paint on. Run executes script text, Render returns the frame the
// scene shows, Surface copies the object's surface, and RaiseEvent calls collect in Raised. Play
// repaints the surface, so it has to come before any drawing that a test wants to keep.
constexpr QRgb Black = 0xFF000000u;
// Object and script colours keep red in the low byte and blue in the high one, while QRgb is
// alpha, red, green, blue; green, 65280 in scripts, sits in the same byte in both.
constexpr QRgb Red = 0xFFFF0000u;  // TColor 0x0000FF
constexpr QRgb Blue = 0xFF0000FFu; // TColor 0xFF0000

QString Script(const char* Text)
{
    QString s = QString::fromUtf8(Text);
    s.replace(u'|', u'\n');
    return s;
}

class BackgroundScene : public testing::Test {
protected:
    void SetUp() override
    {
        // ReadRecord goes through the scene's factory, which has to know the object kinds before
        // it can turn a type byte into an object.
        RegisterSceneObjectKinds();
        Scene.SetDibAttr(200, 200);
        Scene.SetViewTo(200, 200);
        // Keeps the first number of each RaiseEvent, so tests can compare which macros ran and in
        // what order.
        Scene.OnUserEvent = [this](TObject*, TXQObjBase*, int A, int) { Raised.push_back(A); };
    }

    // The returned pointer holds until the scene drops the object, for example through
    // Scene.Empty(); tests that empty the scene between cases place a new box.
    TXQObjBackground* Place(const QString& Name, float X, float Y, int W, int H)
    {
        auto* bg = new TXQObjBackground;
        bg->SetObjName(Name);
        bg->SetParent(&Scene);
        Scene.AddObject(bg);
        bg->SetSize(W, H);
        bg->SetPosition(X, Y);
        return bg;
    }
    // A picture object showing a W x H block of colour C.
    TXQObjDraw* PlaceBlock(const QString& Name, QRgb C, float X, float Y, int W, int H)
    {
        auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
        image->fill(C);
        auto dib = std::make_unique<TDibObject>(true);
        dib->AssignBitmap(image, true);
        // The scene takes over the picture and returns its number, under which the object then
        // refers to it; the number must fit the 16 bits of the ID.
        const int pic = Scene.AddDib(std::move(dib), Name);
        auto* obj = new TXQObjDraw;
        obj->SetObjName(Name);
        obj->SetParent(&Scene);
        Scene.AddObject(obj);
        obj->SetID(int16_t(pic));
        Scene.AssignDibToObject(obj, pic);
        obj->SetPosition(X, Y);
        return obj;
    }
    static void Macro(std::unique_ptr<TMacroList>& Slot, const char* Text)
    {
        // The parsed list goes straight into the object's event slot and replaces what was there.
        // Tests do this before they call Play.
        Slot = ParseMacroText(Script(Text));
        ASSERT_TRUE(Slot) << Text;
    }
    // Runs script text as the scene's own macro would.
    void Run(const char* Text)
    {
        std::unique_ptr<TMacroList> list = ParseMacroText(Script(Text));
        ASSERT_TRUE(list) << Text;
        AnalyzeMacroList(&Scene, nullptr, list.get());
        // The flag stays on afterwards. Unlike Play, this does not call BeforePlay, so a surface
        // keeps its drawing from one Run to the next.
        Scene.SetPlaying(true); // scripts run only in a playing scene
        list->Execute(nullptr, 0);
    }
    void Play()
    {
        Scene.SetSceneReady(true);
        Scene.BeforePlay();
        Scene.SetPlaying(true);
    }
    QImage Render()
    {
        Ctx.Clear();
        Scene.DoDraw(&Ctx);
        // The copy is detached from the context, which the next call clears and draws again, so
        // frames of several calls can be compared.
        return Ctx.Bitmap()->copy();
    }
    static QImage Surface(const TXQObjBackground* Bg)
    {
        // Without a surface the result is a null image. The copy stays as it was when the surface
        // is painted again or deleted.
        const QImage* img = Bg->DibCanvas() ? Bg->DibCanvas()->Bitmap() : nullptr;
        return img ? img->copy() : QImage();
    }

    TXQScene Scene;
    TXQDibContext Ctx{200, 200};
    std::vector<int> Raised;
};

// ---------------------------------------------------------------------------------------------
// Stored forms

TEST_F(BackgroundScene, RecordsRoundTripByteForByteAndKeepTheirSettings)
{
    TXQObjBackground* bg = Place(QStringLiteral("Board"), 12, 34, 80, 50);
    bg->SetColor(0x123456);
    bg->SetBorderColor(0x00FF00);
    bg->SetBorderSize(7);
    bg->SetRoundSize(9);
    bg->SetLeftTop(false);
    bg->SetRightBottom(false);
    bg->Fill = false;
    bg->SetAngle(12.5f);
    bg->SetScaleX(1.5f);
    bg->SetScaleY(0.75f);
    bg->SetProportional(true);
    bg->SetCenterX(0.25f);
    bg->SetCenterY(0.8f);
    bg->SetSkew(true);
    bg->SetSkewOrientation(1);
    bg->SetSkewDistance(-30);
    bg->SetUseBitmap(true);

    const QByteArray bytes = RecordOf(*bg);
    std::unique_ptr<TXQObjBase> read = ReadRecord(Scene, bytes);
    ASSERT_TRUE(read);
    auto* back = dynamic_cast<TXQObjBackground*>(read.get());
    ASSERT_NE(back, nullptr) << "type byte 0 makes a background";
    // Equal bytes catch a field that is read wrongly, but not one that Write leaves out; the
    // checks on single values cover that for the colour, the corners and the shear.
    EXPECT_EQ(RecordOf(*back), bytes);
    EXPECT_EQ(back->Color(), 0x123456u);
    EXPECT_EQ(back->Corners(), TCorners(crTopRight | crBottomLeft));
    EXPECT_FLOAT_EQ(back->SkewDistance(), -30);
    ASSERT_NE(back->DibCanvas(), nullptr) << "a record read with AsBitmap ends with a painted surface";
    EXPECT_EQ(Surface(back).size(), QSize(80, 50));
    EXPECT_EQ(back->ID(), -1);

    // A default object round-trips too, and reads back without a surface.
    TXQObjBackground* plain = Place(QStringLiteral("Plain"), 0, 0, 10, 10);
    const QByteArray plainBytes = RecordOf(*plain);
    std::unique_ptr<TXQObjBase> plainBack = ReadRecord(Scene, plainBytes);
    ASSERT_TRUE(plainBack);
    EXPECT_EQ(RecordOf(*plainBack), plainBytes);
    EXPECT_EQ(static_cast<TXQObjBackground*>(plainBack.get())->DibCanvas(), nullptr);
}

TEST_F(BackgroundScene, PropertyTextReadsAsStoredWithoutTheSettersClamps)
{
    TXQObjBackground bg;
    struct TCase {
        const char* Key;
        const char* Value;
        const char* Expect; // the line GetPropText then writes
    };
    // Each row uses its own key, so the rows can share one object. A scale of 0 is kept as 0.00
    // here, whereas the script property stops at 0.05; a negative round size still becomes 0, and
    // an unreadable CenterX leaves 0.50.
    const TCase cases[] = {
        {"BorderSize", "30", "BorderSize:30"},     {"RoundSize", "-4", "RoundSize:0"},
        {"ScaleX", "0", "ScaleX:0.00"},            {"SkewDis", "120", "SkewDis:120.00"},
        {"Color", "x", "Color:$00000000"},         {"CenterX", "zz", "CenterX:0.50"},
        {"Orient", "1", "Orient:1"},               {"Fill", "0", "Fill:0"},
    };
    for (const TCase& c : cases) {
        bg.SetPropText(QString::fromUtf8(c.Key), QString::fromUtf8(c.Value));
        // Lines end in a carriage return; including it in the search keeps BorderSize:30 from
        // matching a longer number.
        EXPECT_TRUE(bg.GetPropText().contains(QString::fromUtf8(c.Expect) + u'\r'))
            << c.Key << " " << c.Value << "\n" << bg.GetPropText().toStdString();
    }
}

TEST_F(BackgroundScene, NewFromCopiesTheSettingsAndGivesTheCloneAPlainSurface)
{
    TXQObjBackground* bg = Place(QStringLiteral("Board"), 10, 10, 40, 30);
    bg->SetColor(0xFF0000);
    bg->SetBorderColor(0x0000FF);
    bg->SetBorderSize(3);
    bg->SetRoundSize(5);
    bg->SetRightTop(false);
    bg->SetAngle(30);
    bg->SetSkewDistance(15);
    bg->SetUseBitmap(true);
    // The pen starts at (0, 0), so the green bar covers the pixel checked next. It also leaves the
    // source with green brushes and a moved pen, neither of which the clone may take over.
    Run("SetGraph Board 65280, 4|BarTo Board 20, 20");
    ASSERT_EQ(Surface(bg).pixel(10, 10), 0xFF00FF00u) << "drawn on the source";

    auto* clone = dynamic_cast<TXQObjBackground*>(Scene.NewFrom(bg));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Style(), 0);
    QString a = bg->GetPropText(), b = clone->GetPropText();
    // The longer name has to go first: removing Board first would turn Board_copy into _copy, and
    // the two texts would differ.
    a.remove(QStringLiteral("Board_copy"));
    b.remove(QStringLiteral("Board_copy"));
    a.remove(QStringLiteral("Board"));
    b.remove(QStringLiteral("Board"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(clone->FillBrush().color(), QColor(Blue)) << "the clone's brushes take the source's colours";
    EXPECT_EQ(clone->StrokeBrush().color(), QColor(Red));
    EXPECT_EQ(clone->GraphPos(), QPointF(0, 0));
    ASSERT_NE(clone->DibCanvas(), nullptr);
    EXPECT_NE(clone->DibCanvas(), bg->DibCanvas());
    EXPECT_EQ(Surface(clone).pixel(10, 10), Blue) << "the source's drawing is not copied";
}

// ---------------------------------------------------------------------------------------------
// Script properties

TEST_F(BackgroundScene, ScriptPropertiesSetAndReadThroughTheirSetters)
{
    TXQObjBackground* bg = Place(QStringLiteral("Board"), 0, 0, 20, 20);
    struct TCase {
        uint16_t Id;
        double Set;
        double Get;
    };
    // Rows are property, value written and value read. Pairs for one property test both ends of
    // its range: 141 is held between 0 and 20, 272 between -89 and 89. 216 is raised to 0.05, 217
    // lowered to 5, and 6.6 is rounded to 7.
    const TCase cases[] = {
        {125, 45, 45},      {136, 255.4, 255},  {140, 65280, 65280}, {141, 30, 20},   {141, -3, 0},
        {197, 0, 0},        {213, 1, 1},        {216, 0, 0.05},      {217, 9, 5},     {271, 2, 1},
        {272, 120, 89},     {272, -95, -89},    {354, 1, 1},         {355, 0.2, 0.2}, {356, 0.9, 0.9},
        {365, 1, 1},        {441, -5, 0},       {441, 6.6, 7},       {442, 0, 0},     {443, 0, 0},
        {444, 0, 0},        {445, 0, 0},
    };
    for (const TCase& c : cases) {
        bg->SetValue(c.Id, c.Set, QString(), nullptr);
        // Starts with a value that no row expects, so a GetValue that writes nothing is noticed.
        double v = -1;
        QString s;
        TObject* o = nullptr;
        EXPECT_EQ(bg->GetValue(c.Id, v, s, o), TXQObjBase::vkNumber) << c.Id;
        EXPECT_NEAR(v, c.Get, 1e-6) << "property " << c.Id << " set to " << c.Set;
    }
    EXPECT_EQ(bg->Corners(), 0) << "all four corner flags off";

    // Proportional: one scale setter sets both axes.
    bg->SetValue(216, 2, QString(), nullptr);
    // The rows above left the object proportional, so the 2 written for one axis must reach the
    // other.
    EXPECT_FLOAT_EQ(bg->ScaleY(), 2);

    TPropertyList base, list;
    TXQObjBase plain;
    plain.GetPropsToList(base);
    bg->GetPropsToList(list);
    // The background's 15 properties follow those of a plain base object; a wrong count must stop
    // the test before the list is indexed below.
    ASSERT_EQ(list.size(), base.size() + 15);
    const int listed[] = {136, 197, 141, 140, 441, 442, 443, 444, 445, 354, 216, 217, 365, 355, 356};
    for (size_t i = 0; i < std::size(listed); ++i) EXPECT_EQ(list[base.size() + i].Id, listed[i]);
}

// ---------------------------------------------------------------------------------------------
// The painted box

TEST_F(BackgroundScene, TheBoxIsPaintedRoundedRotatedAndSheared)
{
    // Turned by 90 degrees about (100, 100), the box covers x 90 to 110 and y 70 to 130, so (100,
    // 75) is filled and (125, 100) is not. At 45 degrees of shear a row moves by its distance from
    // the middle row: row 91 slides 9 to the left and covers 61 to 121, row 109 slides 9 to the
    // right and covers 79 to 139.
    struct TCase {
        const char* What;
        int Round;
        float Angle;
        float Skew; // horizontal shear angle; 0 none
        QPoint Probe;
        bool Filled;
    };
    // A 60 x 20 box at (70, 90): its middle is (100, 100).
    const TCase cases[] = {
        {"square corner", 0, 0, 0, {71, 91}, true},
        {"rounded corner is cut", 8, 0, 0, {71, 91}, false},
        {"rounded box keeps its middle", 8, 0, 0, {100, 100}, true},
        {"unrotated: beside the middle row", 0, 0, 0, {125, 100}, true},
        {"unrotated: above the box", 0, 0, 0, {100, 75}, false},
        {"rotated 90: the long side stands upright", 0, 90, 0, {100, 75}, true},
        {"rotated 90: nothing beside it", 0, 90, 0, {125, 100}, false},
        {"sheared 45: the top row slides left", 0, 0, 45, {64, 91}, true},
        {"sheared 45: ... leaving its right end", 0, 0, 45, {125, 91}, false},
        {"sheared 45: the bottom row slides right", 0, 0, 45, {136, 109}, true},
        {"sheared 45: ... leaving its left end", 0, 0, 45, {76, 109}, false},
        {"sheared 45: the middle row stays", 0, 0, 45, {72, 100}, true},
    };
    for (const TCase& c : cases) {
        Scene.Empty();
        TXQObjBackground* bg = Place(QStringLiteral("Box"), 70, 90, 60, 20);
        bg->SetColor(0x0000FF);
        bg->SetRoundSize(c.Round);
        bg->SetAngle(c.Angle);
        if (c.Skew != 0) {
            bg->SetSkew(true);
            bg->SetSkewDistance(c.Skew);
        }
        const QImage frame = Render();
        // Comparing with pure red makes a blended edge pixel count as unfilled, which is why the
        // probes stay off the very edges.
        EXPECT_EQ(frame.pixel(c.Probe) == Red, c.Filled)
            << c.What << " at " << c.Probe.x() << "," << c.Probe.y() << ": " << std::hex << frame.pixel(c.Probe);
    }
}

// Largest difference of any channel between two pictures of one size.
int MaxChannelDifference(const QImage& A, const QImage& B)
{
    int worst = 0;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x) {
            const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
            for (int shift : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        }
    return worst;
}

// A box that keeps its look is painted once and then copied; the copy must show what painting
// it shows, and any change of look, or of place by part of a pixel, must be painted anew.
TEST_F(BackgroundScene, AnUnchangedBoxIsCopiedAsPaintedAndAChangedOneIsRepainted)
{
    struct TLook {
        const char* What;
        float X, Y, Angle, Skew;
        int Round, Border, Trans;
    };
    // The first box lies between pixels and is turned, the second is half transparent, and the
    // third is upright on whole pixels, so the copy is tried both with and without blending.
    const TLook looks[] = {
        {"turned rounded box with a border", 40.25f, 60.5f, 17, 0, 10, 3, 100},
        {"sheared box, half seen", 50, 70, 5, 30, 6, 0, 50},
        {"upright box on whole pixels", 30, 30, 0, 0, 4, 2, 100},
    };
    // Empties the scene before placing, so each call ends the box of the call before; callers must
    // take the returned pointer and drop the old one.
    const auto place = [this](const TLook& L) {
        Scene.Empty();
        TXQObjBackground* bg = Place(QStringLiteral("Box"), L.X, L.Y, 90, 50);
        bg->SetColor(0x40A0FF);
        bg->SetBorderColor(0x202020);
        bg->SetBorderSize(L.Border);
        bg->SetRoundSize(L.Round);
        bg->SetAngle(L.Angle);
        bg->SetTransparent(L.Trans);
        if (L.Skew != 0) {
            bg->SetSkew(true);
            bg->SetSkewDistance(L.Skew);
        }
        return bg;
    };
    for (const TLook& l : looks) {
        SCOPED_TRACE(l.What);
        TXQObjBackground* bg = place(l);
        const QImage painted = Render();
        const QImage copied = Render(), copiedAgain = Render();
        // Empty frames would pass the comparisons below, so the middle of the 90 x 50 box, at
        // offset (45, 25), must be painted.
        EXPECT_NE(painted.pixel(int(l.X) + 45, int(l.Y) + 25), 0u);
        EXPECT_LE(MaxChannelDifference(painted, copied), 1);
        EXPECT_LE(MaxChannelDifference(painted, copiedAgain), 1);

        // Each change, made after the box was copied, against the same box painted fresh.
        const std::function<void(TXQObjBackground*)> changes[] = {
            [](TXQObjBackground* b) { b->SetColor(0x0000FF); },
            [](TXQObjBackground* b) { b->SetAngle(b->GetAngle() + 1); },
            [](TXQObjBackground* b) { b->SetPosition(b->XPos() + 0.5f, b->YPos()); },
            [](TXQObjBackground* b) { b->SetPosition(b->XPos() + 7, b->YPos() + 3); },
            [](TXQObjBackground* b) { b->SetBorderSize(6); },
        };
        for (size_t i = 0; i < std::size(changes); ++i) {
            SCOPED_TRACE(i);
            bg = place(l);
            for (int frame = 0; frame < 3; ++frame) Render(); // the first paint settles the pen's width
            changes[i](bg);
            // The first frame after the change must not show the old picture; the second may be a
            // copy and must show the new one.
            const QImage changed = Render(), changedCopy = Render();
            // The same look is built anew and changed before its first paint, so nothing kept from
            // an earlier frame can take part in the reference.
            bg = place(l);
            changes[i](bg);
            const QImage fresh = Render();
            // If the change altered nothing visible, a stale copy would pass the two checks below,
            // so a real difference is required first.
            EXPECT_GT(MaxChannelDifference(fresh, painted), 1);
            EXPECT_LE(MaxChannelDifference(changed, fresh), 1);
            EXPECT_LE(MaxChannelDifference(changedCopy, fresh), 1);
        }
    }
}

TEST_F(BackgroundScene, BorderAndFillFollowTheirSwitches)
{
    TXQObjBackground* bg = Place(QStringLiteral("Box"), 10, 10, 40, 40);
    bg->SetColor(0x0000FF);
    bg->SetBorderColor(0xFF0000);
    bg->SetBorderSize(4);
    QImage frame = Render();
    EXPECT_EQ(frame.pixel(11, 30), Blue) << "the border";
    EXPECT_EQ(frame.pixel(30, 30), Red) << "the fill";
    // Fill is a plain field without a setter, so the next frame has to notice the change while
    // drawing.
    bg->Fill = false;
    frame = Render();
    EXPECT_EQ(frame.pixel(11, 30), Blue);
    EXPECT_EQ(qAlpha(frame.pixel(30, 30)), 0) << "no fill: the inside stays open";
    bg->SetVisible(false);
    frame = Render();
    EXPECT_EQ(qAlpha(frame.pixel(11, 30)), 0) << "a hidden background draws nothing";
}

TEST_F(BackgroundScene, HitTestsFollowTheRotationAndIgnoreScalesWithoutASurface)
{
    TXQObjBackground* bg = Place(QStringLiteral("Box"), 70, 90, 60, 20);
    EXPECT_TRUE(bg->PtInObject(125, 100));
    EXPECT_FALSE(bg->PtInObject(100, 75));
    // IsSolidAt counts from the object's corner: (55, 10) is the scene point (125, 100) checked
    // above.
    EXPECT_TRUE(bg->IsSolidAt(55, 10));
    bg->SetAngle(90);
    EXPECT_FALSE(bg->PtInObject(125, 100));
    EXPECT_TRUE(bg->PtInObject(100, 75));
    EXPECT_NEAR(bg->LocalRect().height(), 60, 0.01);
    bg->SetAngle(0);
    // Three times 60 is 180, which about the middle at x = 100 runs from 10 to 190 and takes in
    // 140; unscaled, the box ends at 130.
    bg->SetScaleX(3);
    EXPECT_FALSE(bg->PtInObject(140, 100)) << "no surface: the scales play no part";
    EXPECT_NEAR(bg->LocalRect().width(), 60, 0.01);
    bg->SetUseBitmap(true);
    EXPECT_TRUE(bg->PtInObject(140, 100)) << "with a surface the scale widens the object";
    EXPECT_NEAR(bg->LocalRect().width(), 180, 0.01);
}

// ---------------------------------------------------------------------------------------------
// The drawing surface

TEST_F(BackgroundScene, ScriptCommandsDrawOnTheSurfaceWhichIsShownWithTheObject)
{
    TXQObjBackground* bg = Place(QStringLiteral("Board"), 20, 30, 100, 60);
    bg->SetUseBitmap(true);
    // Play comes first because starting to play repaints the surface and would wipe the drawing.
    Play();
    Run("SetGraph Board 255, 3|MoveTo Board 10, 10|LineTo Board 50, 10|"
        "SetGraph Board 16711680, 1|MoveTo Board 60, 40|BarTo Board 80, 50");
    const QImage surface = Surface(bg);
    EXPECT_EQ(surface.pixel(30, 10), Red) << "the line from (10, 10) to (50, 10)";
    EXPECT_EQ(surface.pixel(30, 20), Black) << "the box around it";
    EXPECT_EQ(surface.pixel(70, 45), Blue) << "the bar";
    EXPECT_EQ(Scene.GraphX, 80) << "the scene's pen moves too";
    EXPECT_EQ(bg->GraphPos(), QPointF(80, 50));

    // The object is at (20, 30), so surface point (30, 10) shows at (50, 40) and (70, 45) at (90,
    // 75).
    const QImage frame = Render();
    EXPECT_EQ(frame.pixel(50, 40), Red) << "the surface is drawn at the object's place";
    EXPECT_EQ(frame.pixel(90, 75), Blue);
    EXPECT_EQ(qAlpha(Render().pixel(30, 20)), 0) << "the scene canvas itself got nothing";

    // The colour repaints the surface: the drawing is gone, the box has the new colour.
    bg->SetColor(0x00FF00);
    EXPECT_EQ(Surface(bg).pixel(30, 10), 0xFF00FF00u);
    EXPECT_EQ(Surface(bg).pixel(70, 45), 0xFF00FF00u);

    // Clear empties it, box included; the pen stays.
    Run("Clear Board");
    EXPECT_EQ(qAlpha(Surface(bg).pixel(30, 30)), 0);
    EXPECT_EQ(bg->GraphPos(), QPointF(80, 50));
}

TEST_F(BackgroundScene, TheSurfaceIsShownScaledAndMirrored)
{
    TXQObjBackground* bg = Place(QStringLiteral("Board"), 50, 50, 40, 20);
    bg->SetUseBitmap(true);
    Run("SetGraph Board 255, 1|MoveTo Board 0, 0|BarTo Board 10, 20");
    // With the centre at the corner, scaling grows from x = 50 to the right: the 10 wide bar
    // reaches 70 and the 40 wide box 130.
    bg->SetCenterX(0);
    bg->SetCenterY(0);
    bg->SetScaleX(2);
    QImage frame = Render();
    EXPECT_EQ(frame.pixel(65, 60), Red) << "the bar doubles in width";
    EXPECT_EQ(frame.pixel(125, 60), Black) << "the box reaches 80 wide";
    bg->SetScaleX(1);
    bg->SetCenterX(0.5f);
    // Mirroring about the middle moves the bar from x 50 to 60 over to 80 to 90.
    bg->SetFlipX(-1);
    frame = Render();
    EXPECT_EQ(frame.pixel(85, 60), Red) << "mirrored: the bar is at the right end";
    EXPECT_EQ(frame.pixel(55, 60), Black);
}

TEST_F(BackgroundScene, LineTargetsAreMappedIntoTheTurnedSurfaceAndShortLinesLeaveADot)
{
    // A 60 x 60 square turned by 90 degrees about its middle: the scene offset (50, 10) maps to
    // the surface point (10, 10).
    TXQObjBackground* bg = Place(QStringLiteral("Board"), 0, 0, 60, 60);
    bg->SetUseBitmap(true);
    bg->SetAngle(90);
    // The target lies at (20, -20) from the middle (30, 30); turned back by 90 degrees that is
    // (-20, -20), the surface point (10, 10). The MoveTo point stays as given, so the line runs
    // along column 10 from row 50 up to row 10.
    Run("SetGraph Board 255, 3|MoveTo Board 10, 50|LineTo Board 50, 10");
    const QPointF pen = bg->GraphPos();
    EXPECT_NEAR(pen.x(), 10, 1e-3);
    EXPECT_NEAR(pen.y(), 10, 1e-3);
    EXPECT_EQ(Surface(bg).pixel(10, 30), Red) << "the pen from MoveTo is used unchanged";

    bg->SetAngle(0);
    // The line is one pixel long and the pen 9 wide, so the dot reaches about 4 pixels to each
    // side of (30, 30): (27, 27) is in, row 37 is out.
    Run("SetGraph Board 16711680, 9|MoveTo Board 30, 30|LineTo Board 31, 30");
    const QImage surface = Surface(bg);
    EXPECT_EQ(surface.pixel(27, 27), Blue) << "a dot of the pen's width";
    EXPECT_EQ(surface.pixel(34, 33), Blue);
    EXPECT_EQ(surface.pixel(30, 37), Black);
}

TEST_F(BackgroundScene, WithoutASurfaceDrawingDoesNothingAndThePenStays)
{
    TXQObjBackground* bg = Place(QStringLiteral("Board"), 0, 0, 60, 60);
    // MoveTo sets the object's pen even without a surface; LineTo and BarTo then leave that pen at
    // (5, 5), while the scene's own pen goes on to 40.
    Run("MoveTo Board 5, 5|LineTo Board 50, 50|BarTo Board 40, 40");
    EXPECT_EQ(bg->GraphPos(), QPointF(5, 5));
    EXPECT_EQ(Scene.GraphX, 40);
    EXPECT_EQ(qAlpha(Scene.Canvas()->Context()->Bitmap()->pixel(45, 45)), 0) << "nor on the scene canvas";
}

TEST_F(BackgroundScene, GraphAttributesChangeTheBrushesButNotTheColours)
{
    TXQObjBackground* bg = Place(QStringLiteral("Board"), 0, 0, 40, 40);
    bg->SetUseBitmap(true);
    Run("SetGraph Board 255, 2");
    // Changing the border size repaints the surface, now with the brushes that SetGraph left red,
    // while Color() still gives the stored black.
    bg->SetBorderSize(3);
    EXPECT_EQ(Surface(bg).pixel(20, 20), Red) << "repainted with the graph colour as fill";
    EXPECT_EQ(Surface(bg).pixel(1, 20), Red) << "... and as border";
    EXPECT_EQ(bg->Color(), 0u);
}

TEST_F(BackgroundScene, PressesReachScriptsAsSurfaceCoordinates)
{
    TXQObjBackground* bg = Place(QStringLiteral("Board"), 0, 0, 60, 60);
    bg->SetAngle(90);
    // Packs both coordinates into one number: the press at (50, 10) maps to (10, 10) on the turned
    // board, and 10 * 1000 + 10 is 10010.
    Macro(bg->macroOnMouseDown, "RaiseEvent THIS @EventValue1 * 1000 + @EventValue2, 0");
    Play();
    bg->SetIgnoreClick(false);
    ASSERT_TRUE(bg->MouseDown(50, 10));
    ASSERT_EQ(Raised.size(), 1u);
    EXPECT_EQ(Raised[0], 10010);
}

TEST_F(BackgroundScene, DrawObjectDrawsAHiddenObjectAndPutsItBack)
{
    TXQObjBackground* bg = Place(QStringLiteral("Board"), 0, 0, 60, 60);
    bg->SetUseBitmap(true);
    TXQObjDraw* block = PlaceBlock(QStringLiteral("Block"), Red, 150, 150, 10, 10);
    block->SetVisible(false);
    Macro(block->macroOnShow, "RaiseEvent THIS 1, 0");
    Macro(block->macroOnHide, "RaiseEvent THIS 2, 0");
    Play();
    // The 10 x 10 block lands with its corner at the pen, covering x 20 to 30 and y 30 to 40 on
    // the surface, so (35, 35) is outside it.
    Run("MoveTo Board 20, 30|DrawObject Board Block, 0");
    EXPECT_EQ(Surface(bg).pixel(25, 35), Red);
    EXPECT_EQ(Surface(bg).pixel(35, 35), Black);
    EXPECT_FALSE(block->Visible());
    EXPECT_EQ(block->XPos(), 150);
    EXPECT_EQ(Raised, (std::vector<int>{1, 2})) << "shown, then hidden again";
}

TEST_F(BackgroundScene, DrawObjectPlacesGroupsByTheirBoundsAndMapsLocalPens)
{
    TXQObjBackground* bg = Place(QStringLiteral("Board"), 0, 0, 60, 60);
    bg->SetUseBitmap(true);
    TXQObjDraw* block = PlaceBlock(QStringLiteral("Block"), Red, 150, 150, 10, 10);
    auto* group = new TXQObjGroup;
    group->SetObjName(QStringLiteral("Pack"));
    group->SetParent(&Scene);
    Scene.AddObject(group);
    group->AddToGroup(block);
    TXQObjDraw* dot = PlaceBlock(QStringLiteral("Dot"), Blue, 150, 150, 6, 6);
    Play();
    // The group's child stands at 150, so it has to be drawn shifted to the pen and still be found
    // at 150 afterwards.
    Run("MoveTo Board 20, 30|DrawObject Board Pack, 0");
    EXPECT_EQ(Surface(bg).pixel(25, 35), Red) << "the group's bounds start at the pen";
    EXPECT_EQ(block->XPos(), 150);

    // With UseLocal the pen is an offset in scene orientation: on a board turned by 90 degrees
    // (10, 50) is the surface point (50, 50).
    bg->SetAngle(90);
    // (10, 50) is (-20, 20) from the middle, which turned back by 90 degrees gives (20, 20) and so
    // (50, 50). The 6 x 6 dot then covers (53, 53); with an unmapped pen it would cover (13, 53)
    // instead.
    Run("MoveTo Board 10, 50|DrawObject Board Dot, 1");
    EXPECT_EQ(Surface(bg).pixel(53, 53), Blue);
    EXPECT_EQ(Surface(bg).pixel(13, 53), Black);
    EXPECT_EQ(dot->XPos(), 150);

    // The scene's ellipse command reaches the board too.
    bg->SetAngle(0);
    Scene.SetGraphAttr(bg, 0x0000FF, 1);
    Scene.MoveTo(bg, 0, 0);
    // The ellipse fills a 20 x 20 square from the pen: its centre is (10, 10) and its radius 10,
    // while the corner point (1, 1) is nearly 13 away from the centre.
    Scene.EllipseTo(bg, 20, 20);
    EXPECT_EQ(Surface(bg).pixel(10, 10), Red) << "filled with the fill brush (its last colour)";
    EXPECT_EQ(Surface(bg).pixel(1, 1) == Red, false) << "an ellipse, not the whole rectangle";
}

TEST_F(BackgroundScene, DrawingAnObjectBackOntoItselfIsRefused)
{
    TXQObjBackground* a = Place(QStringLiteral("A"), 0, 0, 60, 60);
    TXQObjBackground* b = Place(QStringLiteral("B"), 100, 0, 60, 60);
    a->SetUseBitmap(true);
    b->SetUseBitmap(true);
    TXQObjDraw* x = PlaceBlock(QStringLiteral("X"), Red, 150, 150, 10, 10);
    TXQObjDraw* y = PlaceBlock(QStringLiteral("Y"), Blue, 150, 150, 10, 10);
    x->SetVisible(false);
    y->SetVisible(false);
    // Each drawing shows the other block, whose show macro asks the other background to draw the
    // first one again: A draws X, B draws Y, A is asked to draw X again.
    Macro(x->macroOnShow, "RaiseEvent THIS 1, 0|DrawObject B Y, 0");
    Macro(y->macroOnShow, "RaiseEvent THIS 2, 0|DrawObject A X, 0");
    Play();
    Run("DrawObject A X, 0|DrawObject A A, 0");
    // A third number here would mean that X was shown again inside its own drawing, the start of
    // an endless round.
    EXPECT_EQ(Raised, (std::vector<int>{1, 2})) << "the second request to A is refused";
    EXPECT_EQ(Surface(a).pixel(5, 5), Red);
    EXPECT_EQ(Surface(b).pixel(5, 5), Blue);
    EXPECT_FALSE(x->Visible());
    EXPECT_FALSE(y->Visible());

    // Afterwards the background draws again as usual.
    Raised.clear();
    Run("MoveTo A 30, 30|DrawObject A Y, 0");
    EXPECT_EQ(Surface(a).pixel(35, 35), Blue);
    EXPECT_EQ(Raised, (std::vector<int>{2})) << "Y's request to A, still busy, is refused";
}

TEST_F(BackgroundScene, SizeChangesAndPlayStartRepaintTheSurface)
{
    TXQObjBackground* bg = Place(QStringLiteral("Board"), 0, 0, 30, 20);
    bg->SetColor(0x0000FF);
    bg->SetUseBitmap(true);
    TXQObjDraw* block = PlaceBlock(QStringLiteral("Block"), Blue, 150, 150, 10, 10);
    Run("DrawObject Board Block, 0");
    ASSERT_EQ(Surface(bg).pixel(5, 5), Blue);
    bg->SetSize(50, 40);
    EXPECT_EQ(Surface(bg).size(), QSize(50, 40));
    EXPECT_EQ(Surface(bg).pixel(5, 5), Red) << "a new size: the drawing is lost";
    Run("DrawObject Board Block, 0");
    Play();
    EXPECT_EQ(Surface(bg).pixel(5, 5), Red) << "play starts with the plain box";
    bg->SetSize(0, 10);
    EXPECT_EQ(Surface(bg).size(), QSize(50, 40)) << "no size: the surface keeps its own";
    bg->SetUseBitmap(false);
    EXPECT_EQ(bg->DibCanvas(), nullptr);
    EXPECT_TRUE(block->Visible());
}

// ---------------------------------------------------------------------------------------------
// Scripts run while an object is drawn onto the surface

// The drawn object's show or hide macro switches the surface off or resizes it. The drawing lands
// on the surface as the show macro left it; a hide macro's resize loses it, like any resize.
TEST_F(BackgroundScene, ShowAndHideMacrosOfTheDrawnObjectMaySwitchOffOrResizeTheSurface)
{
    struct TCase {
        bool InShow; // the script is the block's OnShow, else its OnHide
        const char* Script;
        QSize After; // the surface after the drawing; empty: none
        QRgb AtPen;  // on the surface, then on the screen, under the pen
    };
    // The size scripts toggle: 140 - 60 is 80 and 140 - 80 is 60 again, so a macro that ran twice
    // in one drawing would be caught by the size. A resize in OnShow comes before the block is
    // drawn and keeps it; one in OnHide repaints the box afterwards, so the place under the pen is
    // black.
    const TCase cases[] = {
        {true, "Board.UseAsBitmap := 0", QSize(), Black},
        {false, "Board.UseAsBitmap := 0", QSize(), Black},
        {true, "Board.Width := 140 - Board.Width", QSize(80, 60), Red},
        {true, "Board.Height := 150 - Board.Height", QSize(60, 90), Red},
        {false, "Board.Width := 140 - Board.Width", QSize(80, 60), Black},
        {false, "Board.Height := 150 - Board.Height", QSize(60, 90), Black},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        SCOPED_TRACE(c.InShow ? "OnShow" : "OnHide");
        TXQObjBackground* bg = Place(QStringLiteral("Board"), 0, 0, 60, 60);
        bg->SetUseBitmap(true);
        TXQObjDraw* block = PlaceBlock(QStringLiteral("Block"), Red, 150, 150, 10, 10);
        block->SetVisible(false);
        Macro(c.InShow ? block->macroOnShow : block->macroOnHide, c.Script);
        Play();
        const auto check = [&](const char* When) {
            SCOPED_TRACE(When);
            EXPECT_FALSE(block->Visible());
            EXPECT_EQ(block->XPos(), 150);
            // An empty After means that the script switched the surface off; then the frame on the
            // screen is what remains to check.
            ASSERT_EQ(bg->DibCanvas() != nullptr, !c.After.isEmpty());
            if (bg->DibCanvas()) {
                EXPECT_EQ(Surface(bg).size(), c.After);
                EXPECT_EQ(Surface(bg).pixel(25, 35), c.AtPen);
            }
            EXPECT_EQ(Render().pixel(25, 35), c.AtPen);
        };
        Run("MoveTo Board 20, 30|DrawObject Board Block, 0");
        check("first drawing");

        // Back to the first size and surface, and again: the macro acts the same way.
        bg->SetSize(60, 60);
        bg->SetUseBitmap(true);
        Run("DrawObject Board Block, 0");
        check("second drawing");

        // Hidden, the block deleted, shown again: nothing left points at what went.
        Run("Hide Board|Bury Block");
        // The scene's action step runs before the name is used again, so that the buried block is
        // gone by then.
        Scene.DoAction(&Ctx);
        // The name no longer leads to an object, so DrawObject must do nothing and the board shows
        // what it held before.
        Run("DrawObject Board Block, 0|Show Board");
        EXPECT_EQ(Scene.ObjectByName(QStringLiteral("Block")), nullptr);
        EXPECT_EQ(Render().pixel(25, 35), c.AtPen);
        Scene.SetPlaying(false);
        Scene.Empty();
    }
}

// A group drawn onto the surface: a child's show macro switches the surface off or resizes it,
// directly or from inside a scroll box of the group, whose items draw into the surface too. The
// drawing that began on a surface ends on it; the board keeps what the script left.
TEST_F(BackgroundScene, AGroupsChildMaySwitchOffOrResizeTheSurfaceItIsDrawnOnto)
{
    struct TCase {
        const char* Script;
        bool InScrollbox; // the script is the OnDraw of an item of a scroll box in the group
        QSize After;
    };
    const TCase cases[] = {
        {"Board.UseAsBitmap := 0", false, QSize()},
        {"Board.Width := 140 - Board.Width", false, QSize(80, 60)},
        {"Board.UseAsBitmap := 0", true, QSize()},
        {"Board.Height := 150 - Board.Height", true, QSize(60, 90)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        SCOPED_TRACE(c.InScrollbox ? "scroll box item" : "child");
        TXQObjBackground* bg = Place(QStringLiteral("Board"), 0, 0, 60, 60);
        bg->SetUseBitmap(true);
        auto* group = new TXQObjGroup;
        group->SetObjName(QStringLiteral("Pack"));
        group->SetParent(&Scene);
        Scene.AddObject(group);
        // The two blocks stand side by side, so with the group's corner at the pen the first one
        // would cover the checked point (25, 35).
        TXQObjDraw* first = PlaceBlock(QStringLiteral("First"), Red, 150, 150, 10, 10);
        TXQObjDraw* second = PlaceBlock(QStringLiteral("Second"), Blue, 160, 150, 10, 10);
        first->SetVisible(false);
        group->AddToGroup(first);
        if (c.InScrollbox) {
            auto* box = new TXQObjScrollbox;
            box->SetObjName(QStringLiteral("Box"));
            box->SetParent(&Scene);
            Scene.AddObject(box);
            box->SetSize(30, 30);
            box->SetPosition(150, 150);
            box->SetAutoCenter(false);
            group->AddToGroup(box);
            box->AddToGroup(second);
            Macro(second->macroOnDraw, c.Script);
        } else {
            group->AddToGroup(second);
            Macro(first->macroOnShow, c.Script);
        }
        Play();
        // Read after Play rather than taken as 160, so the later check does not depend on where a
        // scroll box puts its item.
        const float secondX = second->XPos();
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            // The script changed or removed the surface in the round before, so each round starts
            // again from 60 x 60 with a surface.
            bg->SetSize(60, 60);
            bg->SetUseBitmap(true);
            // The script replaces or removes the surface while the group is still being drawn. The
            // rest goes onto the surface the drawing began on, which has to live until then; a new
            // one on the board shows the plain box.
            Run("MoveTo Board 20, 30|DrawObject Board Pack, 0");
            ASSERT_EQ(bg->DibCanvas() != nullptr, !c.After.isEmpty());
            if (bg->DibCanvas()) {
                EXPECT_EQ(Surface(bg).size(), c.After);
                EXPECT_EQ(Surface(bg).pixel(25, 35), Black) << "drawn onto the surface that was replaced";
            }
            EXPECT_FALSE(first->Visible());
            EXPECT_EQ(first->XPos(), 150);
            EXPECT_EQ(second->XPos(), secondX);
            EXPECT_EQ(Render().pixel(25, 35), Black);
        }
        // The replaced surface went when the drawing ended: the board draws as usual.
        Run("Bury Pack");
        Scene.DoAction(&Ctx);
        bg->SetSize(60, 60);
        bg->SetUseBitmap(true);
        // Pack is gone, so DrawObject draws nothing and the pen stays at (0, 0); the red bar then
        // shows that commands reach the board's present surface.
        Run("MoveTo Board 0, 0|DrawObject Board Pack, 0|SetGraph Board 255, 1|BarTo Board 10, 10");
        EXPECT_EQ(Scene.ObjectByName(QStringLiteral("Pack")), nullptr);
        EXPECT_EQ(Surface(bg).pixel(5, 5), Red);
        Scene.SetPlaying(false);
        Scene.Empty();
    }
}

} // namespace
} // namespace pimoli::test
