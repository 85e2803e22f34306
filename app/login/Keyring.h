// The passwords of remembered servers in the desktop's keyring (the Secret
// Service, through qtkeychain), each under its server's name. Every call
// returns at once; the answer comes later on the caller's thread, and not
// at all once the context given with the call is gone. Nothing is asked of
// the keyring until a call is made.
#pragma once

#include "platform/Classes.h"

#include <QObject>
#include <QString>

#include <functional>

// How a call to the keyring ended.
struct TKeyringAnswer {
    bool Available = false; // a keyring answered
    bool Found = false;     // it holds a password for the server (Read)
    String Password;        // the password found (Read)
    QString Reason;         // why no keyring can be used, or why the call failed
};

class TKeyring : public QObject {
public:
    using TDone = std::function<void(const TKeyringAnswer& Answer)>;

    explicit TKeyring(QObject* Parent = nullptr);

    // Whether this build can reach a keyring at all.
    static bool Built();

    // The password kept for Server. With no password kept the answer says
    // whether a keyring answered, so that a read is also the test of one.
    void Read(const String& Server, QObject* Context, TDone Done);
    // Keeps Password for Server in place of any kept before.
    void Store(const String& Server, const String& Password, QObject* Context = nullptr, TDone Done = {});
    // Removes the password kept for Server; no password kept is no failure.
    void Remove(const String& Server, QObject* Context = nullptr, TDone Done = {});
};
