#include "platform/process_setup.h"

#include <cstdio>
#include <cstdlib>

void prepareProcess()
{
    // The C runtime here has no line buffering (it takes _IOLBF as full
    // buffering), so the console goes unbuffered.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // A DISPLAY inherited from an X session (under wine) would make the
    // toolkit ask Windows for a display of that name and warn on stderr when
    // there is none; Windows programs have no use for it.
    _putenv("DISPLAY=");
}

void setEnvironmentVariable(const char* name, const std::string& value)
{
    _putenv_s(name, value.c_str());
}
