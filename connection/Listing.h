// The four catalogue listings: what a request asks for, what comes of it,
// and the statements they send (their names and values quoted by SqlText.h).
#pragma once

#include "connection/ForeignKeys.h"
#include "connection/NameDetails.h"
#include "connection/RequestKinds.h"
#include "connection/TableStatus.h"
#include "platform/Classes.h"

#include <chrono>
#include <memory>
#include <cstdint>
#include <vector>

// Why a listing failed: the client library's error number (0 where it gave
// none) and its "<errno>: <message>", or the program's own words. An empty
// Reason: it did not fail.
struct TFailure {
    unsigned Number = 0;
    String Reason;
};

class TFoundInbox;

// One of the listings, with what it names.
struct TListingRequest {
    TListingKind Kind = TListingKind::Databases;
    String Database{};      // Tables, Columns and Indexes
    String Table{};         // Columns and Indexes
    bool Details = false; // Columns and Indexes: what each row tells of its name too;
                          // ForeignKeys: the keys that reference the table too
    bool View = false;    // Definition: the table is known to be a view
    // Find: the search, and where its rows go as they arrive.
    std::shared_ptr<TFoundInbox> Found{};

    static TListingRequest Databases() { return {}; }
    static TListingRequest Tables(String Database) { return {TListingKind::Tables, std::move(Database)}; }
    // Columns and indexes come with what each row tells of its name.
    static TListingRequest Columns(String Database, String Table)
    {
        return {TListingKind::Columns, std::move(Database), std::move(Table), true};
    }
    static TListingRequest Find(std::shared_ptr<TFoundInbox> Inbox)
    {
        TListingRequest Request{TListingKind::Find};
        Request.Found = std::move(Inbox);
        return Request;
    }
    static TListingRequest Indexes(String Database, String Table)
    {
        return {TListingKind::Indexes, std::move(Database), std::move(Table), true};
    }
    static TListingRequest TableStatus(String Database) { return {TListingKind::TableStatus, std::move(Database)}; }
    static TListingRequest Definition(String Database, String Table, bool View)
    {
        return {TListingKind::Definition, std::move(Database), std::move(Table), false, View};
    }
    static TListingRequest ForeignKeys(String Database, String Table, bool BothWays)
    {
        return {TListingKind::ForeignKeys, std::move(Database), std::move(Table), BothWays};
    }

    // Whether the server's work before its first row grows with the catalogue: it opens every
    // table of a database (the details) or looks at every database (Find, the keys that
    // reference a table). On a large catalogue that takes longer than any read time-out, so
    // such a statement waits for its answer as long as the server works; Cancel ends the wait.
    // Each kind's rule is in RequestKinds.inc.
    bool WaitsForTheServer() const
    {
        const TServerWait Wait = KindTraits(Kind).Wait;
        return Wait == TServerWait::Always || (Wait == TServerWait::WithDetails && Details);
    }
};

enum class TRequestOutcome : std::uint8_t {
    Listed,      // Names holds every name (perhaps none)
    Failed,      // the listing failed; Failure says why
    LoginFailed, // no session could be opened for it; Failure says why
    Cancelled,   // abandoned; nothing came of it but, perhaps, a login
};

struct TListingResult {
    TRequestOutcome Outcome = TRequestOutcome::Cancelled;
    std::vector<String> Names;
    std::vector<TColumnDetails> Columns; // one per name, when asked for and the result had them
    std::vector<TIndexDetails> Indexes;
    TTableStatusList Status;             // TableStatus; Names are its tables' names
    String Definition;                   // Definition
    std::vector<TForeignKey> Keys;       // ForeignKeys
    TFailure Failure;
    bool LoggedIn = false; // a session was opened for it
    String ServerVersion;  // the server's, when LoggedIn
    bool Retried = false;  // sent again on a new session, the first one being gone
    bool SessionEnded = false; // it left no session: the next request logs in again
    // LoginFailed without an attempt of its own: it was queued behind a
    // request whose login failed, and Failure is that login's.
    bool LoginSkipped = false;
    std::chrono::duration<double> Elapsed{};
};

// What a request of Kind that succeeded found: its tables' details, its
// definition (one or none), its keys, or its names.
std::size_t ListedCount(TListingKind Kind, const TListingResult& Result);

// The statements the listings send.
String ShowTablesStatement(const String& Database);
String ShowColumnsStatement(const String& Database, const String& Table);
String ShowIndexStatement(const String& Database, const String& Table);
String ShowCreateStatement(const String& Database, const String& Table, bool View);
