// When the window asks for a login, and what becomes of a request whose
// login failed. The login dialog opens before the first login of the run,
// after an attempt that failed, and when a session of this run was lost and
// cannot be opened again. The requests that ended for want of a login wait
// for one dialog together, however many there are: OK sends them again in
// the order they were made, Cancel ends them as they failed.
#pragma once

#include "app/login/LoginDialog.h"
#include "app/requests/WindowRequests.h"

#include <QObject>

#include <deque>
#include <functional>

class TLoginPolicy {
public:
    // Prompt is the window's hook; it is read each time the dialog opens.
    TLoginPolicy(TMySQLConnection& Connection, TWindowRequests& Requests, const TLoginPrompt& Prompt);
    TLoginPolicy(const TLoginPolicy&) = delete;
    TLoginPolicy& operator=(const TLoginPolicy&) = delete;

    // True when a request may be sent now without asking: connected, or a
    // login of this run to open again. Otherwise asks, and true on OK;
    // requests waiting for a login go again with the answer, or end.
    bool ReadyToRequest();
    // Starts Request; Done runs on the GUI thread once it has ended. A
    // request whose login failed may wait for the dialog first: Done then
    // runs once it has been sent again and ended, or at once on Cancel.
    void Request(TListingRequest Request, TWindowRequests::TFinished Done);
    // What the next login dialog shows: the connection's settings, an empty
    // password, and whether and why the last attempt failed.
    TLoginDetails NextLoginDetails() const;
    // Runs on the GUI thread whenever a request has logged in.
    std::function<void()> LoggedIn;
    // True while requests wait for the login dialog.
    bool Waiting() const { return !FWaiting.empty(); }
    // Changes what the login dialog shows as it opens, until it is answered
    // with OK.
    void PrefillNextLogin(std::function<void(TLoginDetails&)> Prefill) { FPrefill = std::move(Prefill); }

    // Another server: the dialog, with the details of the server of this
    // session. Cancel changes nothing. OK cancels every request (those that
    // wait for a dialog too) and logs in with what was accepted, while this
    // session stays: on success (Done(true), after LoggedIn) the accepted
    // settings are the connection's and its old session ends; a failure
    // (Done(false), the status line saying why) keeps the session and the
    // settings as they were.
    void SwitchServer(std::function<void(bool Switched)> Done);
    // The version of the server of the last login; empty before one.
    const String& ServerVersion() const { return FServerVersion; }

private:
    struct TWaiting {
        TListingRequest Request;
        TWindowRequests::TFinished Done;
        TListingResult Result; // how it ended, for Cancel
    };

    void Send(TListingRequest Request, TWindowRequests::TFinished Done, bool Answered);
    void Ended(TListingRequest& Request, TWindowRequests::TFinished& Done, bool Answered, TListingResult& Result);
    void LoginSucceeded(const TListingResult& Result);
    void AskSoon();
    bool AskAndSendAgain();
    bool Ask();

    TMySQLConnection& FConnection;
    TWindowRequests& FRequests;
    const TLoginPrompt& FPrompt;
    // A login of this run has succeeded: a lost session is opened again
    // with the same settings, without asking.
    bool FLoggedIn = false;
    // The last attempt to log in failed, and why.
    bool FLastAttemptFailed = false;
    String FLastFailure;
    // ReadyToRequest has just been answered with OK: the request that
    // follows it was asked for.
    bool FAnswered = false;
    bool FAsking = false;       // the dialog is open
    bool FAskScheduled = false; // it opens on the event loop's next turn
    std::deque<TWaiting> FWaiting; // in the order they were made
    std::function<void(TLoginDetails&)> FPrefill;
    String FServerVersion;
    // Owns the scheduled dialog, which goes with the policy.
    QObject FContext;
};
