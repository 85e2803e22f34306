#include "platform/controls/DisplayText.h"

#include <QLocale>
#include <QTextDocument>

#include <algorithm>

namespace {

// Every character decoded from UTF-8, whole or a malformed sequence's
// replacement, takes at most 4 bytes. So this many bytes decode to more
// than Length characters, and the last, which the prefix may cut, is not
// among the first Length.
std::size_t PrefixBytes(qsizetype Length)
{
    return 4 * (static_cast<std::size_t>(Length) + 2);
}

// Where the first Count characters of Text end (a surrogate pair is one
// character); -1 when Text has no more than Count.
qsizetype EndOfCharacters(const QString& Text, qsizetype Count)
{
    qsizetype At = 0;
    for (qsizetype N = 0; N < Count && At < Text.size(); ++N)
        At += Text[At].isHighSurrogate() && At + 1 < Text.size() && Text[At + 1].isLowSurrogate() ? 2 : 1;
    return At < Text.size() ? At : -1;
}

} // namespace

QString DisplayName(const String& Bytes)
{
    return DisplayCut(Bytes, DrawnNameLength);
}

QString DisplayCut(const String& Bytes, qsizetype Length)
{
    if (Bytes.size() <= static_cast<std::size_t>(Length))
        return DisplayText(Bytes); // no more characters than bytes
    const std::size_t Decoded = std::min(Bytes.size(), PrefixBytes(Length));
    QString Text = QString::fromUtf8(Bytes.data(), static_cast<qsizetype>(Decoded));
    const qsizetype End = EndOfCharacters(Text, Length);
    if (End < 0)
        return Text; // short enough, so the prefix was the whole name
    Text.truncate(End);
    Text.append(QChar(0x2026)); // horizontal ellipsis
    return Text;
}

QString DisplayCount(long long Count)
{
    return QLocale(QLocale::English).toString(Count);
}

QString PlainToolTip(const QString& Text)
{
    if (!Qt::mightBeRichText(Text))
        return Text;
    return "<p style='white-space:pre-wrap'>" + Text.toHtmlEscaped() + "</p>";
}

QString PlainWindowTitle(const QString& Text)
{
    QString Title = Text;
    return Title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}
