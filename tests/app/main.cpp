// Runs the window's tests in one Qt application, offscreen unless another
// platform is asked for (listing the tests at build time has no display).
#include "platform/controls/Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application->Initialize();
    const int Result = RUN_ALL_TESTS();
    Application->Terminate();
    return Result;
}
