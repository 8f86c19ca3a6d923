#pragma once
// The TCP control server, on the protocol's DefaultPort unless the command
// line names another: one client for the whole run, polled once per loop pass
// for at most one four-byte message.
#include <cstdint>

#include "platform/socket_layer.h"
#include "protocol/protocol.h"

constexpr int ListenBacklog = 10;

// The listening socket until the client connects, the client socket after.
extern SocketHandle controlSocket;

// Listens on `port` at the local IPv4 address `address` (host byte order;
// 0 is every address), then blocks until the one client has
// connected; on a failure prints its message and ends the program through
// quitOnFailure.
void startControlServer(unsigned short port, std::uint32_t address);

// What one poll found.
enum ControlPoll {
    // Nothing waiting, or a failed receive (the two look alike).
    ControlPollNothing,
    // A message, handled.
    ControlPollMessage,
    // The client has closed its side: this and every later poll read 0 bytes.
    ControlPollEnded,
};

// One non-blocking receive of at most four bytes, handled by
// handleControlMessage. Never blocks; does not return after a quit message.
ControlPoll pollControlLink();

// Hands one received message (a 5-byte buffer, NUL where nothing arrived)
// by its first byte to the status query, the shutdown routine or the command
// interpreter. The poll and the fuzzer share it.
void handleControlMessage(const unsigned char* buffer);

// The socket steps of shutdown: shut down the sending side, close, release
// the socket layer. Results are ignored.
void closeControlLink();
