// The client's connect in steps: it never waits unless asked to, walks a
// host's addresses in order, and says what the last one met.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/client_socket.h"
#include "platform/socket_layer.h"
#include "socket_pair.h"

namespace {

// A listener whose queue a first client (*filler) fills, and which is never
// accepted from, lets the system drop every further handshake unanswered:
// a host behind a firewall that drops packets, on loopback.
SocketHandle fullListener(SocketHandle* filler)
{
    const SocketHandle full = listening(0);
    ConnectAttempt filling;
    filling.addresses = {loopback(socketLocalPort(full))};
    *filler = InvalidSocket;
    EXPECT_EQ(connectToTheEnd(&filling, filler), SocketDone) << filling.why;
    return full;
}

class ClientConnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pair's helper holds the socket layer started for the test.
        const SocketPair pair = connectedPair();
        ASSERT_NE(pair.peer, InvalidSocket);
        socketClose(pair.ours);
        socketClose(pair.peer);
    }
};

TEST_F(ClientConnect, AnAddressThatRefusesGivesWayToTheNext)
{
    const SocketHandle listener = listening(1);
    ConnectAttempt attempt;
    attempt.addresses = {loopback(closedPort()), loopback(socketLocalPort(listener))};
    SocketHandle connected = InvalidSocket;
    ASSERT_EQ(connectToTheEnd(&attempt, &connected), SocketDone) << attempt.why;
    ASSERT_EQ(attempt.current, 1u);
    EXPECT_EQ(attempt.socket, InvalidSocket) << "the attempt kept the connected socket";

    // The socket is the caller's, connected and blocking.
    expectSendReachesListener(connected, listener);
}

TEST_F(ClientConnect, WhenEveryAddressRefusesTheLastOnesReasonIsGiven)
{
    ConnectAttempt attempt;
    attempt.addresses = {loopback(closedPort()), loopback(closedPort())};
    SocketHandle connected = InvalidSocket;
    EXPECT_EQ(connectToTheEnd(&attempt, &connected), SocketFailed);
    EXPECT_EQ(connected, InvalidSocket);
    EXPECT_EQ(attempt.current, 2u);
    EXPECT_EQ(attempt.why, socketErrorText(Expected.refused));
    // Finished once failed, it stays failed until the next start.
    EXPECT_EQ(clientConnectFinish(&attempt, 0, &connected), SocketFailed);
}

TEST_F(ClientConnect, AConnectNobodyAnswersStaysPendingUntilSkipped)
{
    SocketHandle filler = InvalidSocket;
    const SocketHandle full = fullListener(&filler);
    ASSERT_NE(filler, InvalidSocket);

    const SocketHandle listener = listening(1);
    ConnectAttempt attempt;
    attempt.addresses = {loopback(socketLocalPort(full)), loopback(socketLocalPort(listener))};
    SocketHandle connected = InvalidSocket;
    ASSERT_EQ(clientConnectStart(&attempt, &connected), SocketPending);
    ASSERT_NE(attempt.socket, InvalidSocket);
    EXPECT_EQ(clientConnectFinish(&attempt, 0, &connected), SocketPending);
    EXPECT_EQ(clientConnectFinish(&attempt, 200, &connected), SocketPending);
    EXPECT_EQ(attempt.current, 0u);
    EXPECT_EQ(connected, InvalidSocket);

    SocketResult step = clientConnectSkip(&attempt, &connected);
    while (step == SocketPending) {
        step = clientConnectFinish(&attempt, 5000, &connected);
    }
    EXPECT_EQ(step, SocketDone) << attempt.why;
    EXPECT_EQ(attempt.current, 1u);

    socketCloseOrderly(connected);
    socketCloseOrderly(filler);
    socketClose(listener);
    socketClose(full);
}

TEST_F(ClientConnect, ACancelledConnectLeavesNoSocketAndCanStartAgain)
{
    SocketHandle filler = InvalidSocket;
    const SocketHandle full = fullListener(&filler);
    ASSERT_NE(filler, InvalidSocket);

    ConnectAttempt attempt;
    attempt.addresses = {loopback(socketLocalPort(full))};
    SocketHandle connected = InvalidSocket;
    ASSERT_EQ(clientConnectStart(&attempt, &connected), SocketPending);
    const SocketHandle pending = attempt.socket;
    clientConnectCancel(&attempt);
    EXPECT_EQ(attempt.socket, InvalidSocket);
    EXPECT_FALSE(isOpen(pending));
    EXPECT_EQ(clientConnectFinish(&attempt, 0, &connected), SocketFailed);

    // The addresses stay: once the queue has room the same attempt connects.
    const SocketHandle accepted = socketAccept(full);
    socketCloseOrderly(filler);
    EXPECT_EQ(connectToTheEnd(&attempt, &connected), SocketDone) << attempt.why;
    socketCloseOrderly(connected);
    socketClose(accepted);
    socketClose(full);
}

}  // namespace
