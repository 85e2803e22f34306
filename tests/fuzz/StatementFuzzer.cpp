// The statements of the listings carry any two names as quoted identifiers:
// each statement has exactly its fixed shape, the names read back from it
// byte for byte, and no name can close its quotes early.
#include "Require.h"
#include "connection/MySQLConnection.h"
#include "connection/SqlText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

struct TNames {
    String Database;
    String Table;
};

// The first byte gives the length of the database name, which follows; the
// table name is the rest. Both may hold any byte, NUL included.
TNames SplitNames(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0)
        return {};
    const char* Names = reinterpret_cast<const char*>(Data + 1);
    const std::size_t DatabaseSize = std::min<std::size_t>(Data[0], Size - 1);
    return {String(Names, DatabaseSize), String(Names + DatabaseSize, Size - 1 - DatabaseSize)};
}

// Reads a statement from left to right, the way the server's lexer sees a
// quoted identifier: inside the quotes a pair of backquotes is one
// backquote, and a lone backquote ends the identifier.
class TStatementReader {
public:
    explicit TStatementReader(std::string_view Text) : FRest(Text) {}

    bool AtEnd() const { return FRest.empty(); }

    // Takes Word when the text goes on with it.
    bool Take(std::string_view Word)
    {
        if (!FRest.starts_with(Word))
            return false;
        FRest.remove_prefix(Word.size());
        return true;
    }

    // The name of the quoted identifier that the text goes on with; none
    // when it starts with no backquote or never closes.
    std::optional<String> QuotedName()
    {
        if (!Take("`"))
            return std::nullopt;
        String Name;
        while (!FRest.empty()) {
            if (Take("``"))
                Name += '`';
            else if (Take("`"))
                return Name;
            else
                Name += TakeByte();
        }
        return std::nullopt;
    }

private:
    char TakeByte()
    {
        const char C = FRest.front();
        FRest.remove_prefix(1);
        return C;
    }

    std::string_view FRest;
};

// True when Text stops inside an open quoted identifier.
bool EndsInsideQuotes(std::string_view Text)
{
    bool Inside = false;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] != '`')
            continue;
        if (Inside && I + 1 < Text.size() && Text[I + 1] == '`')
            ++I;
        else
            Inside = !Inside;
    }
    return Inside;
}

// mysql_query takes the statement as a C string, so a NUL byte in a name
// cuts it short there. What is left must stop inside the open quotes, where
// the server refuses it, and never read as a complete statement.
void CheckSentText(const String& Statement)
{
    const std::string_view Sent(Statement.c_str());
    if (Sent.size() < Statement.size())
        Require(EndsInsideQuotes(Sent), "a NUL byte cuts the statement outside the quotes");
}

void CheckQuotedIdentifier(const String& Name)
{
    const String Quoted = QuotedIdentifier(Name);
    const auto Backquotes = static_cast<std::size_t>(std::ranges::count(Name, '`'));
    Require(Quoted.size() == Name.size() + Backquotes + 2, "the quoted identifier has the wrong length");
    TStatementReader Reader(Quoted);
    Require(Reader.QuotedName() == Name, "the quoted identifier does not read back as the name");
    Require(Reader.AtEnd(), "the quoted identifier ends before its last byte");
}

// "SHOW TABLES FROM `db`;"
void CheckShowTables(const TNames& Names)
{
    const String Statement = ShowTablesStatement(Names.Database);
    TStatementReader Reader(Statement);
    Require(Reader.Take("SHOW TABLES FROM "), "SHOW TABLES: wrong start");
    Require(Reader.QuotedName() == Names.Database, "SHOW TABLES: the database does not read back");
    Require(Reader.Take(";") && Reader.AtEnd(), "SHOW TABLES: wrong end");
    CheckSentText(Statement);
}

// "<Start>`table` FROM `db`;"
void CheckTableStatement(std::string_view Start, const String& Statement, const TNames& Names)
{
    TStatementReader Reader(Statement);
    Require(Reader.Take(Start), "wrong start");
    Require(Reader.QuotedName() == Names.Table, "the table does not read back");
    Require(Reader.Take(" FROM "), "no FROM between the names");
    Require(Reader.QuotedName() == Names.Database, "the database does not read back");
    Require(Reader.Take(";") && Reader.AtEnd(), "wrong end");
    CheckSentText(Statement);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const TNames Names = SplitNames(Data, Size);
    CheckQuotedIdentifier(Names.Database);
    CheckQuotedIdentifier(Names.Table);
    CheckShowTables(Names);
    CheckTableStatement("SHOW COLUMNS FROM ", ShowColumnsStatement(Names.Database, Names.Table), Names);
    CheckTableStatement("SHOW INDEX FROM ", ShowIndexStatement(Names.Database, Names.Table), Names);
    return 0;
}
