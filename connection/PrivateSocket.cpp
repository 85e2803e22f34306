#include "connection/PrivateSocket.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What mkdtemp replaces.
constexpr std::string_view kUnique = ".XXXXXX";

// A folder to make the private folder in: absolute, with room for the
// socket's path in a socket address, and no character that ssh's -L would
// take for a separator.
bool UsableBase(const String& Base, std::size_t PathSize)
{
    return !Base.empty() && Base.front() == '/' && PathSize < sizeof(sockaddr_un::sun_path) &&
           std::none_of(Base.begin(), Base.end(), [](char C) {
               const auto Byte = static_cast<unsigned char>(C);
               return C == ':' || C == '[' || C == ']' || std::isspace(Byte) || std::iscntrl(Byte);
           });
}

// A folder as mkdtemp leaves it: ours, and no one else's to read, enter or
// write.
bool Private(const String& Folder)
{
    struct stat Status {};
    return lstat(Folder.c_str(), &Status) == 0 && S_ISDIR(Status.st_mode) && Status.st_uid == geteuid() &&
           (Status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

std::optional<sockaddr_un> UnixAddress(const String& Path)
{
    sockaddr_un Address{};
    if (Path.size() >= sizeof Address.sun_path)
        return std::nullopt;
    Address.sun_family = AF_UNIX;
    Path.copy(Address.sun_path, Path.size());
    return Address;
}

bool TPrivateSocket::Make()
{
    Remove();
    std::vector<String> Bases;
    for (const char* Name : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (const char* Value = std::getenv(Name))
            Bases.emplace_back(Value);
    Bases.emplace_back("/tmp");
    for (String Base : Bases) {
        while (Base.size() > 1 && Base.back() == '/')
            Base.pop_back();
        String Folder = Base + "/" + String(FStem) + String(kUnique);
        if (!UsableBase(Base, Folder.size() + 1 + FName.size()) || !mkdtemp(Folder.data()))
            continue;
        if (!Private(Folder)) {
            rmdir(Folder.c_str());
            continue;
        }
        FFolder = std::move(Folder);
        FPath = FFolder + "/" + String(FName);
        return true;
    }
    return false;
}

void TPrivateSocket::Remove()
{
    if (FFolder.empty())
        return;
    unlink(FPath.c_str());
    rmdir(FFolder.c_str());
    FFolder.clear();
    FPath.clear();
}
