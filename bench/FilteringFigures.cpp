/*
 * Runs the filter probe in fresh processes, one after another, reads the lines they print and
 * shows them as two tables, one of keystrokes and one of goals. A single TFigures gathers the
 * output of all runs: a keystroke's times pile up in it, its longest turn keeps the maximum, and
 * row counts and memory figures are overwritten by the later run. Medians are taken only while the
 * tables are built, so all runs have to be read before the first is printed.
 */
#include "bench/FilteringFigures.h"

#include "bench/Spawn.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace {

// One keystroke in one view, over the runs.
struct TStepFigures {
    std::string Kind, Text;
    long Rows = 0;
    std::vector<double> Ms;
    double LongestTurnMs = 0; // the longest of all runs
    double ProxyMs = 0;       // the QSortFilterProxyModel's, for the list
};

struct TFigures {
    std::map<std::string, std::map<int, TStepFigures>> Steps; // by view, then keystroke
    double BytesOpen = 0, BytesClosed = 0; // a name
    long Names = 0;
};

void Read(const std::string& Output, TFigures& Figures)
{
    std::istringstream Lines(Output);
    std::string Line;
    while (std::getline(Lines, Line)) {
        std::istringstream Fields(Line);
        std::string What;
        Fields >> What;
        if (What == "step") {
            std::string View, Kind, Text;
            int Index = 0;
            long Rows = 0, Micros = 0, Turn = 0;
            // The order must match the probe's printf. The text comes last and is never blank,
            // since the probe prints "(closed)" for an empty field.
            Fields >> View >> Index >> Kind >> Rows >> Micros >> Turn >> Text;
            TStepFigures& Step = Figures.Steps[View][Index];
            Step.Kind = Kind;
            Step.Text = Text;
            Step.Rows = Rows;
            // One value is added per run, in milliseconds: 15400 microseconds become 15.4.
            Step.Ms.push_back(static_cast<double>(Micros) / 1000);
            Step.LongestTurnMs = std::max(Step.LongestTurnMs, static_cast<double>(Turn) / 1000);
        } else if (What == "proxy") {
            int Index = 0;
            long Rows = 0, Micros = 0;
            Fields >> Index >> Rows >> Micros;
            // A proxy line names no view. Its index counts the same keystrokes as the list's
            // steps, so it joins the list's entry.
            Figures.Steps["list"][Index].ProxyMs = static_cast<double>(Micros) / 1000;
        } else if (What == "memory") {
            Fields >> Figures.Names >> Figures.BytesOpen >> Figures.BytesClosed;
        }
    }
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count it picks the upper
// of the two middle values: 10, 12, 14, 20 gives 14.
double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0 : Values[Values.size() / 2];
}

std::string Ms(double Value)
{
    return Fixed(Value, 1) + " ms";
}

void PrintKeystrokes(TFigures& Figures)
{
    std::printf("\nType-to-filter: each keystroke until the view is painted (median of the runs), and the longest "
                "the GUI thread spent in one go\n\n");
    TFiguresTable Table({"text", "kind", "list: names shown", "list", "longest turn", "QSortFilterProxyModel",
                         "ratio", "tree: names shown", "tree", "longest turn"});
    auto& List = Figures.Steps["list"];
    auto& Tree = Figures.Steps["tree"];
    for (auto& [Index, Step] : List) {
        // Adds an entry of zeros if the tree has no such keystroke, which is why Figures is not
        // const here.
        const TStepFigures& Node = Tree[Index];
        const double Mine = Median(Step.Ms);
        const bool Proxy = Step.ProxyMs > 0;
        Table.Add({Step.Text, Step.Kind, std::to_string(Step.Rows), Ms(Mine), Ms(Step.LongestTurnMs),
                   Proxy ? Ms(Step.ProxyMs) : "", Proxy ? Fixed(Step.ProxyMs / Mine, 0) + "x" : "",
                   std::to_string(Node.Rows), Ms(Median(Node.Ms)), Ms(Node.LongestTurnMs)});
    }
    Table.Print();
}

// The slowest keystroke of a kind in a view.
double Slowest(const std::map<int, TStepFigures>& Steps, const std::string& Kind)
{
    // Compares medians, not single runs: 9, 10, 40 and 12, 12, 13 give 12, so one disturbed run
    // does not decide the goal.
    double Result = 0;
    for (const auto& [Index, Step] : Steps)
        if (Step.Kind == Kind)
            Result = std::max(Result, Median(Step.Ms));
    return Result;
}

// Unlike Slowest, this lets a single long turn in any run decide.
double LongestTurn(const std::map<int, TStepFigures>& Steps)
{
    double Result = 0;
    for (const auto& [Index, Step] : Steps)
        Result = std::max(Result, Step.LongestTurnMs);
    return Result;
}

// Goals.Check counts as well as words the result, so call it once per goal. It gets the unrounded
// value: 16.04 ms is shown as 16.0 ms, yet misses the 16 ms goal.
void PrintGoals(TFigures& Figures, TGoalCount& Goals)
{
    TFiguresTable Table({"figure", "value", "goal", "result"});
    for (const auto& [View, What] : {std::pair{"list", "a list of 1,000,000 names"},
                                     std::pair{"tree", "the tree, 1,000,000 names under one node"}}) {
        const double Refine = Slowest(Figures.Steps[View], "refine"), Other = Slowest(Figures.Steps[View], "other");
        Table.Add({std::string(What) + ": the text grown by a character, slowest", Ms(Refine), "<= 16 ms",
                   Goals.Check(Refine <= 16)});
        Table.Add({std::string(What) + ": any other change, slowest", Ms(Other), "<= 50 ms", Goals.Check(Other <= 50)});
        const double Turn = LongestTurn(Figures.Steps[View]);
        Table.Add({std::string(What) + ": the GUI thread's longest turn, any keystroke (Escape too)", Ms(Turn),
                   "<= 16 ms", Goals.Check(Turn <= 16)});
    }
    double Mine = 0, Proxy = 0;
    for (const auto& [Index, Step] : Figures.Steps["list"]) {
        Mine += Median(Step.Ms);
        Proxy += Step.ProxyMs;
    }
    // Without proxy figures the row is left out and its goal is not counted.
    if (Proxy > 0)
        Table.Add({"the same keystrokes in a QSortFilterProxyModel (case-insensitive fixed string), all together",
                   Ms(Proxy) + " against " + Ms(Mine) + ": " + Fixed(Proxy / Mine, 0) + "x", ">= 10x",
                   Goals.Check(Proxy >= 10 * Mine)});
    std::string Wide;
    double WideTurn = 0;
    // The map goes by keystroke index, so the medians line up with the texts named in the row's
    // label.
    for (const auto& [Index, Step] : Figures.Steps["list-non-ascii"]) {
        Wide += (Wide.empty() ? "" : " / ") + Fixed(Median(Step.Ms), 1);
        WideTurn = std::max(WideTurn, Step.LongestTurnMs);
    }
    Table.Add({"1,000,000 names not ASCII: 7, then A-ring, A-ring B, Escape; the longest turn",
               Wide + " ms; " + Ms(WideTurn), "longest turn <= 16 ms", Goals.Check(WideTurn <= 16)});
    Table.Add({"memory while a filter is open, every name shown (" + std::to_string(Figures.Names) + " names)",
               Fixed(Figures.BytesOpen, 1) + " bytes a name", "<= 8 bytes", Goals.Check(Figures.BytesOpen <= 8)});
    // Met when nothing is left to a tenth of a byte, as the figure shows it.
    Table.Add({"memory once it is closed", Fixed(Figures.BytesClosed, 1) + " bytes a name", "0 bytes",
               Goals.Check(Figures.BytesClosed < 0.05)});
    Table.Print();
}

} // namespace

void ReportFiltering(int Runs, bool WithProxy, TGoalCount& Goals)
{
    TFigures Figures;
    // Runs of 0 or less still gives one run. With 3 runs and WithProxy, only the first times the
    // proxy. The probe looks for "--no-proxy" alone, so any other argument keeps the proxy in.
    for (int I = 0; I < std::max(Runs, 1); ++I)
        Read(RunCommand({BENCH_FILTER_PROBE, WithProxy && I == 0 ? "--with-proxy" : "--no-proxy"}), Figures);
    PrintKeystrokes(Figures);
    PrintGoals(Figures, Goals);
}
