// A short description of an item beside its name: shown as the item's
// tooltip and given to screen readers as its accessible description.
#pragma once

#include "platform/controls/DisplayText.h"

#include <QVariant>

// The roles a hint answers; an empty hint answers none of them.
inline bool IsHintRole(int Role)
{
    return Role == Qt::ToolTipRole || Role == Qt::AccessibleDescriptionRole;
}

inline QVariant HintData(const String& Hint)
{
    return Hint.empty() ? QVariant() : QVariant(DisplayText(Hint));
}
