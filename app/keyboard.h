#pragma once
// The keyboard callback: Escape (27) quits, every other key is ignored.
constexpr unsigned char QuitKey = 27;
void keyPressed(unsigned char key, int x, int y);
