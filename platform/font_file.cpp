// Debian's DejaVu Sans (fonts-dejavu-core, which the package recommends).
#include "platform/font_file.h"

#include <unistd.h>

std::string uiFontFile()
{
    const char* const debianFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    return access(debianFont, R_OK) == 0 ? debianFont : "";
}
