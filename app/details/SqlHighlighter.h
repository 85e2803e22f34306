// Colours a definition as the server states it (SHOW CREATE TABLE / VIEW):
// keywords, names in backquotes, strings, numbers and comments. It only sets
// formats; the document's text stays what it was.
#pragma once

#include <QColor>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTimer>

#include <array>

class QPalette;
class QTextBlock;
class QPlainTextEdit;

// What a piece of SQL is, as far as its colour goes.
enum class TSqlToken : unsigned char { Keyword, Name, String, Number, Comment };
inline constexpr int kSqlTokenKinds = 5;

// Whether Word (ASCII letters, digits and "_") is one of the SQL words of a
// SHOW CREATE statement, in any case.
bool IsSqlKeyword(const QChar* Word, qsizetype Length);

class TSqlHighlighter : public QSyntaxHighlighter {
public:
    // Colours Edit's document, in colours that read on Edit's palette, and
    // again in new ones when that palette changes.
    explicit TSqlHighlighter(QPlainTextEdit& Edit);

    // A line longer than this is coloured only this many characters about
    // what is shown of it, and again a little after it is scrolled across:
    // Qt lays a line out whole each time its formats change, and a line of a
    // megabyte in a hundred thousand colours takes it seconds.
    static constexpr qsizetype kLongLine = 16384;

    // The colour of each kind of token on Palette: one of a set for light and
    // one for dark backgrounds, drawn toward the text colour where a colour
    // would not stand out enough from the background.
    static std::array<QColor, kSqlTokenKinds> ColoursFor(const QPalette& Palette);

    const QTextCharFormat& Format(TSqlToken Kind) const { return FFormats[static_cast<int>(Kind)]; }

protected:
    void highlightBlock(const QString& Text) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void TakePalette();
    // The first and the last character of Block's line that are shown, as
    // far as its layout tells; {0, 0} before it is laid out.
    std::pair<qsizetype, qsizetype> Shown(const QTextBlock& Block) const;
    void RecolourLongLines();

    QPlainTextEdit& FEdit;
    std::array<QTextCharFormat, kSqlTokenKinds> FFormats;
    QTimer FRecolour;
};
