#include "connection/EncryptionRelay.h"

#include "connection/Interruption.h"
#include "connection/Reasons.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

constexpr std::size_t kHeaderBytes = 4;   // payload length (3 bytes) and sequence number
constexpr std::size_t kMostRead = 1024;   // of a greeting's payload; a real one has about 100 bytes
constexpr unsigned kClientSsl = 0x0800;   // in the lower capability flags
constexpr std::size_t kSslRequestBytes = 32; // flags, largest packet, character set, 23 zero bytes
constexpr unsigned char kTlsHandshake = 0x16; // the first byte of a TLS client's first record
constexpr std::size_t kCopyBytes = 64 * 1024;
constexpr const char* kNotSent = "; the login was not sent.";

// The time the check has left; no limit for a timeout of 0.
class TDeadline {
public:
    explicit TDeadline(std::uint32_t Seconds) : FSeconds(Seconds), FEnd(TClock::now() + std::chrono::seconds(Seconds)) {}

    // For WaitForSocket: milliseconds, -1 for no limit.
    int LeftMs() const
    {
        if (FSeconds == 0)
            return -1;
        return MsUntil(FEnd);
    }
    String Within() const { return "within " + std::to_string(FSeconds) + (FSeconds == 1 ? " second" : " seconds"); }

private:
    std::uint32_t FSeconds;
    TClock::time_point FEnd;
};

// The socket to the server while the greeting is judged: closed with it,
// and no longer watched by the request, unless the relay takes it over.
class TUpstreamSocket {
public:
    TUpstreamSocket() = default;
    ~TUpstreamSocket() { Close(); }
    TUpstreamSocket(const TUpstreamSocket&) = delete;
    TUpstreamSocket& operator=(const TUpstreamSocket&) = delete;

    int Fd() const { return FFd; }
    void Take(int Fd)
    {
        Close();
        FFd = Fd;
    }
    // The socket, now the caller's. The request still watches it, so that
    // Cancel ends the relay until the client library's socket is watched.
    int Give() { return std::exchange(FFd, -1); }
    void Close()
    {
        if (FFd < 0)
            return;
        shutdown(FFd, SHUT_RDWR);
        close(FFd);
        FFd = -1;
        if (TInterruption* Request = CurrentInterruption())
            Request->Release();
    }

private:
    int FFd = -1;
};

// How a step of the check ended.
enum class TStep : std::uint8_t { Done, Failed, TimedOut, Cancelled, Closed };

bool RequestCancelled()
{
    const TInterruption* Request = CurrentInterruption();
    return Request && Request->Cancelled();
}

// WaitForSocket, told apart: ready, failed, the time ran out, or cancelled.
TStep Wait(int Fd, bool ForRead, const TDeadline& Deadline)
{
    const int Ready = WaitForSocket(Fd, ForRead, Deadline.LeftMs());
    if (Ready > 0)
        return TStep::Done;
    if (Ready < 0)
        return TStep::Failed;
    return RequestCancelled() ? TStep::Cancelled : TStep::TimedOut;
}

String SystemWords(int Error)
{
    return std::generic_category().message(Error);
}

// Connects Socket to Address without blocking; on Failed, Error says why.
TStep ConnectTo(const addrinfo& Address, const TDeadline& Deadline, TUpstreamSocket& Socket, int& Error)
{
    const int Fd = socket(Address.ai_family, Address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, Address.ai_protocol);
    Error = errno;
    Socket.Take(Fd);
    if (Fd < 0)
        return TStep::Failed;
    if (connect(Fd, Address.ai_addr, Address.ai_addrlen) == 0)
        return TStep::Done;
    Error = errno;
    if (Error != EINPROGRESS && Error != EAGAIN)
        return TStep::Failed;
    const TStep Step = Wait(Fd, false, Deadline);
    Error = errno;
    if (Step != TStep::Done)
        return Step;
    socklen_t Size = sizeof Error;
    if (getsockopt(Fd, SOL_SOCKET, SO_ERROR, &Error, &Size) != 0)
        Error = errno;
    return Error == 0 ? TStep::Done : TStep::Failed;
}

// Appends Size bytes from Fd to Data.
TStep Read(int Fd, std::size_t Size, const TDeadline& Deadline, std::string& Data)
{
    char Buffer[kMostRead];
    while (Size > 0) {
        if (const TStep Step = Wait(Fd, true, Deadline); Step != TStep::Done)
            return Step == TStep::Failed ? TStep::Closed : Step;
        const ssize_t Count = recv(Fd, Buffer, std::min(Size, sizeof Buffer), 0);
        if (Count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (Count <= 0)
            return TStep::Closed;
        Data.append(Buffer, static_cast<std::size_t>(Count));
        Size -= static_cast<std::size_t>(Count);
    }
    return TStep::Done;
}

std::size_t PayloadLength(std::string_view Header)
{
    std::size_t Length = 0;
    for (std::size_t I = 0; I < 3; ++I)
        Length |= static_cast<std::size_t>(static_cast<unsigned char>(Header[I])) << (8 * I);
    return Length;
}

// The server's first packet, whole, as the relay passes it on. A payload
// longer than any greeting is not read: Packet holds its header only.
TStep ReadFirstPacket(int Fd, const TDeadline& Deadline, std::string& Packet)
{
    if (const TStep Step = Read(Fd, kHeaderBytes, Deadline, Packet); Step != TStep::Done)
        return Step;
    const std::size_t Length = PayloadLength(Packet);
    return Length > kMostRead ? TStep::Done : Read(Fd, Length, Deadline, Packet);
}

unsigned Byte(std::string_view Data, std::size_t At)
{
    return static_cast<unsigned char>(Data[At]);
}

// What a greeting payload says, from a server that may send anything.
String Judged(std::string_view Payload, const String& Server, std::string_view Mode)
{
    const String Unreadable = Server + " sent no greeting that the program can read" + kNotSent;
    const String OffersNone = Server + " offers no encryption, which encryption " + Quoted(Mode) + " asks for" + kNotSent;
    if (Payload.empty())
        return Unreadable;
    if (Byte(Payload, 0) == 0xFF) { // an error packet: code, then message
        if (Payload.size() < 3)
            return Unreadable;
        const std::string_view Message = Payload.substr(3, Payload.find('\0', 3) - 3);
        const unsigned Code = Byte(Payload, 1) | (Byte(Payload, 2) << 8);
        return Server + " refused the connection: " + std::to_string(Code) + ": " + String(Message) + kNotSent;
    }
    if (Byte(Payload, 0) == 9) // protocol 9 knows no encryption
        return OffersNone;
    // Protocol 10: version text and its NUL, connection id (4 bytes), first
    // scramble part (8), filler (1), then the lower capability flags (2).
    const std::size_t VersionEnd = Payload.find('\0', 1);
    if (Byte(Payload, 0) != 10 || VersionEnd == std::string_view::npos || Payload.size() < VersionEnd + 16)
        return Unreadable;
    const std::size_t Flags = VersionEnd + 14;
    const unsigned Capabilities = Byte(Payload, Flags) | (Byte(Payload, Flags + 1) << 8);
    return (Capabilities & kClientSsl) != 0 ? String() : OffersNone;
}

// Why a step that did not get done ends the check.
String Stopped(TStep Step, const String& Server, const TDeadline& Deadline, const String& Waited)
{
    switch (Step) {
    case TStep::Cancelled:
        return "The login was cancelled before it was sent.";
    case TStep::TimedOut:
        return Server + " " + Waited + " " + Deadline.Within() + kNotSent;
    default:
        return Server + " ended the connection before its greeting was complete" + kNotSent;
    }
}

using TAddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

// Host's addresses for Port, in the resolver's order, appended to Lists;
// why not, in the program's words.
String Resolve(const String& Host, std::uint32_t Port, int Flags, std::vector<TAddressList>& Lists)
{
    addrinfo Hints{};
    Hints.ai_family = AF_UNSPEC;
    Hints.ai_socktype = SOCK_STREAM;
    Hints.ai_protocol = IPPROTO_TCP;
    Hints.ai_flags = AI_NUMERICSERV | Flags;
    addrinfo* Found = nullptr;
    if (const int Error = getaddrinfo(Host.c_str(), std::to_string(Port).c_str(), &Hints, &Found))
        return "The host name " + Quoted(Host) + " could not be resolved (" + gai_strerror(Error) + ")" + kNotSent;
    Lists.emplace_back(Found, &freeaddrinfo);
    return {};
}

// Connects Socket to the first of the addresses that takes it, trying each
// in turn, as a client library does, each with a connect timeout of its own.
String Connect(const std::vector<const addrinfo*>& Addresses, const TMySQLDirectConnect& Direct,
               const String& Server, TUpstreamSocket& Socket)
{
    int Error = 0;
    TStep Last = TStep::Failed;
    for (const addrinfo* Address : Addresses) {
        const TStep Step = ConnectTo(*Address, TDeadline(Direct.TimeOut), Socket, Error);
        if (Step == TStep::Done)
            return {};
        if (Step == TStep::Cancelled)
            return Stopped(Step, Server, TDeadline(Direct.TimeOut), {});
        Last = Step;
    }
    if (Last == TStep::TimedOut)
        return Stopped(Last, Server, TDeadline(Direct.TimeOut), "did not answer");
    return Server + " could not be reached (" + SystemWords(Error) + ")" + kNotSent;
}

std::vector<const addrinfo*> Flattened(const std::vector<TAddressList>& Lists)
{
    std::vector<const addrinfo*> Addresses;
    for (const TAddressList& List : Lists)
        for (const addrinfo* Address = List.get(); Address; Address = Address->ai_next)
            Addresses.push_back(Address);
    return Addresses;
}

// Why no check can be made on Port; empty where one can.
String PortRefusal(const TMySQLDirectConnect& Direct, std::uint32_t Port)
{
    // With port 0 the client library picks a port of its own choosing.
    if (Port >= 1 && Port <= 65535)
        return {};
    return "Encryption " + Quoted(EncryptionModeName(Direct.Encryption)) +
           " needs a port from 1 to 65535, on which the program first sees whether the server offers encryption" +
           kNotSent;
}

String ServerWords(const TMySQLDirectConnect& Direct)
{
    return "The server at " + Quoted(Direct.Host) + " port " + std::to_string(Direct.Port);
}

// Connects Socket to the first of Addresses that takes it and reads the
// server's greeting into Greeting; why the login is not to be sent, or
// empty where the greeting offers encryption.
String Greeted(const std::vector<const addrinfo*>& Addresses, const TMySQLDirectConnect& Direct,
               TUpstreamSocket& Socket, std::string& Greeting)
{
    const String Server = ServerWords(Direct);
    if (String Reason = Connect(Addresses, Direct, Server, Socket); !Reason.empty())
        return Reason;
    const TDeadline Deadline(Direct.TimeOut);
    if (const TStep Step = ReadFirstPacket(Socket.Fd(), Deadline, Greeting); Step != TStep::Done)
        return Stopped(Step, Server, Deadline, "sent no greeting");
    return Judged(std::string_view(Greeting).substr(kHeaderBytes), Server, EncryptionModeName(Direct.Encryption));
}

// A listening socket at Path; -1 on failure.
int ListenAt(const String& Path)
{
    const std::optional<sockaddr_un> Address = UnixAddress(Path);
    if (!Address)
        return -1;
    const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Fd >= 0 && bind(Fd, reinterpret_cast<const sockaddr*>(&*Address), sizeof *Address) == 0 && listen(Fd, 4) == 0)
        return Fd;
    if (Fd >= 0)
        close(Fd);
    return -1;
}

void CloseFd(int& Fd)
{
    if (Fd < 0)
        return;
    shutdown(Fd, SHUT_RDWR); // the server sees the end even where a duplicate is kept
    close(Fd);
    Fd = -1;
}

} // namespace

String TEncryptionRelay::Open(const TMySQLDirectConnect& Direct, const TEndpoint& Upstream)
{
    Close();
    TUpstreamSocket Socket;
    std::string Greeting;
    if (!Upstream.Socket.empty()) {
        std::optional<sockaddr_un> Path = UnixAddress(Upstream.Socket);
        if (!Path)
            return ServerWords(Direct) + " is reached through a socket whose path is too long" + kNotSent;
        addrinfo Address{};
        Address.ai_family = AF_UNIX;
        Address.ai_socktype = SOCK_STREAM;
        Address.ai_addr = reinterpret_cast<sockaddr*>(&*Path);
        Address.ai_addrlen = sizeof *Path;
        if (String Reason = Greeted({&Address}, Direct, Socket, Greeting); !Reason.empty())
            return Reason;
        return Start(Direct, Socket.Give(), std::move(Greeting));
    }
    if (String Reason = PortRefusal(Direct, Upstream.Port); !Reason.empty())
        return Reason;
    std::vector<TAddressList> Lists;
    if (String Reason = Resolve(Upstream.Host, Upstream.Port, 0, Lists); !Reason.empty())
        return Reason;
    if (String Reason = Greeted(Flattened(Lists), Direct, Socket, Greeting); !Reason.empty())
        return Reason;
    return Start(Direct, Socket.Give(), std::move(Greeting));
}

String TEncryptionRelay::Open(const TMySQLDirectConnect& Direct, const std::vector<String>& Addresses)
{
    Close();
    if (String Reason = PortRefusal(Direct, Direct.Port); !Reason.empty())
        return Reason;
    std::vector<TAddressList> Lists;
    for (const String& Address : Addresses)
        if (String Reason = Resolve(Address, Direct.Port, AI_NUMERICHOST, Lists); !Reason.empty())
            return Reason;
    TUpstreamSocket Socket;
    std::string Greeting;
    if (String Reason = Greeted(Flattened(Lists), Direct, Socket, Greeting); !Reason.empty())
        return Reason;
    return Start(Direct, Socket.Give(), std::move(Greeting));
}

String TEncryptionRelay::Start(const TMySQLDirectConnect& Direct, int Upstream, std::string Greeting)
{
    FUpstream = Upstream;
    FServer = Quoted(Direct.Host) + " port " + std::to_string(Direct.Port);
    FMode = Quoted(EncryptionModeName(Direct.Encryption));
    FGreeting = std::move(Greeting);
    const int NoDelay = 1;
    setsockopt(FUpstream, IPPROTO_TCP, TCP_NODELAY, &NoDelay, sizeof NoDelay); // fails harmlessly on a Unix socket
    FListening = FSocket.Make() ? ListenAt(FSocket.Path()) : -1;
    FWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FListening < 0 || FWake < 0) {
        Close();
        return "No private socket for the encrypted login could be made in $XDG_RUNTIME_DIR, $TMPDIR or /tmp" +
               String(kNotSent);
    }
    {
        std::lock_guard Lock(FLock);
        FRefusal.clear();
    }
    FThread = std::thread([this] { Run(); });
    return {};
}

void TEncryptionRelay::Close()
{
    if (FThread.joinable()) {
        const std::uint64_t One = 1;
        [[maybe_unused]] const ssize_t Written = write(FWake, &One, sizeof One);
        FThread.join();
    }
    CloseFd(FListening);
    CloseFd(FUpstream);
    if (FWake >= 0)
        close(FWake);
    FWake = -1;
    FSocket.Remove();
}

String TEncryptionRelay::Refusal() const
{
    std::lock_guard Lock(FLock);
    return FRefusal;
}

void TEncryptionRelay::Refuse(String Reason)
{
    std::lock_guard Lock(FLock);
    FRefusal = std::move(Reason);
}

void TEncryptionRelay::Run()
{
    int Client = AcceptOwn();
    // One connection only: no other can reach the relay from now on.
    CloseFd(FListening);
    unlink(FSocket.Path().c_str());
    if (Client >= 0 && SendAll(Client, FGreeting) && PassFirstPacket(Client))
        Copy(Client);
    CloseFd(Client);
    CloseFd(FUpstream);
}

// The first connection from this very process; -1 when the relay is ended
// before one comes. Others are closed at once.
int TEncryptionRelay::AcceptOwn()
{
    while (WaitFor(FListening, POLLIN)) {
        const int Client = accept4(FListening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (Client < 0) {
            if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED)
                continue;
            return -1;
        }
        ucred Peer{};
        socklen_t Size = sizeof Peer;
        if (getsockopt(Client, SOL_SOCKET, SO_PEERCRED, &Peer, &Size) == 0 && Peer.pid == getpid())
            return Client;
        close(Client);
    }
    return -1;
}

// Passes the client's first packet to the server only if it is the request
// to encrypt (the short packet with CLIENT_SSL set), after which nothing
// but TLS follows; anything else would be the login in the clear.
bool TEncryptionRelay::PassFirstPacket(int Client)
{
    const String Refused = "The client library would have sent the login unencrypted to the server at " + FServer +
                           ", which encryption " + FMode +
                           " forbids; the program closed the connection before the login reached the server.";
    std::string Packet;
    if (!ReadExact(Client, kHeaderBytes, Packet))
        return false;
    if (PayloadLength(Packet) != kSslRequestBytes) {
        Refuse(Refused);
        return false;
    }
    if (!ReadExact(Client, kSslRequestBytes, Packet))
        return false;
    const unsigned Flags = Byte(Packet, kHeaderBytes) | (Byte(Packet, kHeaderBytes + 1) << 8);
    if ((Flags & kClientSsl) == 0) {
        Refuse(Refused);
        return false;
    }
    return SendAll(FUpstream, Packet);
}

// Copies bytes both ways until either side ends or the relay is ended. The
// client's first bytes must open a TLS handshake.
void TEncryptionRelay::Copy(int Client)
{
    struct TWay {
        int From;
        int To;
        std::string Pending;
        std::size_t Sent = 0;
    };
    TWay Ways[] = {{Client, FUpstream, {}, 0}, {FUpstream, Client, {}, 0}};
    bool FirstFromClient = true;
    char Buffer[kCopyBytes];
    for (;;) {
        pollfd Ready[3] = {{FWake, POLLIN, 0}, {Client, 0, 0}, {FUpstream, 0, 0}};
        for (TWay& Way : Ways) {
            const bool Empty = Way.Sent == Way.Pending.size();
            pollfd& Side = Ready[(Empty ? Way.From : Way.To) == Client ? 1 : 2];
            Side.events = static_cast<short>(Side.events | (Empty ? POLLIN : POLLOUT));
        }
        if (poll(Ready, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (Ready[0].revents != 0)
            return;
        for (TWay& Way : Ways) {
            const short Events = Ready[Way.From == Client ? 1 : 2].revents;
            const short Out = Ready[Way.To == Client ? 1 : 2].revents;
            if (Way.Sent == Way.Pending.size()) {
                if ((Events & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;
                const ssize_t Count = recv(Way.From, Buffer, sizeof Buffer, 0);
                if (Count < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                if (Count <= 0)
                    return;
                if (Way.From == Client && std::exchange(FirstFromClient, false) &&
                    static_cast<unsigned char>(Buffer[0]) != kTlsHandshake) {
                    Refuse("The client library asked for encryption and then sent no TLS handshake to the server at " + FServer +
                           "; the program closed the connection before anything more reached the server.");
                    return;
                }
                Way.Pending.assign(Buffer, static_cast<std::size_t>(Count));
                Way.Sent = 0;
            } else if ((Out & (POLLOUT | POLLHUP | POLLERR)) != 0) {
                const ssize_t Count =
                    send(Way.To, Way.Pending.data() + Way.Sent, Way.Pending.size() - Way.Sent, MSG_NOSIGNAL);
                if (Count < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                if (Count <= 0)
                    return;
                Way.Sent += static_cast<std::size_t>(Count);
            }
        }
    }
}

bool TEncryptionRelay::WaitFor(int Fd, short Events) const
{
    pollfd Ready[2] = {{FWake, POLLIN, 0}, {Fd, Events, 0}};
    for (;;) {
        const int Result = poll(Ready, 2, -1);
        if (Result < 0 && errno == EINTR)
            continue;
        return Result > 0 && Ready[0].revents == 0 && (Ready[1].revents & (Events | POLLHUP | POLLERR)) != 0;
    }
}

bool TEncryptionRelay::SendAll(int Fd, std::string_view Data) const
{
    while (!Data.empty()) {
        const ssize_t Count = send(Fd, Data.data(), Data.size(), MSG_NOSIGNAL);
        if (Count > 0) {
            Data.remove_prefix(static_cast<std::size_t>(Count));
            continue;
        }
        if (Count < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (!WaitFor(Fd, POLLOUT))
            return false;
    }
    return true;
}

bool TEncryptionRelay::ReadExact(int Fd, std::size_t Size, std::string& Data) const
{
    char Buffer[kSslRequestBytes];
    while (Size > 0) {
        const ssize_t Count = recv(Fd, Buffer, std::min(Size, sizeof Buffer), 0);
        if (Count > 0) {
            Data.append(Buffer, static_cast<std::size_t>(Count));
            Size -= static_cast<std::size_t>(Count);
            continue;
        }
        if (Count == 0 || (errno != EAGAIN && errno != EINTR))
            return false;
        if (!WaitFor(Fd, POLLIN))
            return false;
    }
    return true;
}
