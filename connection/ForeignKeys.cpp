/*
 * Builds the catalogue query for a table's foreign keys, folds its rows, one per key column, into
 * one TForeignKey per constraint, and looks up what a column references. The folding relies on the
 * query's sort order, and the lookup on the paired column lists that the folding fills.
 */
#include "connection/ForeignKeys.h"

#include "connection/SqlText.h"

namespace {

// Indexes into a row, so the order must stay that of kForeignKeyColumns.
enum : std::size_t { kName, kDatabase, kTable, kColumn, kRefDatabase, kRefTable, kRefColumn };

String Text(std::optional<std::string_view> Field)
{
    return Field ? String(*Field) : String();
}

bool SameKey(const TForeignKey& Key, const std::optional<std::string_view>* Row)
{
    return Key.Name == Text(Row[kName]) && Key.Database == Text(Row[kDatabase]) && Key.Table == Text(Row[kTable]);
}

} // namespace

// Names are hexadecimal literals, compared byte for byte (TableStatus.cpp).
String ForeignKeysStatement(const String& Database, const String& Table, bool BothWays)
{
    const String Held = "TABLE_SCHEMA = " + HexLiteral(Database) + " AND TABLE_NAME = " + HexLiteral(Table);
    const String Referencing =
        "REFERENCED_TABLE_SCHEMA = " + HexLiteral(Database) + " AND REFERENCED_TABLE_NAME = " + HexLiteral(Table);
    // The NOT NULL test drops primary and unique keys. The parentheses keep it applied to both
    // sides of the OR, as AND binds tighter.
    return "SELECT CONSTRAINT_NAME, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, REFERENCED_TABLE_SCHEMA, "
           "REFERENCED_TABLE_NAME, REFERENCED_COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE "
           "WHERE REFERENCED_TABLE_NAME IS NOT NULL AND (" +
           Held + (BothWays ? " OR " + Referencing : String()) +
           ") ORDER BY TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, ORDINAL_POSITION;";
}

void AddForeignKeyRow(std::vector<TForeignKey>& Keys, const std::optional<std::string_view>* Row)
{
    // Comparing with the last key alone suffices because the rows of a constraint arrive together:
    // a two-column key pushes on its first row and only appends on its second.
    if (Keys.empty() || !SameKey(Keys.back(), Row))
        Keys.push_back({Text(Row[kName]), Text(Row[kDatabase]), Text(Row[kTable]), {}, Text(Row[kRefDatabase]),
                        Text(Row[kRefTable]), {}});
    Keys.back().Columns.push_back(Text(Row[kColumn]));
    Keys.back().RefColumns.push_back(Text(Row[kRefColumn]));
}

String ReferencedColumn(const std::vector<TForeignKey>& Keys, const String& Database, const String& Table,
                        const String& Column)
{
    for (const TForeignKey& Key : Keys) {
        // Keys read both ways also include other tables' keys.
        if (Key.Database != Database || Key.Table != Table)
            continue;
        for (std::size_t I = 0; I < Key.Columns.size() && I < Key.RefColumns.size(); ++I)
            if (Key.Columns[I] == Column)
                return QuotedIdentifier(Key.RefDatabase) + "." + QuotedIdentifier(Key.RefTable) + "." +
                       QuotedIdentifier(Key.RefColumns[I]);
    }
    return {};
}
