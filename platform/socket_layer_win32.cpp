// The socket layer on Winsock 2.2: the same operations as the POSIX layer,
// with Winsock's own start, release and error numbers.
#include "platform/socket_layer.h"

#include <type_traits>

#include <winsock2.h>

static_assert(std::is_same<SocketHandle, SOCKET>::value, "SocketHandle must be Winsock's SOCKET");
static_assert(InvalidSocket == INVALID_SOCKET, "InvalidSocket must be INVALID_SOCKET");

bool socketLayerStart(unsigned* majorVersion, unsigned* minorVersion)
{
    WSADATA data = {};
    const int started = WSAStartup(MAKEWORD(2, 2), &data);
    if (started != 0) {
        // WSAStartup hands its error back instead of setting the last one.
        WSASetLastError(started);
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

std::string socketErrorText(long code)
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length > 0 && text != nullptr ? std::string(text, length) : "";
    if (text != nullptr) {
        LocalFree(text);
    }
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                               result.back() == ' ' || result.back() == '.')) {
        result.pop_back();
    }
    if (result.empty()) {
        result = "Winsock error";
    }
    return result + " (" + std::to_string(code) + ")";
}

SocketErrorKind socketErrorKind(long code)
{
    switch (code) {
    case WSAEADDRINUSE:
        return ErrorPortTaken;
    // A bind meets it when another program holds the port exclusively (wine
    // says so for every port held by a program of its session) or the port
    // lies in a range the system keeps for itself.
    case WSAEACCES:
        return ErrorPortRefused;
    case WSAEADDRNOTAVAIL:
        return ErrorAddressNotHere;
    case WSAHOST_NOT_FOUND:
    case WSATRY_AGAIN:
    case WSANO_RECOVERY:
    case WSANO_DATA:
        return ErrorNameUnknown;
    case WSAECONNREFUSED:
        return ErrorRefused;
    case WSAETIMEDOUT:
        return ErrorTimedOut;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
        return ErrorUnreachable;
    case WSAECONNRESET:
    case WSAECONNABORTED:
        return ErrorReset;
    case WSAEMFILE:
    case WSAENOBUFS:
        return ErrorNoResources;
    default:
        return ErrorUnknown;
    }
}

SocketHandle socketCreateTcp()
{
    return ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}

bool socketBindAny(SocketHandle socket, unsigned short port)
{
    return socketBindIPv4(socket, INADDR_ANY, port);
}

bool socketBindIPv4(SocketHandle socket, std::uint32_t address, unsigned short port)
{
    // The form Winsock documents for servers: no other socket may bind this
    // port while we hold it, not even one that asks for address reuse.
    const BOOL exclusive = TRUE;
    ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                 sizeof(exclusive));

    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(address);
    local.sin_port = htons(port);
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0;
}

bool socketListen(SocketHandle socket, int backlog)
{
    return ::listen(socket, backlog) == 0;
}

unsigned short socketLocalPort(SocketHandle socket)
{
    sockaddr_in address = {};
    int length = sizeof(address);
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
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

SocketResult socketReceive(SocketHandle socket, unsigned char* buffer, int maxLength, int* count)
{
    const int received = ::recv(socket, reinterpret_cast<char*>(buffer), maxLength, 0);
    *count = received == SOCKET_ERROR ? 0 : received;
    if (received == SOCKET_ERROR) {
        return WSAGetLastError() == WSAEWOULDBLOCK ? SocketPending : SocketFailed;
    }
    return received == 0 ? SocketPeerClosed : SocketDone;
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

void socketCloseOrderly(SocketHandle socket)
{
    ::shutdown(socket, SD_SEND);
    // Winsock's recv has no flag for a single call that must not wait.
    socketSetNonBlocking(socket);
    char scrap[512];
    while (::recv(socket, scrap, sizeof scrap, 0) > 0) {
    }
    ::closesocket(socket);
}
