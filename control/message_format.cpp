#include "control/message_format.h"

#include <cstdint>
#include <cstdlib>

#include "control/control_server.h"
#include "platform/socket_layer.h"

ReplySender replySender = sendReplyOnControlSocket;

int decodeByte(unsigned char byte)
{
    if (byte == ' ') {
        return 0;
    }
    // Through int8_t, never plain char, so bytes 0x80 to 0xFF decode the same
    // on every platform: -176 to -49.
    return static_cast<int>(static_cast<std::int8_t>(byte)) - '0';
}

int* decodeDigits(int count, const unsigned char* bytes)
{
    int* digits = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(count)));
    for (int i = 0; i < count; ++i) {
        digits[i] = decodeByte(bytes[i]);
    }
    return digits;
}

int messageValue(const CommandMessage& message)
{
    return 100 * message.digit1 + 10 * message.digit2 + message.digit3;
}

int replyCode(double quantity)
{
    // Clamp before converting: a quantity beyond the int range must not reach
    // the conversion. NaN falls through to 0.
    if (quantity >= 999.0) {
        return 999;
    }
    if (quantity > 0.0) {
        return static_cast<int>(quantity);
    }
    return 0;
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
    char* reply = encodeReply(replyCode(quantity));
    replySender(reply, ReplyLength);
    std::free(reply);
}

void sendReplyOnControlSocket(const char* bytes, int length)
{
    socketSend(controlSocket, bytes, length);
}
