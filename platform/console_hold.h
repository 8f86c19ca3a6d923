#pragma once
// A program's last words where a person can read them. Started from
// Explorer, a console program owns its console window alone, and the window
// closes the moment the program ends, its error message unread. After a
// fatal message the program calls this before it exits: on Windows, when
// no other process shares the console (a shell, a launcher) and the console
// has a window on the screen, it asks for Enter and waits for it. Started from a console,
// or on Linux, it returns at once. The exit status is the caller's, as
// before: a Ctrl+C during the wait ends the wait, not the program.
void holdConsoleForReading();
