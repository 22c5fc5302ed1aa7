// Symbol glyphs: scale, fallback dot, database records, file changes, alignment, drawing, buffers.
#include "canvas/Symbols.h"
#include "canvas/KQZGraphs.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <tuple>

namespace pimoli {
namespace {

// Checks glyph objects, which find a numbered outline with its height and baseline in the symbol
// database and scale them to a font size. The lookups go through one database path that is set
// globally, not held by the fixture. Tests therefore write a small file into a temporary
// directory, point that path at it, build glyphs, and have the path reset afterwards. Expected
// values are the glyph units of the record times the scale, such as 0.08 at 12 points. The later
// tests turn paths into a byte block and decode it again, to pin its layout and the way closed
// subpaths are stored.
class SymbolsTest : public ::testing::Test {
protected:
    // Runs before FDir is destroyed, so the global path does not go on naming a file in a deleted
    // directory when later tests run.
    void TearDown() override { SetSymbolsFilePath(QString()); }

    QString Path(const QString& Name) const { return FDir.filePath(Name); }

    // Writes a database under Name and points the lookups at it.
    void UseDatabase(const QString& Name, const std::vector<TSymbolRecordData>& Records)
    {
        // A failed assertion leaves just this helper, not the calling test, and the lookup path
        // then stays as it was.
        ASSERT_TRUE(WriteSymbolDatabase(Path(Name), Records));
        SetSymbolsFilePath(Path(Name));
    }

    // The directory and the databases in it are removed when the fixture object of each test is
    // destroyed.
    QTemporaryDir FDir;
};

// Each record holds the outline, then the height and the baseline in glyph units. The metrics
// differ between records and from the dot's 245 and 201, so a mixed-up record shows in the
// numbers.
const std::vector<TSymbolRecordData> ThreeGlyphs = {
    {"M 0,0 L 100,0 L 100,50 L 0,50 Z", 240, 190},     // 1: a box
    {"", 230, 180},                                     // 2: empty outline
    {"M 20,30 L 60,30 L 60,90 Z", 250, 200},            // 3: a triangle
};

TEST_F(SymbolsTest, ScaleIsWholePixelEmOver200)
{
    // Points become pixels at 4/3 and are rounded before the division by 200: 12 points are 16
    // pixels, so 16 / 200 = 0.08. With 10.4 points, rounding gives 14 / 200 = 0.07 instead of
    // 0.0693.
    const struct { float Points; float Scale; } cases[] = {
        {12, 0.08f}, {9, 0.06f}, {24, 0.16f}, {0, 0},
        {1.875f, 0.01f},  // 2.5 px rounds to 2 (halves to even)
        {2.625f, 0.02f},  // 3.5 px rounds to 4
        {10.4f, 0.07f},   // 13.87 px rounds to 14
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(TSymbolObject::SymbolScale(c.Points), c.Scale) << c.Points;
}

TEST_F(SymbolsTest, MissingDatabaseGivesTheFallbackDot)
{
    // No test step creates this file, so the lookup meets a path inside an existing directory with
    // nothing there. The count is still 1, not 0.
    SetSymbolsFilePath(Path("none.oda"));
    EXPECT_EQ(TSymbolObject::GetSymbolCount(), 1);
    EXPECT_EQ(TSymbolObject::GetSymbolData(1), QString::fromLatin1(SymbolFallbackData));
    TSymbolObject dot(1, 12);
    const QRectF b = dot.BoundRect();
    EXPECT_NEAR(b.left(), 10.3515625 * 0.08, 1e-5);
    EXPECT_NEAR(b.right(), 81.73828125 * 0.08, 1e-5);
    EXPECT_NEAR(b.top(), 109.08203125 * 0.08, 1e-5);
    EXPECT_NEAR(b.bottom(), 180.46875 * 0.08, 1e-5);
    EXPECT_FLOAT_EQ(dot.Height(), 245 * 0.08f);
    EXPECT_FLOAT_EQ(dot.Baseline(), 201 * 0.08f);
    EXPECT_FLOAT_EQ(dot.Size(), 12);
    // Eight cubic segments from the right-hand point.
    const QPainterPath& p = dot.Path();
    ASSERT_GE(p.elementCount(), 25);
    EXPECT_NEAR(p.elementAt(0).x, 81.73828125 * 0.08, 1e-5);
    EXPECT_NEAR(p.elementAt(0).y, 144.7265625 * 0.08, 1e-5);
    int curves = 0;
    // Qt marks just the first control point of a cubic as CurveToElement and the two points after
    // it as data, so this counts segments and not points.
    for (int i = 0; i < p.elementCount(); ++i) curves += p.elementAt(i).type == QPainterPath::CurveToElement;
    EXPECT_EQ(curves, 8);
}

TEST_F(SymbolsTest, RecordsByGlyphNumber)
{
    UseDatabase("s.oda", ThreeGlyphs);
    EXPECT_EQ(TSymbolObject::GetSymbolCount(), 3);
    EXPECT_EQ(TSymbolObject::GetSymbolData(3), "M 20,30 L 60,30 L 60,90 Z");

    // At scale 0.08 the box of 100 by 50 units becomes 8 by 4 pixels. Height comes from the
    // record, 240 * 0.08 = 19.2, and not from the outline's 4.
    TSymbolObject box(1, 12);
    EXPECT_NEAR(box.BoundRect().left(), 0, 1e-6);
    EXPECT_NEAR(box.BoundRect().right(), 8, 1e-5);
    EXPECT_NEAR(box.BoundRect().bottom(), 4, 1e-5);
    EXPECT_FLOAT_EQ(box.Width(), 8);
    EXPECT_FLOAT_EQ(box.Height(), 240 * 0.08f);
    EXPECT_FLOAT_EQ(box.Baseline(), 190 * 0.08f);

    // A record with no outline is still a valid glyph: it keeps its own height, 230 * 0.06 = 13.8,
    // and does not turn into the dot.
    TSymbolObject empty(2, 9);
    EXPECT_TRUE(empty.Path().isEmpty());
    EXPECT_TRUE(empty.BoundRect().isEmpty());
    EXPECT_FLOAT_EQ(empty.Height(), 230 * 0.06f);

    // Numbers outside 1..count give the dot with its own metrics.
    for (int n : {0, -1, 4, 1000}) {
        // Glyph numbers start at 1, so 0 is already outside, and 4 is the first number past the
        // three records.
        TSymbolObject o(n, 12);
        EXPECT_NEAR(o.BoundRect().left(), 10.3515625 * 0.08, 1e-5) << n;
        EXPECT_NEAR(o.BoundRect().bottom(), 180.46875 * 0.08, 1e-5) << n;
        EXPECT_FLOAT_EQ(o.Height(), 245 * 0.08f) << n;
        EXPECT_FLOAT_EQ(o.Baseline(), 201 * 0.08f) << n;
        EXPECT_EQ(TSymbolObject::GetSymbolData(n), QString::fromLatin1(SymbolFallbackData)) << n;
    }
}

TEST_F(SymbolsTest, LongOutlineIsReadWhole)
{
    QByteArray text = "M 0,0";
    // The loop brings the text to 699 characters, enough to show a reader that cuts long records
    // short.
    for (int i = 1; i <= 100; ++i) text += " L " + QByteArray::number(i) + "," + QByteArray::number(i % 7);
    text += " Z";
    ASSERT_GT(text.size(), 600);
    UseDatabase("long.oda", {{text, 245, 201}});
    EXPECT_EQ(TSymbolObject::GetSymbolData(1), QString::fromLatin1(text));
    TSymbolObject o(1, 150); // scale 1
    EXPECT_NEAR(o.BoundRect().right(), 100, 1e-4);
    // One move and 100 lines make 101 elements. The bound is a minimum because closing the path
    // may add a line back to the start.
    EXPECT_GE(o.Path().elementCount(), 101);
}

TEST_F(SymbolsTest, ChangedOrMissingFileIsSeenByTheNextGlyph)
{
    UseDatabase("s.oda", ThreeGlyphs);
    // Reads a glyph before the swap, so that records kept from the first file would show up as
    // wrong values below.
    EXPECT_FLOAT_EQ(TSymbolObject(3, 12).Width(), 40 * 0.08f);

    // Replaced by another file: the next glyph reads the new records.
    ASSERT_TRUE(WriteSymbolDatabase(Path("new.oda"), {{"M 0,0 L 10,0 L 10,10 Z", 100, 80}}));
    // QFile::rename does not overwrite an existing file, so the old one has to go first. The path
    // stays the same, and the change can be noticed only from the file itself.
    ASSERT_TRUE(QFile::remove(Path("s.oda")));
    ASSERT_TRUE(QFile::rename(Path("new.oda"), Path("s.oda")));
    EXPECT_EQ(TSymbolObject::GetSymbolCount(), 1);
    EXPECT_FLOAT_EQ(TSymbolObject(1, 12).Width(), 10 * 0.08f);
    EXPECT_FLOAT_EQ(TSymbolObject(1, 12).Height(), 100 * 0.08f);
    // Glyph 3 existed in the replaced file but lies past the new count of 1.
    EXPECT_EQ(TSymbolObject::GetSymbolData(3), QString::fromLatin1(SymbolFallbackData));

    // Gone: the dot.
    ASSERT_TRUE(QFile::remove(Path("s.oda")));
    EXPECT_EQ(TSymbolObject::GetSymbolData(1), QString::fromLatin1(SymbolFallbackData));
    EXPECT_FLOAT_EQ(TSymbolObject(1, 12).Height(), 245 * 0.08f);

    // A file that is no database: count 1, the dot.
    QFile junk(Path("s.oda"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database at all");
    junk.close();
    EXPECT_EQ(TSymbolObject::GetSymbolCount(), 1);
    EXPECT_EQ(TSymbolObject::GetSymbolData(1), QString::fromLatin1(SymbolFallbackData));
}

TEST_F(SymbolsTest, AlignMovesPathAndBounds)
{
    UseDatabase("s.oda", ThreeGlyphs);
    // The triangle starts at (20, 30) and is 40 by 60 units. Aligning the top to zero also changes
    // the height from the record's 250 units to the 60 of the bounds; aligning the left edge alone
    // keeps 250.
    const struct { void (TSymbolObject::*Align)(); double Left, Top; bool HeightIsBounds; } cases[] = {
        {&TSymbolObject::AlignHorizonToZero, 0, 30 * 0.08, false},
        {&TSymbolObject::AlignVerticalToZero, 20 * 0.08, 0, true},
        {&TSymbolObject::AlignOriginToZero, 0, 0, true},
    };
    for (const auto& c : cases) {
        // A new glyph for each case, because aligning changes the object and the moves would add
        // up.
        TSymbolObject o(3, 12);
        (o.*c.Align)();
        EXPECT_NEAR(o.BoundRect().left(), c.Left, 1e-5);
        EXPECT_NEAR(o.BoundRect().top(), c.Top, 1e-5);
        // The bounds have to move together with the path, or layout and drawing would disagree.
        EXPECT_EQ(o.Path().boundingRect(), o.BoundRect());
        EXPECT_FLOAT_EQ(o.Width(), 40 * 0.08f);
        EXPECT_FLOAT_EQ(o.Height(), c.HeightIsBounds ? 60 * 0.08f : 250 * 0.08f);
    }
}

TEST_F(SymbolsTest, DrawFillsAtThePointAndRestoresThePainter)
{
    UseDatabase("s.oda", ThreeGlyphs);
    TSymbolObject box(1, 24); // 16 x 8 pixels
    QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.translate(2, 1);
    // With this opacity on the painter, a fully opaque pixel below proves that Draw's own opacity
    // replaces the painter's and is not multiplied by it.
    p.setOpacity(0.3);
    const QTransform before = p.transform();
    box.Draw(&p, QPointF(10, 10), 0xFF0000FFu, 1);
    EXPECT_EQ(p.transform(), before);
    EXPECT_DOUBLE_EQ(p.opacity(), 0.3);
    p.end();
    // The translation (2, 1) and the point (10, 10) add up, so the box covers x 12 to 28 and y 11
    // to 19. The pixel read here is (20, 15).
    EXPECT_EQ(img.pixel(12 + 8, 11 + 4), 0xFF0000FFu);   // inside, shifted by both
    EXPECT_EQ(qAlpha(img.pixel(12 + 17, 11 + 4)), 0);    // right of the box
    EXPECT_EQ(qAlpha(img.pixel(12 + 8, 11 + 9)), 0);     // below it
    EXPECT_EQ(qAlpha(img.pixel(11, 10)), 0);             // before the point

    QImage half(40, 30, QImage::Format_ARGB32_Premultiplied);
    half.fill(Qt::transparent);
    QPainter q(&half);
    box.Draw(&q, QPointF(0, 0), 0xFFFFFFFFu, 0.5f);
    q.end();
    // Half of 255 is 127.5, so either rounding is accepted.
    EXPECT_NEAR(qAlpha(half.pixel(8, 4)), 128, 1);
}

TEST_F(SymbolsTest, PathDataBufferLayout)
{
    QPainterPath path;
    path.moveTo(1.5, 2);
    path.lineTo(3, -4);
    path.cubicTo(5, 6, 7, 8, 9, 10);
    const std::vector<uint8_t> buf = TSymbolObject::GetPathDataBuffer(path);
    // A two-byte count is followed by 12 bytes for each point. The move, the line and the three
    // points of the cubic make 5 points, so 62 bytes.
    ASSERT_EQ(buf.size(), 12u * 5 + 2);
    // The count is stored low byte first; the shift binds tighter than the or.
    EXPECT_EQ(buf[0] | buf[1] << 8, 5);
    const struct { uint32_t Kind; float X, Y; } points[] = {
        {0, 1.5f, 2}, {1, 3, -4}, {2, 5, 6}, {2, 7, 8}, {2, 9, 10}};
    for (size_t i = 0; i < 5; ++i) {
        uint32_t kind;
        float x, y;
        // Records start at offset 2 and are not aligned for 4-byte values, hence the copy instead
        // of a pointer cast.
        std::memcpy(&kind, &buf[2 + 12 * i], 4);
        std::memcpy(&x, &buf[6 + 12 * i], 4);
        std::memcpy(&y, &buf[10 + 12 * i], 4);
        EXPECT_EQ(kind, points[i].Kind) << i;
        EXPECT_EQ(x, points[i].X) << i;
        EXPECT_EQ(y, points[i].Y) << i;
    }
    EXPECT_EQ(TSymbolObject::GetPathDataBuffer(QPainterPath()).size(), 2u);
}

// The kinds and points of a path data block.
std::vector<std::tuple<uint32_t, float, float>> BufferPoints(const std::vector<uint8_t>& buf)
{
    std::vector<std::tuple<uint32_t, float, float>> out;
    const size_t n = size_t(buf[0] | buf[1] << 8);
    // A non-fatal check, since gtest's fatal ones cannot be used in a function that returns a
    // value. The loop condition therefore keeps the reads inside the buffer if the count is too
    // large.
    EXPECT_EQ(buf.size(), 12 * n + 2);
    for (size_t i = 0; i < n && 14 + 12 * i <= buf.size(); ++i) {
        uint32_t kind;
        float x, y;
        std::memcpy(&kind, &buf[2 + 12 * i], 4);
        std::memcpy(&x, &buf[6 + 12 * i], 4);
        std::memcpy(&y, &buf[10 + 12 * i], 4);
        out.emplace_back(kind, x, y);
    }
    return out;
}

TEST_F(SymbolsTest, PathDataBufferClosesWhereThePathCloses)
{
    using P = std::tuple<uint32_t, float, float>;
    // Kind 3 is the close point. In the first case the line from (5, 6) back to (1, 2) is stored
    // as that point alone, with no extra line point before it.
    const struct { const char* Text; std::vector<P> Points; } cases[] = {
        // A closing line is the close point, at the subpath's start.
        {"M 1,2 L 5,2 L 5,6 Z", {{0, 1, 2}, {1, 5, 2}, {1, 5, 6}, {3, 1, 2}}},
        // A curve back to the start is followed by one; each subpath closes on its own start.
        {"M 0,0 C 4,0 4,4 0,0 Z M 10,10 L 12,10 Z",
         {{0, 0, 0}, {2, 4, 0}, {2, 4, 4}, {2, 0, 0}, {3, 0, 0}, {0, 10, 10}, {1, 12, 10}, {3, 10, 10}}},
        // An open subpath and one closed after it.
        {"M 0,0 L 3,0 M 5,5 L 6,5 L 6,6 Z", {{0, 0, 0}, {1, 3, 0}, {0, 5, 5}, {1, 6, 5}, {1, 6, 6}, {3, 5, 5}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BufferPoints(TSymbolObject::GetPathDataBuffer(PathFromString(QString::fromLatin1(c.Text)))),
                  c.Points)
            << c.Text;
    // The fallback dot: a move, eight curves of three points each and the close point.
    SetSymbolsFilePath(Path("none.oda"));
    // 150 points give scale 1, so the dot is stored in plain glyph units.
    const auto dot = BufferPoints(TSymbolObject::GetPathDataBuffer(SymbolPath(1, 150)));
    ASSERT_EQ(dot.size(), 26u);
    EXPECT_EQ(std::get<0>(dot.back()), 3u);
    EXPECT_EQ(std::get<1>(dot.back()), std::get<1>(dot.front()));
    EXPECT_EQ(std::get<2>(dot.back()), std::get<2>(dot.front()));
}

TEST_F(SymbolsTest, SymbolPathAndCreateGiveTheScaledGlyph)
{
    UseDatabase("s.oda", ThreeGlyphs);
    const QPainterPath p = SymbolPath(3, 9);
    const QRectF b = p.boundingRect();
    // 9 points are 12 pixels, so the scale is 0.06 and the left edge lies at 20 * 0.06 = 1.2.
    EXPECT_NEAR(b.left(), 20 * 0.06, 1e-5);
    EXPECT_NEAR(b.top(), 30 * 0.06, 1e-5);
    EXPECT_NEAR(b.width(), 40 * 0.06, 1e-5);
    EXPECT_NEAR(b.height(), 60 * 0.06, 1e-5);
    const auto o = CreateSymbolObject(3, 9);
    EXPECT_EQ(o->Path(), p);
    EXPECT_FLOAT_EQ(o->Size(), 9);
}

} // namespace
} // namespace pimoli
