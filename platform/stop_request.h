#pragma once
// A request to stop from outside (Ctrl-C, a terminal closed, the system's
// shutdown, kill's TERM): noted, so that a program in its wait ends the way
// it ends on its own, its files written whole. POSIX: SIGINT, SIGTERM and
// SIGHUP, whose handler sets a flag and writes a byte to a pipe that the
// program's wait watches, so that the wait returns at once. Windows: the
// console's control events.
//
// Issues: on Windows the console's handler runs in a thread of its own and
// cannot end another thread's wait; a program that must notice it waits
// with stopPollMs at most there. The system still ends a process a few
// seconds after a console is closed or the user logs off.

// Takes over the requests to stop; until then they end the process.
void watchStopRequests();

// A request to stop has come.
bool stopRequested();

// A descriptor that becomes readable when a request comes, for a wait on
// sockets to watch beside them (POSIX); -1 where there is none (Windows).
int stopRequestDescriptor();

// The longest a wait may last for stopRequested to be seen in time: -1 (no
// bound) where stopRequestDescriptor ends the wait itself.
int stopPollMs();
