/*
 * Listens on a loopback port, accepts clients on a background thread and passes each to a
 * callback, which can use the functions below to read requests and build MySQL packets. The thread
 * and the owner share the stop flag, the count and the list of clients. Client sockets stay open
 * until the destructor has joined the thread.
 */
#include "Listener.h"

#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TListener::TListener(TAnswer Answer) : FSocket(socket(AF_INET, SOCK_STREAM, 0)), FAnswer(std::move(Answer))
{
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Size = sizeof Address;
    auto* Raw = reinterpret_cast<sockaddr*>(&Address);
    // The zeroed Address asks for port 0, so the system picks a free one and getsockname reads it
    // back.
    if (FSocket < 0 || bind(FSocket, Raw, Size) != 0 || listen(FSocket, 4) != 0 ||
        getsockname(FSocket, Raw, &Size) != 0) {
        if (FSocket >= 0)
            close(FSocket);
        throw std::runtime_error("cannot listen on the loopback address");
    }
    FPort = ntohs(Address.sin_port);
    // Started last, when the port is known and the members declared after FThread are initialised
    // too.
    FThread = std::thread([this] { AcceptUntilStopped(); });
}

TListener::~TListener()
{
    FStop = true;
    FThread.join();
    // FClients has no lock, so it is read after the join.
    for (int Client : FClients)
        close(Client);
    close(FSocket);
}

void TListener::AcceptUntilStopped()
{
    while (!FStop) {
        pollfd Ready{FSocket, POLLIN, 0};
        // The 50 ms timeout lets the loop look at FStop even when nobody connects.
        if (poll(&Ready, 1, 50) == 1 && (Ready.revents & POLLIN)) {
            const int Client = accept(FSocket, nullptr, nullptr);
            if (Client >= 0) {
                FClients.push_back(Client);
                ++FAccepted;
                FAnswer(Client);
            }
        }
    }
}

std::string Receive(int Client, std::size_t AtLeast)
{
    std::string Received;
    char Buffer[4096];
    pollfd Ready{Client, POLLIN, 0};
    // The second applies to each wait, not to the whole call. One recv may take more than is still
    // needed, so the result can exceed AtLeast.
    while (Received.size() < AtLeast && poll(&Ready, 1, 1000) == 1) {
        const ssize_t Count = recv(Client, Buffer, sizeof Buffer, 0);
        if (Count <= 0)
            break;
        Received.append(Buffer, static_cast<std::size_t>(Count));
    }
    return Received;
}

void Send(int Client, const std::string& Data)
{
    (void)send(Client, Data.data(), Data.size(), MSG_NOSIGNAL);
}

std::string Bytes(std::initializer_list<int> Values)
{
    std::string Result;
    for (int Value : Values)
        Result += static_cast<char>(Value);
    return Result;
}

// 300 in 3 bytes is 2c 01 00 with the least significant first and 00 01 2c the other way round.
std::string Length(std::size_t Value, int Size, bool MostSignificantFirst)
{
    std::string Result;
    for (int I = 0; I < Size; ++I)
        Result += static_cast<char>((Value >> (8 * (MostSignificantFirst ? Size - 1 - I : I))) & 0xff);
    return Result;
}

std::string Packet(int Sequence, const std::string& Payload)
{
    // The length counts the payload without this 4-byte header.
    return Length(Payload.size(), 3, false) + Bytes({Sequence}) + Payload;
}

std::string Greeting(std::uint16_t LowerCapabilities)
{
    // The 21 counts the challenge, sent as 8 and 12 bytes, and its closing NUL.
    const std::string Payload =
        Bytes({10}) + "5.5.5-10.11.0-handshake" + Bytes({0, 1, 0, 0, 0}) + "abcdefgh" + Bytes({0}) +
        Length(LowerCapabilities, 2, false) + Bytes({45, 2, 0}) + // utf8mb4, autocommit
        Bytes({0x0a, 0x00}) + // multiple results, authentication plugins
        Bytes({21}) + std::string(10, '\0') + "ijklmnopqrst" + Bytes({0}) + "mysql_native_password" + Bytes({0});
    return Packet(0, Payload);
}
