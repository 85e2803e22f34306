// What a screen reader is told of a window that is a plain QWidget (a form,
// or a window of the program's own): a frame, or a dialog for a dialog
// window, named by its title. Qt would call it a client area, which screen
// readers read as filler.
#pragma once

// Registers the accessible window with Qt, once for the process.
void InstallWindowAccessibility();
