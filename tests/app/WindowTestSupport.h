// Builds the real main window offscreen for tests and drives it as a user
// would: press buttons, select list items, open tree nodes.
#pragma once

#include "app/window/Unit1.h"
#include "platform/controls/Application.h"
#include "platform/controls/StandardControls.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// Points the window's connection at the client library file Library.
inline void UseLibrary(TForm1& Window, const std::filesystem::path& Library)
{
    Window.MySQLConnection1->LibraryPath = Library.parent_path().string();
    Window.MySQLConnection1->ServerOption()->DirectConnection()->LibraryName = Library.filename().string();
}

// A new window whose login prompt accepts the stored host, port and user
// with Password, without a dialog.
inline std::unique_ptr<TForm1> NewWindow(const std::string& Password = "")
{
    RegisterStandardControls();
    Application->Initialize();
    auto Window = std::make_unique<TForm1>(nullptr);
    Window->LoginPrompt = [Password](TLoginDetails& Details) {
        Details.Password = Password;
        return true;
    };
    return Window;
}

// A new window whose login prompt answers Login as a user types it.
inline std::unique_ptr<TForm1> LoggingInAs(const TLoginDetails& Login)
{
    auto Window = NewWindow();
    Window->LoginPrompt = [Login](TLoginDetails& Details) {
        Details = Login;
        return true;
    };
    return Window;
}

// Lets the window finish what a press or an expansion asked of it: runs the
// event loop, asleep between events, until no request of the window is under
// way, or for at most Limit (the tests then find the lists as the request
// left them).
inline void AwaitRequests(TForm1& Window, std::chrono::milliseconds Limit = std::chrono::minutes(2))
{
    const QDeadlineTimer Deadline(Limit);
    QTimer Wake; // an event now and then, so that the deadline is looked at
    Wake.start(50);
    while (Window.Busy() && !Deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

// While it lives, a timer on this thread ticks every IntervalMs; the longest
// time between two ticks is how long the window did not answer.
class TGapWatch {
public:
    explicit TGapWatch(int IntervalMs = 10)
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(IntervalMs);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            const qint64 Now = FClock.elapsed();
            FLargest = std::max(FLargest, Now - FLast);
            FLast = Now;
            const double Ran = ThreadCpuUs();
            FLargestBusy = std::max(FLargestBusy, Ran - FLastRan);
            FLastRan = Ran;
        });
        FClock.start();
        FTimer.start();
    }
    qint64 LargestGapMs() const { return std::max(FLargest, FClock.elapsed() - FLast); }
    // The most time the thread itself ran between two ticks: its own work,
    // without the waits that a busy machine's scheduler adds to a gap.
    double LargestBusyUs() const { return std::max(FLargestBusy, ThreadCpuUs() - FLastRan); }

private:
    static double ThreadCpuUs()
    {
        timespec Now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
        return static_cast<double>(Now.tv_sec) * 1e6 + static_cast<double>(Now.tv_nsec) / 1e3;
    }

    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0;
    qint64 FLargest = 0;
    double FLastRan = ThreadCpuUs();
    double FLargestBusy = 0;
};

// While it lives, counts the ticks of a timer on this thread (one a millisecond, as the event
// loop gets to them) that come while Window has a request under way. A window that waited on
// the network on this thread would see none until the wait was over.
class TBusyTicks {
public:
    explicit TBusyTicks(const TForm1& Window)
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FTimer, &QTimer::timeout, [this, &Window] { FCount += Window.Busy() ? 1 : 0; });
        FTimer.start(1);
    }
    int Count() const { return FCount; }

private:
    QTimer FTimer;
    int FCount = 0;
};

inline Lines ItemsOf(const TListBox& List)
{
    Lines Result;
    for (int I = 0; I < List.Items().Count(); ++I)
        Result.push_back(List.Items().Get(I));
    return Result;
}

// Selects the first item of List whose text is Text; false when none.
inline bool Select(TListBox& List, const std::string& Text)
{
    for (int I = 0; I < List.Items().Count(); ++I)
        if (List.Items().Get(I) == Text) {
            List.SetItemIndex(I);
            return true;
        }
    return false;
}

inline Lines TextsOf(const TTreeNode& Node)
{
    Lines Result;
    for (int I = 0; I < Node.Count(); ++I)
        Result.push_back(Node.Item(I)->Text());
    return Result;
}

inline TTreeNode* Child(const TTreeNode& Node, const std::string& Text)
{
    for (int I = 0; I < Node.Count(); ++I)
        if (Node.Item(I)->Text() == Text)
            return Node.Item(I);
    return nullptr;
}

inline TTreeNode* TopLevel(const TTreeView& Tree, const std::string& Text)
{
    for (int I = 0; I < Tree.Items().TopLevelCount(); ++I)
        if (Tree.Items().TopLevelItem(I)->Text() == Text)
            return Tree.Items().TopLevelItem(I);
    return nullptr;
}

inline const TDBTreeItem& ItemOf(const TTreeNode& Node)
{
    return *ItemOf(&Node);
}

// A place as a failed expectation shows it.
inline void PrintTo(const TTreePlace& Place, std::ostream* Out)
{
    *Out << "{kind " << int(Place.Kind) << ", " << Place.Database << ", " << Place.Table << ", " << Place.Name << "}";
}
