#pragma once
// What each system's client socket layer gives the connect loop they share
// (client_connect.cpp), with the system's address lookup headers.
#include <string>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include "platform/client_socket.h"

// Readies the system's sockets before the first lookup (Winsock's start);
// false, with the reason in *why, when they cannot be had.
bool clientSocketsReady(std::string* why);

// The text for a failed address lookup's code.
std::string lookupFailureText(int code);

// One non-blocking connect to one address, finished within waitMs. Returns
// the connected socket (blocking again, small writes sent at once) or
// NoClientSocket with the reason in *why.
ClientSocket connectOnce(const addrinfo* address, int waitMs, std::string* why);
