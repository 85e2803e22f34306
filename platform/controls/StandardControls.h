// The control classes that a form's description can name.
#pragma once

// Makes TButton, TListBox and TTreeView known to ReadComponent; calling it
// again does nothing.
void RegisterStandardControls();
