// The four catalogue listings: one statement each, and one loop over the
// rows of its result.
#include "connection/Session.h"

#include "connection/Reasons.h"
#include "mysql/mysql.h"

#include <memory>
#include <unordered_map>

namespace {

// The number of columns of a stored result, as the library reports it.
// Where it cannot say, only the first column is taken to exist: a result
// set has at least one.
unsigned ResultWidth(clientlib::MYSQL* H, clientlib::MYSQL_RES* Result)
{
    using namespace clientlib;
    if (mysql_num_fields)
        return mysql_num_fields(Result);
    if (mysql_field_count)
        return mysql_field_count(H);
    return 1;
}

std::optional<String> FieldOf(const char* const* Row, unsigned Index)
{
    return Row[Index] ? std::optional<String>(Row[Index]) : std::nullopt;
}

// Frees a stored result however its reading ends, an exception included.
struct TResultFree {
    void operator()(clientlib::MYSQL_RES* Result) const
    {
        if (clientlib::mysql_free_result)
            clientlib::mysql_free_result(Result);
    }
};

// The fields of SHOW COLUMNS and SHOW INDEX that the details read.
enum : unsigned { kColumnType = 1, kColumnNull, kColumnKey, kColumnDefault, kColumnExtra };
enum : unsigned { kIndexNonUnique = 1, kIndexKeyName, kIndexSeq, kIndexColumnName };

} // namespace

void TSession::List(const String& Statement, unsigned Column, TStrings* List, const TRowReader* Details)
{
    ForgetListError();
    if (!List)
        return;
    if (!FClientHandle)
        return Fail({0, "Not connected."});
    using namespace clientlib;
    if (!mysql_query || !mysql_store_result)
        return Fail({0, "The client library has no mysql_query or mysql_store_result, which listing needs."});
    if (mysql_query(FClientHandle, Statement.c_str()) != 0)
        return FailWithLibraryReason("The server refused the statement.");
    // A stored result is complete or null: a server that stops or garbles
    // its answer gives no result, so the list gets every name or none.
    const std::unique_ptr<MYSQL_RES, TResultFree> Stored(mysql_store_result(FClientHandle));
    MYSQL_RES* Result = Stored.get();
    if (!Result)
        return FailWithLibraryReason("The server sent no result.");
    // Whatever a server sends, a row is never read past its last column.
    const unsigned Width = ResultWidth(FClientHandle, Result);
    const bool ReadDetails = Details && Width >= Details->Width;
    if (!mysql_fetch_row) {
        Fail({0, "The client library has no mysql_fetch_row, which listing needs."});
    } else if (Column < Width) {
        TUpdateGuard Batch(*List);
        while (MYSQL_ROW Row = mysql_fetch_row(Result)) {
            const char* Field = Row[Column];
            List->Add(Field ? String(Field) : String());
            if (ReadDetails)
                Details->Read(Row);
        }
    } else {
        Fail({0, "The server's answer has " + std::to_string(Width) + " column" + (Width == 1 ? "" : "s") +
                     "; the names are in column " + std::to_string(Column + 1) + "."});
    }
}

void TSession::Fail(TFailure Failure)
{
    std::lock_guard Lock(FLock);
    FListError = std::move(Failure);
}

// The library's words for the failed call, or Otherwise. A failure of the
// connection itself ends the session, which is then closed.
void TSession::FailWithLibraryReason(const String& Otherwise)
{
    const unsigned Number = clientlib::mysql_errno ? clientlib::mysql_errno(FClientHandle) : 0;
    String Reason = LibraryReason(FClientHandle, {});
    Fail({Number, Reason.empty() ? Otherwise : std::move(Reason)});
    if (EndsTheSession(Number))
        Close();
}

void TSession::ColumnsOf(const String& Database, const String& Table, TStrings* List,
                                 std::vector<TColumnDetails>* Details)
{
    if (!Details)
        return this->List(ShowColumnsStatement(Database, Table), 0, List);
    const TRowReader Reader{kColumnExtra + 1, [Details](const char* const* Row) {
                                Details->push_back({FieldOf(Row, kColumnType), FieldOf(Row, kColumnNull),
                                                    FieldOf(Row, kColumnKey), FieldOf(Row, kColumnDefault),
                                                    FieldOf(Row, kColumnExtra)});
                            }};
    this->List(ShowColumnsStatement(Database, Table), 0, List, &Reader);
}

void TSession::IndexesOf(const String& Database, const String& Table, TStrings* List,
                                 std::vector<TIndexDetails>* Details)
{
    if (!Details)
        return this->List(ShowIndexStatement(Database, Table), kIndexKeyName, List);
    const std::size_t First = Details->size();
    const int FirstName = List ? List->Count() : 0;
    const TRowReader Reader{kIndexColumnName + 1, [Details](const char* const* Row) {
                                Details->push_back({FieldOf(Row, kIndexNonUnique), FieldOf(Row, kIndexSeq),
                                                    FieldOf(Row, kIndexColumnName), 0});
                            }};
    this->List(ShowIndexStatement(Database, Table), kIndexKeyName, List, &Reader);
    // An index has as many columns as the result has rows of its name.
    const int Read = static_cast<int>(Details->size() - First);
    std::unordered_map<String, int> Columns;
    for (int I = 0; I < Read; ++I)
        ++Columns[List->Get(FirstName + I)];
    for (int I = 0; I < Read; ++I)
        (*Details)[First + std::size_t(I)].Columns = Columns[List->Get(FirstName + I)];
}

void TSession::ForgetListError()
{
    std::lock_guard Lock(FLock);
    FListError = {};
}

TFailure TSession::ListError() const
{
    std::lock_guard Lock(FLock);
    return FListError;
}

void TSession::List(const TListingRequest& Request, TListingResult& Result)
{
    TStringList Names;
    Result.Columns.clear();
    Result.Indexes.clear();
    auto* Columns = Request.Details ? &Result.Columns : nullptr;
    auto* Indexes = Request.Details ? &Result.Indexes : nullptr;
    switch (Request.Kind) {
    case TListingKind::Databases:
        List("SHOW DATABASES;", 0, &Names);
        break;
    case TListingKind::Tables:
        List(ShowTablesStatement(Request.Database), 0, &Names);
        break;
    case TListingKind::Columns:
        ColumnsOf(Request.Database, Request.Table, &Names, Columns);
        break;
    case TListingKind::Indexes:
        IndexesOf(Request.Database, Request.Table, &Names, Indexes);
        break;
    case TListingKind::Find:
        if (Request.Found)
            Find(*Request.Found);
        break;
    }
    Result.Names = Names.Extract();
    Result.Failure = ListError();
}

String QuotedIdentifier(const String& Name)
{
    String Quoted;
    Quoted.reserve(Name.size() + 2);
    Quoted += '`';
    for (char C : Name) {
        Quoted += C;
        if (C == '`')
            Quoted += '`';
    }
    Quoted += '`';
    return Quoted;
}

String ShowTablesStatement(const String& Database)
{
    return "SHOW TABLES FROM " + QuotedIdentifier(Database) + ";";
}

String ShowColumnsStatement(const String& Database, const String& Table)
{
    return "SHOW COLUMNS FROM " + QuotedIdentifier(Table) + " FROM " + QuotedIdentifier(Database) + ";";
}

String ShowIndexStatement(const String& Database, const String& Table)
{
    return "SHOW INDEX FROM " + QuotedIdentifier(Table) + " FROM " + QuotedIdentifier(Database) + ";";
}
