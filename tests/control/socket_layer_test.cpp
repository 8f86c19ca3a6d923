#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/socket_layer.h"
#include "socket_pair.h"

namespace {

TEST(SocketLayer, StartReportsVersionTwoPointTwo)
{
    unsigned major = 0;
    unsigned minor = 0;
    EXPECT_TRUE(socketLayerStart(&major, &minor));
    EXPECT_EQ(major, 2u);
    EXPECT_EQ(minor, 2u);
}

TEST(SocketLayer, ReceiveReportsEveryFailureAsSocketError)
{
    unsigned char buffer[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(socketReceive(InvalidSocket, buffer, 4), SocketError);
    EXPECT_EQ(socketLastError(), EBADF);

    const SocketHandle unconnected = socketCreateTcp();
    ASSERT_NE(unconnected, InvalidSocket);
    EXPECT_EQ(socketReceive(unconnected, buffer, 4), SocketError);
    EXPECT_EQ(socketLastError(), ENOTCONN);
    socketClose(unconnected);
    EXPECT_EQ(buffer[0], 0);
}

TEST(SocketLayer, NonBlockingListenerReturnsFromAcceptAtOnce)
{
    // Listening without a bind takes an ephemeral port, so no fixed port is used.
    const SocketHandle listener = socketCreateTcp();
    ASSERT_NE(listener, InvalidSocket);
    ASSERT_TRUE(socketListen(listener, 1));
    socketSetNonBlocking(listener);
    EXPECT_EQ(socketAccept(listener), InvalidSocket);
    const long error = socketLastError();
    EXPECT_TRUE(error == EAGAIN || error == EWOULDBLOCK) << error;
    socketShutdownSend(listener);
    socketClose(listener);
}

// A client that has gone makes the reply's send fail with EPIPE; with the
// signal's default action that would end the process. The child exits 0 only
// when the send returned with that error.
TEST(SocketLayerDeathTest, SendToAPeerThatHasClosedRaisesNoSignal)
{
    EXPECT_EXIT(
        {
            std::signal(SIGPIPE, SIG_DFL);
            const SocketPair pair = connectedPair();
            socketClose(pair.peer);
            socketSend(pair.ours, "499", 3);
            std::_Exit(pair.ours != InvalidSocket && socketLastError() == EPIPE ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
