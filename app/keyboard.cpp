// Only Escape means anything; special keys have no callback at all.
#include "app/keyboard.h"

#include "app/shutdown.h"

void keyPressed(unsigned char key, int /*x*/, int /*y*/)
{
    if (key == QuitKey) {
        quitProgram();
    }
}
