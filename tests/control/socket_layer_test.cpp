// The socket layer: the failures the control server relies on, with each
// system's own error numbers (the ones its console prints), and the outcomes
// of a receive on a real connection.
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/socket_layer.h"
#include "platform/socket_names.h"
#include "socket_pair.h"

#ifndef _WIN32
#include <poll.h>
#endif

namespace {

class SocketLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsigned major = 0;
        unsigned minor = 0;
        ASSERT_TRUE(socketLayerStart(&major, &minor));
    }
    void TearDown() override
    {
        socketLayerRelease();
    }
};

TEST(SocketLayerStart, ReportsVersionTwoPointTwo)
{
    unsigned major = 0;
    unsigned minor = 0;
    EXPECT_TRUE(socketLayerStart(&major, &minor));
    EXPECT_EQ(major, 2u);
    EXPECT_EQ(minor, 2u);
    socketLayerRelease();
}

// Each case makes one call fail and gives the last error right after it, or
// 0 when the call did not fail as it should.
long receiveOnADeadHandle()
{
    unsigned char buffer[5] = {0, 0, 0, 0, 0};
    int count = -1;
    const SocketResult got = socketReceive(InvalidSocket, buffer, 4, &count);
    const long error = socketLastError();
    return got == SocketFailed && count == 0 && buffer[0] == 0 ? error : 0;
}

long receiveOnAnUnconnectedSocket()
{
    const SocketHandle unconnected = socketCreateTcp();
    unsigned char buffer[5] = {0, 0, 0, 0, 0};
    int count = -1;
    const SocketResult got = socketReceive(unconnected, buffer, 4, &count);
    const long error = socketLastError();
    socketClose(unconnected);
    return got == SocketFailed && count == 0 ? error : 0;
}

long sendOnADeadHandle()
{
    socketSend(InvalidSocket, "499", 3);
    return socketLastError();
}

long acceptWithNoClientOnANonBlockingListener()
{
    // Winsock listens only on a bound socket; port 0 takes an ephemeral one.
    const SocketHandle listener = socketCreateTcp();
    if (!socketBindAny(listener, 0) || !socketListen(listener, 1)) {
        socketClose(listener);
        return 0;
    }
    socketSetNonBlocking(listener);
    const SocketHandle accepted = socketAccept(listener);
    const long error = socketLastError();
    socketClose(listener);
    return accepted == InvalidSocket ? error : 0;
}

long receiveWithNothingWaiting()
{
    const SocketPair pair = connectedPair();
    socketSetNonBlocking(pair.ours);
    unsigned char buffer[5] = {0, 0, 0, 0, 0};
    int count = -1;
    const SocketResult got = socketReceive(pair.ours, buffer, 4, &count);
    const long error = socketLastError();
    socketClose(pair.ours);
    socketClose(pair.peer);
    return got == SocketPending && count == 0 ? error : 0;
}

long bindAPortALiveListenerHolds()
{
    const SocketHandle holder = plainListener();
    const SocketHandle second = socketCreateTcp();
    long error = 0;
    if (holder != InvalidSocket && !socketBindAny(second, socketLocalPort(holder))) {
        error = socketLastError();
    }
    socketClose(second);
    socketClose(holder);
    return error;
}

TEST_F(SocketLayer, EachFailureGivesTheSystemsOwnErrorNumber)
{
    const struct {
        const char* what;
        long (*provoke)();
        long expected;
    } cases[] = {
        {"receive on a dead handle", receiveOnADeadHandle, Expected.deadHandle},
        {"receive on an unconnected socket", receiveOnAnUnconnectedSocket, Expected.notConnected},
        {"send on a dead handle", sendOnADeadHandle, Expected.deadHandle},
        {"accept with no client, non-blocking", acceptWithNoClientOnANonBlockingListener,
         Expected.wouldBlock},
        {"receive with nothing waiting", receiveWithNothingWaiting, Expected.wouldBlock},
        {"bind a port a live listener holds", bindAPortALiveListenerHolds, Expected.addressInUse},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.provoke(), row.expected) << row.what;
    }
}

TEST_F(SocketLayer, EachEndIsNamedByItsAddressAndPort)
{
    const SocketPair pair = connectedPair();
    ASSERT_NE(pair.ours, InvalidSocket);
    // The accepted end's own port is the listener's; the peer's is its own.
    const std::string ours = "127.0.0.1:" + std::to_string(socketLocalPort(pair.ours));
    const std::string peer = "127.0.0.1:" + std::to_string(socketLocalPort(pair.peer));
    EXPECT_EQ(socketLocalName(pair.ours), ours);
    EXPECT_EQ(socketPeerName(pair.peer), ours);
    EXPECT_EQ(socketPeerName(pair.ours), peer);
    EXPECT_NE(ours, peer);
    socketClose(pair.ours);
    socketClose(pair.peer);
    EXPECT_EQ(socketLocalName(InvalidSocket), "?");
    EXPECT_EQ(socketPeerName(InvalidSocket), "?");
}

TEST_F(SocketLayer, AReceiveTakesAtMostItsLengthAndSeesThePeerClose)
{
    const SocketPair pair = connectedPair();
    ASSERT_NE(pair.ours, InvalidSocket);
    ASSERT_TRUE(clientSendAll(pair.peer, "S052Q", 5));
    unsigned char buffer[5] = {0, 0, 0, 0, 0};
    int count = 0;
    EXPECT_EQ(socketReceive(pair.ours, buffer, 4, &count), SocketDone);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), "S052");
    socketCloseOrderly(pair.peer);
    // The fifth byte came before the end of stream.
    EXPECT_EQ(socketReceive(pair.ours, buffer, 4, &count), SocketDone);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(buffer[0], 'Q');
    EXPECT_EQ(socketReceive(pair.ours, buffer, 4, &count), SocketPeerClosed);
    EXPECT_EQ(count, 0);
    socketClose(pair.ours);
}

#ifndef _WIN32
// Exits 0 only when a send to a peer that has gone returned EPIPE instead of
// raising SIGPIPE with its default action, which would end the process.
void sendToAPeerThatHasGone()
{
    std::signal(SIGPIPE, SIG_DFL);
    const SocketPair pair = connectedPair();
    socketClose(pair.peer);
    // The first send meets the closed peer, which resets the connection;
    // once that reset is in, the next send gets EPIPE.
    socketSend(pair.ours, "499", 3);
    pollfd reset = {};
    reset.fd = pair.ours;
    reset.events = POLLERR;
    ::poll(&reset, 1, 5000);
    socketSend(pair.ours, "499", 3);
    std::_Exit(pair.ours != InvalidSocket && socketLastError() == EPIPE ? 0 : 1);
}

TEST(SocketLayerDeathTest, SendToAPeerThatHasClosedRaisesNoSignal)
{
    EXPECT_EXIT(sendToAPeerThatHasGone(), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
