// The catalogue-wide search: one read-only SELECT of information_schema,
// read a row at a time as it arrives (mysql_use_result: its query is in
// Queries.cpp), filtered exactly on our side, and handed to the window in
// batches.
#include "connection/Find.h"

#include <cstdio>
#include <stdexcept>
#include <utility>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr char kLikeEscape = '!';

// ASCII that stands for itself in the pattern: the filter folds no other
// character into it, and every collation compares it alike once lowered.
// `s` and `k` are left out, since the filter folds the long s and the
// Kelvin sign into them.
bool StaysLiteral(char C)
{
    if (C >= '0' && C <= '9')
        return true;
    if (C >= 'a' && C <= 'z')
        return C != 's' && C != 'k';
    return C == ' ' || C == '-' || C == '.' || C == '$' || C == '#' || C == '@' || C == '%' || C == '_' ||
           C == kLikeEscape;
}

char Lowered(char C)
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C + ('a' - 'A')) : C;
}

void AddAnyRun(String& Like)
{
    if (Like.empty() || Like.back() != '%' || (Like.size() >= 2 && Like[Like.size() - 2] == kLikeEscape))
        Like += '%';
}

// A batch goes to the window when it is this large, or when this long has
// passed since the last; the first row goes at once.
constexpr std::size_t kBatchRows = 1024;
constexpr auto kBatchTime = std::chrono::milliseconds(20);

// A batch with room for kBatchRows: one mapping, filled without moving.
TFoundBatch NewBatch()
{
    TFoundBatch Batch;
    Batch.reserve(kBatchRows);
    return Batch;
}

} // namespace

String FindLikePattern(const String& Text)
{
    const bool Pattern = Text.find_first_of("*?") != String::npos;
    String Like;
    if (!Pattern)
        Like += '%';
    for (const char Raw : Text) {
        const char C = Lowered(Raw);
        if (!StaysLiteral(C)) {
            AddAnyRun(Like);
            continue;
        }
        if (C == '%' || C == '_' || C == kLikeEscape)
            Like += kLikeEscape;
        Like += C;
    }
    if (!Pattern)
        AddAnyRun(Like);
    return Like.empty() ? String("%") : Like;
}

String FindStatement(const TFindQuery& Query, const std::function<String(const String&)>& Quote)
{
    const String Like = "LIKE " + Quote(FindLikePattern(Query.Text)) + " ESCAPE '" + kLikeEscape + "'";
    const String InDatabase = Query.Database ? " AND TABLE_SCHEMA = " + Quote(*Query.Database) : String();
    String Tables = "SELECT TABLE_SCHEMA, TABLE_NAME, NULL, TABLE_TYPE FROM information_schema.TABLES"
                    " WHERE LOWER(TABLE_NAME) " + Like + InDatabase;
    String Columns = "SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS"
                     " WHERE LOWER(COLUMN_NAME) " + Like + InDatabase;
    if (Query.Tables && Query.Columns)
        return Tables + " UNION ALL " + Columns + ";";
    return (Query.Columns ? Columns : Tables) + ";";
}

TFoundInbox::TFoundInbox(TFindQuery Query, std::function<bool(std::string_view Name)> Keep)
    : FQuery(std::move(Query)), FKeep(std::move(Keep)), FEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (FEvent < 0)
        throw std::runtime_error("no event descriptor for found names");
}

TFoundInbox::~TFoundInbox()
{
    close(FEvent);
}

bool TFoundInbox::Keeps(const TFoundRow& Row) const
{
    if (FQuery.Database && Row.Database != *FQuery.Database)
        return false;
    return !FKeep || FKeep(Row.Name());
}

void TFoundInbox::Begin()
{
    FFilling = {};
    FFirst = true;
    FOffered = 0;
    std::lock_guard Lock(FLock);
    FPending.clear();
    FRestart = true;
    FCount = 0;
}

void TFoundInbox::Add(TFoundBatch&& Batch)
{
    if (Batch.empty())
        return;
    {
        std::lock_guard Lock(FLock);
        FCount += Batch.size();
        FPending.push_back(std::move(Batch));
    }
    const std::uint64_t One = 1;
    if (write(FEvent, &One, sizeof One) < 0)
        std::perror("catalogue-browser: found names");
}

TFoundInbox::TTaken TFoundInbox::Take()
{
    std::uint64_t Count = 0;
    while (read(FEvent, &Count, sizeof Count) > 0) {
    }
    TTaken Taken;
    std::lock_guard Lock(FLock);
    Taken.Batches.swap(FPending);
    Taken.Restart = std::exchange(FRestart, false);
    return Taken;
}

void TFoundInbox::Offer(TFoundRow&& Row)
{
    using TClock = std::chrono::steady_clock;
    if (Keeps(Row)) {
        if (FFilling.capacity() == 0)
            FFilling = NewBatch();
        FFilling.push_back(std::move(Row));
    }
    ++FOffered;
    if (FFilling.empty())
        return;
    // The clock is read every 64 rows only.
    const bool Due = FFirst || FFilling.size() >= kBatchRows ||
                     (FOffered % 64 == 0 && TClock::now() - FHanded >= kBatchTime);
    if (!Due)
        return;
    Add(std::exchange(FFilling, NewBatch()));
    FHanded = TClock::now();
    FFirst = false;
}

void TFoundInbox::Flush()
{
    Add(std::exchange(FFilling, {}));
}
