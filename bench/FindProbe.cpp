// Times "Find in the catalogue" on the catalogue server at 127.0.0.1:PORT
// against the raw loop over the same statement, printing one figure a line
// ("key value"):
//
//   find_probe PORT DATABASE TEXT [MILLION_DATABASE]
//
// The search: TEXT among the tables and columns of DATABASE ("the selected
// database"), 5 runs, each just after a run of the raw loop (mysql_use_result)
// over the same statement. Medians: the raw loop's time to its first row
// ("raw_first_ms") and to its end ("raw_ms"); the window's time from the
// search to its first results painted ("first_shown_ms") and to all of them
// in and painted ("find_ms"); the rows ("raw_rows", "rows"). The longest
// pause of the GUI thread over all runs ("gap_ms"), and beside it the
// longest pause of the same thread idle for 3 s before them ("idle_gap_ms"):
// what the machine's load alone makes of a turn; and the most time the GUI
// thread itself ran between two ticks ("busy_us"): its own work, without the
// waits of a busy machine's scheduler.
// With MILLION_DATABASE, what a search costs the server on the catalogue
// with it, one raw run each: tables only, over every database
// ("server_tables_all_ms", "server_tables_all_rows"), and columns only, in
// MILLION_DATABASE alone ("server_columns_million_ms", ..._rows).
#include "app/find/FindWindow.h"
#include "bench/BenchWindow.h"
#include "bench/ProbeFigures.h"
#include "bench/RawListing.h"
#include "tests/app/WindowTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The raw client has no connection's escaping; the values here are the
// probe's own (a LIKE pattern holds no quote or backslash), checked anyway.
String Quoted(const String& Value)
{
    if (Value.find_first_of("'\\") != String::npos)
        throw std::runtime_error("a value with a quote or backslash: " + Value);
    return "'" + Value + "'";
}

struct TRun {
    double FirstMs = 0, Ms = 0;
    int Rows = 0;
};

TRun RawRun(TRawClient& Raw, const TFindQuery& Query)
{
    TRun Run;
    const auto Begin = TClock::now();
    Run.Rows = Raw.Stream(FindStatement(Query, Quoted), 1, Run.FirstMs);
    Run.Ms = MsSince(Begin);
    return Run;
}

// One search in the window, from Find to its results painted.
TRun WindowRun(TForm1& Window)
{
    TFindWindow& Find = *Window.FindWindow();
    QTreeView& Results = Find.Results();
    TRun Run;
    const auto Begin = TClock::now();
    Find.Search();
    while (Find.Found().rowCount() == 0 && Window.Busy())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    PaintNow(Results);
    Run.FirstMs = MsSince(Begin);
    AwaitRequests(Window);
    PaintNow(Results);
    Run.Ms = MsSince(Begin);
    Run.Rows = static_cast<int>(Find.Found().Count());
    return Run;
}

void PrepareSearch(TForm1& Window, const String& Database, const String& Text)
{
    Window.Button1->Click();
    AwaitRequests(Window);
    SelectItem(*Window.ListBox1, Database);
    Window.ShowFind();
    TFindWindow& Find = *Window.FindWindow();
    Find.Text().setText(QString::fromStdString(Text));
    Find.Tables().setChecked(true);
    Find.Columns().setChecked(true);
    Find.InSelected().setChecked(true);
}

void TimeSearches(unsigned Port, const String& Database, const String& Text)
{
    auto Window = NewShownWindow(Port);
    PrepareSearch(*Window, Database, Text);
    TRawClient Raw(BENCH_CLIENT_LIBRARY, Port);
    const TFindQuery Query{Text, true, true, Database};
    {
        // An event loop of its own: QTest::qWait sleeps 10 ms between its turns.
        const TGapWatch Idle(1);
        QEventLoop Loop;
        QTimer::singleShot(3000, &Loop, &QEventLoop::quit);
        Loop.exec();
        PrintFigure("idle_gap_ms", static_cast<double>(Idle.LargestGapMs()));
    }
    std::vector<double> RawFirst, RawMs, First, Ms;
    TRun LastRaw, Last;
    qint64 Gap = 0;
    double BusyUs = 0;
    for (int I = 0; I < 5; ++I) {
        LastRaw = RawRun(Raw, Query);
        const TGapWatch Watch(1);
        Last = WindowRun(*Window);
        Gap = std::max(Gap, Watch.LargestGapMs());
        BusyUs = std::max(BusyUs, Watch.LargestBusyUs());
        RawFirst.push_back(LastRaw.FirstMs);
        RawMs.push_back(LastRaw.Ms);
        First.push_back(Last.FirstMs);
        Ms.push_back(Last.Ms);
    }
    PrintFigure("raw_first_ms", Median(RawFirst));
    PrintFigure("raw_ms", Median(RawMs));
    PrintFigure("first_shown_ms", Median(First));
    PrintFigure("find_ms", Median(Ms));
    PrintFigure("raw_rows", LastRaw.Rows);
    PrintFigure("rows", Last.Rows);
    PrintFigure("gap_ms", static_cast<double>(Gap));
    PrintFigure("busy_us", BusyUs);
}

void TimeServer(unsigned Port, const String& Million, const String& Text)
{
    TRawClient Raw(BENCH_CLIENT_LIBRARY, Port);
    const TRun Tables = RawRun(Raw, {Text, true, false, std::nullopt});
    PrintFigure("server_tables_all_ms", Tables.Ms);
    PrintFigure("server_tables_all_rows", Tables.Rows);
    const TRun Columns = RawRun(Raw, {Text, false, true, Million});
    PrintFigure("server_columns_million_ms", Columns.Ms);
    PrintFigure("server_columns_million_rows", Columns.Rows);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc < 4) {
        std::fprintf(stderr, "usage: find_probe PORT DATABASE TEXT [MILLION_DATABASE]\n");
        return 2;
    }
    try {
        const unsigned Port = static_cast<unsigned>(std::stoul(argv[1]));
        TimeSearches(Port, argv[2], argv[3]);
        if (argc > 4)
            TimeServer(Port, argv[4], argv[3]);
        std::fflush(stdout);
        _exit(0); // the window's connection would pause at close; nothing is left to do
    } catch (const std::exception& E) {
        std::fprintf(stderr, "find_probe: %s\n", E.what());
        return 1;
    }
}
