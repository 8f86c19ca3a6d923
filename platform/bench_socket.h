#pragma once
// The benchmark's end of the control link: a loopback TCP client that sends
// whole bursts and takes replies with a timeout, acknowledging every segment
// at once so that the viewer's small replies are never held back by a
// delayed acknowledgement. The socket headers stay behind this interface.

using BenchSocket = int;
constexpr BenchSocket NoBenchSocket = -1;

// What benchReceive returns besides a byte count (> 0) or 0 for a peer that
// closed its side.
constexpr int BenchReceiveTimedOut = -1;
constexpr int BenchReceiveFailed = -2;

// One connection attempt to 127.0.0.1:port; NoBenchSocket when refused.
BenchSocket benchConnect(unsigned short port);

// Writes all length bytes (one write for a burst that fits the socket buffer);
// false when the connection is gone. A vanished peer raises no signal.
bool benchSendAll(BenchSocket socket, const char* bytes, int length);

// Waits up to timeoutMs for bytes and takes up to maxLength of them.
int benchReceive(BenchSocket socket, char* buffer, int maxLength, int timeoutMs);

void benchClose(BenchSocket socket);

// True when a TCP listener could bind port on every local IPv4 address now,
// with the same address-reuse setting the viewer uses.
bool benchPortIsFree(unsigned short port);
