// What the benchmarks time: each listing as the program does it, and the
// raw loop over the same statement as its reference.
#pragma once

#include "SshServer.h"
#include "app/window/Unit1.h"
#include "bench/RawListing.h"

#include <memory>
#include <utility>
#include <vector>

// A statement and the field that holds the names, listed by the raw loop.
struct TReference {
    const char* Name;
    String Statement;
    int Column;
    bool Million; // lists catalogue_million, which only a large catalogue has
    bool Encrypted; // over the encrypted connection
    bool Tunnelled = false; // through the SSH tunnel
};

// The window, a connection component of its own and the raw client, all
// connected to the catalogue server; a second window and raw client
// connected over encrypted connections that verify the server against
// CaFile; and a third window that reaches the server through an SSH host
// (an sshd of the benchmark's own), with a raw client through its tunnel.
struct TBenchContext {
    TBenchContext(unsigned Port, const String& CaFile);

    TRawClient Raw;
    TRawClient EncryptedRaw;
    std::unique_ptr<TForm1> Window;
    std::unique_ptr<TForm1> EncryptedWindow;
    // Encrypted with "Required", which MariaDB's library logs in to
    // through the program's relay.
    std::unique_ptr<TForm1> RelayedWindow;
    std::unique_ptr<TForm1> DetailsWindow; // with "Table details" on
    TMySQLConnection Connection{nullptr};
    TStringList Names;            // where the component's listings go
    TTreeNode* Target = nullptr;  // the node a tree case opens
    TSshServer Ssh;
    TSshClientSetup SshSetup{Ssh};
    std::unique_ptr<TForm1> TunnelWindow;
    std::unique_ptr<TRawClient> TunnelRaw;

    TRawClient& RawFor(const TReference& Reference)
    {
        return Reference.Tunnelled ? *TunnelRaw : Reference.Encrypted ? EncryptedRaw : Raw;
    }
};

struct TBenchCase {
    const char* Name;
    const char* Reference;
    double MaxRatio;       // goal when warm, as a ratio to the reference; 0: none
    double MaxRatioFirst;  // goal on the first listing of a process; 0: none
    bool SmallResult;      // goal: within the reference + 5 ms
    void (*Prepare)(TBenchContext&); // not timed
    int (*Run)(TBenchContext&);      // timed; returns the names listed
    // goal for the program's processor time (all its threads) against the
    // loop's; 0: none
    double MaxCpuRatio = 0;
};

const std::vector<TReference>& References();
const std::vector<TBenchCase>& Cases();
const TReference& ReferenceOf(const TBenchCase& Case);
// Each encrypted case with the unencrypted case whose ratio it should keep
// (goal: within 10%).
const std::vector<std::pair<const char*, const char*>>& EncryptedTwins();
// The bytes a table that the window with "Table details" on kept for the
// details of the last tables it listed; 0 before any.
double DetailsBytesPerTable();
// Whether Case can run on a catalogue with or without catalogue_million.
bool Runs(const TBenchCase& Case, bool HasMillion);
// Whether Case is one of the "Table details" cases.
bool IsDetailsCase(const TBenchCase& Case);
// The case named Name; throws std::runtime_error when there is none.
const TBenchCase& FindCase(const std::string& Name);
