// The four listings over results of any shape, as the fixture client library
// hands them out: any width (none included), rows of any number of fields,
// NULL fields, fields of any length, any number of rows. A listing appends
// either nothing or its column of every row, never reads past a row, and
// frees the result once.
#include "Require.h"
#include "connection/MySQLConnection.h"
#include "mysql/mysql.h"
#include "tests/fixture/FixtureClient.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Reads the input byte by byte; past its end every byte is 0.
class TInput {
public:
    TInput(const std::uint8_t* Data, std::size_t Size) : FRest(reinterpret_cast<const char*>(Data), Size) {}

    bool AtEnd() const { return FRest.empty(); }
    unsigned Byte()
    {
        if (FRest.empty())
            return 0;
        const auto B = static_cast<unsigned char>(FRest.front());
        FRest.remove_prefix(1);
        return B;
    }
    std::string_view Bytes(std::size_t Count)
    {
        const std::string_view Taken = FRest.substr(0, Count);
        FRest.remove_prefix(Taken.size());
        return Taken;
    }

private:
    std::string_view FRest;
};

using TRow = std::vector<std::optional<String>>; // nullopt is NULL

// A result as the input describes it: a byte for the width (0 to 7), a byte
// for how many times the rows repeat, then rows: a byte for the number of
// fields (0 to 7, whatever the width), each field a byte, 255 for NULL,
// else a length (0 to 127) and that many bytes.
struct TResult {
    int Width = 0;
    std::vector<TRow> Rows;
};

TRow ReadRow(TInput& In)
{
    TRow Row(In.Byte() % 8);
    for (std::optional<String>& Field : Row) {
        const unsigned Length = In.Byte();
        if (Length != 255)
            Field = String(In.Bytes(Length % 128));
    }
    return Row;
}

TResult ReadResult(TInput& In)
{
    TResult Result;
    Result.Width = static_cast<int>(In.Byte() % 8);
    const unsigned Copies = 1 + In.Byte() % 64;
    std::vector<TRow> Rows;
    while (!In.AtEnd())
        Rows.push_back(ReadRow(In));
    for (unsigned I = 0; I < Copies; ++I)
        Result.Rows.insert(Result.Rows.end(), Rows.begin(), Rows.end());
    return Result;
}

struct TListing {
    void (*Run)(TMySQLConnection& Connection, TStrings* List);
    std::size_t Column;
};

constexpr TListing Listings[] = {
    {[](TMySQLConnection& C, TStrings* L) { C.ListDatabases(L); }, 0},
    {[](TMySQLConnection& C, TStrings* L) { C.ListTables("db", L); }, 0},
    {[](TMySQLConnection& C, TStrings* L) { C.ListColumns("db", "t", L); }, 0},
    {[](TMySQLConnection& C, TStrings* L) { C.ListIndexes("db", "t", L); }, 2},
};

// A connection over the fixture library, opened once for the whole run.
TMySQLConnection& Connection()
{
    static TMySQLConnection* Connected = [] {
        const std::filesystem::path Fixture = FIXTURE_CLIENT_LIBRARY;
        auto* C = new TMySQLConnection(nullptr);
        C->LibraryPath = Fixture.parent_path().string();
        C->ServerOption()->DirectConnection()->LibraryName = Fixture.filename().string();
        Require(C->Connect() && TFixtureClient(ClientLibHandle).Bound(), "cannot connect to the fixture library");
        return C;
    }();
    return *Connected;
}

void Script(const TFixtureClient& Fixture, const TResult& Result)
{
    Fixture.Reset();
    Fixture.SetWidth(Result.Width);
    for (const TRow& Row : Result.Rows) {
        std::vector<const char*> Fields;
        for (const std::optional<String>& Field : Row)
            Fields.push_back(Field ? Field->c_str() : nullptr);
        Fixture.AddRow(Fields);
    }
}

// The names the listing must append: its column of every row, as the
// library hands the field out (a NUL-terminated text; NULL and a field the
// row lacks read as empty), or none when the result is too narrow.
std::vector<String> Expected(const TResult& Result, std::size_t Column)
{
    std::vector<String> Names;
    if (Column >= static_cast<std::size_t>(Result.Width))
        return Names;
    for (const TRow& Row : Result.Rows)
        Names.push_back(Column < Row.size() && Row[Column] ? String(Row[Column]->c_str()) : String());
    return Names;
}

std::size_t Occurrences(std::string_view Text, std::string_view Word)
{
    std::size_t Count = 0;
    for (std::size_t At = Text.find(Word); At != std::string_view::npos; At = Text.find(Word, At + 1))
        ++Count;
    return Count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TInput In(Data, Size);
    const TListing& Listing = Listings[In.Byte() % 4];
    const TResult Result = ReadResult(In);
    TMySQLConnection& C = Connection();
    const TFixtureClient Fixture{ClientLibHandle};
    Script(Fixture, Result);

    TStringList List;
    List.Add("kept");
    Listing.Run(C, &List);

    std::vector<String> Names = {"kept"};
    for (String& Name : Expected(Result, Listing.Column))
        Names.push_back(std::move(Name));
    Require(List.Items() == Names, "the listing did not append exactly its column of every row, or nothing");
    Require(Occurrences(Fixture.Log(), "mysql_free_result(R1)") == 1, "the result was not freed once");
    return 0;
}
