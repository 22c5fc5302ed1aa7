// The build's test settings (offscreen Qt, the dummy SDL sound driver, the sanitizers' options)
// reach every test, each as written.
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(TestEnvironment, EverySettingOfTheBuildReachesTheTest)
{
    ASSERT_GE(std::size(kTestEnvironment), 2u);
    for (const std::string entry : kTestEnvironment) {
        const auto equals = entry.find('=');
        ASSERT_NE(equals, std::string::npos) << entry;
        const std::string name = entry.substr(0, equals);
        const char* value = std::getenv(name.c_str());
        ASSERT_NE(value, nullptr) << name << " is not set";
        EXPECT_EQ(value, entry.substr(equals + 1)) << name;
    }
}
