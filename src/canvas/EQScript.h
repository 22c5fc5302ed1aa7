// Script elements of equations: a row of smaller elements raised (superscript) or lowered
// (subscript) after the element it belongs to.
#pragma once

#include "canvas/EquationItem.h"

namespace pimoli {

// One child row, laid out at 2/3 of the element's font size; no own fields in any form.
class TEQSimpleScript : public TEquationItem {
public:
    void InitItem() override;
    // Appends to the child row.
    TEquationItem* Add(std::unique_ptr<TEquationItem> item);
    // Stores the size only: the child row gets its size at the next Measure.
    void SetFontSize(float Value) override { FFontSize = Value; }
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;
    void Read(TEQStreamIn& S) override;
    void LoadObj(TEQBufferIn& B) override;
    void ImportObj(TEQTextIn& T) override;

protected:
    bool ChildrenPlacedByMeasure() const override { return true; }
    // The child row's baseline for the element's baseline Y and the canvas BaselineLocal.
    virtual double ScriptBaseline(double Y, double BaselineLocal) const = 0;
};

class TEQSimpleSuperscript : public TEQSimpleScript {
public:
    TEQSimpleSuperscript() { TEQSimpleSuperscript::InitItem(); }
    explicit TEQSimpleSuperscript(std::unique_ptr<TEquationItem> Item) : TEQSimpleSuperscript() { Add(std::move(Item)); }
    void InitItem() override;

protected:
    double ScriptBaseline(double Y, double BaselineLocal) const override { return Y - BaselineLocal / 2; }
};

class TEQSimpleSubscript : public TEQSimpleScript {
public:
    TEQSimpleSubscript() { TEQSimpleSubscript::InitItem(); }
    explicit TEQSimpleSubscript(std::unique_ptr<TEquationItem> Item) : TEQSimpleSubscript() { Add(std::move(Item)); }
    void InitItem() override;

protected:
    double ScriptBaseline(double Y, double BaselineLocal) const override { return Y + BaselineLocal / 3; }
};

} // namespace pimoli
