// Each kind of request as data: the statement it sends, how its result is
// read and which of its columns, what each row adds to the result, and what
// must hold once the last row is in. TSession::List runs every one of them
// the same way (Listing.cpp); the table is in Queries.cpp, in the order of
// TListingKind.
#pragma once

#include "connection/Listing.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

// How a result is read.
enum class TReading : std::uint8_t {
    // Stored whole; the names are in the column NameColumn, and, where the
    // request asks for details, the columns At beside them (read only when
    // the result has them all).
    Names,
    // Stored whole; the columns Named, each found by its name.
    Named,
    // Read as it arrives, each row handed on at once; the columns At, which
    // the result must have.
    Streamed,
};

// Turns a value into a string literal in the connection's escaping.
using TQuote = std::function<String(const String&)>;
// A row's fields in the order of a query's columns; nullopt for SQL NULL.
using TRowFields = const std::optional<std::string_view>*;

struct TQuery {
    TListingKind Kind; // its place in the table, checked where the table is
    TReading Reading;
    String (*Statement)(const TListingRequest& Request, const TQuote& Quote);
    unsigned NameColumn = 0;              // Names
    std::span<const char* const> Named{}; // Named: "A|B" for either
    std::span<const unsigned> At{};       // Names' details, and Streamed
    // Adds a row to Into (or, streamed, hands it on). None: only names.
    void (*Add)(const TListingRequest& Request, TListingResult& Into, TRowFields Row) = nullptr;
    // Once every one of Rows is in and nothing failed: completes Into, and
    // says why the rows are no whole answer (empty where they are one).
    String (*Finish)(const TListingRequest& Request, TListingResult& Into, std::size_t Rows) = nullptr;
    // Before and after the reading, however it ended, for a kind that hands
    // rows on as they come. Begin says whether there is anything to ask.
    bool (*Begin)(const TListingRequest& Request) = nullptr;
    void (*End)(const TListingRequest& Request) = nullptr;
    // What a request of the kind found; none: its names.
    std::size_t (*Count)(const TListingResult& Result) = nullptr;
    // The words of a streamed reading's failures: "the server refused the …".
    const char* Called = "statement";
};

const TQuery& QueryOf(TListingKind Kind);
