#pragma once
// A file's path in a folder, written with the system's own separator, so
// that a path shown or logged reads as the system writes it (C:\Users\...
// on Windows, never C:\Users\.../name).

#include <string>

// folder + separator + name; a separator already at the folder's end is
// not doubled, and an empty folder gives the name alone.
std::string joinPath(const std::string& folder, const std::string& name);
