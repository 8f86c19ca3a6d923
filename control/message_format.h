#pragma once
// The byte format of the control link: four-byte messages from the client,
// three-digit replies to it. The byte rules themselves live in protocol/.
#include "protocol/protocol.h"

// One message with all four bytes decoded.
struct CommandMessage {
    int kind;
    int digit1;
    int digit2;
    int digit3;
};

// A newly allocated array (std::malloc) of `count` bytes decoded by
// protocolDecodeByte; the caller
// releases it with std::free right after use.
int* decodeDigits(int count, const unsigned char* bytes);

// V = 100 * digit1 + 10 * digit2 + digit3.
int messageValue(const CommandMessage& message);

// A newly allocated (std::malloc) 4-byte buffer: the three digits of a value
// 0 ... 999 and a NUL. The caller releases it with std::free.
char* encodeReply(int value);

// Turns the quantity into its code (protocolReplyCode), then three digits, and hands them to
// `replySender` in one call.
void sendReply(double quantity);

// Where replies go: by default one send on the connected client socket.
// Tests and the fuzzer put their own capture here.
using ReplySender = void (*)(const char* bytes, int length);
extern ReplySender replySender;
void sendReplyOnControlSocket(const char* bytes, int length);
