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
using my_ulonglong = unsigned long long;
using MYSQL_ROW = char**;  // one row: a pointer per field, null for SQL NULL
using MYSQL_ROW_OFFSET = MYSQL_ROWS*;
using MYSQL_FIELD_OFFSET = unsigned int;

// Option numbers for mysql_options; the program sets the connect timeout only.
enum mysql_option { MYSQL_OPT_CONNECT_TIMEOUT = 0 };

enum mysql_enum_shutdown_level { SHUTDOWN_DEFAULT = 0 };

}  // namespace clientlib
