// Equation element base: the fields every element of an equation row has, the propagation of
// size, colours, spacing and base point into child rows, the layout protocol and the hit test.
#pragma once

#include "canvas/EquationSerial.h"
#include "core/GeneralTypes.h"
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pimoli {

class TDibCanvas;
class TEquation;
class TEquationItem;

// Placeholder painter for empty text runs: the element and its rectangle.
using TEQDrawRegionEvent = std::function<void(TEquationItem* Sender, const QRectF& ARect)>;

// Element codes written before each element of a row.
enum TEquationItemCode : int32_t {
    eqSimpleExpression = 1,
    eqFraction = 2,
    eqSquareRoot = 3,
    eqIntegral = 4,
    eqSimpleSuperscript = 8,
    eqSimpleSubscript = 9,
    eqSymbolChar = 10,
    eqFence = 11,
    eqAbsolute = 12,
    eqSimpleVectorExOld = 13,
    eqFractionEx = 17,
    eqTripleExpression = 18,
    eqSimpleAngle = 19,
    eqSimpleArcExOld = 20,
    eqSimpleValue = 21,
    eqArrow = 24,
    eqSpecialArrow = 25,
    eqRightIntegral = 27,
    eqMultiIntegral = 32,
    eqMinMax = 35,
    eqHorzBracket = 36,
    eqSign = 37,
    eqSimpleValueEx = 38,
    eqSimpleVectorEx = 39,
    eqSymbolCharAlt = 42,
    eqSimpleAngleEx = 43,
    eqSimpleRect = 44,
    eqArrowEx = 45,
    eqSimpleArcEx = 47,
};

// Sizes in the buffer form (GetObjectSize) are counted as: element = 12 + (4 + the child rows'
// sizes, with a child list) + the class's own fields.
class TEquationItem : public TObject {
public:
    // Colours 0, version 0, font size 12, spacing 8; each class's constructor then runs its own
    // InitItem (a derived constructor runs the whole chain again, which gives the same state).
    TEquationItem();
    ~TEquationItem() override;
    TEquationItem(const TEquationItem&) = delete;
    TEquationItem& operator=(const TEquationItem&) = delete;

    // ---- virtual operations ----
    virtual void InitItem();
    virtual QString Expression() const { return {}; }
    virtual void SetExpression(const QString&) {}
    virtual void SetBasePoint(const QPointF& Value);
    virtual void ArrangeChildren(TDibCanvas&) {}
    virtual void SetFontSize(float Value);
    virtual void Measure(TDibCanvas& ACanvas) = 0;
    virtual void Paint(TDibCanvas& ACanvas) = 0;
    virtual void ReadFields(TEQStreamIn& S);
    virtual void ReadChildren(TEQStreamIn& S);
    virtual void WriteFields(TEQStreamOut& S) const;
    virtual void WriteChildren(TEQStreamOut& S) const;
    virtual void LoadFields(TEQBufferIn& B);
    virtual void LoadChildren(TEQBufferIn& B);
    virtual void SaveFields(TEQBufferOut& B);
    virtual void SaveChildren(TEQBufferOut& B);
    virtual uint32_t FieldsSize() const { return 12; }
    virtual uint32_t ChildrenSize() const;
    virtual uint32_t GetObjectSize() const { return FieldsSize() + ChildrenSize(); }
    virtual void Draw(TDibCanvas& ACanvas);
    virtual void Invalidate(TDibCanvas& ACanvas);
    // The readers fill an element that CreateEquationItemForRead made; the writers append the
    // element's form after its code.
    virtual void Read(TEQStreamIn& S);
    virtual void Write(TEQStreamOut& S) const;
    virtual void LoadObj(TEQBufferIn& B);
    virtual void SaveObj(TEQBufferOut& B);
    virtual void ExportObj(TEQTextOut& T) const;
    virtual void ImportObj(TEQTextIn& T);
    virtual void ImportChildren(TEQTextIn& T);

    // Font size and spacing 0 and InitItem again: the state the three readers start from.
    void PrepareRead();

    // ---- properties ----
    float Spacing() const { return FSpace; }
    void SetSpacing(float Value);
    int32_t ItemStyle() const { return FEQStyle; }
    TEquation* ParentObj() const { return FParentObj; }
    void SetParentObj(TEquation* Value) { FParentObj = Value; }
    float FontSize() const { return FFontSize; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor Value);
    const QRectF& Rect() const { return FRect; }
    const QPointF& BasePoint() const { return FBasePoint; }
    uint32_t Version() const { return FVersion; }
    int SpacingFirst() const { return FSpacingFirst; }
    void SetSpacingFirst(int Value) { FSpacingFirst = Value; }
    float Width() const;
    float Height() const;
    float AboveHeight() const;
    float BelowHeight() const;
    float DefaultCharSpace() const { return FFontSize / 12 * 96 / 72; }
    float DefaultLineWidth() const { return std::max(FFontSize / 200 * 10, 1.0f); }
    bool HasChildList() const { return FHasList; }

    // ---- child rows ----
    int Count() const { return int(FEQList.size()); }
    void AddItem(std::unique_ptr<TEquation> aEquation);
    void InsertItem(int index, std::unique_ptr<TEquation> aEquation);
    TEquation* GetItem(int index) const;
    int IndexOf(const TEquation* aEquation) const;
    void Delete(int index);
    void SetDrawRegionEvent(const TEQDrawRegionEvent& AEvent);
    // Makes this element the parent of its rows and their rows the parents of their elements.
    void UpdateParents();

    bool PtInRegion(const QPointF& Pt) const;
    TEquationItem* PtInExpression(const QPointF& Pt);

    // Paths that elements filled on a device since the program started (the work drawing did).
    static uint64_t DevicePathsFilled() { return FDevicePathsFilled; }

protected:
    // A child list of n new rows (parent: this element), replacing any list the element had.
    void CreateChildList(int n);
    // True for elements whose Measure sets their rows' size and base point and lays them out:
    // Invalidate then leaves the rows to Measure. Laying them out first as well would do each
    // row's work twice per level, which doubles with every level of nesting.
    virtual bool ChildrenPlacedByMeasure() const { return false; }
    // The canvas font size, set only when it differs (every font change chooses fonts again).
    static void SetCanvasFontSize(TDibCanvas& ACanvas, float Size);
    // Runs APaint with the canvas's painter under the identity transform (device pixels),
    // opening a drawing pass when none is open; nothing without a painter.
    static void PaintOnDevice(TDibCanvas& ACanvas, const std::function<void(QPainter&)>& APaint);
    // Fills a path given in device pixels with an opaque colour.
    static void FillDevicePath(TDibCanvas& ACanvas, const QPainterPath& APath, TColor AColor);

    float FSpace = 8;
    int32_t FEQStyle = 0;
    TEquation* FParentObj = nullptr;
    bool FHasList = false;
    std::vector<std::unique_ptr<TEquation>> FEQList;
    float FFontSize = 12;
    TColor FColor = 0;
    TColor FTextColor = 0;
    QRectF FRect;
    QPointF FBasePoint;
    int FSpacingFirst = 0;
    uint32_t FVersion = 0;
    TEQDrawRegionEvent FOnDrawRegion;

private:
    static inline uint64_t FDevicePathsFilled = 0;
};

} // namespace pimoli
