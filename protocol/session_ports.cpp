#include "protocol/session_ports.h"

int sessionWatchPortFor(int port)
{
    // A launched session's hub and a hand-started one's share the watch port.
    if (port == SessionPort || port == HubPort) {
        return SessionWatchPort;
    }
    return port >= HighestPort ? 0 : port + 1;
}
