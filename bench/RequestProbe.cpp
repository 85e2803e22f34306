// How the window's requests leave it free, on the catalogue server at
// 127.0.0.1:PORT, printing one figure a line ("key value"):
//
//   request_probe PORT DATABASE... [--cancel=CANCELLED]
//
// For each DATABASE: the longest time in milliseconds that the GUI thread
// did not answer (a 1 ms timer stopped ticking) from the press of "list
// tables" of that database until its names were painted, and from the
// expansion of its node until its tables were painted ("gap_list_N_ms",
// "gap_tree_N_ms", N its tables), and beside each the most time the GUI
// thread itself ran between two ticks ("busy_list_N_us", "busy_tree_N_us"):
// its own work, without the waits of a busy machine's scheduler.
// Then, during a listing of CANCELLED (the last DATABASE when it is not
// given), pressed halfway through the time it took to end: the time from
// Cancel until the window is idle ("cancel_idle_us"), and until the next
// "list database", which opens a new session, has ended
// ("cancel_then_next_ms"), and whether the request was still listing when
// Cancel was pressed ("cancel_running", 1 or 0). Last, the
// medians of 5 runs of "list database" on a new session ("login_and_list_ms",
// after Disconnect) and on a session killed by the server ("reconnect_and_retry_ms":
// the statement fails, the request logs in again and sends it once more).
//
//   request_probe PORT --switch=DATABASE
//
// Lists the tables of DATABASE and opens its node in the tree, then
// connects to another server (the same one again, through the login
// dialog's answer) and prints the longest time the GUI thread did not
// answer from OK until the lists and the tree were cleared and the new
// session was in ("switch_gap_ms"), the most it ran in one go meanwhile
// ("switch_busy_us"), and the names shown before ("switch_names").
#include "bench/BenchWindow.h"
#include "bench/ProbeFigures.h"
#include "bench/RawListing.h"
#include "connection/RequestRunner.h"
#include "platform/controls/TreeItemView.h"
#include "tests/app/WindowTestSupport.h"

#include <QAbstractItemView>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TGaps {
    qint64 Ms;
    double BusyUs;
};

// The longest pause of the GUI thread while Start runs and the window ends
// its requests and paints View, and the most it ran in one go meanwhile.
TGaps LargestGap(TForm1& Window, QAbstractScrollArea& View, const std::function<void()>& Start)
{
    const TGapWatch Watch(1);
    Start();
    AwaitRequests(Window);
    PaintNow(View);
    AwaitLaidOut(View);
    return {Watch.LargestGapMs(), Watch.LargestBusyUs()};
}

void Gaps(TForm1& Window, const String& Database)
{
    SelectItem(*Window.ListBox1, Database);
    const TGaps List = LargestGap(Window, *Window.ListBox2->View(), [&] { Window.Button2->Click(); });
    const std::string Names = std::to_string(Window.ListBox2->Items().Count());
    PrintFigure("gap_list_" + Names + "_ms", static_cast<double>(List.Ms));
    PrintFigure("busy_list_" + Names + "_us", List.BusyUs);
    Window.ListBox2->Clear();

    Window.Button4->Click();
    AwaitRequests(Window);
    TTreeNode& Node = ChildNode(*Window.TreeView1, nullptr, Database);
    const TGaps Tree = LargestGap(Window, *Window.TreeView1->View(), [&] { Node.Expand(); });
    PrintFigure("gap_tree_" + std::to_string(Node.Count()) + "_ms", static_cast<double>(Tree.Ms));
    PrintFigure("busy_tree_" + std::to_string(Node.Count()) + "_us", Tree.BusyUs);
    Window.TreeView1->Items().Clear();
}

// Presses "list tables" of Database and times it to its end, once, then
// presses it again and Cancel halfway through that time: Cancel must find
// the request still listing ("cancel_running" 1), and the figures say
// where it was pressed ("cancel_pressed_ms" of "cancel_listing_ms", over
// "cancel_names" names).
void Cancels(TForm1& Window, const String& Database)
{
    SelectItem(*Window.ListBox1, Database);
    const auto Listed = TClock::now();
    Window.Button2->Click();
    AwaitRequests(Window);
    const double ListingMs = MsSince(Listed);
    PrintFigure("cancel_names", Window.ListBox2->Items().Count());
    PrintFigure("cancel_listing_ms", ListingMs);
    Window.ListBox2->Clear();

    const auto Pressed = TClock::now();
    Window.Button2->Click();
    QTest::qWait(std::max(1, static_cast<int>(ListingMs / 2))); // under way on the request's thread
    const bool Running = Window.Busy() && Window.MySQLConnection1->Requests().Phase() == TRequestPhase::Listing;
    const auto Begin = TClock::now();
    Window.Requests().Cancel();
    if (Window.Busy())
        throw std::runtime_error("still busy after Cancel");
    PrintFigure("cancel_idle_us", 1000 * MsSince(Begin));
    PrintFigure("cancel_pressed_ms", std::chrono::duration<double, std::milli>(Begin - Pressed).count());
    PrintFigure("cancel_running", Running ? 1 : 0);
    Window.Button1->Click();
    AwaitRequests(Window);
    PrintFigure("cancel_then_next_ms", MsSince(Begin));
}

double TimeListDatabase(TForm1& Window)
{
    const auto Begin = TClock::now();
    Window.Button1->Click();
    AwaitRequests(Window);
    return MsSince(Begin);
}

void Reconnects(TForm1& Window, unsigned Port)
{
    TRawClient Killer(BENCH_CLIENT_LIBRARY, Port);
    std::vector<double> Fresh, Reconnect;
    for (int Run = 0; Run < 5; ++Run) {
        Window.MySQLConnection1->Disconnect();
        Fresh.push_back(TimeListDatabase(Window));
        // Every session but the killer's own and the server's threads: the
        // window's session may not read as idle yet on a busy machine, and
        // the one it left at Disconnect may still be ending.
        for (const String& Id : Killer.Values("SELECT ID FROM information_schema.PROCESSLIST "
                                              "WHERE ID <> CONNECTION_ID() AND COMMAND <> 'Daemon'",
                                              0))
            Killer.Kill(Id);
        Reconnect.push_back(TimeListDatabase(Window));
        if (!Window.MySQLConnection1->Connected())
            throw std::runtime_error("no new session after the kill");
    }
    PrintFigure("login_and_list_ms", Median(Fresh));
    PrintFigure("reconnect_and_retry_ms", Median(Reconnect));
}

void Switches(TForm1& Window, const String& Database)
{
    SelectItem(*Window.ListBox1, Database);
    Window.Button2->Click();
    AwaitRequests(Window);
    Window.Button4->Click();
    AwaitRequests(Window);
    TTreeNode& Node = ChildNode(*Window.TreeView1, nullptr, Database);
    Node.Expand();
    AwaitRequests(Window);
    PaintNow(*Window.TreeView1->View());
    const int Names = Window.ListBox2->Items().Count() + Window.TreeView1->Items().Count();
    TGaps Switch{};
    {
        const TGapWatch Watch(1);
        Window.ConnectToAnotherServer();
        AwaitRequests(Window);
        PaintNow(*Window.ListBox2->View());
        PaintNow(*Window.TreeView1->View());
        Switch = {Watch.LargestGapMs(), Watch.LargestBusyUs()};
    }
    if (Window.ListBox2->Items().Count() != 0 || Window.TreeView1->Items().Count() != 0)
        throw std::runtime_error("the names of the first session are still shown");
    PrintFigure("switch_names", Names);
    PrintFigure("switch_gap_ms", static_cast<double>(Switch.Ms));
    PrintFigure("switch_busy_us", Switch.BusyUs);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::vector<String> Databases;
    String Cancelled;
    String Switched;
    for (int I = 2; I < argc; ++I) {
        if (std::strncmp(argv[I], "--switch=", 9) == 0)
            Switched = argv[I] + 9;
        else if (std::strncmp(argv[I], "--cancel=", 9) == 0)
            Cancelled = argv[I] + 9;
        else
            Databases.push_back(argv[I]);
    }
    if (Databases.empty() && Switched.empty()) {
        std::fprintf(stderr, "usage: request_probe PORT DATABASE... [--cancel=CANCELLED]\n"
                             "       request_probe PORT --switch=DATABASE\n");
        return 2;
    }
    try {
        const unsigned Port = static_cast<unsigned>(std::stoul(argv[1]));
        auto Window = NewShownWindow(Port);
        Window->Button1->Click();
        AwaitRequests(*Window);
        if (!Switched.empty()) {
            Switches(*Window, Switched);
            std::fflush(stdout);
            _exit(0);
        }
        for (const String& Database : Databases)
            Gaps(*Window, Database);
        Cancels(*Window, Cancelled.empty() ? Databases.back() : Cancelled);
        Reconnects(*Window, Port);
        std::fflush(stdout);
        _exit(0); // the window's connection would pause at close; nothing is left to do
    } catch (const std::exception& E) {
        std::fprintf(stderr, "request_probe: %s\n", E.what());
        return 1;
    }
}
