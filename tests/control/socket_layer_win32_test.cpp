// The Winsock socket layer: the failures the control server relies on, with
// Winsock's own error numbers (the ones the console prints on Windows).
#include <gtest/gtest.h>

#include "platform/socket_layer.h"

namespace {

constexpr long WsaWouldBlock = 10035;    // WSAEWOULDBLOCK
constexpr long WsaNotSocket = 10038;     // WSAENOTSOCK
constexpr long WsaNotConnected = 10057;  // WSAENOTCONN

class WinsockLayer : public ::testing::Test {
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

TEST(SocketLayer, StartReportsVersionTwoPointTwo)
{
    unsigned major = 0;
    unsigned minor = 0;
    EXPECT_TRUE(socketLayerStart(&major, &minor));
    EXPECT_EQ(major, 2u);
    EXPECT_EQ(minor, 2u);
    socketLayerRelease();
}

TEST_F(WinsockLayer, ReceiveReportsEveryFailureAsSocketError)
{
    unsigned char buffer[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(socketReceive(InvalidSocket, buffer, 4), SocketError);
    EXPECT_EQ(socketLastError(), WsaNotSocket);

    const SocketHandle unconnected = socketCreateTcp();
    ASSERT_NE(unconnected, InvalidSocket);
    EXPECT_EQ(socketReceive(unconnected, buffer, 4), SocketError);
    EXPECT_EQ(socketLastError(), WsaNotConnected);
    socketClose(unconnected);
    EXPECT_EQ(buffer[0], 0);
}

TEST_F(WinsockLayer, NonBlockingListenerReturnsFromAcceptAtOnce)
{
    // Winsock listens only on a bound socket; port 0 takes an ephemeral one.
    const SocketHandle listener = socketCreateTcp();
    ASSERT_NE(listener, InvalidSocket);
    ASSERT_TRUE(socketBindAny(listener, 0));
    ASSERT_TRUE(socketListen(listener, 1));
    socketSetNonBlocking(listener);
    EXPECT_EQ(socketAccept(listener), InvalidSocket);
    EXPECT_EQ(socketLastError(), WsaWouldBlock);
    socketShutdownSend(listener);
    socketClose(listener);
}

TEST_F(WinsockLayer, SendOnADeadHandleFailsQuietly)
{
    socketSend(InvalidSocket, "499", 3);
    EXPECT_EQ(socketLastError(), WsaNotSocket);
}

}  // namespace
