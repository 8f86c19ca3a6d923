#pragma once
// What the panel's idle loop needs from the window system: the id of its
// window (for whoever drives it from outside) and a wait that sleeps until
// the X connection or the viewer's socket has something, so an untouched
// panel costs nothing.

#include "platform/socket_layer.h"

// The X id of the window whose OpenGL context is current, 0 when none; on
// Windows its handle (under wine its X id, which tools outside drive).
unsigned long currentWindowId();

// Returns at once when the window system has queued events; otherwise
// waits until the X connection, `socket` or `watch` (the hub's watch) is
// readable, `connecting` (a socket whose connect is pending) is writable or in
// error, or timeoutMs have passed (negative: no limit). InvalidSocket stands
// for no socket.
void waitForEvents(SocketHandle socket, SocketHandle watch, SocketHandle connecting, int timeoutMs);
