// Minimum and maximum expressions of equations: a main row with an upper and a lower limit row
// centred above and below it, at its right, or right-aligned at its left.
#pragma once

#include "canvas/EQFieldsItem.h"

namespace pimoli {

// Row 0 the main expression, row 1 the upper limit, row 2 the lower limit. Alignment 0 centred,
// 1 at the right, 2 at the left. Own fields: uint8 HasSuper, uint8 HasSub, uint8 Alignment (text
// form: flags true when not 0).
class TEQMinMax : public TEQLimitedItem {
public:
    TEQMinMax() { TEQMinMax::InitItem(); }
    void InitItem() override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;

    uint8_t Alignment = 0;

protected:
    std::vector<TEQOwnField> OwnFields() override
    {
        return {TEQOwnField::Flag(FSuper, true), TEQOwnField::Flag(FSub, true), TEQOwnField::U8(Alignment)};
    }
};

} // namespace pimoli
