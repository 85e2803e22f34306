// What is asked of the catalogue beyond names: a database's table details,
// a table's definition and its foreign keys. Each is one statement whose
// columns are found by name.
#include "connection/Session.h"

namespace {

// A definition longer than this is not kept: no real one comes near it.
constexpr std::size_t kMaxDefinitionBytes = 64u << 20;

constexpr const char* kDefinitionColumns[] = {"Create Table|Create View"};

} // namespace

void TSession::ListMore(const TListingRequest& Request, TListingResult& Result)
{
    switch (Request.Kind) {
    case TListingKind::TableStatus: {
        Result.Status = {};
        Select(TableStatusStatement(Request.Database), kTableStatusColumns,
               [&Result](const std::optional<std::string_view>* Row) { Result.Status.Add(Row); });
        if (!ListError().Reason.empty())
            Result.Status = {};
        return;
    }
    case TListingKind::Definition: {
        int Rows = 0;
        Select(ShowCreateStatement(Request.Database, Request.Table, Request.View), kDefinitionColumns,
               [&Result, &Rows](const std::optional<std::string_view>* Row) {
                   if (Rows++ == 0 && Row[0])
                       Result.Definition = Row[0]->size() <= kMaxDefinitionBytes ? String(*Row[0]) : String();
               });
        if (!ListError().Reason.empty())
            return;
        if (Rows != 1)
            return Fail({0, "The server's answer has " + std::to_string(Rows) + " rows; a definition has one."});
        if (Result.Definition.empty())
            Fail({0, "The server sent no definition, or one longer than " + std::to_string(kMaxDefinitionBytes >> 20) +
                         " MiB."});
        return;
    }
    case TListingKind::ForeignKeys:
        Select(ForeignKeysStatement(Request.Database, Request.Table, Request.Details), kForeignKeyColumns,
               [&Result](const std::optional<std::string_view>* Row) { AddForeignKeyRow(Result.Keys, Row); });
        if (!ListError().Reason.empty())
            Result.Keys.clear();
        return;
    default:
        return;
    }
}
