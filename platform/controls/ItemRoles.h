// The item roles of the program's own beside Qt's.
#pragma once

#include <Qt>

// A short text drawn right-aligned after an item's name (ItemDetailsDelegate).
constexpr int TrailingTextRole = Qt::UserRole + 1;
