// "Copy name" and "Copy as identifier" for a list or tree view: in its
// context menu, and the platform's copy shortcut (Ctrl+C) for the name.
#pragma once

#include "platform/Classes.h"

#include <functional>
#include <optional>

class QAbstractItemView;

// The selected item's name, or the name as an identifier; nothing when
// there is none to copy.
using TNameSource = std::function<std::optional<String>()>;

// Adds both actions to View. What is copied is decoded as it is drawn. The
// context menu shows them first, then every other action of View's.
void AddCopyActions(QAbstractItemView& View, TNameSource Name, TNameSource Identifier);
