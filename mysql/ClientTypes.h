// The types of the MySQL C client library's interface, declared here so that
// the program builds without the library's own header. The handle types stay
// opaque: the program only passes them back to the library. They live in a
// namespace of their own so that they never clash with the library's header
// where both are seen together.
#pragma once

namespace clientlib {

struct MYSQL;        // a client handle
struct MYSQL_RES;    // a result set
struct MYSQL_FIELD;  // the description of one column
struct MYSQL_ROWS;   // a row in a stored result

using my_bool = char;
using my_socket = int;
using my_ulonglong = unsigned long long;
using MYSQL_ROW = char**;  // one row: a pointer per field, null for SQL NULL
using MYSQL_ROW_OFFSET = MYSQL_ROWS*;
using MYSQL_FIELD_OFFSET = unsigned int;

// Option numbers for mysql_options. Only the connect timeout's is the same
// in every family; the others are each family's own (ClientOptions.h). The
// fixed type lets every family's numbers be held as this type.
enum mysql_option : int { MYSQL_OPT_CONNECT_TIMEOUT = 0 };

// The values of MySQL's MYSQL_OPT_SSL_MODE (MySQL's family only).
enum mysql_ssl_mode : unsigned {
    SSL_MODE_DISABLED = 1,
    SSL_MODE_PREFERRED,
    SSL_MODE_REQUIRED,
    SSL_MODE_VERIFY_CA,
    SSL_MODE_VERIFY_IDENTITY,
};

enum mysql_enum_shutdown_level { SHUTDOWN_DEFAULT = 0 };

}  // namespace clientlib
