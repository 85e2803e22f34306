#include "TestServer.h"

#include "BatchOutput.h"
#include "Subprocess.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace {

// Filled in by the build: see tests/harness/CMakeLists.txt.
constexpr const char* kScript = CATALOGUE_SANDBOX_SCRIPT;
constexpr const char* kCatalogueSql = CATALOGUE_SEED_SQL;

std::string NewTemporaryDirectory()
{
    std::string Pattern = (std::filesystem::temp_directory_path() / "catalogue-server.XXXXXX").string();
    if (!mkdtemp(Pattern.data()))
        throw std::runtime_error("cannot create a directory from " + Pattern);
    return Pattern;
}

} // namespace

TestServer& TestServer::Shared()
{
    static TestServer Server;  // stopped by its destructor when the process exits
    return Server;
}

TestServer::TestServer(bool Seed, std::string Socket)
    : FDirectory(NewTemporaryDirectory()), FSocket(std::move(Socket)), FOwner(getpid())
{
    try {
        Start();
        if (Seed)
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
    Script({"stop", FDirectory});
}

void TestServer::Start()
{
    std::vector<std::string> Args{"start", FDirectory};
    if (FPort != 0)
        Args.push_back(std::to_string(FPort));
    FPort = ParsePort(Script(Args));
}

std::vector<std::string> TestServer::ClientColumn(const std::string& Statement, int Column) const
{
    return BatchColumn(Script({"sql", FDirectory, Statement}), Column);
}

void TestServer::Execute(const std::string& Sql) const
{
    const std::string File = FDirectory + "/execute.sql";
    if (!(std::ofstream(File, std::ios::binary) << Sql))
        throw std::runtime_error("cannot write " + File);
    Seed(File);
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
    std::vector<std::string> Environment{"SANDBOX_OWNER_PID=" + std::to_string(FOwner)};
    if (!FSocket.empty())
        Environment.push_back("SANDBOX_SOCKET=" + FSocket);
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
