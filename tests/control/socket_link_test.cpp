// The two steps of the control link that act on its socket, on a real
// connection of the system's own sockets: the reply path and the socket steps
// of the shutdown.
#include <gtest/gtest.h>

#include "control/control_server.h"
#include "control/message_format.h"
#include "platform/socket_layer.h"
#include "socket_pair.h"

namespace {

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
    EXPECT_EQ(readPeer(pair.peer, 6, &ended), "519000");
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
    const SocketHandle second = secondHandle(pair.ours);
    controlSocket = pair.ours;

    closeControlLink();
    bool ended = false;
    EXPECT_EQ(readPeer(pair.peer, 1, &ended), "");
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
