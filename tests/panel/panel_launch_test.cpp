// What --launch starts and where it keeps the session's key: the programs'
// arguments, the key file's place by the user's folders, a key file read
// back, and what a probe of the session's watch found.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/panel/panel_launch.h"

namespace {

// The two programs must agree on port 55554: the viewer listens there on the loopback address
// only, and the hub reaches it there while taking clients on 55555. The size is the viewer's last
// argument, and --record appears only when a session file is given.
TEST(PanelLaunch, TheViewerListensPrivatelyBehindTheHubOnTheSessionsPorts)
{
    EXPECT_EQ(launchedViewerArguments(600, 360),
              (std::vector<std::string>{"--port", "55554", "--bind", "127.0.0.1",
                                        "--sleep-when-idle", "--size", "600x360"}));
    EXPECT_EQ(launchedViewerArguments(1200, 720).back(), "1200x720");
    EXPECT_EQ(
        launchedHubArguments("/run/user/7/plasticarium/session-key", ""),
        (std::vector<std::string>{"--port", "55554", "--listen", "55555", "--connect-timeout", "30",
                                  "--owner-key", "/run/user/7/plasticarium/session-key"}));
    EXPECT_EQ(launchedHubArguments("k", "/d/plasticarium/sessions/session-1.txt"),
              (std::vector<std::string>{"--port", "55554", "--listen", "55555", "--connect-timeout",
                                        "30", "--owner-key", "k", "--record",
                                        "/d/plasticarium/sessions/session-1.txt"}));
}

// The first usable folder wins: runtime, then data, then .local/share under home. With none of
// them the bare file name is left, which means the current folder.
TEST(PanelLaunch, TheKeyLiesInTheUsersRuntimeFolderElseItsDataFolder)
{
    struct Case {
        const char* runtime;
        const char* data;
        const char* home;
        const char* file;
    };
    const Case cases[] = {
        {"/run/user/7", "/home/a/data", "/home/a", "/run/user/7/plasticarium/session-key"},
        {"", "/home/a/data", "/home/a", "/home/a/data/plasticarium/session-key"},
        {nullptr, "/home/a/data", "/home/a", "/home/a/data/plasticarium/session-key"},
        // XDG's rule: a folder that is no absolute path is passed over.
        {"run", "data", "/home/a", "/home/a/.local/share/plasticarium/session-key"},
        {nullptr, nullptr, "/home/a", "/home/a/.local/share/plasticarium/session-key"},
        {nullptr, nullptr, nullptr, "session-key"},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(sessionKeyFile(entry.runtime, entry.data, entry.home), entry.file)
            << (entry.runtime ? entry.runtime : "(none)") << " "
            << (entry.data ? entry.data : "(none)");
    }
}

TEST(PanelLaunch, AKeyFileHoldsItsDigitsAndNothingElse)
{
    const std::string key(64, 'a');
    // 32 + 16 + 16 makes the 64 digits a key needs, here with capitals and decimal digits, and the
    // text must come back unchanged.
    const std::string mixed = std::string(32, '0') + std::string(16, 'F') + std::string(16, '9');
    EXPECT_EQ(keyOfFile(key + "\n"), key);
    EXPECT_EQ(keyOfFile(key + "\r\n"), key);
    EXPECT_EQ(keyOfFile(key), key);
    EXPECT_EQ(keyOfFile(mixed), mixed);
    // One digit short, one too many, a letter past f, and a space at either end: each gives an
    // empty key instead of a trimmed or shortened one. Only a line end after the digits is
    // dropped.
    for (const std::string& bad : {std::string(), std::string(63, 'a'), std::string(65, 'a'),
                                   std::string(63, 'a') + "g", key + " ", " " + key}) {
        EXPECT_EQ(keyOfFile(bad), "") << bad;
    }
}

TEST(PanelLaunch, WhatAnsweredWhereTheSessionWouldBe)
{
    struct Case {
        const char* greeting;
        bool clientPort;
        SessionFound found;
    };
    const Case cases[] = {
        {"", false, NoSession},
        {"", true, ViewerAlone},
        {"plasticarium-hub 2 viewer 127.0.0.1:55554", true, LaunchedSession},
        {"plasticarium-hub 2 viewer 127.0.0.1:55554", false, LaunchedSession},
        {"plasticarium-hub 2 viewer 127.0.0.1:55555", true, OtherHub},
        {"plasticarium-hub 1 viewer 10.0.0.2:55554", true, OtherHub},
        {"SSH-2.0-OpenSSH", true, OtherHub},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(sessionFoundBy(entry.greeting, entry.clientPort), entry.found)
            << entry.greeting << " " << entry.clientPort;
    }
}

}  // namespace
