#pragma once
// The hub's watch port, a text stream that tells everyone what every client
// does (docs/protocol.md, "The session hub"): the hub writes it with these
// functions, and clients read it with them. One event per line:
//
//   plasticarium-hub 1 viewer HOST:PORT     the greeting, first line
//   state mode M solid S torus T controls C elevation E azimuth A amount N
//         centre K centre-selected Z point P coord Q          (one line)
//   surface C0 ... C47 / lattice C0 ... C191   the nets' codes, 3 per point
//   client ID ADDRESS:PORT                  a client connected at the join
//   ready                                   the state above is complete
//   join ID ADDRESS:PORT | send ID BYTES | reply ID DIGITS |
//   leave ID [partial BYTES] | drop ID | end
//
// BYTES are escapeBytes' text of the message (printable ASCII as it is; a
// space, a backslash and any other byte as \xNN), so a field never holds a
// space.

#include <string>
#include <vector>

#include "tools/client/viewer_model.h"

constexpr int WatchProtocolVersion = 1;

// The greeting line, with its line feed.
std::string watchGreeting(const std::string& viewerName);

// The state, surface and lattice lines of a model, with their line feeds.
std::string watchStateLines(const ViewerModel& model);

enum WatchEventKind {
    WatchGreeting,  // number: the protocol version; text: the viewer's name
    WatchState,     // a state, surface or lattice line (readWatchState takes it)
    WatchClient,    // number: a client connected when the watcher joined; text: its name
    WatchReady,
    WatchJoin,   // number, text: the client and its name
    WatchSend,   // number, bytes: the message forwarded
    WatchReply,  // number, bytes: the reply handed over
    WatchLeave,  // number; bytes: what it left unsent mid-message, if anything
    WatchDrop,   // number: the client the hub dropped for not reading
    WatchEnd,
    WatchUnknown,  // a line this client does not know (a later hub's, say): skip it
};

struct WatchEvent {
    WatchEventKind kind = WatchUnknown;
    int number = 0;
    std::string text;
    std::string bytes;
};

// The line as an event (without its line feed).
WatchEvent parseWatchLine(const std::string& line);

// Takes a state, surface or lattice line into the model; false, with the
// reason, for a line that is none of them or is malformed. A model built
// from all three is known, toggles included.
bool readWatchState(const std::string& line, ViewerModel* model, std::string* why);

// Lines of the event lines, as watchers get them.
std::string watchJoinLine(int client, const std::string& name);
std::string watchClientLine(int client, const std::string& name);
std::string watchSendLine(int client, const std::string& message);
std::string watchReplyLine(int client, const std::string& reply);
std::string watchLeaveLine(int client, const std::string& unsent);
std::string watchDropLine(int client);
std::string watchReadyLine();
std::string watchEndLine();
