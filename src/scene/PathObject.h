// Motion paths (module Talvo.Paths): the editable point list of path movers and the path an
// object walks one point per frame, built as a Bresenham line, a sine line or a shifted copy.
#pragma once

#include "core/GeneralTypes.h"
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace pimoli {

// One path point. Angle is a screen direction in degrees, clockwise from straight up (0 up,
// 90 right, 180 down, 270 left).
class TPathItem : public TObject {
public:
    TPathItem(float AX, float AY, float AAngle) : X(AX), Y(AY), Angle(AAngle) {}
    QRectF BoundRectSize(float aSize) const
    {
        return QRectF(QPointF(X - aSize, Y - aSize), QPointF(X + aSize, Y + aSize));
    }

    float X;
    float Y;
    float Angle;
};

// The older stored form of a path: 1,025 points of two signed 32-bit integers, X then Y.
#pragma pack(push, 1)
struct TPathPoint {
    int32_t X;
    int32_t Y;
};
#pragma pack(pop)
static_assert(sizeof(TPathPoint) == 8);
inline constexpr int PathPointsCapacity = 1025;

// An owning list of path points in path order. Text form: for every point X ":" Y ":" Angle ","
// with two fixed decimals and "." (10.00:20.00:90.00,12.50:20.00:90.00,); empty list, empty text.
class TPathItemList : public TObject {
public:
    TPathItemList() = default;
    TPathItemList(const TPathItemList&) = delete;
    TPathItemList& operator=(const TPathItemList&) = delete;

    int Count() const { return int(FList.size()); }
    TPathItem* GetItem(int Index) const; // none outside the list
    void SetPoint(int Index, int X, int Y);
    void Add(std::unique_ptr<TPathItem> Item);
    // Inserts before point Index when 0 <= Index < Count and then takes Item; otherwise Item stays
    // the caller's and the result is false.
    bool Insert(int Index, std::unique_ptr<TPathItem>& Item);
    void DeleteItem(int Index);
    void DeleteFrom(int Index); // frees points from the end down to max(Index, 0) points
    std::unique_ptr<TPathItem> ExtractItem(int Index);
    void Clear() { FList.clear(); }
    void CopyFrom(const TPathItemList* Source);

    QString ToText() const;
    // Clears, then reads the text form: lines between commas, X before the first ":", Y and Angle
    // only when a second ":" follows; a line without ":" is skipped; numbers that do not read are 0.
    void SetItemsFromText(const QString& AValue);
    // Clears, then reads points 0 .. AMax (AMax lowered to 1024 and to the points Path holds),
    // angle 0 each; a negative AMax reads none.
    void SetItemsFromOldBuffer(std::span<const TPathPoint> Path, int AMax);

private:
    std::vector<std::unique_ptr<TPathItem>> FList;
};

// What an object that owns an editable path (the path mover) shows of it to objects that take a
// copy of its path (TXQObjBase::PathFrom).
class IPathItemsSource {
public:
    virtual ~IPathItemsSource() = default;
    virtual const TPathItemList* PathItems() const = 0;
};

// The path of a moving object: points with an angle each and the current index. No builder
// touches Index; a walk sets it to 0 itself.
class TXQPathObject : public TObject {
public:
    TXQPathObject() = default;
    TXQPathObject(const TXQPathObject&) = delete;
    TXQPathObject& operator=(const TXQPathObject&) = delete;

    int Index() const { return FIndex; }
    void SetIndex(int Value) { FIndex = Value; }
    int MaxPoint() const { return int(FPath.size()); }
    QPointF CurrentPoint() const { return GetPoint(FIndex); }
    float CurrentAngle() const { return GetAngle(FIndex); }

    void Clear(); // every point goes; Index, EnableRotating and the step stay
    QPointF GetPoint(int n) const; // (0, 0) outside the path
    float GetAngle(int n) const;   // 0 outside the path

    // Every AStep-th pixel of the Bresenham line from (x1, y1) to (x2, y2), counted from the end
    // where the line is generated, in order from (x1, y1); every point carries the line's angle.
    // A step below 1 counts as 1.
    void CreateLinear(int x1, int y1, int x2, int y2, int AStep);
    // Points every AStep units along the line, offset sideways by AAmp * sin(i / AFreq) (to the
    // right of the direction of travel for a positive AAmp), the last point moved onto (x2, y2);
    // angles 0. A step below 1 counts as 1; AFreq 0 gives no offset.
    void CreateSineLine(float x1, float y1, float x2, float y2, float AAmp, float AFreq, int AStep);
    // A copy of APath moved so that its first point lies on FirstPos, angles kept; none or an
    // empty list leaves the path empty.
    void CreateFromPathMover(const TPathItemList* APath, QPointF FirstPos);
    void CopyToPathMover(TPathItemList* APath) const; // appends; APath is not cleared
    void SetAngle(float Value);

    bool EnableRotating = false;

private:
    void BresenhamLine(int x1, int y1, int x2, int y2);
    void SampledLine(int x1, int y1, int x2, int y2, int AStep);
    void HorizontalLine(int x1, int x2, int y);
    void VerticalLine(int x, int y1, int y2);
    void AddPathPixel(int x, int y);

    int FIndex = 0;
    std::vector<TPathItem> FPath;
    std::vector<TPathItem> FTempPath; // the pixels kept while a line is built
    int FStep = 1;
    int FCount = 0;
    bool FNeedReverse = false;
};

} // namespace pimoli
