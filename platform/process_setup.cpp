#include "platform/process_setup.h"

#include <cstdio>

void prepareProcess()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}
