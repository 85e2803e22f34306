// Runs the window's tests in one Qt application, offscreen unless another
// platform is asked for (listing the tests at build time has no display),
// with a configuration folder of their own.
#include "platform/controls/Application.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // What the window remembers (its servers, its view) goes to a folder of
    // this process's own, never to the person's configuration.
    const QTemporaryDir Config;
    qputenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application->Initialize();
    const int Result = RUN_ALL_TESTS();
    Application->Terminate();
    return Result;
}
