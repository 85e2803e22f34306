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

// A hint may hold anything a server sent: its tooltip shows it as it is.
inline QVariant HintData(const String& Hint, int Role)
{
    if (Hint.empty())
        return {};
    const QString Text = DisplayText(Hint);
    return Role == Qt::ToolTipRole ? PlainToolTip(Text) : Text;
}
