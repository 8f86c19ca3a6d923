#pragma once
// A stand-in for the viewer on an ephemeral loopback port: it serves its
// first client only, takes at most four bytes per receive as the viewer does
// (so each recorded piece is one message as the viewer would see it), and
// answers each message that starts with 'S' with the next scripted reply;
// like the viewer it closes the connection on a message that starts with 'Q'.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

struct FakeViewer {
    unsigned short port = 0;
    // Replies handed out in order, one per 'S' message; "" stays silent.
    std::vector<std::string> replies;
    // How long the viewer takes before it answers, so that a client that
    // does not really wait misses the reply.
    int replyDelayMs = 50;
    // Each reply byte in a write of its own, a moment apart, as a stream
    // may hand them over.
    bool replyInPieces = false;

    // Filled while it runs; read them after stopFakeViewer.
    std::vector<std::string> messages;
    int connections = 0;

    int listener = -1;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

// Listens and starts serving in a thread of its own.
void startFakeViewer(FakeViewer* viewer);

// Waits for the client to leave (or, with none, stops waiting for one) and
// closes the listener.
void stopFakeViewer(FakeViewer* viewer);

// A loopback port on which nothing listens.
unsigned short unusedPort();

// Everything the client sent, in order.
std::string sentStream(const FakeViewer& viewer);
