/*
 * Starts ssh by fork and exec, ends it, reads what it printed, and tells whether it is the process
 * listening at a forward's end. SpawnSsh builds argument and environment lists before the fork,
 * because a child of a threaded process must not allocate; on success the caller owns the pid, the
 * process descriptor and the pipe's reading end. EndSsh takes the first two, ReadAvailable the
 * third. The listening checks look up a socket's inode in /proc and then look for it among the
 * process's descriptors, falling back to a trial connection where the table cannot be read.
 */
#include "connection/SshProcess.h"

#include "connection/PrivateSocket.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// How long ssh has to end by itself once asked.
constexpr int kEndMs = 2000;

String Name(const String& Entry)
{
    // An entry without "=" is a name as a whole, since substr takes npos as "to the end".
    return Entry.substr(0, Entry.find('='));
}

std::vector<String> ChildEnvironment(const std::vector<String>& Changes)
{
    std::vector<String> Result;
    for (char** Entry = environ; Entry && *Entry; ++Entry) {
        const String Current = *Entry;
        bool Replaced = false;
        // Names are compared, not whole entries: a change "SSH_ASKPASS=/a" drops an inherited
        // "SSH_ASKPASS=/b", so the child never sees that name twice with two values.
        for (const String& Change : Changes)
            Replaced = Replaced || Name(Change) == Name(Current);
        if (!Replaced)
            Result.push_back(Current);
    }
    Result.insert(Result.end(), Changes.begin(), Changes.end());
    return Result;
}

std::vector<char*> Pointers(std::vector<String>& Texts)
{
    std::vector<char*> Result;
    for (String& Text : Texts)
        Result.push_back(Text.data());
    // execve finds the end of its lists by this null. The pointers lead into Texts, which must
    // stay alive and unchanged until the exec.
    Result.push_back(nullptr);
    return Result;
}

// In the child of a fork from a process with threads: only calls that are
// safe there, then exec.
[[noreturn]] void RunChild(const char* Program, char* const* Argv, char* const* Envp, int Null, int Words,
                           pid_t Parent, long OpenMax)
{
    setsid(); // no terminal to ask on, and a process group of its own
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died between fork and prctl sends no death signal any more; the changed parent
    // id shows that case, and the child gives up.
    if (getppid() != Parent)
        _exit(127);
    dup2(Null, STDIN_FILENO);
    dup2(Null, STDOUT_FILENO);
    // A descriptor made by dup2 is not close-on-exec, so these three survive the exec although
    // Null and Words themselves do not.
    dup2(Words, STDERR_FILENO);
    // Kernels without close_range refuse the call, and the descriptors are then closed one by one
    // up to the limit read before the fork.
    if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
        for (long Descriptor = 3; Descriptor < OpenMax; ++Descriptor)
            close(static_cast<int>(Descriptor));
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    // An ignored signal stays ignored across exec, so each is set back to its default; SIGKILL and
    // SIGSTOP refuse this, which does no harm.
    for (int Signal = 1; Signal < NSIG; ++Signal)
        sigaction(Signal, &Default, nullptr);
    sigset_t None;
    sigemptyset(&None);
    // The mask outlives exec too: SpawnSsh forks with signals blocked, and ssh would otherwise
    // never act on the SIGTERM from EndSsh.
    sigprocmask(SIG_SETMASK, &None, nullptr);
    execve(Program, Argv, Envp);
    // Reached when execve fails. _exit leaves alone the exit handlers and stdio buffers copied
    // from the parent.
    _exit(127);
}

String SystemError(const char* What)
{
    return String(What) + ": " + std::strerror(errno) + ".";
}

TSpawned NotStarted(String Error)
{
    TSpawned Result;
    Result.Error = std::move(Error);
    return Result;
}

} // namespace

TSpawned SpawnSsh(const String& Program, const std::vector<String>& Arguments, const std::vector<String>& Environment)
{
    std::vector<String> ArgvTexts = {"ssh"};
    ArgvTexts.insert(ArgvTexts.end(), Arguments.begin(), Arguments.end());
    std::vector<String> EnvTexts = ChildEnvironment(Environment);
    const std::vector<char*> Argv = Pointers(ArgvTexts);
    const std::vector<char*> Envp = Pointers(EnvTexts);
    // 1024 stands in where the system names no limit.
    const long OpenMax = sysconf(_SC_OPEN_MAX) > 0 ? sysconf(_SC_OPEN_MAX) : 1024;

    const int Null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (Null < 0)
        return NotStarted(SystemError("/dev/null"));
    int Pipe[2];
    if (pipe2(Pipe, O_CLOEXEC) != 0) {
        close(Null);
        return NotStarted(SystemError("a pipe"));
    }
    // No signal handler of ours runs in the child before it execs.
    sigset_t All, Before;
    sigfillset(&All);
    pthread_sigmask(SIG_SETMASK, &All, &Before);
    const pid_t Parent = getpid();
    const pid_t Pid = fork();
    if (Pid == 0)
        RunChild(Program.c_str(), Argv.data(), Envp.data(), Null, Pipe[1], Parent, OpenMax);
    // Kept now, as the calls below may overwrite errno before the message is made from it.
    const int ForkError = errno;
    pthread_sigmask(SIG_SETMASK, &Before, nullptr);
    close(Null);
    // While the parent held the writing end open, the reading end would never report end of file.
    close(Pipe[1]);
    if (Pid < 0) {
        close(Pipe[0]);
        errno = ForkError;
        return NotStarted(SystemError("fork"));
    }
    // ReadAvailable reads until nothing is left and would block there without this flag.
    fcntl(Pipe[0], F_SETFL, O_NONBLOCK);
    // The descriptor becomes readable when the process ends, so one poll can wait for ssh's end
    // and its words together.
    const int Done = static_cast<int>(syscall(SYS_pidfd_open, Pid, 0));
    if (Done < 0) {
        const String Error = SystemError("pidfd_open");
        // Without a process descriptor the end could not be awaited, so the child is killed and
        // reaped here rather than left running or as a zombie.
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
        close(Pipe[0]);
        return NotStarted(Error);
    }
    return {.Pid = Pid, .Done = Done, .Words = Pipe[0], .Error = {}};
}

void EndSsh(pid_t Pid, int Done)
{
    // The child may not have its own process group yet: both are told.
    for (const pid_t Whom : {Pid, -Pid}) {
        // A negative number addresses a process group. setsid in RunChild gave the group ssh's own
        // pid, so helpers that stayed in the group are reached too.
        kill(Whom, SIGTERM);
        kill(Whom, SIGCONT); // a stopped ssh acts on SIGTERM only once it goes on
    }
    pollfd Ended{Done, POLLIN, 0};
    int Ready = 0;
    while ((Ready = poll(&Ended, 1, kEndMs)) < 0 && errno == EINTR) {
    }
    if (Ready == 0) {
        kill(Pid, SIGKILL);
        kill(-Pid, SIGKILL);
    }
    // Reaping comes last: it frees the pid for reuse, and a kill sent afterwards could hit a
    // stranger.
    while (waitpid(Pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

String ReadAvailable(int Descriptor)
{
    String Result;
    char Buffer[4096];
    for (;;) {
        const ssize_t Read = read(Descriptor, Buffer, sizeof Buffer);
        if (Read > 0) {
            Result.append(Buffer, static_cast<std::size_t>(Read));
            continue;
        }
        if (Read < 0 && errno == EINTR)
            continue;
        // End of file, an empty pipe and a read error all end here, with whatever was gathered so
        // far; the caller cannot tell them apart.
        return Result;
    }
}

namespace {

// The inode of the socket listening on 127.0.0.1 at Port, from the
// system's table of TCP sockets: 0 for none, -1 when the table is unreadable.
long long ListeningInode(unsigned Port)
{
    std::ifstream Table("/proc/net/tcp");
    if (!Table)
        return -1;
    char Wanted[16];
    std::snprintf(Wanted, sizeof Wanted, "0100007F:%04X", Port & 0xFFFFu);
    String Line;
    std::getline(Table, Line); // the heading
    while (std::getline(Table, Line)) {
        std::istringstream Fields(Line);
        String Slot, Local, Remote, State, Queues, Timer, Retransmits, Uid, Timeout;
        long long Inode = 0;
        Fields >> Slot >> Local >> Remote >> State >> Queues >> Timer >> Retransmits >> Uid >> Timeout >> Inode;
        // State 0A is a listening socket; a connection with the same local address and port has
        // another state.
        if (Local == Wanted && State == "0A")
            return Inode;
    }
    return 0;
}

bool OwnsSocket(pid_t Pid, long long Inode)
{
    const String Wanted = "socket:[" + std::to_string(Inode) + "]";
    const String Folder = "/proc/" + std::to_string(Pid) + "/fd/";
    // ssh holds few descriptors; their numbers are small.
    for (int Descriptor = 0; Descriptor < 256; ++Descriptor) {
        char Target[64];
        const String Link = Folder + std::to_string(Descriptor);
        // readlink writes no closing NUL, so the text is cut by Size. A number that is not open,
        // or a folder that may not be read, gives -1 and counts as no match.
        const ssize_t Size = readlink(Link.c_str(), Target, sizeof Target - 1);
        if (Size > 0 && String(Target, static_cast<std::size_t>(Size)) == Wanted)
            return true;
    }
    return false;
}

// The inode of the Unix socket listening at Path, from the system's table
// of Unix sockets: 0 for none, -1 when the table is unreadable.
long long ListeningUnixInode(const String& Path)
{
    std::ifstream Table("/proc/net/unix");
    if (!Table)
        return -1;
    constexpr unsigned long kListening = 0x10000; // __SO_ACCEPTCON
    String Line;
    std::getline(Table, Line); // the heading
    while (std::getline(Table, Line)) {
        std::istringstream Fields(Line);
        String Slot, References, Protocol, Flags, Type, State, Name;
        long long Inode = 0;
        Fields >> Slot >> References >> Protocol >> Flags >> Type >> State >> Inode >> Name;
        // Sockets accepted from a listener show the same path, so the flag is needed to pick the
        // listener itself.
        if (Name == Path && (std::strtoul(Flags.c_str(), nullptr, 16) & kListening) != 0)
            return Inode;
    }
    return 0;
}

bool SocketTakesConnection(const String& Path)
{
    struct stat Status {};
    const std::optional<sockaddr_un> Address = UnixAddress(Path);
    // lstat does not follow a symbolic link, so a link at Path is refused even if it leads to a
    // socket.
    if (lstat(Path.c_str(), &Status) != 0 || !S_ISSOCK(Status.st_mode) || !Address)
        return false;
    const int Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Socket < 0)
        return false;
    const bool Connected = connect(Socket, reinterpret_cast<const sockaddr*>(&*Address), sizeof *Address) == 0;
    close(Socket);
    return Connected;
}

bool TakesConnection(unsigned Port)
{
    const int Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Socket < 0)
        return false;
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = htons(static_cast<std::uint16_t>(Port));
    const bool Connected = connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
    close(Socket);
    return Connected;
}

} // namespace

bool ForwardListens(pid_t Pid, unsigned Port)
{
    // Three outcomes: -1 falls back to a trial connection, 0 means nothing listens yet, and a real
    // inode must also be among Pid's descriptors, so another process's listener does not count.
    const long long Inode = ListeningInode(Port);
    if (Inode < 0)
        return TakesConnection(Port);
    return Inode > 0 && OwnsSocket(Pid, Inode);
}

bool SocketForwardListens(pid_t Pid, const String& Path)
{
    const long long Inode = ListeningUnixInode(Path);
    if (Inode < 0)
        return SocketTakesConnection(Path);
    return Inode > 0 && OwnsSocket(Pid, Inode);
}
