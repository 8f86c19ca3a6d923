#pragma once
// Whether the other end of a TCP connection on this machine has read every
// byte sent to it: what a client of the viewer falls back on where no query
// can show that the viewer has taken its messages (the twist mode answers
// none). The kernel keeps the count of what each end has not read yet.
//
// Linux: our own unsent bytes (SIOCOUTQ), then the peer's socket found in
// /proc/net/tcp or /proc/net/tcp6 by its two addresses, and its count of
// bytes received and not read (rx_queue). The peer must be in this network
// namespace: on this machine, connected over loopback or a local address.
//
// Issues: Windows gives no other process's receive queue; there, and for a
// peer on another machine, the answer is PeerUnknown.

#include <string>

#include "platform/socket_layer.h"

enum PeerReading {
    PeerReadAll,       // nothing of ours is in flight or waits unread
    PeerStillReading,  // some of it is still on its way or unread
    PeerUnknown,       // this system, or this connection, cannot tell; *why says which
};

PeerReading peerReading(SocketHandle socket, std::string* why);
