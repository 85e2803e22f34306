// The four catalogue listings: one statement each, and one loop over the
// rows of its result.
#include "connection/MySQLConnection.h"

#include "mysql/mysql.h"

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

// The fields of SHOW COLUMNS and SHOW INDEX that the details read.
enum : unsigned { kColumnType = 1, kColumnNull, kColumnKey, kColumnDefault, kColumnExtra };
enum : unsigned { kIndexNonUnique = 1, kIndexKeyName, kIndexSeq, kIndexColumnName };

} // namespace

void TMySQLConnection::List(const String& Statement, unsigned Column, TStrings* List, const TRowReader* Details)
{
    using namespace clientlib;
    if (!List || !FClientHandle || !mysql_query || !mysql_store_result)
        return;
    if (mysql_query(FClientHandle, Statement.c_str()) != 0)
        return;
    // A stored result is complete or null: a server that stops or garbles
    // its answer gives no result, so the list gets every name or none.
    MYSQL_RES* Result = mysql_store_result(FClientHandle);
    if (!Result)
        return;
    // Whatever a server sends, a row is never read past its last column.
    const unsigned Width = ResultWidth(FClientHandle, Result);
    const bool ReadDetails = Details && Width >= Details->Width;
    if (mysql_fetch_row && Column < Width) {
        TUpdateGuard Batch(*List);
        while (MYSQL_ROW Row = mysql_fetch_row(Result)) {
            const char* Field = Row[Column];
            List->Add(Field ? String(Field) : String());
            if (ReadDetails)
                Details->Read(Row);
        }
    }
    if (mysql_free_result)
        mysql_free_result(Result);
}

void TMySQLConnection::ListDatabases(TStrings* List)
{
    this->List("SHOW DATABASES;", 0, List);
}

void TMySQLConnection::ListTables(const String& Database, TStrings* List)
{
    this->List(ShowTablesStatement(Database), 0, List);
}

void TMySQLConnection::ListColumns(const String& Database, const String& Table, TStrings* List)
{
    this->List(ShowColumnsStatement(Database, Table), 0, List);
}

void TMySQLConnection::ListIndexes(const String& Database, const String& Table, TStrings* List)
{
    this->List(ShowIndexStatement(Database, Table), 2, List);
}

void TMySQLConnection::ListColumns(const String& Database, const String& Table, TStrings* List,
                                   std::vector<TColumnDetails>* Details)
{
    if (!Details)
        return ListColumns(Database, Table, List);
    const TRowReader Reader{kColumnExtra + 1, [Details](const char* const* Row) {
                                Details->push_back({FieldOf(Row, kColumnType), FieldOf(Row, kColumnNull),
                                                    FieldOf(Row, kColumnKey), FieldOf(Row, kColumnDefault),
                                                    FieldOf(Row, kColumnExtra)});
                            }};
    this->List(ShowColumnsStatement(Database, Table), 0, List, &Reader);
}

void TMySQLConnection::ListIndexes(const String& Database, const String& Table, TStrings* List,
                                   std::vector<TIndexDetails>* Details)
{
    if (!Details)
        return ListIndexes(Database, Table, List);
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
