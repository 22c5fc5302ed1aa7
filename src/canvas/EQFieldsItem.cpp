// Equation elements with child rows and own fields.
#include "canvas/EQFieldsItem.h"

#include "canvas/DibCanvas.h"
#include "canvas/Equation.h"
#include "canvas/KQZGraphs.h"

#include <algorithm>

namespace pimoli {

namespace {

// Carries child rows and own fields through the binary and text forms, and lays the rows out with
// a shortcut for repeated layouts. The field list from OwnFields points straight into the element,
// so one list drives reading, writing and the size count, and its order is the order of the data.
// A full Invalidate runs Measure, which places rows through LayOut and PlaceRow, and then records
// each row's position and font. When a row is laid out again in the same Measure, the shared
// counter MovingRows lets the elements below it shift by those records instead of measuring again.
uint32_t FieldBytes(const TEQOwnField& f) { return f.Kind == TEQOwnField::Int32 ? 4 : 1; }

// Serves both the stream and the buffer; the cast in each case must match the type that Value was
// made from.
template <class TIn> void ReadBinary(TIn& In, const std::vector<TEQOwnField>& Fields)
{
    for (const TEQOwnField& f : Fields) {
        switch (f.Kind) {
        case TEQOwnField::Int32: *static_cast<int32_t*>(f.Value) = In.Int32(); break;
        case TEQOwnField::Byte: *static_cast<uint8_t*>(f.Value) = In.Byte(); break;
        default: *static_cast<bool*>(f.Value) = In.Byte() != 0; break;
        }
    }
}

int32_t AsInt(const TEQOwnField& f)
{
    switch (f.Kind) {
    case TEQOwnField::Int32: return *static_cast<const int32_t*>(f.Value);
    case TEQOwnField::Byte: return *static_cast<const uint8_t*>(f.Value);
    default: return *static_cast<const bool*>(f.Value) ? 1 : 0;
    }
}

} // namespace

QPainterPath ReshapedGlyph(const QPainterPath& Moved, int Needed, const std::function<void(TPathDataEx&)>& Move)
{
    TPathDataEx pts;
    pts.PathFrom(Moved);
    // Needed is one more than the highest point index Move uses: a bracket moving points up to 8
    // asks for 9.
    if (pts.Count() < Needed) return Moved;
    Move(pts);
    return pts.ToPath(); // the points as the path string would give them back, without the text
}

void ShiftPointsTo(TPathDataEx& Points, int Ref, double Y, std::initializer_list<std::pair<int, int>> Ranges)
{
    if (Ref >= Points.Count()) return;
    // Taken once before anything moves, since Ref is usually among the moved points. With Y = 80
    // and Ref at 50, each listed point goes down by 30; an index listed twice would move twice.
    const float d = float(Y - Points.GetPoints(Ref).Point.Y);
    for (auto [first, last] : Ranges)
        for (int i = first; i <= last && i < Points.Count(); ++i) Points.MoveRelPointTo(i, 0, d);
}

uint32_t TEQFieldsItem::GetObjectSize() const
{
    uint32_t size = TEquationItem::GetObjectSize();
    // Fields left out of the text form count too, so an int32 and a byte add 5. The sum has to
    // agree with what Write and SaveObj put out.
    for (const TEQOwnField& f : OwnFieldsConst()) size += FieldBytes(f);
    return size;
}

void TEQFieldsItem::Read(TEQStreamIn& S)
{
    TEquationItem::Read(S);
    ReadChildren(S);
    ReadBinary(S, OwnFields());
    // Runs last because it derives state from the fields just stored, such as a fence's character
    // codes from its style.
    FieldsRead();
}

void TEQFieldsItem::Write(TEQStreamOut& S) const
{
    TEquationItem::Write(S);
    for (const TEQOwnField& f : OwnFieldsConst()) {
        if (f.Kind == TEQOwnField::Int32) S.Int32(AsInt(f));
        else S.Byte(uint8_t(AsInt(f)));
    }
}

void TEQFieldsItem::LoadObj(TEQBufferIn& B)
{
    TEquationItem::LoadObj(B);
    LoadChildren(B);
    ReadBinary(B, OwnFields());
    FieldsRead();
}

void TEQFieldsItem::SaveObj(TEQBufferOut& B)
{
    TEquationItem::SaveObj(B);
    for (const TEQOwnField& f : OwnFields()) {
        if (f.Kind == TEQOwnField::Int32) B.Put<int32_t>(AsInt(f));
        else B.Put<uint8_t>(uint8_t(AsInt(f)));
    }
}

void TEQFieldsItem::ExportObj(TEQTextOut& T) const
{
    TEquationItem::ExportObj(T);
    for (const TEQOwnField& f : OwnFieldsConst())
        if (f.InText) T.Int(AsInt(f));
}

void TEQFieldsItem::ImportObj(TEQTextIn& T)
{
    TEquationItem::ImportObj(T);
    ImportChildren(T);
    for (const TEQOwnField& f : OwnFields()) {
        if (!f.InText) continue;
        const int v = T.Int();
        switch (f.Kind) {
        case TEQOwnField::Int32: *static_cast<int32_t*>(f.Value) = v; break;
        case TEQOwnField::Byte: *static_cast<uint8_t*>(f.Value) = uint8_t(v); break;
        // The two flag kinds differ only for negative numbers: -1 is false here and true for
        // FlagNonZero.
        case TEQOwnField::FlagPositive: *static_cast<bool*>(f.Value) = v > 0; break;
        case TEQOwnField::FlagNonZero: *static_cast<bool*>(f.Value) = v != 0; break;
        }
    }
    FieldsRead();
}

TEquationItem* TEQFieldsItem::AddTo(int index, std::unique_ptr<TEquationItem> item)
{
    TEquation* row = GetItem(index);
    return row ? row->Add(std::move(item)) : nullptr;
}

void TEQFieldsItem::CreateRows(int n)
{
    CreateChildList(n);
    for (auto& row : FEQList) row->SetBasePoint(FBasePoint);
}

namespace {

// Above 0 while a row laid out moments before is laid out again at another base point.
int MovingRows = 0;

} // namespace

void TEQFieldsItem::Invalidate(TDibCanvas& ACanvas)
{
    // Moving is allowed only if the recorded layout still fits: same font size, same number of
    // rows, and geometry that follows the base point without rounding.
    if (MovingRows > 0 && FLaidOut && FLaidOutSize == FFontSize && MovesWithBasePoint() &&
        FRowLayouts.size() == FEQList.size()) {
        // Each row again at the canvas font it was laid out at (an empty row's box takes it), and
        // the canvas left as the full layout left it.
        const QPointF d = FBasePoint - FLaidOutAt;
        for (size_t i = 0; i < FEQList.size(); ++i) {
            TRowLayout& r = FRowLayouts[i];
            // The record moves along, so a further shift starts from here. A base point going from
            // x = 10 to 25 adds 15 to each row; rows that Measure left out get the new position
            // but no layout.
            r.Base += d;
            FEQList[i]->SetBasePoint(r.Base);
            if (r.LaidOut) {
                SetCanvasFontSize(ACanvas, r.CanvasFontSize);
                // MovingRows is still above 0 here, so nested elements can take the shortcut as
                // well.
                FEQList[i]->Invalidate(&ACanvas);
            }
        }
        FRect.translate(d);
        MoveOwnRects(d);
        FLaidOutAt = FBasePoint;
        SetCanvasFontSize(ACanvas, FEndFontSize);
        return;
    }
    // Emptied so that the first LayOut of each row in this Measure counts as a full one.
    FPlaced.clear();
    SetCanvasFontSize(ACanvas, FFontSize);
    Measure(ACanvas);
    FLaidOut = true;
    FLaidOutAt = FBasePoint;
    FLaidOutSize = FFontSize;
    FEndFontSize = float(ACanvas.Font().pointSizeF());
    FRowLayouts.clear();
    for (auto& row : FEQList) {
        TRowLayout r{row->BasePoint(), false, 0};
        const auto placed = std::find_if(FPlaced.begin(), FPlaced.end(),
                                         [&](const TPlacedRow& p) { return p.Row == row.get(); });
        // Rows Measure never laid out, such as an empty limit, keep LaidOut false.
        if (placed != FPlaced.end()) r = {row->BasePoint(), true, placed->CanvasFontSize};
        FRowLayouts.push_back(r);
    }
    FPlaced.clear();
}

void TEQFieldsItem::LayOut(TEquation* row, TDibCanvas& ACanvas)
{
    if (!row) return;
    const float font = float(ACanvas.Font().pointSizeF());
    const auto placed =
        std::find_if(FPlaced.begin(), FPlaced.end(), [&](const TPlacedRow& p) { return p.Row == row; });
    // Kept as a bool because push_back below may invalidate the iterator.
    const bool again = placed != FPlaced.end();
    if (again) {
        placed->CanvasFontSize = font;
        // A counter rather than a flag, as these calls nest when an inner element lays out its own
        // rows twice.
        ++MovingRows;
    } else {
        FPlaced.push_back({row, font});
    }
    row->Invalidate(&ACanvas);
    if (again) --MovingRows;
}

void TEQFieldsItem::PlaceRow(TEquation* row, TDibCanvas& ACanvas, QPointF at)
{
    if (!row) return;
    // Set before the layout, which starts from the base point.
    row->SetBasePoint(at);
    LayOut(row, ACanvas);
}

double TEQFieldsItem::LayOutSmallAtBase(TEquation* row, TDibCanvas& ACanvas)
{
    if (!row) return 0;
    // An element of size 12 gives a row of size 8.
    row->SetFontSize(FFontSize * 2 / 3);
    PlaceRow(row, ACanvas, FBasePoint);
    return row->Width();
}

void TEQFieldsItem::DrawRow(TEquation* row, TDibCanvas& ACanvas)
{
    if (row && row->Count() > 0) row->Draw(&ACanvas);
}

bool TEQFieldsItem::RowIsEmpty(int index) const
{
    const TEquation* row = GetItem(index);
    return !row || row->Count() == 0;
}

void TEQFieldsItem::PlaceRightLimits(TEquation* upper, TEquation* lower, bool Super, bool Sub, double x,
                                     TDibCanvas& ACanvas, bool UpperMinTop)
{
    QRectF& Rect = FRect;
    if (Super && upper && upper->Count() > 0) {
        upper->SetFontSize(FFontSize * 2 / 3);
        // This first layout only yields AboveHeight; the next call moves the row to its place.
        // With the top at 100 and AboveHeight 12, the base point lands at y = 106.
        LayOut(upper, ACanvas);
        PlaceRow(upper, ACanvas, QPointF(x, Rect.top() + upper->AboveHeight() / 2));
        Rect.setTop(UpperMinTop ? std::min(Rect.top(), upper->Region().top()) : upper->Region().top());
        Rect.setRight(upper->Region().right());
    }
    if (Sub && lower && lower->Count() > 0) {
        lower->SetFontSize(FFontSize * 2 / 3);
        LayOut(lower, ACanvas);
        PlaceRow(lower, ACanvas, QPointF(x, Rect.bottom() + lower->AboveHeight() / 2));
        Rect.setBottom(std::max(Rect.bottom(), lower->Region().bottom()));
        // The wider limit decides: if the upper one ends at 60 and the lower at 52, the right side
        // stays at 60.
        Rect.setRight(std::max(Rect.right(), lower->Region().right()));
    }
}

} // namespace pimoli
