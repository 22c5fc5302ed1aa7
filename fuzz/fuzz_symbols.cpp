// Symbol outlines: the bytes as the 8-bit path text of a glyph record, parsed, reshaped point by
// point as the stretched glyph paths and the equation painters do, and written back.
#include "FuzzCommon.h"

#include "canvas/EQCommons.h"
#include "canvas/KQZGraphs.h"
#include "canvas/Symbols.h"

#include <QTransform>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    QByteArray bytes = fuzz::Bytes(Data, Size);
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) bytes.truncate(nul);
    const QPainterPath glyph = QTransform::fromScale(0.08, 0.08).map(PathFromString(QString::fromLatin1(bytes)));
    const QRectF bounds = glyph.boundingRect();
    TPathDataEx points;
    points.PathFrom(glyph.translated(-bounds.left(), -bounds.top()));
    // The point ranges the painters move, whether or not the outline has them.
    ShiftPoints(points, 1, 2, 40, 0);
    ShiftPoints(points, 3, 13, 0, -25);
    ShiftPoints(points, 19, 27, 30, 0);
    points.MovePointTo(24, QPointF(points.GetPoints(5).Point.X + 1, 0));
    const QPainterPath rebuilt = PathFromString(points.GetData());
    (void)TSymbolObject::GetPathDataBuffer(rebuilt);
    (void)rebuilt.boundingRect();
    return 0;
}
