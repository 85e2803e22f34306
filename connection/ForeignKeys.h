// The foreign keys of a table both ways: those it holds and those of other
// tables that reference it, from the catalogue's KEY_COLUMN_USAGE.
#pragma once

#include "platform/Classes.h"

#include <optional>
#include <string_view>
#include <vector>

struct TForeignKey {
    String Name;                      // the constraint's name
    String Database, Table;           // the table that holds it
    std::vector<String> Columns;      // its columns, in order
    String RefDatabase, RefTable;     // the table it references
    std::vector<String> RefColumns;   // the columns referenced, in order
};

// The columns of KEY_COLUMN_USAGE read, by name.
inline constexpr const char* kForeignKeyColumns[] = {"CONSTRAINT_NAME",         "TABLE_SCHEMA",
                                                     "TABLE_NAME",              "COLUMN_NAME",
                                                     "REFERENCED_TABLE_SCHEMA", "REFERENCED_TABLE_NAME",
                                                     "REFERENCED_COLUMN_NAME"};
// Both ways, or only the keys the table holds.
String ForeignKeysStatement(const String& Database, const String& Table, bool BothWays);
// Adds one row (fields in the order of kForeignKeyColumns, null for SQL
// NULL) to Keys: a row of the same constraint as the last key adds a column.
void AddForeignKeyRow(std::vector<TForeignKey>& Keys, const std::optional<std::string_view>* Row);

// "`db`.`t`.`c`" that the column Column of Database.Table references, from
// Keys; empty when none of them is of that column.
String ReferencedColumn(const std::vector<TForeignKey>& Keys, const String& Database, const String& Table,
                        const String& Column);
