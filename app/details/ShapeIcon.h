// The icons of the table kinds: a shape each, drawn as vectors when they are
// painted, so that they are sharp at any scale and take the colours of the
// palette in use (a dark one too), the selection's when selected.
#pragma once

#include "connection/TableStatus.h"

#include <QIcon>

// The icon of Kind; a null icon for an unknown kind.
QIcon ShapeIcon(TTableKind Kind);
