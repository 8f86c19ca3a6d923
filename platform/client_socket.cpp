#include "platform/client_socket.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/client_socket_system.h"

bool clientSocketsReady(std::string* /*why*/)
{
    return true;
}

std::string lookupFailureText(int code)
{
    return gai_strerror(code);
}

ClientSocket connectOnce(const addrinfo* address, int waitMs, std::string* why)
{
    int fd = socket(address->ai_family, address->ai_socktype, address->ai_protocol);
    if (fd < 0) {
        *why = std::strerror(errno);
        return NoClientSocket;
    }
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int result = connect(fd, address->ai_addr, address->ai_addrlen);
    if (result != 0 && errno == EINPROGRESS) {
        pollfd waiting{fd, POLLOUT, 0};
        if (poll(&waiting, 1, waitMs) == 1) {
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            errno = error;
            result = error == 0 ? 0 : -1;
        } else {
            errno = ETIMEDOUT;
        }
    }
    if (result != 0) {
        *why = std::strerror(errno);
        close(fd);
        return NoClientSocket;
    }
    fcntl(fd, F_SETFL, flags);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool clientSendAll(ClientSocket socket, const char* bytes, int length)
{
    while (length > 0) {
        ssize_t sent = send(socket, bytes, static_cast<size_t>(length), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        length -= static_cast<int>(sent);
    }
    return true;
}

int clientReceive(ClientSocket socket, char* buffer, int maxLength, int timeoutMs)
{
    pollfd waiting{socket, POLLIN, 0};
    int ready;
    do {
        ready = poll(&waiting, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0)
        return ClientReceiveTimedOut;
    if (ready < 0)
        return ClientReceiveFailed;
    ssize_t received;
    do {
        received = recv(socket, buffer, static_cast<size_t>(maxLength), 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0)
        return ClientReceiveFailed;
    return static_cast<int>(received);
}

void clientClose(ClientSocket socket)
{
    shutdown(socket, SHUT_WR);
    char scrap[256];
    while (recv(socket, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
    }
    close(socket);
}

std::string clientLastErrorText()
{
    return std::strerror(errno);
}
