// Motion paths: point lists with their text forms and the line builders of walked paths.
#include "scene/PathObject.h"

#include "canvas/KQZGraphs.h"
#include "core/WorkLimits.h"
#include "scene/Types.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pimoli {

namespace {

// Trimming of path texts: codes 0 to 32 go at both ends.
QString TrimBlanks(const QString& Text)
{
    // For a text made of blanks alone the first loop runs i up to e, the second stops at once
    // because e is no longer above i, and the result is empty.
    qsizetype i = 0, e = Text.size();
    while (i < e && Text[i].unicode() <= 32) ++i;
    while (e > i && Text[e - 1].unicode() <= 32) --e;
    return Text.mid(i, e - i);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TPathItemList

TPathItem* TPathItemList::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count()) return nullptr;
    return FList[size_t(Index)].get();
}

void TPathItemList::SetPoint(int Index, int X, int Y)
{
    // An index outside the list is ignored, and the point's angle stays as it was.
    if (TPathItem* item = GetItem(Index)) {
        item->X = float(X);
        item->Y = float(Y);
    }
}

void TPathItemList::Add(std::unique_ptr<TPathItem> Item)
{
    // A null item is dropped here and refused in Insert, so ToText and CopyFrom can dereference
    // each entry unchecked.
    if (Item) FList.push_back(std::move(Item));
}

bool TPathItemList::Insert(int Index, std::unique_ptr<TPathItem>& Item)
{
    // Index equal to Count is refused too, so an empty list takes its first point through Add.
    // Item is moved from after this test, which leaves a refused one with the caller.
    if (!Item || Index < 0 || Index >= Count()) return false;
    FList.insert(FList.begin() + Index, std::move(Item));
    return true;
}

void TPathItemList::DeleteItem(int Index)
{
    if (Index < 0 || Index >= Count()) return;
    FList.erase(FList.begin() + Index);
}

void TPathItemList::DeleteFrom(int Index)
{
    // With five points, DeleteFrom(2) keeps points 0 and 1, and a negative Index keeps none. The
    // return below matters because resize would otherwise lengthen the list with null pointers.
    const int keep = std::max(Index, 0);
    if (keep >= Count()) return;
    FList.resize(size_t(keep));
}

std::unique_ptr<TPathItem> TPathItemList::ExtractItem(int Index)
{
    if (Index < 0 || Index >= Count()) return nullptr;
    // Ownership leaves the list first, so the erase destroys just an empty pointer and moves the
    // later points one place down.
    std::unique_ptr<TPathItem> item = std::move(FList[size_t(Index)]);
    FList.erase(FList.begin() + Index);
    return item;
}

void TPathItemList::CopyFrom(const TPathItemList* Source)
{
    // This must come before Clear, or copying a list onto itself would lose its points.
    if (Source == this) return;
    Clear();
    if (!Source) return;
    FList.reserve(Source->FList.size());
    for (const auto& p : Source->FList) FList.push_back(std::make_unique<TPathItem>(p->X, p->Y, p->Angle));
}

QString TPathItemList::ToText() const
{
    QString out;
    for (const auto& p : FList) {
        out += PropFloatToText(p->X);
        out += QLatin1Char(':');
        out += PropFloatToText(p->Y);
        out += QLatin1Char(':');
        out += PropFloatToText(p->Angle);
        out += QLatin1Char(',');
    }
    return out;
}

void TPathItemList::SetItemsFromText(const QString& AValue)
{
    Clear();
    QString text = AValue;
    // Commas and carriage returns become line feeds, so one split serves both separators. The
    // empty pieces this makes, from CR LF or from the comma that ToText puts after the last point,
    // are skipped in the loop.
    text.replace(QLatin1Char(','), QLatin1Char('\n'));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = TrimBlanks(raw);
        if (line.isEmpty()) continue;
        const qsizetype first = line.indexOf(QLatin1Char(':'));
        if (first < 0) continue;
        QString sx = TrimBlanks(line.left(first));
        // These defaults stand when there is just one colon: "10:20" gives X 10, Y 0 and angle 0,
        // as the text after a lone colon is not read.
        QString sy = QStringLiteral("0"), sa = QStringLiteral("0");
        const qsizetype second = line.indexOf(QLatin1Char(':'), first + 1);
        if (second >= 0) {
            sy = TrimBlanks(line.mid(first + 1, second - first - 1));
            sa = line.mid(second + 1);
        }
        Add(std::make_unique<TPathItem>(float(PropTextToFloat(sx, 0)), float(PropTextToFloat(sy, 0)),
                                        float(PropTextToFloat(sa, 0))));
    }
}

void TPathItemList::SetItemsFromOldBuffer(std::span<const TPathPoint> Path, int AMax)
{
    Clear();
    // AMax is the last index, not a count. With three points and AMax 10, last becomes 2; an empty
    // Path gives -1 and the loop does not run.
    const int last = std::min({AMax, PathPointsCapacity - 1, int(Path.size()) - 1});
    for (int i = 0; i <= last; ++i)
        Add(std::make_unique<TPathItem>(float(Path[size_t(i)].X), float(Path[size_t(i)].Y), 0.0f));
}

// ---------------------------------------------------------------------------------------------
// TXQPathObject

void TXQPathObject::Clear()
{
    FPath.clear();
    FTempPath.clear();
}

QPointF TXQPathObject::GetPoint(int n) const
{
    // MaxPoint is the number of points, so the last valid n is one less. CurrentPoint therefore
    // answers (0, 0) once a walk has moved the index past the end.
    if (n < 0 || n >= MaxPoint()) return QPointF(0, 0);
    return QPointF(FPath[size_t(n)].X, FPath[size_t(n)].Y);
}

float TXQPathObject::GetAngle(int n) const
{
    if (n < 0 || n >= MaxPoint()) return 0;
    return FPath[size_t(n)].Angle;
}

void TXQPathObject::AddPathPixel(int x, int y)
{
    // FCount counts the pixels offered, not those kept: with step 3, pixels 0, 3 and 6 stay.
    // CreateLinear keeps FStep at 1 or more, so the remainder never divides by zero.
    if (FCount % FStep == 0) FTempPath.emplace_back(float(x), float(y), 0.0f);
    ++FCount;
}

void TXQPathObject::HorizontalLine(int x1, int x2, int y)
{
    const int step = x2 >= x1 ? 1 : -1;
    // The end is tested after the pixel is added, so both ends are included and x1 equal to x2
    // gives one pixel.
    for (int x = x1;; x += step) {
        AddPathPixel(x, y);
        if (x == x2) break;
    }
}

void TXQPathObject::VerticalLine(int x, int y1, int y2)
{
    const int step = y2 >= y1 ? 1 : -1;
    for (int y = y1;; y += step) {
        AddPathPixel(x, y);
        if (y == y2) break;
    }
}

// dx and dy are pixel counts (difference + 1). A line against the major axis is generated from its
// far end, and FNeedReverse turns the kept pixels round afterwards.
void TXQPathObject::BresenhamLine(int x1, int y1, int x2, int y2)
{
    // The operands are widened before subtracting, because the distance between two far apart ints
    // does not fit an int.
    const int64_t dx = std::llabs(int64_t(x2) - x1) + 1;
    const int64_t dy = std::llabs(int64_t(y2) - y1) + 1;
    if (y1 == y2) {
        HorizontalLine(x1, x2, y1);
    } else if (x1 == x2) {
        VerticalLine(x1, y1, y2);
    } else if (dx >= dy) {
        int x, y, xend, ystep;
        // The walk needs x to rise, so a line running left starts at its second end and the sign
        // of ystep is turned with it.
        if (x1 > x2) {
            FNeedReverse = true;
            x = x2; y = y2; xend = x1;
            ystep = y2 > y1 ? -1 : 1;
        } else {
            x = x1; y = y1; xend = x2;
            ystep = y2 > y1 ? 1 : -1;
        }
        // The sign of e decides whether y moves along with x. From (0, 0) to (4, 3), dx is 5, dy
        // is 4 and e starts at 3, then goes 1, -1, 7, 5; the pixels are (0, 0), (1, 1), (2, 2),
        // (3, 2) and (4, 3).
        int64_t e = 2 * dy - dx;
        AddPathPixel(x, y);
        while (x < xend) {
            ++x;
            if (e < 0) {
                e += 2 * dy;
            } else {
                e += 2 * (dy - dx);
                y += ystep;
            }
            AddPathPixel(x, y);
        }
    } else {
        // The same walk with the axes exchanged: y moves at each pixel and e decides about x.
        int x, y, yend, xstep;
        if (y1 > y2) {
            FNeedReverse = true;
            x = x2; y = y2; yend = y1;
            xstep = x2 > x1 ? -1 : 1;
        } else {
            x = x1; y = y1; yend = y2;
            xstep = x2 > x1 ? 1 : -1;
        }
        int64_t e = 2 * dx - dy;
        AddPathPixel(x, y);
        while (y < yend) {
            ++y;
            if (e < 0) {
                e += 2 * dx;
            } else {
                e += 2 * (dx - dy);
                x += xstep;
            }
            AddPathPixel(x, y);
        }
    }
}

// The pixels a line walk keeps, computed at each kept pixel alone: the minor-axis offset of pixel k
// of the walk is floor((2k * minor + major) / (2 * major)), as the walk's error term gives. Lines
// longer than MaxPathItems pixels are sampled so that at most MaxPathItems items are kept.
void TXQPathObject::SampledLine(int x1, int y1, int x2, int y2, int AStep)
{
    // Pixel counts with the same + 1 as in BresenhamLine, so that the offsets computed below agree
    // with its walk.
    const int64_t dx = std::llabs(int64_t(x2) - x1) + 1, dy = std::llabs(int64_t(y2) - y1) + 1;
    const bool xMajor = dx >= dy;
    const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    int64_t sx = x1, sy = y1, majorStep, minorStep;
    bool reverse = false;
    if (y1 == y2 || x1 == x2) { // straight: from (x1, y1)
        majorStep = xMajor ? (x2 >= x1 ? 1 : -1) : (y2 >= y1 ? 1 : -1);
        minorStep = 0;
    } else {
        // Generated along the major axis increasing, from whichever end that starts at.
        reverse = xMajor ? x1 > x2 : y1 > y2;
        if (reverse) { sx = x2; sy = y2; }
        majorStep = 1;
        // Starting from the second end turns the minor direction round. From (10, 0) to (0, 3) the
        // start is (0, 3), reverse is true and y goes by -1.
        minorStep = xMajor ? ((y2 > y1) != reverse ? 1 : -1) : ((x2 > x1) != reverse ? 1 : -1);
    }
    // The last term is major / MaxPathItems rounded up, so a line two and a half times that limit
    // gets a step of at least 3.
    const int64_t step = std::max<int64_t>({int64_t(AStep), 1, (major + MaxPathItems - 1) / MaxPathItems});
    FTempPath.reserve(size_t((major + step - 1) / step));
    for (int64_t k = 0; k < major; k += step) {
        // With far apart ends, k and minor can each need about 32 bits, and twice their product
        // then overflows 64 bits. For k 3, minor 4 and major 5 this is 29 / 10, so 2.
        const int64_t off = int64_t((__int128(2) * k * minor + major) / (__int128(2) * major));
        const int64_t a = k * majorStep, b = off * minorStep;
        FTempPath.emplace_back(float(xMajor ? sx + a : sx + b), float(xMajor ? sy + b : sy + a), 0.0f);
    }
    FNeedReverse = reverse;
}

void TXQPathObject::CreateLinear(int x1, int y1, int x2, int y2, int AStep)
{
    Clear();
    EnableRotating = false;
    // The counter and the flag belong to one line: a count left from the line before would shift
    // which pixels are kept.
    FStep = std::max(AStep, 1);
    FCount = 0;
    FNeedReverse = false;
    // Up to the limit each pixel is walked, whatever the step; a longer line has just its kept
    // pixels computed.
    const int64_t pixels = std::max(std::llabs(int64_t(x2) - x1), std::llabs(int64_t(y2) - y1)) + 1;
    if (pixels <= MaxPathItems)
        BresenhamLine(x1, y1, x2, y2);
    else
        SampledLine(x1, y1, x2, y2, FStep);
    // Pixels are counted from the generated end, so a reversed line may begin short of (x1, y1).
    // From (5, 0) to (0, 4) with step 4, x 0 and 4 are kept and the path starts at x 4.
    if (FNeedReverse)
        FPath.assign(FTempPath.rbegin(), FTempPath.rend());
    else
        FPath = std::move(FTempPath);
    // A vector that was moved from has no specified content, so it is emptied explicitly.
    FTempPath.clear();
    SetAngle(float(PointAngle(float(x1), float(y1), float(x2), float(y2))));
}

void TXQPathObject::CreateSineLine(float x1, float y1, float x2, float y2, float AAmp, float AFreq, int AStep)
{
    Clear();
    const int n = RoundInt(PointDistance(x1, y1, x2, y2));
    // At most MaxPathItems items: a longer line is sampled with a larger step.
    const int64_t step = std::max<int64_t>({int64_t(AStep), 1, (int64_t(n) + MaxPathItems) / MaxPathItems});
    // Degrees to radians.
    const float theta = float(PointAngle(x1, y1, x2, y2) * 0.017453292519943295);
    const double c = std::cos(double(theta)), s = std::sin(double(theta));
    for (int64_t i = 0; i <= n; i += step) {
        // The line is first laid straight up, with lx to its right, and then turned by theta,
        // clockwise on screen since y grows downward. At 90 degrees and no offset, i 10 gives rx
        // 10 and ry 0.
        const double lx = AFreq != 0 ? double(AAmp) * std::sin(double(i) / double(AFreq)) : 0.0;
        const double ly = -double(i);
        const double rx = lx * c - ly * s;
        const double ry = lx * s + ly * c;
        FPath.emplace_back(float(x1 + rx), float(y1 + ry), 0.0f);
    }
    if (FPath.empty())
        FPath.emplace_back(x2, y2, 0.0f);
    else {
        // The last point is moved, not followed by another. A length of 10 with step 4 gives i 0,
        // 4 and 8, and the point for 8 goes to the end of the line.
        FPath.back().X = x2;
        FPath.back().Y = y2;
    }
}

void TXQPathObject::CreateFromPathMover(const TPathItemList* APath, QPointF FirstPos)
{
    Clear();
    if (!APath || APath->Count() == 0) return;
    const TPathItem* first = APath->GetItem(0);
    // A first point at (10, 20) and FirstPos (100, 50) shift the path by 90 and 30, so (15, 20)
    // becomes (105, 50).
    const double dx = FirstPos.x() - first->X, dy = FirstPos.y() - first->Y;
    FPath.reserve(size_t(APath->Count()));
    for (int i = 0; i < APath->Count(); ++i) {
        const TPathItem* p = APath->GetItem(i);
        FPath.emplace_back(float(p->X + dx), float(p->Y + dy), p->Angle);
    }
}

void TXQPathObject::CopyToPathMover(TPathItemList* APath) const
{
    if (!APath) return;
    for (const TPathItem& p : FPath) APath->Add(std::make_unique<TPathItem>(p.X, p.Y, p.Angle));
}

void TXQPathObject::SetAngle(float Value)
{
    for (TPathItem& p : FPath) p.Angle = Value;
}

} // namespace pimoli
