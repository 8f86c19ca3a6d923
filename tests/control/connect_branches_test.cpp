// A connect that meets itself, on both ways a connect can end: at once, as
// the system's connect call itself says, or later, when the wait for it
// says so. On loopback the system always says later, so this program has
// a connect of its own in front of the system's (the program's definition
// comes before the C library's): it binds the socket to the very address
// it connects to, which makes the connect meet itself, and for "at once"
// it connects blocking. Everything else is the real connect steps.
#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/client_socket.h"
#include "platform/socket_layer.h"
#include "socket_pair.h"

namespace {

// What the next connect call does, and what it then said.
struct Steering {
    bool meetItself = false;
    bool atOnce = false;
    std::vector<int> said;  // 0, or the errno of each steered call
};
Steering steering;

long systemConnect(int socket, const sockaddr* address, socklen_t length)
{
    return syscall(SYS_connect, socket, address, length);
}

}  // namespace

extern "C" int connect(int socket, const sockaddr* address, socklen_t length)
{
    if (!steering.meetItself) {
        return static_cast<int>(systemConnect(socket, address, length));
    }
    steering.meetItself = false;
    if (bind(socket, address, length) != 0) {
        return -1;
    }
    const int flags = fcntl(socket, F_GETFL, 0);
    if (steering.atOnce) {
        fcntl(socket, F_SETFL, flags & ~O_NONBLOCK);
    }
    const int done = static_cast<int>(systemConnect(socket, address, length));
    const int error = errno;
    fcntl(socket, F_SETFL, flags);
    steering.said.push_back(done == 0 ? 0 : error);
    errno = error;
    return done;
}

namespace {

struct Branch {
    const char* name;
    bool atOnce;
    int said;  // what the system's connect then says
};
const Branch Branches[] = {{"at once", true, 0}, {"later", false, EINPROGRESS}};

class ConnectMeetingItself : public ::testing::Test {
protected:
    void SetUp() override
    {
        const SocketPair pair = connectedPair();
        ASSERT_NE(pair.peer, InvalidSocket);
        socketClose(pair.ours);
        socketClose(pair.peer);
        steering = Steering();
    }
};

TEST_F(ConnectMeetingItself, IsRefusedAndTheNextAddressIsTried)
{
    for (const Branch& branch : Branches) {
        SCOPED_TRACE(branch.name);
        const SocketHandle listener = listening(1);
        ConnectAttempt attempt;
        attempt.addresses = {loopback(closedPort()), loopback(socketLocalPort(listener))};
        steering = Steering();
        steering.meetItself = true;
        steering.atOnce = branch.atOnce;
        SocketHandle connected = InvalidSocket;
        ASSERT_EQ(connectToTheEnd(&attempt, &connected), SocketDone) << attempt.why;
        EXPECT_EQ(steering.said, std::vector<int>{branch.said});
        // Checked before the accept below, which would wait for ever.
        ASSERT_EQ(attempt.current, 1u) << "the socket that met itself was taken";

        // What it sends reaches the listener, not itself.
        expectSendReachesListener(connected, listener);
    }
}

TEST_F(ConnectMeetingItself, AloneItFailsAsNothingListening)
{
    for (const Branch& branch : Branches) {
        SCOPED_TRACE(branch.name);
        ConnectAttempt attempt;
        attempt.addresses = {loopback(closedPort())};
        steering = Steering();
        steering.meetItself = true;
        steering.atOnce = branch.atOnce;
        SocketHandle connected = InvalidSocket;
        EXPECT_EQ(connectToTheEnd(&attempt, &connected), SocketFailed);
        EXPECT_EQ(steering.said, std::vector<int>{branch.said});
        EXPECT_EQ(connected, InvalidSocket);
        EXPECT_EQ(attempt.socket, InvalidSocket) << "the socket that met itself is kept";
        EXPECT_EQ(attempt.why, socketErrorText(Expected.refused));
    }
}

}  // namespace
