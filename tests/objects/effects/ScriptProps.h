// Script properties in the effect tests: one that must read as a number (value kind 2), and the
// ids a class lists after its base class's.
#pragma once

#include "scene/ObjBase.h"

#include <QString>
#include <gtest/gtest.h>

#include <vector>

namespace pimoli::test {

inline double NumberProperty(TXQObjBase& Obj, uint16_t Pn)
{
    double v = 0;
    QString s;
    TObject* o = nullptr;
    EXPECT_EQ(Obj.GetValue(Pn, v, s, o), TXQObjBase::vkNumber) << "property " << Pn;
    return v;
}

inline std::vector<int> PropsAfterBase(TXQObjBase& Obj)
{
    TPropertyList base, all;
    TXQObjBase plain;
    plain.GetPropsToList(base);
    Obj.GetPropsToList(all);
    std::vector<int> added;
    for (size_t i = base.size(); i < all.size(); ++i) added.push_back(all[i].Id);
    return added;
}

} // namespace pimoli::test
