// The viewer's command line: its own options, the toolkit's passed over for
// glutInit (which opens the display only after the line has been checked),
// and the refusals, each named.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/viewer_options.h"
#include "platform/system_texts.h"

namespace {

// Runs fixed command lines through parseViewerOptions and compares either the options it fills in
// or the exact text of its refusal. Each line goes through parse(), which builds the argc and argv
// that main would get and hands back the verdict, the options and the reason together as a Parsed.
// Most tests walk a table of such lines, one row at a time, and nothing is carried from one row or
// test to the next, so their order is free. The last test leaves the parser aside and looks into
// the version and help texts.
const char* const GeometryRefused =
    "-geometry is not taken: the window stands at (0, 0); use --size WxH for its size";

// `good` starts false, so only the parser's own return value can make it true. `why` starts empty,
// so a check can print it whether or not the parser wrote a reason.
struct Parsed {
    bool good = false;
    ViewerOptions options;
    std::string why;
};

// Takes the words by value because it changes them: the program name is put in front, and the
// parser gets pointers to characters it may write to. The tables keep their rows as they were,
// ready for the failure messages.
Parsed parse(std::vector<std::string> words)
{
    // The name has to go in before any pointer is taken: inserting moves the strings along,
    // perhaps into new storage, and pointers to their characters would be left dangling. An empty
    // list becomes a line of one word.
    words.insert(words.begin(), "plasticarium");
    std::vector<char*> argv;
    // By reference, so that the pointers lead into `words` itself, which lives until parse()
    // returns. A copy made for each turn would be gone before the parser ran.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    Parsed parsed;
    // The count includes the program name, so "--port" and "5000" arrive as three words. No null
    // pointer follows the last word here, so the count alone marks the end.
    parsed.good = parseViewerOptions(static_cast<int>(argv.size()), argv.data(), &parsed.options,
                                     &parsed.why);
    return parsed;
}

// The empty line has to be accepted and leave the defaults. GoodLines leans on them: its rows that
// name no port expect 55555 too.
TEST(ViewerOptions, NoneGiveTheFlatOutViewerOnTheControlPort)
{
    const Parsed parsed = parse({});
    ASSERT_TRUE(parsed.good) << parsed.why;
    EXPECT_EQ(parsed.options.port, 55555);
    EXPECT_FALSE(parsed.options.sleepWhenIdle);
    EXPECT_FALSE(parsed.options.help);
    EXPECT_FALSE(parsed.options.version);
    EXPECT_EQ(parsed.options.width, 600);
    EXPECT_EQ(parsed.options.height, 360);
}

// Both limits, 32 and 8192, are allowed themselves; BadLinesAreNamed holds their outer neighbours,
// 31 and 8193. Leading zeros are mere padding, so 0600x0360 is 600 by 360, and of two sizes the
// later one counts. In the last row the size stands between two other options, which shows that
// each takes just its own value.
TEST(ViewerOptions, SizesInBothFormsAndAtTheirLimits)
{
    const struct {
        std::vector<std::string> words;
        int width;
        int height;
    } good[] = {
        {{"--size", "1200x720"}, 1200, 720},
        {{"--size=1920x1080"}, 1920, 1080},
        {{"--size", "32x32"}, 32, 32},
        {{"--size", "8192x8192"}, 8192, 8192},
        {{"--size", "0600x0360"}, 600, 360},
        {{"--size", "800x600", "--size", "640x480"}, 640, 480},
        {{"-display", ":3", "--size", "1000x700", "--port", "6000"}, 1000, 700},
    };
    for (const auto& row : good) {
        const Parsed parsed = parse(row.words);
        ASSERT_TRUE(parsed.good) << row.words[1] << ": " << parsed.why;
        EXPECT_EQ(parsed.options.width, row.width) << row.words[1];
        EXPECT_EQ(parsed.options.height, row.height) << row.words[1];
    }
}

// Ports 1 and 65535 are the ends of the range, and a repeated port keeps its last value. In
// "-display -geometry --version" the middle word is the display's value, so it is not refused, and
// reading goes on at --version. Help and version are both noted when both are given: neither ends
// the reading.
TEST(ViewerOptions, GoodLines)
{
    const struct {
        std::vector<std::string> words;
        int port;
        bool sleepWhenIdle;
        bool help;
        bool version;
    } good[] = {
        {{"--port", "5000"}, 5000, false, false, false},
        {{"--port=1"}, 1, false, false, false},
        {{"--port", "65535", "--sleep-when-idle"}, 65535, true, false, false},
        {{"--port", "1", "--port", "2"}, 2, false, false, false},
        // Every toolkit option passed over, the two with a value with it.
        {{"-display", ":7", "--sleep-when-idle", "-iconic", "-direct", "-indirect", "-gldebug",
          "-sync", "--port=6000"},
         6000,
         true,
         false,
         false},
        // A toolkit option's value is its own, whatever it looks like.
        {{"-display", "--help"}, 55555, false, false, false},
        {{"-display", "-geometry", "--version"}, 55555, false, false, true},
        {{"-h"}, 55555, false, true, false},
        {{"--help", "--version"}, 55555, false, true, true},
    };
    for (const auto& row : good) {
        const Parsed parsed = parse(row.words);
        // A refusal ends the test here and prints its reason; comparing the options of a line that
        // was not accepted would only bury that reason under more failures.
        ASSERT_TRUE(parsed.good) << row.words.front() << ": " << parsed.why;
        EXPECT_EQ(parsed.options.port, row.port) << row.words.front();
        EXPECT_EQ(parsed.options.sleepWhenIdle, row.sleepWhenIdle) << row.words.front();
        EXPECT_EQ(parsed.options.help, row.help) << row.words.front();
        EXPECT_EQ(parsed.options.version, row.version) << row.words.front();
    }
}

TEST(ViewerOptions, BindTakesOneIPv4Address)
{
    const struct {
        std::vector<std::string> words;
        std::uint32_t address;
    } good[] = {
        {{}, 0},
        {{"--bind", "127.0.0.1"}, 0x7f000001},
        {{"--bind=0.0.0.0"}, 0},
        {{"--bind", "192.168.10.254"}, 0xc0a80afe},
        {{"--bind", "255.255.255.255"}, 0xffffffff},
        {{"--bind", "010.0.0.1"}, 0x0a000001},  // decimal, as it reads
        {{"--bind", "10.0.0.1", "--bind", "127.0.0.2"}, 0x7f000002},
    };
    for (const auto& row : good) {
        const Parsed parsed = parse(row.words);
        ASSERT_TRUE(parsed.good) << parsed.why;
        // The last word holds the address that counted. The first row has no words, and back() on
        // an empty vector is undefined, so that row is shown as "none".
        EXPECT_EQ(parsed.options.bindAddress, row.address)
            << (row.words.empty() ? "none" : row.words.back());
    }
}

TEST(ViewerOptions, BadLinesAreNamed)
{
    const struct {
        std::vector<std::string> words;
        const char* why;
    } bad[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-port", "5000"}, "unknown option -port"},
        {{"--sleep-when-idle=yes"}, "unknown option --sleep-when-idle=yes"},
        {{"5000"}, "unknown option 5000"},
        {{"--help", "--bogus"}, "unknown option --bogus"},
        {{"--port"}, "--port needs a value"},
        {{"--port="}, "--port needs a value"},
        {{"--port", "0"}, "--port takes 1 ... 65535, not 0"},
        {{"--port", "65536"}, "--port takes 1 ... 65535, not 65536"},
        {{"--port", "+80"}, "--port takes 1 ... 65535, not +80"},
        {{"--port", "8o"}, "--port takes 1 ... 65535, not 8o"},
        {{"--port", "123456"}, "--port takes 1 ... 65535, not 123456"},
        {{"--bind"}, "--bind needs a value"},
        {{"--bind="}, "--bind needs a value"},
        {{"--bind", "localhost"},
         "--bind takes an IPv4 address such as 127.0.0.1 (0.0.0.0: every address), not localhost"},
        {{"--bind", "127.1"},
         "--bind takes an IPv4 address such as 127.0.0.1 (0.0.0.0: every address), not 127.1"},
        {{"--bind", "256.0.0.1"},
         "--bind takes an IPv4 address such as 127.0.0.1 (0.0.0.0: every address), not 256.0.0.1"},
        {{"--bind", "1.2.3.4.5"},
         "--bind takes an IPv4 address such as 127.0.0.1 (0.0.0.0: every address), not 1.2.3.4.5"},
        {{"--bind", "1..3.4"},
         "--bind takes an IPv4 address such as 127.0.0.1 (0.0.0.0: every address), not 1..3.4"},
        {{"--bind", "1.2.3.-4"},
         "--bind takes an IPv4 address such as 127.0.0.1 (0.0.0.0: every address), not 1.2.3.-4"},
        {{"--bind", "::1"},
         "--bind takes an IPv4 address such as 127.0.0.1 (0.0.0.0: every address), not ::1"},
        {{"--bind", "1.2.3.4 "},
         "--bind takes an IPv4 address such as 127.0.0.1 (0.0.0.0: every address), not 1.2.3.4 "},
        {{"-display"}, "-display needs a value"},
        {{"--port", "5000", "-sync", "-display"}, "-display needs a value"},
        // The window's place is fixed and --size sets its size: a geometry
        // would be overruled, so it is refused rather than passed on.
        {{"-geometry", "1000x700"}, GeometryRefused},
        {{"-geometry", "1000x700+50+50"}, GeometryRefused},
        {{"--port", "5000", "-geometry"}, GeometryRefused},
        {{"--size"}, "--size needs a value"},
        {{"--size="}, "--size needs a value"},
        {{"--size", "1200"}, "--size takes WxH, each side 32 ... 8192, not 1200"},
        {{"--size", "1200x"}, "--size takes WxH, each side 32 ... 8192, not 1200x"},
        {{"--size", "x720"}, "--size takes WxH, each side 32 ... 8192, not x720"},
        {{"--size", "1200X720"}, "--size takes WxH, each side 32 ... 8192, not 1200X720"},
        {{"--size", "31x100"}, "--size takes WxH, each side 32 ... 8192, not 31x100"},
        {{"--size", "100x8193"}, "--size takes WxH, each side 32 ... 8192, not 100x8193"},
        {{"--size", "-600x360"}, "--size takes WxH, each side 32 ... 8192, not -600x360"},
        {{"--size", "600x360+0+0"}, "--size takes WxH, each side 32 ... 8192, not 600x360+0+0"},
        {{"--size", "600 x360"}, "--size takes WxH, each side 32 ... 8192, not 600 x360"},
        {{"--size", "99999999x5"}, "--size takes WxH, each side 32 ... 8192, not 99999999x5"},
    };
    for (const auto& row : bad) {
        const Parsed parsed = parse(row.words);
        // Neither check stops the test, so one run shows all the rows that went wrong.
        EXPECT_FALSE(parsed.good) << row.words.front();
        EXPECT_EQ(parsed.why, row.why) << row.words.front();
    }
}

// The version is matched exactly but the help only in pieces, so its layout can change while the
// listed options and the default size stay in it.
TEST(ViewerOptions, VersionAndHelpSayWhatTheyAre)
{
    EXPECT_STREQ(viewerVersionText(), "plasticarium 1.0");
    const std::string help = viewerHelpText();
    for (const char* option :
         {"--port N", "--bind ADDR", "--size WxH", "(600x360)", "--sleep-when-idle", "--version",
          "--help", "-geometry", "The viewer refuses -geometry"}) {
        // find() gives npos when the piece is nowhere in the text; where it stands does not
        // matter.
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    // The toolkit's options and the manual in this system's words.
    EXPECT_NE(help.find(toolkitOptionsHelp()), std::string::npos);
    // Two yes-or-no answers that must agree: -display is absent exactly when helpForWindows() is
    // true. Where that is false, the same line demands that the word be there, so one test serves
    // both kinds of system.
    EXPECT_EQ(help.find("-display") == std::string::npos, helpForWindows());
    EXPECT_EQ(help.find("plasticarium(1)") == std::string::npos, helpForWindows());
}

}  // namespace
