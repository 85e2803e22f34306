// A listener of ours on a free loopback port for what a protocol server
// sends or fails to send at the start of a connection, and the bytes of a
// server's greeting. Same shape as the other servers here: the constructor
// starts it, the destructor stops it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

// Accepts connections and answers each with Answer (by default, never a
// byte), one after the other on a thread of its own; it holds them open
// until it is destroyed.
class TListener {
public:
    using TAnswer = std::function<void(int Client)>;

    explicit TListener(TAnswer Answer = [](int) {}); // throws std::runtime_error
    ~TListener();
    TListener(const TListener&) = delete;
    TListener& operator=(const TListener&) = delete;

    unsigned Port() const { return FPort; }
    int Accepted() const { return FAccepted; }

private:
    void AcceptUntilStopped();

    int FSocket;
    unsigned FPort = 0;
    TAnswer FAnswer;
    std::thread FThread;
    std::atomic<bool> FStop = false;
    std::atomic<int> FAccepted = 0;
    std::vector<int> FClients; // touched by the thread only, until it is joined
};

// The bytes a client sent within a second, up to AtLeast bytes in all;
// fewer when it stops sending or closes.
std::string Receive(int Client, std::size_t AtLeast);
void Send(int Client, const std::string& Data);

std::string Bytes(std::initializer_list<int> Values);
// A length of Size bytes, least significant first (MySQL packets) or most
// significant first (TLS).
std::string Length(std::size_t Value, int Size, bool MostSignificantFirst);
// A MySQL packet: Payload after its length and sequence number.
std::string Packet(int Sequence, const std::string& Payload);

// The lower capability flags of a greeting: 4.1 protocol and
// authentication, transactions, and SSL; and the same without SSL.
inline constexpr std::uint16_t kOffersEncryption = 0xaa0f;
inline constexpr std::uint16_t kOffersNoEncryption = kOffersEncryption & ~0x0800;

// A server greeting (protocol 10) as packet 0, with LowerCapabilities.
std::string Greeting(std::uint16_t LowerCapabilities = kOffersEncryption);
