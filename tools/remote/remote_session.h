#pragma once
// The I/O loop: sends each command's messages, paces sweeps and waits, and
// reads exactly the replies that are due, printing each as its three digits
// on a line of its own.

#include <cstdio>
#include <string>

#include "platform/client_socket.h"
#include "tools/remote/remote_model.h"
#include "tools/remote/remote_script.h"

struct RemoteSession {
    ClientSocket socket = NoClientSocket;
    ViewerModel model;
    int replyTimeoutMs = 2000;
    FILE* out = nullptr;
    FILE* err = nullptr;
    // Reply bytes read but not yet printed (a reply is three bytes; the stream
    // may hand them over in pieces).
    std::string pending;
    // The viewer closed the connection or a send failed: nothing more can go.
    bool connectionLost = false;
};

// Runs one checked line. Returns false when it failed (connection gone, or
// a due reply did not come within the reply timeout); the reason is already
// printed on err as "line N: <text>: <why>". After a missed reply the model
// is no longer trusted.
bool runLine(RemoteSession* session, const ScriptLine& line);

// Prints a reply as its digits on a line of its own, and flushes.
void printReply(RemoteSession* session, const std::string& reply);
