#include "app/requests/WindowRequests.h"

#include <QKeySequence>
#include <QShortcut>
#include <QSocketNotifier>
#include <QWidget>

TWindowRequests::TWindowRequests(QWidget& Window, TMySQLConnection& Connection, std::vector<QWidget*> Actions)
    : FWindow(Window), FConnection(Connection), FActions(Actions.begin(), Actions.end())
{
}

TStatusLine& TWindowRequests::Status()
{
    if (!FStatus) {
        FStatus = std::make_unique<TStatusLine>(FWindow);
        FStatus->OnCancel = [this] { Cancel(); };
        FEscape = new QShortcut(QKeySequence(Qt::Key_Escape), &FWindow);
        FEscape->setContext(Qt::WindowShortcut);
        FEscape->setEnabled(false);
        QObject::connect(FEscape, &QShortcut::activated, this, [this] { Cancel(); });
    }
    return *FStatus;
}

// The descriptor stays readable until the finished requests are taken; they
// are taken from the event loop's next turn, so that what they run (a login
// dialog, say) never runs inside the notifier's own call.
void TWindowRequests::HearFinishedRequests()
{
    if (FFinished)
        return;
    FFinished = new QSocketNotifier(FConnection.Requests().FinishedDescriptor(), QSocketNotifier::Read, this);
    QObject::connect(FFinished, &QSocketNotifier::activated, this, [this] {
        FFinished->setEnabled(false);
        QMetaObject::invokeMethod(
            this,
            [this] {
                FConnection.Requests().DeliverFinished();
                FFinished->setEnabled(true);
            },
            Qt::QueuedConnection);
    });
}

TWindowRequests::~TWindowRequests() = default;

void TWindowRequests::Start(TListingRequest Request, TFinished Finished)
{
    HearFinishedRequests();
    TLoginSettings Settings = FConnection.LoginSettings();
    FUnderWay.push_back({Request, {Settings.Direct->Host, Settings.Direct->Port}});
    FConnection.Requests().Start(std::move(Request), std::move(Settings),
                                 [this, Finished = std::move(Finished)](TListingResult& Result) {
                                     const TUnderWay Ended = std::move(FUnderWay.front());
                                     FUnderWay.pop_front();
                                     Delivered(Ended, Result);
                                     Finished(Result);
                                     ShowState();
                                 });
    ShowState();
}

void TWindowRequests::Cancel()
{
    FConnection.Requests().Cancel();
}

void TWindowRequests::Delivered(const TUnderWay& Ended, TListingResult& Result)
{
    const bool Reconnected = Result.LoggedIn && FHadSession;
    if (Result.Outcome == TRequestOutcome::Listed || Result.Outcome == TRequestOutcome::Failed)
        FHadSession = true;
    Status().ShowFinished(FinishedText(Ended.Request, Result, Ended.Target, Reconnected));
}

// The first request under way is the one that runs: the status line tells
// of it, the actions wait, and Escape cancels.
void TWindowRequests::ShowState()
{
    const bool Running = Busy();
    for (const QPointer<QWidget>& Action : FActions)
        if (Action)
            Action->setEnabled(!Running);
    Status(); // made with the first request
    FEscape->setEnabled(Running);
    if (Running)
        FStatus->ShowRunning([this] {
            if (FUnderWay.empty())
                return QString();
            const TUnderWay& First = FUnderWay.front();
            TRequestPhase Phase = FConnection.Requests().Phase();
            if (Phase == TRequestPhase::Idle) // not begun yet: it will log in first unless connected
                Phase = FConnection.Connected() ? TRequestPhase::Listing : TRequestPhase::LoggingIn;
            return RunningText(First.Request, Phase, First.Target);
        });
}
