// A desktop's keyring for tests: a private D-Bus session bus and, unless
// asked not to, gnome-keyring's Secret Service on it, its login keyring made
// and unlocked with a throwaway password, its files under the private home
// of PrivateHome. The bus knows no service files, so nothing else starts on
// it by itself.
#pragma once

#include "Subprocess.h"

#include <memory>
#include <string>
#include <sys/types.h>

// Points HOME of this process (and of the programs it starts) at a new
// folder, removed by the destructor, and the XDG folders and the temporary
// folder at folders in it named as their variables.
class TPrivateHome {
public:
    TPrivateHome();  // throws std::runtime_error
    ~TPrivateHome();
    TPrivateHome(const TPrivateHome&) = delete;
    TPrivateHome& operator=(const TPrivateHome&) = delete;

    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

class TSecretService {
public:
    // Sets DBUS_SESSION_BUS_ADDRESS of this process to the new bus. Throws
    // std::runtime_error if the bus or the keyring cannot be started.
    TSecretService(const TPrivateHome& Home, bool WithKeyring);
    ~TSecretService();  // ends the keyring, then the bus
    TSecretService(const TSecretService&) = delete;
    TSecretService& operator=(const TSecretService&) = delete;

private:
    std::unique_ptr<TBackgroundProcess> FBus;
    pid_t FKeyring = -1;
};
