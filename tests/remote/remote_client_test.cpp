// plasticarium-remote against a fake viewer: what goes on the wire for each
// command, which replies it waits for, its timeouts, and the check that
// refuses a bad script before it connects.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/remote/fake_viewer.h"
#include "tools/remote/remote_options.h"
#include "tools/remote/remote_run.h"

namespace {

// What one run of the client left behind. The status starts at -1, apart from the three the tests
// expect: 0 for success, 1 for a failure while connecting or running, 2 for a script or options
// refused beforehand.
struct ClientRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Returns all that was written to a temporary file and closes it, which also deletes it, so it can
// be called only once for each file.
std::string readBack(FILE* file)
{
    std::string text;
    // The client's writing left the position at the end; without this nothing would be read.
    std::rewind(file);
    // An int, so that EOF stays distinct from a byte of value 0xff.
    int c;
    while ((c = std::fgetc(file)) != EOF)
        text.push_back(static_cast<char>(c));
    std::fclose(file);
    return text;
}

// Runs the client inside the test process, with temporary files in place of the three standard
// streams. The terminal flag is passed in, so the prompt can be tested without a real terminal.
ClientRun runClient(std::vector<std::string> arguments, const std::string& input = "",
                    bool terminal = false)
{
    arguments.insert(arguments.begin(), "plasticarium-remote");
    std::vector<char*> argv;
    // These pointers lead into the strings of arguments, so that vector must not change again
    // before runRemote returns.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // Ends the list as main's argv ends; the count passed below is taken from arguments and leaves
    // it out.
    argv.push_back(nullptr);
    FILE* in = std::tmpfile();
    std::fputs(input.c_str(), in);
    // Takes the position back to the start after the writing, so that the client reads the input
    // from its first byte.
    std::rewind(in);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    ClientRun run;
    run.status = runRemote(static_cast<int>(arguments.size()), argv.data(), in, terminal, out, err);
    std::fclose(in);
    run.out = readBack(out);
    run.err = readBack(err);
    return run;
}

// Reads the viewer's port, so the viewer must have been started before. Timeouts are in seconds; 2
// leaves ample room for the fake's usual delay of 50 ms.
std::vector<std::string> portOptions(const FakeViewer& viewer, const char* replyTimeout = "2")
{
    // No watch: the port after a fake viewer's may be another test's.
    return {"--port",
            std::to_string(viewer.port),
            "--connect-timeout",
            "2",
            "--reply-timeout",
            replyTimeout,
            "--watch",
            "none"};
}

// Runs the script against a fresh fake viewer that gives the replies listed.
ClientRun runAgainstFake(FakeViewer* viewer, const std::vector<std::string>& script,
                         const char* replyTimeout = "2")
{
    startFakeViewer(viewer);
    std::vector<std::string> arguments = portOptions(*viewer, replyTimeout);
    arguments.insert(arguments.end(), script.begin(), script.end());
    ClientRun run = runClient(arguments);
    // The viewer's messages and connection count may be read only after this, so it comes before
    // the return to the caller's checks.
    stopFakeViewer(viewer);
    return run;
}

struct WireCase {
    std::vector<std::string> script;
    std::vector<std::string> replies;
    // The messages run together without a separator. Each is four bytes in this table, so
    // "0300S052" is the mode message 0300 followed by the query S052.
    std::string sent;
    std::string printed;
};

TEST(RemoteClientWire, EachCommandSendsItsMessageAndPrintsTheRepliesDue)
{
    // In a select the two digits after S are the point and the last is the coordinate: "select 15
    // x" sends S150, "select 0 y" S001. A sweep ends on its last value even when the step does not
    // hit it: 0 to 10 by 4 sends 0, 4, 8, 10. In the long controls row the first "controls on"
    // sends nothing, as the overlay is on already; "mode surface" puts it back on, so the second
    // "controls off" sends 5000 again; after "mode taper" the last two commands find solid and
    // overlay as wanted and send nothing.
    const WireCase cases[] = {
        {{"mode taper", "mode twist", "mode bend", "mode surface", "mode ffd", "mode 3"},
         {},
         "000001000200030004000300",
         ""},
        {{"solid", "object", "controls"}, {}, "100020005000", ""},
        // Absolute toggles send a flip only when the viewer stands
        // otherwise: the fresh viewer is wire, torus, overlay on; a bare
        // flip counts; a mode change puts the overlay back on, but leaves
        // solid and the object.
        {{"solid off", "solid on", "solid on", "solid", "solid off", "solid off"},
         {},
         "10001000",
         ""},
        {{"object torus", "object cube", "object cube", "object", "object cube"},
         {},
         "200020002000",
         ""},
        {{"controls on", "controls off", "mode surface", "controls off", "solid on", "mode taper",
          "solid on", "controls on"},
         {},
         "50000300500010000000",
         ""},
        {{"mode SURFACE", "mode Ffd", "solid ON", "object Cube"}, {}, "0300040010002000", ""},
        {{"elevation 360", "azimuth 7", "value 999", "value 0", "value 042"},
         {},
         "33604007699960006042",
         ""},
        {{"quit"}, {}, "Q000", ""},
        {{"sweep value 0 10 4 0"}, {}, "6000600460086010", ""},
        {{"sweep elevation 30 20 5 1", "sweep azimuth 7 7 3 0"}, {}, "3030302530204007", ""},
        {{"wait 5", "mark stage-one", "solid"}, {}, "1000", "mark stage-one\n"},
        // The typical exchange: point 5, z, of the patch; raised by 0.21.
        {{"mode surface", "select 5 z", "value 520", "select 5 z"},
         {"499", "519"},
         "0300S0526520S052",
         "499\n519\n"},
        {{"mode surface", "select 15 x", "select 0 y"},
         {"499", "499"},
         "0300S150S001",
         "499\n499\n"},
        {{"mode ffd", "select 63 z"}, {"499"}, "0400S632", "499\n"},
        // The viewer starts in the taper mode: a query needs no mode command;
        // in taper and bend it switches between amount and centre each time.
        {{"query", "query", "mode bend", "value 999", "query", "query"},
         {"499", "000", "499", "999"},
         "S000S00002006999S000S000",
         "499\n000\n499\n999\n"},
    };
    for (const WireCase& test : cases) {
        // A fresh one for each case, since a fake viewer serves only its first client.
        FakeViewer viewer;
        viewer.replies = test.replies;
        ClientRun run = runAgainstFake(&viewer, test.script);
        std::string where = test.script.front() + " ...";
        EXPECT_EQ(run.status, 0) << where << "\n" << run.err;
        EXPECT_EQ(sentStream(viewer), test.sent) << where;
        EXPECT_EQ(run.out, test.printed) << where;
        // The whole script goes over a single connection, not one for each command.
        EXPECT_EQ(viewer.connections, 1) << where;
    }
}

TEST(RemoteClientWire, WaitsForEachDueReplyBeforeSendingOn)
{
    // A slow viewer: had the client sent on without waiting, the second
    // reply would not be in by the time it leaves.
    FakeViewer viewer;
    viewer.replies = {"499", "519"};
    // Longer than the usual delay but well inside the reply timeout of 2 s, so a client that waits
    // gets both replies.
    viewer.replyDelayMs = 300;
    ClientRun run =
        runAgainstFake(&viewer, {"mode surface", "select 5 z", "value 520", "select 5 z"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "499\n519\n");
}

TEST(RemoteClientProgress, MarksAreToldAsStagesOfTheScriptAndRepliesGoUnprinted)
{
    struct ProgressCase {
        bool progress;
        std::vector<std::string> script;
        std::vector<std::string> replies;
        std::string sent;
        std::string printed;
    };
    // The first two rows run the same script without and with the option: the bytes sent are the
    // same and only the printing differs. The reply 499 is still waited for but not printed, and
    // each mark is numbered against the count of marks in the whole script. With no marks, as in
    // the third row, nothing is printed.
    const ProgressCase cases[] = {
        {false,
         {"mark one", "mode surface", "select 5 z", "mark two"},
         {"499"},
         "0300S052",
         "mark one\n499\nmark two\n"},
        {true,
         {"mark one", "mode surface", "select 5 z", "mark two"},
         {"499"},
         "0300S052",
         "stage 1 of 2: one\nstage 2 of 2: two\n"},
        {true, {"query", "query"}, {"499", "000"}, "S000S000", ""},
    };
    for (const ProgressCase& test : cases) {
        FakeViewer viewer;
        viewer.replies = test.replies;
        // Copied because the option is put in front of it; on the command line it then follows the
        // port options and precedes the commands.
        std::vector<std::string> script = test.script;
        if (test.progress)
            script.insert(script.begin(), "--progress");
        ClientRun run = runAgainstFake(&viewer, script);
        const std::string where = script.front() + " " + test.script.front() + " ...";
        EXPECT_EQ(run.status, 0) << where << "\n" << run.err;
        EXPECT_EQ(sentStream(viewer), test.sent) << where;
        EXPECT_EQ(run.out, test.printed) << where;
    }
}

TEST(RemoteClientTimeouts, AMissingReplyIsReportedWithItsLineAndEndsTheRun)
{
    FakeViewer viewer;
    viewer.replies = {""};
    ClientRun run = runAgainstFake(&viewer, {"mode surface", "select 5 z", "value 600"}, "0.2");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("line 2: select 5 z: no reply within 0.2 s"), std::string::npos)
        << run.err;
    // No 6600 at the end: the value command after the missing reply is not sent.
    EXPECT_EQ(sentStream(viewer), "0300S052");
    EXPECT_EQ(run.out, "");
}

TEST(RemoteClientTimeouts, NothingListeningFailsAfterTheConnectTimeout)
{
    // No fake viewer is started here, so the client is run directly and given the port by hand.
    unsigned short port = unusedPort();
    ClientRun run =
        runClient({"--port", std::to_string(port), "--connect-timeout", "0.3", "solid"});
    EXPECT_EQ(run.status, 1);
    std::string expected =
        "could not connect to 127.0.0.1:" + std::to_string(port) + " within 0.3 s";
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
}

// A script to be refused and the start of its report. Some reports stop after the line's text,
// which leaves the wording of the reason open.
struct BadCase {
    std::vector<std::string> script;
    std::string report;  // the start of the line on standard error
};

TEST(RemoteClientCheck, ABadScriptIsRefusedWholeBeforeConnecting)
{
    // The check follows the mode from line to line: after "mode surface" and "mode bend" a select
    // is refused, since bend is what counts by then. Points 16 and 64 are the first ones past each
    // net; the wire cases above send 15 and 63.
    const BadCase cases[] = {
        {{"mode twist", "query"}, "line 2: query: the twist mode never answers"},
        {{"mode 7"}, "line 1: mode 7: mode 7 is outside 0 ... 4"},
        {{"mode 12"}, "line 1: mode 12: "},
        {{"mode surface", "select 16 x"},
         "line 2: select 16 x: point 16 is outside the surface net"},
        {{"mode ffd", "select 64 z"}, "line 2: select 64 z: point 64 is outside the lattice"},
        {{"select 0 x"}, "line 1: select 0 x: select works in the surface and ffd modes only"},
        {{"mode surface", "mode bend", "select 3 y"}, "line 3: select 3 y: "},
        {{"mode surface", "query"}, "line 2: query: "},
        {{"mode ffd", "select 3 w"}, "line 2: select 3 w: "},
        {{"value 1000"}, "line 1: value 1000: "},
        {{"elevation -1"}, "line 1: elevation -1: "},
        {{"azimuth"}, "line 1: azimuth: "},
        {{"jump 3"}, "line 1: jump 3: unknown command \"jump\"; commands: mode, solid"},
        {{"solid 1"}, "line 1: solid 1: "},
        {{"sweep value 0 10 0 5"}, "line 1: sweep value 0 10 0 5: "},
        {{"sweep camera 0 10 1 5"}, "line 1: sweep camera 0 10 1 5: "},
        {{"raw 12345"}, "line 1: raw 12345: raw takes 1 to 4 bytes"},
        {{"raw \\x4"}, "line 1: raw \\x4: bad escape"},
        {{"quit", "solid"}, "line 2: solid: nothing can follow quit"},
        {{"object round"}, "line 1: object round: object takes torus, cube or nothing"},
        {{"controls on off"}, "line 1: controls on off: controls takes on, off or nothing"},
        // After raw the client cannot tell whether a flip is needed.
        {{"raw 1000", "mode taper", "solid on"},
         "line 3: solid on: after raw bytes the client cannot tell how solid stands"},
        // Good lines around a bad one are not sent either.
        {{"solid", "value 5", "mode 5", "object"}, "line 3: mode 5: "},
    };
    for (const BadCase& test : cases) {
        FakeViewer viewer;
        ClientRun run = runAgainstFake(&viewer, test.script);
        std::string where = test.script.back();
        EXPECT_EQ(run.status, 2) << where;
        // The report must open the error text, so nothing may be printed before the first bad
        // line.
        EXPECT_EQ(run.err.rfind(test.report, 0), 0u) << where << "\n" << run.err;
        // Shows that the check runs ahead of the connection: even the good lines before the bad
        // one reach no viewer.
        EXPECT_EQ(viewer.connections, 0) << where;
        EXPECT_EQ(run.out, "") << where;
    }
}

TEST(RemoteClientCheck, AScriptFileIsNumberedByItsOwnLinesAndEveryBadLineIsReported)
{
    std::string path = ::testing::TempDir() + "remote_client_script.txt";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(
        "# a tour\n\nmode surface   # the patch\nselect 20 x\nvalue 520\n  \nmode twist\nquery\n",
        file);
    // Closing writes out what is still buffered; the client opens the file by its path and must
    // find it complete.
    std::fclose(file);
    FakeViewer viewer;
    startFakeViewer(&viewer);
    std::vector<std::string> arguments = portOptions(viewer);
    arguments.insert(arguments.end(), {"-f", path});
    ClientRun run = runClient(arguments);
    stopFakeViewer(&viewer);
    std::remove(path.c_str());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(viewer.connections, 0);
    EXPECT_EQ(run.err.rfind("line 4: select 20 x: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\nline 8: query: "), std::string::npos) << run.err;
}

TEST(RemoteClientRaw, SendsExactlyItsBytesInOneWriteAndPrintsWhateverComes)
{
    FakeViewer viewer;
    viewer.replies = {"499"};
    // After the compiler has read the escapes, the client gets \x53\x30, which is "S0", and
    // 6\\\xff, which is the byte 6, one backslash and the byte 0xff.
    ClientRun run = runAgainstFake(&viewer, {"raw \\x53\\x30", "raw 6\\\\\\xff"}, "0.3");
    EXPECT_EQ(run.status, 0) << run.err;
    // The fake stores one message for each receive, so two entries of two and three bytes show
    // that each raw command went out in one piece and was not padded to four.
    ASSERT_EQ(viewer.messages.size(), 2u);
    EXPECT_EQ(viewer.messages[0], std::string("S0"));
    EXPECT_EQ(viewer.messages[1], std::string("6\\\xff"));
    // The first raw message starts with S, so the fake answers it, and the client prints the
    // answer although no query command asked for it.
    EXPECT_EQ(run.out, "499\n");
}

TEST(RemoteClientRaw, AfterRawAQueryMayGoUnansweredUntilAModeCommand)
{
    // The raw bytes set the twist mode behind the client's back, so the
    // query is not answered: that is no failure. The mode command makes the
    // state known again, and then a missing reply is one.
    FakeViewer viewer;
    viewer.replies = {"", "", ""};
    ClientRun run = runAgainstFake(&viewer, {"raw 0100", "query", "mode taper", "query"}, "0.2");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(sentStream(viewer), "0100S0000000S000");
    EXPECT_EQ(run.err.rfind("line 4: query: no reply", 0), 0u) << run.err;
    // Once the state is unknown, the check leaves queries and selects alone,
    // but a point outside every net is still refused.
    FakeViewer other;
    // Point 20 lies outside the surface net but inside the lattice, so with the mode unknown it
    // passes; 70 lies outside both. The raw bytes would in fact set the surface mode, but the
    // check does not read them.
    run = runAgainstFake(&other, {"raw 0300", "select 20 x", "query", "select 70 x"}, "0.2");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("line 4: select 70 x: ", 0), 0u) << run.err;
}

TEST(RemoteClientPrompt, ABadLineIsRefusedAndTheSessionGoesOn)
{
    FakeViewer viewer;
    viewer.replies = {"499"};
    startFakeViewer(&viewer);
    // The last argument makes the input count as a terminal, so the client prompts and takes the
    // lines one by one instead of checking them all first.
    ClientRun run = runClient(
        portOptions(viewer), "select 3 x\n\nmode 9\nselcet 3 x\nclear\nquery\nquit\nsolid\n", true);
    stopFakeViewer(&viewer);
    // Refused lines do not count against the session here, whereas in a script one bad line gives
    // status 2.
    EXPECT_EQ(run.status, 0) << run.err;
    // A line just typed has no number to name; an unknown word is named
    // with the commands the prompt takes, the nearest first when one is near.
    EXPECT_EQ(run.err.find("line "), std::string::npos) << run.err;
    // All but the last begin with the prompt's "> ", which goes to standard error together with
    // the refusals. The last piece checks the end of the command list, with the prompt's own
    // "help".
    for (const char* said : {"> select 3 x: select works in the surface and ffd modes only",
                             "> mode 9: mode 9 is outside 0 ... 4",
                             "> unknown command \"selcet\" (did you mean \"select\"?); commands: "
                             "mode, solid",
                             "> unknown command \"clear\"; commands: mode, solid",
                             ", quit, picture, film, shape, help\n"}) {
        EXPECT_NE(run.err.find(said), std::string::npos) << said << "\n" << run.err;
    }
    // Standard output holds the reply alone, free of prompts and complaints.
    EXPECT_EQ(run.out, "499\n");
    // Nothing after quit: the viewer has gone.
    EXPECT_EQ(sentStream(viewer), "S000Q000");
}

TEST(RemoteClientPrompt, ScriptsComeFromStandardInputWithDashFOrWhenItIsNoTerminal)
{
    // Both ways must act alike: the dash names standard input outright, and with no script given
    // at all it is read because it is no terminal.
    const std::vector<std::string> ways[] = {{"-f", "-"}, {}};
    for (const std::vector<std::string>& way : ways) {
        FakeViewer viewer;
        viewer.replies = {"499"};
        startFakeViewer(&viewer);
        std::vector<std::string> arguments = portOptions(viewer);
        arguments.insert(arguments.end(), way.begin(), way.end());
        ClientRun run = runClient(arguments, "mode ffd\nselect 63 z\nvalue 700\n");
        stopFakeViewer(&viewer);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(sentStream(viewer), "0400S6326700");
        EXPECT_EQ(run.out, "499\n");
    }
}

TEST(RemoteClientUsage, BadOptionsExitTwoAndHelpShowsExamples)
{
    // None of these needs a viewer, as the options are refused first. 70000 is above the highest
    // port, "-f -" with "solid" gives two scripts at once, and a watch is either "none" or a port
    // from 1 up.
    const std::vector<std::string> bad[] = {
        {"--port", "70000", "solid"},
        {"--bogus"},
        {"--reply-timeout", "soon", "solid"},
        {"-f", "/nonexistent/tour.txt"},
        {"-f", "-", "solid"},
        {"--host"},
        {"--watch", "0", "solid"},
        {"--watch", "hub", "solid"},
    };
    for (const std::vector<std::string>& arguments : bad) {
        ClientRun run = runClient(arguments);
        EXPECT_EQ(run.status, 2) << arguments.front();
        EXPECT_NE(run.err, "") << arguments.front();
    }
    // Help that was asked for is a success and goes to standard output, unlike the complaints
    // above.
    ClientRun help = runClient({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("plasticarium-remote 'mode surface' 'select 5 z'"), std::string::npos);
    EXPECT_NE(help.out.find("--reply-timeout"), std::string::npos);
}

// Which watch port a remote asks for the session's state, if any.
TEST(RemoteClientUsage, TheWatchPortIsTheSessionsOrTheOneAfterThePort)
{
    struct Case {
        std::vector<std::string> arguments;
        // 0 when no watch is to be asked.
        int watch;
    };
    // 55555 and 55556 share one watch, so the first does not simply add one. Another port takes
    // the next, 6000 giving 6001, but 65535 has no next port and gives 0. A watch named by the
    // user goes before both rules.
    const Case cases[] = {
        {{}, 55557},
        {{"--port", "55555"}, 55557},
        {{"--port", "55556"}, 55557},
        {{"--port", "6000"}, 6001},
        {{"--port", "65535"}, 0},
        {{"--port", "55556", "--watch", "none"}, 0},
        {{"--watch", "7000"}, 7000},
        {{"--port", "55556", "--watch=7000"}, 7000},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = c.arguments;
        words.insert(words.begin(), "plasticarium-remote");
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        RemoteOptions options;
        std::string why;
        // Stops the test at once on a refusal, since the watch port would then be worked out from
        // options that were not fully read.
        ASSERT_TRUE(parseOptions(static_cast<int>(argv.size()), argv.data(), &options, &why))
            << why;
        std::string typed;
        for (const std::string& word : c.arguments)
            typed += word + " ";
        EXPECT_EQ(remoteWatchPort(options), c.watch) << typed;
    }
}

}  // namespace
