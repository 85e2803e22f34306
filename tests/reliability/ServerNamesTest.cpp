// Names with every character the server takes, other scripts and the longest
// names, on a real server: the component lists the exact bytes that the
// server's own client prints, and the window draws them decoded and sends
// them back unchanged.
#include "TestServer.h"
#include "connection/SqlText.h"
#include "platform/controls/TreeItemView.h"
#include "tests/app/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// A database holding one table with one column and an index over it.
struct TNames {
    std::string Db, Table, Column, Index;
};

std::string Utf8(char32_t C)
{
    return QString::fromUcs4(&C, 1).toStdString();
}

std::string Repeat(const std::string& Text, int Times)
{
    std::string Result;
    for (int I = 0; I < Times; ++I)
        Result += Text;
    return Result;
}

// U+0001 to U+00FF in runs of 16, one run per set of names. Each name ends
// in '|': the server refuses names that end in a blank or in \t, \n, \v,
// \f or \r, and takes every one of these characters anywhere else.
std::vector<TNames> CharacterRuns()
{
    std::vector<TNames> Result;
    for (char32_t First = 1; First <= 0xFF; First += 16) {
        std::string Run;
        for (char32_t C = First; C < First + 16 && C <= 0xFF; ++C)
            Run += Utf8(C);
        Run += '|';
        Result.push_back({Run, Run, Run, Run});
    }
    return Result;
}

std::vector<TNames> OtherNames()
{
    return {
        {"Ελληνικά Кириллица", "漢字かなカナ", "عربي", "עברית"},
        // 64 characters is the longest name. A database or table name is
        // also a file name of at most 255 bytes, where each CJK character
        // takes five (@65e5), so 51 of them is the most there.
        {Repeat("ж", 64), Repeat("é", 64), Repeat("日", 64), Repeat("ع", 64)},
        {Repeat("日", 51), Repeat("a", 64), Repeat("Ω", 64), Repeat("z", 64)},
    };
}

// Names the server may refuse: a trailing blank or tab, and a character
// outside the Basic Multilingual Plane, which MariaDB 10.11 refuses in every
// identifier.
const char* const kMaybeRefused[] = {"ends in a blank ", "ends in a tab\t", "emoji \xF0\x9F\x98\x80"};

std::string CreateStatements(const TNames& N)
{
    return "CREATE DATABASE " + QuotedIdentifier(N.Db) + ";\nCREATE TABLE " + QuotedIdentifier(N.Db) + "." +
           QuotedIdentifier(N.Table) + " (" + QuotedIdentifier(N.Column) + " INT, KEY " +
           QuotedIdentifier(N.Index) + " (" + QuotedIdentifier(N.Column) + "));\n";
}

class ServerNames : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Server = new TestServer(false);
        Created = CharacterRuns();
        for (const TNames& N : OtherNames())
            Created.push_back(N);
        std::string Sql;
        for (const TNames& N : Created)
            Sql += CreateStatements(N);
        Server->Execute(Sql);
        Refused.clear();
        for (const char* Name : kMaybeRefused)
            TryCreate({Name, Name, "c", "i"});
    }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }

    // Adds N to Created if the server takes it, else its database to Refused.
    static void TryCreate(const TNames& N)
    {
        try {
            Server->Execute(CreateStatements(N));
            Created.push_back(N);
        } catch (const std::runtime_error&) {
            Refused.push_back(N.Db);
        }
    }

    static Lines Client(const std::string& Statement, int Column = 0) { return Server->ClientColumn(Statement, Column); }

    static TestServer* Server;
    static std::vector<TNames> Created;
    static Lines Refused;
};

TestServer* ServerNames::Server = nullptr;
std::vector<TNames> ServerNames::Created;
Lines ServerNames::Refused;

struct TListing {
    std::function<void(TStrings*)> Run;
    std::string Statement;
    int Column;
    std::string Expected;
};

Lines Listed(const std::function<void(TStrings*)>& Listing)
{
    TStringList List;
    Listing(&List);
    return List.Items();
}

bool Contains(const Lines& Items, const std::string& Item)
{
    return std::find(Items.begin(), Items.end(), Item) != Items.end();
}

TEST_F(ServerNames, TheComponentListsTheServersBytes)
{
    TMySQLConnection C(nullptr);
    C.LibraryPath = TestServer::ClientLibraryDir();
    C.ServerOption()->DirectConnection()->LibraryName = TestServer::ClientLibraryName();
    C.ServerOption()->DirectConnection()->Port = Server->Port();
    ASSERT_TRUE(C.Connect());

    const Lines Databases = Listed([&](TStrings* L) { C.ListDatabases(L); });
    EXPECT_EQ(Databases, Client("SHOW DATABASES;"));
    for (const TNames& N : Created) {
        EXPECT_TRUE(Contains(Databases, N.Db)) << N.Db;
        const TListing Listings[] = {
            {[&](TStrings* L) { C.ListTables(N.Db, L); }, ShowTablesStatement(N.Db), 0, N.Table},
            {[&](TStrings* L) { C.ListColumns(N.Db, N.Table, L); }, ShowColumnsStatement(N.Db, N.Table), 0, N.Column},
            {[&](TStrings* L) { C.ListIndexes(N.Db, N.Table, L); }, ShowIndexStatement(N.Db, N.Table), 2, N.Index},
        };
        for (const TListing& Listing : Listings) {
            const Lines Names = Listed(Listing.Run);
            EXPECT_EQ(Names, Lines{Listing.Expected}) << Listing.Statement;
            EXPECT_EQ(Names, Client(Listing.Statement, Listing.Column)) << Listing.Statement;
        }
    }
    // A name the server refused lists nothing and leaves the list alone.
    for (const std::string& Name : Refused) {
        TStringList List;
        List.Add("kept");
        C.ListTables(Name, &List);
        C.ListColumns(Name, Name, &List);
        EXPECT_EQ(List.Items(), Lines{"kept"}) << Name;
    }
}

QString Drawn(const QAbstractItemModel& Model, const QModelIndex& Index)
{
    return Model.data(Index, Qt::DisplayRole).toString();
}

class WindowNames : public ServerNames {
protected:
    void SetUp() override
    {
        W = NewWindow();
        W->MySQLConnection1->ServerOption()->DirectConnection()->Port = Server->Port();
    }

    // What the list draws for its selected item.
    static QString DrawnSelection(const TListBox& List)
    {
        return Drawn(*List.View()->model(), List.View()->model()->index(List.ItemIndex(), 0));
    }

    QString DrawnNode(const TTreeNode& Node) const { return Drawn(*W->TreeView1->View()->model(), IndexOf(Node)); }

    QModelIndex IndexOf(const TTreeNode& Node) const
    {
        const QModelIndex Parent = Node.Parent() ? IndexOf(*Node.Parent()) : QModelIndex();
        return W->TreeView1->View()->model()->index(Node.Index(), 0, Parent);
    }

    std::unique_ptr<TForm1> W;
};

TEST_F(WindowNames, TheListsDrawDecodedNamesAndSendBackTheirBytes)
{
    W->Button1->Click();
    AwaitRequests(*W);
    ASSERT_EQ(ItemsOf(*W->ListBox1), Client("SHOW DATABASES;"));
    for (const TNames& N : Created) {
        ASSERT_TRUE(Select(*W->ListBox1, N.Db)) << N.Db;
        EXPECT_EQ(DrawnSelection(*W->ListBox1), QString::fromUtf8(N.Db));
        W->Button2->Click();
        AwaitRequests(*W);
        ASSERT_EQ(ItemsOf(*W->ListBox2), Lines{N.Table}) << N.Db;
        W->ListBox2->SetItemIndex(0);
        EXPECT_EQ(DrawnSelection(*W->ListBox2), QString::fromUtf8(N.Table));
        W->Button3->Click();
        AwaitRequests(*W);
        ASSERT_EQ(ItemsOf(*W->ListBox3), Lines{N.Column}) << N.Db;
        W->ListBox3->SetItemIndex(0);
        EXPECT_EQ(DrawnSelection(*W->ListBox3), QString::fromUtf8(N.Column));
    }
}

TEST_F(WindowNames, TheTreeDrawsDecodedNamesAndSendsBackTheirBytes)
{
    W->Button4->Click();
    AwaitRequests(*W);
    ASSERT_EQ(W->TreeView1->Items().TopLevelCount(), static_cast<int>(Client("SHOW DATABASES;").size()));
    for (const TNames& N : Created) {
        TTreeNode* Db = TopLevel(*W->TreeView1, N.Db);
        ASSERT_NE(Db, nullptr) << N.Db;
        EXPECT_EQ(DrawnNode(*Db), QString::fromUtf8(N.Db));
        Db->Expand();
        AwaitRequests(*W);
        ASSERT_EQ(TextsOf(*Db), Lines{N.Table}) << N.Db;
        TTreeNode* Table = Db->Item(0);
        EXPECT_EQ(DrawnNode(*Table), QString::fromUtf8(N.Table));
        Table->Expand();
        AwaitRequests(*W);
        Table->Item(0)->Expand();
        AwaitRequests(*W);
        Table->Item(1)->Expand();
        AwaitRequests(*W);
        ASSERT_EQ(TextsOf(*Table->Item(0)), Lines{N.Column}) << N.Db;
        ASSERT_EQ(TextsOf(*Table->Item(1)), Lines{N.Index}) << N.Db;
        EXPECT_EQ(DrawnNode(*Table->Item(0)->Item(0)), QString::fromUtf8(N.Column));
        EXPECT_EQ(DrawnNode(*Table->Item(1)->Item(0)), QString::fromUtf8(N.Index));
    }
}

} // namespace
