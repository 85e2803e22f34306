#include "app/startup/SettingsFile.h"

#include "app/startup/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// Values as an INI file keeps them: bytes as bytes, anything else as its
// text (a number is read back as text).
bool SameValue(const QVariant& A, const QVariant& B)
{
    const bool ABytes = A.typeId() == QMetaType::QByteArray;
    if (ABytes != (B.typeId() == QMetaType::QByteArray))
        return false;
    return ABytes ? A.toByteArray() == B.toByteArray() : A.toString() == B.toString();
}

} // namespace

QString ViewSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/catalogue-browser/view.ini");
}

TSettingsFile::TSettingsFile() = default;

TSettingsFile::~TSettingsFile()
{
    FSettings.reset(); // before its file goes
}

bool TSettingsFile::Fail(const QString& Why)
{
    FProblem = Why;
    return false;
}

// A new private copy holding Bytes, and the settings over it: a copy of its
// own each time, so that nothing QSettings keeps of an earlier one is used.
bool TSettingsFile::TakeBytes(const std::string& Bytes)
{
    FSettings.reset();
    auto Copy = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/catalogue-browser-XXXXXX.ini"));
    bool Made = Copy->open();
    if (Made && !WriteAll(Copy->handle(), Bytes))
        Made = false;
    if (Made)
        Copy->close();
    FCopy = std::move(Copy);
    // Without a copy, settings that can never be written anywhere.
    FSettings = std::make_unique<QSettings>(Made ? FCopy->fileName() : QStringLiteral("/dev/null/catalogue-browser.ini"),
                                            QSettings::IniFormat);
    if (!Made)
        return Fail(QStringLiteral("a private copy of it cannot be made in %1 (%2)").arg(QDir::tempPath(), FCopy->errorString()));
    return true;
}

QSettings& TSettingsFile::Settings()
{
    if (!FSettings)
        TakeBytes({});
    return *FSettings;
}

bool TSettingsFile::Load(const QString& File)
{
    FProblem.clear();
    TRegularFile In(QFile::encodeName(File).toStdString());
    FFound = In.Outcome() != TRegularFile::rfMissing;
    std::string Bytes;
    if (In.Outcome() == TRegularFile::rfRefused || (In.Outcome() == TRegularFile::rfOpen && !In.ReadAll(Bytes)))
        return Fail(QStringLiteral("it ") + QString::fromLocal8Bit(In.Why()));
    FSettings.reset();
    FCopy.reset();
    return !FFound || TakeBytes(Bytes);
}

bool TSettingsFile::SameSettings(QSettings& Other)
{
    const QStringList Keys = Settings().allKeys();
    if (Other.allKeys().size() != Keys.size())
        return false;
    for (const QString& Key : Keys)
        if (!Other.contains(Key) || !SameValue(FSettings->value(Key), Other.value(Key)))
            return false;
    return true;
}

bool TSettingsFile::Save(const QString& File)
{
    FProblem.clear();
    if (!QDir().mkpath(QFileInfo(File).path()))
        return Fail(QStringLiteral("its folder cannot be made"));
    Settings().sync();
    if (FSettings->status() != QSettings::NoError)
        return Fail(QStringLiteral("the new settings cannot be put together in %1").arg(QDir::tempPath()));
    TRegularFile Copy(QFile::encodeName(FSettings->fileName()).toStdString());
    std::string Bytes;
    if (!Copy.ReadAll(Bytes))
        return Fail(QStringLiteral("the new settings cannot be read back (%1)").arg(QString::fromLocal8Bit(Copy.Why())));
    // QSettings takes a short write for a whole one: the bytes must give
    // back every setting before they take the file's place.
    TSettingsFile Check;
    if (!Check.TakeBytes(Bytes) || !SameSettings(Check.Settings()))
        return Fail(QStringLiteral("the new settings could not be written whole in %1").arg(QDir::tempPath()));
    const std::string Failure = ReplaceFile(QFile::encodeName(File).toStdString(), Bytes);
    if (!Failure.empty())
        return Fail(QString::fromLocal8Bit(Failure));
    return true;
}
