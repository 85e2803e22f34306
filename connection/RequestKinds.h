// The kinds of request a session runs and what is known of each kind, from
// the one list of them, RequestKinds.inc.
#pragma once

#include <cstddef>
#include <cstdint>

// The four listings; what is asked beyond names only when the person asks
// for it: a database's table details, a table's definition and its foreign
// keys; and the catalogue-wide search.
enum class TListingKind : std::uint8_t {
#define LISTING_KIND(Name, One, Many, Listed, Relation, Subject, Wait) Name,
#include "connection/RequestKinds.inc"
};

// What a request of a kind is of: nothing named, its database, or its
// database's table.
enum class TListingSubject : std::uint8_t { Nothing, Database, Table };

// Whether a kind's statement waits for its answer as long as the server
// works, past any read time-out: never, always, or only when the request
// asks for details (TListingRequest::Details).
enum class TServerWait : std::uint8_t { Never, Always, WithDetails };

struct TListingKindTraits {
    const char* One;      // "table"
    const char* Many;     // "tables", counted
    const char* Listed;   // "tables", in "Listing the tables of"
    const char* Relation; // "in", before the subject
    TListingSubject Subject;
    TServerWait Wait;
};

// Every kind's traits, in the order of TListingKind.
inline constexpr TListingKindTraits kListingKinds[] = {
#define LISTING_KIND(Name, One, Many, Listed, Relation, Subject, Wait)                                                \
    {One, Many, Listed, Relation, TListingSubject::Subject, TServerWait::Wait},
#include "connection/RequestKinds.inc"
};

constexpr const TListingKindTraits& KindTraits(TListingKind Kind)
{
    return kListingKinds[static_cast<std::size_t>(Kind)];
}
