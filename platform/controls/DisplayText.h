// Names are held as the bytes they came as; only what is drawn is decoded.
#pragma once

#include "platform/Classes.h"

#include <QString>

// Bytes decoded as UTF-8; a malformed sequence shows as a replacement
// character.
inline QString DisplayText(const String& Bytes)
{
    return QString::fromUtf8(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
}
