/*
 * Turns the text lines of the watch protocol into WatchLine records and back. parseWatchLine
 * splits a line at spaces and picks a reader by the first word; the reader checks the number and
 * form of the words while filling the record, and a known first word with the wrong shape gives
 * WatchBroken with the problem told. The line writers produce the same forms ended by a newline,
 * which must be taken off before parsing. Message bytes travel escaped and pictures as base64, so
 * either stays a single word. Nothing is remembered between calls.
 */
#include "protocol/watch_lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const GreetingWord = "plasticarium-hub";

// The order is the wire order: watchStateLine writes the names in it, readState insists on it, and
// a field's index here is its index in WatchLine::values.
const char* const stateFieldNames[WatchStateFieldCount] = {
    "mode",   "solid",  "torus",           "controls", "elevation", "azimuth",
    "amount", "centre", "centre-selected", "point",    "coord",
};

// Splits at spaces only, and a run of spaces yields no empty words. A newline left on the line
// would stay part of the last word and spoil its match.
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
        // Steps past the space; after the last word this is size() + 1, which ends the loop.
        at = end + 1;
    }
    return split;
}

// A signed decimal integer, the whole word.
bool parseInteger(const std::string& word, int* value)
{
    // Eleven characters are enough for -2147483647, the lowest value accepted.
    if (word.empty() || word.size() > 11) {
        return false;
    }
    char* end = nullptr;
    const long parsed = std::strtol(word.c_str(), &end, 10);
    // strtol stops at the first character it can't use, so "12x" leaves end at the x, and a bare
    // "-" leaves it at the start; both are refused.
    if (*end != '\0' || parsed < -2147483647L || parsed > 2147483647L) {
        return false;
    }
    *value = static_cast<int>(parsed);
    return true;
}

// A client's number: decimal digits only.
bool parseClient(const std::string& word, int* client)
{
    // Refusing a sign before parsing keeps client numbers at 0 or above, which leaves -1 free to
    // mean no owner.
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos &&
           parseInteger(word, client);
}

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit; callers test for the negative
// value.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Starts from a fresh WatchLine, so whatever a reader had filled in before it met the problem is
// dropped.
WatchLine broken(const std::string& problem)
{
    WatchLine line;
    line.kind = WatchBroken;
    line.problem = problem;
    return line;
}

WatchLine readCodes(const std::vector<std::string>& split, WatchLineKind kind, size_t count)
{
    // The extra word is the line's own name in split[0].
    if (split.size() != count + 1) {
        return broken(split[0] + " takes " + std::to_string(count) + " codes");
    }
    WatchLine line;
    line.kind = kind;
    line.values.resize(count);
    for (size_t at = 0; at < count; ++at) {
        if (!parseInteger(split[at + 1], &line.values[at])) {
            return broken(split[0] + ": " + split[at + 1] + " is no code");
        }
    }
    return line;
}

WatchLine readState(const std::vector<std::string>& split)
{
    // One word for "state" and a pair for each field: the eleven names above make 1 + 2 * 11 = 23
    // words.
    if (split.size() != 1 + 2 * WatchStateFieldCount) {
        return broken("state takes " + std::to_string(WatchStateFieldCount) +
                      " names, each with its value");
    }
    WatchLine line;
    line.kind = WatchState;
    line.values.resize(WatchStateFieldCount);
    for (int at = 0; at < WatchStateFieldCount; ++at) {
        // Names sit at the odd words and values at the even ones: field 4, elevation, is read from
        // words 9 and 10.
        const std::string& name = split[1 + 2 * at];
        if (name != stateFieldNames[at] || !parseInteger(split[2 + 2 * at], &line.values[at])) {
            return broken("state: expected " + std::string(stateFieldNames[at]) +
                          " and a number at " + name);
        }
    }
    return line;
}

// The lines that name a client: KIND ID, then what each kind takes.
WatchLine readNumbered(const std::vector<std::string>& split, WatchLineKind kind)
{
    const std::string& name = split[0];
    WatchLine line;
    line.kind = kind;
    // The size test comes first, since a line of one word has no split[1] to parse.
    if (split.size() < 2 || !parseClient(split[1], &line.number)) {
        return broken(name + " takes a client's number first");
    }
    switch (kind) {
    case WatchClient:
    case WatchJoin:
        if (split.size() != 3) {
            return broken(name + " takes a number and an address");
        }
        line.text = split[2];
        return line;
    case WatchSend:
    case WatchReply:
    case WatchRefuse:
        if (split.size() != 3 || !watchUnescape(split[2], &line.bytes)) {
            return broken(name + " takes a number and escaped bytes");
        }
        return line;
    // Two forms: "leave 3" alone, or "leave 3 partial S0" when the client left bytes of an
    // unfinished message.
    case WatchLeave:
        if (split.size() == 2) {
            return line;
        }
        if (split.size() != 4 || split[2] != "partial" || !watchUnescape(split[3], &line.bytes)) {
            return broken("leave takes a number, and maybe partial and escaped bytes");
        }
        return line;
    case WatchClaim:
        if (split.size() != 3 || split[2].size() != static_cast<size_t>(SessionKeyDigits)) {
            return broken("claim takes a number and a key of " + std::to_string(SessionKeyDigits) +
                          " hexadecimal digits");
        }
        // Either case of digit passes, and the key is kept as it was written.
        for (char c : split[2]) {
            if (hexValue(c) < 0) {
                return broken("claim's key is hexadecimal digits only");
            }
        }
        line.text = split[2];
        return line;
    default:
        return broken(name + ": not a line that names a client");
    }
}

const char* const Base64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const std::string& bytes)
{
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t at = 0; at < bytes.size(); at += 3) {
        const size_t left = bytes.size() - at;
        // Three bytes fill 24 bits from the top. The casts to unsigned char matter where char is
        // signed: a byte of 0x80 or more would widen to a negative number, and its sign bits would
        // overwrite the bytes above it in the group.
        unsigned long group = static_cast<unsigned char>(bytes[at]) << 16;
        if (left > 1) {
            group |= static_cast<unsigned long>(static_cast<unsigned char>(bytes[at + 1])) << 8;
        }
        if (left > 2) {
            group |= static_cast<unsigned char>(bytes[at + 2]);
        }
        text.push_back(Base64Digits[(group >> 18) & 63]);
        text.push_back(Base64Digits[(group >> 12) & 63]);
        // Missing bytes become padding: the single byte 0x4d gives the digits 19 and 16, written
        // "TQ==".
        text.push_back(left > 1 ? Base64Digits[(group >> 6) & 63] : '=');
        text.push_back(left > 2 ? Base64Digits[group & 63] : '=');
    }
    return text;
}

int base64Value(char c)
{
    // strchr also finds the terminating NUL, which would pass as digit 64, so NUL is ruled out
    // first. '=' is not in the table and gives -1.
    const char* found = c == '\0' ? nullptr : std::strchr(Base64Digits, c);
    return found == nullptr ? -1 : static_cast<int>(found - Base64Digits);
}

// Strict: whole groups of four, padding only at the end, so that a text cut
// short or spoilt is refused rather than read as other bytes.
bool base64Decode(const std::string& text, std::string* bytes)
{
    // The empty text needs its own test, as its length is a multiple of four.
    if (text.empty() || text.size() % 4 != 0) {
        return false;
    }
    // Decoded bytes gather here, so *bytes stays untouched when a later group is refused.
    std::string taken;
    taken.reserve(text.size() / 4 * 3);
    for (size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        // Counts the '=' signs of the last group: "TQ==" has 2, "TWE=" has 1. In "TQ=A" the count
        // is 0, so its '=' is looked up as a digit and refused, as is one in an earlier group.
        const int padding = !last ? 0 : text[at + 3] != '=' ? 0 : text[at + 2] != '=' ? 1 : 2;
        unsigned long group = 0;
        for (int digit = 0; digit < 4; ++digit) {
            // Padding counts as zero bits, so the group is still shifted to its full 24 bits:
            // "TQ==" becomes 0x4d0000, whose top byte is the 0x4d that was encoded.
            const int value = digit >= 4 - padding ? 0 : base64Value(text[at + digit]);
            if (value < 0) {
                return false;
            }
            group = group << 6 | static_cast<unsigned long>(value);
        }
        taken.push_back(static_cast<char>(group >> 16));
        if (padding < 2) {
            taken.push_back(static_cast<char>(group >> 8 & 255));
        }
        if (padding < 1) {
            taken.push_back(static_cast<char>(group & 255));
        }
    }
    *bytes = taken;
    return true;
}

// picture ID SENT, and for an answer png BASE64 or failed WHY.
WatchLine readPicture(const std::vector<std::string>& split)
{
    WatchLine line;
    int sent = 0;
    if (split.size() < 3 || !parseClient(split[1], &line.number) || !parseClient(split[2], &sent)) {
        return broken("picture takes a client's number and a count of its messages");
    }
    // The message count is values[0] in the request and in both answers.
    line.values.push_back(sent);
    if (split.size() == 3) {
        line.kind = WatchPictureAsk;
        return line;
    }
    if (split.size() == 5 && split[3] == "png") {
        line.kind = WatchPicture;
        if (!base64Decode(split[4], &line.bytes)) {
            return broken("picture's PNG is no whole base64 text");
        }
        return line;
    }
    if (split.size() == 5 && split[3] == "failed") {
        line.kind = WatchPictureFailed;
        if (!watchUnescape(split[4], &line.text)) {
            return broken("picture failed takes escaped words");
        }
        return line;
    }
    return broken("picture's answer is png BASE64 or failed WHY");
}

// The number of codes is not checked here, but readCodes refuses a line with any other count than
// its own.
std::string codesLine(const char* name, const std::vector<int>& codes)
{
    std::string line = name;
    for (int code : codes) {
        line += " " + std::to_string(code);
    }
    return line + "\n";
}

// Leaves the line open, without a newline, for the caller to finish.
std::string numbered(const char* name, int client)
{
    return std::string(name) + " " + std::to_string(client);
}

}  // namespace

const char* watchStateFieldName(int field)
{
    return field >= 0 && field < WatchStateFieldCount ? stateFieldNames[field] : "";
}

WatchLine parseWatchLine(const std::string& text)
{
    const std::vector<std::string> split = words(text);
    // A blank line gives a default WatchLine, not a broken one.
    if (split.empty()) {
        return WatchLine();
    }
    const std::string& name = split[0];
    if (name == GreetingWord) {
        WatchLine line;
        line.kind = WatchGreeting;
        // The version is handed over in number without being compared to WatchProtocolVersion;
        // that is left to the caller.
        if (split.size() != 4 || split[2] != "viewer" || !parseClient(split[1], &line.number)) {
            return broken("the greeting takes a version, viewer and an address");
        }
        line.text = split[3];
        return line;
    }
    if (name == "state") {
        return readState(split);
    }
    if (name == "surface") {
        return readCodes(split, WatchSurface, WatchSurfaceCodes);
    }
    if (name == "lattice") {
        return readCodes(split, WatchLattice, WatchLatticeCodes);
    }
    if (name == "ready" || name == "end") {
        WatchLine line;
        line.kind = name == "ready" ? WatchReady : WatchEnd;
        return split.size() == 1 ? line : broken(name + " takes nothing after it");
    }
    if (name == "owner") {
        WatchLine line;
        line.kind = WatchOwner;
        if (split.size() == 2 && split[1] == "none") {
            line.number = -1;
            return line;
        }
        if (split.size() != 2 || !parseClient(split[1], &line.number)) {
            return broken("owner takes a client's number or none");
        }
        return line;
    }
    struct Named {
        const char* name;
        WatchLineKind kind;
    };
    // The kinds whose first argument is a client's number. A new entry also needs a case in
    // readNumbered, or its lines come back broken.
    static const Named named[] = {
        {"client", WatchClient}, {"join", WatchJoin},     {"send", WatchSend},
        {"reply", WatchReply},   {"refuse", WatchRefuse}, {"leave", WatchLeave},
        {"claim", WatchClaim},
    };
    for (const Named& entry : named) {
        if (name == entry.name) {
            return readNumbered(split, entry.kind);
        }
    }
    if (name == "picture") {
        return readPicture(split);
    }
    // An unknown first word is not reported through broken(), unlike a known one with wrong
    // arguments.
    return WatchLine();
}

// The name is written unescaped, so it must be one word without spaces: the parser wants exactly
// four words. The names in the client and join lines are bound in the same way.
std::string watchGreetingLine(const std::string& viewerName)
{
    return std::string(GreetingWord) + " " + std::to_string(WatchProtocolVersion) + " viewer " +
           viewerName + "\n";
}

std::string watchStateLine(const std::vector<int>& values)
{
    std::string line = "state";
    for (int at = 0; at < WatchStateFieldCount; ++at) {
        // Missing values go out as 0 and surplus ones are ignored, so the line has the number of
        // pairs readState demands.
        const int value = at < static_cast<int>(values.size()) ? values[at] : 0;
        line += std::string(" ") + stateFieldNames[at] + " " + std::to_string(value);
    }
    return line + "\n";
}

std::string watchSurfaceLine(const std::vector<int>& codes)
{
    return codesLine("surface", codes);
}

std::string watchLatticeLine(const std::vector<int>& codes)
{
    return codesLine("lattice", codes);
}

std::string watchClientLine(int client, const std::string& name)
{
    return numbered("client", client) + " " + name + "\n";
}

std::string watchOwnerLine(int owner)
{
    // Any negative owner is written as none, which reads back as -1.
    return owner < 0 ? "owner none\n" : numbered("owner", owner) + "\n";
}

std::string watchReadyLine()
{
    return "ready\n";
}

std::string watchJoinLine(int client, const std::string& name)
{
    return numbered("join", client) + " " + name + "\n";
}

std::string watchSendLine(int client, const std::string& message)
{
    return numbered("send", client) + " " + watchEscape(message) + "\n";
}

std::string watchReplyLine(int client, const std::string& reply)
{
    return numbered("reply", client) + " " + watchEscape(reply) + "\n";
}

std::string watchRefuseLine(int client, const std::string& message)
{
    return numbered("refuse", client) + " " + watchEscape(message) + "\n";
}

std::string watchLeaveLine(int client, const std::string& unsent)
{
    // An empty remainder would escape to no word at all, and readNumbered refuses "partial" with
    // nothing after it.
    if (unsent.empty()) {
        return numbered("leave", client) + "\n";
    }
    return numbered("leave", client) + " partial " + watchEscape(unsent) + "\n";
}

std::string watchEndLine()
{
    return "end\n";
}

std::string watchClaimLine(int client, const std::string& key)
{
    return numbered("claim", client) + " " + key + "\n";
}

std::string watchPictureAskLine(int client, int sent)
{
    return numbered("picture", client) + " " + std::to_string(sent) + "\n";
}

std::string watchPictureLine(int client, int sent, const std::string& png)
{
    // Base64 text holds no spaces, so it needs no escaping, and it takes four characters for three
    // bytes where an escaped byte takes four by itself.
    return numbered("picture", client) + " " + std::to_string(sent) + " png " + base64Encode(png) +
           "\n";
}

std::string watchPictureFailedLine(int client, int sent, const std::string& why)
{
    return numbered("picture", client) + " " + std::to_string(sent) + " failed " +
           watchEscape(why) + "\n";
}

// The result holds no space, newline or other control character, so it fits in a line as one word:
// "a b" becomes "a\x20b". A backslash is written as \x5c.
std::string watchEscape(const std::string& bytes)
{
    std::string text;
    for (char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte < 0x7f && byte != '\\') {
            text.push_back(c);
        } else {
            // Four characters and the terminating NUL.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        }
    }
    return text;
}

bool watchUnescape(const std::string& text, std::string* bytes)
{
    std::string taken;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            taken.push_back(text[at]);
            continue;
        }
        // A doubled backslash is accepted too, though watchEscape writes the hexadecimal form.
        if (at + 1 < text.size() && text[at + 1] == '\\') {
            taken.push_back('\\');
            ++at;
            continue;
        }
        // All four characters must be present: "\x53" gives 5 * 16 + 3 = 83, the letter S. The
        // step of 3 and the loop's own then pass the whole escape.
        if (at + 3 < text.size() && text[at + 1] == 'x' && hexValue(text[at + 2]) >= 0 &&
            hexValue(text[at + 3]) >= 0) {
            taken.push_back(
                static_cast<char>(hexValue(text[at + 2]) * 16 + hexValue(text[at + 3])));
            at += 3;
            continue;
        }
        // A lone backslash, an unknown escape or a cut-off pair of digits refuses the whole text,
        // and *bytes keeps its old content.
        return false;
    }
    *bytes = taken;
    return true;
}
