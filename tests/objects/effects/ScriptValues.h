// Script property access for the effect tests: a number set, and one read that must come back as
// a number.
#pragma once

#include "scene/ObjBase.h"

#include <QString>
#include <gtest/gtest.h>

namespace pimoli::test {

inline double GetNumber(TXQObjBase& Obj, uint16_t Pn)
{
    double v = -12345;
    QString s;
    TObject* o = nullptr;
    EXPECT_EQ(Obj.GetValue(Pn, v, s, o), TXQObjBase::vkNumber) << Pn;
    return v;
}

inline void SetNumber(TXQObjBase& Obj, uint16_t Pn, double Value) { Obj.SetValue(Pn, Value, QString(), nullptr); }

} // namespace pimoli::test
