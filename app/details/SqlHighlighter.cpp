#include "app/details/SqlHighlighter.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// The SQL words of MariaDB's and MySQL's SHOW CREATE TABLE / VIEW, upper
// case, in byte order for a binary search.
constexpr std::string_view kKeywords[] = {
    "ACTION", "ADD", "AFTER", "AGAINST", "ALGORITHM", "ALL", "ALTER", "ALWAYS", "AND", "ANY", "AS", "ASC", "ASCII",
    "AUTO_INCREMENT", "AVG_ROW_LENGTH", "BETWEEN", "BIGINT", "BINARY", "BIT", "BLOB", "BOOL", "BOOLEAN", "BTREE",
    "BY", "BYTE", "CACHE", "CASCADE", "CASCADED", "CASE", "CAST", "CHAR", "CHARACTER", "CHARSET", "CHECK",
    "CHECKSUM", "COLLATE", "COLUMN", "COLUMNS", "COLUMN_FORMAT", "COMMENT", "COMPACT", "COMPRESSED", "COMPRESSION",
    "CONNECTION", "CONSTRAINT", "CONVERT", "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
    "CURRENT_USER", "CYCLE", "DATA", "DATE", "DATETIME", "DEC", "DECIMAL", "DEFAULT", "DEFINER", "DELAY_KEY_WRITE",
    "DELETE", "DESC", "DETERMINISTIC", "DIRECTORY", "DISK", "DISTINCT", "DISTINCTROW", "DIV", "DOUBLE", "DYNAMIC",
    "ELSE", "ENCRYPTED", "ENCRYPTION", "END", "ENGINE", "ENUM", "ESCAPE", "EXCEPT", "EXISTS", "FALSE", "FIRST",
    "FIXED", "FLOAT", "FOR", "FOREIGN", "FORMAT", "FROM", "FULL", "FULLTEXT", "GENERATED", "GEOMETRY",
    "GEOMETRYCOLLECTION", "GROUP", "HASH", "HAVING", "IF", "IGNORE", "IN", "INCREMENT", "INDEX", "INET4", "INET6",
    "INNER", "INSERT_METHOD", "INT", "INTEGER", "INTERSECT", "INTERVAL", "INTO", "INVISIBLE", "INVOKER", "IS",
    "JOIN", "JSON", "KEY", "KEYS", "KEY_BLOCK_SIZE", "LAST", "LEFT", "LIKE", "LIMIT", "LINEAR", "LINESTRING",
    "LIST", "LOCAL", "LOCALTIMESTAMP", "LONG", "LONGBLOB", "LONGTEXT", "MATCH", "MAXVALUE", "MAX_ROWS",
    "MEDIUMBLOB", "MEDIUMINT", "MEDIUMTEXT", "MEMORY", "MERGE", "MINVALUE", "MIN_ROWS", "MOD", "MULTILINESTRING",
    "MULTIPOINT", "MULTIPOLYGON", "NATIONAL", "NATURAL", "NCHAR", "NO", "NOCACHE", "NOCYCLE", "NOMAXVALUE",
    "NOMINVALUE", "NOT", "NOW", "NULL", "NUMERIC", "NVARCHAR", "ON", "OPTION", "OR", "ORDER", "OUTER", "OVER",
    "PACK_KEYS", "PAGE_CHECKSUM", "PARSER", "PARTITION", "PARTITIONS", "PASSWORD", "PERIOD", "PERSISTENT", "POINT",
    "POLYGON", "PRECISION", "PRIMARY", "RANGE", "REAL", "RECURSIVE", "REDUNDANT", "REFERENCES", "REGEXP",
    "RESTRICT", "RIGHT", "ROLLUP", "ROW_FORMAT", "SECURITY", "SELECT", "SEQUENCE", "SERIAL", "SET", "SIGNED",
    "SMALLINT", "SPATIAL", "SQL", "START", "STATS_AUTO_RECALC", "STATS_PERSISTENT", "STATS_SAMPLE_PAGES",
    "STORAGE", "STORED", "SUBPARTITION", "SUBPARTITIONS", "SYSTEM", "SYSTEM_TIME", "TABLE", "TABLESPACE",
    "TEMPORARY", "TEMPTABLE", "TEXT", "THEN", "TIME", "TIMESTAMP", "TINYBLOB", "TINYINT", "TINYTEXT", "TO",
    "TRANSACTIONAL", "TRUE", "UNDEFINED", "UNION", "UNIQUE", "UNSIGNED", "UPDATE", "USING", "UUID", "VALUES",
    "VARBINARY", "VARCHAR", "VARYING", "VERSIONING", "VIEW", "VIRTUAL", "WHEN", "WHERE", "WINDOW", "WITH",
    "WITHOUT", "XOR", "YEAR", "ZEROFILL",
};

constexpr bool Sorted()
{
    for (std::size_t I = 1; I < std::size(kKeywords); ++I)
        if (!(kKeywords[I - 1] < kKeywords[I]))
            return false;
    return true;
}
static_assert(Sorted(), "the keywords must be sorted and unique for their binary search");

constexpr std::size_t Longest()
{
    std::size_t Most = 0;
    for (const std::string_view Word : kKeywords)
        Most = std::max(Most, Word.size());
    return Most;
}
constexpr std::size_t kLongestKeyword = Longest();

// What a line ends inside of, the state a line hands to the next. A
// versioned comment ("/*!50001 ... */", "/*M!100301 ... */") holds SQL that
// the server runs: its marks are comment, its body is SQL, so "inside one"
// is a flag beside what is open in its body.
enum TOpen : int { Nothing = 0, BlockComment = 1, SingleQuoted = 2, DoubleQuoted = 3, Backquoted = 4 };
constexpr int kOpenMask = 7;
constexpr int kVersioned = 8;

bool IsDigit(char16_t C)
{
    return C >= u'0' && C <= u'9';
}

// A character of an unquoted name or word: the server also takes any
// character beyond ASCII in one.
bool IsWordChar(char16_t C)
{
    return IsDigit(C) || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_' || C == u'$' || C >= 0x80;
}

bool IsHexDigit(char16_t C)
{
    return IsDigit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
}

// The end of a quoted piece whose opening quote is before I: the index after
// its closing quote, or -1 when the line ends first. A doubled quote is one
// quote of the text; in a string a backslash escapes the next character (a
// backslash at the end of a line escapes the line's end).
qsizetype QuotedEnd(const QChar* S, qsizetype N, qsizetype I, char16_t Quote, bool Backslash)
{
    while (I < N) {
        const char16_t C = S[I].unicode();
        if (Backslash && C == u'\\') {
            I += 2;
        } else if (C == Quote) {
            if (I + 1 < N && S[I + 1].unicode() == Quote)
                I += 2;
            else
                return I + 1;
        } else {
            ++I;
        }
    }
    return -1;
}

// The index after the "*/" that ends a comment, searched from I; -1 when the
// line ends first.
qsizetype CommentEnd(const QChar* S, qsizetype N, qsizetype I)
{
    for (; I + 1 < N; ++I)
        if (S[I].unicode() == u'*' && S[I + 1].unicode() == u'/')
            return I + 2;
    return -1;
}

// The end of a number that starts at I, or of the name it begins (the server
// reads "1e2x" or "123abc" as a name): the end and whether it is a number.
std::pair<qsizetype, bool> NumberEnd(const QChar* S, qsizetype N, qsizetype I)
{
    auto At = [&](qsizetype J) -> char16_t { return J < N ? S[J].unicode() : u'\0'; };
    qsizetype J = I;
    if (At(J) == u'0' && (At(J + 1) == u'x' || At(J + 1) == u'X') && IsHexDigit(At(J + 2))) {
        J += 2;
        while (IsHexDigit(At(J)))
            ++J;
    } else if (At(J) == u'0' && (At(J + 1) == u'b' || At(J + 1) == u'B') && (At(J + 2) == u'0' || At(J + 2) == u'1')) {
        J += 2;
        while (At(J) == u'0' || At(J) == u'1')
            ++J;
    } else {
        while (IsDigit(At(J)))
            ++J;
        if (At(J) == u'.' && IsDigit(At(J + 1))) {
            J += 2;
            while (IsDigit(At(J)))
                ++J;
        }
        const qsizetype Sign = At(J + 1) == u'+' || At(J + 1) == u'-' ? 1 : 0;
        if ((At(J) == u'e' || At(J) == u'E') && IsDigit(At(J + 1 + Sign))) {
            J += 2 + Sign;
            while (IsDigit(At(J)))
                ++J;
        }
    }
    if (!IsWordChar(At(J)))
        return {J, true};
    while (IsWordChar(At(J)))
        ++J;
    return {J, false};
}

// The length of a versioned comment's opening mark at I ("/*!", "/*M!" and
// the version's digits), or 0 when a plain comment starts there.
qsizetype VersionedMark(const QChar* S, qsizetype N, qsizetype I)
{
    qsizetype J = I + 2;
    if (J < N && S[J].unicode() == u'M')
        ++J;
    if (J >= N || S[J].unicode() != u'!')
        return 0;
    ++J;
    while (J < N && IsDigit(S[J].unicode()))
        ++J;
    return J - I;
}

// Reads one line of SQL (a block of the document) as the server reads it,
// from State, the state the line before ended in, and calls Mark(Kind, Start,
// Length) for each token that has a colour. Returns the state the line ends
// in. Any text reads to an end: whatever is left open at the line's end is
// what the state carries on.
template <typename TMark>
int ReadLine(const QChar* S, qsizetype N, int State, TMark&& Mark)
{
    int Versioned = State & kVersioned;
    qsizetype I = 0;
    // What the line before left open runs on from the line's start.
    auto RunOn = [&](TSqlToken Kind, qsizetype End, int Open) {
        Mark(Kind, I, (End < 0 ? N : End) - I);
        I = End;
        return End < 0 ? (Open | Versioned) : -1;
    };
    switch (State & kOpenMask) {
    case BlockComment:
        if (const int Ends = RunOn(TSqlToken::Comment, CommentEnd(S, N, 0), BlockComment); Ends >= 0)
            return Ends;
        break;
    case SingleQuoted:
        if (const int Ends = RunOn(TSqlToken::String, QuotedEnd(S, N, 0, u'\'', true), SingleQuoted); Ends >= 0)
            return Ends;
        break;
    case DoubleQuoted:
        if (const int Ends = RunOn(TSqlToken::String, QuotedEnd(S, N, 0, u'"', true), DoubleQuoted); Ends >= 0)
            return Ends;
        break;
    case Backquoted:
        if (const int Ends = RunOn(TSqlToken::Name, QuotedEnd(S, N, 0, u'`', false), Backquoted); Ends >= 0)
            return Ends;
        break;
    default:
        break;
    }

    while (I < N) {
        const char16_t C = S[I].unicode();
        const char16_t Next = I + 1 < N ? S[I + 1].unicode() : u'\0';
        // A piece that opens here: its kind, its end, and what stays open
        // when the line ends inside it.
        TSqlToken Kind = TSqlToken::Comment;
        qsizetype End = 0;
        int Open = Nothing;
        if (C == u'`') {
            Kind = TSqlToken::Name;
            End = QuotedEnd(S, N, I + 1, u'`', false);
            Open = Backquoted;
        } else if (C == u'\'' || C == u'"') {
            Kind = TSqlToken::String;
            End = QuotedEnd(S, N, I + 1, C, true);
            Open = C == u'\'' ? SingleQuoted : DoubleQuoted;
        } else if (C == u'#' || (C == u'-' && Next == u'-' && (I + 2 == N || S[I + 2].unicode() <= u' '))) {
            Mark(TSqlToken::Comment, I, N - I);
            return Versioned;
        } else if (C == u'/' && Next == u'*') {
            if (const qsizetype Marks = Versioned ? 0 : VersionedMark(S, N, I); Marks > 0) {
                Mark(TSqlToken::Comment, I, Marks);
                Versioned = kVersioned;
                I += Marks;
                continue;
            }
            End = CommentEnd(S, N, I + 2);
            Open = BlockComment;
        } else if (Versioned && C == u'*' && Next == u'/') {
            Mark(TSqlToken::Comment, I, 2);
            Versioned = 0;
            I += 2;
            continue;
        } else if (IsDigit(C)) {
            const auto [NumberStop, IsNumber] = NumberEnd(S, N, I);
            if (IsNumber)
                Mark(TSqlToken::Number, I, NumberStop - I);
            I = NumberStop;
            continue;
        } else if (IsWordChar(C)) {
            qsizetype J = I + 1;
            while (J < N && IsWordChar(S[J].unicode()))
                ++J;
            if (IsSqlKeyword(S + I, J - I))
                Mark(TSqlToken::Keyword, I, J - I);
            I = J;
            continue;
        } else {
            ++I;
            continue;
        }
        Mark(Kind, I, (End < 0 ? N : End) - I);
        if (End < 0)
            return Open | Versioned;
        I = End;
    }
    return Versioned;
}

// What a long line keeps of its colours: the first character coloured.
struct TColouredPart : QTextBlockUserData {
    explicit TColouredPart(qsizetype Start) : From(Start) {}
    qsizetype From;
};

// WCAG's relative luminance and contrast ratio.
double Luminance(const QColor& Colour)
{
    auto Linear = [](float Channel) {
        return Channel <= 0.03928 ? Channel / 12.92 : std::pow((Channel + 0.055) / 1.055, 2.4);
    };
    const QColor Rgb = Colour.toRgb();
    return 0.2126 * Linear(Rgb.redF()) + 0.7152 * Linear(Rgb.greenF()) + 0.0722 * Linear(Rgb.blueF());
}

double Contrast(const QColor& A, const QColor& B)
{
    const double La = Luminance(A), Lb = Luminance(B);
    return (std::max(La, Lb) + 0.05) / (std::min(La, Lb) + 0.05);
}

QColor Blend(const QColor& From, const QColor& To, double Part)
{
    const QColor F = From.toRgb(), T = To.toRgb();
    auto Mix = [Part](float A, float B) { return static_cast<float>(A + (B - A) * Part); };
    return QColor::fromRgbF(Mix(F.redF(), T.redF()), Mix(F.greenF(), T.greenF()), Mix(F.blueF(), T.blueF()));
}

} // namespace

bool IsSqlKeyword(const QChar* Word, qsizetype Length)
{
    if (Length <= 0 || static_cast<std::size_t>(Length) > kLongestKeyword)
        return false;
    char Upper[kLongestKeyword];
    for (qsizetype I = 0; I < Length; ++I) {
        const char16_t C = Word[I].unicode();
        if (C >= 0x80)
            return false;
        Upper[I] = static_cast<char>(C >= u'a' && C <= u'z' ? C - (u'a' - u'A') : C);
    }
    const std::string_view Wanted(Upper, static_cast<std::size_t>(Length));
    return std::binary_search(std::begin(kKeywords), std::end(kKeywords), Wanted);
}

TSqlHighlighter::TSqlHighlighter(QPlainTextEdit& Edit) : QSyntaxHighlighter(Edit.document()), FEdit(Edit)
{
    TakePalette();
    Edit.installEventFilter(this);
    // Long lines are coloured again once the scrolling stops for a moment.
    FRecolour.setSingleShot(true);
    FRecolour.setInterval(100);
    QObject::connect(&FRecolour, &QTimer::timeout, this, [this] { RecolourLongLines(); });
    QObject::connect(Edit.horizontalScrollBar(), &QScrollBar::valueChanged, &FRecolour, qOverload<>(&QTimer::start));
}

std::pair<qsizetype, qsizetype> TSqlHighlighter::Shown(const QTextBlock& Block) const
{
    const QTextLayout* Layout = Block.layout();
    if (!Layout || Layout->lineCount() == 0)
        return {0, 0};
    const QTextLine Line = Layout->lineAt(0);
    const int Left = FEdit.horizontalScrollBar()->value();
    return {Line.xToCursor(Left), Line.xToCursor(Left + FEdit.viewport()->width())};
}

void TSqlHighlighter::RecolourLongLines()
{
    for (QTextBlock Block = document()->begin(); Block.isValid(); Block = Block.next())
        if (const auto* Part = static_cast<const TColouredPart*>(Block.userData())) {
            const auto [First, Last] = Shown(Block);
            if (First < Part->From || Last > Part->From + kLongLine)
                rehighlightBlock(Block);
        }
}

std::array<QColor, kSqlTokenKinds> TSqlHighlighter::ColoursFor(const QPalette& Palette)
{
    // Keyword, name, string, number, comment.
    static const std::array<QColor, kSqlTokenKinds> kOnLight = {QColor(0x00, 0x33, 0xb3), QColor(0x87, 0x10, 0x94),
                                                               QColor(0x06, 0x6e, 0x17), QColor(0xa3, 0x41, 0x00),
                                                               QColor(0x5f, 0x63, 0x68)};
    static const std::array<QColor, kSqlTokenKinds> kOnDark = {QColor(0x82, 0xaa, 0xff), QColor(0xd6, 0x9d, 0xf0),
                                                              QColor(0x9c, 0xd6, 0x8f), QColor(0xf2, 0xb0, 0x6e),
                                                              QColor(0xa0, 0xa6, 0xad)};
    const QColor Base = Palette.color(QPalette::Active, QPalette::Base);
    const QColor Text = Palette.color(QPalette::Active, QPalette::Text);
    std::array<QColor, kSqlTokenKinds> Colours = Base.lightnessF() >= 0.5 ? kOnLight : kOnDark;
    // On a background between light and dark, a colour is drawn toward the
    // text's until it reads as well as it can.
    const double Wanted = std::min(4.5, Contrast(Text, Base));
    for (QColor& Colour : Colours)
        for (double Part = 0.1; Contrast(Colour, Base) < Wanted && Part <= 1.0; Part += 0.1)
            Colour = Blend(Colour, Text, Part);
    return Colours;
}

void TSqlHighlighter::TakePalette()
{
    const std::array<QColor, kSqlTokenKinds> Colours = ColoursFor(FEdit.palette());
    for (int Kind = 0; Kind < kSqlTokenKinds; ++Kind) {
        FFormats[Kind] = QTextCharFormat();
        FFormats[Kind].setForeground(Colours[Kind]);
    }
    // Keywords and comments are told apart by their style as well as colour.
    FFormats[static_cast<int>(TSqlToken::Keyword)].setFontWeight(QFont::Bold);
    FFormats[static_cast<int>(TSqlToken::Comment)].setFontItalic(true);
}

bool TSqlHighlighter::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == &FEdit && Event->type() == QEvent::PaletteChange) {
        TakePalette();
        rehighlight();
    }
    return QSyntaxHighlighter::eventFilter(Watched, Event);
}

void TSqlHighlighter::highlightBlock(const QString& Text)
{
    // The whole line is read for the state it ends in; a long one is coloured
    // only kLongLine characters about what is shown of it, which it keeps.
    const qsizetype Length = Text.size();
    qsizetype From = 0, To = Length;
    if (Length > kLongLine) {
        const auto [First, Last] = Shown(currentBlock());
        From = std::clamp<qsizetype>((First + Last) / 2 - kLongLine / 2, 0, Length - kLongLine);
        To = From + kLongLine;
        setCurrentBlockUserData(new TColouredPart(From));
    } else if (currentBlockUserData()) {
        setCurrentBlockUserData(nullptr);
    }
    const int State = std::max(previousBlockState(), 0);
    auto Mark = [&](TSqlToken Kind, qsizetype Start, qsizetype Count) {
        const qsizetype Begin = std::max(Start, From), End = std::min(Start + Count, To);
        if (Begin < End)
            setFormat(static_cast<int>(Begin), static_cast<int>(End - Begin), Format(Kind));
    };
    setCurrentBlockState(ReadLine(Text.constData(), Length, State, Mark));
}
