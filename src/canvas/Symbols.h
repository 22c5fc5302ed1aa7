// Symbol glyphs: vector outlines of the symbol database "Symbols.oda", scaled to a point size.
#pragma once

#include "core/GeneralTypes.h"
#include <QByteArray>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace pimoli {

// The symbol database: one record per glyph, record number = glyph number (1-based).
//   field      type   meaning
//   "Data"     memo   outline as 8-bit path text ("M x,y L x,y C x1,y1 x2,y2 x,y Z"), in glyph
//                     units: 200 per em, y down, the em's top at y = 0
//   "Height"   real   line height, glyph units
//   "Baseline" real   distance of the baseline from the em's top, glyph units
//
// Glyph lookups look at the file every time (a file that goes missing or is replaced is seen by
// the next glyph), but its records are read once per file identity (name, device, inode, size,
// modification time) and kept, with each glyph's parsed outline, until the identity changes.

// "Symbols.oda" in the folder of the executable, or the file set by SetSymbolsFilePath. The
// build writes it (tools/SymbolMaker.cpp) beside the program and beside the canvas tests.
QString SymbolsFilePath();
// Points every glyph lookup at AFile (tests, tools, benchmarks); an empty name restores the file
// beside the executable.
void SetSymbolsFilePath(const QString& AFile);

// The outline used when the database or the record is missing: a round dot.
extern const char* const SymbolFallbackData;
inline constexpr float SymbolFallbackHeight = 245;
inline constexpr float SymbolFallbackBaseline = 201;

class TSymbolObject {
public:
    // Glyph Index at pointSize: the path and the metrics in pixels.
    TSymbolObject(int Index, float pointSize);

    const QPainterPath& Path() const { return FPath; }
    float Size() const { return FSize; }
    float Height() const { return FHeight; }
    float Baseline() const { return FBaseline; }
    const QRectF& BoundRect() const { return FBoundRect; }
    float Width() const { return float(FBoundRect.width()); }

    // Move the path (and its bounds) so that the bounds start at x = 0, at y = 0, or both; a
    // vertical move also makes the bounds' height the line height.
    void AlignHorizonToZero();
    void AlignVerticalToZero();
    void AlignOriginToZero();

    // Fills the path in AColor ($AARRGGBB) at Opacity (0..1), shifted by Pt; the painter's
    // transform and opacity are left as they were.
    void Draw(QPainter* Canvas, QPointF Pt, TAlphaColor AColor, float Opacity) const;

    // Pixels per glyph unit at a point size: the em's whole-pixel height over 200 units.
    static float SymbolScale(float pointSize);
    // The path text of glyph Index, or the fallback dot's text.
    static QString GetSymbolData(int Index);
    // Records in the database; 1 when it is missing or cannot be opened.
    static int GetSymbolCount();
    // A path's points as a block: u16 count (low 16 bits), then per point u32 kind (0 move,
    // 1 line, 2 curve: each of a cubic's three points, 3 close), Single x, Single y. Size
    // 12 * count + 2. A subpath that ends at its start closes there: a closing line is written
    // as the close point, a closing curve is followed by one.
    static std::vector<uint8_t> GetPathDataBuffer(const QPainterPath& APath);

private:
    void MoveBy(qreal Dx, qreal Dy);

    QPainterPath FPath;
    float FSize = 0;
    float FHeight = 0;
    float FBaseline = 0;
    QRectF FBoundRect;
};

std::unique_ptr<TSymbolObject> CreateSymbolObject(int Index, float pointSize);
// A copy of glyph Index's path at pointSize.
QPainterPath SymbolPath(int Index, float pointSize);

// One record of a symbol database to write.
struct TSymbolRecordData {
    QByteArray Data; // 8-bit path text, glyph units
    double Height = SymbolFallbackHeight;
    double Baseline = SymbolFallbackBaseline;
};
// Writes Records as an archived symbol database AFile (record i + 1 = Records[i]); false when
// the file could not be written.
bool WriteSymbolDatabase(const QString& AFile, const std::vector<TSymbolRecordData>& Records);

} // namespace pimoli
