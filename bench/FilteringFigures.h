// The figures of type-to-filter (filter_probe), with their goals.
#pragma once

#include "bench/FiguresTable.h"

// Runs the filter probe in Runs fresh processes (with WithProxy, the
// QSortFilterProxyModel beside it in the first: it takes half a minute) and
// prints each keystroke's time until painted, the median of the runs, and
// the goals.
void ReportFiltering(int Runs, bool WithProxy, TGoalCount& Goals);
