// The idle wait on Windows: the thread's message queue (which feeds
// freeglut's window procedure) and an event that Winsock sets for the
// control socket, in one MsgWaitForMultipleObjectsEx.
#include "platform/idle_wait.h"

#include <winsock2.h>
#include <windows.h>

namespace {

// The event tied to the socket by WSAEventSelect, made on the first wait and
// kept for the run: the viewer watches one socket for its whole life.
struct IdleWaitState {
    SocketHandle socket = InvalidSocket;
    WSAEVENT event = WSA_INVALID_EVENT;
};
IdleWaitState idleWait;

bool watchSocket(SocketHandle socket)
{
    if (idleWait.socket == socket && idleWait.event != WSA_INVALID_EVENT) {
        return true;
    }
    if (idleWait.event == WSA_INVALID_EVENT) {
        idleWait.event = WSACreateEvent();
        if (idleWait.event == WSA_INVALID_EVENT) {
            return false;
        }
    }
    // The socket is non-blocking already; WSAEventSelect keeps it so.
    if (WSAEventSelect(static_cast<SOCKET>(socket), idleWait.event, FD_READ | FD_CLOSE) != 0) {
        return false;
    }
    idleWait.socket = socket;
    return true;
}

}  // namespace

bool waitForWindowOrSocket(SocketHandle socket)
{
    HANDLE handles[1];
    DWORD count = 0;
    if (socket != InvalidSocket && watchSocket(socket)) {
        // Reset first, then look: bytes that arrive after the look set the
        // event again, since every receive re-arms FD_READ; bytes already
        // here are taken without waiting.
        WSANETWORKEVENTS happened = {};
        WSAEnumNetworkEvents(static_cast<SOCKET>(socket), idleWait.event, &happened);
        if (happened.lNetworkEvents & FD_CLOSE) {
            return true;
        }
        u_long waitingBytes = 0;
        if (ioctlsocket(static_cast<SOCKET>(socket), FIONREAD, &waitingBytes) == 0 &&
            waitingBytes > 0) {
            return true;
        }
        handles[count++] = idleWait.event;
    }
    // MWMO_INPUTAVAILABLE: messages already in the queue count too, not only
    // those that came since it was last looked at.
    const DWORD woke =
        MsgWaitForMultipleObjectsEx(count, handles, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return count > 0 && woke == WAIT_OBJECT_0;
}
