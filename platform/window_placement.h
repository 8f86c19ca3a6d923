#pragma once
// Asks the window system to put the top-level window with exactly this title
// at the screen's top-left corner, keeping its size, and above other
// windows. Nothing is reported; without a window manager only the move
// happens, and with no such window nothing does.
void makeWindowTopmost(const char* title);
