// Each field of kLoginFields through every path that its entry names: the
// command line and the option files into the client settings, merged, put
// into the dialog's details, remembered in the servers file and read back,
// told apart as another server or not, and copied to the connection
// component's settings and back. Each path
// must carry the field, and that field alone.
#include "app/login/ServerChoice.h"
#include "app/login/ServerStore.h"
#include "app/startup/CommandLine.h"
#include "app/startup/LoginFields.h"
#include "app/startup/OptionFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cctype>
#include <fstream>
#include <set>
#include <variant>

namespace {

// A value of each kind that differs from every default and that each
// field's parser takes, and its text as the command line and the option
// files give it.
String Sample(const TLoginField& Field, const TLoginSlots<String>&)
{
    String Value = "/v/";
    return Value.append(Field.Name);
}

std::string TextOf(const String& Value)
{
    return Value;
}

std::uint32_t Sample(const TLoginField&, const TLoginSlots<std::uint32_t>&)
{
    return 4321;
}

std::string TextOf(std::uint32_t Value)
{
    return std::to_string(Value);
}

TMySQLEncryption Sample(const TLoginField&, const TLoginSlots<TMySQLEncryption>&)
{
    return meVerifyServer;
}

std::string TextOf(TMySQLEncryption)
{
    return "verify_identity";
}

// What a servers file can hold: a port, and nothing else given.
const TLoginDetails kBase = [] {
    TLoginDetails Details;
    Details.Port = 3306;
    return Details;
}();

TCommandLineResult Parse(const std::vector<std::string>& Args)
{
    QStringList Arguments{QStringLiteral("catalogue-browser")};
    for (const std::string& Arg : Args)
        Arguments << QString::fromStdString(Arg);
    return ParseCommandLine(Arguments);
}

class LoginField : public testing::TestWithParam<const TLoginField*> {
protected:
    template <class T>
    void Through(const TLoginField& Field, const TLoginSlots<T>& Slots);

    QTemporaryDir Folder;
};

template <class T>
void LoginField::Through(const TLoginField& Field, const TLoginSlots<T>& Slots)
{
    const T Value = Sample(Field, Slots);
    const std::string Text = TextOf(Value);

    TClientSettings Only;
    if (Slots.Client)
        Only.*Slots.Client = Value;
    if (!Field.Flag.Long.empty()) {
        std::vector<std::vector<std::string>> Forms = {{"--" + std::string(Field.Flag.Long) + "=" + Text}};
        if (!Field.Flag.Short.empty())
            Forms.push_back({"-" + std::string(Field.Flag.Short), Text});
        for (const auto& Args : Forms) {
            const TCommandLineResult Result = Parse(Args);
            if (Field.Secret()) {
                EXPECT_EQ(Result.Action, TCommandLineAction::Refuse) << Args[0];
                EXPECT_EQ(Result.Text.find(Text), std::string::npos) << Result.Text;
                continue;
            }
            ASSERT_EQ(Result.Action, TCommandLineAction::Run) << Args[0] << ": " << Result.Text;
            EXPECT_EQ(Result.Options.Settings, Only) << Args[0];
        }
    }
    if (!Field.OptionKey.empty()) {
        const std::string File = Folder.filePath(QStringLiteral("my.cnf")).toStdString();
        std::ofstream(File) << "[client]\n" << Field.OptionKey << "=" << Text << "\n";
        const TOptionFileRead Read = ReadOptionFiles({File});
        EXPECT_EQ(Read.Settings, Only) << Field.OptionKey;
        EXPECT_TRUE(Read.Notes.empty()) << Read.Notes.front();
    }
    if (Slots.Client) {
        TClientSettings Merged;
        Merged.*Slots.Client = T{};
        Merged.Merge(Only);
        EXPECT_EQ(Merged, Only) << "merged";
        Merged.Merge(TClientSettings{});
        EXPECT_EQ(Merged, Only) << "merged with nothing given";
    }
    if (!Slots.Details)
        return;

    TLoginDetails Given = kBase;
    Given.*Slots.Details = Value;
    if (Slots.Client) {
        TLoginDetails Applied = kBase;
        Only.ApplyTo(Applied);
        EXPECT_EQ(Applied, Given) << "applied";
    }

    // A kept password goes only where every field that names the server is
    // as it was kept.
    EXPECT_EQ(SameServer(Given, kBase), !Field.NamesServer()) << "the same server";

    // A secret is never kept: the server comes back without it.
    TLoginDetails Kept = Field.Secret() ? kBase : Given;
    const QString ServersFile = Folder.filePath(QStringLiteral("servers.ini"));
    TServerStore Store(ServersFile);
    Store.Load();
    ASSERT_TRUE(Store.Remember("a", Given)) << Store.Problem().toStdString();
    TServerStore Again(ServersFile);
    Again.Load();
    ASSERT_EQ(Again.Problem(), QString());
    ASSERT_NE(Again.Find("a"), nullptr);
    EXPECT_EQ(Again.Find("a")->Details, Kept) << "remembered";
    QFile Written(ServersFile);
    ASSERT_TRUE(Written.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Written.readAll();
    if (Field.Secret()) {
        EXPECT_FALSE(Bytes.contains(QByteArray::fromStdString(Text))) << Bytes.toStdString();
    } else {
        QSettings Settings(ServersFile, QSettings::IniFormat);
        const QString Key = QStringLiteral("Servers/1/") + QString::fromLatin1(Field.ServersKey.data(),
                                                                               qsizetype(Field.ServersKey.size()));
        EXPECT_TRUE(Settings.contains(Key)) << Bytes.toStdString();
    }

    TMySQLDirectConnect Direct;
    DetailsToDirect(Given, Direct);
    ASSERT_NE(Slots.Direct, nullptr);
    EXPECT_EQ(Direct.*Slots.Direct, Value) << "to the component";
    TMySQLDirectConnect Assigned;
    Assigned.Assign(&Direct);
    TLoginDetails Back;
    DetailsFromDirect(Assigned, Back);
    // Given names every field of the dialog: all come back but a secret.
    TLoginDetails Expected = Given;
    if (Field.Secret())
        Expected.*Slots.Details = T{};
    EXPECT_EQ(Back, Expected) << "from the component";
}

TEST_P(LoginField, SurvivesEveryPath)
{
    std::visit([this](const auto& Slots) { Through(*GetParam(), Slots); }, GetParam()->Slots);
}

std::vector<const TLoginField*> AllFields()
{
    std::vector<const TLoginField*> Fields;
    for (const TLoginField& Field : kLoginFields)
        Fields.push_back(&Field);
    return Fields;
}

INSTANTIATE_TEST_SUITE_P(Table, LoginField, testing::ValuesIn(AllFields()),
                         [](const testing::TestParamInfo<const TLoginField*>& Info) {
                             std::string Name;
                             for (const char C : Info.param->Name)
                                 Name += std::isalnum(static_cast<unsigned char>(C)) ? C : '_';
                             return Name;
                         });

// Another run of the program given CommandLineOf's options has every field
// that has an option as it was, and never the password.
TEST(LoginFields, TheirOptionsGiveAnotherRunTheSameServer)
{
    TLoginDetails Details = kBase, Expected = kBase;
    ForEachLoginField([&](const TLoginField& Field, const auto& Slots) {
        if (!Slots.Details)
            return;
        Details.*Slots.Details = Sample(Field, Slots);
        if (!Field.Secret() && !Field.Flag.Long.empty())
            Expected.*Slots.Details = Sample(Field, Slots);
    });
    const std::vector<std::string> Options = CommandLineOf(Details);
    const TCommandLineResult Result = Parse(Options);
    ASSERT_EQ(Result.Action, TCommandLineAction::Run) << Result.Text;
    TLoginDetails Again = kBase;
    Result.Options.Settings.ApplyTo(Again);
    EXPECT_EQ(Again, Expected);
    for (const std::string& Option : Options)
        EXPECT_EQ(Option.find(Details.Password), std::string::npos) << Option;
}

// What the table itself must say: every setting the dialog shows reaches
// the component and is remembered (the password excepted); every client
// setting is read from somewhere; no name is used twice.
TEST(LoginFields, EachShapeHoldsWhatThePathsNeed)
{
    std::set<std::string_view> Names, ServersKeys, OptionKeys, Flags;
    for (const TLoginField& Field : kLoginFields) {
        SCOPED_TRACE(std::string(Field.Name));
        EXPECT_TRUE(Names.insert(Field.Name).second);
        EXPECT_TRUE(Field.ServersKey.empty() || ServersKeys.insert(Field.ServersKey).second);
        EXPECT_TRUE(Field.OptionKey.empty() || OptionKeys.insert(Field.OptionKey).second);
        EXPECT_TRUE(Field.Flag.Long.empty() || Flags.insert(Field.Flag.Long).second);
        std::visit(
            [&](const auto& Slots) {
                // The dialog's fields all reach the component, and are
                // remembered but for a secret.
                EXPECT_TRUE(!Slots.Details || Slots.Direct);
                EXPECT_TRUE(!Slots.Details || Field.ServersKey.empty() == Field.Secret());
                // A client setting is read from somewhere.
                EXPECT_TRUE(!Slots.Client || !Field.Flag.Long.empty() || !Field.OptionKey.empty());
            },
            Field.Slots);
    }
}

} // namespace
