// The distortion objects: stored forms, ranges, script properties, the frame step, the strips'
// pixels against the wave table, links and refused link cycles.
#include "objects/effects/Distortion.h"
#include "objects/effects/ScriptProps.h"
#include "objects/motion/SpriteFixture.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/Groups.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pimoli::test {
namespace {

// Every pixel of the W x H picture differs from every other one.
QRgb Probe(int x, int y) { return qRgb(10 + 20 * x, 10 + 30 * y, 200 - 7 * x - 5 * y); }

std::unique_ptr<TDibObject> MakeProbePicture(int W, int H)
{
    auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) image->setPixel(x, y, Probe(x, y));
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    return dib;
}

TLinePoint Table(std::initializer_list<int> Entries)
{
    TLinePoint line{};
    size_t i = 0;
    for (int e : Entries) line[i++] = int16_t(e);
    return line;
}

// A record written by hand: no picture, no macros, Text as the property text, the table.
QByteArray HandRecord(uint8_t Style, const std::string& Text, const TLinePoint& Line)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    WriteLE<int16_t>(out, -1);
    WriteLE<uint8_t>(out, Style);
    WriteLE<uint16_t>(out, 0);
    WriteLE<uint16_t>(out, uint16_t(Text.size() + 1));
    WriteBytes(out, Text.data(), qint64(Text.size()));
    WriteLE<uint8_t>(out, 0);
    for (int16_t e : Line) WriteLE<int16_t>(out, e);
    return bytes;
}

// Premultiplied pixels of every alpha but 0, from a fixed seed.
void FillWithNoise(QImage& Img, uint32_t Seed, bool AllowTransparent = false)
{
    auto next = [&Seed]() { return Seed = Seed * 1664525u + 1013904223u; };
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x) {
            const int a = AllowTransparent && next() % 7 == 0 ? 0 : int(next() >> 24) | 1;
            Img.setPixel(x, y, qRgba(int(next() >> 24) % (a + 1), int(next() >> 24) % (a + 1), int(next() >> 24) % (a + 1), a));
        }
}

class DistortionTest : public SpriteScene {
protected:
    template <class T> T* PlaceProbe(int W, int H, float X, float Y, const TLinePoint& Line, int MaxPoint)
    {
        T* obj = Place<T>(Picture(MakeProbePicture(W, H)), QStringLiteral("wave"), X, Y);
        obj->SetTheLine(Line);
        obj->SetMaxLine(MaxPoint);
        return obj;
    }
    // A columns object at 31, 40 with a sine wave over a 150 x 90 picture of noise, Image.
    TXQObjDistortX* PlaceNoiseWave(QImage*& Image)
    {
        Image = new QImage(150, 90, QImage::Format_ARGB32_Premultiplied);
        FillWithNoise(*Image, 4242, true);
        auto dib = std::make_unique<TDibObject>(true);
        dib->AssignBitmap(Image, true);
        auto* obj = Place<TXQObjDistortX>(Picture(std::move(dib)), QStringLiteral("wave"), 31, 40);
        TLinePoint wave{};
        for (int i = 0; i < LinePointCount; ++i) wave[size_t(i)] = int16_t(std::lround(9 * std::sin(i / 4.0)));
        obj->SetTheLine(wave);
        obj->SetMaxLine(50);
        return obj;
    }
    // Obj drawn onto a 260 x 200 surface of noise: straight onto it, or under a clip that hides
    // nothing, where the painter draws a buffer.
    static QImage DrawOnNoise(TXQObjDistort* Obj, bool Clipped)
    {
        TXQDibContext ctx(260, 200);
        FillWithNoise(*ctx.Bitmap(), 5);
        if (Clipped) {
            ctx.BeginScene();
            ctx.Canvas()->setClipRect(QRect(0, 0, 260, 200));
        }
        Obj->Draw(&ctx);
        if (Clipped) ctx.EndScene();
        return ctx.Bitmap()->copy();
    }
};

// ---------------------------------------------------------------------------------------------
// Stored forms

TEST_F(DistortionTest, RecordRoundTripsByteForByteForBothKinds)
{
    TLinePoint line{};
    for (int i = 0; i < LinePointCount; ++i) line[size_t(i)] = int16_t((i * 37) % 401 - 200);
    for (uint8_t style : {TXQObjDistortX::DistortXStyle, TXQObjDistortY::DistortYStyle}) {
        std::unique_ptr<TXQObjBase> made = FindSceneObjectKind(style)->Create();
        auto* obj = dynamic_cast<TXQObjDistort*>(made.get());
        ASSERT_TRUE(obj);
        obj->SetParent(&Scene);
        obj->SetObjName(QStringLiteral("flag"));
        obj->SetPosition(12.5f, 40);
        obj->SetDx(1.5f);
        obj->SetDy(-2.25f);
        obj->SetRegion(QRectF(QPointF(5, 6), QPointF(300, 200)));
        obj->SetFlip(true);
        obj->SetTheLine(line);
        obj->SetMaxLine(40);
        obj->SetLineIncreament(7);
        obj->SetAngle(12.5f);
        obj->SetSkew(true);
        obj->SetSkewDistance(-30.5f);
        TGradientMask mask;
        mask.SetStartValue(0.25f);
        mask.SetEndValue(0.75f);
        mask.SetMinPos(0.1f);
        mask.SetMaxPos(0.9f);
        obj->SetMask(mask);
        obj->SetLinkObject(QStringLiteral("nobody"));

        const QByteArray first = RecordOf(*obj);
        std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, first);
        auto* read = dynamic_cast<TXQObjDistort*>(back.get());
        ASSERT_TRUE(read) << int(style);
        EXPECT_EQ(read->Style(), style);
        EXPECT_EQ(RecordOf(*read), first) << int(style);
        EXPECT_EQ(read->TheLine(), line);
        EXPECT_EQ(read->MaxLine(), 40);
        EXPECT_EQ(read->LineIncreament(), 7);
        EXPECT_FLOAT_EQ(read->Dy(), -2.25f);
        EXPECT_FLOAT_EQ(read->SkewDistance(), -30.5f);
        EXPECT_FLOAT_EQ(read->Mask().MinPos(), 0.1f);
        EXPECT_FLOAT_EQ(read->Mask().EndValue(), 0.75f);
        EXPECT_EQ(read->LinkObject(), QStringLiteral("nobody"));
        EXPECT_EQ(read->LinkedObject(), nullptr);
        EXPECT_EQ(read->SkewOrientation(), style == TXQObjDistortX::DistortXStyle ? 1 : 0);
    }
}

TEST_F(DistortionTest, RecordCutInsideTheTableIsRefused)
{
    QByteArray bytes = HandRecord(TXQObjDistortX::DistortXStyle, "MaxPoint:10\r", TLinePoint{});
    bytes.chop(3);
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    EXPECT_EQ(Scene.ReadAnObject(in, TXQScene::SceneVersion9, 1), nullptr);
}

// Values outside the ranges are brought into them as the setters do; in-range values, in either
// key order, are kept.
TEST_F(DistortionTest, PeriodAndPhaseStepReadFromTextAreKeptInRange)
{
    struct Case {
        const char* Text;
        int MaxPoint, LineIncrease;
    } cases[] = {
        {"LineIncrease:1\rMaxPoint:0\r", 2, 1},
        {"LineIncrease:1\rMaxPoint:-7\r", 2, 1},
        {"LineIncrease:3\rMaxPoint:5000\r", 2048, 3},
        {"LineIncrease:0\rMaxPoint:10\r", 10, 1},
        {"LineIncrease:9\rMaxPoint:10\r", 10, 5},
        {"LineIncrease:8\rMaxPoint:20\r", 20, 8},
        {"MaxPoint:20\rLineIncrease:8\r", 20, 8},
        {"LineIncrease:70000\rMaxPoint:2048\r", 2048, 1024},
        {"LineIncrease:x\rMaxPoint:y\r", 2, 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TXQObjBase> obj = ReadRecord(Scene, HandRecord(TXQObjDistortY::DistortYStyle, c.Text, Table({3, -4, 5})));
        auto* d = dynamic_cast<TXQObjDistort*>(obj.get());
        ASSERT_TRUE(d) << c.Text;
        EXPECT_EQ(d->MaxLine(), c.MaxPoint) << c.Text;
        EXPECT_EQ(d->LineIncreament(), c.LineIncrease) << c.Text;
    }
}

TEST_F(DistortionTest, MaskTextNeedsExactlyFourItems)
{
    struct Case {
        const char* Text;
        float Start, End, Min, Max;
    } cases[] = {
        {"Mask:0.5,0.25,0.1,0.8,\r", 0.5f, 0.25f, 0.1f, 0.8f},
        {"Mask:0.5,0.25,0.1,0.8\r", 0.5f, 0.25f, 0.1f, 0.8f},
        {"Mask:x,y,z,w,\r", 1, 1, 0, 1},
        {"Mask:0.5,0.25,\r", 1, 1, 0, 1},
        {"Mask:1,2,3,4,5,\r", 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TXQObjBase> obj = ReadRecord(Scene, HandRecord(TXQObjDistortX::DistortXStyle, c.Text, TLinePoint{}));
        auto* d = dynamic_cast<TXQObjDistort*>(obj.get());
        ASSERT_TRUE(d) << c.Text;
        EXPECT_FLOAT_EQ(d->Mask().StartValue(), c.Start) << c.Text;
        EXPECT_FLOAT_EQ(d->Mask().EndValue(), c.End) << c.Text;
        EXPECT_FLOAT_EQ(d->Mask().MinPos(), c.Min) << c.Text;
        EXPECT_FLOAT_EQ(d->Mask().MaxPos(), c.Max) << c.Text;
    }
}

TEST_F(DistortionTest, AmplitudeCountsEntriesUpToMaxPointInclusive)
{
    TXQObjDistortX obj;
    obj.SetTheLine(Table({0, 5, -3, 100}));
    obj.SetMaxLine(2);
    obj.Changed();
    EXPECT_EQ(obj.MaxAmplify(), 8);
    obj.SetTheLine(Table({4, 6, 9}));
    EXPECT_EQ(obj.MaxAmplify(), 9) << "0 always counts";
}

// ---------------------------------------------------------------------------------------------
// Script properties

TEST_F(DistortionTest, ScriptPropertiesSetAndReadBack)
{
    TXQObjDistortX obj;
    struct Case {
        uint16_t Pn;
        double In, Out;
    } cases[] = {
        {19, 2.5, 2.5},    {20, -1.5, -1.5},  {21, 3, 3},     {22, 4, 4},      {23, 300, 300},
        {24, 200, 200},    {25, 7, 1},        {25, 0, 0},     {33, 4.4, 4},    {32, 3, 2},
        {32, 0, 1},        {33, 1, 2},        {33, 9000, 2048}, {32, 1500, 1024}, {125, 33.5, 33.5},
        {271, -2, 1},      {272, 120, 89},    {272, -100, -89}, {272, 12.5, 12.5},
    };
    for (const Case& c : cases) {
        obj.SetValue(c.Pn, c.In, QString(), nullptr);
        EXPECT_DOUBLE_EQ(NumberProperty(obj, c.Pn), c.Out) << c.Pn << " <- " << c.In;
    }
    obj.SetValue(33, 10, QString(), nullptr);
    obj.SetValue(32, 5, QString(), nullptr);
    obj.SetValue(33, 4, QString(), nullptr);
    EXPECT_EQ(obj.LineIncreament(), 2) << "a shorter period lowers the step";

    obj.SetValue(74, 0, QStringLiteral("label"), nullptr);
    double v = 1;
    QString s;
    TObject* o = nullptr;
    EXPECT_EQ(obj.GetValue(74, v, s, o), TXQObjBase::vkString);
    EXPECT_EQ(s, QStringLiteral("label"));

    EXPECT_EQ(PropsAfterBase(obj), (std::vector<int>{19, 20, 21, 22, 23, 24, 25, 32, 33, 125, 271, 272, 74}));
}

// ---------------------------------------------------------------------------------------------
// Frame step

TEST_F(DistortionTest, PhaseRunsUpToMaxPointThenRestarts)
{
    struct Case {
        int MaxPoint, Increase;
        std::vector<int> Phases;
    } cases[] = {
        {10, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1}},
        {10, 3, {3, 6, 9, 0, 3}},
        {4, 2, {2, 4, 0, 2}},
    };
    for (const Case& c : cases) {
        auto* obj = PlaceProbe<TXQObjDistortX>(4, 4, 0, 0, TLinePoint{}, c.MaxPoint);
        obj->SetLineIncreament(c.Increase);
        Play();
        std::vector<int> seen;
        for (size_t i = 0; i < c.Phases.size(); ++i) {
            Step();
            seen.push_back(obj->Phase());
        }
        EXPECT_EQ(seen, c.Phases) << c.MaxPoint << "/" << c.Increase;
        Reset();
    }
}

TEST_F(DistortionTest, MovementBouncesInsideTheRegionWithoutClamping)
{
    auto* obj = PlaceProbe<TXQObjDistortY>(4, 4, 90, 50, TLinePoint{}, 10);
    obj->SetRegion(QRectF(QPointF(0, 0), QPointF(100, 100)));
    obj->SetDx(5);
    obj->SetFlip(true);
    Play();
    struct Frame {
        float X, Dx;
        int FlipX, FlipY;
    } frames[] = {
        {95, 5, 1, -1}, {100, 5, 1, -1}, {105, -5, -1, -1}, {100, -5, -1, -1}, {95, -5, -1, -1},
    };
    for (const Frame& f : frames) {
        Step();
        EXPECT_FLOAT_EQ(obj->XPos(), f.X);
        EXPECT_FLOAT_EQ(obj->Dx(), f.Dx);
        EXPECT_EQ(obj->FlipX(), f.FlipX) << "x " << f.X;
        EXPECT_EQ(obj->FlipY(), f.FlipY) << "DY 0 counts as negative";
    }
    Reset();

    // Outside the region: the step turns back every frame.
    obj = PlaceProbe<TXQObjDistortY>(4, 4, 500, 50, TLinePoint{}, 10);
    obj->SetRegion(QRectF(QPointF(0, 0), QPointF(100, 100)));
    obj->SetDx(3);
    Play();
    const float xs[] = {503, 500, 503, 500};
    for (float x : xs) {
        Step();
        EXPECT_FLOAT_EQ(obj->XPos(), x);
    }
    EXPECT_EQ(obj->FlipX(), 1) << "Flip off leaves the flips alone";
    Reset();

    // No step: nothing moves and the flips stay.
    obj = PlaceProbe<TXQObjDistortY>(4, 4, 30, 40, TLinePoint{}, 10);
    obj->SetFlip(true);
    Play();
    Step(3);
    EXPECT_FLOAT_EQ(obj->XPos(), 30);
    EXPECT_FLOAT_EQ(obj->YPos(), 40);
    EXPECT_EQ(obj->FlipX(), 1);
}

TEST_F(DistortionTest, ScrollingMovesTheRegionUnlessLocked)
{
    TXQObjDistortX obj;
    obj.SetRegion(QRectF(QPointF(0, 0), QPointF(100, 50)));
    obj.ChangePosition(QPointF(10, -5));
    EXPECT_EQ(obj.Region(), QRectF(QPointF(10, -5), QPointF(110, 45)));
    EXPECT_FLOAT_EQ(obj.XPos(), 10);
    obj.SetLocked(true);
    obj.ChangePosition(QPointF(10, -5));
    EXPECT_EQ(obj.Region(), QRectF(QPointF(10, -5), QPointF(110, 45)));
}

// ---------------------------------------------------------------------------------------------
// Pixels

// Columns move down by their entry, rows move right; the phase picks the entry of strip 0.
TEST_F(DistortionTest, StripsAreShiftedByTheirTableEntry)
{
    const TLinePoint line = Table({0, 3, -2, 5, 1});
    const int W = 8, H = 6, X = 40, Y = 50, M = 5;
    for (int frames : {0, 2}) {
        for (bool columns : {true, false}) {
            TXQObjDistort* obj = columns ? static_cast<TXQObjDistort*>(PlaceProbe<TXQObjDistortX>(W, H, X, Y, line, M))
                                         : PlaceProbe<TXQObjDistortY>(W, H, X, Y, line, M);
            Play();
            Step(frames);
            const int phase = obj->Phase();
            ASSERT_EQ(phase, frames);
            const QImage img = Render();
            int misses = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const int d = line[size_t(((columns ? x : y) + phase) % M)];
                    const int px = X + x + (columns ? 0 : d), py = Y + y + (columns ? d : 0);
                    if (img.pixel(px, py) != Probe(x, y)) ++misses;
                }
            EXPECT_EQ(misses, 0) << (columns ? "columns" : "rows") << " after " << frames << " frames";
            // The row above the moved strips stays empty where no strip reaches.
            EXPECT_EQ(qAlpha(img.pixel(X + (columns ? 2 : 0), Y - 3)), 0);
            Reset();
        }
    }
}

// A vertical shear of 45 degrees moves column i down by a further i - W/2 pixels, strip by strip.
TEST_F(DistortionTest, ShearedColumnsLandOnTheirShearedCorner)
{
    const TLinePoint line = Table({0, 2, -1, 3});
    const int W = 8, H = 4, X = 100, Y = 100, M = 4;
    auto* obj = PlaceProbe<TXQObjDistortX>(W, H, X, Y, line, M);
    obj->SetSkew(true);
    obj->SetSkewDistance(45);
    Play();
    const QImage img = Render();
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) {
            const int dy = line[size_t(x % M)] + (x - W / 2);
            const QRgb got = img.pixel(X + x, Y + y + dy), want = Probe(x, y);
            EXPECT_LE(std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want))
                          + std::abs(qBlue(got) - qBlue(want)), 6)
                << "column " << x << " row " << y;
        }
}

// A shear so steep that the strips spread far apart is drawn strip by strip, each at its own
// unrounded place: column 32 of 64 stays, column 31 rises by tan 89 degrees (57.29) pixels.
TEST_F(DistortionTest, SteepShearDrawsStripByStrip)
{
    auto* obj = PlaceProbe<TXQObjDistortX>(64, 2, 300, 200, TLinePoint{}, 2);
    obj->SetSkew(true);
    obj->SetSkewDistance(89);
    Play();
    const QImage img = Render();
    const QRgb mid = img.pixel(332, 200), want = Probe(32, 0);
    EXPECT_LE(std::abs(qRed(mid) - qRed(want)) + std::abs(qGreen(mid) - qGreen(want)) + std::abs(qBlue(mid) - qBlue(want)), 6);
    EXPECT_GT(qAlpha(img.pixel(331, 143)), 0);
    EXPECT_EQ(qAlpha(img.pixel(331, 200)), 0);
    EXPECT_EQ(qAlpha(img.pixel(331, 146)), 0);
}

// Stored skew angles whose tangent has no bound or is no number (a stored line is not held to
// the script's -89 .. 89): the middle strip, which the shear never moves, is drawn in its place,
// and an ordinary angle afterwards shears again.
TEST_F(DistortionTest, StoredRightAngleSkewsDrawTheMiddleStrip)
{
    for (const char* angle : {"90", "270", "-90", "1e30", "1e300"}) {
        for (const bool columns : {true, false}) {
            SCOPED_TRACE(testing::Message() << angle << (columns ? " columns" : " rows"));
            TXQObjDistort* obj = columns ? static_cast<TXQObjDistort*>(PlaceProbe<TXQObjDistortX>(64, 2, 300, 200, TLinePoint{}, 2))
                                         : PlaceProbe<TXQObjDistortY>(2, 64, 300, 100, TLinePoint{}, 2);
            obj->SetPropText(QStringLiteral("Skew"), QStringLiteral("1"));
            obj->SetPropText(QStringLiteral("SkewDis"), QString::fromLatin1(angle));
            Play();
            QImage img = Render();
            const QPoint middle = columns ? QPoint(332, 200) : QPoint(300, 132);
            const QRgb got = img.pixel(middle), want = columns ? Probe(32, 0) : Probe(0, 32);
            EXPECT_LE(std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want))
                          + std::abs(qBlue(got) - qBlue(want)), 6);
            obj->SetSkewDistance(45);
            img = Render();
            EXPECT_GT(qAlpha(columns ? img.pixel(300, 200 - 32) : img.pixel(300 - 32, 100)), 0) << "sheared by 45 degrees";
            Reset();
        }
    }
}

// The buffer fill against a column-by-column copy, pixel for pixel: waves smooth and jagged,
// a shear's ramp, columns empty, faded and full side by side, a buffer left dirty by a former
// frame and taller than the columns reach.
TEST(DistortionColumnFill, MatchesColumnByColumnCopy)
{
    // Narrower and wider than the tiles of columns the fill works in.
    for (const int W : {37, 300}) {
        SCOPED_TRACE(W);
        const int H = 23, Pad = 40;
        // Opaque white above and below the picture: a read outside its rows shows.
        std::vector<uint32_t> memory(size_t(W) * (H + 2 * Pad), 0xFFFFFFFFu);
        QImage src(reinterpret_cast<uchar*>(memory.data() + size_t(W) * Pad), W, H, W * 4, QImage::Format_ARGB32_Premultiplied);
        FillWithNoise(src, 12345);
        struct TCase {
            const char* Name;
            std::function<int(int)> Shift;
            std::function<uint32_t(int)> Factor;
            int Extra; // rows of the buffer below the lowest column
        };
        const std::vector<TCase> cases = {
            {"flat", [](int) { return 0; }, [](int) { return 256u; }, 0},
            {"wave", [](int x) { return int(std::lround(6 * std::sin(x / 3.0))); }, [](int) { return 256u; }, 0},
            {"jagged", [](int x) { return (x * 7919) % 17 - 8; }, [](int) { return 256u; }, 0},
            {"ramp", [](int x) { return x / 2 - 9; }, [](int) { return 256u; }, 3},
            {"mixed", [](int x) { return (x * 31) % 11 - 5; },
             [](int x) { return x % 5 == 0 ? 0u : x % 3 == 0 ? uint32_t(40 + 5 * x) : 256u; }, 0},
            // An empty column far off the others must neither widen nor be read.
            {"empty far off", [](int x) { return x == 4 ? 1000 : x % 4; }, [](int x) { return x == 4 ? 0u : 256u; }, 0},
            {"all faded", [](int x) { return -x; }, [](int x) { return uint32_t(1 + 6 * x); }, 2},
        };
        for (const TCase& c : cases) {
            std::vector<int> shift(W);
            std::vector<uint32_t> factor(W);
            int lo = 0, hi = 0;
            bool any = false;
            for (int x = 0; x < W; ++x) {
                shift[size_t(x)] = c.Shift(x);
                factor[size_t(x)] = c.Factor(x);
                if (factor[size_t(x)] == 0) continue;
                lo = any ? std::min(lo, shift[size_t(x)]) : shift[size_t(x)];
                hi = any ? std::max(hi, shift[size_t(x)]) : shift[size_t(x)];
                any = true;
            }
            const int bh = H + hi - lo + c.Extra;
            QImage want(W, bh, QImage::Format_ARGB32_Premultiplied);
            want.fill(0);
            for (int x = 0; x < W; ++x) {
                const uint32_t f = factor[size_t(x)];
                if (f == 0) continue;
                for (int y = 0; y < H; ++y) {
                    const QRgb p = src.pixel(x, y);
                    auto s = [f](int v) { return int((uint32_t(v) * f) >> 8); };
                    want.setPixel(x, y - lo + shift[size_t(x)],
                                  f >= 256 ? p : qRgba(s(qRed(p)), s(qGreen(p)), s(qBlue(p)), s(qAlpha(p))));
                }
            }
            QImage got(W, bh, QImage::Format_ARGB32_Premultiplied);
            got.fill(0xDEADBEEF);
            TXQObjDistort::FillColumnStrips(src, shift.data(), factor.data(), lo, got);
            int misses = 0;
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < W; ++x)
                    if (got.pixel(x, y) != want.pixel(x, y)) ++misses;
            EXPECT_EQ(misses, 0) << c.Name;
        }
    }
}

// The one-pass draw against the strip buffer drawn by the painter, on a surface of noise: sizes
// below and above a tile, widths and heights that are not whole blocks, the buffer inside the
// surface, cut at each side and wholly outside, opaque, faded, empty and transparent columns.
TEST(DistortionColumnBlend, OnePassMatchesTheBufferDrawnByThePainter)
{
    for (const int W : {37, 300}) {
        const int H = 29;
        QImage src(W, H, QImage::Format_ARGB32_Premultiplied);
        FillWithNoise(src, 777, true);
        for (int x = 0; x < W; x += 9) // some opaque columns, which the blend copies
            for (int y = 0; y < H; ++y) src.setPixel(x, y, src.pixel(x, y) | 0xFF000000u);
        struct TCase {
            const char* Name;
            std::function<int(int)> Shift;
            std::function<uint32_t(int)> Factor;
        };
        const std::vector<TCase> cases = {
            {"wave", [](int x) { return int(std::lround(10 * std::sin(x / 5.0))); }, [](int) { return 256u; }},
            {"faded and empty", [](int x) { return (x * 31) % 11 - 5; },
             [](int x) { return x % 5 == 0 ? 0u : x % 3 == 0 ? uint32_t(30 + 3 * x % 200) : 256u; }},
            {"half opacity", [](int x) { return x % 7; }, [](int) { return 128u; }},
        };
        const QSize page(W + 60, H + 70);
        const QPoint offsets[] = {{20, 25}, {-15, 10}, {30, -12}, {W + 60 - 20, 40}, {25, H + 70 - 9}, {-W - 5, 0}};
        for (const TCase& c : cases)
            for (const QPoint at : offsets) {
                SCOPED_TRACE(testing::Message() << W << " " << c.Name << " at " << at.x() << "," << at.y());
                std::vector<int> shift(static_cast<size_t>(W));
                std::vector<uint32_t> factor(static_cast<size_t>(W));
                int lo = 0, hi = 0;
                for (int x = 0; x < W; ++x) {
                    shift[size_t(x)] = c.Shift(x);
                    factor[size_t(x)] = c.Factor(x);
                    lo = std::min(lo, shift[size_t(x)]);
                    hi = std::max(hi, shift[size_t(x)]);
                }
                const int rows = H + hi - lo;
                QImage buffer(W, rows, QImage::Format_ARGB32_Premultiplied);
                TXQObjDistort::FillColumnStrips(src, shift.data(), factor.data(), lo, buffer);
                QImage want(page, QImage::Format_ARGB32_Premultiplied);
                FillWithNoise(want, 99);
                const QImage start = want.copy();
                {
                    QPainter p(&want);
                    p.drawImage(at, buffer);
                }
                // Row by row; in blocks from a column copy with the pad the shifts need; with a
                // copy whose pad is too small, which must not be read past.
                TXQObjDistort::TColumnCopy exact, narrow;
                ASSERT_TRUE(exact.Make(src, hi - lo));
                ASSERT_TRUE(narrow.Make(src, 0));
                for (const TXQObjDistort::TColumnCopy* copy : {static_cast<TXQObjDistort::TColumnCopy*>(nullptr), &exact, &narrow}) {
                    SCOPED_TRACE(copy == nullptr ? "rows" : copy == &exact ? "blocks" : "narrow copy");
                    QImage got = start.copy();
                    TXQObjDistort::BlendColumnStrips(src, shift.data(), factor.data(), lo, rows, got, at.x(), at.y(), copy);
                    int misses = 0;
                    for (int y = 0; y < page.height(); ++y)
                        for (int x = 0; x < page.width(); ++x)
                            if (got.pixel(x, y) != want.pixel(x, y)) ++misses;
                    EXPECT_EQ(misses, 0);
                }
            }
    }
}

// The object's draw onto a plain surface takes the one-pass path; under a clip that hides
// nothing the painter draws the buffer; both give the same picture.
TEST_F(DistortionTest, OnePassAndBufferedDrawsGiveTheSamePicture)
{
    QImage* image = nullptr;
    auto* obj = PlaceNoiseWave(image);
    for (const int opacity : {100, 60}) {
        SCOPED_TRACE(opacity);
        obj->SetTransparent(uint16_t(opacity));
        EXPECT_EQ(DrawOnNoise(obj, false), DrawOnNoise(obj, true));
    }
}

// A copy answers only for the picture it was made from, as that picture is now, with at least
// its pad; pictures of another format or too large are not copied.
TEST(DistortionColumnCopy, HoldsOnlyTheUnchangedPictureItWasMadeFrom)
{
    QImage src(40, 30, QImage::Format_ARGB32_Premultiplied);
    FillWithNoise(src, 5, true);
    TXQObjDistort::TColumnCopy copy;
    ASSERT_TRUE(copy.Make(src, 16));
    EXPECT_TRUE(copy.Holds(src, 16));
    EXPECT_FALSE(copy.Holds(src, 17));
    for (int x = 0; x < 40; ++x)
        for (const int y : {-16, -1, 0, 17, 29, 30, 45}) {
            const uint32_t want = y >= 0 && y < 30 ? src.pixel(x, y) : 0;
            ASSERT_EQ(copy.Column(x)[y], want) << x << "," << y;
        }
    for (const int y : {-16, 0, 29, 45}) EXPECT_EQ(copy.Column(40)[y], 0u) << "the clear column at " << y;
    const QImage same = src; // shared, unchanged
    EXPECT_TRUE(copy.Holds(same, 16));
    QImage other = src.copy();
    EXPECT_FALSE(copy.Holds(other, 0));
    src.setPixel(3, 3, 0xFF102030u);
    EXPECT_FALSE(copy.Holds(src, 0));

    EXPECT_FALSE(copy.Make(QImage(40, 30, QImage::Format_RGB32), 0));
    EXPECT_TRUE(copy.Empty());
    EXPECT_FALSE(copy.Make(QImage(2048, 2048, QImage::Format_ARGB32_Premultiplied), 0));
    EXPECT_TRUE(copy.Empty());
}

// The object copies its picture's columns at the second draw of the same picture, draws the
// same pixels from the copy, and drops it when the picture changes.
TEST_F(DistortionTest, ColumnCopyIsMadeForAPictureDrawnAgainAndDroppedWhenItChanges)
{
    QImage* image = nullptr;
    auto* obj = PlaceNoiseWave(image);
    obj->SetTransparent(70);
    const QImage buffered = DrawOnNoise(obj, true);
    EXPECT_EQ(DrawOnNoise(obj, false), buffered);
    EXPECT_TRUE(obj->ColumnCopy().Empty()) << "a picture seen once is not copied";
    EXPECT_EQ(DrawOnNoise(obj, false), buffered);
    EXPECT_FALSE(obj->ColumnCopy().Empty());
    EXPECT_EQ(DrawOnNoise(obj, false), buffered);

    for (int y = 0; y < 90; ++y) image->setPixel(7, y, 0xFF000000u | uint32_t(y * 2));
    const QImage changed = DrawOnNoise(obj, true);
    EXPECT_NE(changed, buffered);
    EXPECT_EQ(DrawOnNoise(obj, false), changed);
    EXPECT_TRUE(obj->ColumnCopy().Empty()) << "a changed picture's copy is dropped";
    EXPECT_EQ(DrawOnNoise(obj, false), changed);
    EXPECT_FALSE(obj->ColumnCopy().Empty());
    EXPECT_EQ(DrawOnNoise(obj, false), changed);
}

TEST_F(DistortionTest, MaskFadesAlongTheStripsAndCullingSkipsTheDraw)
{
    auto* obj = PlaceProbe<TXQObjDistortX>(10, 4, 20, 20, TLinePoint{}, 10);
    TGradientMask mask;
    mask.SetStartValue(1);
    mask.SetEndValue(0);
    obj->SetMask(mask);
    Play();
    QImage img = Render();
    int last = 256;
    for (int x = 0; x < 10; ++x) {
        const int a = qAlpha(img.pixel(20 + x, 21));
        EXPECT_LT(a, last) << "column " << x;
        last = a;
    }
    EXPECT_EQ(qAlpha(img.pixel(20, 21)), 255);
    EXPECT_LE(qAlpha(img.pixel(29, 21)), 30);
    Reset();

    // Columns: Y + amplitude past the context's height draws nothing.
    obj = PlaceProbe<TXQObjDistortX>(10, 4, 20, 390, Table({0, 20}), 2);
    Play();
    img = Render();
    EXPECT_EQ(qAlpha(img.pixel(20, 392)), 0);
    obj->SetPosition(20, 370);
    img = Render();
    EXPECT_EQ(img.pixel(20, 372), Probe(0, 2));
}

// ---------------------------------------------------------------------------------------------
// Links

TEST_F(DistortionTest, LinkedObjectIsRenderedInPlaceOfThePicture)
{
    auto* source = Place<TXQObjDraw>(Picture(MakeProbePicture(6, 5)), QStringLiteral("source"), 300, 200);
    source->SetSize(6, 5);
    source->UpdateLocalRect();
    auto* obj = PlaceProbe<TXQObjDistortX>(3, 3, 50, 60, Table({0, 2}), 2);
    obj->SetLinkObject(QStringLiteral("SOURCE"));
    EXPECT_EQ(obj->LinkedObject(), source) << "names match without case";
    EXPECT_EQ(obj->ID(), -1);
    Play();
    const QImage img = Render();
    EXPECT_EQ(obj->Width(), 6);
    EXPECT_EQ(obj->Height(), 5);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(img.pixel(50 + x, 61 + (x % 2) * 2), Probe(x, 1)) << x;
    EXPECT_FLOAT_EQ(source->XPos(), 300) << "the linked object is put back";
    EXPECT_EQ(img.pixel(300, 200), Probe(0, 0)) << "and still drawn where it is";

    Scene.DeleteThis(source);
    Step();
    EXPECT_EQ(obj->LinkedObject(), nullptr);
    const QImage after = Render();
    EXPECT_EQ(qAlpha(after.pixel(50, 60)), 0) << "no picture of its own any more";
}

// A distortion that neither steps nor draws while its linked object goes (hidden, or outside the
// view) never reaches the freed object: shown again it draws nothing, even when a new object of
// the same kind has been made since (it may stand at the freed address).
TEST_F(DistortionTest, LinkDeletedWhileNotDrawnIsNeverReachedAndDrawsNothing)
{
    struct Case {
        const char* What;
        std::function<void(TXQObjDistort*)> Leave, Return;
    };
    const std::vector<Case> cases = {
        {"hidden", [](TXQObjDistort* d) { d->SetVisible(false); }, [](TXQObjDistort* d) { d->SetVisible(true); }},
        {"outside the view", [](TXQObjDistort* d) { d->SetPosition(2000, 2000); },
         [](TXQObjDistort* d) { d->SetPosition(50, 60); }},
        {"inactive, outside the view",
         [](TXQObjDistort* d) {
             d->SetActive(false);
             d->SetPosition(2000, 2000);
         },
         [](TXQObjDistort* d) { d->SetPosition(50, 60); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Reset();
        auto* source = Place<TXQObjDraw>(Picture(MakeProbePicture(6, 5)), QStringLiteral("source"), 300, 200);
        source->SetSize(6, 5);
        source->UpdateLocalRect();
        auto* obj = PlaceProbe<TXQObjDistortX>(3, 3, 50, 60, Table({0, 2}), 2);
        obj->SetLinkObject(QStringLiteral("source"));
        Play();
        ASSERT_EQ(Render().pixel(50, 61), Probe(0, 1)) << "the link is drawn";

        c.Leave(obj);
        Scene.DeleteThis(source);
        for (int frame = 0; frame < 3; ++frame) {
            Step();
            Render();
        }
        auto* other = Place<TXQObjDraw>(Picture(MakeProbePicture(6, 5)), QStringLiteral("other"), 400, 300);
        other->SetSize(6, 5);
        other->UpdateLocalRect();
        c.Return(obj);
        for (int frame = 0; frame < 2; ++frame) {
            Step();
            const QImage img = Render();
            EXPECT_EQ(obj->LinkedObject(), nullptr);
            for (int y = 50; y < 80; ++y)
                for (int x = 40; x < 70; ++x) ASSERT_EQ(qAlpha(img.pixel(x, y)), 0) << x << "," << y;
            EXPECT_EQ(img.pixel(400, 300), Probe(0, 0)) << "the new object draws itself";
        }
    }
}

TEST_F(DistortionTest, LinksThatWouldDrawThemselvesAreRefused)
{
    auto* a = PlaceProbe<TXQObjDistortX>(4, 4, 10, 10, TLinePoint{}, 2);
    a->SetObjName(QStringLiteral("a"));
    auto* b = PlaceProbe<TXQObjDistortY>(4, 4, 100, 10, TLinePoint{}, 2);
    b->SetObjName(QStringLiteral("b"));
    auto* c = PlaceProbe<TXQObjDistortY>(4, 4, 200, 10, TLinePoint{}, 2);
    c->SetObjName(QStringLiteral("c"));

    a->SetLinkObject(QStringLiteral("a"));
    EXPECT_EQ(a->LinkedObject(), nullptr) << "itself";
    EXPECT_EQ(a->ID(), 0) << "a refused link keeps the picture";

    a->SetLinkObject(QStringLiteral("b"));
    EXPECT_EQ(a->LinkedObject(), b);
    b->SetLinkObject(QStringLiteral("c"));
    EXPECT_EQ(b->LinkedObject(), c);
    c->SetLinkObject(QStringLiteral("a"));
    EXPECT_EQ(c->LinkedObject(), nullptr) << "a ring through b";
    b->SetLinkObject(QStringLiteral("a"));
    EXPECT_EQ(b->LinkedObject(), nullptr) << "a pair";

    // At play start every link is looked up again: b -> a still closes a pair, while c -> a no
    // longer closes a ring (b no longer leads to c), so c shows a, which shows b.
    Play();
    Step();
    EXPECT_EQ(a->LinkedObject(), b);
    EXPECT_EQ(b->LinkedObject(), nullptr);
    EXPECT_EQ(c->LinkedObject(), a);
    // b gave up its picture when it linked c; give it one to see it through the chain.
    b->SetID(0);
    Scene.AssignDibToObject(b, 0);
    const QImage img = Render();
    EXPECT_EQ(img.pixel(100, 10), Probe(0, 0));
    EXPECT_EQ(img.pixel(10, 10), Probe(0, 0));
    EXPECT_EQ(img.pixel(200, 10), Probe(0, 0));
}

// Through a group: a distortion may not show the group it stands in; a ring through a group that
// the link check cannot see is cut when the drawing comes back to an object already drawing.
TEST_F(DistortionTest, LinksThroughGroupsNeverDrawForever)
{
    auto* box = new TXQObjGroup;
    box->SetObjName(QStringLiteral("box"));
    box->SetParent(&Scene);
    Scene.AddObject(box);
    auto* inner = new TXQObjDistortY;
    inner->SetObjName(QStringLiteral("inner"));
    inner->SetParent(&Scene);
    const int pic = Picture(MakeProbePicture(4, 4));
    inner->SetID(int16_t(pic));
    Scene.AssignDibToObject(inner, pic);
    inner->SetPosition(20, 20);
    box->AddObject(inner);
    box->UpdateLocalRect();
    ASSERT_EQ(inner->FGroup, box);

    inner->SetLinkObject(QStringLiteral("box"));
    EXPECT_EQ(inner->LinkedObject(), nullptr) << "its own group";

    auto* outer = PlaceProbe<TXQObjDistortX>(4, 4, 300, 300, TLinePoint{}, 2);
    outer->SetObjName(QStringLiteral("outer"));
    outer->SetLinkObject(QStringLiteral("box"));
    EXPECT_EQ(outer->LinkedObject(), box);
    inner->SetLinkObject(QStringLiteral("outer"));
    EXPECT_EQ(inner->LinkedObject(), outer) << "outer leads to a group, not to a distortion";
    // outer draws box, box draws inner, inner draws outer, which is busy drawing: no deeper. Without
    // that cut this render never returns.
    Render();
    EXPECT_EQ(outer->LinkedObject(), box);
}

TEST_F(DistortionTest, NewFromCopiesSettingsTableAndLink)
{
    Place<TXQObjDraw>(Picture(MakeProbePicture(6, 5)), QStringLiteral("source"), 300, 200);
    auto* obj = PlaceProbe<TXQObjDistortY>(4, 4, 10, 20, Table({1, 2, 3, 4}), 4);
    obj->SetLineIncreament(2);
    obj->SetDx(3);
    obj->SetRegion(QRectF(1, 2, 3, 4));
    obj->SetAngle(30);
    obj->SetSkew(true);
    obj->SetSkewDistance(10);
    obj->SetLinkObject(QStringLiteral("source"));
    Play();
    Step();
    auto* copy = dynamic_cast<TXQObjDistortY*>(Scene.NewFrom(obj));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Phase(), obj->Phase());
    EXPECT_EQ(copy->TheLine(), obj->TheLine());
    EXPECT_EQ(copy->MaxAmplify(), 4);
    EXPECT_EQ(copy->LineIncreament(), 2);
    EXPECT_EQ(copy->Region(), obj->Region());
    EXPECT_FLOAT_EQ(copy->Angle(), 30);
    EXPECT_FLOAT_EQ(copy->SkewDistance(), 10);
    EXPECT_EQ(copy->LinkedObject(), obj->LinkedObject());
    EXPECT_EQ(copy->SkewOrientation(), 0);
}

TEST_F(DistortionTest, HitTestsFollowTheTurnButNotTheWave)
{
    auto* obj = PlaceProbe<TXQObjDistortX>(20, 10, 100, 100, Table({0, 50}), 2);
    Play();
    Render();
    EXPECT_TRUE(obj->PtInObject(101, 101));
    EXPECT_FALSE(obj->PtInObject(101, 125)) << "a shifted column does not count";
    EXPECT_TRUE(obj->IsSolidAt(19, 9));
    EXPECT_FALSE(obj->IsSolidAt(20, 9));
    obj->SetAngle(90);
    // Turned about the middle (110, 105): the 20 x 10 box stands 10 wide and 20 tall.
    EXPECT_TRUE(obj->PtInObject(110, 96));
    EXPECT_FALSE(obj->PtInObject(101, 101));
    EXPECT_NEAR(obj->LocalRect().width(), 10, 1e-3);
}

// A linked group whose child's draw macro links the distortion anew or lets the link go, while
// the distortion draws the group into its own picture: the picture the draw goes on with is the
// one it began with, and the next frame draws from the new link.
TEST_F(DistortionTest, AChildsDrawMacroThatRelinksTheDistortionWhileItDrawsTheGroup)
{
    for (const char* relink : {"wave.LinkWith := 'other'", "wave.LinkWith := ''"}) {
        SCOPED_TRACE(relink);
        Reset();
        auto* group = new TXQObjGroup;
        group->SetObjName(QStringLiteral("box"));
        group->SetParent(&Scene);
        Scene.AddObject(group);
        group->SetPosition(300, 200);
        auto* child = new TXQObjDraw;
        child->SetObjName(QStringLiteral("inside"));
        child->SetParent(&Scene);
        group->AddObject(child);
        const int pic = Picture(MakeProbePicture(6, 5));
        child->SetID(int16_t(pic));
        Scene.AssignDibToObject(child, pic);
        child->SetPosition(300, 200);
        child->SetSize(6, 5);
        child->UpdateLocalRect();
        group->SetSize(6, 5);
        group->UpdateLocalRect();
        auto* other = Place<TXQObjDraw>(Picture(MakeProbePicture(4, 4)), QStringLiteral("other"), 400, 300);
        other->SetSize(4, 4);
        other->UpdateLocalRect();
        auto* obj = PlaceProbe<TXQObjDistortX>(3, 3, 50, 60, Table({0, 0}), 1);
        obj->SetLinkObject(QStringLiteral("box"));
        ASSERT_EQ(obj->LinkedObject(), group);
        child->macroOnDraw = ParseMacroText(QString::fromUtf8(relink).replace(u'\'', u'"'));
        Play();
        for (int frame = 0; frame < 4; ++frame) {
            Step();
            Render();
        }
        if (QByteArray(relink).contains("other")) {
            EXPECT_EQ(obj->LinkedObject(), other);
            EXPECT_EQ(obj->Width(), 4) << "drawn from the new link";
        } else {
            EXPECT_EQ(obj->LinkedObject(), nullptr);
        }
    }
}

} // namespace
} // namespace pimoli::test
