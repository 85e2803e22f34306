// The four catalogue listings: one statement each, and one loop over the
// rows of its result.
#include "connection/Session.h"

#include "connection/Reasons.h"
#include "connection/SqlText.h"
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

// The name of a result's column. Both library families' MYSQL_FIELD begin
// with it, a char* (the one member the program reads).
const char* ColumnName(clientlib::MYSQL_RES* Result, unsigned Index)
{
    clientlib::MYSQL_FIELD* Field = clientlib::mysql_fetch_field_direct(Result, Index);
    return Field ? *reinterpret_cast<const char* const*>(Field) : nullptr;
}

// Whether Name is one of Wanted's names, "A|B" being either.
bool NamedAs(const char* Name, std::string_view Wanted)
{
    if (!Name)
        return false;
    while (!Wanted.empty()) {
        const std::size_t End = std::min(Wanted.find('|'), Wanted.size());
        if (Wanted.substr(0, End) == Name)
            return true;
        Wanted.remove_prefix(std::min(End + 1, Wanted.size()));
    }
    return false;
}

// "A|B" as "A or B".
String Alternatives(std::string_view Wanted)
{
    String Words;
    for (const char C : Wanted)
        Words += C == '|' ? String(" or ") : String(1, C);
    return Words;
}

// The position of each wanted column in a result of Width columns; the
// first one missing, if any, in Missing.
std::vector<unsigned> ColumnsNamed(clientlib::MYSQL_RES* Result, unsigned Width,
                                   std::span<const char* const> Wanted, const char*& Missing)
{
    std::vector<unsigned> At;
    for (const char* Name : Wanted) {
        unsigned I = 0;
        while (I < Width && !NamedAs(ColumnName(Result, I), Name))
            ++I;
        if (I == Width) {
            Missing = Name;
            return {};
        }
        At.push_back(I);
    }
    return At;
}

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
    // A stored result is complete or null: a server that stops or garbles
    // its answer gives no result, so the list gets every name or none.
    const TOwnedResult Stored = StoredResult(Statement);
    MYSQL_RES* Result = Stored.get();
    if (!Result)
        return;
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

void TSession::Select(const String& Statement, std::span<const char* const> Wanted, const TFieldsReader& Read)
{
    ForgetListError();
    if (!FClientHandle)
        return Fail({0, "Not connected."});
    using namespace clientlib;
    if (!mysql_query || !mysql_store_result || !mysql_fetch_row || !mysql_fetch_field_direct)
        return Fail({0, "The client library lacks mysql_query, mysql_store_result, mysql_fetch_row or "
                        "mysql_fetch_field_direct, which reading the catalogue needs."});
    const TOwnedResult Stored = StoredResult(Statement);
    MYSQL_RES* Result = Stored.get();
    if (!Result)
        return;
    const unsigned Width = ResultWidth(FClientHandle, Result);
    const char* Missing = nullptr;
    const std::vector<unsigned> At = ColumnsNamed(Result, Width, Wanted, Missing);
    if (Missing)
        return Fail({0, "The server's answer has no column " + Alternatives(Missing) + "."});
    std::vector<std::optional<std::string_view>> Fields(At.size());
    while (MYSQL_ROW Row = mysql_fetch_row(Result)) {
        const unsigned long* Lengths = mysql_fetch_lengths ? mysql_fetch_lengths(Result) : nullptr;
        for (std::size_t I = 0; I < At.size(); ++I) {
            const char* Field = Row[At[I]];
            Fields[I] = !Field ? std::nullopt
                        : Lengths ? std::optional<std::string_view>(std::string_view(Field, Lengths[At[I]]))
                                  : std::optional<std::string_view>(Field);
        }
        Read(Fields.data());
    }
}

void TResultFree::operator()(clientlib::MYSQL_RES* Result) const
{
    if (clientlib::mysql_free_result)
        clientlib::mysql_free_result(Result);
}

TOwnedResult TSession::StoredResult(const String& Statement)
{
    using namespace clientlib;
    if (mysql_query(FClientHandle, Statement.c_str()) != 0) {
        FailWithLibraryReason("The server refused the statement.");
        return nullptr;
    }
    TOwnedResult Result(mysql_store_result(FClientHandle));
    if (!Result)
        FailWithLibraryReason("The server sent no result.");
    return Result;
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
    const TUnlimitedWaits Waits(FInterruption, Request.WaitsForTheServer());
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
    default:
        ForgetListError();
        ListMore(Request, Result);
        Result.Failure = ListError();
        return;
    }
    Result.Names = Names.Extract();
    Result.Failure = ListError();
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

String ShowCreateStatement(const String& Database, const String& Table, bool View)
{
    return String(View ? "SHOW CREATE VIEW " : "SHOW CREATE TABLE ") + QuotedIdentifier(Database) + "." +
           QuotedIdentifier(Table) + ";";
}
