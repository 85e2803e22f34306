// A QSettings INI file that QSettings never opens itself: it reads and
// writes a private copy. The file's bytes are read only from a regular file
// (TRegularFile), so nothing in its place can block the reading; the file is
// replaced only by a whole, synced new one (ReplaceFile), since QSettings
// takes a short write for a written file.
#pragma once

#include <QSettings>
#include <QString>
#include <QTemporaryFile>

#include <memory>
#include <string>

// The person's view file, view.ini: the table details' choice and the
// window's layout.
QString ViewSettingsFile();

class TSettingsFile {
public:
    TSettingsFile();
    ~TSettingsFile();

    // Takes the settings of File into the copy. True if it was read or is
    // not there (no settings); false, with Problem() saying why, if it is
    // not a regular file or cannot be read.
    bool Load(const QString& File);
    // The file was there when last loaded.
    bool Found() const { return FFound; }
    // The settings of the copy, to read and to change; the copy is made on
    // first use (none is made for a file that is not there until then).
    QSettings& Settings();
    // Why the last Load or Save failed, as the end of a sentence about the
    // file ("is not a regular file"); empty when they did not.
    const QString& Problem() const { return FProblem; }

    // Puts the settings of the copy in File's place, making its folder where
    // there is none; false, with Problem() saying why, if the new file could
    // not be written whole: File is then as it was.
    bool Save(const QString& File);

private:
    bool Fail(const QString& Why);
    bool TakeBytes(const std::string& Bytes);
    bool SameSettings(QSettings& Other);

    std::unique_ptr<QTemporaryFile> FCopy;
    std::unique_ptr<QSettings> FSettings;
    QString FProblem;
    bool FFound = false;
};
