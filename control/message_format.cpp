/*
 * Converts between the link's bytes and numbers, leaving the digit rules to the protocol
 * functions. A reply passes from sendReply through encodeReply to the replySender pointer, which
 * writes to controlSocket unless it has been replaced.
 */
#include "control/message_format.h"

#include <cstdlib>
#include <cstring>

#include "control/control_server.h"
#include "platform/socket_layer.h"

ReplySender replySender = sendReplyOnControlSocket;

int* decodeDigits(int count, const unsigned char* bytes)
{
    int* digits = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(count)));
    for (int i = 0; i < count; ++i) {
        digits[i] = protocolDecodeByte(bytes[i]);
    }
    return digits;
}

int messageValue(const CommandMessage& message)
{
    // Digits 0, 4 and 5 give 45.
    return protocolCodeOfDigits(message.digit1, message.digit2, message.digit3);
}

char* encodeReply(int value)
{
    char* reply = static_cast<char*>(std::malloc(ReplyLength + 1));
    std::memcpy(reply, protocolReplyText(value).data(), ReplyLength);
    reply[ReplyLength] = '\0';
    return reply;
}

void sendReply(double quantity)
{
    char* reply = encodeReply(protocolReplyCode(quantity));
    // The terminating NUL is not sent, since the length passed leaves it out.
    replySender(reply, ReplyLength);
    std::free(reply);
}

void sendReplyOnControlSocket(const char* bytes, int length)
{
    socketSend(controlSocket, bytes, length);
}
