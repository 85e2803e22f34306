// Times the program's listings against the raw client loop on a large
// catalogue, by the wall clock and by processor time, its cold start against
// a bare Qt program with the same kinds of widget, and the memory its window
// holds; ends with a table of figures and goals.
//
//   catalogue_bench [--smoke|--large] [--first-runs=N] [--startup-runs=N] [benchmark flags]
//   catalogue_bench --drawing [--first-runs=N]
//   catalogue_bench --filtering [--first-runs=N]
//   catalogue_bench --start [--startup-runs=N]
//   catalogue_bench [--smoke|--large] --find
//   catalogue_bench [--smoke] --details [--first-runs=N] [benchmark flags]
//
// --drawing needs no server: it times only how the window draws a name of
// 4 MB and a list of a million names, and how the definition window shows a
// definition of 1 MB, in N fresh windows. --filtering needs
// none either: it times type-to-filter in a list of a million names and the
// tree, in N fresh windows. --start needs none: it times only the cold start
// to the first paint, in N starts of the window and of a bare Qt window.
// --find times only "Find in the catalogue" (with --large, its cost to the
// server at a million tables too).
// --details times only the "Table details" cases, on catalogue_details, and
// the bytes the window keeps a table; other full runs leave them out.
// --large adds catalogue_million (1,000,000 tables) and the figures on it.
// --smoke uses a tiny catalogue and few runs, to check that all of it works;
// its catalogue_million is small, so its listings run too.
// A listing's first run in a fresh process is timed by running this program
// again as "catalogue_bench --first=CASE --port=PORT --ca=FILE", once per run.
#include "bench/BenchCases.h"
#include "bench/CatalogueServer.h"
#include "bench/FiguresTable.h"
#include "bench/FilteringFigures.h"
#include "bench/Spawn.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

struct TOptions {
    bool Smoke = false;
    bool Large = false;
    bool DrawingOnly = false;
    bool FilteringOnly = false;
    bool FindOnly = false;
    bool DetailsOnly = false;
    bool StartOnly = false;
    std::string FirstCase; // set in a child that times one first listing
    unsigned Port = 0;
    std::string CaFile; // the catalogue server's authority
    int FirstRuns = 5;
    int StartupRuns = 10;
};

// What a warm run measured per case: mean milliseconds and names, of the
// case and of its reference.
struct TWarmFigure {
    double Ms = 0, ReferenceMs = 0;
    double CpuMs = 0, ReferenceCpuMs = 0; // this process's processor time, all its threads
    int Rows = 0, ReferenceRows = 0;
};
using TWarmFigures = std::map<std::string, TWarmFigure>;

class TCollector : public benchmark::ConsoleReporter {
public:
    explicit TCollector(TWarmFigures& Figures) : FFigures(Figures) {}
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& R : Runs) {
            if (R.error_occurred)
                continue;
            TWarmFigure& F = FFigures[R.run_name.function_name];
            F.Ms = R.GetAdjustedRealTime();
            F.ReferenceMs = Counter(R, "raw_ms");
            F.CpuMs = Counter(R, "cpu_ms");
            F.ReferenceCpuMs = Counter(R, "raw_cpu_ms");
            F.Rows = static_cast<int>(Counter(R, "rows"));
            F.ReferenceRows = static_cast<int>(Counter(R, "raw_rows"));
        }
    }

private:
    static double Counter(const Run& R, const char* Name)
    {
        const auto Found = R.counters.find(Name);
        return Found == R.counters.end() ? 0 : Found->second.value;
    }

    TWarmFigures& FFigures;
};

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0 : Values[Values.size() / 2];
}

double MsSince(std::chrono::steady_clock::time_point Begin)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Begin).count();
}

// The processor time of all this process's threads so far. Where the server's
// work outweighs the client's, it shows the client's share that the wall
// clock hides.
double ProcessCpuMs()
{
    timespec Now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
    return static_cast<double>(Now.tv_sec) * 1e3 + static_cast<double>(Now.tv_nsec) / 1e6;
}

// Whether this run times Case. The details' statement takes the server a
// minute or more at 100,000 tables, each run: only a smoke run and --details
// time their cases, and --details nothing else.
bool Selected(const TBenchCase& Case, const TOptions& Options, bool HasMillion)
{
    if (!Runs(Case, HasMillion))
        return false;
    if (IsDetailsCase(Case))
        return Options.Smoke || Options.DetailsOnly;
    return !Options.DetailsOnly;
}

// --- warm: repeated runs in one process ------------------------------------------

// Each iteration runs the reference too, untimed but clocked, just before
// the case: the ratio then compares runs made at the same moments, which
// keeps a busy machine's drift out of it.
// A listing of a million names takes seconds, so the least time would give
// it one run; a "Table details" case waits each run for a statement of a
// minute or more, so the least time would give its names case a dozen such
// waits. Both get SlowRuns instead (0: as many as the least time gives).
void RegisterWarm(TBenchContext& C, const TOptions& Options, bool HasMillion, int SlowRuns)
{
    for (const TBenchCase& Case : Cases()) {
        if (!Selected(Case, Options, HasMillion))
            continue;
        benchmark::internal::Benchmark* Registered = benchmark::RegisterBenchmark(Case.Name, [&C, &Case](benchmark::State& State) {
            const TReference& Reference = ReferenceOf(Case);
            int Rows = 0, ReferenceRows = 0;
            double ReferenceMs = 0, ReferenceCpuMs = 0, CpuMs = 0;
            for (auto _ : State) {
                State.PauseTiming();
                const auto Begin = std::chrono::steady_clock::now();
                const double CpuBegin = ProcessCpuMs();
                ReferenceRows = C.RawFor(Reference).List(Reference.Statement, Reference.Column);
                ReferenceMs += MsSince(Begin);
                ReferenceCpuMs += ProcessCpuMs() - CpuBegin;
                Case.Prepare(C);
                State.ResumeTiming();
                const double CaseCpuBegin = ProcessCpuMs();
                Rows = Case.Run(C);
                CpuMs += ProcessCpuMs() - CaseCpuBegin;
            }
            const auto Iterations = static_cast<double>(State.iterations());
            State.counters["rows"] = Rows;
            State.counters["raw_rows"] = ReferenceRows;
            State.counters["raw_ms"] = ReferenceMs / Iterations;
            State.counters["cpu_ms"] = CpuMs / Iterations;
            State.counters["raw_cpu_ms"] = ReferenceCpuMs / Iterations;
        });
        Registered->Unit(benchmark::kMillisecond)->UseRealTime();
        if ((ReferenceOf(Case).Million || IsDetailsCase(Case)) && SlowRuns > 0)
            Registered->Iterations(SlowRuns);
    }
}

TWarmFigures RunWarm(const TCatalogueServer& Server, const TOptions& Options, bool HasMillion, int SlowRuns)
{
    TWarmFigures Figures;
    TBenchContext Context(Server.Port(), Server.CaFile());
    RegisterWarm(Context, Options, HasMillion, SlowRuns);
    TCollector Collector(Figures);
    benchmark::RunSpecifiedBenchmarks(&Collector);
    benchmark::ClearRegisteredBenchmarks();
    return Figures;
}

// --- first: one run in a fresh process -------------------------------------------

// The child's part: the reference first, then the case, each run once.
int TimeFirstListing(const TOptions& Options)
{
    const TBenchCase& Case = FindCase(Options.FirstCase);
    const TReference& Reference = ReferenceOf(Case);
    TBenchContext C(Options.Port, Options.CaFile);
    auto Begin = std::chrono::steady_clock::now();
    const int ReferenceRows = C.RawFor(Reference).List(Reference.Statement, Reference.Column);
    const double ReferenceMs = MsSince(Begin);
    Case.Prepare(C);
    Begin = std::chrono::steady_clock::now();
    const int Rows = Case.Run(C);
    const double Ms = MsSince(Begin);
    std::printf("%.3f %.3f %d %d\n", ReferenceMs, Ms, ReferenceRows, Rows);
    std::fflush(stdout);
    _exit(0); // the window's connections would pause at close; nothing is left to do
}

struct TFirstFigure {
    double Ms = 0, ReferenceMs = 0, Ratio = 0;
    int Rows = 0, ReferenceRows = 0;
};

TFirstFigure RunFirst(const TBenchCase& Case, const TCatalogueServer& Server, int Runs)
{
    std::vector<double> Ratios, Ms, ReferenceMs;
    TFirstFigure Figure;
    for (int I = 0; I < Runs; ++I) {
        std::istringstream Answer(RunCommand({"/proc/self/exe", std::string("--first=") + Case.Name,
                                              "--port=" + std::to_string(Server.Port()),
                                              "--ca=" + Server.CaFile()}));
        double R = 0, M = 0;
        Answer >> R >> M >> Figure.ReferenceRows >> Figure.Rows;
        ReferenceMs.push_back(R);
        Ms.push_back(M);
        Ratios.push_back(M / R);
    }
    Figure.Ms = Median(Ms);
    Figure.ReferenceMs = Median(ReferenceMs);
    Figure.Ratio = Median(Ratios);
    return Figure;
}

// --- reports -------------------------------------------------------------------------

std::string GoalText(const TBenchCase& Case, double MaxRatio)
{
    std::string Goal;
    if (MaxRatio > 0)
        Goal = "<= " + Fixed(MaxRatio, 1) + "x";
    if (Case.SmallResult)
        Goal += std::string(Goal.empty() ? "" : ", ") + "<= ref + 5 ms";
    return Goal;
}

std::string Verdict(TGoalCount& Goals, const TBenchCase& Case, double MaxRatio, double Ms, double ReferenceMs,
                     int Rows, int ReferenceRows)
{
    if (Rows != ReferenceRows) {
        ++Goals.WrongCounts;
        return Goals.Check(false) + " (wrong count)";
    }
    const bool HasGoal = MaxRatio > 0 || Case.SmallResult;
    if (!HasGoal)
        return "works";
    bool Met = true;
    if (MaxRatio > 0)
        Met = Met && Ms <= MaxRatio * ReferenceMs;
    if (Case.SmallResult)
        Met = Met && Ms <= ReferenceMs + 5;
    return Goals.Check(Met);
}

void ReportListings(const TWarmFigures& Warm, const std::map<std::string, TFirstFigure>& First, TGoalCount& Goals)
{
    std::printf("\nListings: the program's time as a ratio to the raw client loop over the same statement\n\n");
    TFiguresTable Table({"listing", "names", "raw ms", "ms", "ratio", "extra ms", "goal", "warm",
                         "first: ratio", "first: goal", "first"});
    for (const TBenchCase& Case : Cases()) {
        const auto Found = Warm.find(Case.Name);
        if (Found == Warm.end())
            continue;
        const double Ms = Found->second.Ms, RawMs = Found->second.ReferenceMs;
        const int Rows = Found->second.Rows, RawRows = Found->second.ReferenceRows;
        std::vector<std::string> Row = {Case.Name, std::to_string(Rows), Fixed(RawMs, 2), Fixed(Ms, 2),
                                        Fixed(Ms / RawMs, 2) + "x", Fixed(Ms - RawMs, 2),
                                        GoalText(Case, Case.MaxRatio),
                                        Verdict(Goals, Case, Case.MaxRatio, Ms, RawMs, Rows, RawRows)};
        if (const auto F = First.find(Case.Name); F != First.end()) {
            const TFirstFigure& Fig = F->second;
            Row.push_back(Fixed(Fig.Ratio, 2) + "x (" + Fixed(Fig.Ms, 1) + " / " + Fixed(Fig.ReferenceMs, 1) + " ms)");
            Row.push_back(Case.MaxRatioFirst > 0 ? "<= " + Fixed(Case.MaxRatioFirst, 1) + "x" : "");
            Row.push_back(Case.MaxRatioFirst > 0
                              ? Goals.Check(Fig.Ratio <= Case.MaxRatioFirst && Fig.Rows == Fig.ReferenceRows)
                              : (Fig.Rows == Fig.ReferenceRows ? "works" : Goals.Check(false)));
            if (Fig.Rows != Fig.ReferenceRows)
                ++Goals.WrongCounts;
        }
        Table.Add(Row);
    }
    Table.Print();
}

// The processor time of this program (all its threads) against the loop's,
// for the listings where the server's time, which the wall clock includes,
// would hide the client's own.
void ReportProcessorTime(const TWarmFigures& Warm, TGoalCount& Goals)
{
    TFiguresTable Table({"listing", "names", "raw cpu ms", "cpu ms", "cpu ratio", "wall ratio", "goal", "result"});
    bool Any = false;
    for (const TBenchCase& Case : Cases()) {
        const auto Found = Warm.find(Case.Name);
        const double Goal = Case.MaxCpuRatio;
        if (Found == Warm.end() || Goal <= 0)
            continue;
        Any = true;
        const TWarmFigure& F = Found->second;
        const double Ratio = F.ReferenceCpuMs > 0 ? F.CpuMs / F.ReferenceCpuMs : 0;
        Table.Add({Case.Name, std::to_string(F.Rows), Fixed(F.ReferenceCpuMs, 1), Fixed(F.CpuMs, 1),
                   Fixed(Ratio, 2) + "x", Fixed(F.Ms / F.ReferenceMs, 2) + "x", "<= " + Fixed(Goal, 1) + "x",
                   Goals.Check(F.Rows == F.ReferenceRows && F.ReferenceCpuMs > 0 && Ratio <= Goal)});
    }
    if (!Any)
        return;
    std::printf("\nListings: this program's processor time (all its threads) as a ratio to the raw client "
                "loop's, warm\n\n");
    Table.Print();
}

// Each encrypted listing's ratio to its raw loop against the same listing's
// unencrypted ratio.
void ReportEncryption(const TWarmFigures& Warm, TGoalCount& Goals)
{
    std::printf("\nEncrypted listings: the ratio to the raw loop over an encrypted connection, against the "
                "same ratio unencrypted\n\n");
    TFiguresTable Table({"listing", "ratio", "unencrypted ratio", "change", "goal", "result"});
    for (const auto& [Encrypted, Plain] : EncryptedTwins()) {
        const auto E = Warm.find(Encrypted), P = Warm.find(Plain);
        if (E == Warm.end() || P == Warm.end())
            continue;
        const double Ratio = E->second.Ms / E->second.ReferenceMs, PlainRatio = P->second.Ms / P->second.ReferenceMs;
        Table.Add({Encrypted, Fixed(Ratio, 2) + "x", Fixed(PlainRatio, 2) + "x", Fixed(Ratio / PlainRatio, 2) + "x",
                   "<= 1.1x", Goals.Check(Ratio <= 1.1 * PlainRatio)});
    }
    Table.Print();
}

// What the window keeps of each table's details, and the processor time of
// each "Table details" case against its loop's, from the warm runs.
void ReportDetails(const TWarmFigures& Warm, TGoalCount& Goals)
{
    const double Bytes = DetailsBytesPerTable();
    if (Bytes <= 0)
        return;
    std::printf("\n\"Table details\": what the window keeps of a table's details (kind, rows, data, index, "
                "engine and comment), and this program's processor time (all its threads) against the loop's\n\n");
    TFiguresTable Table({"what", "figure", "goal", "result"});
    Table.Add({"bytes a table", Fixed(Bytes, 1), "<= 24", Goals.Check(Bytes <= 24)});
    for (const TBenchCase& Case : Cases()) {
        const auto Found = Warm.find(Case.Name);
        if (!IsDetailsCase(Case) || Found == Warm.end())
            continue;
        const TWarmFigure& F = Found->second;
        Table.Add({std::string(Case.Name) + ": processor time",
                   Fixed(F.CpuMs, 1) + " ms against " + Fixed(F.ReferenceCpuMs, 1) + " ms (" +
                       Fixed(F.ReferenceCpuMs > 0 ? F.CpuMs / F.ReferenceCpuMs : 0, 2) + "x)",
                   "", "figure"});
    }
    Table.Print();
}

std::map<std::string, long> KeyValues(const std::string& Text)
{
    std::map<std::string, long> Values;
    std::istringstream Lines(Text);
    std::string Key;
    long Value = 0;
    while (Lines >> Key >> Value)
        Values[Key] = Value;
    return Values;
}

// The window's memory with the tables of Database held, and its steps at the
// end of them (window_probe --memory).
std::map<std::string, long> HeldMemory(unsigned Port, const char* Database)
{
    return KeyValues(RunCommand({BENCH_WINDOW_PROBE, "--memory", std::to_string(Port), Database}));
}

void AddMemoryRows(TFiguresTable& Table, std::map<std::string, long>& Held, TGoalCount& Goals)
{
    // The probe gives tenths of a byte.
    const double PerName = static_cast<double>(Held["list_tenth_bytes_per_name"]) / 10;
    const double PerNode = static_cast<double>(Held["tree_tenth_bytes_per_node"]) / 10;
    Table.Add({"list box, per name (" + std::to_string(Held["list_names"]) + " names)", Fixed(PerName, 1) + " bytes",
               "<= 40 bytes", Goals.Check(PerName <= 40)});
    Table.Add({"tree, per node with its item (" + std::to_string(Held["tree_nodes"]) + " nodes)",
               Fixed(PerNode, 1) + " bytes", "<= 150 bytes", Goals.Check(PerNode <= 150)});
}

// A row of timed steps, "a / b / c ms"; each must take at most 100 ms.
void AddStepsRow(TFiguresTable& Table, const std::string& What, std::map<std::string, long>& Steps,
                 const std::vector<const char*>& Keys, TGoalCount& Goals)
{
    std::string Text;
    long Slowest = 0;
    for (const char* Key : Keys) {
        Text += std::string(Text.empty() ? "" : " / ") + std::to_string(Steps[Key]);
        Slowest = std::max(Slowest, Steps[Key]);
    }
    Table.Add({What, Text + " ms", "each <= 100 ms", Goals.Check(Slowest <= 100)});
}

// The user's steps at the end of the names, each timed; the slowest counts.
void AddUsableRow(TFiguresTable& Table, std::map<std::string, long>& Held, TGoalCount& Goals)
{
    AddStepsRow(Table,
                "at the end of " + std::to_string(Held["tree_nodes"]) +
                    " names: list scroll, select; tree scroll, select, open last table, its fields",
                Held,
                {"list_scroll_end_ms", "list_select_last_ms", "tree_scroll_end_ms", "tree_select_last_ms",
                 "tree_expand_last_ms", "tree_expand_fields_ms"},
                Goals);
}

// Drawing what no real server holds (window_probe --drawing): the slowest of
// Runs fresh processes for each step.
void ReportDrawing(int Runs, TGoalCount& Goals)
{
    std::map<std::string, long> Slowest;
    for (int I = 0; I < std::max(Runs, 1); ++I)
        for (const auto& [Key, Ms] : KeyValues(RunCommand({BENCH_WINDOW_PROBE, "--drawing"})))
            Slowest[Key] = std::max(Slowest[Key], Ms);
    std::printf("\nDrawing (the slowest of %d fresh windows)\n\n", std::max(Runs, 1));
    TFiguresTable Table({"figure", "value", "goal", "result"});
    AddStepsRow(Table, "a name of 4 MB: list, its selection; tree, its selection", Slowest,
                {"huge_name_list_ms", "huge_name_list_select_ms", "huge_name_tree_ms", "huge_name_tree_select_ms"},
                Goals);
    // Part of "list tables" at a million, whose goal is its ratio to the loop.
    Table.Add({"a list box of 1,000,000 names, from the end of the listing to painted",
               std::to_string(Slowest["million_list_ms"]) + " ms", "(in the listing's ratio)", "figure"});
    // The definition window (definition_probe), coloured, from the
    // definition's arrival until painted, and scrolled to its end.
    std::map<std::string, long> Definition;
    for (int I = 0; I < std::max(Runs, 1); ++I)
        for (const auto& [Key, Ms] : KeyValues(RunCommand({BENCH_DEFINITION_PROBE})))
            Definition[Key] = std::max(Definition[Key], Ms);
    AddStepsRow(Table, "a definition of 1 MB in lines: shown, scrolled to its end", Definition,
                {"definition_lines_ms", "definition_lines_end_ms"}, Goals);
    // One line of 1 MB takes Qt some 270 ms to lay out with no colours at all.
    Table.Add({"a definition of 1 MB on one line: shown, scrolled to its end (with no colours: shown)",
               std::to_string(Definition["definition_line_ms"]) + " / " +
                   std::to_string(Definition["definition_line_end_ms"]) + " ms (" +
                   std::to_string(Definition["definition_line_plain_ms"]) + " ms)",
               "(Qt's layout)", "figure"});
    Table.Print();
}

// The window while its requests run (request_probe): how long the GUI thread
// paused at the most while names arrived, how soon Cancel left it idle, and
// what a reconnection costs.
void ReportRequests(unsigned Port, bool HasMillion, TGoalCount& Goals)
{
    std::vector<std::string> Command = {BENCH_REQUEST_PROBE, std::to_string(Port), "catalogue_ten_thousand",
                                        "catalogue_tables"};
    if (HasMillion)
        Command.push_back("catalogue_million");
    // Cancel is pressed during the longest listing there is.
    Command.push_back(HasMillion ? "--cancel=catalogue_million" : "--cancel=catalogue_more");
    std::map<std::string, long> Figures = KeyValues(RunCommand(Command));
    std::printf("\nRequests: the window while they run\n\n");
    TFiguresTable Table({"figure", "value", "goal", "result"});
    // Each listed size, the smallest first: the longest pause of the GUI thread, in the list and
    // in the tree.
    std::vector<long> Sizes;
    for (const auto& [Key, Ms] : Figures)
        if (Key.starts_with("gap_list_"))
            Sizes.push_back(std::stol(Key.substr(9)));
    std::sort(Sizes.begin(), Sizes.end());
    for (const long Count : Sizes) {
        const std::string Names = std::to_string(Count);
        const long List = Figures["gap_list_" + Names + "_ms"], Tree = Figures["gap_tree_" + Names + "_ms"];
        const double BusyList = static_cast<double>(Figures["busy_list_" + Names + "_us"]) / 1000;
        const double BusyTree = static_cast<double>(Figures["busy_tree_" + Names + "_us"]) / 1000;
        Table.Add({"longest pause of the GUI thread, \"list tables\" / expanding a database, " + Names + " names",
                   std::to_string(List) + " / " + std::to_string(Tree) + " ms (its own work at most: " +
                       Fixed(BusyList, 1) + " / " + Fixed(BusyTree, 1) + " ms)",
                   "<= 16 ms",
                   Goals.Check(std::max(List, Tree) <= 16)});
    }
    // Cancel halfway through a listing: it counts only when the request was still listing.
    const double Idle = static_cast<double>(Figures["cancel_idle_us"]) / 1000;
    const bool Running = Figures["cancel_running"] == 1;
    Table.Add({"Cancel during \"list tables\" of " + std::to_string(Figures["cancel_names"]) + " names, pressed at " +
                   std::to_string(Figures["cancel_pressed_ms"]) + " ms of its " +
                   std::to_string(Figures["cancel_listing_ms"]) + " ms (" +
                   (Running ? "the request still listing" : "the request had ended") +
                   "): to the window idle / to the next request's end (a new login)",
               Fixed(Idle, 1) + " / " + std::to_string(Figures["cancel_then_next_ms"]) + " ms",
               "still listing, idle <= 200 ms", Goals.Check(Running && Idle <= 200)});
    const long Fresh = Figures["login_and_list_ms"], Again = Figures["reconnect_and_retry_ms"];
    Table.Add({"\"list database\" on a killed session (reconnect and retry) / on a new one (login and listing)",
               std::to_string(Again) + " / " + std::to_string(Fresh) + " ms", "<= 1.1x",
               Goals.Check(static_cast<double>(Again) <= 1.1 * static_cast<double>(std::max(Fresh, 1L)))});
    Table.Print();
}

// "Find in the catalogue" over catalogue_find (find_probe): for a search
// that finds every name and one that finds a column of each table, the
// first results shown against the raw loop's first row, the whole search
// against the raw loop, and the GUI thread's longest pause throughout.
// With catalogue_million, what the statement costs the server there.
void ReportFind(unsigned Port, bool HasMillion, TGoalCount& Goals)
{
    std::printf("\nFind in the catalogue: catalogue_find, against the raw loop over the same statement\n\n");
    TFiguresTable Table({"figure", "value", "goal", "result"});
    for (const char* Text : {"_", "column_07"}) {
        std::vector<std::string> Command = {BENCH_FIND_PROBE, std::to_string(Port), "catalogue_find", Text};
        const bool Server = HasMillion && std::string(Text) == "_";
        if (Server)
            Command.push_back("catalogue_million");
        std::map<std::string, long> F = KeyValues(RunCommand(Command));
        // Built up in steps: g++ 12 draws a false -Wrestrict from "..." + std::string(...).
        std::string What = "\"";
        What.append(Text).append("\", ").append(std::to_string(F["rows"])).append(" names");
        if (F["rows"] != F["raw_rows"]) {
            ++Goals.WrongCounts;
            Table.Add({What + ": found / the raw loop's rows",
                       std::to_string(F["rows"]) + " / " + std::to_string(F["raw_rows"]), "equal",
                       Goals.Check(false)});
        }
        const long Late = F["first_shown_ms"] - F["raw_first_ms"];
        Table.Add({What + ": first results shown / the raw loop's first row",
                   std::to_string(F["first_shown_ms"]) + " / " + std::to_string(F["raw_first_ms"]) + " ms (+" +
                       std::to_string(Late) + ")",
                   "<= +100 ms", Goals.Check(Late <= 100)});
        const double Ratio = static_cast<double>(F["find_ms"]) / static_cast<double>(std::max(F["raw_ms"], 1L));
        Table.Add({What + ": all shown / the raw loop",
                   std::to_string(F["find_ms"]) + " / " + std::to_string(F["raw_ms"]) + " ms, " + Fixed(Ratio, 2) + "x",
                   "<= 1.3x", Goals.Check(Ratio <= 1.3)});
        Table.Add({What + ": longest pause of the GUI thread (idle, before: " + std::to_string(F["idle_gap_ms"]) +
                       " ms)",
                   std::to_string(F["gap_ms"]) + " ms (its own work at most: " +
                       Fixed(static_cast<double>(F["busy_us"]) / 1000, 1) + " ms)",
                   "<= 16 ms", Goals.Check(F["gap_ms"] <= 16)});
        if (!Server)
            continue;
        Table.Add({"the server, tables only, every database (" + std::to_string(F["server_tables_all_rows"]) +
                       " tables)",
                   std::to_string(F["server_tables_all_ms"]) + " ms", "(its cost)", "figure"});
        Table.Add({"the server, columns only, catalogue_million (" +
                       std::to_string(F["server_columns_million_rows"]) + " columns)",
                   std::to_string(F["server_columns_million_ms"]) + " ms", "(its cost)", "figure"});
    }
    Table.Print();
}

// The cold start to the first paint, of the window and of a bare Qt window
// taken turn about, and the memory of each then. Needs no server.
void AddStartRows(TFiguresTable& Table, int Runs, TGoalCount& Goals)
{
    std::vector<double> Window, Bare, WindowExit, BareExit;
    for (int I = 0; I < Runs; ++I) {
        const TTimedRun BareRun = TimeToLine({BENCH_BARE_WINDOW}, "first_paint 1");
        const TTimedRun WindowRun = TimeToLine({BENCH_WINDOW_PROBE}, "first_paint 1");
        Bare.push_back(BareRun.LineMs);
        BareExit.push_back(BareRun.ExitMs);
        Window.push_back(WindowRun.LineMs);
        WindowExit.push_back(WindowRun.ExitMs);
    }
    auto Idle = KeyValues(RunCommand({BENCH_WINDOW_PROBE}));
    auto BareIdle = KeyValues(RunCommand({BENCH_BARE_WINDOW}));
    const double Start = Median(Window), BareStart = Median(Bare);
    const double IdleMB = static_cast<double>(Idle["peak_rss_kb"]) / 1024;
    const double BareMB = static_cast<double>(BareIdle["peak_rss_kb"]) / 1024;

    Table.Add({"cold start to first paint", Fixed(Start, 1) + " ms (" + Fixed(Start / BareStart, 2) +
                                                "x a bare Qt window of the same widgets: " + Fixed(BareStart, 1) +
                                                " ms)",
               "<= 1.1x", Goals.Check(Start <= 1.1 * BareStart)});
    // What each does after its first paint (the work left until then, and
    // its exit) is no part of its start; shown for comparison only.
    Table.Add({"cold start to the probe's exit", Fixed(Median(WindowExit), 1) + " ms (bare Qt window: " +
                                                     Fixed(Median(BareExit), 1) + " ms)",
               "", "figure"});
    Table.Add({"idle memory after first paint (peak RSS)",
               Fixed(IdleMB, 1) + " MB (bare Qt window: " + Fixed(BareMB, 1) + " MB)", "<= 35 MB",
               Goals.Check(IdleMB <= 35)});
}

void ReportStart(int Runs, TGoalCount& Goals)
{
    std::printf("\nStart and memory (medians of %d starts)\n\n", Runs);
    TFiguresTable Table({"figure", "value", "goal", "result"});
    AddStartRows(Table, Runs, Goals);
    Table.Print();
}

void ReportStartAndMemory(unsigned Port, int Runs, bool HasMillion, TGoalCount& Goals)
{
    std::printf("\nStart and memory (medians of %d starts)\n\n", Runs);
    TFiguresTable Table({"figure", "value", "goal", "result"});
    AddStartRows(Table, Runs, Goals);
    auto Held = HeldMemory(Port, "catalogue_tables");
    AddMemoryRows(Table, Held, Goals);
    if (HasMillion) {
        auto Million = HeldMemory(Port, "catalogue_million");
        AddMemoryRows(Table, Million, Goals);
        AddUsableRow(Table, Million, Goals);
    }
    Table.Print();
}

TOptions ParseOptions(int& argc, char** argv)
{
    TOptions Options;
    int Kept = 1;
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        if (Arg == "--smoke")
            Options.Smoke = true;
        else if (Arg == "--large")
            Options.Large = true;
        else if (Arg == "--drawing")
            Options.DrawingOnly = true;
        else if (Arg == "--filtering")
            Options.FilteringOnly = true;
        else if (Arg == "--find")
            Options.FindOnly = true;
        else if (Arg == "--details")
            Options.DetailsOnly = true;
        else if (Arg == "--start")
            Options.StartOnly = true;
        else if (Arg.starts_with("--first="))
            Options.FirstCase = Arg.substr(8);
        else if (Arg.starts_with("--port="))
            Options.Port = static_cast<unsigned>(std::stoul(Arg.substr(7)));
        else if (Arg.starts_with("--ca="))
            Options.CaFile = Arg.substr(5);
        else if (Arg.starts_with("--first-runs="))
            Options.FirstRuns = std::stoi(Arg.substr(13));
        else if (Arg.starts_with("--startup-runs="))
            Options.StartupRuns = std::stoi(Arg.substr(15));
        else
            argv[Kept++] = argv[I];
    }
    argc = Kept;
    return Options;
}

int RunAll(const TOptions& Options)
{
    TCatalogueServer Server(Options.Smoke ? "smoke" : Options.Large ? "large" : "full");
    const bool HasMillion = Options.Smoke || Options.Large;
    if (Options.FindOnly) {
        TGoalCount Goals;
        ReportFind(Server.Port(), HasMillion, Goals);
        std::printf("goals: %d met, %d not met\n", Goals.Met, Goals.Missed);
        return Goals.WrongCounts > 0 ? 1 : 0;
    }
    const TWarmFigures Warm = RunWarm(Server, Options, HasMillion, Options.Smoke ? 0 : 5);
    std::map<std::string, TFirstFigure> First;
    for (const TBenchCase& Case : Cases())
        if (Options.FirstRuns > 0 && Selected(Case, Options, HasMillion))
            First[Case.Name] = RunFirst(Case, Server, Options.FirstRuns);
    TGoalCount Goals;
    ReportListings(Warm, First, Goals);
    ReportProcessorTime(Warm, Goals);
    ReportDetails(Warm, Goals);
    if (Options.DetailsOnly) {
        std::printf("goals: %d met, %d not met\n", Goals.Met, Goals.Missed);
        return Goals.WrongCounts > 0 ? 1 : 0;
    }
    ReportEncryption(Warm, Goals);
    ReportRequests(Server.Port(), Options.Large, Goals);
    ReportFind(Server.Port(), HasMillion, Goals);
    ReportStartAndMemory(Server.Port(), Options.StartupRuns, HasMillion, Goals);
    ReportDrawing(Options.FirstRuns, Goals);
    ReportFiltering(Options.FirstRuns, !Options.Smoke, Goals);
    std::printf("goals: %d met, %d not met%s\n", Goals.Met, Goals.Missed,
                Options.Smoke ? " (smoke catalogue: sizes too small for the goals to mean anything)" : "");
    // Goals depend on the machine; a listing that lists the wrong names is a fault anywhere.
    if (Goals.WrongCounts > 0)
        std::printf("%d listings did not list what the server holds\n", Goals.WrongCounts);
    return Goals.WrongCounts > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TOptions Options = ParseOptions(argc, argv);
    try {
        if (!Options.FirstCase.empty())
            return TimeFirstListing(Options);
        if (Options.StartOnly) {
            TGoalCount Goals;
            ReportStart(Options.StartupRuns, Goals);
            std::printf("goals: %d met, %d not met\n", Goals.Met, Goals.Missed);
            return 0;
        }
        if (Options.DrawingOnly || Options.FilteringOnly) {
            TGoalCount Goals;
            if (Options.DrawingOnly)
                ReportDrawing(Options.FirstRuns, Goals);
            if (Options.FilteringOnly)
                ReportFiltering(Options.FirstRuns, true, Goals);
            std::printf("goals: %d met, %d not met\n", Goals.Met, Goals.Missed);
            return 0;
        }
        if (Options.Smoke) {
            Options.FirstRuns = std::min(Options.FirstRuns, 1);
            Options.StartupRuns = std::min(Options.StartupRuns, 2);
        }
        benchmark::Initialize(&argc, argv);
        return RunAll(Options);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "catalogue_bench: %s\n", E.what());
        return 1;
    }
}
