#pragma once
// session_ports.h: where a shared session's pieces listen, and how a client
// finds the watch of the session it joins. Beside protocol.h, which has the
// viewer's own port; nothing here depends on anything but the standard
// library.
//
// A launched session (scripts/run, plasticarium-panel --launch, the desktop
// entry, the Windows Start menu) puts the hub on the viewer's well-known
// port, so every client, whatever it knows, joins it there:
//
//   SessionPort          the hub's client port in a launched session (55555,
//                        the viewer's DefaultPort)
//   SessionViewerAddress the viewer behind it listens on the loopback only,
//   SessionViewerPort    on this private port
//   SessionWatchPort     the session's watch (55557)
//
// A hub started by hand keeps its own defaults: the viewer on DefaultPort,
// its clients on HubPort (55556), its watch on SessionWatchPort.
//
//   sessionWatchPortFor(port)
//                        the watch a client of `port` looks for: the session's
//                        watch for DefaultPort and HubPort, the next port for
//                        any other, 0 (none to look for) for HighestPort
//   HighestPort          the highest TCP port (65535)
//
// Issues:
//   - A client of DefaultPort finds a watch there only in a launched session;
//     beside a viewer started alone nothing listens on SessionWatchPort and
//     the client takes the viewer as its own (as it always has).
//   - SessionViewerPort is fixed, so two launched sessions cannot run in one
//     network namespace; the second joins the first instead.

#include "protocol/protocol.h"

constexpr int HighestPort = 65535;

// The port every document and program written for the viewer knows.
constexpr int SessionPort = DefaultPort;
// Not a port any documented command names, nor one the watch rule leads to
// from one: a client that reached the viewer here by mistake would be its
// second client and wait for ever.
constexpr int SessionViewerPort = 55554;
constexpr const char* SessionViewerAddress = "127.0.0.1";
constexpr int HubPort = 55556;
constexpr int SessionWatchPort = 55557;

int sessionWatchPortFor(int port);
