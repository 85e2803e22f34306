// Finding tables and columns by name in every database at once: the
// statement that asks the catalogue tables, and the rows that come of it,
// handed over in batches while the result is still arriving.
#pragma once

#include "platform/Classes.h"
#include "platform/MappedAllocator.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

// What a search asks for. Text follows the filter's rules (a substring, or
// a `*`/`?` pattern over the whole name, case-folded); it is UTF-8.
struct TFindQuery {
    String Text;
    bool Tables = true;
    bool Columns = true;
    std::optional<String> Database; // only this one, by its exact bytes; none: every database
};

// One name found: a table (Column empty, IsColumn false) or a column, with
// the table's kind or the column's type.
struct TFoundRow {
    String Database;
    String Table;
    String Column{};
    String Type{};
    bool IsColumn = false;
    // The name the text was matched with.
    const String& Name() const { return IsColumn ? Column : Table; }
};

// Rows found, in the batch they came in. A search of every name finds
// millions; each batch is a mapping of its own, so that neither the heap's
// lock nor its handing back of a cleared search's memory holds up the window.
using TFoundBatch = std::vector<TFoundRow, TMappedAllocator<TFoundRow>>;

// A LIKE pattern, its escape character `!`, that holds at least every name
// Text selects under the filter's rules; the exact choice is made on our
// side. Only ASCII that the server's collations and the filter compare
// alike stays literal (`%`, `_` and `!` escaped); every other character,
// and `*` and `?`, becomes `%`. The pattern holds no quote or backslash.
String FindLikePattern(const String& Text);

// The statement for Query; Quote turns a value into a string literal (the
// connection's escaping). Its rows: database, table, column (NULL for a
// table), and the table's kind or the column's type.
String FindStatement(const TFindQuery& Query, const std::function<String(const String&)>& Quote);

// Where a search puts what it finds, shared by the request thread, which
// adds, and the window, which takes. The window hears of a batch through
// Descriptor, which is readable while rows wait to be taken.
class TFoundInbox {
public:
    // Keep decides, on the request thread, which rows the server sent are
    // kept (the exact filter); none keeps all. It must be safe to call there.
    explicit TFoundInbox(TFindQuery Query, std::function<bool(std::string_view Name)> Keep = {});
    ~TFoundInbox();
    TFoundInbox(const TFoundInbox&) = delete;
    TFoundInbox& operator=(const TFoundInbox&) = delete;

    const TFindQuery& Query() const { return FQuery; }
    bool Keeps(const TFoundRow& Row) const;

    // The request thread's. Begin starts an attempt over: what an earlier
    // attempt handed over is to be dropped.
    void Begin();
    void Add(TFoundBatch&& Batch);
    // A row the server sent, kept where Keeps says so, and handed over in
    // the batch it fills: the first row at once, then a batch at
    // kBatchRows rows or kBatchTime after the last. Flush hands over the
    // rest, at the end of the rows.
    void Offer(TFoundRow&& Row);
    void Flush();

    // The window's. The batches added since the last call, in their order;
    // Restart: drop what was taken before them. Batches are handed over as
    // they came, so that neither thread waits on the other moving rows.
    struct TTaken {
        std::vector<TFoundBatch> Batches;
        bool Restart = false;
    };
    TTaken Take();
    int Descriptor() const { return FEvent; }
    // Rows kept so far in this attempt, on any thread.
    std::uint64_t Count() const { return FCount; }

private:
    const TFindQuery FQuery;
    const std::function<bool(std::string_view)> FKeep;
    const int FEvent;
    std::atomic<std::uint64_t> FCount = 0;
    std::mutex FLock;
    std::vector<TFoundBatch> FPending; // under FLock
    bool FRestart = false;           // under FLock
    // The request thread's alone: the batch being filled.
    TFoundBatch FFilling;
    std::chrono::steady_clock::time_point FHanded{};
    bool FFirst = true;
    std::size_t FOffered = 0;
};
