#include "app/login/ServerStore.h"

#include "app/startup/SettingsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr TMySQLEncryption kModes[] = {meOff, mePreferred, meRequired, meVerifyServer};

// The text settings of a server, each named once: its key in the file and
// its field of the details.
struct TTextKey {
    const char* Key;
    String TLoginDetails::* Field;
};
constexpr TTextKey kTextKeys[] = {
    {"Host", &TLoginDetails::Host},         {"User", &TLoginDetails::User},
    {"CaFile", &TLoginDetails::CaFile},     {"CertFile", &TLoginDetails::CertFile},
    {"KeyFile", &TLoginDetails::KeyFile},   {"Socket", &TLoginDetails::Socket},
    {"SshHost", &TLoginDetails::SshHost},   {"SshKeyFile", &TLoginDetails::SshKeyFile},
};

QString Text(std::string_view Bytes)
{
    return QString::fromUtf8(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
}

// Bytes that are UTF-8 are written as text, so that the file reads as it
// shows; any other bytes as a byte array, so that nothing is changed.
QVariant Stored(const String& Bytes)
{
    const QByteArray Raw(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
    const QString AsText = QString::fromUtf8(Raw);
    return AsText.toUtf8() == Raw ? QVariant(AsText) : QVariant(Raw);
}

String Bytes(const QVariant& Value)
{
    const QByteArray Raw = Value.typeId() == QMetaType::QByteArray ? Value.toByteArray() : Value.toString().toUtf8();
    return String(Raw.constData(), static_cast<std::size_t>(Raw.size()));
}

bool ModeNamed(const QString& Name, TMySQLEncryption& Mode)
{
    for (const TMySQLEncryption Each : kModes)
        if (Name == Text(EncryptionModeName(Each))) {
            Mode = Each;
            return true;
        }
    return false;
}

void WriteServer(QSettings& File, const TRememberedServer& Server)
{
    File.setValue(QStringLiteral("Name"), Stored(Server.Name));
    for (const TTextKey& Key : kTextKeys)
        File.setValue(QLatin1String(Key.Key), Stored(Server.Details.*Key.Field));
    File.setValue(QStringLiteral("Port"), Server.Details.Port);
    File.setValue(QStringLiteral("Encryption"), Text(EncryptionModeName(Server.Details.Encryption)));
}

// What is wrong with the server at the array's current index, or empty.
QString ReadServer(QSettings& File, TRememberedServer& Server)
{
    Server.Name = Bytes(File.value(QStringLiteral("Name")));
    if (Server.Name.empty())
        return QStringLiteral("it has no name");
    for (const TTextKey& Key : kTextKeys)
        Server.Details.*Key.Field = Bytes(File.value(QLatin1String(Key.Key)));
    bool IsNumber = false;
    const uint Port = File.value(QStringLiteral("Port")).toString().toUInt(&IsNumber);
    if (!IsNumber || Port < 1 || Port > 65535)
        return QStringLiteral("its port is not a number from 1 to 65535");
    Server.Details.Port = Port;
    if (!ModeNamed(File.value(QStringLiteral("Encryption")).toString(), Server.Details.Encryption))
        return QStringLiteral("its encryption is none of Off, Preferred, Required, Verify server");
    return {};
}

// The settings of File, written to a new file beside it that then takes
// its place in one step: a crash or a failed write leaves the old file.
QString WriteWhole(const QString& File, const std::vector<TRememberedServer>& Servers, const String& LastUsed)
{
    TSettingsFile Next;
    QSettings& Settings = Next.Settings();
    Settings.setValue(QStringLiteral("Version"), TServerStore::kFormatVersion);
    Settings.setValue(QStringLiteral("LastUsed"), Stored(LastUsed));
    Settings.beginWriteArray(QStringLiteral("Servers"), static_cast<int>(Servers.size()));
    for (std::size_t I = 0; I < Servers.size(); ++I) {
        Settings.setArrayIndex(static_cast<int>(I));
        WriteServer(Settings, Servers[I]);
    }
    Settings.endArray();
    return Next.Save(File) ? QString() : Next.Problem();
}

} // namespace

TServerStore::TServerStore(QString File) : FFile(std::move(File))
{
}

QString TServerStore::DefaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/catalogue-browser/servers.ini");
}

String TServerStore::DefaultName(const TLoginDetails& Details)
{
    return Details.User + '@' + Details.Host + ':' + std::to_string(Details.Port);
}

void TServerStore::Load()
{
    FServers.clear();
    FLastUsed.clear();
    FProblem.clear();
    FUnused = false;
    if (Read())
        return;
    FServers.clear();
    FLastUsed.clear();
    FUnused = true;
}

// False, with the problem set, if the file is there and cannot be used.
bool TServerStore::Read()
{
    const auto Unused = [this](const QString& What) {
        FProblem = QStringLiteral("The remembered servers in %1 are not used: %2.").arg(FFile, What);
        return false;
    };
    // Read from a private copy of its bytes: a FIFO or a device in its
    // place is refused, never opened to wait on.
    TSettingsFile Copy;
    if (!Copy.Load(FFile))
        return Unused(Copy.Problem());
    if (!Copy.Found())
        return true;
    QSettings& Settings = Copy.Settings();
    if (Settings.status() != QSettings::NoError)
        return Unused(QStringLiteral("it is not a settings file"));
    bool IsNumber = false;
    const int Version = Settings.value(QStringLiteral("Version")).toString().toInt(&IsNumber);
    if (!IsNumber || Version < 1)
        return Unused(QStringLiteral("it has no format version"));
    if (Version > kFormatVersion)
        return Unused(QStringLiteral("it is from a newer version of the program (format %1)").arg(Version));
    FLastUsed = Bytes(Settings.value(QStringLiteral("LastUsed")));
    const int Count = Settings.beginReadArray(QStringLiteral("Servers"));
    for (int I = 0; I < Count; ++I) {
        Settings.setArrayIndex(I);
        TRememberedServer Server;
        const QString Wrong = ReadServer(Settings, Server);
        if (!Wrong.isEmpty())
            return Unused(QStringLiteral("server %1 is malformed: %2").arg(I + 1).arg(Wrong));
        if (Find(Server.Name))
            return Unused(QStringLiteral("server %1 has the name of another").arg(I + 1));
        FServers.push_back(std::move(Server));
    }
    return true;
}

const TRememberedServer* TServerStore::Find(const String& Name) const
{
    const auto Found = std::find_if(FServers.begin(), FServers.end(),
                                    [&Name](const TRememberedServer& Server) { return Server.Name == Name; });
    return Found == FServers.end() ? nullptr : &*Found;
}

bool TServerStore::Remember(const String& Name, const TLoginDetails& Details)
{
    TRememberedServer Server{Name, Details};
    Server.Details.Password.clear();
    Server.Details.LastAttemptFailed = false;
    Server.Details.FailureReason.clear();
    std::vector<TRememberedServer> Servers = FServers;
    const auto Same = std::find_if(Servers.begin(), Servers.end(),
                                   [&Name](const TRememberedServer& Each) { return Each.Name == Name; });
    if (Same != Servers.end())
        *Same = std::move(Server);
    else
        Servers.push_back(std::move(Server));
    if (FUnused && !KeepUnusedFile())
        return false;
    return Save(std::move(Servers), FLastUsed);
}

bool TServerStore::Forget(const String& Name)
{
    if (!Find(Name))
        return true;
    std::vector<TRememberedServer> Servers = FServers;
    std::erase_if(Servers, [&Name](const TRememberedServer& Each) { return Each.Name == Name; });
    return Save(std::move(Servers), FLastUsed == Name ? String() : FLastUsed);
}

bool TServerStore::LoggedIn(const String& Name)
{
    if (!Find(Name) || FLastUsed == Name)
        return true;
    return Save(FServers, Name);
}

bool TServerStore::Save(std::vector<TRememberedServer> Servers, String LastUsed)
{
    const QString Failure = WriteWhole(FFile, Servers, LastUsed);
    if (!Failure.isEmpty()) {
        FProblem = QStringLiteral("The remembered servers could not be saved in %1: %2.").arg(FFile, Failure);
        return false;
    }
    FServers = std::move(Servers);
    FLastUsed = std::move(LastUsed);
    FProblem.clear();
    return true;
}

// The file that could not be used goes to a name of its own beside the
// new one: servers.ini.old, or servers.ini.old.2 and on if that is taken.
bool TServerStore::KeepUnusedFile()
{
    QString Aside = FFile + QStringLiteral(".old");
    for (int N = 2; QFileInfo::exists(Aside); ++N)
        Aside = FFile + QStringLiteral(".old.%1").arg(N);
    if (QFileInfo::exists(FFile) && std::rename(QFile::encodeName(FFile).constData(), QFile::encodeName(Aside).constData()) != 0) {
        FProblem = QStringLiteral("The remembered servers in %1 could not be moved aside: %2.")
                       .arg(FFile, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    FUnused = false;
    return true;
}
