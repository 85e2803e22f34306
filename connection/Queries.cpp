// Every kind of request's query (Queries.h), in the order of TListingKind.
#include "connection/Queries.h"

#include "connection/Find.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace {

// A definition longer than this is not kept: no real one comes near it.
constexpr std::size_t kMaxDefinitionBytes = 64u << 20;

// SQL NULL and an empty field both come out as an empty string; a caller that must tell them apart
// has to look at Field itself.
String Text(std::optional<std::string_view> Field)
{
    return Field ? String(*Field) : String();
}

// Keeps NULL distinct from empty, and copies the bytes so that the result does not depend on the
// row's own storage.
std::optional<String> Kept(std::optional<std::string_view> Field)
{
    return Field ? std::optional<String>(String(*Field)) : std::nullopt;
}

// The fields of SHOW COLUMNS and SHOW INDEX that the details read.
constexpr unsigned kColumnDetails[] = {1, 2, 3, 4, 5}; // Type, Null, Key, Default, Extra
// Column numbers count from zero, so this is the third column of the result.
constexpr unsigned kIndexKeyName = 2;
// The order here sets the order in Row: Row[0] is column 1, Row[1] column 3 and Row[2] column 4.
constexpr unsigned kIndexDetails[] = {1, 3, 4}; // Non_unique, Seq_in_index, Column_name
// The search's: database, table, column (NULL for a table), kind or type.
constexpr unsigned kFoundColumns[] = {0, 1, 2, 3};

// One entry with two alternatives, so a table's and a view's definition both arrive as Row[0].
constexpr const char* kDefinitionColumns[] = {"Create Table|Create View"};

// An index has as many columns as the result has rows of its name.
String CountIndexColumns(const TListingRequest&, TListingResult& Into, std::size_t)
{
    // Names and Indexes are matched by position. Indexes stays empty when no details were read,
    // and the smaller size then makes both loops do nothing.
    const std::size_t Read = std::min(Into.Indexes.size(), Into.Names.size());
    std::unordered_map<String, int> Columns;
    for (std::size_t I = 0; I < Read; ++I)
        ++Columns[Into.Names[I]];
    // A second pass is needed because a count is final only after the last row: names PRIMARY,
    // PRIMARY, by_name give 2, 2, 1.
    for (std::size_t I = 0; I < Read; ++I)
        Into.Indexes[I].Columns = Columns[Into.Names[I]];
    return {};
}

// Turns an answer that is not exactly one usable definition into a reason; an empty return accepts
// it.
String CheckDefinition(const TListingRequest&, TListingResult& Into, std::size_t Rows)
{
    String Words;
    // The row count is judged first, so an answer without rows is reported as 0 rows and not as a
    // missing definition.
    if (Rows != 1) {
        Words = "The server's answer has ";
        Words += std::to_string(Rows);
        Words += " rows; a definition has one.";
    } else if (Into.Definition.empty()) {
        // Definition is empty here for a NULL field, an empty one or one over the limit, which the
        // words therefore name together. The shift turns 64 << 20 bytes back into 64.
        Words = "The server sent no definition, or one longer than ";
        Words += std::to_string(kMaxDefinitionBytes >> 20);
        Words += " MiB.";
    }
    return Words;
}

// QueryOf indexes this table by kind, so the entries must keep the order of the enum. The lambdas
// capture nothing, which lets them convert to the plain function pointers of TQuery.
constexpr TQuery kQueries[] = {
    {.Kind = TListingKind::Databases,
     .Reading = TReading::Names,
     .Statement = [](const TListingRequest&, const TQuote&) { return String("SHOW DATABASES;"); }},
    {.Kind = TListingKind::Tables,
     .Reading = TReading::Names,
     .Statement = [](const TListingRequest& Request, const TQuote&) {
         return ShowTablesStatement(Request.Database);
     }},
    {.Kind = TListingKind::Columns,
     .Reading = TReading::Names,
     .Statement = [](const TListingRequest& Request, const TQuote&) {
         return ShowColumnsStatement(Request.Database, Request.Table);
     },
     .At = kColumnDetails,
     .Add = [](const TListingRequest&, TListingResult& Into, TRowFields Row) {
         // Row follows kColumnDetails, not the result's own numbering: Row[0] is result column 1,
         // the type.
         Into.Columns.push_back({Kept(Row[0]), Kept(Row[1]), Kept(Row[2]), Kept(Row[3]), Kept(Row[4])});
     }},
    {.Kind = TListingKind::Indexes,
     .Reading = TReading::Names,
     .Statement = [](const TListingRequest& Request, const TQuote&) {
         return ShowIndexStatement(Request.Database, Request.Table);
     },
     .NameColumn = kIndexKeyName,
     .At = kIndexDetails,
     .Add = [](const TListingRequest&, TListingResult& Into, TRowFields Row) {
         // The closing 0 is a placeholder for Columns, which CountIndexColumns fills in once all
         // rows are read.
         Into.Indexes.push_back({Kept(Row[0]), Kept(Row[1]), Kept(Row[2]), 0});
     },
     .Finish = CountIndexColumns},
    {.Kind = TListingKind::TableStatus,
     .Reading = TReading::Named,
     .Statement = [](const TListingRequest& Request, const TQuote&) {
         return TableStatusStatement(Request.Database);
     },
     .Named = kTableStatusColumns,
     .Add = [](const TListingRequest&, TListingResult& Into, TRowFields Row) { Into.Status.Add(Row); },
     .Count = [](const TListingResult& Result) { return Result.Status.Count(); }},
    {.Kind = TListingKind::Definition,
     .Reading = TReading::Named,
     .Statement = [](const TListingRequest& Request, const TQuote&) {
         return ShowCreateStatement(Request.Database, Request.Table, Request.View);
     },
     .Named = kDefinitionColumns,
     .Add = [](const TListingRequest&, TListingResult& Into, TRowFields Row) {
         // A NULL field leaves Definition untouched; an oversized one empties it. CheckDefinition
         // then reports either.
         if (Row[0])
             Into.Definition = Row[0]->size() <= kMaxDefinitionBytes ? String(*Row[0]) : String();
     },
     .Finish = CheckDefinition,
     .Count = [](const TListingResult& Result) -> std::size_t { return Result.Definition.empty() ? 0 : 1; }},
    {.Kind = TListingKind::ForeignKeys,
     .Reading = TReading::Named,
     .Statement = [](const TListingRequest& Request, const TQuote&) {
         return ForeignKeysStatement(Request.Database, Request.Table, Request.Details);
     },
     .Named = kForeignKeyColumns,
     .Add = [](const TListingRequest&, TListingResult& Into, TRowFields Row) { AddForeignKeyRow(Into.Keys, Row); },
     .Count = [](const TListingResult& Result) { return Result.Keys.size(); }},
    // What the search finds goes to its inbox as it arrives, not to the result.
    {.Kind = TListingKind::Find,
     .Reading = TReading::Streamed,
     .Statement = [](const TListingRequest& Request, const TQuote& Quote) {
         // Found is dereferenced unchecked here and in Add and End, which relies on Begin having
         // returned true.
         return FindStatement(Request.Found->Query(), Quote);
     },
     .At = kFoundColumns,
     .Add = [](const TListingRequest& Request, TListingResult&, TRowFields Row) {
         // The last value says whether the column field was present. Text makes a NULL column an
         // empty string, so without it a table match could not be told from a column match.
         Request.Found->Offer({Text(Row[0]), Text(Row[1]), Text(Row[2]), Text(Row[3]), Row[2].has_value()});
     },
     .Begin = [](const TListingRequest& Request) {
         // A request without an inbox makes this return false, meaning there is nothing to ask.
         if (Request.Found)
             Request.Found->Begin();
         return Request.Found != nullptr;
     },
     .End = [](const TListingRequest& Request) { Request.Found->Flush(); },
     .Called = "search"},
};

// Evaluated by the compiler, so a misplaced entry stops the build instead of sending another
// kind's statement.
constexpr bool InKindOrder()
{
    for (std::size_t I = 0; I < std::size(kQueries); ++I)
        if (static_cast<std::size_t>(kQueries[I].Kind) != I)
            return false;
    // The loop sees only entries that exist; comparing sizes also catches a kind added to the list
    // without a query at the end of this table.
    return std::size(kQueries) == std::size(kListingKinds);
}
static_assert(InKindOrder(), "one query for each kind of request, in the order of TListingKind");

} // namespace

const TQuery& QueryOf(TListingKind Kind)
{
    // The index is not checked, so Kind must be one of the enumerators.
    return kQueries[static_cast<std::size_t>(Kind)];
}

std::size_t ListedCount(TListingKind Kind, const TListingResult& Result)
{
    const TQuery& Query = QueryOf(Kind);
    // Kinds whose Add fills something other than Names supply Count: a definition, for instance,
    // counts as 1 when present and 0 when empty.
    return Query.Count ? Query.Count(Result) : Result.Names.size();
}
