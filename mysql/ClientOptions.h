// The client library families that the binding tells apart, and each
// family's published option numbers for mysql_options. The numbers differ
// between families after the first few, so a setting is passed only under
// the number of the family that was bound.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

enum TClientLibFamily : std::uint8_t {
    clfUnknown, // no family's marker found: only what all families share is known
    clfMariaDB, // MariaDB Connector/C
    clfMySQL,   // MySQL's own client library, 8.0 and later
};

// What the argument of a mysql_options call points to.
enum class TClientOptionKind : std::uint8_t {
    UInt, // unsigned int
    Bool, // my_bool
    Text, // NUL-terminated text
    Callback, // the argument is itself a function pointer
};

struct TClientOption {
    std::string_view Name; // as the family's header names it
    unsigned Number;
    TClientOptionKind Kind;
};

inline constexpr TClientOption MariaDBOptions[] = {
#define CLIENT_OPTION(Name, Number, Kind) {#Name, Number, TClientOptionKind::Kind},
#include "mysql/MariaDBOptions.inc"
};

inline constexpr TClientOption MySQLOptions[] = {
#define CLIENT_OPTION(Name, Number, Kind) {#Name, Number, TClientOptionKind::Kind},
#include "mysql/MySQLOptions.inc"
};

struct TClientFamilyInfo {
    TClientLibFamily Family;
    const char* Marker; // an export that only this family has
    std::span<const TClientOption> Options;
};

// Looked up in this order after the entry points.
inline constexpr TClientFamilyInfo ClientFamilies[] = {
    {clfMariaDB, "mariadb_get_infov", MariaDBOptions},
    {clfMySQL, "mysql_real_connect_nonblocking", MySQLOptions},
};

// Family's option named Name; null when the family is unknown or has none.
constexpr const TClientOption* FindClientOption(TClientLibFamily Family, std::string_view Name)
{
    for (const TClientFamilyInfo& Info : ClientFamilies) {
        if (Info.Family != Family)
            continue;
        for (const TClientOption& Option : Info.Options)
            if (Option.Name == Name)
                return &Option;
    }
    return nullptr;
}

// Whether Family has an option named Name; for checks at compile time, where
// a sanitizer's build cannot compare the pointer above with null.
constexpr bool HasClientOption(TClientLibFamily Family, std::string_view Name)
{
    for (const TClientFamilyInfo& Info : ClientFamilies)
        for (const TClientOption& Option : Info.Options)
            if (Info.Family == Family && Option.Name == Name)
                return true;
    return false;
}
