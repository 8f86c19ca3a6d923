// The client end of a TCP stream on Winsock 2.2: the same behaviour as the
// POSIX client, with select for the waits and Winsock's own error texts.
#include "platform/client_socket.h"

#include <type_traits>

#include "platform/client_socket_system.h"

static_assert(std::is_same<ClientSocket, SOCKET>::value, "ClientSocket must be Winsock's SOCKET");
static_assert(NoClientSocket == INVALID_SOCKET, "NoClientSocket must be INVALID_SOCKET");

namespace {

// The system's text for a Winsock error, with its number, which is what a
// Windows user looks up.
std::string errorText(int code)
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length > 0 && text != nullptr ? std::string(text, length) : "";
    if (text != nullptr)
        LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                               result.back() == ' ' || result.back() == '.'))
        result.pop_back();
    if (result.empty())
        result = "Winsock error";
    return result + " (" + std::to_string(code) + ")";
}

}  // namespace

// Winsock must be started once before the first call; it stays started until
// the process ends.
bool clientSocketsReady(std::string* why)
{
    static bool started = false;
    if (!started) {
        WSADATA data = {};
        const int result = WSAStartup(MAKEWORD(2, 2), &data);
        if (result != 0) {
            *why = errorText(result);
            return false;
        }
        started = true;
    }
    return true;
}

std::string lookupFailureText(int code)
{
    return errorText(code);
}

namespace {

void setNonBlocking(SOCKET socket, bool nonBlocking)
{
    u_long value = nonBlocking ? 1 : 0;
    ioctlsocket(socket, FIONBIO, &value);
}

// Waits up to waitMs until the socket is readable (or, for writing, until a
// connect has finished either way). 1 when ready, 0 on timeout, -1 on error.
int waitFor(SOCKET socket, bool forWriting, int waitMs)
{
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socket, &ready);
    FD_SET(socket, &failed);
    timeval timeout = {waitMs / 1000, (waitMs % 1000) * 1000};
    // A refused connect shows in the exception set, not the write set.
    const int count = select(0, forWriting ? nullptr : &ready, forWriting ? &ready : nullptr,
                             forWriting ? &failed : nullptr, &timeout);
    if (count == SOCKET_ERROR)
        return -1;
    return count > 0 ? 1 : 0;
}

}  // namespace

ClientSocket connectOnce(const addrinfo* address, int waitMs, std::string* why)
{
    SOCKET socket = ::socket(address->ai_family, address->ai_socktype, address->ai_protocol);
    if (socket == INVALID_SOCKET) {
        *why = errorText(WSAGetLastError());
        return NoClientSocket;
    }
    setNonBlocking(socket, true);
    int error = 0;
    if (connect(socket, address->ai_addr, static_cast<int>(address->ai_addrlen)) != 0) {
        error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            if (waitFor(socket, true, waitMs) == 1) {
                int length = sizeof error;
                getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
            } else {
                error = WSAETIMEDOUT;
            }
        }
    }
    if (error != 0) {
        *why = errorText(error);
        closesocket(socket);
        WSASetLastError(error);
        return NoClientSocket;
    }
    setNonBlocking(socket, false);
    const BOOL noDelay = TRUE;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
               sizeof noDelay);
    return socket;
}

bool clientSendAll(ClientSocket socket, const char* bytes, int length)
{
    // Winsock raises no signal for a vanished peer; the send just fails.
    while (length > 0) {
        const int sent = send(socket, bytes, length, 0);
        if (sent <= 0)
            return false;
        bytes += sent;
        length -= sent;
    }
    return true;
}

int clientReceive(ClientSocket socket, char* buffer, int maxLength, int timeoutMs)
{
    const int ready = waitFor(socket, false, timeoutMs);
    if (ready == 0)
        return ClientReceiveTimedOut;
    if (ready < 0)
        return ClientReceiveFailed;
    const int received = recv(socket, buffer, maxLength, 0);
    return received == SOCKET_ERROR ? ClientReceiveFailed : received;
}

void clientClose(ClientSocket socket)
{
    shutdown(socket, SD_SEND);
    setNonBlocking(socket, true);
    char scrap[256];
    while (recv(socket, scrap, sizeof scrap, 0) > 0) {
    }
    closesocket(socket);
}

std::string clientLastErrorText()
{
    return errorText(WSAGetLastError());
}
