#pragma once
// The logs of a program that has no console to write to, and of the
// programs it starts: NAME.log each, in one folder of the user's
// (%LOCALAPPDATA%\plasticarium\logs on Windows; on Linux
// $XDG_STATE_HOME/plasticarium/logs, else ~/.local/state/plasticarium/logs).
//
// - A log is appended to, a line at a time, each run's lines under a line
//   "---- NAME YYYY-MM-DD HH:MM:SS"; one that has grown past
//   LogKeepBytes when it is opened moves to NAME.old.log first, so the folder
//   stays small and the last run reads whole.
// - Only a program without a standard output of its own writes to its log
//   (on Windows: one of the GUI subsystem started from Explorer, a shortcut
//   or the Start menu); one started from a prompt keeps writing there.
//
// Issues:
// - Two programs writing one log at once would mix their lines; each program
//   has a log of its own, and a second panel of a session does not start.

#include <cstdio>
#include <string>

constexpr unsigned long long LogKeepBytes = 1024 * 1024;

// The log folder, "" when the system names no folder for it.
std::string logFolder();

// The path of NAME.log, ready to be appended to: the folder made, an
// overlong log moved aside, the run's first line written. "" with the
// reason in *why when it cannot be.
std::string prepareLog(const char* name, std::string* why);

// NAME.log opened for appending, unbuffered, for a program to write its
// messages to in place of a standard output it does not have (a Windows C
// runtime cannot point a missing stdout at a file); its path in *path.
// Null with the reason in *why when it cannot be opened.
std::FILE* openLog(const char* name, std::string* path, std::string* why);
