/*
 * Runs a child program with its standard output on a pipe and collects what it writes, either
 * whole (RunCommand) or with the time at which a given line arrived (TimeToLine). Both start the
 * child through StartPiped, read until the pipe ends and only then call Await, which throws unless
 * the exit status was 0. That order matters: a child blocked on a full pipe would never exit, and
 * a wait begun first would never return.
 */
#include "bench/Spawn.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string Joined(const std::vector<std::string>& Args)
{
    std::string Text;
    for (const std::string& A : Args)
        Text += (Text.empty() ? "" : " ") + A;
    return Text;
}

// Starts Args with its standard output going to OutFd; returns its id.
pid_t Start(const std::vector<std::string>& Args, int OutFd)
{
    // The pointers lead into Args' own strings, which must outlive the spawn call; the null entry
    // marks the end of the list.
    std::vector<char*> Argv;
    for (const std::string& A : Args)
        Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, OutFd, STDOUT_FILENO);
    pid_t Pid = 0;
    // posix_spawnp returns its error number instead of setting errno.
    const int Error = posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Error != 0)
        throw std::runtime_error("cannot run " + Joined(Args));
    return Pid;
}

void Await(pid_t Pid, const std::vector<std::string>& Args)
{
    int Status = 0;
    while (waitpid(Pid, &Status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("lost track of: " + Joined(Args));
    if (WIFEXITED(Status) && WEXITSTATUS(Status) == 0)
        return;
    // How it ended tells a probe's own failure from a kill by someone else
    // (the kernel's out-of-memory killer, a test's cleanup).
    const std::string How = WIFEXITED(Status) ? "exit status " + std::to_string(WEXITSTATUS(Status))
                            : WIFSIGNALED(Status) ? "signal " + std::to_string(WTERMSIG(Status))
                                                  : "status " + std::to_string(Status);
    throw std::runtime_error("failed (" + How + "): " + Joined(Args));
}

// A process started with its standard output into a pipe, and the pipe's
// end that reads it.
struct TPiped {
    pid_t Pid;
    int Output;
};

TPiped StartPiped(const std::vector<std::string>& Args)
{
    int Pipe[2];
    // Close-on-exec keeps both pipe ends out of started programs; the copy that dup2 makes as
    // standard output does not inherit the flag and stays open.
    if (pipe2(Pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    pid_t Pid = 0;
    try {
        Pid = Start(Args, Pipe[1]);
    } catch (...) {
        close(Pipe[0]);
        close(Pipe[1]);
        throw;
    }
    // While this process held the write end, read would never report the end of the output.
    close(Pipe[1]);
    return {Pid, Pipe[0]};
}

} // namespace

std::string RunCommand(const std::vector<std::string>& Args)
{
    const auto [Pid, Read] = StartPiped(Args);
    std::string Output;
    char Buffer[4096];
    ssize_t Got = 0;
    while ((Got = read(Read, Buffer, sizeof Buffer)) != 0) {
        if (Got > 0)
            Output.append(Buffer, static_cast<size_t>(Got));
        else if (errno != EINTR)
            break;
    }
    close(Read);
    Await(Pid, Args);
    return Output;
}

TTimedRun TimeToLine(const std::vector<std::string>& Args, const std::string& Line)
{
    // Taken before the spawn, so creating the process counts in both times.
    const auto Begin = std::chrono::steady_clock::now();
    const auto MsSinceBegin = [Begin] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Begin).count();
    };
    const auto [Pid, Read] = StartPiped(Args);
    TTimedRun Run;
    bool Seen = false;
    // With Line "first_paint 1", the output "first_paint 12" does not match, nor does
    // "xfirst_paint 1".
    const std::string Wanted = std::string(Line).append("\n");
    const std::string WantedAfterLine = std::string("\n").append(Wanted);
    char Buffer[4096];
    ssize_t Got = 0;
    while ((Got = read(Read, Buffer, sizeof Buffer)) != 0) {
        if (Got < 0) {
            if (errno != EINTR)
                break;
            continue;
        }
        // The search covers all output so far, so a line split between two reads is still found.
        Run.Output.append(Buffer, static_cast<size_t>(Got));
        // The line counts whole, at the start of a line.
        if (!Seen && (Run.Output.starts_with(Wanted) || Run.Output.find(WantedAfterLine) != std::string::npos)) {
            Seen = true;
            // Reading goes on after the match, so the child can finish writing and Output is
            // complete.
            Run.LineMs = MsSinceBegin();
        }
    }
    close(Read);
    Await(Pid, Args);
    Run.ExitMs = MsSinceBegin();
    if (!Seen)
        throw std::runtime_error(std::string("no \"").append(Line).append("\" from: ").append(Joined(Args)));
    return Run;
}
