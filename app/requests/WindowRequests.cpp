/*
 * Runs a window's requests in order and shows their state. Start queues an entry in FUnderWay and
 * hands the request to the connection's runner; when the runner's descriptor becomes readable, a
 * queued call delivers the results, and each callback takes its entry off the front, updates the
 * status line, calls Finished and refreshes the state. Switch logs in on a separate candidate
 * runner and adopts it only if the databases were listed. FUnderWay and FSwitching together decide
 * whether the window counts as busy.
 */
#include "app/requests/WindowRequests.h"

#include "connection/RequestRunner.h"

#include <QAction>
#include <QKeySequence>
#include <QSocketNotifier>
#include <QWidget>

// The widgets are held as QPointers, so one destroyed before this object turns null and ShowState
// passes over it.
TWindowRequests::TWindowRequests(QWidget& Window, TMySQLConnection& Connection, std::vector<QWidget*> Actions)
    : FWindow(Window), FConnection(Connection), FActions(Actions.begin(), Actions.end()),
      FCancel(new QAction(QStringLiteral("&Cancel"), &Window))
{
    FCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    FCancel->setShortcutContext(Qt::WindowShortcut);
    // Disabled while nothing runs, which leaves Escape to the rest of the window.
    FCancel->setEnabled(false);
    Window.addAction(FCancel);
    QObject::connect(FCancel, &QAction::triggered, this, [this] { Cancel(); });
}

TStatusLine& TWindowRequests::Status()
{
    if (!FStatus) {
        FStatus = std::make_unique<TStatusLine>(FWindow);
        FStatus->OnCancel = [this] { Cancel(); };
    }
    return *FStatus;
}

// The descriptor stays readable until the finished requests are taken; they
// are taken from the event loop's next turn, so that what they run (a login
// dialog, say) never runs inside the notifier's own call.
void TWindowRequests::HearFinishedRequests()
{
    // One notifier for each runner: later calls return here until Adopt has cleared FFinished.
    if (FFinished)
        return;
    FFinished = new QSocketNotifier(FConnection.Requests().FinishedDescriptor(), QSocketNotifier::Read, this);
    QObject::connect(FFinished, &QSocketNotifier::activated, this, [this] {
        // Without this the notifier would fire again at every turn until the queued call has taken
        // the results.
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
    // Request is copied, and host and port are read, before both arguments are moved into the
    // runner below.
    FUnderWay.push_back({Request, {Settings.Direct->Host, Settings.Direct->Port}});
    FConnection.Requests().Start(std::move(Request), std::move(Settings),
                                 [this, Finished = std::move(Finished)](TListingResult& Result) {
                                     // Requests end in the order they were started, so the front
                                     // entry is this one. It is popped before Finished runs, so
                                     // that Busy counts only what is left and a request started
                                     // from Finished joins at the back.
                                     const TUnderWay Ended = std::move(FUnderWay.front());
                                     FUnderWay.pop_front();
                                     Delivered(Ended, Result);
                                     Finished(Result);
                                     // With A and B queued, the end of A shows A's result, runs
                                     // its Finished, and then this call puts B's running text in
                                     // its place.
                                     ShowState();
                                 });
    ShowState();
}

void TWindowRequests::Cancel()
{
    FConnection.Requests().Cancel();
    if (FSwitching && FConnection.HasCandidate())
        FConnection.Candidate().Cancel();
}

void TWindowRequests::Switch(TLoginSettings Settings, TFinished Done)
{
    // A call during a switch is ignored, and its Done is not run.
    if (FSwitching)
        return;
    Cancel();
    FConnection.DropCandidate(); // one that failed before, not yet settled
    FSwitching = true;
    // Tells this switch from later ones: if the queued drop below still holds 1 when FSwitches is
    // already 2, it leaves the newer candidate alone.
    const unsigned Generation = ++FSwitches;
    FSwitchTarget = {Settings.Direct->Host, Settings.Direct->Port};
    TRequestRunner& Candidate = FConnection.Candidate();
    FCandidateFinished = new QSocketNotifier(Candidate.FinishedDescriptor(), QSocketNotifier::Read, this);
    QObject::connect(FCandidateFinished, &QSocketNotifier::activated, this, [this] {
        // Not enabled again, since the candidate is given a single request; the callback deletes
        // the notifier.
        FCandidateFinished->setEnabled(false);
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The switch may have ended between the notifier's call and this one; then there
                // is nothing to deliver.
                if (FSwitching && FConnection.HasCandidate())
                    FConnection.Candidate().DeliverFinished();
            },
            Qt::QueuedConnection);
    });
    Candidate.Start(TListingRequest::Databases(), std::move(Settings),
                    [this, Generation, Done = std::move(Done)](TListingResult& Result) {
                        // From within the candidate's own call: it may be
                        // adopted now, but is dropped only once that call has
                        // returned.
                        const bool Switched = Result.Outcome == TRequestOutcome::Listed;
                        // Cleared before Done and ShowState, so that both find the switch over.
                        FSwitching = false;
                        // Deleted before Adopt, which sets a new notifier on the adopted runner.
                        delete std::exchange(FCandidateFinished, nullptr);
                        if (Switched)
                            Adopt();
                        else
                            QMetaObject::invokeMethod(
                                this,
                                [this, Generation] {
                                    if (Generation == FSwitches && !FSwitching)
                                        FConnection.DropCandidate();
                                },
                                Qt::QueuedConnection);
                        Status().ShowFinished(FinishedText(TListingRequest::Databases(), Result, FSwitchTarget, false));
                        Done(Result);
                        ShowState();
                    });
    ShowState();
}

// The candidate becomes the connection's requests, whose end is heard from
// now on.
void TWindowRequests::Adopt()
{
    // The old notifier watches the descriptor of the runner about to be replaced, so it goes
    // first.
    delete std::exchange(FFinished, nullptr);
    FConnection.AdoptCandidate();
    FHadSession = true;
    HearFinishedRequests();
}

void TWindowRequests::Delivered(const TUnderWay& Ended, TListingResult& Result)
{
    // Read before FHadSession is set below: the first login finds it false and is no reconnection,
    // a later login finds it true.
    const bool Reconnected = Result.LoggedIn && FHadSession;
    // Only these two outcomes show that a session was open; a cancelled request may have ended
    // before its login.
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
    FCancel->setEnabled(Running);
    if (Running)
        FStatus->ShowRunning([this] {
            // Asked at every tick, so it reads the members afresh instead of capturing a request
            // that may have ended.
            if (FSwitching)
                return RunningText(TListingRequest::Databases(), TRequestPhase::LoggingIn, FSwitchTarget);
            if (FUnderWay.empty())
                return QString();
            const TUnderWay& First = FUnderWay.front();
            TRequestPhase Phase = FConnection.Requests().Phase();
            if (Phase == TRequestPhase::Idle) // not begun yet: it will log in first unless connected
                Phase = FConnection.Connected() ? TRequestPhase::Listing : TRequestPhase::LoggingIn;
            return RunningText(First.Request, Phase, First.Target);
        });
}
