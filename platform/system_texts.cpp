/*
 * Gives the help texts their wording for builds that run on X.
 */
#include "platform/system_texts.h"

bool helpForWindows()
{
    return false;
}

const char* toolkitOptionsHelp()
{
    return "The toolkit's options work as in other X programs: -display NAME,\n"
           "-geometry WxH+X+Y, -iconic, -direct, -indirect, -gldebug, -sync.\n";
}
