// plasticarium-remote: the companion client of the Plasticarium viewer.

#include <cstdio>

#include <unistd.h>

#include "platform/console_hold.h"
#include "tools/remote/remote_run.h"

int main(int argc, char** argv)
{
    int status = runRemote(argc, argv, stdin, isatty(fileno(stdin)) != 0, stdout, stderr);
    // Every status but 0 comes after a message that says why.
    if (status != 0)
        holdConsoleForReading();
    return status;
}
