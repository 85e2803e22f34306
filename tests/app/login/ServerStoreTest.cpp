// The remembered servers' file: what it keeps and what it never does, when
// it is written, and a file that cannot be used; the view file's choice
// with something else in its place.
#include "app/details/TableDetails.h"
#include "app/login/ServerStore.h"
#include "app/tree/SchemaTree.h"
#include "app/startup/RegularFile.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/TreeView.h"

#include <gtest/gtest.h>

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const TLoginDetails kEvery{.Host = "db.example", .Port = 3307, .User = "reader",
                           .Password = "pw-never-in-a-file", .LastAttemptFailed = true,
                           .Encryption = meVerifyServer, .SslCA = "/etc/ca.pem", .SslCert = "@cert.pem",
                           .SslKey = "key \xff.pem", .FailureReason = "refused",
                           .Socket = "/run/mysqld/mysqld.sock", .SshHost = "me@bastion:2222",
                           .SshKeyFile = "~/.ssh/id_ed25519"};

QByteArray Contents(const QString& File)
{
    QFile In(File);
    return In.open(QIODevice::ReadOnly) ? In.readAll() : QByteArray();
}

void Write(const QString& File, const QByteArray& Bytes)
{
    QDir().mkpath(QFileInfo(File).path());
    QFile Out(File);
    ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
    Out.write(Bytes);
}

ino_t Inode(const QString& File)
{
    struct stat Status {};
    return ::stat(QFile::encodeName(File).constData(), &Status) == 0 ? Status.st_ino : 0;
}

class RememberedServers : public testing::Test {
protected:
    QTemporaryDir Home;
    QString File = Home.path() + QStringLiteral("/catalogue-browser/servers.ini");
};

TEST_F(RememberedServers, KeepEveryFieldButThePasswordAndTheServerLastUsed)
{
    TServerStore Store(File);
    Store.Load();
    TLoginDetails Other = kEvery;
    Other.Host = "h\xe9";
    Other.Encryption = meOff;
    ASSERT_TRUE(Store.Remember("work", kEvery));
    ASSERT_TRUE(Store.Remember("caf\xc3\xa9 \xff", Other));
    ASSERT_TRUE(Store.LoggedIn("work"));

    TServerStore Again(File);
    Again.Load();
    EXPECT_EQ(Again.Problem(), "");
    ASSERT_EQ(Again.Servers().size(), 2u);
    TLoginDetails Kept = kEvery;
    Kept.Password.clear();
    Kept.LastAttemptFailed = false;
    Kept.FailureReason.clear();
    EXPECT_EQ(Again.Servers()[0].Name, "work");
    EXPECT_EQ(Again.Servers()[0].Details, Kept);
    EXPECT_EQ(Again.Servers()[1].Name, "caf\xc3\xa9 \xff");
    EXPECT_EQ(Again.Servers()[1].Details.Host, "h\xe9");
    EXPECT_EQ(Again.Servers()[1].Details.Encryption, meOff);
    EXPECT_EQ(Again.LastUsed(), "work");

    struct stat Status {};
    ASSERT_EQ(::stat(QFile::encodeName(File).constData(), &Status), 0);
    EXPECT_EQ(Status.st_mode & 0777, 0600u);
    EXPECT_FALSE(Contents(File).contains("pw-never-in-a-file"));
    // Nothing but the file is left in its folder: no temporary, no lock.
    EXPECT_EQ(QDir(QFileInfo(File).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("servers.ini")});
}

TEST_F(RememberedServers, RememberingANameAgainReplacesItAndForgetRemovesIt)
{
    TServerStore Store(File);
    Store.Load();
    ASSERT_TRUE(Store.Remember("a", kEvery));
    ASSERT_TRUE(Store.Remember("b", kEvery));
    ASSERT_TRUE(Store.LoggedIn("a"));
    TLoginDetails Moved = kEvery;
    Moved.Port = 4000;
    ASSERT_TRUE(Store.Remember("a", Moved));
    ASSERT_TRUE(Store.Forget("b"));
    ASSERT_TRUE(Store.Forget("a"));
    ASSERT_TRUE(Store.Remember("c", Moved));

    TServerStore Again(File);
    Again.Load();
    ASSERT_EQ(Again.Servers().size(), 1u);
    EXPECT_EQ(Again.Servers()[0].Name, "c");
    EXPECT_EQ(Again.Servers()[0].Details.Port, 4000u);
    EXPECT_EQ(Again.LastUsed(), ""); // it went with the server forgotten
}

TEST_F(RememberedServers, AreWrittenOnlyWhenSomethingChanges)
{
    TServerStore Store(File);
    Store.Load();
    EXPECT_TRUE(Store.Forget("none"));
    EXPECT_TRUE(Store.LoggedIn("none"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(File).path())); // not even the folder

    ASSERT_TRUE(Store.Remember("a", kEvery));
    ASSERT_TRUE(Store.LoggedIn("a"));
    const ino_t Written = Inode(File); // each write puts a new file in place
    EXPECT_TRUE(Store.LoggedIn("a"));
    EXPECT_TRUE(Store.LoggedIn("not remembered"));
    EXPECT_EQ(Inode(File), Written);
}

TEST_F(RememberedServers, AFileThatCannotBeWrittenLeavesThemAsTheyWere)
{
    Write(Home.path() + QStringLiteral("/catalogue-browser"), "a file where the folder goes");
    TServerStore Store(File);
    Store.Load();
    EXPECT_FALSE(Store.Remember("a", kEvery));
    EXPECT_TRUE(Store.Servers().empty());
    EXPECT_TRUE(Store.Problem().startsWith(QStringLiteral("The remembered servers could not be saved in "))) << Store.Problem().toStdString();
}

// A file that cannot be used: what is in its place, and a word the line
// about it says.
struct TBadFile {
    const char* Name;
    const char* Contents; // null: a folder in the file's place
    const char* Says;
};

void PrintTo(const TBadFile& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class BadServersFile : public RememberedServers, public testing::WithParamInterface<TBadFile> {};

const char* const kServer = "[Servers]\n1\\Name=a\n1\\Host=h\n1\\Port=3306\n1\\Encryption=Off\nsize=1\n";

TEST_P(BadServersFile, IsNamedInOneLineAndKeptBesideTheNextFile)
{
    const TBadFile& Bad = GetParam();
    if (Bad.Contents)
        Write(File, Bad.Contents);
    else
        QDir().mkpath(File);
    TServerStore Store(File);
    Store.Load();
    EXPECT_TRUE(Store.Servers().empty());
    EXPECT_TRUE(Store.Problem().contains(QLatin1String(Bad.Says))) << Store.Problem().toStdString();
    EXPECT_FALSE(Store.Problem().contains(QLatin1Char('\n')));

    // Remembering a server is the first write; the old file goes beside it.
    ASSERT_TRUE(Store.Remember("new", kEvery));
    EXPECT_EQ(Store.Problem(), "");
    if (Bad.Contents)
        EXPECT_EQ(Contents(File + QStringLiteral(".old")), QByteArray(Bad.Contents));
    else
        EXPECT_TRUE(QFileInfo(File + QStringLiteral(".old")).isDir());
    TServerStore Again(File);
    Again.Load();
    EXPECT_EQ(Again.Problem(), "");
    ASSERT_EQ(Again.Servers().size(), 1u);
    EXPECT_EQ(Again.Servers()[0].Name, "new");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadServersFile,
    testing::Values(TBadFile{"Binary", "\x01\x02 not \xff settings\n\x7f", "no format version"},
                    TBadFile{"NoVersion", "[General]\nLastUsed=a\n", "no format version"},
                    TBadFile{"NewerVersion", "[General]\nVersion=2\n", "newer version of the program (format 2)"},
                    TBadFile{"BadPort", "[General]\nVersion=1\n[Servers]\n1\\Name=a\n1\\Port=70000\n1\\Encryption=Off\nsize=1\n", "port"},
                    TBadFile{"UnknownEncryption", "[General]\nVersion=1\n[Servers]\n1\\Name=a\n1\\Port=1\n1\\Encryption=Maybe\nsize=1\n", "encryption"},
                    TBadFile{"NoName", "[General]\nVersion=1\n[Servers]\n1\\Port=1\n1\\Encryption=Off\nsize=1\n", "no name"},
                    TBadFile{"SameNameTwice", "[General]\nVersion=1\n[Servers]\n1\\Name=a\n1\\Port=1\n1\\Encryption=Off\n"
                                              "2\\Name=a\n2\\Port=1\n2\\Encryption=Off\nsize=2\n", "the name of another"},
                    TBadFile{"Folder", nullptr, "it is a folder"}),
    [](const testing::TestParamInfo<TBadFile>& Info) { return std::string(Info.param.Name); });

TEST_F(RememberedServers, AFileMovedAsideNeverReplacesOneMovedAsideBefore)
{
    Write(File + QStringLiteral(".old"), "earlier");
    Write(File, "[General]\nVersion=9\n");
    TServerStore Store(File);
    Store.Load();
    ASSERT_TRUE(Store.Remember("new", kEvery));
    EXPECT_EQ(Contents(File + QStringLiteral(".old")), "earlier");
    EXPECT_EQ(Contents(File + QStringLiteral(".old.2")), "[General]\nVersion=9\n");
}

TEST_F(RememberedServers, AGoodFileIsReadAsWritten)
{
    Write(File, QByteArray("[General]\nVersion=1\nLastUsed=a\n") + kServer);
    TServerStore Store(File);
    Store.Load();
    EXPECT_EQ(Store.Problem(), "");
    ASSERT_NE(Store.Find("a"), nullptr);
    EXPECT_EQ(Store.Find("a")->Details.Host, "h");
    EXPECT_EQ(Store.LastUsed(), "a");
}

// A FIFO made at a path, and a watch that opens it for writing if the code
// under test is still waiting on it after a deadline far beyond any
// reading's time: the waiting open then returns, and the test fails rather
// than hangs.
class TFifoWatch {
public:
    explicit TFifoWatch(const QString& Path) : FPath(QFile::encodeName(Path).toStdString())
    {
        QDir().mkpath(QFileInfo(Path).path());
        FMade = ::mkfifo(FPath.c_str(), 0600) == 0;
        FWatch = std::thread([this] { Watch(); });
    }
    ~TFifoWatch() { Finish(); }

    bool Made() const { return FMade; }
    // Ends the watch; true if it had to release a reading.
    bool Finish()
    {
        {
            const std::lock_guard<std::mutex> Lock(FMutex);
            FDone = true;
        }
        FChanged.notify_all();
        if (FWatch.joinable())
            FWatch.join();
        return FReleased;
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> Lock(FMutex);
        if (FChanged.wait_for(Lock, std::chrono::seconds(30), [this] { return FDone; }))
            return;
        // A reader waiting in open counts as one: a writer that does not
        // wait is let in, and its close is the reader's end of file. Each
        // reading that waits is let go, until the test ends the watch.
        while (!FChanged.wait_for(Lock, std::chrono::milliseconds(20), [this] { return FDone; })) {
            const int Writer = ::open(FPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (Writer >= 0) {
                FReleased = true;
                ::close(Writer);
            }
        }
    }

    std::string FPath;
    bool FMade = false;
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FDone = false;
    bool FReleased = false;
    std::thread FWatch;
};

bool IsFifo(const QString& Path)
{
    struct stat Status {};
    return ::lstat(QFile::encodeName(Path).constData(), &Status) == 0 && S_ISFIFO(Status.st_mode);
}

TEST_F(RememberedServers, AFifoInTheFilesPlaceIsRefusedAtOnceAndMovedAsideByTheNextWrite)
{
    TFifoWatch Fifo(File);
    ASSERT_TRUE(Fifo.Made());
    TServerStore Store(File);
    Store.Load();
    ASSERT_FALSE(Fifo.Finish()) << "the file was opened to wait on";
    EXPECT_TRUE(Store.Servers().empty());
    EXPECT_TRUE(Store.Problem().contains(QLatin1String("it is not a regular file"))) << Store.Problem().toStdString();

    ASSERT_TRUE(Store.Remember("new", kEvery)) << Store.Problem().toStdString();
    EXPECT_TRUE(IsFifo(File + QStringLiteral(".old")));
    TServerStore Again(File);
    Again.Load();
    ASSERT_EQ(Again.Servers().size(), 1u);
}

// The view file's choice: a FIFO in its place is neither waited on when
// the choice is read nor replaced when it is written.
TEST(ViewFile, AFifoInItsPlaceIsRefusedAtOnceAndLeftAsItIs)
{
    const QString View = TTableDetails::SettingsFile();
    const QString Kept = View + QStringLiteral(".kept-by-test");
    QFile::rename(View, Kept);
    // The view file comes back however the test ends.
    const std::unique_ptr<const QString, void (*)(const QString*)> Back(&Kept, [](const QString* Aside) {
        const QString Place = TTableDetails::SettingsFile();
        QFile::remove(Place);
        QFile::rename(*Aside, Place);
    });
    {
        TFifoWatch Fifo(View);
        ASSERT_TRUE(Fifo.Made());
        TListBox Tables(nullptr);
        TTreeView Tree(nullptr);
        TTreeView* const TreeField = &Tree;
        TSchemaTree Schema(TreeField, {});
        TTableDetails Details(Tables, Schema, {});
        EXPECT_FALSE(Details.On());
        EXPECT_TRUE(Details.Problem().contains(QLatin1String("is not used: it is not a regular file")))
            << Details.Problem().toStdString();
        Details.SetOn(true);
        ASSERT_FALSE(Fifo.Finish()) << "the view file was opened to wait on";
        EXPECT_TRUE(Details.On());
        EXPECT_TRUE(Details.Problem().contains(QLatin1String("is not written: it is not a regular file")))
            << Details.Problem().toStdString();
        EXPECT_TRUE(IsFifo(View));
    }
}

// Files the process writes stop at Bytes while it lives, and a write past
// them fails (EFBIG) rather than ends the process: a disk that is full.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &FWas);
        FSignal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit Limit{Bytes, FWas.rlim_max};
        FSet = ::setrlimit(RLIMIT_FSIZE, &Limit) == 0;
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FWas);
        std::signal(SIGXFSZ, FSignal);
    }
    bool Set() const { return FSet; }

private:
    rlimit FWas {};
    void (*FSignal)(int) = nullptr;
    bool FSet = false;
};

TEST_F(RememberedServers, AFailedWriteKeepsTheOldFileAsItWasAndSaysSo)
{
    TServerStore Store(File);
    Store.Load();
    ASSERT_TRUE(Store.Remember("a", kEvery));
    const QByteArray Old = Contents(File);
    const QStringList Folder = QDir(QFileInfo(File).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    TLoginDetails Other = kEvery;
    Other.Host = std::string(400, 'h');
    {
        // Room for a file as large as the old one, not for the new one.
        const TFileSizeLimit Full(static_cast<rlim_t>(Old.size()));
        ASSERT_TRUE(Full.Set());
        EXPECT_FALSE(Store.Remember("b", Other));
        // The whole new file made beside the old one, every write checked.
        EXPECT_NE(ReplaceFile(QFile::encodeName(File).toStdString(), std::string(Old.size() + 1, 'x')), "");
    }
    EXPECT_TRUE(Store.Problem().startsWith(QStringLiteral("The remembered servers could not be saved in ")))
        << Store.Problem().toStdString();
    EXPECT_EQ(Contents(File), Old);
    EXPECT_EQ(QDir(QFileInfo(File).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), Folder);
    TServerStore Again(File);
    Again.Load();
    ASSERT_EQ(Again.Servers().size(), 1u);
    EXPECT_EQ(Again.Servers()[0].Name, "a");
}

} // namespace
