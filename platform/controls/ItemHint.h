// A short description of an item beside its name: shown as the item's
// tooltip and given to screen readers as its accessible description.
#pragma once

#include "platform/controls/DisplayText.h"

#include <QTextDocument>
#include <QVariant>

// The roles a hint answers; an empty hint answers none of them.
inline bool IsHintRole(int Role)
{
    return Role == Qt::ToolTipRole || Role == Qt::AccessibleDescriptionRole;
}

// A tooltip shows text that looks like markup as markup; a hint, which may
// hold anything a server sent, is escaped there so that it shows as it is.
inline QVariant HintData(const String& Hint, int Role)
{
    if (Hint.empty())
        return {};
    const QString Text = DisplayText(Hint);
    if (Role == Qt::ToolTipRole && Qt::mightBeRichText(Text))
        return QString("<p style='white-space:pre'>" + Text.toHtmlEscaped() + "</p>");
    return Text;
}
