// The SSH host setting, ssh's command line, and the wait for its forward.
#include "connection/SshTunnel.h"

#include "connection/Interruption.h"
#include "connection/Reasons.h"
#include "connection/SshProcess.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// How often the wait looks whether the forward listens.
constexpr int kLookMs = 20;
// A port taken by someone else between the choice and ssh's bind: tried anew.
constexpr int kPortTries = 3;

// Callers tell a refused setting by its non-empty Reason, so the other fields stay blank.
TSshDestination Unusable(String Reason)
{
    return {.Destination = {}, .Port = 0, .Reason = std::move(Reason)};
}

// 1 to 65535 in decimal digits, else 0.
std::uint32_t PortNumber(const String& Text)
{
    // strtoul alone would accept a sign or leading blanks. Five digits at most cannot overflow:
    // "99999" converts and then fails the range, while "022" passes as 22.
    if (Text.empty() || Text.size() > 5 || !std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; }))
        return 0;
    const unsigned long Value = std::strtoul(Text.c_str(), nullptr, 10);
    return Value >= 1 && Value <= 65535 ? static_cast<std::uint32_t>(Value) : 0;
}

// Splits "host", "host:port", "[v6]" or "[v6]:port"; an address with more
// than one colon and no brackets is a host alone.
bool SplitPort(const String& Rest, String& Host, String& Port)
{
    // Rest must not be empty, since front() needs a character; ParseSshHost tests that before it
    // calls.
    if (Rest.front() == '[') {
        const std::size_t Close = Rest.find(']');
        if (Close == String::npos || (Close + 1 < Rest.size() && Rest[Close + 1] != ':'))
            return false;
        // For "[::1]:2222" the bracket closes at 4, so Host is the 3 characters from 1, "::1", and
        // Port starts at 6, "2222".
        Host = Rest.substr(1, Close - 1);
        Port = Close + 1 < Rest.size() ? Rest.substr(Close + 2) : String();
        // "[::1]" passes with no port, but "[::1]:" is refused, as is "host:" below.
        return !Port.empty() || Close + 1 == Rest.size();
    }
    const std::size_t Colon = Rest.find(':');
    if (Colon == String::npos || Rest.find(':', Colon + 1) != String::npos) {
        Host = Rest;
        return true;
    }
    Host = Rest.substr(0, Colon);
    Port = Rest.substr(Colon + 1);
    return !Port.empty();
}

// A free port on the loopback address, as the system chooses one; 0 if none.
unsigned FreeLoopbackPort()
{
    // Binding to port 0 lets the system choose, and getsockname reads the choice back. The socket
    // is closed before ssh binds, so the port is merely likely to be free still: Open tries again
    // when it was taken, and Listens checks whose socket is there.
    const int Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Socket < 0)
        return 0;
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Size = sizeof Address;
    unsigned Port = 0;
    if (bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
        getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Size) == 0)
        Port = ntohs(Address.sin_port);
    close(Socket);
    return Port;
}

// ssh's words are kept to their last 8 KiB: an SSH server's banner is
// anybody's text, of any length.
constexpr std::size_t kWordsKept = 8192;

String Tail(String Text)
{
    // The end is kept because ssh's last words tell why it gave up: of 9000 bytes the first 808
    // go.
    if (Text.size() > kWordsKept)
        Text.erase(0, Text.size() - kWordsKept);
    return Text;
}

String Trimmed(String Text)
{
    while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.back())))
        Text.pop_back();
    return Text;
}

// A descriptor that a Cancel of the request running on this thread makes
// readable, for as long as it lives.
class TCancelWatch {
public:
    TCancelWatch() : FRequest(CurrentInterruption())
    {
        // A failed socketpair leaves both descriptors at -1. AwaitForward then polls without this
        // one and notices a cancel at its next look, through Cancelled.
        if (FRequest && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, FPair) == 0)
            FRequest->Watch(FPair[0]);
    }
    ~TCancelWatch()
    {
        if (FPair[0] < 0)
            return;
        // The request lets go of the descriptor before it is closed, since its number may be given
        // to another file right afterwards.
        FRequest->Release();
        close(FPair[0]);
        close(FPair[1]);
    }
    // A copy would release the request and close the same two descriptors a second time.
    TCancelWatch(const TCancelWatch&) = delete;
    TCancelWatch& operator=(const TCancelWatch&) = delete;

    int Descriptor() const { return FPair[0]; }
    bool Cancelled() const { return FRequest && FRequest->Cancelled(); }

private:
    TInterruption* FRequest;
    int FPair[2] = {-1, -1};
};

} // namespace

TSshDestination ParseSshHost(const String& SshHost)
{
    if (SshHost.empty())
        return Unusable("No SSH host is given.");
    if (SshHost.front() == '-')
        return Unusable("The SSH host " + Quoted(SshHost) + " begins with \u201C-\u201D, which ssh would take for an option.");
    if (std::any_of(SshHost.begin(), SshHost.end(),
                    [](char C) { return std::isspace(static_cast<unsigned char>(C)) || std::iscntrl(static_cast<unsigned char>(C)); }))
        return Unusable("The SSH host " + Quoted(SshHost) + " holds a blank or a control character.");
    // The last "@" divides, so a user name may hold one itself. User keeps its "@" to be joined to
    // Host again: "me@[::1]:22" becomes the destination "me@::1" with port 22.
    const std::size_t At = SshHost.rfind('@');
    const String User = At == String::npos ? String() : SshHost.substr(0, At + 1);
    const String Rest = At == String::npos ? SshHost : SshHost.substr(At + 1);
    String Host, Port;
    if (Rest.empty() || !SplitPort(Rest, Host, Port) || Host.empty())
        return Unusable("The SSH host " + Quoted(SshHost) + " is not [user@]host[:port].");
    const std::uint32_t Number = Port.empty() ? 0 : PortNumber(Port);
    // PortNumber gives 0 for a bad port and 0 also stands for none given, so the text has to be
    // looked at to tell them apart.
    if (!Port.empty() && Number == 0)
        return Unusable("The SSH host's port " + Quoted(Port) + " is not a number from 1 to 65535.");
    return {.Destination = User + Host, .Port = Number, .Reason = {}};
}

String FindSshProgram()
{
    const char* Path = std::getenv("PATH");
    const String Folders = Path ? Path : "/usr/bin:/bin";
    // The bound is inclusive so that an empty last entry is still visited. An empty entry means
    // the current folder, as in a shell: "/usr/bin::/bin" is searched as /usr/bin, "." and /bin.
    for (std::size_t Start = 0; Start <= Folders.size();) {
        const std::size_t End = std::min(Folders.find(':', Start), Folders.size());
        const String Folder = End > Start ? Folders.substr(Start, End - Start) : String(".");
        const String File = Folder + "/ssh";
        struct stat Status {};
        // A folder named ssh can pass the access test too, hence the test for a regular file.
        if (stat(File.c_str(), &Status) == 0 && S_ISREG(Status.st_mode) && access(File.c_str(), X_OK) == 0)
            return File;
        Start = End + 1;
    }
    return {};
}

String NoSshReason()
{
    return FindSshProgram().empty() ? String("No ssh program was found on PATH; servers behind an SSH host need "
                                             "OpenSSH's client (Debian's openssh-client).")
                                    : String();
}

std::vector<String> SshArguments(const TTunnelRequest& Request, const TSshDestination& Destination,
                                 const String& LocalEnd)
{
    const String Target = Request.TargetHost.find(':') != String::npos ? "[" + Request.TargetHost + "]"
                                                                       : Request.TargetHost;
    // No connection sharing: a master that the person's configuration lets
    // persist would hold the forward after the program has ended, and an
    // existing master would carry a forward that this ssh cannot end.
    std::vector<String> Arguments = {"-N", "-T", "-o", "ExitOnForwardFailure=yes", "-o", "ControlMaster=no",
                                     "-o", "ControlPath=none"};
    // With no AskPass nobody could answer a question, since the child has no terminal; batch mode
    // makes ssh fail instead of asking. Start sets the askpass variables on the opposite
    // condition, and the two must stay in step.
    if (Request.AskPass.empty())
        Arguments.insert(Arguments.end(), {"-o", "BatchMode=yes"});
    Arguments.insert(Arguments.end(),
                     {"-L", LocalEnd + ":" + Target + ":" + std::to_string(Request.TargetPort)});
    if (!Request.KeyFile.empty())
        Arguments.insert(Arguments.end(), {"-i", Request.KeyFile});
    if (Destination.Port != 0)
        Arguments.insert(Arguments.end(), {"-p", std::to_string(Destination.Port)});
    // After "--" ssh takes no more options, so the destination cannot be read as one.
    Arguments.insert(Arguments.end(), {"--", Destination.Destination});
    return Arguments;
}

TSshTunnel::~TSshTunnel()
{
    Close();
}

bool TSshTunnel::Open(const TTunnelRequest& Request, String& Reason)
{
    // A tunnel still open from an earlier call is ended first, or its process and descriptors
    // would be lost when Start overwrites the fields.
    Close();
    const TSshDestination Destination = ParseSshHost(Request.SshHost);
    if (!Destination.Reason.empty()) {
        Reason = Destination.Reason;
        return false;
    }
    for (int Try = 1;; ++Try) {
        // A failed Start leaves no process behind and its Reason is passed on as it is; the longer
        // wording below is for an ssh that did start.
        if (!Start(Request, Destination, Reason))
            return false;
        if (AwaitForward(Request.TimeOut, Reason))
            return true;
        // Close does not touch Reason, so the text can still be searched afterwards. Another try
        // is worthwhile just for a taken address, because Start then chooses a new end; a refused
        // login would be refused again.
        Close();
        if (Try == kPortTries || Reason.find("Address already in use") == String::npos)
            break;
    }
    Reason = "The tunnel through the SSH host " + Quoted(Request.SshHost) + " did not open: " + Reason;
    return false;
}

bool TSshTunnel::Start(const TTunnelRequest& Request, const TSshDestination& Destination, String& Reason)
{
    const String Program = FindSshProgram();
    if (Program.empty()) {
        Reason = NoSshReason();
        return false;
    }
    if (!ChooseEnd(Request.OverTcp, Reason))
        return false;
    std::vector<String> Environment;
    // "force" makes ssh use the askpass program even where it sees no display.
    if (!Request.AskPass.empty())
        Environment = {"SSH_ASKPASS=" + Request.AskPass, "SSH_ASKPASS_REQUIRE=force"};
    // An empty socket path is the sign of a TCP forward, here and in Listens.
    const String LocalEnd = FSocket.Path().empty() ? "127.0.0.1:" + std::to_string(FPort) : FSocket.Path();
    const TSpawned Spawned = SpawnSsh(Program, SshArguments(Request, Destination, LocalEnd), Environment);
    if (Spawned.Pid < 0) {
        // Open does not call Close after a failed Start, so the folder made by ChooseEnd has to be
        // removed here.
        FSocket.Remove();
        Reason = "ssh could not be started: " + Spawned.Error;
        return false;
    }
    // From here on the tunnel owns the process and both descriptors, and Close must run before
    // they are replaced.
    FPid = Spawned.Pid;
    FDone = Spawned.Done;
    FWords = Spawned.Words;
    return true;
}

// Sets one end, either FPort or FSocket. Start and Listens rely on the socket path being empty
// when TCP was chosen.
bool TSshTunnel::ChooseEnd(bool OverTcp, String& Reason)
{
    if (OverTcp) {
        FPort = FreeLoopbackPort();
        if (FPort == 0)
            Reason = "No free port on the loopback address was found for the SSH tunnel.";
        return FPort != 0;
    }
    if (FSocket.Make())
        return true;
    Reason = "No private folder for the SSH tunnel's socket could be made in $XDG_RUNTIME_DIR, $TMPDIR or /tmp.";
    return false;
}

// What listens at the forward's end must be this ssh's socket: on the TCP
// path another process may have taken the port before ssh did, and would
// get the login.
bool TSshTunnel::Listens() const
{
    return FSocket.Path().empty() ? ForwardListens(FPid, FPort) : SocketForwardListens(FPid, FSocket.Path());
}

// ssh says nothing when its forward is ready; it listens once it has logged
// in, and only then (ExitOnForwardFailure ends it when it cannot).
bool TSshTunnel::AwaitForward(std::uint32_t TimeOut, String& Reason)
{
    // The watch is in place before the first check, so a cancel that falls between the check and
    // the poll still wakes the poll.
    const TCancelWatch Cancel;
    const auto Deadline = TClock::now() + std::chrono::seconds(TimeOut);
    String Said;
    for (;;) {
        if (Cancel.Cancelled()) {
            Reason = "the login was cancelled.";
            return false;
        }
        if (Listens())
            return true;
        // The cancel entry stands last so that the count passed to poll can leave it out when
        // there is no descriptor.
        pollfd Ready[] = {{FDone, POLLIN, 0}, {FWords, POLLIN, 0}, {Cancel.Descriptor(), POLLIN, 0}};
        // No event tells that the forward listens, so the wait is cut into looks of 20 ms, or less
        // when the deadline is nearer.
        const int Wait = TimeOut == 0 ? kLookMs : std::min(kLookMs, MsUntil(Deadline));
        // A poll interrupted by a signal is no failure: revents stay 0 and the loop goes on to
        // look again.
        if (poll(Ready, Cancel.Descriptor() < 0 ? 2 : 3, Wait) < 0 && errno != EINTR) {
            Reason = "the wait for ssh failed.";
            return false;
        }
        // Reading in each round also keeps the pipe from filling up, which would block ssh in the
        // middle of a long banner.
        Said = Tail(Said + ReadAvailable(FWords));
        if (Ready[0].revents != 0) {
            Said = Tail(Said + ReadAvailable(FWords));
            const String Words = Trimmed(Said);
            Reason = Words.empty() ? "ssh ended without a word." : "ssh said: " + Words;
            return false;
        }
        // Tested after ssh's end, so when both have happened the reason is ssh's own message and
        // not the time limit.
        if (TimeOut != 0 && TClock::now() >= Deadline) {
            const String Words = Trimmed(Said);
            Reason = "its forward did not listen within " + std::to_string(TimeOut) + " seconds" +
                     (Words.empty() ? String(".") : "; ssh said: " + Words);
            return false;
        }
    }
}

void TSshTunnel::Close()
{
    // EndSsh polls FDone, so Reap may close it only afterwards. With no ssh running Close goes
    // straight to Reap, which makes a second call harmless.
    if (FPid >= 0)
        EndSsh(FPid, FDone);
    Reap();
}

bool TSshTunnel::Running()
{
    if (FPid < 0)
        return false;
    pollfd Done{FDone, POLLIN, 0};
    // 0 means that the process descriptor is not readable yet, so ssh runs on. Otherwise Close
    // also shuts the pipe, and News has nothing more to give: read ssh's last words before asking
    // this.
    if (poll(&Done, 1, 0) == 0)
        return true;
    Close();
    return false;
}

String TSshTunnel::News()
{
    // Reading empties the pipe, so words that AwaitForward has already taken do not appear here
    // again.
    return FWords < 0 ? String() : Trimmed(Tail(ReadAvailable(FWords)));
}

// Waits for no process, which is EndSsh's part: it closes the descriptors and puts the fields back
// to their resting values.
void TSshTunnel::Reap()
{
    for (const int Descriptor : {FDone, FWords})
        if (Descriptor >= 0)
            close(Descriptor);
    // At -1 a later call skips them; closing an old number again could close somebody else's file.
    FPid = FDone = FWords = -1;
    FPort = 0;
    FSocket.Remove();
}
