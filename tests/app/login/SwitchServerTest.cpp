// Another server in the same window: two real servers with catalogues of
// their own. The switch shows only the second's names, ends the first's
// session on the first server, and hears nothing more of the first's
// requests; a failed or cancelled switch keeps the first session working.
#include "Catalogue.h"
#include "TestServer.h"
#include "tests/app/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <algorithm>

namespace {

// user@127.0.0.1:PORT, as the title names a server that is not remembered.
std::string Shown(const char* User, unsigned Port)
{
    std::string Text(User);
    return Text.append("@127.0.0.1:").append(std::to_string(Port));
}

class SwitchServer : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        First = new TestServer(true);
        First->Execute("CREATE OR REPLACE USER 'first_user'@'127.0.0.1';"
                       "GRANT ALL ON *.* TO 'first_user'@'127.0.0.1';");
        Second = new TestServer(false);
        Second->Execute("CREATE DATABASE second_only; CREATE TABLE second_only.second_table (n INT);");
    }
    static void TearDownTestSuite()
    {
        delete First;
        delete Second;
        First = Second = nullptr;
    }

    void SetUp() override
    {
        TMySQLDirectConnect& Direct = *W->MySQLConnection1->ServerOption()->DirectConnection();
        Direct.Port = First->Port();
        Direct.UserName = "first_user";
        W->Button1->Click();
        AwaitRequests(*W);
        ASSERT_TRUE(W->MySQLConnection1->Connected());
        ASSERT_TRUE(Select(*W->ListBox1, kShopDb));
        W->Button2->Click();
        AwaitRequests(*W);
        ASSERT_FALSE(ItemsOf(*W->ListBox2).empty());
        W->Button4->Click();
        AwaitRequests(*W);
        ASSERT_GT(W->TreeView1->Items().TopLevelCount(), 0);
    }

    // The dialog answered with the second server's port, or another.
    void AnswerWith(unsigned Port, bool Accept = true)
    {
        W->LoginPrompt = [Port, Accept, this](TLoginDetails& Details) {
            ++Asked;
            if (!Accept)
                return false;
            Details.Port = Port;
            Details.User = "root";
            Details.Password = "";
            return true;
        };
    }

    static unsigned long FirstSessions()
    {
        const std::vector<std::string> Count = First->ClientColumn(
            "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = 'first_user';");
        return Count.empty() ? 99 : std::stoul(Count[0]);
    }

    void ExpectTheFirstStillShownAndWorking(const Lines& Databases, const Lines& Tables)
    {
        EXPECT_EQ(ItemsOf(*W->ListBox1), Databases);
        EXPECT_EQ(ItemsOf(*W->ListBox2), Tables);
        EXPECT_EQ(W->Caption(), Shown("first_user", First->Port()));
        W->ListBox1->Clear();
        W->Button1->Click();
        AwaitRequests(*W);
        EXPECT_EQ(ItemsOf(*W->ListBox1), Databases);
        EXPECT_EQ(W->MySQLConnection1->ServerOption()->DirectConnection()->Port, First->Port());
    }

    static TestServer* First;
    static TestServer* Second;
    std::unique_ptr<TForm1> W = NewWindow();
    int Asked = 0;
};

TestServer* SwitchServer::First = nullptr;
TestServer* SwitchServer::Second = nullptr;

TEST_F(SwitchServer, ShowsOnlyTheSecondsNamesAndEndsTheFirstsSession)
{
    ASSERT_EQ(FirstSessions(), 1u);
    AnswerWith(Second->Port());
    W->ConnectToAnotherServer();
    AwaitRequests(*W);
    EXPECT_EQ(Asked, 1);
    EXPECT_TRUE(W->MySQLConnection1->Connected());
    // Every list and the tree are cleared; the title and the status line
    // name the second server.
    EXPECT_TRUE(ItemsOf(*W->ListBox1).empty());
    EXPECT_TRUE(ItemsOf(*W->ListBox2).empty());
    EXPECT_TRUE(ItemsOf(*W->ListBox3).empty());
    EXPECT_EQ(W->TreeView1->Items().Count(), 0);
    const std::string Title = Shown("root", Second->Port());
    EXPECT_EQ(W->Caption(), Title);
    EXPECT_EQ(W->Requests().Status().Message()->text().toStdString(),
              std::string("Connected to ").append(Title).append("."));
    // The first server no longer has the window's session.
    EXPECT_TRUE(QTest::qWaitFor([] { return FirstSessions() == 0; }, 10000)) << FirstSessions();

    W->Button1->Click();
    AwaitRequests(*W);
    const Lines Databases = ItemsOf(*W->ListBox1);
    EXPECT_EQ(Databases, Second->ClientColumn("SHOW DATABASES;"));
    EXPECT_NE(std::find(Databases.begin(), Databases.end(), "second_only"), Databases.end());
    EXPECT_EQ(std::find(Databases.begin(), Databases.end(), kShopDb), Databases.end());
    W->Button4->Click();
    AwaitRequests(*W);
    EXPECT_NE(TopLevel(*W->TreeView1, "second_only"), nullptr);
    EXPECT_EQ(TopLevel(*W->TreeView1, kShopDb), nullptr);

    // And back again: the first's names, none of the second's.
    AnswerWith(First->Port());
    W->ConnectToAnotherServer();
    AwaitRequests(*W);
    EXPECT_EQ(W->Caption(), Shown("root", First->Port()));
    EXPECT_EQ(W->TreeView1->Items().Count(), 0);
    W->Button1->Click();
    AwaitRequests(*W);
    EXPECT_EQ(ItemsOf(*W->ListBox1), First->ClientColumn("SHOW DATABASES;"));
}

// The first server stops answering in the middle of a listing; the switch
// goes ahead, and that listing, once the first answers again, changes
// nothing.
TEST_F(SwitchServer, ARequestOfTheFirstThatEndsAfterTheSwitchChangesNothing)
{
    ASSERT_TRUE(Select(*W->ListBox2, kCustomersTable));
    First->Pause();
    W->Button3->Click();
    ASSERT_TRUE(W->Busy());
    AnswerWith(Second->Port());
    W->ConnectToAnotherServer();
    First->Resume();
    AwaitRequests(*W);
    ASSERT_EQ(W->Caption(), Shown("root", Second->Port()));
    QTest::qWait(300); // time for anything of the first to arrive
    EXPECT_TRUE(ItemsOf(*W->ListBox3).empty());
    EXPECT_TRUE(ItemsOf(*W->ListBox1).empty());
    EXPECT_FALSE(W->Busy());
    W->Button1->Click();
    AwaitRequests(*W);
    EXPECT_EQ(ItemsOf(*W->ListBox1), Second->ClientColumn("SHOW DATABASES;"));
}

TEST_F(SwitchServer, AFailedOrCancelledSwitchKeepsTheFirstSession)
{
    const Lines Databases = ItemsOf(*W->ListBox1);
    const Lines Tables = ItemsOf(*W->ListBox2);

    AnswerWith(Second->Port(), false);
    W->ConnectToAnotherServer();
    AwaitRequests(*W);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(FirstSessions(), 1u);
    ExpectTheFirstStillShownAndWorking(Databases, Tables);

    // No server on that port: the status line says why.
    Second->Stop();
    AnswerWith(Second->Port());
    W->ConnectToAnotherServer();
    AwaitRequests(*W);
    Second->Start();
    EXPECT_EQ(Asked, 2);
    const std::string Said = W->Requests().Status().Message()->text().toStdString();
    EXPECT_NE(Said.find(std::to_string(Second->Port())), std::string::npos) << Said;
    EXPECT_NE(Said.find("Can't connect"), std::string::npos) << Said;
    ExpectTheFirstStillShownAndWorking(Databases, Tables);
}

} // namespace
