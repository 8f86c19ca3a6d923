#pragma once
// watch_lines.h: the session hub's watch, a text stream that tells every
// watcher what every client does (docs/protocol.md, "The session hub"). The
// hub writes its lines with these functions and every follower reads them
// back with parseWatchLine; nothing here depends on anything but the
// standard library and protocol.h.
//
// One event per line of ASCII ending in a line feed, words separated by one
// space; no field ever holds a space. From the hub:
//
//   plasticarium-hub V viewer HOST:PORT   the greeting, first: the watch's
//                                         version and the viewer it holds
//   state mode M solid S torus T controls C elevation E azimuth A amount N
//         centre K centre-selected Z point P coord Q      (one line)
//   surface C0 ... C47 | lattice C0 ... C191   the nets' codes, 3 per point
//   client ID ADDRESS:PORT                a client connected at the join
//   owner ID | owner none                 the session's owner, at the join and
//                                         whenever it changes
//   ready                                 the state above is complete
//   join ID ADDRESS:PORT                  a client connected
//   send ID BYTES                         one of its messages went to the viewer
//   reply ID DIGITS                       the viewer's reply went to it
//   refuse ID BYTES                       one of its messages was not forwarded:
//                                         a guest may not send it
//   leave ID | leave ID partial BYTES     it left (with a message unfinished)
//   end                                   the viewer has ended
//
// And the lines a watcher may send the hub (anything else it sends is
// ignored):
//
//   claim ID KEY                          make client ID the owner, shown by
//                                         the session's key (SessionKeyDigits
//                                         hexadecimal digits)
//   picture ID SENT                       a picture of the viewer's window once
//                                         it has drawn the first SENT messages
//                                         of client ID (the count it wrote)
//
// A picture is answered to the watcher that asked, and to no other, with
// the request's ID and SENT, so that it can tell its answers apart:
//
//   picture ID SENT png BASE64            the PNG file, in base64 (RFC 4648,
//                                         with padding)
//   picture ID SENT failed WHY            none could be taken; WHY escaped
//
// BYTES are watchEscape's text: a printable byte as itself, a space, a
// backslash and any other byte as \xNN; watchUnescape takes \\ for a
// backslash too, as a script's raw command does.
//
// Issues:
//   - A line of a kind not listed here (from a later hub) parses as
//     WatchUnknown, to be skipped; a listed kind with fields that do not fit
//     parses as WatchBroken, with the problem named.

#include <string>
#include <vector>

#include "protocol/protocol.h"

constexpr int WatchProtocolVersion = 2;

// The fields of the state line, in the order it gives them.
enum WatchStateField : int {
    WatchMode,
    WatchSolid,
    WatchTorus,
    WatchControls,
    WatchElevation,
    WatchAzimuth,
    WatchAmount,
    WatchCentre,
    WatchCentreSelected,
    WatchPoint,
    WatchCoord,
    WatchStateFieldCount,
};

// The name the state line gives a field ("centre-selected").
const char* watchStateFieldName(int field);

constexpr int WatchSurfaceCodes = SurfacePointCount * CoordinateCount;
constexpr int WatchLatticeCodes = LatticePointCount * CoordinateCount;

// The key that shows a claim comes from the session's owner: this many
// hexadecimal digits.
constexpr int SessionKeyDigits = 64;

enum WatchLineKind {
    WatchGreeting,  // number: the watch's version; text: the viewer's name
    WatchState,     // values: the WatchStateFieldCount fields
    WatchSurface,   // values: the WatchSurfaceCodes codes
    WatchLattice,   // values: the WatchLatticeCodes codes
    WatchClient,    // number, text: a client connected at the join, its name
    WatchOwner,     // number: the owner, or -1 for none
    WatchReady,
    WatchJoin,    // number, text: the client and its name
    WatchSend,    // number, bytes: the message forwarded
    WatchReply,   // number, bytes: the reply handed over
    WatchRefuse,  // number, bytes: the message refused
    WatchLeave,   // number; bytes: what it left unsent mid-message, if anything
    WatchEnd,
    WatchClaim,  // number, text: the client to make the owner, the key
    // number: the client; values: {SENT}, the count of its messages
    WatchPictureAsk,
    WatchPicture,        // number, values as asked; bytes: the PNG file
    WatchPictureFailed,  // number, values as asked; text: why
    WatchUnknown,        // a kind not listed: skip it
    WatchBroken,         // a listed kind whose fields do not fit; problem says how
};

struct WatchLine {
    WatchLineKind kind = WatchUnknown;
    int number = 0;
    std::string text;
    std::string bytes;
    std::vector<int> values;
    std::string problem;
};

// A line without its line feed.
WatchLine parseWatchLine(const std::string& line);

// Each of these is a whole line, its line feed included.
std::string watchGreetingLine(const std::string& viewerName);
// `values`: WatchStateFieldCount of them, in the fields' order.
std::string watchStateLine(const std::vector<int>& values);
std::string watchSurfaceLine(const std::vector<int>& codes);
std::string watchLatticeLine(const std::vector<int>& codes);
std::string watchClientLine(int client, const std::string& name);
// `owner` -1: none.
std::string watchOwnerLine(int owner);
std::string watchReadyLine();
std::string watchJoinLine(int client, const std::string& name);
std::string watchSendLine(int client, const std::string& message);
std::string watchReplyLine(int client, const std::string& reply);
std::string watchRefuseLine(int client, const std::string& message);
std::string watchLeaveLine(int client, const std::string& unsent);
std::string watchEndLine();
std::string watchClaimLine(int client, const std::string& key);
std::string watchPictureAskLine(int client, int sent);
std::string watchPictureLine(int client, int sent, const std::string& png);
std::string watchPictureFailedLine(int client, int sent, const std::string& why);

std::string watchEscape(const std::string& bytes);
// False for a bad escape.
bool watchUnescape(const std::string& text, std::string* bytes);
