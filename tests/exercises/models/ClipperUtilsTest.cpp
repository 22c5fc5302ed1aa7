// Union outlines of rectangles: the path's shape probed point by point, and what reaches pixels.
#include "exercises/models/ClipperUtils.h"
#include "exercises/models/WaveItems.h"
#include "ExModelsTestUtil.h"

#include <gtest/gtest.h>
#include <cmath>
#include <tuple>

using namespace pimoli;
using namespace pimoli::test;

namespace {

using TType = TClipperPath::TPathClipType;

QPainterPath Built(std::initializer_list<QRectF> Rects, TType Type = TType::pctUnion, double Offset = 0)
{
    TClipperPath c;
    for (const QRectF& r : Rects) c.AddRectangle(r);
    QPainterPath path;
    EXPECT_TRUE(c.BuildPath(Type, Offset, path));
    return path;
}

// Closed subpaths of a path (each starts with a move).
int Outlines(const QPainterPath& P)
{
    int n = 0;
    for (int i = 0; i < P.elementCount(); ++i) n += P.elementAt(i).isMoveTo();
    return n;
}

QRectF R(double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)); }

} // namespace

TEST(ClipperPathTest, CornersGoToWholeNumbersHalvesToEven)
{
    const QPainterPath p = Built({R(10.4, 10.6, 20.5, 31.5)});
    EXPECT_EQ(p.boundingRect(), R(10, 11, 20, 32));
    EXPECT_EQ(Outlines(p), 1);
    EXPECT_EQ(p.elementCount(), 5); // four corners and the closing line
    const QPainterPath q = Built({R(1.5, 2.5, 3.5, 4.5)});
    EXPECT_EQ(q.boundingRect(), R(2, 2, 4, 4));
}

TEST(ClipperPathTest, OperationsShapeTheRectangles)
{
    // Every rectangle is a subject and there are no clip paths, so intersecting with nothing
    // leaves nothing, and the other operations leave the subjects' union. Two overlapping squares:
    // A = 0..20, B = 10..30 on both axes.
    const struct {
        TType type;
        int outlines;
    } cases[] = {{TType::pctUnion, 1}, {TType::pctXor, 1}, {TType::pctDifference, 1}, {TType::pctIntersection, 0}};
    for (const auto& c : cases) {
        const QPainterPath p = Built({R(0, 0, 20, 20), R(10, 10, 30, 30)}, c.type);
        EXPECT_EQ(Outlines(p), c.outlines) << int(c.type);
        EXPECT_EQ(p.isEmpty(), c.outlines == 0) << int(c.type);
        const bool filled = c.outlines > 0;
        for (const QPointF in : {QPointF(5, 5), QPointF(15, 15), QPointF(25, 25)})
            EXPECT_EQ(p.contains(in), filled) << int(c.type) << " " << in.x();
        EXPECT_FALSE(p.contains(QPointF(25, 5))) << int(c.type);
        EXPECT_FALSE(p.contains(QPointF(5, 25))) << int(c.type);
    }
}

TEST(ClipperPathTest, UnionOutlineFollowsTheMergedShape)
{
    // An L of two touching rectangles and a separate square: two outlines, the L with six corners.
    const QPainterPath p = Built({R(0, 0, 40, 10), R(0, 10, 10, 40), R(60, 0, 70, 10)});
    EXPECT_EQ(Outlines(p), 2);
    const struct {
        QPointF at;
        bool inside;
    } probes[] = {
        {{5, 5}, true},   {{35, 5}, true}, {{5, 35}, true}, {{9, 11}, true}, // across the seam
        {{20, 20}, false}, {{50, 5}, false}, {{65, 5}, true}, {{65, 15}, false},
    };
    for (const auto& pr : probes) EXPECT_EQ(p.contains(pr.at), pr.inside) << pr.at.x() << "," << pr.at.y();
    QPolygonF lCorners;
    for (const QPolygonF& poly : p.toSubpathPolygons())
        if (poly.boundingRect().left() == 0) lCorners = poly;
    lCorners.removeLast(); // the closing point repeats the first
    EXPECT_EQ(lCorners.size(), 6);
    for (const QPointF c : {QPointF(0, 0), QPointF(40, 0), QPointF(40, 10), QPointF(10, 10), QPointF(10, 40), QPointF(0, 40)})
        EXPECT_TRUE(lCorners.contains(c)) << c.x() << "," << c.y();
    // A hole stays a hole: a ring of four bars.
    const QPainterPath ring = Built({R(0, 0, 30, 10), R(0, 20, 30, 30), R(0, 0, 10, 30), R(20, 0, 30, 30)});
    EXPECT_TRUE(ring.contains(QPointF(5, 15)));
    EXPECT_FALSE(ring.contains(QPointF(15, 15)));
}

TEST(ClipperPathTest, OffsetMovesEveryPointUpAndLeft)
{
    const QPainterPath p = Built({R(10, 10, 20, 20)}, TType::pctUnion, 2);
    EXPECT_EQ(p.boundingRect(), R(8, 8, 18, 18));
}

TEST(ClipperPathTest, StrokeSitsHalfAPenUpLeftAndFillSitsOnTheCorners)
{
    const QRgb blue = 0xFF0000FF, red = 0xFFFF0000;
    QImage img = Canvas(60, 60);
    {
        QPainter p(&img);
        p.setPen(QPen(QColor(red), 4));
        TClipperPath c;
        c.AddRectangle(R(20, 20, 40, 40));
        const QPen pen(QColor(blue), 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        c.DrawPath(p, TType::pctUnion, 1, &pen);
    }
    // The 4-wide stroke is centred on 18 and 38: it covers 16..20 and 36..40, not 41.
    EXPECT_TRUE(PixelIs(img, 17, 30, blue));
    EXPECT_TRUE(PixelIs(img, 28, 19, blue));
    EXPECT_TRUE(PixelIs(img, 38, 30, blue));
    EXPECT_TRUE(PixelIs(img, 30, 21, 0));
    EXPECT_TRUE(PixelIs(img, 41, 30, 0));
    EXPECT_TRUE(PixelIs(img, 30, 30, 0)); // an outline, not a fill

    QImage filled = Canvas(60, 60);
    {
        QPainter p(&filled);
        p.setBrush(QColor(red));
        TClipperPath c;
        c.AddRectangle(R(20, 20, 40, 40));
        c.AddRectangle(R(30, 30, 50, 50));
        c.FillPath(p, TType::pctUnion, 0.5f); // the painter's brush at half opacity
    }
    const auto half = [&](int x, int y) { return std::abs(qAlpha(filled.pixel(x, y)) - 128) <= 1; };
    EXPECT_TRUE(half(20, 20));
    EXPECT_TRUE(half(39, 39)); // the overlap is filled once
    EXPECT_TRUE(half(49, 49));
    EXPECT_EQ(qAlpha(filled.pixel(19, 20)), 0);
    EXPECT_EQ(qAlpha(filled.pixel(45, 25)), 0);
    EXPECT_EQ(qAlpha(filled.pixel(50, 50)), 0);
}

TEST(ClipperPathTest, NothingAddedOrDegenerateDrawsNothing)
{
    QImage img = Canvas(20, 20);
    {
        QPainter p(&img);
        p.setPen(QPen(Qt::black, 3));
        p.setBrush(Qt::black);
        TClipperPath none;
        none.DrawPath(p, TType::pctUnion, 1);
        none.FillPath(p, TType::pctUnion, 1);
        TClipperPath flat;
        flat.AddRectangle(R(2, 5, 18, 5.2)); // no height once rounded
        flat.AddRectangle(R(1e30, 5, 2e30, 9)); // held at the range's end, not overflowing: no width
        flat.AddRectangle(R(std::nan(""), 5, std::nan(""), 9));
        flat.DrawPath(p, TType::pctUnion, 1);
    }
    EXPECT_EQ(img, Canvas(20, 20));
}

TEST(ClipperPathTest, ASentenceHighlightsItsRegionsAsOneShape)
{
    // The read-along use: the sentence playing at a time carries a region key, and every region
    // with that key is outlined as one shape.
    TSentenceList sentences;
    for (auto [start, end, key] : {std::tuple{0u, 900u, "0:a"}, std::tuple{1000u, 1900u, "0:b"}}) {
        auto s = std::make_unique<TWaveSentence>();
        s->WaveStart = start;
        s->WaveEnd = end;
        s->Content = QString::fromLatin1(key);
        sentences.Add(std::move(s));
    }
    const std::pair<const char*, QRectF> regions[] = {
        {"0:a", R(0, 0, 20, 10)}, {"0:b", R(0, 20, 10, 30)}, {"0:b", R(5, 25, 30, 40)}, {"0:a", R(50, 0, 60, 10)}};
    const TWaveSentence* playing = sentences.ItemInTime(1500);
    ASSERT_NE(playing, nullptr);
    TClipperPath shape;
    for (const auto& [key, rect] : regions)
        if (playing->Content == QLatin1String(key)) shape.AddRectangle(rect);
    QPainterPath path;
    ASSERT_TRUE(shape.BuildPath(TType::pctUnion, 0, path));
    EXPECT_EQ(Outlines(path), 1);
    EXPECT_TRUE(path.contains(QPointF(7, 27)));
    EXPECT_FALSE(path.contains(QPointF(5, 5)));
}
