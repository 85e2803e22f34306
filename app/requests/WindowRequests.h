// The window's side of its connection's requests: starts them, hears on the
// GUI thread when they end, keeps the status line up to date, and keeps the
// actions that need the connection disabled while any request is under
// way. Cancel (the status line's button, or Escape where nothing nearer
// takes it) abandons them all.
#pragma once

#include "app/requests/StatusLine.h"
#include "app/requests/StatusTexts.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QSocketNotifier;
class QWidget;

class TWindowRequests : public QObject {
public:
    using TFinished = std::function<void(TListingResult& Result)>;

    // Actions are disabled while a request is under way. The status line and
    // the connection's request thread are made with the first request, so
    // that the window starts as quickly as it did without them.
    TWindowRequests(QWidget& Window, TMySQLConnection& Connection, std::vector<QWidget*> Actions);
    ~TWindowRequests() override;

    // Starts Request behind any under way. Finished runs on this thread once
    // it has ended, after the status line has said how.
    void Start(TListingRequest Request, TFinished Finished);
    // Abandons every request under way; each one's Finished runs at once.
    void Cancel();
    bool Busy() const { return !FUnderWay.empty() || FSwitching; }

    // Another server: cancels every request under way, then logs in with
    // Settings on the connection's candidate (MySQLConnection.h) while the
    // session stays. Done runs once that login has listed the databases
    // (the candidate's session is the connection's from then on) or failed
    // or was cancelled (the session is kept). A request of the old session
    // that ends later is never heard of.
    void Switch(TLoginSettings Settings, TFinished Done);
    bool Switching() const { return FSwitching; }

    TStatusLine& Status();
    // "Cancel" (Escape): a window action, enabled while a request is under way.
    QAction& CancelAction() const { return *FCancel; }

private:
    struct TUnderWay {
        TListingRequest Request;
        TLoginTarget Target;
    };

    void Delivered(const TUnderWay& Request, TListingResult& Result);
    void ShowState();
    void HearFinishedRequests();
    void Adopt();

    QWidget& FWindow;
    TMySQLConnection& FConnection;
    std::vector<QPointer<QWidget>> FActions;
    std::unique_ptr<TStatusLine> FStatus;
    QSocketNotifier* FFinished = nullptr;
    QAction* FCancel;
    std::deque<TUnderWay> FUnderWay; // in the order they were started, so ended
    bool FHadSession = false;        // a request has found a session open
    bool FSwitching = false;
    unsigned FSwitches = 0; // counts them; only the last one is settled
    QSocketNotifier* FCandidateFinished = nullptr;
    TLoginTarget FSwitchTarget;
};
