/*
 * Runs a scripted TCP server in a background thread, so that a client under test talks to a real
 * socket. Starting it binds the port before the thread begins, so the port is known and clients
 * can already queue when the start returns. The thread records what it receives in plain fields
 * without a lock; joining it on stop is what makes them ready to read.
 */
#include "tests/remote/fake_viewer.h"

#include <chrono>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Binding to port 0 lets the system choose a free port, and getsockname then tells which one it
// chose.
int listenOnLoopback(unsigned short* port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, 10);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

void serve(FakeViewer* viewer)
{
    pollfd waiting{viewer->listener, POLLIN, 0};
    // A client that came and went before the stop is still in the accept
    // queue: look once more after stopping is asked for.
    for (;;) {
        // Waits 20 ms at a time, so a request to stop is noticed soon even if no client ever
        // connects.
        if (poll(&waiting, 1, 20) != 1) {
            if (viewer->stopping)
                return;
            continue;
        }
        int client = accept(viewer->listener, nullptr, nullptr);
        if (client < 0)
            continue;
        viewer->connections += 1;
        size_t nextReply = 0;
        char buffer[4];
        ssize_t received;
        while ((received = recv(client, buffer, sizeof buffer, 0)) > 0) {
            viewer->messages.emplace_back(buffer, static_cast<size_t>(received));
            if (buffer[0] == 'Q')
                break;
            // Once the script of replies is used up, further queries are recorded but get no
            // answer.
            if (buffer[0] != 'S' || nextReply >= viewer->replies.size())
                continue;
            const std::string& reply = viewer->replies[nextReply++];
            std::this_thread::sleep_for(std::chrono::milliseconds(viewer->replyDelayMs));
            for (size_t at = 0; at < reply.size() && viewer->replyInPieces; ++at) {
                // MSG_NOSIGNAL keeps a client that has already left from ending the test process
                // with SIGPIPE.
                send(client, reply.data() + at, 1, MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!reply.empty() && !viewer->replyInPieces)
                send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        close(client);
        return;
    }
}

}  // namespace

void startFakeViewer(FakeViewer* viewer)
{
    viewer->listener = listenOnLoopback(&viewer->port);
    viewer->thread = std::thread(serve, viewer);
}

void stopFakeViewer(FakeViewer* viewer)
{
    viewer->stopping = true;
    viewer->thread.join();
    close(viewer->listener);
}

unsigned short unusedPort()
{
    unsigned short port = 0;
    int fd = listenOnLoopback(&port);
    close(fd);
    return port;
}

std::string sentStream(const FakeViewer& viewer)
{
    std::string stream;
    for (const std::string& message : viewer.messages)
        stream += message;
    return stream;
}
