#pragma once
// What the programs' help texts say in their own system's words: the
// window toolkit's options, and whether the texts are for Windows, whose
// prompt quotes with "...", writes folders with \ and has no manual pages,
// so that a help text names only what its reader's system has.
//
// Issues:
// - Only the help texts follow it; the programs' messages name paths as the
//   system gave them.

// True in the Windows build.
bool helpForWindows();

// The paragraph on the toolkit's own options (platform/toolkit_options.h)
// that the viewer's and the panel's help texts give, line ends included.
const char* toolkitOptionsHelp();
