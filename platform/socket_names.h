#pragma once
// The addresses of a connected socket's two ends as people read them:
// "ADDRESS:PORT", an IPv6 address in brackets ("[::1]:55555"), and "?" when
// the system cannot say. One source for both systems: Winsock 2.2 has the
// same calls.

#include <string>

#include "platform/socket_layer.h"

std::string socketLocalName(SocketHandle socket);
std::string socketPeerName(SocketHandle socket);
