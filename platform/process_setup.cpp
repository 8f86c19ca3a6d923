/*
 * Readies stdout and the environment through POSIX calls; makeOutputBinary has nothing to do.
 */
#include "platform/process_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

void prepareProcess()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

void setEnvironmentVariable(const char* name, const std::string& value)
{
    setenv(name, value.c_str(), 1);
}

bool hasStandardOutput()
{
    // F_GETFD fails on a closed descriptor, so an open one counts.
    return fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

void showWithoutOutput(const char* /*title*/, const std::string& text)
{
    std::fputs(text.c_str(), stdout);
}

void makeOutputBinary()
{
}
