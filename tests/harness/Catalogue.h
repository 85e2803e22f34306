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
