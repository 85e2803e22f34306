// Names of the standard catalogue (catalogue.sql), spelled once for every test.
#pragma once

#include <array>

// shop: order_lines has PRIMARY KEY (order_id, line_no) and KEY by_product (product);
// notes has no index; customers has a one-column primary key.
inline constexpr const char* kShopDb = "shop";
inline constexpr const char* kOrderLinesTable = "order_lines";
inline constexpr const char* kByProductIndex = "by_product";
inline constexpr const char* kNotesTable = "notes";
inline constexpr const char* kCustomersTable = "customers";
// column_kinds has a column of each kind a schema commonly has (signed and unsigned integers,
// decimal, text with a charset, an enum with a quote in a value, a generated column, nullable
// columns with and without a default, an expression default), PRIMARY KEY (id, delta) and
// UNIQUE KEY title_code (title, code).
inline constexpr const char* kColumnKindsTable = "column_kinds";

// A database without tables.
inline constexpr const char* kEmptyDb = "empty_db";

// A blank, a hyphen, dots and backquotes in names.
inline constexpr const char* kOddDb = "odd name-with.dots";
inline constexpr const char* kOddTable = "a table";
inline constexpr const char* kOddColumn = "a column";
inline constexpr const char* kTickColumn = "col`tick";
inline constexpr const char* kBacktickDb = "back`tick";
inline constexpr const char* kBacktickTable = "t`1";

// Names that are also SQL keywords and the fixed group names of the tree.
// fields.index has the columns fields and index and KEY fields (fields); index.fields has column a.
inline constexpr const char* kFieldsDb = "fields";
inline constexpr const char* kIndexTable = "index";
inline constexpr const char* kFieldsIndex = "fields";
inline constexpr const char* kIndexDb = "index";
inline constexpr const char* kFieldsTable = "fields";

// Non-ASCII names (UTF-8).
inline constexpr const char* kUnicodeDb = "café_日本";
inline constexpr const char* kUnicodeTable = "ünï";
inline constexpr const char* kUnicodeColumn = "名前";

// Every database the catalogue adds to a fresh server.
inline constexpr std::array<const char*, 7> kCatalogueDbs = {
    kShopDb, kEmptyDb, kOddDb, kBacktickDb, kFieldsDb, kIndexDb, kUnicodeDb};

// kinds_db: parent (InnoDB, a comment with quotes, a newline and a 4-byte character),
// child`tick (references parent), counted (MyISAM, 3 rows), paged (Aria), the view
// parent_codes and the sequence numbers. links_db.orders references kinds_db.parent twice,
// and kinds_db.parent references links_db.orders: a loop across databases.
inline constexpr const char* kKindsDb = "kinds_db";
inline constexpr const char* kLinksDb = "links_db";
inline constexpr const char* kParentTable = "parent";
inline constexpr const char* kChildTable = "child`tick";
inline constexpr const char* kCountedTable = "counted";
inline constexpr const char* kPagedTable = "paged";
inline constexpr const char* kParentView = "parent_codes";
inline constexpr const char* kNumbersSequence = "numbers";
inline constexpr const char* kOrdersTable = "orders";

// find_catalogue: tab_0000 to tab_0299, ten columns each, and names that differ only by case or
// accent or hold `%` and `_`. The Refresh tests add and drop tables in find_refresh and
// find_refresh_list while other tests run, so tests that compare two listings skip those.
inline constexpr const char* kFindDb = "find_catalogue";
inline constexpr std::array<const char*, 2> kChangingDbs = {"find_refresh", "find_refresh_list"};
