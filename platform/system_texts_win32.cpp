#include "platform/system_texts.h"

bool helpForWindows()
{
    return true;
}

const char* toolkitOptionsHelp()
{
    // The toolkit takes its X options here too, and does nothing with them.
    return "The toolkit's options: -geometry WxH+X+Y, -iconic (start minimized) and\n"
           "-gldebug (report OpenGL's errors).\n";
}
