#include "control/control_server.h"

#include <cstdio>
#include <cstdlib>

#include "app/shutdown.h"
#include "control/command_handling.h"
#include "control/message_format.h"
#include "control/status_queries.h"
#include "platform/error_hints.h"

SocketHandle controlSocket = InvalidSocket;

constexpr unsigned RequiredSocketVersion = 2;

// Every console message is flushed at once: a launcher reading our output
// through a pipe must see it while the program blocks in accept.
static void announce(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// The fixed line with the error number, then what it means and what to do
// on a line of its own.
static void failWithError(const char* format, unsigned short port)
{
    const long error = socketLastError();
    std::printf(format, error);
    HintPlace place;
    place.step = StepListen;
    place.port = port;
    place.portOption = "--port";
    place.holder = "a viewer";
    const std::string hint = socketErrorHint(error, place);
    if (!hint.empty()) {
        std::printf("%s\n", hint.c_str());
    }
    std::fflush(stdout);
    quitOnFailure();
}

void startControlServer(unsigned short port, std::uint32_t address)
{
    unsigned major = 0;
    unsigned minor = 0;
    if (!socketLayerStart(&major, &minor)) {
        announce("The Winsock dll not found!\n");
        quitOnFailure();
    }
    if (major != RequiredSocketVersion || minor != major) {
        std::printf("The dll do not support the Winsock version %u.%u!\n", major, minor);
        std::fflush(stdout);
        quitOnFailure();
    }

    controlSocket = socketCreateTcp();
    if (controlSocket == InvalidSocket) {
        failWithError("Error at socket(): %ld\n", port);
    }
    if (!socketBindIPv4(controlSocket, address, port)) {
        failWithError("Bind failed: %ld.\n", port);
    }
    if (!socketListen(controlSocket, ListenBacklog)) {
        failWithError("Error listening on socket %ld.\n", port);
    }

    announce("Waiting for a client to connect...\n");
    const SocketHandle client = socketAccept(controlSocket);
    if (client == InvalidSocket) {
        failWithError("Error at accept(): %ld\n", port);
    }
    announce("Client Connected!\n");

    // The listening socket stays open, unserved, until the process ends.
    controlSocket = client;
    socketSetNonBlocking(controlSocket);
}

ControlPoll pollControlLink()
{
    // One byte more than a message, so the buffer always ends in a NUL and
    // every byte the receive did not fill is 0.
    unsigned char buffer[MessageLength + 1] = {0, 0, 0, 0, 0};
    int count = 0;
    const SocketResult received = socketReceive(controlSocket, buffer, MessageLength, &count);
    // Nothing waiting and every real error end the poll alike.
    if (received == SocketPending || received == SocketFailed) {
        return ControlPollNothing;
    }
    // A closed link's all-zero buffer is handled as ever: the interpreter
    // ignores it.
    handleControlMessage(buffer);
    return received == SocketPeerClosed ? ControlPollEnded : ControlPollMessage;
}

void handleControlMessage(const unsigned char* buffer)
{
    if (buffer[0] == StatusQueryByte) {
        answerStatusQuery(buffer);
        return;
    }
    if (buffer[0] == QuitByte) {
        quitProgram();
    }
    int* digits = decodeDigits(MessageLength, buffer);
    const CommandMessage message = {digits[0], digits[1], digits[2], digits[3]};
    std::free(digits);
    applyCommand(message);
}

void closeControlLink()
{
    if (controlSocket != InvalidSocket) {
        socketShutdownSend(controlSocket);
        socketClose(controlSocket);
        controlSocket = InvalidSocket;
    }
    socketLayerRelease();
}
