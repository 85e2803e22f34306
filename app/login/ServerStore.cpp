#include "app/login/ServerStore.h"

#include "app/startup/LoginFields.h"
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

// Each setting as the file holds it: bytes as Stored has them, a number
// in decimal, the encryption mode by the name a person sees.
QVariant Stored(const TLoginSlots<String>&, const String& Value)
{
    return Stored(Value);
}

QVariant Stored(const TLoginSlots<std::uint32_t>&, std::uint32_t Value)
{
    return Value;
}

QVariant Stored(const TLoginSlots<TMySQLEncryption>&, TMySQLEncryption Mode)
{
    return Text(EncryptionModeName(Mode));
}

// What is wrong with a setting as the file holds it, or empty.
QString Read(const TLoginField&, const TLoginSlots<String>&, const QVariant& Value, String& Into)
{
    Into = Bytes(Value);
    return {};
}

QString Read(const TLoginField& Field, const TLoginSlots<std::uint32_t>& Slots, const QVariant& Value,
             std::uint32_t& Into)
{
    bool IsNumber = false;
    const uint Number = Value.toString().toUInt(&IsNumber);
    std::string Why;
    if (!IsNumber || (Slots.Parse && !Slots.Parse(std::to_string(Number), Into, Why)))
        return QStringLiteral("its %1 is not %2").arg(Text(Field.Name), Text(Slots.Valid));
    Into = Number;
    return {};
}

QString Read(const TLoginField&, const TLoginSlots<TMySQLEncryption>&, const QVariant& Value, TMySQLEncryption& Into)
{
    if (!ModeNamed(Value.toString(), Into))
        return QStringLiteral("its encryption is none of Off, Preferred, Required, Verify server");
    return {};
}

void WriteServer(QSettings& File, const TRememberedServer& Server)
{
    File.setValue(QStringLiteral("Name"), Stored(Server.Name));
    ForEachLoginField([&](const TLoginField& Field, const auto& Slots) {
        if (!Field.ServersKey.empty() && Slots.Details && !Field.Secret())
            File.setValue(Text(Field.ServersKey), Stored(Slots, Server.Details.*Slots.Details));
    });
}

// What is wrong with the server at the array's current index, or empty.
QString ReadServer(QSettings& File, TRememberedServer& Server)
{
    Server.Name = Bytes(File.value(QStringLiteral("Name")));
    if (Server.Name.empty())
        return QStringLiteral("it has no name");
    QString Wrong;
    ForEachLoginField([&](const TLoginField& Field, const auto& Slots) {
        if (Wrong.isEmpty() && !Field.ServersKey.empty() && Slots.Details && !Field.Secret())
            Wrong = Read(Field, Slots, File.value(Text(Field.ServersKey)), Server.Details.*Slots.Details);
    });
    return Wrong;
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
