/*
 * Fetches a PNG of the viewer's window over a watch connection of its own, and reads the size out
 * of PNG bytes. askHubPicture sends one request, then cuts the incoming stream into lines and
 * skips those that are not its answer, until the answer, an end line, a lost connection or the
 * deadline. Once connected, every way out closes the link. pngSize works on the bytes alone and
 * needs no connection.
 */
#include "tools/client/hub_picture.h"

#include <chrono>

#include "protocol/watch_lines.h"
#include "tools/client/viewer_link.h"

namespace {

constexpr int ReadChunk = 65536;

const char PngSignature[] = "\x89PNG\r\n\x1a\n";
// Leaves out the NUL that ends the literal.
constexpr size_t PngSignatureBytes = 8;
// The end chunk: no data, its type, its CRC.
const char PngEnd[] = "\x00\x00\x00\x00IEND\xae\x42\x60\x82";
constexpr size_t PngEndBytes = 12;
// The signature, the IHDR chunk's length and type, then width and height.
constexpr size_t PngSizeAt = 16;

// Whether the line answers this request: a picture line with its numbers.
bool answersRequest(const std::string& text, int client, long sent)
{
    // The closing space makes the number match whole: a request for 12 is not answered by a line
    // for 123.
    const std::string start =
        "picture " + std::to_string(client) + " " + std::to_string(sent) + " ";
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

bool askHubPicture(const std::string& host, int watchPort, int client, long sent, int timeoutMs,
                   std::string* png, std::string* why)
{
    // The request line takes the count as an int, so a larger one would not survive the cast
    // below.
    if (sent < 0 || sent > 2147483647L) {
        *why = "the hub counts at most 2147483647 messages of a client";
        return false;
    }
    ViewerLink watch;
    std::string failed;
    if (!linkConnect(&watch, host.c_str(), watchPort, 0.0, &failed)) {
        *why = "cannot reach the hub's watch at " + host + ":" + std::to_string(watchPort) +
               " for the picture: " + failed;
        return false;
    }
    if (!linkSend(&watch, watchPictureAskLine(client, static_cast<int>(sent)))) {
        linkClose(&watch);
        *why = "the hub's watch closed before the picture was asked";
        return false;
    }
    // One deadline covers all the reads, so a steady flow of other clients' events cannot prolong
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string lines;
    // Where the search for a line feed resumes. A picture's line can span many reads, and this
    // avoids scanning its start again after each one.
    size_t looked = 0;
    std::string buffer(ReadChunk, '\0');
    for (;;) {
        size_t end = 0;
        while ((end = lines.find('\n', looked)) != std::string::npos) {
            const std::string text = lines.substr(0, end);
            lines.erase(0, end + 1);
            looked = 0;
            const WatchLine line = parseWatchLine(text);
            // Tested before the request's numbers, because an end line carries none and would be
            // skipped as someone else's.
            if (line.kind == WatchEnd) {
                linkClose(&watch);
                *why = "the viewer behind the hub has ended";
                return false;
            }
            if (!answersRequest(text, client, sent)) {
                continue;
            }
            linkClose(&watch);
            // The line names this request, so it settles the matter: a kind that is neither
            // picture nor failure is reported as a broken answer.
            if (line.kind == WatchPicture) {
                *png = line.bytes;
                return true;
            }
            *why = line.kind == WatchPictureFailed
                       ? "the hub could not take the picture: " + line.text
                       : "the hub's answer is broken: " + line.problem;
            return false;
        }
        looked = lines.size();
        const int left = millisecondsUntil(deadline);
        int count = 0;
        // With no time left the socket is not read at all, and the pending result leads to the
        // timeout message below.
        const SocketResult got =
            left <= 0 ? SocketPending
                      : clientReceive(watch.socket, &buffer[0], ReadChunk, left, &count);
        if (got == SocketDone) {
            lines.append(buffer, 0, static_cast<size_t>(count));
            continue;
        }
        linkClose(&watch);
        *why = got == SocketPending ? "the hub did not answer the picture request within " +
                                          std::to_string(timeoutMs / 1000) + " s"
                                    : "the hub's watch closed before it answered the picture "
                                      "request (is the hub of the same version?)";
        return false;
    }
}

bool pngSize(const std::string& png, int* width, int* height)
{
    // At least 16 + 8 + 12 = 36 bytes, so the two sizes can be read without running past the end
    // or into the end chunk.
    if (png.size() < PngSizeAt + 8 + PngEndBytes ||
        png.compare(0, PngSignatureBytes, PngSignature) != 0 ||
        png.compare(png.size() - PngEndBytes, PngEndBytes, std::string(PngEnd, PngEndBytes)) != 0) {
        return false;
    }
    auto number = [&png](size_t at) {
        long value = 0;
        for (size_t digit = 0; digit < 4; ++digit) {
            // Big-endian: bytes 00 00 05 00 give 1280. The cast keeps bytes above 127 from turning
            // negative.
            value = value << 8 | static_cast<unsigned char>(png[at + digit]);
        }
        return value;
    };
    const long w = number(PngSizeAt);
    const long h = number(PngSizeAt + 4);
    if (w <= 0 || h <= 0 || w > 2147483647L || h > 2147483647L) {
        return false;
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}
