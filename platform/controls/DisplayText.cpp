#include "platform/controls/DisplayText.h"

#include <algorithm>

namespace {

// Every character decoded from UTF-8, whole or a malformed sequence's
// replacement, takes at most 4 bytes. So this many bytes decode to more
// than DrawnNameLength characters, and the last, which the prefix may cut,
// is not among the first DrawnNameLength.
constexpr std::size_t PrefixBytes = 4 * (DrawnNameLength + 2);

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
    if (Bytes.size() <= static_cast<std::size_t>(DrawnNameLength))
        return DisplayText(Bytes); // no more characters than bytes
    const std::size_t Decoded = std::min(Bytes.size(), PrefixBytes);
    QString Text = QString::fromUtf8(Bytes.data(), static_cast<qsizetype>(Decoded));
    const qsizetype End = EndOfCharacters(Text, DrawnNameLength);
    if (End < 0)
        return Text; // short enough, so the prefix was the whole name
    Text.truncate(End);
    Text.append(QChar(0x2026)); // horizontal ellipsis
    return Text;
}
