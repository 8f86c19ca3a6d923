#pragma once
// Readies the process before the window toolkit starts: every console
// message must reach a launcher that reads it through a pipe as soon as it is
// printed, and the toolkit must find only what concerns this system in the
// environment.

#include <string>

void prepareProcess();

// Sets a variable of this process's environment, which the programs it
// starts inherit (setenv; _putenv_s on Windows).
void setEnvironmentVariable(const char* name, const std::string& value);
