/*
 * Works out how a launched session is started and recognised, from its arguments and constants
 * alone and without keeping any state. The viewer's and the hub's argument lists name the viewer's
 * port through the same constant, which is how the two programs meet. The other functions choose
 * the key file's path, check a key file's text and sort what a probe found into one of four cases.
 */
#include "tools/panel/panel_launch.h"

#include <filesystem>

#include "protocol/session_ports.h"
#include "protocol/watch_lines.h"

namespace {

// The hub may wait this long for the viewer it was started beside.
const char* const HubPatienceSeconds = "30";

const char* const KeyName = "session-key";

bool absolute(const char* folder)
{
    // The null test has to come first: an unset environment variable may arrive as null, from
    // which no path can be built.
    return folder && folder[0] && std::filesystem::path(folder).is_absolute();
}

}  // namespace

std::vector<std::string> launchedViewerArguments(int width, int height)
{
    return {"--port",
            std::to_string(SessionViewerPort),
            "--bind",
            SessionViewerAddress,
            "--sleep-when-idle",
            "--size",
            std::to_string(width) + "x" + std::to_string(height)};
}

std::vector<std::string> launchedHubArguments(const std::string& keyFile,
                                              const std::string& recordFile)
{
    // Here --port is the viewer's port, the one launchedViewerArguments gives the viewer, and
    // --listen is the port clients connect to.
    std::vector<std::string> arguments = {"--port",
                                          std::to_string(SessionViewerPort),
                                          "--listen",
                                          std::to_string(SessionPort),
                                          "--connect-timeout",
                                          HubPatienceSeconds,
                                          "--owner-key",
                                          keyFile};
    // With no file the option is left out altogether, not passed with an empty name.
    if (!recordFile.empty()) {
        arguments.push_back("--record");
        arguments.push_back(recordFile);
    }
    return arguments;
}

std::string sessionKeyFile(const char* runtimeFolder, const char* dataHome, const char* home)
{
    // The first usable folder wins. A relative runtime or data folder is passed over like a
    // missing one, so the key's place does not depend on the working folder unless the last resort
    // below is reached.
    if (absolute(runtimeFolder))
        return (std::filesystem::path(runtimeFolder) / "plasticarium" / KeyName).string();
    if (absolute(dataHome))
        return (std::filesystem::path(dataHome) / "plasticarium" / KeyName).string();
    if (home && home[0])
        return (std::filesystem::path(home) / ".local" / "share" / "plasticarium" / KeyName)
            .string();
    return KeyName;
}

std::string keyOfFile(const std::string& text)
{
    std::string key = text;
    // Line ends are dropped so that a key written as a line of text still has the right length; a
    // trailing space is kept and makes the key invalid.
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r'))
        key.pop_back();
    if (key.size() != static_cast<size_t>(SessionKeyDigits))
        return "";
    for (char c : key) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return "";
    }
    return key;
}

SessionFound sessionFoundBy(const std::string& watchGreeting, bool clientPortAnswered)
{
    // An empty greeting means no watch answered, so only the client port can tell a lone viewer
    // from nothing at all.
    if (watchGreeting.empty())
        return clientPortAnswered ? ViewerAlone : NoSession;
    const WatchLine line = parseWatchLine(watchGreeting);
    const std::string viewer =
        std::string(SessionViewerAddress) + ":" + std::to_string(SessionViewerPort);
    // Both the kind and the address must match: a first line that is no greeting, or a greeting
    // that names another viewer, counts as another hub.
    return line.kind == WatchGreeting && line.text == viewer ? LaunchedSession : OtherHub;
}
