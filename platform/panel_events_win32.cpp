// The panel's idle wait on Windows: the thread's message queue (which feeds
// freeglut's window procedure) and one event that Winsock sets for the
// panel's sockets, in one MsgWaitForMultipleObjectsEx.
//
// WSAEventSelect makes a socket non-blocking and keeps it so while the
// association lasts, and the client layer sends and settles its sockets in
// blocking mode: each wait ties the sockets to the event only for the wait
// and gives each back in the mode it had.
#include "platform/panel_events.h"

#include <winsock2.h>
#include <windows.h>

namespace {

// One event for every socket of a wait, made on the first wait and kept for
// the run; which socket set it does not matter, the loop looks at all.
struct PanelWaitState {
    WSAEVENT event = WSA_INVALID_EVENT;
};
PanelWaitState panelWait;

// A socket of one wait and what wakes the panel for it.
struct Watched {
    SOCKET socket;
    long events;       // FD_ bits tied to the event
    bool connecting;   // a pending connect: ready when writable or failed
    bool wasBlocking;  // to be put back in blocking mode after the wait
};

// True when the socket has something now: bytes or a close to read, or a
// connect that has ended either way.
bool readyNow(const Watched& watched)
{
    fd_set readable;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    if (watched.connecting) {
        FD_SET(watched.socket, &writable);
        // A refused connect shows in the exception set, not the write set.
        FD_SET(watched.socket, &failed);
    } else {
        FD_SET(watched.socket, &readable);
    }
    timeval now = {0, 0};
    return select(0, &readable, &writable, &failed, &now) > 0;
}

}  // namespace

unsigned long currentWindowId()
{
    HDC context = wglGetCurrentDC();
    HWND window = context ? WindowFromDC(context) : nullptr;
    if (!window)
        return 0;
    // Under wine the window is an X window too, and whoever drives the panel
    // from outside (xdotool, the test harness) needs that one: wine's X11
    // driver keeps its id in this property. Windows has none.
    if (HANDLE x11Window = GetPropA(window, "__wine_x11_whole_window"))
        return static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(x11Window));
    // Window handles carry 32 significant bits, on 64-bit Windows too.
    return static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(window));
}

void waitForEvents(SocketHandle socket, SocketHandle watch, SocketHandle connecting, int timeoutMs)
{
    if (panelWait.event == WSA_INVALID_EVENT)
        panelWait.event = WSACreateEvent();
    Watched watched[3];
    int count = 0;
    // The client layer leaves a connected socket in blocking mode.
    for (SocketHandle readable : {socket, watch}) {
        if (readable != InvalidSocket)
            watched[count++] =
                Watched{static_cast<SOCKET>(readable), FD_READ | FD_CLOSE, false, true};
    }
    // A connect's end, success or failure, makes its socket writable; it is
    // non-blocking already while the connect is pending.
    if (connecting != InvalidSocket)
        watched[count++] =
            Watched{static_cast<SOCKET>(connecting), FD_CONNECT | FD_WRITE, true, false};

    HANDLE handles[1];
    DWORD handleCount = 0;
    bool ready = false;
    if (panelWait.event != WSA_INVALID_EVENT && count > 0) {
        // Reset, tie, then look: whatever comes after the look sets the
        // event; whatever came before it is seen by the look.
        WSAResetEvent(panelWait.event);
        for (int i = 0; i < count; i++)
            WSAEventSelect(watched[i].socket, panelWait.event, watched[i].events);
        for (int i = 0; i < count && !ready; i++)
            ready = readyNow(watched[i]);
        handles[handleCount++] = panelWait.event;
    }
    if (!ready) {
        // MWMO_INPUTAVAILABLE: messages already in the queue count too, not
        // only those that came since it was last looked at.
        const DWORD limit = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
        MsgWaitForMultipleObjectsEx(handleCount, handleCount ? handles : nullptr, limit,
                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    for (int i = 0; i < count; i++) {
        if (handleCount == 0)
            break;
        WSAEventSelect(watched[i].socket, nullptr, 0);
        if (watched[i].wasBlocking) {
            u_long blocking = 0;
            ioctlsocket(watched[i].socket, FIONBIO, &blocking);
        }
    }
}
