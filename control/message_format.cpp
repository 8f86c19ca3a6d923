#include "control/message_format.h"

#include <cstdlib>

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
    return protocolCodeOfDigits(message.digit1, message.digit2, message.digit3);
}

char* encodeReply(int value)
{
    char* reply = static_cast<char*>(std::malloc(ReplyLength + 1));
    int remaining = value;
    const int divisors[ReplyLength] = {100, 10, 1};
    for (int i = 0; i < ReplyLength; ++i) {
        const int digit = remaining / divisors[i];
        reply[i] = static_cast<char>('0' + digit);
        remaining -= digit * divisors[i];
    }
    reply[ReplyLength] = '\0';
    return reply;
}

void sendReply(double quantity)
{
    char* reply = encodeReply(protocolReplyCode(quantity));
    replySender(reply, ReplyLength);
    std::free(reply);
}

void sendReplyOnControlSocket(const char* bytes, int length)
{
    socketSend(controlSocket, bytes, length);
}
