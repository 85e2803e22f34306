// Runs the keyring's tests in a private home, on a private session bus with
// gnome-keyring's Secret Service on it, or with no such service when
// KEYRING_TEST_SERVICE is "none".
#include "SecretService.h"
#include "app/login/Keyring.h"
#include "platform/controls/Application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <cstring>
#include <optional>

namespace {

// Asks until the keyring answers; it takes its name on the bus a moment
// after it starts.
bool AwaitKeyring()
{
    TKeyring Keyring;
    for (int Attempt = 0; Attempt < 400; ++Attempt) {
        std::optional<TKeyringAnswer> Answer;
        Keyring.Read("is the keyring there", nullptr, [&Answer](const TKeyringAnswer& Given) { Answer = Given; });
        while (!Answer)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (Answer->Available)
            return true;
        QThread::msleep(25);
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const char* Service = std::getenv("KEYRING_TEST_SERVICE");
    const bool WithKeyring = !Service || std::strcmp(Service, "none") != 0;
    const TPrivateHome Home;
    const TSecretService Bus(Home, WithKeyring);
    Application->Initialize();
    if (WithKeyring && !AwaitKeyring()) {
        std::fprintf(stderr, "the keyring did not answer\n");
        return 1;
    }
    const int Result = RUN_ALL_TESTS();
    Application->Terminate();
    return Result;
}
