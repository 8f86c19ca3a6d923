#pragma once
// A picture of the viewer's window asked of the session's hub, for a client
// joined to it: the hub runs beside the viewer and takes it there, so a
// client on another machine gets it too (the watch line `picture ID SENT`,
// protocol/watch_lines.h). The request goes on a watch connection of its
// own, opened for it and closed after; the hub answers on it alone.
//
// Issues: a hub from before pictures ignores the request, which then ends
// in its timeout.

#include <string>

// The longest a picture may take through the hub: the hub forwards the
// client's messages in turn with the others', proves them drawn, and runs
// its capture.
constexpr int HubPictureTimeoutMs = 30000;

// Asks the hub's watch at host:watchPort for the picture once it has had
// `sent` messages from client `client` (the number the watch gave this
// link); the PNG file's bytes in *png. False, with the reason, when the
// watch cannot be reached, the hub says the picture failed, or its answer
// is broken or does not come within timeoutMs.
bool askHubPicture(const std::string& host, int watchPort, int client, long sent, int timeoutMs,
                   std::string* png, std::string* why);

// The width and height a PNG file's header gives; false for bytes that are
// no whole PNG file (its signature first, its end chunk last).
bool pngSize(const std::string& png, int* width, int* height);
