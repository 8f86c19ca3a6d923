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

// Whether this process has a standard output to write to (a console, a
// pipe or a file). A Windows program of the GUI subsystem started from
// Explorer, a shortcut or the Start menu has none; on Linux there always is
// one.
bool hasStandardOutput();

// Shows `text` (a program's help or its complaint about the command line)
// for a program without a standard output: in the console of the prompt it
// was started from (the prompt does not wait for a GUI program, so it shows
// after the prompt's next line), else in a message box titled `title` on
// Windows. Linux always has a standard output: there it goes to stdout.
void showWithoutOutput(const char* title, const std::string& text);

// Makes standard output carry bytes as they are, for a program that writes
// a file there (a PNG): Windows would otherwise turn each LF into CR LF.
void makeOutputBinary();
