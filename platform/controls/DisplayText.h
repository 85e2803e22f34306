// Names are held as the bytes they came as; only what is drawn is decoded.
#pragma once

#include "platform/Classes.h"

#include <QString>

// Bytes decoded as UTF-8; a malformed sequence shows as a replacement
// character. For settings and captions, which are shown and edited whole.
inline QString DisplayText(const String& Bytes)
{
    return QString::fromUtf8(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
}

// The most characters of a name that are drawn; no real catalogue name is
// longer.
inline constexpr qsizetype DrawnNameLength = 256;

// A name as a list or tree draws it (and as a screen reader reads it):
// decoded like DisplayText, but a name of more than DrawnNameLength
// characters shows its first DrawnNameLength and an ellipsis. Only a
// bounded prefix of the bytes is decoded, so any length draws quickly.
QString DisplayName(const String& Bytes);
// The same cut at Length characters, for longer texts that may hold names.
QString DisplayCut(const String& Bytes, qsizetype Length);

// A count as the window writes it, "1,234,567", whatever the user's settings.
QString DisplayCount(long long Count);

// Outside text (a name, a comment, a definition, a server's or ssh's words)
// as a tooltip that shows it as it is. Qt draws a tooltip that looks like
// markup (Qt::mightBeRichText) as markup: such text is escaped and wrapped,
// its blanks and line breaks kept; any other text is left as it is.
QString PlainToolTip(const QString& Text);

// A window title that shows Text as it is: Qt reads "[*]" in a title as the
// place of the modified mark and drops it, so each "[*]" is written twice.
QString PlainWindowTitle(const QString& Text);
