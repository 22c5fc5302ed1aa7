// Every built-in function has its own implementation once a scene exists: none is left giving
// the table's default.
#include "scene/Scene.h"
#include "scripting/FormulaFunctions.h"

#include <gtest/gtest.h>

namespace pimoli {
namespace {

TEST(FunctionTable, EveryFunctionIsInstalledOnceASceneExists)
{
    TXQScene scene;
    QStringList missing;
    for (int number = 1; number <= FormulaBuiltinCount; ++number)
        if (!FormulaFunction(number))
            missing << QString::fromLatin1(FormulaFunctionNames[size_t(number - 1)].data(),
                                           qsizetype(FormulaFunctionNames[size_t(number - 1)].size()));
    EXPECT_EQ(FormulaBuiltinCount, 158);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u", ").toStdString();
}

} // namespace
} // namespace pimoli
