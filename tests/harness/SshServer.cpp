/*
 * Runs an SSH server from a script in a temporary directory and prepares this process so that
 * programs it starts use a matching ssh client. The client setup puts a wrapper named ssh first on
 * PATH, which runs the system's ssh with a configuration file of its own. The setup takes the port
 * and host key from a running server, so the server is constructed first. PATH and the agent
 * variable belong to the whole process, so setups that overlap have to be destroyed in reverse
 * order.
 */
#include "SshServer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string NewDirectory(const std::string& Stem)
{
    std::string Template = (fs::temp_directory_path() / (Stem + ".XXXXXX")).string();
    if (!mkdtemp(Template.data()))
        throw std::runtime_error("no temporary directory for " + Stem);
    return Template;
}

// A file that cannot be opened gives an empty string, which SshChildren relies on for entries of
// /proc without a stat file.
std::string FileText(const std::string& Path)
{
    std::ifstream File(Path);
    std::stringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

void WriteFile(const std::string& Path, const std::string& Text, fs::perms Mode = fs::perms::owner_read |
                                                                                  fs::perms::owner_write)
{
    // The stream is closed at the end of this statement, so the text is written before the mode
    // changes.
    std::ofstream(Path) << Text;
    fs::permissions(Path, Mode);
}

std::string UserName()
{
    const passwd* Entry = getpwuid(geteuid());
    return Entry ? Entry->pw_name : "root";
}

// The system's ssh, found before the setup puts its own first on PATH.
std::string SystemSsh()
{
    const char* Path = std::getenv("PATH");
    std::stringstream Folders(Path ? Path : "/usr/bin:/bin");
    // Goes through the folders in PATH order, so the first executable ssh wins, as it would in a
    // shell.
    for (std::string Folder; std::getline(Folders, Folder, ':');)
        if (access((Folder + "/ssh").c_str(), X_OK) == 0)
            return Folder + "/ssh";
    throw std::runtime_error("no ssh on PATH");
}

} // namespace

TSshServer::TSshServer() : FDirectory(NewDirectory("catalogue-sshd"))
{
    try {
        FProcess = std::make_unique<TBackgroundProcess>(
            std::vector<std::string>{"bash", CATALOGUE_SSH_SERVER_SCRIPT, FDirectory, kPassphrase});
        FPort = ParsePort(FProcess->FirstLine());
    } catch (...) {
        // The destructor does not run when the constructor throws, so the process is stopped and
        // the directory removed here, in the same order as there.
        FProcess.reset();
        fs::remove_all(FDirectory);
        throw;
    }
}

TSshServer::~TSshServer()
{
    FProcess.reset();
    std::error_code Ignored;
    fs::remove_all(FDirectory, Ignored);
}

std::string TSshServer::KnownHostsLine() const
{
    std::string Key = FileText(FDirectory + "/host_key.pub");
    // Known hosts entries put the address in brackets when a port follows. The newline at the end
    // of the key file is cut off and one is added back; an empty key stays empty, since npos + 1
    // is 0.
    return "[127.0.0.1]:" + std::to_string(FPort) + " " + Key.substr(0, Key.find_last_not_of("\n") + 1) + "\n";
}

std::string TSshServer::Log() const
{
    return FileText(FDirectory + "/sshd.log");
}

TSshClientSetup::TSshClientSetup(const TSshServer& Server, bool KnowsHostKey, const std::string& ConfigLines)
    : FDirectory(NewDirectory("catalogue-ssh")),
      FSshHost(UserName() + "@127.0.0.1:" + std::to_string(Server.Port()))
{
    // Looked up before PATH changes; afterwards the search would find the wrapper, which would
    // then run itself.
    const std::string Ssh = SystemSsh();
    // With an empty file and strict checking, ssh refuses the server's key instead of asking about
    // it.
    WriteFile(FDirectory + "/known_hosts", KnowsHostKey ? Server.KnownHostsLine() : "");
    // ssh keeps the first value it finds for an option, so ConfigLines come first and can override
    // these defaults. "Host *" ends any Host block they leave open.
    WriteFile(FDirectory + "/config", ConfigLines + "\nHost *\n"
                                      "  UserKnownHostsFile " + FDirectory + "/known_hosts\n"
                                      "  GlobalKnownHostsFile /dev/null\n"
                                      "  StrictHostKeyChecking yes\n"
                                      "  IdentitiesOnly yes\n");
    fs::create_directory(FDirectory + "/bin");
    WriteFile(FDirectory + "/bin/ssh", "#!/bin/sh\nexec " + Ssh + " -F " + FDirectory + "/config \"$@\"\n",
              fs::perms::owner_all);
    const char* Path = std::getenv("PATH");
    FOldPath = Path ? Path : "";
    setenv("PATH", (FDirectory + "/bin:" + FOldPath).c_str(), 1);
    if (const char* Agent = std::getenv("SSH_AUTH_SOCK")) {
        FHadAgent = true;
        FOldAgent = Agent;
    }
    // Without this variable ssh does not find the user's agent, so keys held there cannot decide a
    // test.
    unsetenv("SSH_AUTH_SOCK");
}

TSshClientSetup::~TSshClientSetup()
{
    setenv("PATH", FOldPath.c_str(), 1);
    if (FHadAgent)
        setenv("SSH_AUTH_SOCK", FOldAgent.c_str(), 1);
    std::error_code Ignored;
    fs::remove_all(FDirectory, Ignored);
}

std::vector<pid_t> SshChildren()
{
    std::vector<pid_t> Found;
    std::error_code Error;
    // The error code makes a missing /proc an empty listing instead of an exception.
    for (const fs::directory_entry& Entry : fs::directory_iterator("/proc", Error)) {
        const std::string Stat = FileText(Entry.path().string() + "/stat");
        // The name stands in parentheses and may contain some itself, so it runs from the first
        // "(" to the last ")".
        const std::size_t Open = Stat.find('('), Close = Stat.rfind(')');
        if (Open == std::string::npos || Close == std::string::npos || Close + 4 >= Stat.size())
            continue;
        // In "812 (ssh) S 77 ..." the closing parenthesis is at 8, so the rest starts at 10 with
        // the state S and the parent 77. The text before the opening one gives the process 812.
        std::stringstream Rest(Stat.substr(Close + 2));
        std::string State;
        pid_t Parent = 0;
        Rest >> State >> Parent;
        if (Parent == getpid() && Stat.substr(Open + 1, Close - Open - 1) == "ssh")
            Found.push_back(static_cast<pid_t>(std::stol(Stat.substr(0, Open))));
    }
    return Found;
}

std::string AskPassScript(const std::string& Directory, const std::string& Answer)
{
    const std::string Path = Directory + "/askpass";
    // Answer stands between single quotes in the script, so it must not contain one. Passing it to
    // printf as an argument keeps percent signs and backslashes as they are.
    WriteFile(Path, "#!/bin/sh\nprintf '%s\\n' '" + Answer + "'\n", fs::perms::owner_all);
    return Path;
}
