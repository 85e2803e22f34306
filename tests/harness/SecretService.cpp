/*
 * Builds a private desktop session from environment variables and child processes. The home comes
 * first: it redirects HOME, the XDG folders and TMPDIR of this process, and the bus then puts its
 * configuration and socket in the runtime folder. The bus address goes into the environment before
 * the keyring starts, because the keyring inherits it from there. The home has to outlive the
 * service that uses its folders.
 */
#include "SecretService.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A session bus that listens on a socket in Folder and starts no service by
// itself.
const char* const kBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@FOLDER@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

std::string BusConfig(const std::string& Folder)
{
    std::string Config = kBusConfig;
    Config.replace(Config.find("@FOLDER@"), 8, Folder);
    const std::string File = Folder + "/bus.conf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the bus daemon reads it.
    std::ofstream(File) << Config;
    return File;
}

// Starts Argv with Input on its standard input; its output is shared.
pid_t StartFed(std::vector<std::string> Argv, const std::string& Input)
{
    int Pipe[2];
    if (pipe(Pipe) != 0)
        throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[0], STDIN_FILENO);
    // If the child kept its own copy of the writing end, its standard input would never reach the
    // end.
    posix_spawn_file_actions_addclose(&Actions, Pipe[1]);
    std::vector<char*> Args;
    // The pointers refer to the strings in Argv, which is a copy that lives until the function
    // returns.
    for (std::string& Arg : Argv)
        Args.push_back(Arg.data());
    Args.push_back(nullptr);
    pid_t Pid = -1;
    const int Failed = posix_spawnp(&Pid, Args[0], &Actions, nullptr, Args.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    close(Pipe[0]);
    if (Failed == 0 && write(Pipe[1], Input.data(), Input.size()) != static_cast<ssize_t>(Input.size()))
        Pid = -1;
    // Closing the last writing end tells the child that its input is complete.
    close(Pipe[1]);
    if (Failed != 0 || Pid < 0)
        throw std::runtime_error("cannot start " + Argv[0]);
    return Pid;
}

} // namespace

TPrivateHome::TPrivateHome()
{
    std::string Template = (std::filesystem::temp_directory_path() / "private-home-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so Template holds the real path afterwards.
    if (!mkdtemp(Template.data()))
        throw std::runtime_error("no private home");
    FPath = Template;
    setenv("HOME", FPath.c_str(), 1);
    for (const char* Name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR", "TMPDIR"}) {
        const std::string Folder = FPath + "/" + Name;
        std::filesystem::create_directory(Folder);
        // Replaces the mode left by the umask with access for the owner alone, as a runtime folder
        // needs.
        std::filesystem::permissions(Folder, std::filesystem::perms::owner_all);
        setenv(Name, Folder.c_str(), 1);
    }
}

TPrivateHome::~TPrivateHome()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
}

TSecretService::TSecretService(const TPrivateHome& Home, bool WithKeyring)
{
    const std::string Folder = Home.Path() + "/XDG_RUNTIME_DIR";
    // The daemon stays in the foreground as our child and prints its address on standard output,
    // where FirstLine picks it up.
    FBus = std::make_unique<TBackgroundProcess>(std::vector<std::string>{
        "dbus-daemon", "--nofork", "--print-address=1", "--config-file=" + BusConfig(Folder)});
    setenv("DBUS_SESSION_BUS_ADDRESS", FBus->FirstLine().c_str(), 1);
    if (WithKeyring)
        FKeyring = StartFed({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                            "throwaway keyring password");
}

TSecretService::~TSecretService()
{
    // FKeyring is -1 when no keyring was started, and kill with -1 would signal every process this
    // user may signal.
    if (FKeyring > 0) {
        kill(FKeyring, SIGTERM);
        int Status = 0;
        // Waits until the keyring has ended, so that it leaves no zombie and is gone before its
        // bus is.
        waitpid(FKeyring, &Status, 0);
    }
    FBus.reset();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
