// Equation elements with child rows and a few own fields after them: one description of the
// fields serves the stream, buffer and text forms and the size count.
#pragma once

#include "canvas/EquationItem.h"
#include <QPainterPath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace pimoli {

class TEquation;
class TPathDataEx;

// Glyph reshaping of the signs and delimiters, device pixels. ReshapedGlyph opens Moved as
// editable points and lets Move reshape them; a glyph with fewer than Needed points (the fallback
// dot of a missing database, a glyph of another shape) is given back unstretched.
QPainterPath ReshapedGlyph(const QPainterPath& Moved, int Needed, const std::function<void(TPathDataEx&)>& Move);
// Shifts the points of Ranges (first, last; inclusive) vertically, curve control points along,
// so that point Ref lands on Y.
void ShiftPointsTo(TPathDataEx& Points, int Ref, double Y, std::initializer_list<std::pair<int, int>> Ranges);

// One own field. Int32 fields are 4 bytes, the others 1 byte; in the text form every field is an
// integer field. A flag read from the text form is true when above 0 (FlagPositive) or when not 0
// (FlagNonZero); the binary forms take any byte but 0 as true.
struct TEQOwnField {
    enum TKind { Int32, Byte, FlagPositive, FlagNonZero } Kind;
    void* Value;
    bool InText = true;

    static TEQOwnField I32(int32_t& v, bool inText = true) { return {Int32, &v, inText}; }
    static TEQOwnField U8(uint8_t& v) { return {Byte, &v, true}; }
    static TEQOwnField Flag(bool& v, bool nonZero) { return {nonZero ? FlagNonZero : FlagPositive, &v, true}; }
};

class TEQFieldsItem : public TEquationItem {
public:
    // Lays the element out; while a parent re-places a row it laid out moments before (see
    // PlaceRow), an element laid out then at the same size is moved by its base point's change
    // instead, which gives the same geometry.
    void Invalidate(TDibCanvas& ACanvas) override;
    uint32_t GetObjectSize() const override;
    void Read(TEQStreamIn& S) override;
    void Write(TEQStreamOut& S) const override;
    void LoadObj(TEQBufferIn& B) override;
    void SaveObj(TEQBufferOut& B) override;
    void ExportObj(TEQTextOut& T) const override;
    void ImportObj(TEQTextIn& T) override;

    // The child row at index (null when there is none).
    TEquation* Row(int index) const { return GetItem(index); }
    // Appends item to row index; null (and item freed) when the row is missing.
    TEquationItem* AddTo(int index, std::unique_ptr<TEquationItem> item);

protected:
    // The own fields in the order the forms carry them.
    virtual std::vector<TEQOwnField> OwnFields() { return {}; }
    // Runs after the own fields of any form are read (setters the fields go through).
    virtual void FieldsRead() {}
    std::vector<TEQOwnField> OwnFieldsConst() const { return const_cast<TEQFieldsItem*>(this)->OwnFields(); }

    // The child list of n rows at the element's base point.
    void CreateRows(int n);
    // Lays a row out (Invalidate) on the canvas; nothing for a missing row. A row laid out again
    // within the same Measure (the layouts place rows by their measured size, then move them) is
    // only moved, so that nested elements cost one layout per level rather than doubling with
    // each level.
    void LayOut(TEquation* row, TDibCanvas& ACanvas);
    void PlaceRow(TEquation* row, TDibCanvas& ACanvas, QPointF at);
    // Whether the element's geometry follows its base point exactly (no rounding to whole units).
    virtual bool MovesWithBasePoint() const { return true; }
    // Moves the element's own rectangles (beyond Rect) by D.
    virtual void MoveOwnRects(QPointF) {}
    // Limits at the right of an expression (fences, bars, the evaluation bar, min/max): with
    // Super and a non-empty upper row, the row at 2/3 size placed at (x, Rect.Top + its
    // AboveHeight / 2) sets Rect.Top (UpperMinTop: only raises it) and Rect.Right; the lower row
    // likewise at (x, Rect.Bottom + its AboveHeight / 2) grows Rect.Bottom and Rect.Right.
    void PlaceRightLimits(TEquation* upper, TEquation* lower, bool Super, bool Sub, double x, TDibCanvas& ACanvas,
                          bool UpperMinTop = false);
    // Row laid out at 2/3 of the element's size at the element's base point; its width.
    double LayOutSmallAtBase(TEquation* row, TDibCanvas& ACanvas);
    // Draws a row that has elements.
    static void DrawRow(TEquation* row, TDibCanvas& ACanvas);
    // True for a missing row or one without elements.
    bool RowIsEmpty(int index) const;

private:
    // A row laid out in the running Measure, with the canvas font size of its last layout.
    struct TPlacedRow {
        const TEquation* Row;
        float CanvasFontSize;
    };
    // Each row after the last full layout: its base point and, when the layout laid it out, the
    // canvas font size it was laid out at.
    struct TRowLayout {
        QPointF Base;
        bool LaidOut;
        float CanvasFontSize;
    };
    std::vector<TPlacedRow> FPlaced;
    bool FLaidOut = false;
    QPointF FLaidOutAt;
    float FLaidOutSize = 0;
    float FEndFontSize = 0; // the canvas font size the full layout ended with
    std::vector<TRowLayout> FRowLayouts;
};

// Row 0 the main expression, row 1 the upper limit, row 2 the lower limit, with a flag for each
// limit; the base point is stored only (Measure places the rows).
class TEQLimitedItem : public TEQFieldsItem {
public:
    void SetBasePoint(const QPointF& Value) override { FBasePoint = Value; }
    TEquationItem* Add(std::unique_ptr<TEquationItem> item) { return AddTo(0, std::move(item)); }
    TEquationItem* AddSuper(std::unique_ptr<TEquationItem> item) { return AddTo(1, std::move(item)); }
    TEquationItem* AddSub(std::unique_ptr<TEquationItem> item) { return AddTo(2, std::move(item)); }
    bool HasSuper() const { return FSuper; }
    void SetHasSuper(bool Value) { FSuper = Value; }
    bool HasSub() const { return FSub; }
    void SetHasSub(bool Value) { FSub = Value; }

protected:
    // The three rows and both flags.
    void InitLimits(bool Flags)
    {
        CreateRows(3);
        FSuper = FSub = Flags;
    }
    bool FSuper = false;
    bool FSub = false;
};


} // namespace pimoli

namespace pimoli {
// The rectangle of four sides.
inline QRectF RectLTRB(double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)); }
} // namespace pimoli
