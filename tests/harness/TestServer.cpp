#include "TestServer.h"

#include "BatchOutput.h"
#include "Subprocess.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <csignal>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

// Filled in by the build: see tests/harness/CMakeLists.txt.
constexpr const char* kScript = CATALOGUE_SANDBOX_SCRIPT;
constexpr const char* kCatalogueSql = CATALOGUE_SEED_SQL;
constexpr const char* kPluginScript = CATALOGUE_PLUGIN_SCRIPT;
constexpr const char* kPluginCache = CATALOGUE_PLUGIN_CACHE;
constexpr const char* kDataTemplate = CATALOGUE_SERVER_TEMPLATE;
constexpr const char* kSharedServerFile = CATALOGUE_SHARED_SERVER_FILE;

std::string NewTemporaryDirectory()
{
    std::string Pattern = (std::filesystem::temp_directory_path() / "catalogue-server.XXXXXX").string();
    if (!mkdtemp(Pattern.data()))
        throw std::runtime_error("cannot create a directory from " + Pattern);
    return Pattern;
}

// A plugin directory holding the ed25519 server plugin, fetched once per build tree.
std::string Ed25519PluginDir()
{
    TProcessResult Result = RunProcess({"bash", kPluginScript, kPluginCache});
    if (Result.Status != 0)
        throw std::runtime_error("server-plugins.sh found no ed25519 plugin");
    while (!Result.Output.empty() && Result.Output.back() == '\n')
        Result.Output.pop_back();
    return Result.Output;
}

const char* TlsName(TServerTls Tls)
{
    switch (Tls) {
    case TServerTls::OwnCertificate:
        return "server";
    case TServerTls::OtherHostCertificate:
        return "other-host";
    case TServerTls::None:
        break;
    }
    return "";
}

// The directory of the server that the test run started for all its processes (named in
// kSharedServerFile by tests/harness/shared-server.sh), if that server is still running.
std::string RunningSharedServer()
{
    std::string Directory;
    if (!std::getline(std::ifstream(kSharedServerFile), Directory) || Directory.empty())
        return {};
    pid_t Pid = 0;
    if (!(std::ifstream(Directory + "/server.pid") >> Pid) || Pid <= 0 || kill(Pid, 0) != 0)
        return {};
    return std::filesystem::exists(Directory + "/port") ? Directory : std::string();
}

} // namespace

TestServer& TestServer::Shared()
{
    // Under ctest, the server of the whole run; run by hand, one of this process's own, stopped
    // by its destructor when the process exits.
    static const std::unique_ptr<TestServer> Server = [] {
        std::string Running = RunningSharedServer();
        if (Running.empty())
            return std::make_unique<TestServer>();
        return std::unique_ptr<TestServer>(new TestServer(TRunning{}, std::move(Running)));
    }();
    return *Server;
}

TestServer::TestServer(TRunning, std::string Directory) : FDirectory(std::move(Directory))
{
    std::ifstream In(FDirectory + "/port");
    if (!(In >> FPort) || FPort == 0)
        throw std::runtime_error("no port in " + FDirectory);
}

TestServer::TestServer(bool Seed, std::string Socket)
    : TestServer(TServerSetup{.Seed = Seed, .Socket = std::move(Socket)})
{
}

TestServer::TestServer(TServerSetup Setup)
    : FDirectory(NewTemporaryDirectory()), FSetup(std::move(Setup)), FOwner(getpid())
{
    try {
        if (FSetup.Ed25519)
            FPluginDir = Ed25519PluginDir();
        Start();
        if (FSetup.Seed)
            this->Seed(kCatalogueSql);
    } catch (...) {
        Remove();
        throw;
    }
}

TestServer::~TestServer()
{
    if (getpid() == FOwner)  // not in a forked child
        Remove();
}

void TestServer::Remove() noexcept
{
    try {
        Stop();
    } catch (...) {
    }
    std::error_code Ignored;
    std::filesystem::remove_all(FDirectory, Ignored);
}

void TestServer::Stop()
{
    if (FPaused) // a frozen process would not hear that it is to stop
        Resume();
    Script({"stop", FDirectory});
}

void TestServer::Start()
{
    std::vector<std::string> Args{"start", FDirectory};
    if (FPort != 0)
        Args.push_back(std::to_string(FPort));
    FPort = ParsePort(Script(Args));
}

namespace {

// The server's process, as the script wrote it down when it started it.
pid_t ServerProcess(const std::string& Directory)
{
    std::ifstream In(Directory + "/server.pid");
    pid_t Pid = 0;
    if (!(In >> Pid) || Pid <= 0)
        throw std::runtime_error("no server process in " + Directory);
    return Pid;
}

// Whether every thread of Pid has stopped. A stop signal is only sent by
// kill: a thread already running may still answer a statement before it
// stops, so a pause counts once all of them are stopped.
bool AllThreadsStopped(pid_t Pid)
{
    std::error_code Error;
    const std::filesystem::path Tasks = "/proc/" + std::to_string(Pid) + "/task";
    bool Any = false;
    for (const auto& Task : std::filesystem::directory_iterator(Tasks, Error)) {
        std::ifstream Stat(Task.path() / "stat");
        std::string Line;
        std::getline(Stat, Line);
        const std::size_t Close = Line.rfind(')');
        if (Close == std::string::npos || Close + 2 >= Line.size())
            continue; // the thread has just ended
        const char State = Line[Close + 2];
        if (State != 'T' && State != 't')
            return false;
        Any = true;
    }
    return !Error && Any;
}

} // namespace

void TestServer::Pause()
{
    const pid_t Pid = ServerProcess(FDirectory);
    if (kill(Pid, SIGSTOP) != 0)
        throw std::runtime_error("cannot pause the server");
    FPaused = true;
    for (int Tries = 0; !AllThreadsStopped(Pid); ++Tries) {
        if (Tries == 10'000) // ten seconds
            throw std::runtime_error("the server's threads did not stop");
        usleep(1000);
    }
}

void TestServer::Resume()
{
    if (kill(ServerProcess(FDirectory), SIGCONT) != 0)
        throw std::runtime_error("cannot resume the server");
    FPaused = false;
}

void TestServer::RestartWith(TServerTls Tls)
{
    Stop();
    FSetup.Tls = Tls;
    Start();
}

unsigned long long TestServer::GlobalStatus(const std::string& Name) const
{
    const std::vector<std::string> Value = ClientColumn("SHOW GLOBAL STATUS LIKE '" + Name + "';", 1);
    if (Value.size() != 1)
        throw std::runtime_error("the server has no status counter " + Name);
    return std::stoull(Value.front());
}

std::vector<std::string> TestServer::ClientColumn(const std::string& Statement, int Column) const
{
    return BatchColumn(Script({"sql", FDirectory, Statement}), Column);
}

std::vector<std::string> TestServer::ClientColumnAs(const std::vector<std::string>& Login,
                                                    const std::string& Statement, int Column) const
{
    std::vector<std::string> Argv{"mariadb", "--no-defaults", "--default-character-set=utf8mb4", "--batch",
                                  "--skip-column-names"};
    const bool Socket = std::any_of(Login.begin(), Login.end(), [](const std::string& Option) {
        return Option.starts_with("--socket=");
    });
    if (!Socket)
        Argv.insert(Argv.end(), {"--protocol=TCP", "--host=" + Host(), "--port=" + std::to_string(FPort)});
    Argv.insert(Argv.end(), Login.begin(), Login.end());
    Argv.push_back("--execute=" + Statement);
    const TProcessResult Result = RunProcess(Argv);
    return Result.Status == 0 ? BatchColumn(Result.Output, Column) : std::vector<std::string>{};
}

void TestServer::Execute(const std::string& Sql) const
{
    // A file of this process's own: test processes share the server.
    const std::string File = FDirectory + "/execute." + std::to_string(getpid()) + ".sql";
    if (!(std::ofstream(File, std::ios::binary) << Sql))
        throw std::runtime_error("cannot write " + File);
    Seed(File);
    std::remove(File.c_str());
}

void TestServer::Seed(const std::string& SqlFile) const
{
    Script({"seed", FDirectory, SqlFile});
}

// Runs the sandbox script; the server it starts stops by itself once this process is gone.
std::string TestServer::Script(const std::vector<std::string>& Args) const
{
    std::vector<std::string> Argv{"bash", kScript};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    std::vector<std::string> Environment{"SANDBOX_OWNER_PID=" + std::to_string(FOwner),
                                         std::string("SANDBOX_TEMPLATE=") + kDataTemplate};
    if (!FSetup.Socket.empty())
        Environment.push_back("SANDBOX_SOCKET=" + FSetup.Socket);
    if (FSetup.Tls != TServerTls::None)
        Environment.push_back(std::string("SANDBOX_TLS=") + TlsName(FSetup.Tls));
    if (FSetup.RequireSecureTransport)
        Environment.push_back("SANDBOX_REQUIRE_SECURE_TRANSPORT=1");
    if (!FPluginDir.empty()) {
        Environment.push_back("SANDBOX_PLUGIN_DIR=" + FPluginDir);
        Environment.push_back("SANDBOX_PLUGINS=auth_ed25519");
    }
    TProcessResult Result = RunProcess(Argv, Environment);
    if (Result.Status != 0)
        throw std::runtime_error("sandbox-server.sh " + Args.at(0) + " failed for " + FDirectory +
                                 (Args.size() > 2 ? ": " + Args[2] : std::string()));
    return Result.Output;
}

std::string TestServer::ClientLibraryDir()
{
    return CATALOGUE_CLIENT_LIBRARY_DIR;
}

std::string TestServer::ClientLibraryName()
{
    return CATALOGUE_CLIENT_LIBRARY_NAME;
}
