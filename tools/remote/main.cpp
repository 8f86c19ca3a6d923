// plasticarium-remote: the companion client of the Plasticarium viewer.

#include <cstdio>

#include <unistd.h>

#include "tools/remote/remote_run.h"

int main(int argc, char** argv)
{
    return runRemote(argc, argv, stdin, isatty(fileno(stdin)) != 0, stdout, stderr);
}
