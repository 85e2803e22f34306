/*
 * Puts blocking calls in front of sessions that live on other threads: a call hands a closure to a
 * runner, waits until it has run, and then copies the outcome out on the caller's thread. Runners
 * are made on first use, so before that the state getters answer with defaults and create nothing.
 * A second server is tried on a candidate runner, which adoption moves into the main place while
 * the old runner is retired. Retired runners are swept at the next adoption, and destruction stops
 * whatever is left.
 */
#include "connection/MySQLConnection.h"

#include "connection/RequestRunner.h"
#include "platform/Loader.h"

namespace {

constexpr unsigned kClosePauseMs = 500;

} // namespace

TMySQLConnection::TMySQLConnection(TComponent* AOwner) : TComponent(AOwner) {}

TMySQLConnection::~TMySQLConnection()
{
    // A running request is abandoned first; the session is closed on its
    // thread, before the pause. A component that never held a handle has
    // nothing to close and does not pause.
    bool Closed = false;
    // Stop stands on the left of || here and below, so it runs for each runner even when Closed is
    // already true.
    for (std::unique_ptr<TRequestRunner>& Runner : FRetired)
        Closed = Runner->Stop() || Closed;
    if (FCandidate)
        Closed = FCandidate->Stop() || Closed;
    if (FRunner)
        Closed = FRunner->Stop() || Closed;
    if (Closed)
        Sleep(kClosePauseMs);
}

TRequestRunner& TMySQLConnection::Candidate()
{
    if (!FCandidate)
        FCandidate = std::make_unique<TRequestRunner>();
    return *FCandidate;
}

void TMySQLConnection::AdoptCandidate()
{
    if (!FCandidate)
        return;
    // Those whose sessions are closed go now; their threads are idle.
    std::erase_if(FRetired, [](const std::unique_ptr<TRequestRunner>& Runner) { return Runner->SessionEnded(); });
    // The sweep came first, so the runner retired here is not looked at until the next adoption.
    if (FRunner) {
        FRunner->EndSession(); // cancels what it still runs first
        FRetired.push_back(std::move(FRunner));
    }
    // Moving the pointer keeps the runner at its address: a reference taken from Candidate() stays
    // good and is now what Requests() returns. FCandidate is left null, so the next Candidate()
    // starts a new one.
    FRunner = std::move(FCandidate);
}

void TMySQLConnection::DropCandidate()
{
    // References obtained from Candidate() dangle after this.
    FCandidate.reset();
}

TRequestRunner& TMySQLConnection::Requests()
{
    if (!FRunner)
        FRunner = std::make_unique<TRequestRunner>();
    return *FRunner;
}

bool TMySQLConnection::Connected() const
{
    return FRunner && FRunner->Session().Connected();
}

String TMySQLConnection::ConnectError() const
{
    return FRunner ? FRunner->Session().ConnectError() : String();
}

TFailure TMySQLConnection::ListError() const
{
    return FRunner ? FRunner->Session().ListError() : TFailure();
}

TLoginSettings TMySQLConnection::LoginSettings() const
{
    const TMySQLDirectConnect& Direct = *ServerOption()->DirectConnection();
    // The login reads this copy on the request thread, so the owner may go on editing its own
    // settings meanwhile.
    auto Copy = std::make_shared<TMySQLDirectConnect>();
    Copy->Assign(&Direct);
    Copy->TimeOut = Direct.TimeOut;
    return {ConnectionType, LibraryPath, std::move(Copy), SshAskPass};
}

bool TMySQLConnection::Connect()
{
    // Settings changed while connected have no effect here; the overload that takes Settings makes
    // no such check and opens regardless.
    if (Connected())
        return true;
    return Connect(LoginSettings());
}

bool TMySQLConnection::Connect(const TLoginSettings& Settings)
{
    bool LoggedIn = false;
    // Capturing locals by reference relies on Call returning only after the closure has run.
    Requests().Call([&](TSession& Session) { LoggedIn = Session.Open(Settings); });
    return LoggedIn;
}

void TMySQLConnection::Disconnect()
{
    if (FRunner)
        FRunner->Call([](TSession& Session) { Session.Close(); });
}

void TMySQLConnection::List(const TListingRequest& Request, TStrings* List, std::vector<TColumnDetails>* Columns,
                            std::vector<TIndexDetails>* Indexes)
{
    // Without a target the earlier listing's error is still dropped, so that ListError does not
    // report it as this call's.
    if (!List) { // nothing is sent
        if (FRunner)
            FRunner->Call([](TSession& Session) { Session.ForgetListError(); });
        return;
    }
    // Filled on the request thread and read here only after Call returns, so it needs no lock, and
    // the caller's containers are touched on the caller's thread alone.
    TListingResult Result;
    Requests().Call([&](TSession& Session) { Session.List(Request, Result); });
    if (!Result.Failure.Reason.empty())
        return;
    // One batch; a string list that is still empty takes the names over
    // whole, without a move of each.
    List->AddStrings(std::move(Result.Names));
    if (Columns)
        Columns->insert(Columns->end(), Result.Columns.begin(), Result.Columns.end());
    if (Indexes)
        Indexes->insert(Indexes->end(), Result.Indexes.begin(), Result.Indexes.end());
}

void TMySQLConnection::ListDatabases(TStrings* List)
{
    // The parameter List hides the method of the same name, hence this->.
    this->List(TListingRequest::Databases(), List, nullptr, nullptr);
}

void TMySQLConnection::ListTables(const String& Database, TStrings* List)
{
    this->List(TListingRequest::Tables(Database), List, nullptr, nullptr);
}

void TMySQLConnection::ListColumns(const String& Database, const String& Table, TStrings* List)
{
    ListColumns(Database, Table, List, nullptr);
}

void TMySQLConnection::ListIndexes(const String& Database, const String& Table, TStrings* List)
{
    ListIndexes(Database, Table, List, nullptr);
}

void TMySQLConnection::ListColumns(const String& Database, const String& Table, TStrings* List,
                                   std::vector<TColumnDetails>* Details)
{
    TListingRequest Request = TListingRequest::Columns(Database, Table);
    // Details are requested only when the caller gave somewhere to put them.
    Request.Details = Details != nullptr;
    this->List(Request, List, Details, nullptr);
}

void TMySQLConnection::ListIndexes(const String& Database, const String& Table, TStrings* List,
                                   std::vector<TIndexDetails>* Details)
{
    TListingRequest Request = TListingRequest::Indexes(Database, Table);
    Request.Details = Details != nullptr;
    this->List(Request, List, nullptr, Details);
}
