/*
 * Switches stdout to line buffering and sets environment variables, replacing existing values.
 */
#include "platform/process_setup.h"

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
