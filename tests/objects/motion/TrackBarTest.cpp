// Track bars: the record and script properties, the drag table by pointer and by touch, steps on
// the track, the value setter, a bar without length, what is drawn (generated and author's
// pictures, the filled part) and copies.
#include "objects/motion/TrackBar.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Multitouch.h"

#include "MotionTestUtil.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// A picture of one colour, optionally cut into frames of W x H in a row, each its own colour.
std::unique_ptr<TDibObject> Solid(int W, int H, std::initializer_list<QRgb> Frames)
{
    // Frames lie side by side in one image: two frames of 200 x 20 make a 400 x 20 picture, with
    // frame k starting at x = 200 * k.
    const int n = int(Frames.size());
    auto* img = new QImage(W * n, H, QImage::Format_ARGB32_Premultiplied);
    QPainter p(img);
    int i = 0;
    for (QRgb c : Frames) p.fillRect(i++ * W, 0, W, H, QColor::fromRgba(c));
    // The painter must let go of the image before the picture object receives it.
    p.end();
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(img, true);
    // A single colour stays a plain picture without frame entries.
    if (n > 1) {
        dib->SetFrameDimension(W, H);
        for (int k = 0; k < n; ++k) dib->AddFrameInfo(QPoint(k * W, 0), QPoint(0, 0), QSize(W, H), QSize(W, H), QString());
    }
    return dib;
}

// Pictures can be generated or come from the scene's table, and several tests check both the bar's
// state and the pixels it leaves.
class TrackBars : public MotionScene {
protected:
    // A bar at (100, 100) whose OnClick logs its value.
    TXQObjTrackBar* Bar(bool Vertical = false)
    {
        auto* b = Place<TXQObjTrackBar>("Slider");
        // SetPosition has two meanings: with two arguments it places the object, with one it sets
        // the bar's value.
        b->SetPosition(100.0f, 100.0f);
        // Both shapes are 100 long along their axis, which with a Max of 100 makes one pixel worth
        // one step of the value.
        if (Vertical) {
            b->SetOrientation(1);
            b->SetSize(20, 100);
        }
        b->macroOnClick = Macro("Log STR(THIS.Position)");
        b->AnalyzeMacros();
        return b;
    }
    static double Read(TXQObjBase* Obj, uint16_t Id) { return ReadNumber(Obj, Id); }
    QImage Render()
    {
        TXQDibContext ctx(Scene.ViewWidth(), Scene.ViewHeight());
        ctx.Clear();
        Scene.DoDraw(&ctx);
        // A deep copy, because the context with its bitmap ends with this function.
        return ctx.Bitmap()->copy();
    }
};

} // namespace

TEST_F(TrackBars, FreshBarMakesItsOwnPictures)
{
    TXQObjTrackBar loose;
    EXPECT_EQ(loose.Style(), 44);
    EXPECT_EQ(loose.Width(), 100);
    EXPECT_EQ(loose.Height(), 20);
    EXPECT_FALSE(loose.IgnoreClick());
    EXPECT_EQ(loose.Max(), 100);
    EXPECT_EQ(loose.Position(), 0);
    EXPECT_EQ(loose.DibObject(), nullptr) << "no pictures without a scene";
    EXPECT_TRUE(loose.GetPropText().endsWith(QStringLiteral(
        "FloatID:0\rBoxID:-1\rMax:100\rOrient:0\rTracking:1\rSize:10\rColor:$00FFFFFF\rBorderColor:$00808080\r"
        "BorderSize:1.00\rFillPass:1\rPassColor:$00FF0000\r")));

    // Once placed in a scene the same kind has track, fill and thumb pictures without any entry in
    // the picture table.
    TXQObjTrackBar* b = Bar();
    ASSERT_NE(b->DibObject(), nullptr);
    EXPECT_TRUE(b->TrackGenerated());
    EXPECT_EQ(b->DibObject()->Width(), 100);
    EXPECT_NE(b->FillDib(), nullptr);
    ASSERT_NE(b->Thumb(), nullptr);
    EXPECT_EQ(b->Thumb()->Width(), 20) << "a round thumb as thick as the bar";
    // The thumb is 20 wide and its centre sits on the value's pixel: 0 - 10 = -10, so half of it
    // hangs over the bar's left end.
    EXPECT_EQ(b->BoxPos(), QPointF(-10, 0)) << "centred on the value 0";
}

// Each entry is key, value and the line written back. The record skips the limits that scripts
// meet: Max -5, Orient 2 and BorderSize 25 all stay. Text that does not parse gives a fixed
// fallback, which for Max is 0 and not the 100 of a fresh bar.
TEST_F(TrackBars, PropertyTextKeysAreStoredStraight)
{
    ExpectKeyLines<TXQObjTrackBar>({
        {"BoxID", "3", "BoxID:3"},         {"BoxID", "x", "BoxID:-1"},
        {"Max", "-5", "Max:-5"},           {"Max", "x", "Max:0"},
        {"Orient", "2", "Orient:2"},       {"Tracking", "0", "Tracking:0"},
        {"Size", "x", "Size:10"},          {"Size", "4", "Size:4"},
        {"Color", "$000000FF", "Color:$000000FF"}, {"BorderSize", "25", "BorderSize:25.00"},
        {"BorderSize", "x", "BorderSize:1.00"},    {"FillPass", "0", "FillPass:0"},
        {"PassColor", "$0000FF00", "PassColor:$0000FF00"},
    });
}

TEST_F(TrackBars, ScriptProperties)
{
    ExpectValues(
        [this] {
            // A new bar for each call, so that a changed Max cannot limit the values tried after
            // it.
            Scene.ObjectList()->Clear();
            return Bar();
        },
        {
        {102, 30.5, 30}, {102, 31.5, 32}, {102, 140, 100}, {102, -3, 0}, // Position, held to 0 .. Max
        {103, 50.5, 50}, {103, -4, 0},                                  // Max
        {96, 6, 6},      {136, 255, 255}, {140, 16, 16},
        {141, 2.5, 2.5}, {141, 12, 10},   {141, -1, 0},                 // BorderSize within 0 .. 10
        {213, 1, 1},     {224, 0, 0},     {224, 2, 1},
        {238, -1, -1},   {366, 0, 0},     {367, 65280, 65280},
        });
    TXQObjTrackBar bar;
    std::vector<int> ids;
    for (const TPropertyListItem& p : OwnProps(bar)) ids.push_back(p.Id);
    // Comparing the vectors checks the order of the list as well as its ids.
    EXPECT_EQ(ids, (std::vector<int>{102, 103, 224, 238, 136, 96, 140, 141, 366, 367}));
}

// ---------------------------------------------------------------------------------------------
// The drag table

namespace {

enum class TInput { Pointer, Touch };

// One drag from press to release. The points are relative to the bar, and the test adds the bar's
// corner at (100, 100).
struct TDragCase {
    const char* What;
    bool Vertical;
    bool Tracking;
    float Start;          // the value before the press
    QPointF Press;        // relative to the bar
    std::vector<QPointF> Moves; // relative to the bar
    float Final;
    QStringList Clicks;   // what OnClick logged, in order
};

} // namespace

TEST_F(TrackBars, DragTable)
{
    // One pixel is one value, and the 20 wide thumb at value 20 covers x 10 to 30. A press at 70
    // is therefore on the track and steps to 28; the move that follows does not drag. Vertical
    // bars count from the bottom, so y 70 gives 100 - 70 = 30. With tracking each new value
    // clicks, without it only the release does, and track steps log nothing.
    const TDragCase cases[] = {
        {"thumb dragged right, tracking", false, true, 0, {0, 10}, {{10, 10}, {30, 12}, {50, 40}}, 50,
         {QStringLiteral("10"), QStringLiteral("30"), QStringLiteral("50")}},
        {"a move along the other axis changes nothing", false, true, 20, {20, 5}, {{20, 15}}, 20, {}},
        {"tracking off: one click at the release", false, false, 0, {0, 10}, {{25, 10}, {50, 10}}, 50,
         {QStringLiteral("50")}},
        {"tracking off, no move: the release still clicks", false, false, 40, {40, 10}, {}, 40, {QStringLiteral("40")}},
        {"held at the ends", false, true, 90, {90, 10}, {{150, 10}, {-80, 10}}, 0,
         {QStringLiteral("100"), QStringLiteral("0")}},
        {"the track after the thumb steps up by 8", false, true, 20, {70, 10}, {{90, 10}}, 28, {}},
        {"the track before the thumb steps down by 8", false, true, 50, {20, 10}, {}, 42, {}},
        {"vertical: 0 at the bottom, up raises", true, true, 0, {10, 100}, {{10, 70}}, 30, {QStringLiteral("30")}},
        {"vertical: the track above the thumb steps up", true, true, 50, {10, 10}, {}, 58, {}},
    };
    // Both ways of input run through the same table and must end with the same value and the same
    // clicks.
    for (TInput input : {TInput::Pointer, TInput::Touch}) {
        for (const TDragCase& c : cases) {
            SCOPED_TRACE(std::string(c.What) + (input == TInput::Pointer ? " (pointer)" : " (touch)"));
            Scene.ObjectList()->Clear();
            TXQObjTrackBar* b = Bar(c.Vertical);
            b->SetTracking(c.Tracking);
            b->SetPosition(c.Start);
            const QPointF at(100, 100);
            // One item stands for the finger through down, moves and up, so it has to outlive the
            // whole drag.
            TXQTouchItem finger;
            if (input == TInput::Pointer) {
                ASSERT_TRUE(Scene.MouseDown(float((at + c.Press).x()), float((at + c.Press).y())));
                for (const QPointF& m : c.Moves) Scene.MouseMove(float((at + m).x()), float((at + m).y()));
                // The release happens where the pointer last was, so it brings in no further
                // change of position.
                const QPointF last = at + (c.Moves.empty() ? c.Press : c.Moves.back());
                Scene.MouseUp(float(last.x()), float(last.y()), nullptr);
            } else {
                ASSERT_TRUE(Scene.TouchDown(&finger, at + c.Press));
                for (const QPointF& m : c.Moves) Scene.TouchMove(&finger, at + m);
                Scene.TouchUp(&finger, at + (c.Moves.empty() ? c.Press : c.Moves.back()), nullptr);
            }
            EXPECT_EQ(b->Position(), c.Final);
            EXPECT_EQ(Take(), c.Clicks);
            // After the release no part of the bar may still count as held, or the next case's
            // reasoning about presses would not apply to real use.
            EXPECT_EQ(b->Pressed(), 0);
            EXPECT_EQ(b->BoxPos(), b->ThumbPos()) << "the thumb sits on the value";
        }
    }
}

// A step of 8 down from 5 would give -3 and is held at 0. The tiny thumb is needed to reach the
// track there: the generated one would cover x -5 to 15 and take the press itself.
TEST_F(TrackBars, AStepFromNearTheEndStopsAtTheEnd)
{
    const int pic = Scene.AddDib(Solid(4, 4, {0xFF00FF00}), QStringLiteral("knob"));
    TXQObjTrackBar* b = Bar();
    b->SetBoxID(pic);
    ASSERT_EQ(b->Thumb(), Scene.GetDib(pic));
    b->SetPosition(5);
    // The 4 x 4 thumb is centred both ways: 5 - 2 = 3 along the bar and (20 - 4) / 2 = 8 across
    // it. The press at scene x 101 is x 1 in the bar, just before it.
    EXPECT_EQ(b->BoxPos(), QPointF(3, 8));
    ASSERT_TRUE(Scene.MouseDown(101, 110)); // left of the small thumb
    // The part pressed can be read only between press and release.
    EXPECT_EQ(b->Pressed(), TXQObjTrackBar::tpBefore);
    Scene.MouseUp(101, 110, nullptr);
    EXPECT_EQ(b->Position(), 0);
}

TEST_F(TrackBars, ScriptsSetTheValueButNotDuringADrag)
{
    TXQObjTrackBar* b = Bar();
    b->SetValue(102, 30, QString(), nullptr);
    EXPECT_EQ(b->Position(), 30);
    EXPECT_TRUE(Take().isEmpty()) << "a script setting runs no OnClick";
    // At value 30 the thumb covers scene x 120 to 140, so this press starts a drag. While it lasts
    // the drag owns the value and the script's 70 is dropped.
    ASSERT_TRUE(Scene.MouseDown(130, 110));
    b->SetValue(102, 70, QString(), nullptr);
    EXPECT_EQ(b->Position(), 30);
    Scene.MouseUp(130, 110, nullptr);

    b->SetValue(103, 10, QString(), nullptr); // a lower Max does not cut the value yet
    EXPECT_EQ(b->Position(), 30);
    // Setting the value is what applies the limit: 20 is cut to the new Max of 10.
    b->SetValue(102, 20, QString(), nullptr);
    EXPECT_EQ(b->Position(), 10);
}

TEST_F(TrackBars, MaxZeroAndBarsWithoutLength)
{
    TXQObjTrackBar* b = Bar();
    b->SetValue(103, 0, QString(), nullptr);
    // With no range there is no value to centre on, so the thumb starts at the bar's corner
    // instead of at -10.
    EXPECT_EQ(b->BoxPos(), QPointF(0, 0));
    ASSERT_TRUE(Scene.MouseDown(105, 110));
    Scene.MouseMove(150, 110);
    Scene.MouseUp(150, 110, nullptr);
    EXPECT_EQ(b->Position(), 0) << "every drag gives 0";

    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "no height" : "no width");
        Scene.ObjectList()->Clear();
        TXQObjTrackBar* z = Bar(vertical);
        z->SetPosition(30);
        if (vertical)
            z->SetSize(20, 0);
        else
            z->SetSize(0, 20);
        // Two pixels inside the thumb, wherever the bar has put it, so the press hits it in both
        // orientations.
        const QPointF thumb = QPointF(100, 100) + z->BoxPos() + QPointF(2, 2);
        ASSERT_TRUE(Scene.MouseDown(float(thumb.x()), float(thumb.y())));
        EXPECT_EQ(z->Pressed(), TXQObjTrackBar::tpThumb);
        // The pointer moves on both axes, so one drag serves the horizontal and the vertical bar.
        Scene.MouseMove(float(thumb.x() + 40), float(thumb.y() - 40));
        Scene.MouseUp(float(thumb.x() + 40), float(thumb.y() - 40), nullptr);
        EXPECT_EQ(z->Position(), 30) << "the drag has no value to give";
        // Turning a pixel into a value divides by the length. A length of 0 must not leave an
        // infinite or undefined thumb position behind.
        EXPECT_TRUE(std::isfinite(z->BoxPos().x()) && std::isfinite(z->BoxPos().y()));
        Render(); // draws without a track picture
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST_F(TrackBars, GeneratedPicturesShowTheFilledPart)
{
    TXQObjTrackBar* b = Place<TXQObjTrackBar>("Slider");
    // Half of 200 puts the thumb's centre at x 100 and its edges at 90 and 110. Pixels 60 and 140
    // therefore lie well clear of it, on the filled and the unfilled side.
    b->SetSize(200, 20);
    b->SetPosition(50);
    // These are ARGB pixels, while the bar's colours keep red in the lowest byte: the default
    // PassColor $00FF0000 is blue and shows up as 0xFF0000FF.
    const QRgb white = 0xFFFFFFFF, blue = 0xFF0000FF;
    QImage img = Render();
    EXPECT_EQ(img.pixel(60, 10), blue) << "filled up to the thumb's centre";
    EXPECT_EQ(img.pixel(140, 10), white);
    const QRgb thumb = img.pixel(100, 10);
    EXPECT_NE(thumb, white);
    EXPECT_NE(thumb, blue);
    EXPECT_EQ(qAlpha(img.pixel(150, 1)), 0) << "outside the bar's thickness";

    b->SetValue(366, 0, QString(), nullptr);
    // Switching the fill off drops its picture as well, and switching it on again has to bring it
    // back before the next drawing.
    EXPECT_EQ(b->FillDib(), nullptr);
    EXPECT_EQ(Render().pixel(60, 10), white);
    b->SetValue(366, 1, QString(), nullptr);
    EXPECT_EQ(Render().pixel(60, 10), blue);

    b->SetValue(136, 0x0000FF, QString(), nullptr); // red track, thumb a darker red
    img = Render();
    EXPECT_EQ(img.pixel(140, 10), 0xFFFF0000u);
    EXPECT_GT(qRed(img.pixel(100, 10)), 0);
    EXPECT_LT(qRed(img.pixel(100, 10)), 255);

    b->SetActive(false);
    EXPECT_EQ(Render().pixel(100, 10), 0xFFFF0000u) << "an inactive bar shows no thumb";
}

// The value 25 of 100 on 200 pixels is 50 from the bottom, which puts the thumb's centre at y 150
// and its top at 140. The fill runs from there down, so y 190 is blue and y 100 is still white.
TEST_F(TrackBars, VerticalFillFromTheBottom)
{
    TXQObjTrackBar* b = Place<TXQObjTrackBar>("Slider");
    b->SetOrientation(1);
    b->SetSize(20, 200);
    b->SetPosition(25);
    const QImage img = Render();
    EXPECT_EQ(img.pixel(10, 190), 0xFF0000FFu);
    EXPECT_EQ(img.pixel(10, 100), 0xFFFFFFFFu);
    EXPECT_EQ(b->BoxPos(), QPointF(0, 140));
}

// In both pictures frame 1 is the second state: the filled track and the pressed thumb. The
// colours differ in all four frames, so one pixel tells which frame was drawn.
TEST_F(TrackBars, AuthorsPicturesWithTheFilledSecondFrame)
{
    const int track = Scene.AddDib(Solid(200, 20, {0xFFFF0000, 0xFF00FF00}), QStringLiteral("track"));
    const int knob = Scene.AddDib(Solid(10, 20, {0xFF000000, 0xFFFFFF00}), QStringLiteral("knob"));
    TXQObjTrackBar* b = Place<TXQObjTrackBar>("Slider");
    b->SetID(int16_t(track));
    Scene.AssignDibToObject(b, track);
    b->SetBoxID(knob);
    EXPECT_FALSE(b->TrackGenerated());
    // The picture is 400 wide with its two frames; the bar takes the width of one.
    EXPECT_EQ(b->Width(), 200) << "the frame's size";
    b->SetPosition(50);
    QImage img = Render();
    EXPECT_EQ(img.pixel(50, 10), 0xFF00FF00u) << "frame 1 up to the thumb";
    EXPECT_EQ(img.pixel(150, 10), 0xFFFF0000u) << "frame 0 after it";
    EXPECT_EQ(img.pixel(100, 10), 0xFF000000u) << "the thumb's frame 0";
    ASSERT_TRUE(Scene.MouseDown(100, 10));
    EXPECT_EQ(Render().pixel(100, 10), 0xFFFFFF00u) << "its frame 1 while pressed";
    Scene.MouseUp(100, 10, nullptr);

    // The thumb's entry counts as in use, and a replaced entry is taken up.
    EXPECT_TRUE(Scene.PictureInUse(knob, nullptr));
    // The new picture is only 6 wide, so around the centre at 100 it still covers the pixel
    // tested. It has no second frame.
    Scene.ReplaceDibEntry(knob, Solid(6, 20, {0xFF0000FF}));
    EXPECT_EQ(b->Thumb(), Scene.GetDib(knob));
    EXPECT_EQ(Render().pixel(100, 10), 0xFF0000FFu);

    // Once the entry is gone the bar falls back on its own round thumb.
    Scene.RemoveDib(knob);
    ASSERT_NE(b->Thumb(), nullptr);
    EXPECT_EQ(b->Thumb()->Width(), 20);
    Render();
    // The round thumb is 20 wide again, so 10 to the right of its left edge is its middle.
    EXPECT_TRUE(Scene.MouseDown(float(b->BoxPos().x() + 10), 10));
    Scene.MouseUp(float(b->BoxPos().x() + 10), 10, nullptr);
}

TEST_F(TrackBars, AnAuthorsTrackComesBackFromTheSceneFile)
{
    TXQScene s;
    s.SetDibAttr(400, 100);
    const int track = s.AddDib(Solid(200, 20, {0xFFFF0000, 0xFF00FF00}), QStringLiteral("track"));
    auto owned = std::make_unique<TXQObjTrackBar>();
    TXQObjTrackBar* b = owned.get();
    s.AddObject(std::move(owned));
    b->SetID(int16_t(track));
    s.AssignDibToObject(b, track);
    b->SetBoxID(7); // no such entry: the generated thumb
    // Taken before loading, as the reference for the comparison at the end.
    const QByteArray bytes = SceneBytes(s);

    TXQScene back;
    ASSERT_TRUE(LoadScene(back, bytes));
    auto* read = dynamic_cast<TXQObjTrackBar*>(back.GetObject(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->DibObject(), back.GetDib(track)) << "the kind receives its record's picture";
    EXPECT_FALSE(read->TrackGenerated());
    EXPECT_EQ(read->Width(), 200);
    ASSERT_NE(read->Thumb(), nullptr);
    EXPECT_EQ(read->Thumb()->Width(), 20);
    // The number is kept although no entry answers to it and a generated thumb stands in. Writing
    // -1 instead would change the bytes compared below.
    EXPECT_EQ(read->BoxID(), 7);
    EXPECT_EQ(SceneBytes(back), bytes);
}

// Sizes read from the scene file: a bar thicker or longer than the picture limit makes its track
// and its round thumb within it, and both still draw over the bar's centre.
TEST_F(TrackBars, AHugeBarFromTheSceneFileMakesPicturesWithinTheLimit)
{
    // Track is the expected picture size, with each side cut at 4096. Orient picks which side is
    // the length: 3000 x 20 with Orient 1 is a bar 20 long and 3000 thick, so its thumb is 20. A
    // horizontal 30 x 9000 gets a thumb of 30.
    struct TCase {
        int W, H, Orient;
        QSize Track;
        int Thumb;
    };
    // A bar's thumb is as thick as the bar and never larger than the bar is long.
    for (const TCase& c : {TCase{300, 20, 0, {300, 20}, 20}, TCase{20, 300, 1, {20, 300}, 20},
                           TCase{3000, 20, 1, {3000, 20}, 20}, TCase{6000, 20, 1, {4096, 20}, 20},
                           TCase{30, 9000, 0, {30, 4096}, 30}}) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        TXQScene s;
        s.SetDibAttr(800, 600);
        s.SetViewTo(800, 600);
        auto owned = std::make_unique<TXQObjTrackBar>();
        owned->SetOrientation(uint8_t(c.Orient));
        owned->SetSize(c.W, c.H);
        // Centres the bar on the view whatever its size. For a width of 6000 the left edge lies at
        // 400 - 3000 = -2600, and the middle can still be seen.
        owned->SetPosition(400.0f - c.W / 2, 300.0f - c.H / 2);
        s.AddObject(std::move(owned));

        TXQScene back;
        ASSERT_TRUE(LoadScene(back, SceneBytes(s)));
        auto* read = dynamic_cast<TXQObjTrackBar*>(back.GetObject(0));
        ASSERT_NE(read, nullptr);
        // The bar keeps the size from the record; only the pictures made for it are limited.
        EXPECT_EQ(read->Width(), c.W);
        EXPECT_EQ(read->Height(), c.H);
        ASSERT_TRUE(read->DibObject() && read->DibObject()->Image());
        EXPECT_EQ(read->DibObject()->Image()->size(), c.Track);
        ASSERT_TRUE(read->Thumb() && read->Thumb()->Image());
        EXPECT_EQ(read->Thumb()->Image()->size(), QSize(c.Thumb, c.Thumb));

        TXQDibContext ctx(800, 600);
        ctx.Clear();
        back.DoDraw(&ctx);
        int drawn = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) drawn += qAlpha(ctx.Bitmap()->pixel(x, y)) > 0;
        EXPECT_GT(drawn, 0) << "the bar still draws";
    }
}

// A copy must carry the settings but make its own pictures, since the source can be deleted before
// it.
TEST_F(TrackBars, CopiesLookLikeTheirSourceAndKeepTheValue)
{
    TXQObjTrackBar* b = Bar();
    b->SetValue(102, 40, QString(), nullptr);
    b->SetValue(136, 0x00FFFF, QString(), nullptr);
    b->SetTracking(false);
    auto* copy = dynamic_cast<TXQObjTrackBar*>(Scene.NewFrom(b));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Position(), 40);
    EXPECT_EQ(copy->Color(), TColor(0x00FFFF));
    EXPECT_FALSE(copy->Tracking());
    EXPECT_TRUE(copy->TrackGenerated());
    EXPECT_NE(copy->DibObject(), b->DibObject()) << "pictures of its own";
    EXPECT_NE(copy->Thumb(), b->Thumb());
    EXPECT_EQ(copy->BoxPos(), b->BoxPos());
    // The text is compared from the first line end on, because the first line holds the name,
    // which differs between source and copy.
    EXPECT_EQ(copy->GetPropText().mid(copy->GetPropText().indexOf(u'\r')),
              b->GetPropText().mid(b->GetPropText().indexOf(u'\r')))
        << "everything but the name";
    // A copy that still pointed to its source's pictures would now draw from freed memory.
    Scene.DeleteThis(b);
    Step();
    Render(); // the copy draws on after its source is gone
}
