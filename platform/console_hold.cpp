// On Linux a program's console is the terminal it was started from, which
// stays open after it: nothing to hold.
#include "platform/console_hold.h"

void holdConsoleForReading()
{
}
