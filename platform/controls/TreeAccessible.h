// What a screen reader is told of a TTreeItemView: a tree whose rows are
// its cells, each with the row's name (the model's accessible text, else its
// display text), its description (the hint), and whether it is selected,
// focused, and open or closed. A flat view is a list of list items.
#pragma once

// Registers the accessible tree with Qt, once for the process.
void InstallTreeAccessibility();
