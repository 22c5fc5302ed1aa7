// Editable path point lists with their path-string form, and the angle, distance and exit-point
// routines shared by formulas and motion code.
#pragma once

#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

namespace pimoli {

// A point of single-precision coordinates, as path points keep them.
struct TPointSingle {
    float X = 0;
    float Y = 0;
    QPointF ToPointF() const { return QPointF(X, Y); }
    friend bool operator==(const TPointSingle&, const TPointSingle&) = default;
};

enum class TPathPointKind : uint32_t { MoveTo = 0, LineTo = 1, CurveTo = 2, Close = 3 };

#pragma pack(push, 1)
// One editable path point: the point reached and, for a cubic curve, its two control points
// (zero for the other kinds).
struct TPathPointEx {
    TPathPointKind Kind = TPathPointKind::MoveTo;
    TPointSingle Point;
    TPointSingle CtrPoint1;
    TPointSingle CtrPoint2;

    TPathPointEx() = default;
    TPathPointEx(TPathPointKind AKind, TPointSingle APoint) : Kind(AKind), Point(APoint) {}
    TPathPointEx(TPointSingle ACtr1, TPointSingle ACtr2, TPointSingle APoint)
        : Kind(TPathPointKind::CurveTo), Point(APoint), CtrPoint1(ACtr1), CtrPoint2(ACtr2)
    {
    }
    friend bool operator==(const TPathPointEx&, const TPathPointEx&) = default;
};
#pragma pack(pop)
static_assert(sizeof(TPathPointEx) == 28);

// Parses a path string ("M x,y", "L", "C", "Z" and the other SVG path commands: H, V, S, Q, T, A
// and their relative lower-case forms) into path points. Relative, horizontal, vertical, smooth,
// quadratic and arc commands become absolute moves, lines and cubic curves. Parsing stops at the
// first character that is neither a command nor part of a number, keeping what was read before.
std::vector<TPathPointEx> ParsePathString(const QString& Text);

// The platform path of a point list, and of a path string (a close point closes its subpath).
QPainterPath PointsToPath(const std::vector<TPathPointEx>& Points);
QPainterPath PathFromString(const QString& Text);

// Editable list of path points over the platform path.
class TPathDataEx {
public:
    TPathDataEx() = default;

    int Count() const { return int(FPathData.size()); }
    // Index is 0-based; an index outside the list is a caller error and gives an all-zero point.
    TPathPointEx GetPoints(int Index) const;

    // Replaces the list by the elements of a platform path: a cubic curve becomes one curve point.
    // The platform path keeps no close elements, so none come from it; a path that must keep its
    // close points goes through the path string (SetData).
    void PathFrom(const QPainterPath& APath);
    QPainterPath ToPath() const { return PointsToPath(FPathData); }

    QString GetData() const;
    void SetData(const QString& Value);
    QString Data() const { return GetData(); }

    void MovePointTo(int AIndex, QPointF Pt);
    void MoveRelPointTo(int AIndex, float Dx, float Dy);
    void Delete(int AIndex);
    void AddLinePoint(QPointF Pt);
    void InsertLinePoint(int AIndex, QPointF Pt);

private:
    bool InRange(int AIndex) const { return AIndex >= 0 && AIndex < Count(); }

    std::vector<TPathPointEx> FPathData;
};

// Direction from point 1 to point 2 in degrees clockwise from straight up (y grows downward).
double PointAngle(float X1, float Y1, float X2, float Y2);
float PointDistance(float X1, float Y1, float X2, float Y2);
// Where a ray from (X, Y) in direction Angle leaves R. R's right and bottom edges, x() + width()
// and y() + height(), lie outside it.
QPoint AngleExitPoint(double Angle, int X, int Y, const QRect& R);

// The Single-widened number text of path strings: general format, at most 15 significant digits,
// "." as decimal point.
QString PathNumberToText(float Value);

} // namespace pimoli
