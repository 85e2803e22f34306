// The connection's requests on their own thread, against the scripted
// fixture client library of MariaDB's family, whose calls can stall as on a
// server that does not answer: the order of the calls, the retry of a lost
// session, Cancel, the read timeout, and the end of the thread.
#include "connection/Reasons.h"
#include "connection/RequestRunner.h"
#include "mysql/mysql.h"
#include "tests/fixture/FixtureClient.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <poll.h>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;

const std::filesystem::path kMariaDBFixture = FIXTURE_MARIADB_LIBRARY;
const std::filesystem::path kPlainFixture = FIXTURE_CLIENT_LIBRARY;
const std::filesystem::path kSocketFixture = FIXTURE_MYSQL_SOCKET_LIBRARY;

const char* const kLost = "Lost connection to server during query";

// The calls that open, use and close sessions, and the thread's own; a
// listing's reading of its result is left out.
Lines SessionCalls(const std::string& Log)
{
    Lines Result;
    std::size_t Start = 0;
    for (std::size_t End; (End = Log.find('\n', Start)) != std::string::npos; Start = End + 1) {
        const std::string Line = Log.substr(Start, End - Start);
        for (const char* Kept : {"mysql_init", "mysql_options", "mysql_real_connect", "mysql_query", "mysql_close",
                                 "mysql_get_socket", "mysql_thread"})
            if (Line.rfind(Kept, 0) == 0)
                Result.push_back(Line);
    }
    return Result;
}

class Requests : public testing::Test {
protected:
    void SetUp() override { Use(kMariaDBFixture); }

    void TearDown() override
    {
        Connection.reset();
        FreeClientLibrary();
    }

    // Loads Library first, so that the log holds only what the requests do.
    void Use(const std::filesystem::path& Library)
    {
        Connection = std::make_unique<TMySQLConnection>(nullptr);
        Connection->LibraryPath = Library.parent_path().string();
        Connection->ServerOption()->DirectConnection()->LibraryName = Library.filename().string();
        FreeClientLibrary(); // whatever an earlier test in this process left loaded
        HMODULE Module = nullptr;
        ASSERT_NE(LoadClientLibrary(Library.string(), Module), clsNotFound);
        Fixture().Reset();
    }

    static TFixtureClient Fixture() { return TFixtureClient(ClientLibHandle); }
    // The calls since the log was marked.
    Lines Calls() const { return SessionCalls(Fixture().Log().substr(Mark)); }

    TRequestRunner& Runner() { return Connection->Requests(); }

    // Starts Request; its result is kept in Results, with the thread that heard of it.
    void Start(TListingRequest Request)
    {
        Runner().Start(std::move(Request), Connection->LoginSettings(), [this](TListingResult& Result) {
            Results.push_back(std::move(Result));
            HeardOn.push_back(std::this_thread::get_id());
        });
    }

    // Hears of every request that ends within a few seconds; false if one did not.
    bool AwaitIdle()
    {
        while (Runner().Busy()) {
            pollfd Ready{Runner().FinishedDescriptor(), POLLIN, 0};
            if (poll(&Ready, 1, 10000) != 1)
                return false;
            Runner().DeliverFinished();
        }
        return true;
    }

    // Waits until a call of the library stalls on the request's thread.
    static bool AwaitStall()
    {
        for (int Tries = 0; Tries < 10000; ++Tries) {
            if (Fixture().Stalled() > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Logs in through a request, and marks the log where it ends.
    void LogIn()
    {
        Start(TListingRequest::Databases());
        ASSERT_TRUE(AwaitIdle());
        ASSERT_EQ(Results.back().Outcome, TRequestOutcome::Listed);
        Mark = Fixture().Log().size();
        Results.clear();
    }

    std::unique_ptr<TMySQLConnection> Connection;
    std::vector<TListingResult> Results;
    std::vector<std::thread::id> HeardOn;
    std::size_t Mark = 0;
};

// The login methods that a login over the network without encryption allows.
const std::string kMethodsH1 = R"(mysql_options(H1,7026,"mysql_native_password,client_ed25519,auth_gssapi_client"))";
const std::string kMethodsH2 = R"(mysql_options(H2,7026,"mysql_native_password,client_ed25519,auth_gssapi_client"))";

TEST_F(Requests, RunInTurnOffTheOwnersThreadAndAreHeardOfOnIt)
{
    Connection->ServerOption()->DirectConnection()->ReadTimeOut = 60;
    Fixture().AddRow({"a"});
    Fixture().AddRow({"b"});
    Start(TListingRequest::Databases());
    Start(TListingRequest::Tables("d"));
    Start(TListingRequest::Columns("d", "t"));
    EXPECT_TRUE(Runner().Busy());
    ASSERT_TRUE(AwaitIdle());

    ASSERT_EQ(Results.size(), 3u);
    for (const TListingResult& Result : Results) {
        EXPECT_EQ(Result.Outcome, TRequestOutcome::Listed);
        EXPECT_EQ(Result.Failure.Reason, "");
        EXPECT_FALSE(Result.Retried);
    }
    EXPECT_EQ(Results[0].Names, Lines({"a", "b"}));
    EXPECT_TRUE(Results[0].LoggedIn);
    EXPECT_FALSE(Results[1].LoggedIn);
    EXPECT_TRUE(Results[2].Columns.empty()); // the rows are too narrow for details
    for (std::thread::id Thread : HeardOn)
        EXPECT_EQ(Thread, std::this_thread::get_id());
    // The thread tells the library of itself once; the login sets the read
    // and write timeouts and the wait function, and watches the socket.
    EXPECT_EQ(Calls(), (Lines{
                           "mysql_thread_init()",
                           "mysql_init(null)",
                           "mysql_options(H1,0,30)",
                           "mysql_options(H1,11,60)",
                           "mysql_options(H1,12,60)",
                           "mysql_options(H1,7024,ptr)",
                           "mysql_options(H1,8,0)",
                           kMethodsH1,
                           R"(mysql_real_connect(H1,"127.0.0.1","root","",null,3306,null,0))",
                           "mysql_get_socket(H1)",
                           R"(mysql_query(H1,"SHOW DATABASES;"))",
                           R"(mysql_query(H1,"SHOW TABLES FROM `d`;"))",
                           R"(mysql_query(H1,"SHOW COLUMNS FROM `t` FROM `d`;"))",
                       }));
}

TEST_F(Requests, ALostSessionIsReplacedAndTheStatementSentOnceMore)
{
    ASSERT_NO_FATAL_FAILURE(LogIn());
    Fixture().AddRow({"t"});
    Fixture().SetError(2013, kLost);
    Fixture().FailTimes("mysql_query", 1);
    Start(TListingRequest::Tables("d"));
    ASSERT_TRUE(AwaitIdle());

    ASSERT_EQ(Results.size(), 1u);
    EXPECT_EQ(Results[0].Outcome, TRequestOutcome::Listed);
    EXPECT_EQ(Results[0].Names, Lines{"t"});
    EXPECT_TRUE(Results[0].Retried);
    EXPECT_TRUE(Results[0].LoggedIn);
    EXPECT_TRUE(Connection->Connected());
    EXPECT_EQ(Calls(), (Lines{
                           R"(mysql_query(H1,"SHOW TABLES FROM `d`;"))",
                           "mysql_close(H1)",
                           "mysql_init(null)",
                           "mysql_options(H2,0,30)",
                           "mysql_options(H2,7024,ptr)",
                           "mysql_options(H2,8,0)",
                           kMethodsH2,
                           R"(mysql_real_connect(H2,"127.0.0.1","root","",null,3306,null,0))",
                           "mysql_get_socket(H2)",
                           R"(mysql_query(H2,"SHOW TABLES FROM `d`;"))",
                       }));
}

struct TFailureCase {
    const char* Name;
    unsigned Error;
    int QueryFailures;        // the number of calls of mysql_query that fail
    bool LoginFails;          // a new login fails too
    TRequestOutcome Outcome;
    int Queries;              // statements sent
    bool Connected;           // afterwards

    friend void PrintTo(const TFailureCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class RequestFailures : public Requests, public testing::WithParamInterface<TFailureCase> {};

TEST_P(RequestFailures, AreSentOnceMoreOnlyAfterALostSession)
{
    const TFailureCase& Case = GetParam();
    ASSERT_NO_FATAL_FAILURE(LogIn());
    Fixture().SetError(Case.Error, Case.Error == 1044 ? "Access denied for user 'root'@'%' to database 'd'" : kLost);
    Fixture().FailTimes("mysql_query", Case.QueryFailures);
    if (Case.LoginFails)
        Fixture().Fail("mysql_real_connect");
    Start(TListingRequest::Tables("d"));
    ASSERT_TRUE(AwaitIdle());

    ASSERT_EQ(Results.size(), 1u);
    const TListingResult& Result = Results[0];
    EXPECT_EQ(Result.Outcome, Case.Outcome);
    if (Case.Outcome != TRequestOutcome::Listed) {
        EXPECT_TRUE(Result.Names.empty());
        EXPECT_EQ(Result.Failure.Reason.rfind(std::to_string(Case.Error) + ": ", 0), 0u) << Result.Failure.Reason;
    }
    EXPECT_EQ(Connection->Connected(), Case.Connected);
    EXPECT_EQ(Result.SessionEnded, !Case.Connected);
    int Queries = 0;
    for (const std::string& Call : Calls())
        Queries += Call.rfind("mysql_query", 0) == 0;
    EXPECT_EQ(Queries, Case.Queries);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestFailures,
    testing::Values(TFailureCase{"Refused", 1044, 100, false, TRequestOutcome::Failed, 1, true},
                    TFailureCase{"LostTwice", 2013, 2, false, TRequestOutcome::Failed, 2, false},
                    TFailureCase{"GoneAndNoNewLogin", 2006, 1, true, TRequestOutcome::LoginFailed, 1, false},
                    TFailureCase{"KilledByTheServer", 1927, 1, false, TRequestOutcome::Listed, 2, true}),
    [](const testing::TestParamInfo<TFailureCase>& Info) { return std::string(Info.param.Name); });

TEST_F(Requests, CancelEndsTheRunningAndTheQueuedAtOnceAndClosesTheSession)
{
    ASSERT_NO_FATAL_FAILURE(LogIn());
    Fixture().Stall("mysql_query");
    Start(TListingRequest::Tables("a"));
    Start(TListingRequest::Tables("b"));
    ASSERT_TRUE(AwaitStall());

    Runner().Cancel();
    EXPECT_FALSE(Runner().Busy());
    ASSERT_EQ(Results.size(), 2u);
    for (const TListingResult& Result : Results) {
        EXPECT_EQ(Result.Outcome, TRequestOutcome::Cancelled);
        EXPECT_TRUE(Result.Names.empty());
    }

    // The next request waits for the cancelled one to let go, then logs in
    // again: the abandoned session was closed.
    Fixture().Stall(nullptr);
    Fixture().AddRow({"again"});
    Start(TListingRequest::Databases());
    ASSERT_TRUE(AwaitIdle());
    ASSERT_EQ(Results.size(), 3u);
    EXPECT_EQ(Results[2].Outcome, TRequestOutcome::Listed);
    EXPECT_EQ(Results[2].Names, Lines{"again"});
    EXPECT_TRUE(Results[2].LoggedIn);
    const Lines All = Calls();
    ASSERT_GE(All.size(), 3u);
    EXPECT_EQ(All[0], R"(mysql_query(H1,"SHOW TABLES FROM `a`;"))");
    EXPECT_EQ(All[1], "mysql_close(H1)");
    EXPECT_EQ(All[2], "mysql_init(null)");
    EXPECT_EQ(All.back(), R"(mysql_query(H2,"SHOW DATABASES;"))");
}

TEST_F(Requests, CancelEndsALoginThatWaits)
{
    Fixture().Stall("mysql_real_connect");
    Start(TListingRequest::Databases());
    ASSERT_TRUE(AwaitStall());
    Runner().Cancel();
    ASSERT_EQ(Results.size(), 1u);
    EXPECT_EQ(Results[0].Outcome, TRequestOutcome::Cancelled);

    Fixture().Stall(nullptr);
    Start(TListingRequest::Databases());
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(Results.back().Outcome, TRequestOutcome::Listed);
    const Lines All = Calls();
    EXPECT_NE(std::find(All.begin(), All.end(), "mysql_close(H1)"), All.end());
    EXPECT_EQ(All.back(), R"(mysql_query(H2,"SHOW DATABASES;"))");
}

TEST_F(Requests, AWaitThatRunsOutEndsTheRequestWithTheLibrarysReasonAndNoRetry)
{
    Connection->ServerOption()->DirectConnection()->ReadTimeOut = 1;
    ASSERT_NO_FATAL_FAILURE(LogIn());
    Fixture().Stall("mysql_query");
    Start(TListingRequest::Tables("d"));
    ASSERT_TRUE(AwaitIdle());

    ASSERT_EQ(Results.size(), 1u);
    EXPECT_EQ(Results[0].Outcome, TRequestOutcome::Failed);
    EXPECT_EQ(Results[0].Failure.Reason, std::string("2013: ") + kLost);
    EXPECT_FALSE(Results[0].Retried);
    EXPECT_TRUE(Results[0].SessionEnded);
    EXPECT_EQ(Calls(), (Lines{R"(mysql_query(H1,"SHOW TABLES FROM `d`;"))", "mysql_close(H1)"}));
}

// A library without a wait function of the program's cannot be interrupted:
// its owner hears of the cancel at once all the same, and the next request
// runs once the library lets the abandoned one go.
TEST_F(Requests, WithoutAWaitFunctionTheOwnerIsFreeAtOnceAndTheNextRequestWaitsItsTurn)
{
    Connection.reset();
    FreeClientLibrary();
    ASSERT_NO_FATAL_FAILURE(Use(kPlainFixture));
    ASSERT_NO_FATAL_FAILURE(LogIn());
    Fixture().Stall("mysql_query");
    Start(TListingRequest::Tables("a"));
    ASSERT_TRUE(AwaitStall());
    Runner().Cancel();
    EXPECT_FALSE(Runner().Busy());
    Fixture().Stall(nullptr); // read by the next call, after the release
    Start(TListingRequest::Tables("b"));
    Fixture().Release();
    ASSERT_TRUE(AwaitIdle());

    ASSERT_EQ(Results.size(), 2u);
    EXPECT_EQ(Results[0].Outcome, TRequestOutcome::Cancelled);
    EXPECT_EQ(Results[1].Outcome, TRequestOutcome::Listed);
    EXPECT_TRUE(Results[1].LoggedIn);
}

// A library without the wait function, whose session has a real socket:
// Cancel shuts that socket down, which ends the stalled read (nothing
// releases it), and the next request logs in again.
TEST_F(Requests, CancelEndsAWaitThatOnlyTheSessionsSocketCanEnd)
{
    Connection.reset();
    FreeClientLibrary();
    ASSERT_NO_FATAL_FAILURE(Use(kSocketFixture));
    ASSERT_NO_FATAL_FAILURE(LogIn());
    Fixture().Stall("mysql_query");
    Start(TListingRequest::Tables("a"));
    ASSERT_TRUE(AwaitStall());
    Runner().Cancel();
    Fixture().Stall(nullptr);
    Start(TListingRequest::Tables("b"));
    ASSERT_TRUE(AwaitIdle());

    ASSERT_EQ(Results.size(), 2u);
    EXPECT_EQ(Results[0].Outcome, TRequestOutcome::Cancelled);
    EXPECT_EQ(Results[1].Outcome, TRequestOutcome::Listed);
    EXPECT_TRUE(Results[1].LoggedIn);
    const Lines All = Calls();
    ASSERT_GE(All.size(), 2u);
    EXPECT_EQ(All[0], R"(mysql_query(H1,"SHOW TABLES FROM `a`;"))");
    EXPECT_EQ(All[1], "mysql_close(H1)");
    EXPECT_EQ(All.back(), R"(mysql_query(H2,"SHOW TABLES FROM `b`;"))");
}

// A Cancel that comes once the request has passed its last wait, before
// its owner has heard of it, ends the request for the owner and leaves the
// session alone: the next statement goes on it without a login.
TEST_F(Requests, ACancelAfterTheLastWaitKeepsTheSession)
{
    ASSERT_NO_FATAL_FAILURE(LogIn());
    Start(TListingRequest::Tables("a"));
    pollfd Finished{Runner().FinishedDescriptor(), POLLIN, 0};
    ASSERT_EQ(poll(&Finished, 1, -1), 1);
    Runner().Cancel();
    ASSERT_EQ(Results.size(), 1u);
    EXPECT_EQ(Results[0].Outcome, TRequestOutcome::Cancelled);
    EXPECT_TRUE(Connection->Connected());

    Start(TListingRequest::Tables("b"));
    ASSERT_TRUE(AwaitIdle());
    ASSERT_EQ(Results.size(), 2u);
    EXPECT_EQ(Results[1].Outcome, TRequestOutcome::Listed);
    EXPECT_FALSE(Results[1].LoggedIn);
    EXPECT_FALSE(Results[1].Retried);
    EXPECT_EQ(Calls(), (Lines{R"(mysql_query(H1,"SHOW TABLES FROM `a`;"))",
                              R"(mysql_query(H1,"SHOW TABLES FROM `b`;"))"}));
}

// Requests queued behind a login that fails end with its failure, without
// a login of their own.
TEST_F(Requests, ThoseQueuedBehindAFailedLoginEndWithItsFailureAndNoLogin)
{
    Fixture().Stall("mysql_real_connect");
    Start(TListingRequest::Tables("a"));
    Start(TListingRequest::Tables("b"));
    Start(TListingRequest::Tables("c"));
    ASSERT_TRUE(AwaitStall());
    Fixture().Drop();
    ASSERT_TRUE(AwaitIdle());

    ASSERT_EQ(Results.size(), 3u);
    for (const TListingResult& Result : Results) {
        EXPECT_EQ(Result.Outcome, TRequestOutcome::LoginFailed);
        EXPECT_EQ(Result.Failure.Reason, std::string("2013: ") + kLost);
        EXPECT_FALSE(Result.LoggedIn);
        EXPECT_TRUE(Result.SessionEnded);
    }
    EXPECT_FALSE(Results[0].LoginSkipped);
    EXPECT_TRUE(Results[1].LoginSkipped);
    EXPECT_TRUE(Results[2].LoginSkipped);
    const Lines All = Calls();
    EXPECT_EQ(std::count_if(All.begin(), All.end(),
                            [](const std::string& Call) { return Call.starts_with("mysql_real_connect"); }),
              1);
}

// An exception on the request thread (here an allocation that fails while
// the rows are read) ends that request with its words, and the thread goes
// on with the next.
TEST_F(Requests, AnExceptionOnTheRequestThreadFailsTheRequestWithItsWords)
{
    ASSERT_NO_FATAL_FAILURE(LogIn());
    Fixture().AddRow({"t"});
    Fixture().Throw("mysql_fetch_row");
    Start(TListingRequest::Tables("a"));
    ASSERT_TRUE(AwaitIdle());

    ASSERT_EQ(Results.size(), 1u);
    EXPECT_EQ(Results[0].Outcome, TRequestOutcome::Failed);
    EXPECT_TRUE(Results[0].Names.empty());
    EXPECT_EQ(Results[0].Failure.Reason, "There was not enough memory for the request (std::bad_alloc).");
    EXPECT_NE(Fixture().Log().find("mysql_free_result(R"), std::string::npos); // the result is freed all the same

    Fixture().Reset();
    Start(TListingRequest::Databases());
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(Results.back().Outcome, TRequestOutcome::Listed);
}

// A login that the request made before the exception still counts: the
// window learns that this run has logged in.
TEST_F(Requests, AnExceptionAfterTheRequestsOwnLoginKeepsThatLogin)
{
    Fixture().AddRow({"t"});
    Fixture().Throw("mysql_fetch_row");
    Start(TListingRequest::Tables("a"));
    ASSERT_TRUE(AwaitIdle());

    ASSERT_EQ(Results.size(), 1u);
    EXPECT_EQ(Results[0].Outcome, TRequestOutcome::Failed);
    EXPECT_TRUE(Results[0].LoggedIn);
}

// The component's end abandons a request that waits, without calling back,
// closes the session on the request's thread, releases that thread's state
// in the library, and only then pauses; the library goes last.
TEST_F(Requests, TheEndAbandonsAWaitingRequestAndKeepsTheOrderOfTheEnd)
{
    const std::filesystem::path LogFile =
        std::filesystem::temp_directory_path() / ("requests-end-" + std::to_string(getpid()) + ".log");
    std::filesystem::remove(LogFile);
    setenv("FIXTURE_LOG_FILE", LogFile.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(LogIn());
    Fixture().Stall("mysql_query");
    Start(TListingRequest::Tables("d"));
    ASSERT_TRUE(AwaitStall());

    Connection.reset();
    FreeClientLibrary();
    unsetenv("FIXTURE_LOG_FILE");
    EXPECT_TRUE(Results.empty());

    std::ifstream In(LogFile);
    Lines Log;
    for (std::string Line; std::getline(In, Line);)
        Log.push_back(Line);
    std::filesystem::remove(LogFile);
    ASSERT_GE(Log.size(), 4u);
    EXPECT_EQ((Lines{Log.end() - 4, Log.end()}),
              (Lines{"mysql_close(H1)", "mysql_thread_end()", "mysql_server_end()", "unload"}));
}

// Where nothing can end the running request's wait (a library without the
// wait function and without a socket of its session; so too a host name
// lookup), the component's end does not wait for it: the thread is left to
// end by itself, and the library stays loaded until it has.
TEST_F(Requests, TheEndLeavesAWaitThatCannotBeEndedToEndByItself)
{
    Connection.reset();
    FreeClientLibrary();
    ASSERT_NO_FATAL_FAILURE(Use(kPlainFixture));
    ASSERT_NO_FATAL_FAILURE(LogIn());
    Fixture().Stall("mysql_query");
    Start(TListingRequest::Tables("d"));
    ASSERT_TRUE(AwaitStall());

    Connection.reset();
    EXPECT_TRUE(Results.empty());
    FreeClientLibrary();
    ASSERT_NE(ClientLibHandle, nullptr); // the thread is still in it
    const TFixtureClient Left(ClientLibHandle);
    Left.Release();
    while (ClientLibHandle) {
        std::this_thread::yield();
        FreeClientLibrary();
    }
}

struct TEndCase {
    unsigned Error;
    bool Ends;
};

class SessionEnds : public testing::TestWithParam<TEndCase> {};

TEST_P(SessionEnds, OnTheLibrarysOwnErrorsAndWhenTheServerSaysSo)
{
    EXPECT_EQ(EndsTheSession(GetParam().Error), GetParam().Ends) << GetParam().Error;
}

INSTANTIATE_TEST_SUITE_P(Errors, SessionEnds,
                         testing::Values(TEndCase{0, false}, TEndCase{1044, false}, TEndCase{1049, false},
                                         TEndCase{1146, false}, TEndCase{1064, false}, TEndCase{1999, false},
                                         TEndCase{2000, true}, TEndCase{2006, true}, TEndCase{2013, true},
                                         TEndCase{2026, true}, TEndCase{2055, true}, TEndCase{3000, false},
                                         TEndCase{1053, true}, TEndCase{1927, true}, TEndCase{4031, true}),
                         [](const testing::TestParamInfo<TEndCase>& Info) {
                             return std::to_string(Info.param.Error);
                         });

} // namespace
