// What the status line says of a request: what runs, and how it ended.
// Names and reasons are drawn cut to a readable length, like names in the
// lists.
#pragma once

#include "connection/RequestRunner.h"

#include <QString>

#include <cstdint>

// Where a request logs in.
struct TLoginTarget {
    String Host;
    std::uint32_t Port = 0;
};

// A name between backquotes as the window's texts quote it: drawn like a
// name in the lists (cut when very long), its own backquotes left as they
// are, since the text is read, not sent.
QString QuotedName(const String& Name);

// "127.0.0.1:3306", "[::1]:3306", or "localhost" for the local socket.
QString TargetText(const TLoginTarget& Target);

// For example "Listing the tables of `shop`…", or "Logging in to
// 127.0.0.1:3306…" while it logs in.
QString RunningText(const TListingRequest& Request, TRequestPhase Phase, const TLoginTarget& Target);

// For example "12,345 tables in `shop`, 0.21 s"; "list tables of `shop`:
// 1044: Access denied…"; "Listing the tables of `shop` was cancelled.".
// Reconnected: the request opened a session in place of one that had been
// open before, which the text says first ("Reconnected to …. 12 tables…"),
// or, after a failure, last.
QString FinishedText(const TListingRequest& Request, const TListingResult& Result, const TLoginTarget& Target,
                     bool Reconnected);
