/*
 * Starts child programs with their standard output on a pipe, and holds small helpers for what
 * test servers and tools report. Both ways of running a program go through Spawn, which hands back
 * a process id and the pipe's reading end, and the caller closes that end. RunProcess reads to the
 * end of the output and then reaps the child, while TBackgroundProcess reads one line and leaves
 * the child running until its destructor.
 */
#include "Subprocess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The pointers lead into the strings' own buffers, so Strings must outlive the result and stay
// unchanged; the closing null ends the list for exec.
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

// Exit status 3 gives 3; a child ended by a signal gives -1, as does a failed waitpid.
int Wait(pid_t Pid)
{
    int Status = 0;
    while (waitpid(Pid, &Status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

} // namespace

namespace {

// Starts Argv with standard input empty and standard output into a new pipe, whose reading end
// it returns through Output (-1 if the pipe could not be made). Returns the process id, or -1.
pid_t Spawn(const std::vector<std::string>& Argv, const std::vector<std::string>& ExtraEnvironment, int& Output)
{
    int Pipe[2];
    Output = -1;
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes as descriptor
    // 1 stays open there.
    if (pipe2(Pipe, O_CLOEXEC) != 0)
        return -1;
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
    // Our copy of the writing end must go, or reads would never see the end of the output.
    close(Pipe[1]);
    Output = Pipe[0];
    return Spawned == 0 ? Pid : -1;
}

// What Fd yields up to its first newline (without it) or its end.
std::string ReadLine(int Fd)
{
    std::string Result;
    char C = 0;
    for (;;) {
        const ssize_t N = read(Fd, &C, 1);
        if (N == 1 && C != '\n')
            Result += C;
        else if (N == 1 || N == 0 || errno != EINTR)
            return Result;
    }
}

} // namespace

TProcessResult RunProcess(const std::vector<std::string>& Argv,
                          const std::vector<std::string>& ExtraEnvironment)
{
    int Output = -1;
    const pid_t Pid = Spawn(Argv, ExtraEnvironment, Output);
    if (Output < 0)
        return {};
    TProcessResult Result;
    // Read before waiting: a child that fills the pipe blocks until someone reads, so waiting
    // first could hang both.
    Result.Output = ReadAll(Output);
    close(Output);
    Result.Status = Pid > 0 ? Wait(Pid) : -1;
    return Result;
}

TBackgroundProcess::TBackgroundProcess(const std::vector<std::string>& Argv)
{
    int Output = -1;
    FPid = Spawn(Argv, {}, Output);
    if (Output >= 0) {
        FFirstLine = ReadLine(Output);
        close(Output);
    }
    // Throwing here means the destructor never runs, so it never signals process id -1.
    if (FPid < 0)
        throw std::runtime_error("cannot start " + Argv.at(0));
}

TBackgroundProcess::~TBackgroundProcess()
{
    kill(FPid, SIGTERM);
    Wait(FPid);
}

unsigned ParsePort(const std::string& Output)
{
    unsigned long Port = 0;
    try {
        // "3307\n" gives 3307; "abc" throws and leaves 0, and "70000" parses but fails the range
        // check.
        Port = std::stoul(Output);
    } catch (const std::logic_error&) {
        // no number at all: reported below like a number out of range
    }
    if (Port == 0 || Port > 65535)
        throw std::runtime_error("the server printed no port: " + Output);
    return static_cast<unsigned>(Port);
}

std::string NewReportFile(const std::string& Stem)
{
    std::string Pattern = (std::filesystem::temp_directory_path() / (Stem + ".XXXXXX")).string();
    // mkstemp writes the chosen name over the X's, so Pattern then names the real file.
    const int Fd = mkstemp(Pattern.data());
    if (Fd < 0)
        throw std::runtime_error("cannot create a file from " + Pattern);
    close(Fd);
    return Pattern;
}
