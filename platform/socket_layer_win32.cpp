// The socket layer on Winsock 2.2: the same operations as the POSIX layer,
// with Winsock's own start, release and error numbers.
#include "platform/socket_layer.h"

#include <type_traits>

#include <winsock2.h>

static_assert(std::is_same<SocketHandle, SOCKET>::value, "SocketHandle must be Winsock's SOCKET");
static_assert(InvalidSocket == INVALID_SOCKET, "InvalidSocket must be INVALID_SOCKET");
static_assert(SocketError == SOCKET_ERROR, "SocketError must be SOCKET_ERROR");

bool socketLayerStart(unsigned* majorVersion, unsigned* minorVersion)
{
    WSADATA data = {};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        return false;
    }
    // wVersion holds the version that will be used: major in the low byte.
    *majorVersion = LOBYTE(data.wVersion);
    *minorVersion = HIBYTE(data.wVersion);
    return true;
}

void socketLayerRelease()
{
    WSACleanup();
}

long socketLastError()
{
    return static_cast<long>(WSAGetLastError());
}

SocketHandle socketCreateTcp()
{
    return ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}

bool socketBindAny(SocketHandle socket, unsigned short port)
{
    // The form Winsock documents for servers: no other socket may bind this
    // port while we hold it, not even one that asks for address reuse.
    const BOOL exclusive = TRUE;
    ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                 sizeof(exclusive));

    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

bool socketListen(SocketHandle socket, int backlog)
{
    return ::listen(socket, backlog) == 0;
}

SocketHandle socketAccept(SocketHandle socket)
{
    return ::accept(socket, nullptr, nullptr);
}

void socketSetNonBlocking(SocketHandle socket)
{
    u_long nonBlocking = 1;
    ::ioctlsocket(socket, FIONBIO, &nonBlocking);
}

int socketReceive(SocketHandle socket, unsigned char* buffer, int maxLength)
{
    const int received = ::recv(socket, reinterpret_cast<char*>(buffer), maxLength, 0);
    // Nothing waiting (WSAEWOULDBLOCK) and every real error look alike.
    return received == SOCKET_ERROR ? SocketError : received;
}

void socketSend(SocketHandle socket, const char* bytes, int length)
{
    ::send(socket, bytes, length, 0);
}

void socketShutdownSend(SocketHandle socket)
{
    ::shutdown(socket, SD_SEND);
}

void socketClose(SocketHandle socket)
{
    ::closesocket(socket);
}
