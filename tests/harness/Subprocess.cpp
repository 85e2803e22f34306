#include "Subprocess.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<char*> Pointers(std::vector<std::string>& Strings)
{
    std::vector<char*> Result;
    for (std::string& S : Strings)
        Result.push_back(S.data());
    Result.push_back(nullptr);
    return Result;
}

std::vector<std::string> Environment(const std::vector<std::string>& Extra)
{
    std::vector<std::string> Result;
    for (char** E = environ; *E; ++E)
        Result.emplace_back(*E);
    Result.insert(Result.end(), Extra.begin(), Extra.end());
    return Result;
}

std::string ReadAll(int Fd)
{
    std::string Result;
    char Buffer[4096];
    for (;;) {
        const ssize_t N = read(Fd, Buffer, sizeof Buffer);
        if (N > 0)
            Result.append(Buffer, static_cast<size_t>(N));
        else if (N == 0 || errno != EINTR)
            return Result;
    }
}

int Wait(pid_t Pid)
{
    int Status = 0;
    while (waitpid(Pid, &Status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

} // namespace

TProcessResult RunProcess(const std::vector<std::string>& Argv,
                          const std::vector<std::string>& ExtraEnvironment)
{
    int Pipe[2];
    if (pipe2(Pipe, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);

    std::vector<std::string> Args = Argv;
    std::vector<std::string> Env = Environment(ExtraEnvironment);
    pid_t Pid = 0;
    const int Spawned = posix_spawnp(&Pid, Args.at(0).c_str(), &Actions, nullptr,
                                     Pointers(Args).data(), Pointers(Env).data());
    posix_spawn_file_actions_destroy(&Actions);
    close(Pipe[1]);

    TProcessResult Result;
    Result.Output = ReadAll(Pipe[0]);
    close(Pipe[0]);
    Result.Status = Spawned == 0 ? Wait(Pid) : -1;
    return Result;
}
