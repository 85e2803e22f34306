// The real main window, shown offscreen (QT_QPA_PLATFORM=offscreen) and
// driven as a user would, for timing and measuring.
#pragma once

#include "app/window/Unit1.h"

#include <memory>

class QAbstractScrollArea;

// A new main window that logs in to 127.0.0.1:Port as root with an empty
// password, shown and painted once.
std::unique_ptr<TForm1> NewShownWindow(unsigned Port);

// Lays out and paints View's contents now, then handles the events that
// are waiting. Throws std::runtime_error if nothing was painted.
void PaintNow(QAbstractScrollArea& View);

// Whether View has laid out every row: a list view lays a long list out a
// batch of rows at a time, after its first paint.
bool LaidOut(QAbstractScrollArea& View);
// Handles events until it has. Throws if that takes more than 2 minutes.
void AwaitLaidOut(QAbstractScrollArea& View);

// Selects the item of List whose text is Text. Throws when there is none.
void SelectItem(TListBox& List, const String& Text);

// The child of Parent (a top-level node when Parent is null) named Text.
// Throws when there is none.
TTreeNode& ChildNode(const TTreeView& Tree, const TTreeNode* Parent, const String& Text);
