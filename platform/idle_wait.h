#pragma once
// The viewer's sleep when nothing has changed: one wait on the window system
// and the control socket together, with no timeout, so an idle viewer costs
// no CPU at all. freeglut has no wait of its own (glutMainLoopEvent is one
// pass that never blocks), so this waits beside it on what feeds it.
//
// The viewer sets no freeglut timer, idle or joystick callback: those would
// fall due while this sleeps.
//
// Issues: on Windows any message for the thread wakes it (QS_ALLINPUT),
// posted ones included, so a wake is not always an event for the window.

#include "platform/socket_layer.h"

// Returns at once when the window system already holds input for this
// process (events Xlib has read and queued, or messages in the thread's
// queue) or when `socket` has bytes, is closed or has failed; otherwise
// sleeps until one of those comes. InvalidSocket: the window alone. Sends
// the window system whatever drawing is still buffered before it sleeps.
// True when the socket is what has something.
bool waitForWindowOrSocket(SocketHandle socket);
