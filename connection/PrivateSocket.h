// A place for a Unix socket that no other user of the machine can reach: a
// new folder of mode 0700, made by mkdtemp in the person's runtime folder,
// else the temp folder, and removed with the socket in it.
#pragma once

#include "platform/Classes.h"

#include <optional>
#include <string_view>

#include <sys/un.h>

// The address of the Unix socket at Path; none where the path does not fit
// in one.
std::optional<sockaddr_un> UnixAddress(const String& Path);

class TPrivateSocket {
public:
    // Folders are named Stem plus mkdtemp's six characters; the socket in
    // one is named Name.
    TPrivateSocket(std::string_view Stem, std::string_view Name) : FStem(Stem), FName(Name) {}
    ~TPrivateSocket() { Remove(); }
    TPrivateSocket(const TPrivateSocket&) = delete;
    TPrivateSocket& operator=(const TPrivateSocket&) = delete;

    // Makes a new folder (removing the one made before); false when none
    // could be made in $XDG_RUNTIME_DIR, $TMPDIR or /tmp.
    bool Make();
    // The socket's path in the folder; empty while there is none.
    const String& Path() const { return FPath; }
    // Removes the socket, if one was made at Path(), and the folder.
    void Remove();

private:
    std::string_view FStem;
    std::string_view FName;
    String FFolder;
    String FPath;
};
