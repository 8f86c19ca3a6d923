#pragma once
// The status query (first byte StatusQueryByte): moves a selection and
// replies with the code of the value it selected.

// `bytes`: the message as read, 'S' first, NUL where a short read left
// bytes out. Sends at most one reply through sendReply.
void answerStatusQuery(const unsigned char* bytes);
