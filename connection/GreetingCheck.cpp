#include "connection/GreetingCheck.h"

#include "connection/Interruption.h"
#include "connection/Reasons.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <system_error>
#include <vector>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

constexpr std::size_t kHeaderBytes = 4;   // payload length (3 bytes) and sequence number
constexpr std::size_t kMostRead = 1024;   // of the payload; a real greeting has about 100 bytes
constexpr unsigned kClientSsl = 0x0800;   // in the greeting's lower capability flags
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

// The check's own socket: ended and closed with it, and no longer watched
// by the request, so that no duplicate keeps the connection open.
class TCheckSocket {
public:
    TCheckSocket() = default;
    ~TCheckSocket() { Close(); }
    TCheckSocket(const TCheckSocket&) = delete;
    TCheckSocket& operator=(const TCheckSocket&) = delete;

    int Fd() const { return FFd; }
    void Take(int Fd)
    {
        Close();
        FFd = Fd;
    }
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
TStep ConnectTo(const addrinfo& Address, const TDeadline& Deadline, TCheckSocket& Socket, int& Error)
{
    const int Fd = socket(Address.ai_family, Address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, Address.ai_protocol);
    Error = errno;
    Socket.Take(Fd);
    if (Fd < 0)
        return TStep::Failed;
    if (connect(Fd, Address.ai_addr, Address.ai_addrlen) == 0)
        return TStep::Done;
    Error = errno;
    if (Error != EINPROGRESS)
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

// The server's first packet: its payload, or as much of it as kMostRead.
TStep ReadFirstPacket(int Fd, const TDeadline& Deadline, std::string& Payload)
{
    std::string Header;
    if (const TStep Step = Read(Fd, kHeaderBytes, Deadline, Header); Step != TStep::Done)
        return Step;
    std::size_t Length = 0;
    for (std::size_t I = 0; I < 3; ++I)
        Length |= static_cast<std::size_t>(static_cast<unsigned char>(Header[I])) << (8 * I);
    return Read(Fd, std::min(Length, kMostRead), Deadline, Payload);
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

// The numeric form of Address, as a client library takes it for a host.
String NumericHost(const addrinfo& Address)
{
    char Host[NI_MAXHOST] = {};
    if (getnameinfo(Address.ai_addr, Address.ai_addrlen, Host, sizeof Host, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return Host;
}

// Connects Socket to the first of the addresses that takes it, trying each
// in turn, as a client library does, each with a connect timeout of its
// own. Reached gets the address connected to.
String Connect(const std::vector<TAddressList>& Lists, const TMySQLDirectConnect& Direct, const String& Server,
               TCheckSocket& Socket, String& Reached)
{
    int Error = 0;
    TStep Last = TStep::Failed;
    for (const TAddressList& List : Lists)
        for (const addrinfo* Address = List.get(); Address; Address = Address->ai_next) {
            const TStep Step = ConnectTo(*Address, TDeadline(Direct.TimeOut), Socket, Error);
            if (Step == TStep::Done) {
                Reached = NumericHost(*Address);
                return {};
            }
            if (Step == TStep::Cancelled)
                return Stopped(Step, Server, TDeadline(Direct.TimeOut), {});
            Last = Step;
        }
    if (Last == TStep::TimedOut)
        return Stopped(Last, Server, TDeadline(Direct.TimeOut), "did not answer");
    return Server + " could not be reached (" + SystemWords(Error) + ")" + kNotSent;
}

// The check over the addresses in Lists.
String Check(const std::vector<TAddressList>& Lists, const TMySQLDirectConnect& Direct, const String& Server,
             String* Reached)
{
    TCheckSocket Socket;
    String Address;
    if (String Reason = Connect(Lists, Direct, Server, Socket, Address); !Reason.empty())
        return Reason;
    std::string Payload;
    const TDeadline Deadline(Direct.TimeOut);
    const TStep Step = ReadFirstPacket(Socket.Fd(), Deadline, Payload);
    Socket.Close();
    if (Step != TStep::Done)
        return Stopped(Step, Server, Deadline, "sent no greeting");
    String Reason = Judged(Payload, Server, EncryptionModeName(Direct.Encryption));
    if (Reason.empty() && Reached && !Address.empty())
        *Reached = Address;
    return Reason;
}

// Why no check can be made on Direct's port; empty where one can.
String PortRefusal(const TMySQLDirectConnect& Direct)
{
    // With port 0 the client library picks a port of its own choosing.
    if (Direct.Port >= 1 && Direct.Port <= 65535)
        return {};
    return "Encryption " + Quoted(EncryptionModeName(Direct.Encryption)) +
           " needs a port from 1 to 65535, on which the program first sees whether the server offers encryption" +
           kNotSent;
}

String ServerWords(const TMySQLDirectConnect& Direct)
{
    return "The server at " + Quoted(Direct.Host) + " port " + std::to_string(Direct.Port);
}

} // namespace

String GreetingRefusal(const TMySQLDirectConnect& Direct, String* Reached)
{
    if (String Reason = PortRefusal(Direct); !Reason.empty())
        return Reason;
    std::vector<TAddressList> Lists;
    if (String Reason = Resolve(Direct.Host, Direct.Port, 0, Lists); !Reason.empty())
        return Reason;
    return Check(Lists, Direct, ServerWords(Direct), Reached);
}

String GreetingRefusal(const TMySQLDirectConnect& Direct, const std::vector<String>& Addresses, String* Reached)
{
    if (String Reason = PortRefusal(Direct); !Reason.empty())
        return Reason;
    std::vector<TAddressList> Lists;
    for (const String& Address : Addresses)
        if (String Reason = Resolve(Address, Direct.Port, AI_NUMERICHOST, Lists); !Reason.empty())
            return Reason;
    return Check(Lists, Direct, ServerWords(Direct), Reached);
}
