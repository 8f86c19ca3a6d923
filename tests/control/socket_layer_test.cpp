#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "control/control_server.h"
#include "control/message_format.h"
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

// The two steps of the control link that act on its socket, on a real
// connection: the reply path and the socket steps of the shutdown.

// Exactly the bytes it is given, in one piece, on the connected socket.
TEST(ReplySender, SendsTheReplyOnTheControlSocket)
{
    const SocketPair pair = connectedPair();
    ASSERT_NE(pair.ours, InvalidSocket);
    const SocketHandle saved = controlSocket;
    controlSocket = pair.ours;
    sendReplyOnControlSocket("519", 3);
    sendReplyOnControlSocket("0007", 3);
    controlSocket = saved;

    bool ended = false;
    EXPECT_EQ(drainPeer(pair.peer, &ended), "519000");
    EXPECT_FALSE(ended);
    socketClose(pair.ours);
    socketClose(pair.peer);
}

// The socket steps of the shutdown on a real connection. A second handle on
// the same socket keeps it open after the close, so the end of stream that the
// peer sees comes from the shutdown of the sending side alone.
TEST(ControlLinkClose, ShutsTheSendingSideDownThenClosesTheHandle)
{
    const SocketPair pair = connectedPair();
    ASSERT_NE(pair.ours, InvalidSocket);
    const int second = ::dup(pair.ours);
    controlSocket = pair.ours;

    closeControlLink();
    bool ended = false;
    EXPECT_EQ(drainPeer(pair.peer, &ended), "");
    EXPECT_TRUE(ended) << "the peer saw no end of stream";
    EXPECT_FALSE(isOpen(pair.ours)) << "the handle was not closed";
    EXPECT_EQ(controlSocket, InvalidSocket);

    // Once closed, another call has nothing to act on.
    closeControlLink();
    EXPECT_EQ(controlSocket, InvalidSocket);
    EXPECT_TRUE(isOpen(second));
    socketClose(second);
    socketClose(pair.peer);
}

}  // namespace
