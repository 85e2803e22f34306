// The remembered servers: a QSettings INI file in the user's configuration
// folder, holding for each server what the login dialog shows except the
// password, and the server last logged in to. The file is written only when
// asked (remember, forget, a login to a remembered server), whole or not at
// all, readable by its owner alone. A file that cannot be used is left as it
// is until a server is remembered again; it is then kept beside the new one.
#pragma once

#include "app/startup/LoginDetails.h"

#include <QString>

#include <vector>

// A server as it is remembered: its name and its login details, the
// password always empty.
struct TRememberedServer {
    String Name;
    TLoginDetails Details;
};

class TServerStore {
public:
    // The version of the file's form that this program writes and reads.
    static constexpr int kFormatVersion = 1;

    // The store of File; nothing is read until Load.
    explicit TServerStore(QString File = DefaultFile());

    // The user's file: catalogue-browser/servers.ini under the user's
    // configuration folder (XDG_CONFIG_HOME, ~/.config).
    static QString DefaultFile();
    // The name a server is remembered under unless another is given:
    // user@host:port.
    static String DefaultName(const TLoginDetails& Details);

    // Reads the file. A missing file is an empty list; a file that cannot be
    // used is an empty list too, with Problem() saying why.
    void Load();

    const std::vector<TRememberedServer>& Servers() const { return FServers; }
    // The server remembered under Name, or null.
    const TRememberedServer* Find(const String& Name) const;
    // The server last logged in to, or empty.
    const String& LastUsed() const { return FLastUsed; }
    // One line on what was wrong with the file as read or last written;
    // empty when all is well.
    const QString& Problem() const { return FProblem; }
    const QString& File() const { return FFile; }

    // Remembers Details (without the password) under Name, in place of a
    // server of that name. False if the file could not be written: the
    // servers are then as they were and Problem() says why.
    bool Remember(const String& Name, const TLoginDetails& Details);
    // Removes the server of that name; true if there was none.
    bool Forget(const String& Name);
    // Notes a login to the remembered server Name; writes only if that
    // changes the server last used.
    bool LoggedIn(const String& Name);

private:
    bool Read();
    bool Save(std::vector<TRememberedServer> Servers, String LastUsed);
    bool KeepUnusedFile();

    QString FFile;
    std::vector<TRememberedServer> FServers;
    String FLastUsed;
    QString FProblem;
    // The file as read could not be used: it is moved aside before the
    // next write.
    bool FUnused = false;
};
