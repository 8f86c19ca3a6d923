/*
 * Answers PeerUnknown for whatever socket it is given, without examining it.
 */
#include "platform/peer_reading.h"

PeerReading peerReading(SocketHandle /*socket*/, std::string* why)
{
    *why = "Windows tells no other program's count of unread bytes";
    return PeerUnknown;
}
