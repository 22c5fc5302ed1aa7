// Script elements of equations.
#include "canvas/EQScript.h"

#include "canvas/DibCanvas.h"
#include "canvas/Equation.h"

namespace pimoli {

// Wraps one child row whose baseline is shifted from that of the element, and leaves the direction
// and amount to ScriptBaseline in the subclasses. Measure sizes and places the row, then takes its
// region as the element's own rectangle, so Paint relies on an earlier Measure. The three loaders
// read the element frame first and the child row after it.
void TEQSimpleScript::InitItem()
{
    TEquationItem::InitItem();
    CreateChildList(1);
}

TEquationItem* TEQSimpleScript::Add(std::unique_ptr<TEquationItem> item)
{
    TEquation* row = GetItem(0);
    return row ? row->Add(std::move(item)) : nullptr;
}

void TEQSimpleScript::Measure(TDibCanvas& ACanvas)
{
    if (TEquation* row = GetItem(0)) {
        row->SetFontSize(FFontSize * 2 / 3);
        row->SetBasePoint(QPointF(FBasePoint.x(), ScriptBaseline(FBasePoint.y(), ACanvas.BaselineLocal())));
        row->Invalidate(&ACanvas);
        FRect = row->Region();
    }
    // The row was laid out at 2/3 size, and the elements that follow measure on the same canvas,
    // so it goes back to the full size.
    SetCanvasFontSize(ACanvas, FFontSize);
}

void TEQSimpleScript::Paint(TDibCanvas& ACanvas)
{
    if (TEquation* row = GetItem(0)) row->Draw(&ACanvas);
    SetCanvasFontSize(ACanvas, FFontSize);
}

void TEQSimpleScript::Read(TEQStreamIn& S)
{
    TEquationItem::Read(S);
    ReadChildren(S);
}

void TEQSimpleScript::LoadObj(TEQBufferIn& B)
{
    TEquationItem::LoadObj(B);
    LoadChildren(B);
}

void TEQSimpleScript::ImportObj(TEQTextIn& T)
{
    TEquationItem::ImportObj(T);
    ImportChildren(T);
}

void TEQSimpleSuperscript::InitItem()
{
    TEQSimpleScript::InitItem();
    FEQStyle = eqSimpleSuperscript;
}

void TEQSimpleSubscript::InitItem()
{
    TEQSimpleScript::InitItem();
    FEQStyle = eqSimpleSubscript;
    if (TEquation* row = GetItem(0)) row->SetFontSize(FFontSize);
}

} // namespace pimoli
