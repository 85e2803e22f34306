// The remembered servers' file: what it keeps and what it never does, when
// it is written, and a file that cannot be used.
#include "app/ServerStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Exercises the store of remembered servers directly on a file in a temporary folder, with no
// dialog. A typical test loads a store, changes it, then loads a second store on the same path, so
// that it checks what was written and not what the first one holds in memory. Others plant a good
// or damaged file before Load and look at Problem, at the list and at where the old file went.
// Load comes before any other call on a store in these tests.
const TLoginDetails kEvery{.Host = "db.example", .Port = 3307, .User = "reader",
                           .Password = "pw-never-in-a-file", .LastAttemptFailed = true,
                           .Encryption = meVerifyServer, .CaFile = "/etc/ca.pem", .CertFile = "@cert.pem",
                           .KeyFile = "key \xff.pem", .FailureReason = "refused",
                           .Socket = "/run/mysqld/mysqld.sock", .SshHost = "me@bastion:2222",
                           .SshKeyFile = "~/.ssh/id_ed25519"};

// Gives empty bytes for a file that cannot be opened as well as for an empty one, so a comparison
// with expected text fails in both cases.
QByteArray Contents(const QString& File)
{
    QFile In(File);
    return In.open(QIODevice::ReadOnly) ? In.readAll() : QByteArray();
}

// Makes the folder first, since the fixture does not. The bytes are flushed when Out is destroyed
// at the end. A failed ASSERT leaves only this helper, not the test that called it.
void Write(const QString& File, const QByteArray& Bytes)
{
    QDir().mkpath(QFileInfo(File).path());
    QFile Out(File);
    ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
    Out.write(Bytes);
}

// Identifies the file itself rather than its contents, so a rewrite with the same bytes shows too.
// Gives 0 when there is no file.
ino_t Inode(const QString& File)
{
    struct stat Status {};
    return ::stat(QFile::encodeName(File).constData(), &Status) == 0 ? Status.st_ino : 0;
}

class RememberedServers : public testing::Test {
protected:
    QTemporaryDir Home;
    // The subfolder does not exist at the start, so the first write has to create it.
    QString File = Home.path() + QStringLiteral("/catalogue-browser/servers.ini");
};

TEST_F(RememberedServers, KeepEveryFieldButThePasswordAndTheServerLastUsed)
{
    TServerStore Store(File);
    Store.Load();
    TLoginDetails Other = kEvery;
    // A lone 0xE9 byte is not valid UTF-8. It must come back unchanged, which a plain conversion
    // to QString and back would not give.
    Other.Host = "h\xe9";
    Other.Encryption = meOff;
    ASSERT_TRUE(Store.Remember("work", kEvery));
    // Mixes a valid UTF-8 letter with the invalid byte 0xFF, so names too must survive byte for
    // byte.
    ASSERT_TRUE(Store.Remember("caf\xc3\xa9 \xff", Other));
    ASSERT_TRUE(Store.LoggedIn("work"));

    TServerStore Again(File);
    Again.Load();
    EXPECT_EQ(Again.Problem(), "");
    ASSERT_EQ(Again.Servers().size(), 2u);
    // What is expected back: everything but the password and the two fields that describe the last
    // attempt, which belong to a run and not to a server.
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
    // Only the owner may read or write the file.
    EXPECT_EQ(Status.st_mode & 0777, 0600u);
    // Searches the raw bytes, so the password is found under whatever key it might have been
    // written.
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
    // Replaces "a" in place of adding a second one; otherwise the single Forget below would leave
    // a copy and the final count would not be 1.
    ASSERT_TRUE(Store.Remember("a", Moved));
    ASSERT_TRUE(Store.Forget("b"));
    // "a" is also the server last used, so forgetting it has to clear that note.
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
    // Forgetting or noting an unknown name succeeds, because there is nothing to change and so
    // nothing to write.
    EXPECT_TRUE(Store.Forget("none"));
    EXPECT_TRUE(Store.LoggedIn("none"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(File).path())); // not even the folder

    ASSERT_TRUE(Store.Remember("a", kEvery));
    ASSERT_TRUE(Store.LoggedIn("a"));
    const ino_t Written = Inode(File); // each write puts a new file in place
    // "a" is already the server last used, so this must not write again, and neither must the
    // unknown name after it.
    EXPECT_TRUE(Store.LoggedIn("a"));
    EXPECT_TRUE(Store.LoggedIn("not remembered"));
    EXPECT_EQ(Inode(File), Written);
}

TEST_F(RememberedServers, AFileThatCannotBeWrittenLeavesThemAsTheyWere)
{
    // A plain file under the folder's name makes creating the folder fail even for root, which
    // permissions would not.
    Write(Home.path() + QStringLiteral("/catalogue-browser"), "a file where the folder goes");
    TServerStore Store(File);
    Store.Load();
    EXPECT_FALSE(Store.Remember("a", kEvery));
    // A failed write must also undo the change in memory, so that the list matches what is on
    // disk.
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

// Lets GoogleTest print the case by its name in failure messages.
void PrintTo(const TBadFile& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class BadServersFile : public RememberedServers, public testing::WithParamInterface<TBadFile> {};

// Entries are numbered from 1 and size gives their count. There is no [General] section, so the
// test that uses this puts one with the version in front.
const char* const kServer = "[Servers]\n1\\Name=a\n1\\Host=h\n1\\Port=3306\n1\\Encryption=Off\nsize=1\n";

TEST_P(BadServersFile, IsNamedInOneLineAndKeptBesideTheNextFile)
{
    const TBadFile& Bad = GetParam();
    // A null Contents stands for a folder, which cannot be opened as a file whoever runs the test.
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
    // A successful write clears the problem, since the file now in place is a good one.
    EXPECT_EQ(Store.Problem(), "");
    // The old file must be kept byte for byte, and a folder must be moved aside just as a file is.
    // Contents ends at the first zero byte, so a case cannot contain one.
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

// Each case from BadPort on has a valid version and one fault in its entries, so the word looked
// for belongs to that fault: 70000, for example, is above the highest port, 65535. SameNameTwice
// joins two literals into one file with two entries.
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
                    TBadFile{"Unreadable", nullptr, "cannot be read"}),
    [](const testing::TestParamInfo<TBadFile>& Info) { return std::string(Info.param.Name); });

TEST_F(RememberedServers, AFileMovedAsideNeverReplacesOneMovedAsideBefore)
{
    // Takes the first name for a file moved aside, so the store has to go on to ".old.2" and leave
    // "earlier" untouched.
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
    // The version line makes the file acceptable; without it Load would report "no format
    // version".
    Write(File, QByteArray("[General]\nVersion=1\nLastUsed=a\n") + kServer);
    TServerStore Store(File);
    Store.Load();
    EXPECT_EQ(Store.Problem(), "");
    // Find gives a pointer, null for an unknown name, so the test stops here rather than
    // dereference it below.
    ASSERT_NE(Store.Find("a"), nullptr);
    EXPECT_EQ(Store.Find("a")->Details.Host, "h");
    EXPECT_EQ(Store.LastUsed(), "a");
}

} // namespace
