// What the column and index listings tell of a name beside the name itself,
// taken from the same rows, and the short text that describes it.
#pragma once

#include "platform/Classes.h"

#include <optional>

// The fields of a SHOW COLUMNS row after Field; nullopt for SQL NULL.
struct TColumnDetails {
    std::optional<String> Type, Null, Key, Default, Extra;
};

// The fields of a SHOW INDEX row that describe its index; nullopt for SQL
// NULL. Columns counts the rows of the same Key_name in the result.
struct TIndexDetails {
    std::optional<String> NonUnique, SeqInIndex, ColumnName;
    int Columns = 0;
};

// For example "int unsigned, NOT NULL, primary key, auto_increment".
String ColumnHint(const TColumnDetails& Details);
// For example "PRIMARY: unique, column 1 of 2: `id`".
String IndexHint(const String& KeyName, const TIndexDetails& Details);

// Field cut to a readable length at a character boundary, with an ellipsis.
String ShortField(const String& Field);
