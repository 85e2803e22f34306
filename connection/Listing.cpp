// Running a request's query (Queries.h): its statement, and one loop over
// the rows of its result, stored whole or read as it arrives.
#include "connection/Session.h"

#include "connection/Queries.h"
#include "connection/Reasons.h"
#include "connection/SqlText.h"
#include "mysql/mysql.h"

#include <algorithm>
#include <memory>

namespace {

// No more rows than this are made room for ahead: a list holds at most
// INT_MAX names (its counts are ints).
constexpr clientlib::my_ulonglong kMaxReserved = 0x7fffffff;

// The number of columns of a stored result, as the library reports it.
// Where it cannot say, only the first column is taken to exist: a result
// set has at least one.
unsigned ResultWidth(clientlib::MYSQL* H, clientlib::MYSQL_RES* Result)
{
    using namespace clientlib;
    // The library's functions are pointers that are null where the loaded library lacks them,
    // hence the test before each call.
    if (mysql_num_fields)
        return mysql_num_fields(Result);
    if (mysql_field_count)
        return mysql_field_count(H);
    return 1;
}

// The fields at At of Row, each Lengths long where they are known, else up
// to its first NUL.
void FieldsAt(const char* const* Row, const unsigned long* Lengths, std::span<const unsigned> At,
              std::optional<std::string_view>* Fields)
{
    for (std::size_t I = 0; I < At.size(); ++I) {
        const char* Field = Row[At[I]];
        Fields[I] = !Field    ? std::nullopt
                    : Lengths ? std::optional<std::string_view>(std::string_view(Field, Lengths[At[I]]))
                              : std::optional<std::string_view>(Field);
    }
}

// The width a result needs for a row to have every one of the columns At.
unsigned WidthFor(std::span<const unsigned> At)
{
    return At.empty() ? 0 : *std::max_element(At.begin(), At.end()) + 1;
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
    // For "Key|Name" the first pass has End 3, compares "Key" and drops four characters; the
    // second has End 4, the whole of "Name". The match is exact, case included.
    while (!Wanted.empty()) {
        const std::size_t End = std::min(Wanted.find('|'), Wanted.size());
        if (Wanted.substr(0, End) == Name)
            return true;
        // After the last name there is no '|' to skip, so End + 1 would lie past the end; the
        // limit leaves an empty view, which ends the loop.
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
        // The stored result knows its rows: the list grows once, not by
        // doubling, which would move every name again and touch twice the
        // memory.
        if (mysql_num_rows)
            List->Reserve(static_cast<std::size_t>(std::min<my_ulonglong>(mysql_num_rows(Result), kMaxReserved)));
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
        FieldsAt(Row, mysql_fetch_lengths ? mysql_fetch_lengths(Result) : nullptr, At, Fields.data());
        Read(Fields.data());
    }
}

// Sends the statement, then reads its rows as they come, so that the first
// ones are handed on while the rest are on their way. A row that did not
// come, the result breaking off, fails once the rows so far are read.
std::size_t TSession::Stream(const TQuery& Query, const TListingRequest& Request, const TQuote& Quote,
                             TListingResult& Into)
{
    using namespace clientlib;
    if (!mysql_query || !mysql_use_result || !mysql_fetch_row || !mysql_num_fields) {
        String Words = "The client library lacks mysql_use_result, mysql_fetch_row or mysql_num_fields, which a ";
        Words += Query.Called;
        Fail({0, Words + " needs."});
        return 0;
    }
    if (mysql_query(FClientHandle, Query.Statement(Request, Quote).c_str()) != 0) {
        String Words = "The server refused the ";
        Words += Query.Called;
        FailWithLibraryReason(Words + ".");
        return 0;
    }
    const TOwnedResult Result(mysql_use_result(FClientHandle));
    if (!Result) {
        FailWithLibraryReason("The server sent no result.");
        return 0;
    }
    const unsigned Width = mysql_num_fields(Result.get());
    if (const unsigned Needed = WidthFor(Query.At); Width < Needed) {
        String Words = "The server's answer has ";
        Words += std::to_string(Width);
        Words += Width == 1 ? " column; a " : " columns; a ";
        Words += Query.Called;
        Fail({0, Words + " reads " + std::to_string(Needed) + "."});
        return 0;
    }
    std::vector<std::optional<std::string_view>> Fields(Query.At.size());
    std::size_t Rows = 0;
    while (MYSQL_ROW Row = mysql_fetch_row(Result.get())) {
        FieldsAt(Row, nullptr, Query.At, Fields.data());
        Query.Add(Request, Into, Fields.data());
        ++Rows;
    }
    if (mysql_errno && mysql_errno(FClientHandle) != 0)
        FailWithLibraryReason("The server's answer broke off.");
    return Rows;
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
    // Number and words are both taken from the handle before Close, which frees it and sets it to
    // null.
    const unsigned Number = clientlib::mysql_errno ? clientlib::mysql_errno(FClientHandle) : 0;
    String Reason = LibraryReason(FClientHandle, {});
    Fail({Number, Reason.empty() ? Otherwise : std::move(Reason)});
    if (EndsTheSession(Number))
        Close();
}

void TSession::ForgetListError()
{
    std::lock_guard Lock(FLock);
    FListError = {};
}

// Returns a copy made under the lock, so a later listing cannot change it in the caller's hands.
TFailure TSession::ListError() const
{
    std::lock_guard Lock(FLock);
    return FListError;
}

// Every kind the same way: its query's statement and reading, into a result
// of its own that replaces the listing's only when nothing failed.
void TSession::List(const TListingRequest& Request, TListingResult& Result)
{
    const TUnlimitedWaits Waits(FInterruption, Request.WaitsForTheServer());
    const TQuery& Query = QueryOf(Request.Kind);
    ForgetListError();
    if (Query.Begin && !Query.Begin(Request)) {
        Result.Failure = {};
        return;
    }
    TListingResult Read;
    const std::size_t Rows = ReadRows(Query, Request, Read);
    if (Query.End)
        Query.End(Request);
    if (ListError().Reason.empty() && Query.Finish)
        if (String Words = Query.Finish(Request, Read, Rows); !Words.empty())
            Fail({0, std::move(Words)});
    Result.Failure = ListError();
    if (!Result.Failure.Reason.empty())
        return;
    Result.Names = std::move(Read.Names);
    Result.Columns = std::move(Read.Columns);
    Result.Indexes = std::move(Read.Indexes);
    Result.Status = std::move(Read.Status);
    Result.Definition = std::move(Read.Definition);
    Result.Keys = std::move(Read.Keys);
}

std::size_t TSession::ReadRows(const TQuery& Query, const TListingRequest& Request, TListingResult& Into)
{
    if (!FClientHandle) {
        Fail({0, "Not connected."});
        return 0;
    }
    const TQuote Quote = [this](const String& Value) { return StringLiteral(FClientHandle, Value); };
    switch (Query.Reading) {
    case TReading::Names: {
        // The details' fields by position, as the names' loop hands each row over.
        std::vector<std::optional<std::string_view>> Fields(Query.At.size());
        const TRowReader Details{WidthFor(Query.At), [&](const char* const* Row) {
                                     FieldsAt(Row, nullptr, Query.At, Fields.data());
                                     Query.Add(Request, Into, Fields.data());
                                 }};
        TStringList Names;
        List(Query.Statement(Request, Quote), Query.NameColumn, &Names,
             Request.Details && Query.Add ? &Details : nullptr);
        Into.Names = Names.Extract();
        return Into.Names.size();
    }
    case TReading::Named: {
        std::size_t Rows = 0;
        Select(Query.Statement(Request, Quote), Query.Named, [&](TRowFields Row) {
            Query.Add(Request, Into, Row);
            ++Rows;
        });
        return Rows;
    }
    case TReading::Streamed:
        return Stream(Query, Request, Quote, Into);
    }
    return 0;
}

String ShowTablesStatement(const String& Database)
{
    return "SHOW TABLES FROM " + QuotedIdentifier(Database) + ";";
}

String ShowColumnsStatement(const String& Database, const String& Table)
{
    // Table and database are quoted separately, so a dot inside either name stays part of that
    // name.
    return "SHOW COLUMNS FROM " + QuotedIdentifier(Table) + " FROM " + QuotedIdentifier(Database) + ";";
}

String ShowIndexStatement(const String& Database, const String& Table)
{
    return "SHOW INDEX FROM " + QuotedIdentifier(Table) + " FROM " + QuotedIdentifier(Database) + ";";
}

String ShowCreateStatement(const String& Database, const String& Table, bool View)
{
    // The dot stands outside the quotes, where it separates the names: `shop`.`orders`.
    return String(View ? "SHOW CREATE VIEW " : "SHOW CREATE TABLE ") + QuotedIdentifier(Database) + "." +
           QuotedIdentifier(Table) + ";";
}
