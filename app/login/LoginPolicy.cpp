#include "app/login/LoginPolicy.h"

#include "app/startup/LoginFields.h"

#include <utility>

TLoginPolicy::TLoginPolicy(TMySQLConnection& Connection, TWindowRequests& Requests, const TLoginPrompt& Prompt)
    : FConnection(Connection), FRequests(Requests), FPrompt(Prompt)
{
}

TLoginDetails TLoginPolicy::NextLoginDetails() const
{
    TLoginDetails Details;
    DetailsFromDirect(*FConnection.ServerOption()->DirectConnection(), Details);
    Details.LastAttemptFailed = FLastAttemptFailed;
    Details.FailureReason = FLastAttemptFailed ? FLastFailure : String();
    return Details;
}

// A session that was lost is opened again by the request itself, with the
// settings of this run; the dialog is for when none of this run can be used.
bool TLoginPolicy::ReadyToRequest()
{
    if (FConnection.Connected() || (FLoggedIn && !FLastAttemptFailed))
        return true;
    FAnswered = AskAndSendAgain();
    return FAnswered;
}

void TLoginPolicy::Request(TListingRequest Request, TWindowRequests::TFinished Done)
{
    Send(std::move(Request), std::move(Done), std::exchange(FAnswered, false));
}

// Answered: the dialog was answered with OK right before it was sent.
void TLoginPolicy::Send(TListingRequest Request, TWindowRequests::TFinished Done, bool Answered)
{
    TListingRequest Sent = Request;
    FRequests.Start(std::move(Sent), [this, Request = std::move(Request), Done = std::move(Done),
                                      Answered](TListingResult& Result) mutable {
        Ended(Request, Done, Answered, Result);
    });
}

// A login of this run has succeeded: a lost session is opened again with
// its settings, without asking.
void TLoginPolicy::LoginSucceeded(const TListingResult& Result)
{
    FServerVersion = Result.ServerVersion;
    FLoggedIn = true;
    FLastAttemptFailed = false;
    if (LoggedIn)
        LoggedIn();
}

// Runs as the requests that have finished are handed over, so the dialog
// never opens from here: a request whose login failed waits for it, with
// any that failed beside it. Before any login of this run has succeeded, a
// request that its own dialog has just sent ends instead, and the next press
// asks again.
void TLoginPolicy::Ended(TListingRequest& Request, TWindowRequests::TFinished& Done, bool Answered,
                         TListingResult& Result)
{
    if (Result.Outcome != TRequestOutcome::LoginFailed) {
        if (Result.LoggedIn)
            LoginSucceeded(Result);
        Done(Result);
        return;
    }
    FLastAttemptFailed = true;
    FLastFailure = Result.Failure.Reason;
    if (Answered && !FLoggedIn) {
        Done(Result);
        return;
    }
    FWaiting.push_back({std::move(Request), std::move(Done), std::move(Result)});
    AskSoon();
}

// Once for all the requests that wait, on the event loop's next turn; those
// that end while the dialog is open join them.
void TLoginPolicy::AskSoon()
{
    if (FAsking || FAskScheduled)
        return;
    FAskScheduled = true;
    QMetaObject::invokeMethod(
        &FContext,
        [this] {
            FAskScheduled = false;
            if (!FAsking && !FWaiting.empty()) // a dialog open already takes them
                AskAndSendAgain();
        },
        Qt::QueuedConnection);
}

// Asks, then sends every waiting request again in its order on OK; on
// Cancel each one ends as its login did.
bool TLoginPolicy::AskAndSendAgain()
{
    FAsking = true;
    const bool Accepted = Ask();
    FAsking = false;
    std::deque<TWaiting> Waiting = std::exchange(FWaiting, {});
    for (TWaiting& Request : Waiting) {
        if (Accepted)
            Send(std::move(Request.Request), std::move(Request.Done), true);
        else
            Request.Done(Request.Result);
    }
    return Accepted;
}

// The login dialog; OK puts what was accepted into the connection's
// settings, Cancel changes nothing.
bool TLoginPolicy::Ask()
{
    TLoginDetails Login = NextLoginDetails();
    if (FPrefill)
        FPrefill(Login);
    if (!FPrompt || !FPrompt(Login))
        return false;
    FPrefill = nullptr;
    DetailsToDirect(Login, *FConnection.ServerOption()->DirectConnection());
    return true;
}

void TLoginPolicy::SwitchServer(std::function<void(bool Switched)> Done)
{
    if (FAsking || FRequests.Switching())
        return;
    TLoginDetails Login = NextLoginDetails();
    Login.LastAttemptFailed = false;
    Login.FailureReason.clear();
    FAsking = true;
    const bool Accepted = FPrompt && FPrompt(Login);
    FAsking = false;
    if (!Accepted)
        return;
    // The requests that waited for a dialog end as their logins did.
    for (TWaiting& Request : std::exchange(FWaiting, {}))
        Request.Done(Request.Result);
    TLoginSettings Settings = FConnection.LoginSettings();
    auto Direct = std::make_shared<TMySQLDirectConnect>();
    Direct->Assign(Settings.Direct.get());
    Direct->TimeOut = Settings.Direct->TimeOut;
    DetailsToDirect(Login, *Direct);
    Settings.Direct = Direct;
    FRequests.Switch(std::move(Settings), [this, Login, Done = std::move(Done)](TListingResult& Result) {
        const bool Switched = Result.Outcome == TRequestOutcome::Listed;
        if (Switched) {
            // The component's settings become those the login went with.
            DetailsToDirect(Login, *FConnection.ServerOption()->DirectConnection());
            FPrefill = nullptr;
            LoginSucceeded(Result);
        }
        if (Done)
            Done(Switched);
    });
}
