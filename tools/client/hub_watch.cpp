/*
 * Writes and reads the text lines by which a hub tells watchers what its clients do. The writing
 * functions return text that ends in a line feed. On the reading side parseWatchLine sorts a line
 * by its first word, and a line it calls WatchState goes on to readWatchState, which checks it and
 * fills the model. One field table serves both the writer and the reader of the state line, so
 * names and order agree. Lines are cut at spaces, so no field may hold one; message bytes pass
 * through escapeBytes and unescapeBytes for that reason.
 */
#include "tools/client/hub_watch.h"

#include <cstdlib>

namespace {

// Keeps only non-empty pieces, so doubled, leading or trailing spaces add no words. An empty line
// gives no words at all, which callers must test before they look at the first.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> split;
    size_t at = 0;
    while (at <= line.size()) {
        const size_t space = line.find(' ', at);
        const size_t end = space == std::string::npos ? line.size() : space;
        if (end > at) {
            split.push_back(line.substr(at, end - at));
        }
        at = end + 1;
    }
    return split;
}

// A signed decimal integer, the whole word.
bool parseInteger(const std::string& word, int* value)
{
    // The longest number accepted, -2147483647, has 11 characters. An empty word has to go here:
    // strtol would stop at its terminator and it would pass as 0.
    if (word.empty() || word.size() > 11) {
        return false;
    }
    char* end = nullptr;
    const long parsed = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0' || parsed < -2147483647L || parsed > 2147483647L) {
        return false;
    }
    *value = static_cast<int>(parsed);
    return true;
}

template <size_t Count> std::string codesLine(const char* name, const std::array<int, Count>& codes)
{
    std::string line = name;
    for (int code : codes) {
        line += " " + std::to_string(code);
    }
    return line + "\n";
}

// Fills a local array first, so a bad word anywhere leaves *codes as it was. The count must match
// exactly: a net of 48 codes needs 49 words, the line's name included. The codes' range is not
// checked.
template <size_t Count>
bool readCodes(const std::vector<std::string>& split, std::array<int, Count>* codes,
               std::string* why)
{
    if (split.size() != Count + 1) {
        *why = split[0] + " takes " + std::to_string(Count) + " codes";
        return false;
    }
    std::array<int, Count> read{};
    for (size_t at = 0; at < Count; ++at) {
        if (!parseInteger(split[at + 1], &read[at])) {
            *why = split[0] + ": " + split[at + 1] + " is no code";
            return false;
        }
    }
    *codes = read;
    return true;
}

struct StateField {
    const char* name;
    int ViewerModel::*field;
};

// The order of the rows is the order on the wire: watchStateLines writes by it and readStateFields
// demands it. Renaming, adding or moving a row changes the protocol for both ends.
const StateField stateFields[] = {
    {"mode", &ViewerModel::mode},
    {"solid", &ViewerModel::solid},
    {"torus", &ViewerModel::torus},
    {"controls", &ViewerModel::controls},
    {"elevation", &ViewerModel::elevation},
    {"azimuth", &ViewerModel::azimuth},
    {"amount", &ViewerModel::amount},
    {"centre", &ViewerModel::centre},
    {"centre-selected", &ViewerModel::centreSelected},
    {"point", &ViewerModel::selPoint},
    {"coord", &ViewerModel::selCoord},
};

bool readStateFields(const std::vector<std::string>& split, ViewerModel* model, std::string* why)
{
    // Starts from the present model so that what a state line doesn't carry, such as the two nets,
    // survives the assignment at the end.
    ViewerModel read = *model;
    constexpr size_t Count = sizeof stateFields / sizeof stateFields[0];
    if (split.size() != 1 + 2 * Count) {
        *why = "state takes " + std::to_string(Count) + " names, each with its value";
        return false;
    }
    for (size_t at = 0; at < Count; ++at) {
        // A pair's name is at word 1 + 2 * at and its value follows: centre, row 7 counted from 0,
        // has words 15 and 16.
        const std::string& name = split[1 + 2 * at];
        if (name != stateFields[at].name ||
            !parseInteger(split[2 + 2 * at], &(read.*stateFields[at].field))) {
            *why =
                "state: expected " + std::string(stateFields[at].name) + " and a number at " + name;
            return false;
        }
    }
    read.known = true;
    read.togglesKnown = true;
    read.ended = false;
    *model = read;
    return true;
}

std::string numbered(const char* name, int client)
{
    return std::string(name) + " " + std::to_string(client);
}

}  // namespace

// The viewer's name must hold no space, since parseWatchLine takes only a greeting of exactly four
// words.
std::string watchGreeting(const std::string& viewerName)
{
    return "plasticarium-hub " + std::to_string(WatchProtocolVersion) + " viewer " + viewerName +
           "\n";
}

std::string watchStateLines(const ViewerModel& model)
{
    std::string line = "state";
    for (const StateField& field : stateFields) {
        line += std::string(" ") + field.name + " " + std::to_string(model.*field.field);
    }
    return line + "\n" + codesLine("surface", model.surface) + codesLine("lattice", model.lattice);
}

// A surface or lattice line changes just its own net; it is the state line that marks the model as
// known.
bool readWatchState(const std::string& line, ViewerModel* model, std::string* why)
{
    const std::vector<std::string> split = words(line);
    if (split.empty()) {
        *why = "an empty line";
        return false;
    }
    if (split[0] == "state") {
        return readStateFields(split, model, why);
    }
    if (split[0] == "surface") {
        return readCodes(split, &model->surface, why);
    }
    if (split[0] == "lattice") {
        return readCodes(split, &model->lattice, why);
    }
    *why = "not a line of the state: " + split[0];
    return false;
}

// For the numbered events the kind is set last, once word count and bytes have proved right. An
// event that ends as WatchUnknown may therefore already hold a number or some bytes, so look at
// the kind first.
WatchEvent parseWatchLine(const std::string& line)
{
    WatchEvent event;
    const std::vector<std::string> split = words(line);
    if (split.empty()) {
        return event;
    }
    const std::string& name = split[0];
    // The first word alone decides here; readWatchState finds out whether the rest is well formed.
    if (name == "state" || name == "surface" || name == "lattice") {
        event.kind = WatchState;
        return event;
    }
    if (name == "ready" || name == "end") {
        event.kind = name == "ready" ? WatchReady : WatchEnd;
        return event;
    }
    if (split.size() < 2 || !parseInteger(split[1], &event.number)) {
        return event;
    }
    struct Named {
        const char* name;
        WatchEventKind kind;
        size_t words;
    };
    static const Named named[] = {
        {"plasticarium-hub", WatchGreeting, 4},
        {"client", WatchClient, 3},
        {"join", WatchJoin, 3},
        {"send", WatchSend, 3},
        {"reply", WatchReply, 3},
        {"leave", WatchLeave, 2},
        {"drop", WatchDrop, 2},
    };
    for (const Named& entry : named) {
        if (name != entry.name) {
            continue;
        }
        if (entry.kind == WatchGreeting && split.size() == 4 && split[2] == "viewer") {
            event.kind = WatchGreeting;
            event.text = split[3];
        } else if ((entry.kind == WatchClient || entry.kind == WatchJoin) && split.size() == 3) {
            event.kind = entry.kind;
            event.text = split[2];
        } else if ((entry.kind == WatchSend || entry.kind == WatchReply) && split.size() == 3) {
            if (unescapeBytes(split[2], &event.bytes)) {
                event.kind = entry.kind;
            }
        } else if (entry.kind == WatchLeave && split.size() == 2) {
            event.kind = WatchLeave;
        } else if (entry.kind == WatchLeave && split.size() == 4 && split[2] == "partial") {
            if (unescapeBytes(split[3], &event.bytes)) {
                event.kind = WatchLeave;
            }
        } else if (entry.kind == WatchDrop && split.size() == 2) {
            event.kind = WatchDrop;
        }
        break;
    }
    return event;
}

std::string watchJoinLine(int client, const std::string& name)
{
    return numbered("join", client) + " " + name + "\n";
}

std::string watchClientLine(int client, const std::string& name)
{
    return numbered("client", client) + " " + name + "\n";
}

std::string watchSendLine(int client, const std::string& message)
{
    return numbered("send", client) + " " + escapeBytes(message) + "\n";
}

std::string watchReplyLine(int client, const std::string& reply)
{
    return numbered("reply", client) + " " + escapeBytes(reply) + "\n";
}

// The word partial is written only when there are bytes to follow. With none, the line would split
// into three words, and parseWatchLine takes a leave of two or four. Unsent "a b" after client 3
// gives: leave 3 partial a\x20b
std::string watchLeaveLine(int client, const std::string& unsent)
{
    if (unsent.empty()) {
        return numbered("leave", client) + "\n";
    }
    return numbered("leave", client) + " partial " + escapeBytes(unsent) + "\n";
}

std::string watchDropLine(int client)
{
    return numbered("drop", client) + "\n";
}

std::string watchReadyLine()
{
    return "ready\n";
}

std::string watchEndLine()
{
    return "end\n";
}
