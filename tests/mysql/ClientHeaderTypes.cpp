// Compares, at compile time, the types of the slots that the program calls
// with the prototypes in the installed client library's header. The binding
// declares its own types; a difference here fails the build.
#include CLIENT_HEADER

#include <type_traits>

#include "mysql/mysql.h"
#include "tests/fixture/PublishedOptions.h"

namespace {

// The header's type for each of the binding's own types.
template <class T>
struct TInHeader {
    using Type = T;
};
template <>
struct TInHeader<clientlib::MYSQL*> {
    using Type = ::MYSQL*;
};
template <>
struct TInHeader<clientlib::MYSQL_RES*> {
    using Type = ::MYSQL_RES*;
};
template <>
struct TInHeader<clientlib::mysql_option> {
    using Type = ::mysql_option;
};
template <class TResult, class... TArgs>
struct TInHeader<TResult (*)(TArgs...)> {
    using Type = typename TInHeader<TResult>::Type (*)(typename TInHeader<TArgs>::Type...);
};

#define EXPECT_SAME_AS_HEADER(Name)                                                      \
    static_assert(std::is_same_v<TInHeader<clientlib::T##Name>::Type, decltype(&::Name)>, \
                  #Name " is typed unlike the client header")

EXPECT_SAME_AS_HEADER(mysql_init);
EXPECT_SAME_AS_HEADER(mysql_options);
EXPECT_SAME_AS_HEADER(mysql_real_connect);
EXPECT_SAME_AS_HEADER(mysql_close);
EXPECT_SAME_AS_HEADER(mysql_query);
EXPECT_SAME_AS_HEADER(mysql_store_result);
EXPECT_SAME_AS_HEADER(mysql_fetch_row);
EXPECT_SAME_AS_HEADER(mysql_free_result);
// The width of a result, and the reason a login failed.
EXPECT_SAME_AS_HEADER(mysql_num_fields);
EXPECT_SAME_AS_HEADER(mysql_field_count);
EXPECT_SAME_AS_HEADER(mysql_errno);
EXPECT_SAME_AS_HEADER(mysql_error);

static_assert(static_cast<int>(clientlib::MYSQL_OPT_CONNECT_TIMEOUT) ==
              static_cast<int>(::MYSQL_OPT_CONNECT_TIMEOUT));
static_assert(sizeof(clientlib::mysql_option) == sizeof(::mysql_option));
EXPECT_SAME_AS_HEADER(mysql_get_ssl_cipher);

// Where the header is MariaDB's, the family's option numbers are its own.
#ifdef MARIADB_BASE_VERSION
constexpr unsigned InHeader(std::string_view Name)
{
#define CLIENT_OPTION(Option, Number, Kind) \
    if (Name == #Option)                    \
        return ::Option;
#include "mysql/MariaDBOptions.inc"
    return ~0u;
}

constexpr bool SameAsHeader()
{
    for (const TClientOption& Option : MariaDBOptions)
        if (InHeader(Option.Name) != Option.Number)
            return false;
    return true;
}
static_assert(SameAsHeader(), "an option number of MariaDBOptions.inc differs from the client header");

// The table written out by hand for the tests agrees with the header too.
constexpr bool PublishedAsInHeader()
{
    for (const TPublishedOption& Option : kPublishedOptions)
        if (Option.Family == clfMariaDB && InHeader(Option.Name) != Option.Number)
            return false;
    return true;
}
static_assert(PublishedAsInHeader(), "a MariaDB option number of PublishedOptions.h differs from the client header");
#endif

}  // namespace
