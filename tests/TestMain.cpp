// Test entry: a Qt application on the offscreen platform, the scene kinds for suites over
// scenes, then every GoogleTest case.
#ifdef PIMOLI_TEST_KINDS
#include "kinds/KindList.h"
#endif
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#ifdef PIMOLI_TEST_KINDS
    pimoli::RegisterSceneObjectKinds();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
