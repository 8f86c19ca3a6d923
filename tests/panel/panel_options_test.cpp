// The panel's command line: its own options, the toolkit's passed over for
// glutInit (which opens the display only after the line has been checked),
// and the refusals.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/panel/panel_options.h"

namespace {

// The outcome of one parse: the parser's return value, the options it filled in and, for a refused
// line, its message.
struct Parsed {
    bool good = false;
    PanelOptions options;
    std::string why;
};

// Takes the words by value because it adds to them and hands out writable pointers into them;
// those pointers last only until it returns.
Parsed parse(std::vector<std::string> words)
{
    // The program's name has to go in before any pointer is taken, since inserting can move the
    // strings and leave earlier pointers dangling. The array built from them holds exactly argc
    // entries, with no null pointer after the last as main's argv has.
    words.insert(words.begin(), "plasticarium-panel");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    Parsed parsed;
    parsed.good =
        parsePanelOptions(static_cast<int>(argv.size()), argv.data(), &parsed.options, &parsed.why);
    return parsed;
}

TEST(PanelOptions, OwnOptionsAndTheToolkitsTogether)
{
    // -sync stands alone while -display and -geometry take the next word: were -sync given a value
    // too, it would swallow --port=5000.
    Parsed parsed = parse({"-display", ":7", "--host", "viewer.local", "-sync", "--port=5000",
                           "-geometry", "400x700+0+0", "--script", "s.txt"});
    ASSERT_TRUE(parsed.good) << parsed.why;
    EXPECT_EQ(parsed.options.host, "viewer.local");
    EXPECT_EQ(parsed.options.port, 5000);
    EXPECT_EQ(parsed.options.scriptFile, "s.txt");
    EXPECT_EQ(parsed.options.display, ":7");
    EXPECT_FALSE(parsed.options.launch);
    EXPECT_TRUE(parsed.options.geometryGiven);
    // The whole result is replaced, so geometryGiven below is false because this line has no
    // -geometry, not left over from the first.
    parsed = parse({"-display", ":7", "--launch", "--script", "s.txt"});
    ASSERT_TRUE(parsed.good) << parsed.why;
    EXPECT_TRUE(parsed.options.launch);
    EXPECT_EQ(parsed.options.port, 55555) << "a launched session's hub";
    EXPECT_FALSE(parsed.options.geometryGiven);
    // Without --size the flag stays false, yet width and height still hold usable defaults, 600 by
    // 360.
    EXPECT_FALSE(parsed.options.sizeGiven);
    EXPECT_EQ(parsed.options.viewerWidth, 600);
    EXPECT_EQ(parsed.options.viewerHeight, 360);
    EXPECT_FALSE(parsed.options.help);
    EXPECT_TRUE(parse({"-iconic", "--help"}).options.help);
}

TEST(PanelOptions, TheViewersSizeInBothForms)
{
    // The size is accepted with and without --launch, as a separate word and after an equals sign.
    for (const auto& words : {std::vector<std::string>{"--size", "1200x720"},
                              std::vector<std::string>{"--launch", "--size=1200x720"}}) {
        Parsed parsed = parse(words);
        ASSERT_TRUE(parsed.good) << parsed.why;
        EXPECT_TRUE(parsed.options.sizeGiven);
        EXPECT_FALSE(parsed.options.geometryGiven);
        EXPECT_EQ(parsed.options.viewerWidth, 1200);
        EXPECT_EQ(parsed.options.viewerHeight, 720);
    }
}

TEST(PanelOptions, BadOptionsAreNamed)
{
    // Messages are compared whole, so a change of wording fails here. --help does not hide a later
    // bad option, an empty value counts as missing, and --launch clashes with --host or --port in
    // either order.
    const struct {
        std::vector<std::string> words;
        const char* why;
    } bad[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-display"}, "-display needs a value"},
        {{"--port", "70000"}, "--port takes 1 ... 65535, not 70000"},
        {{"--host"}, "--host needs a value"},
        {{"--script="}, "--script needs a value"},
        {{"--help", "--bogus"}, "unknown option --bogus"},
        {{"--launch", "--port", "55556"},
         "--launch starts or joins the session on this machine's own ports: give --host and "
         "--port without it"},
        {{"--host=example.org", "--launch"},
         "--launch starts or joins the session on this machine's own ports: give --host and "
         "--port without it"},
        {{"--size"}, "--size needs a value"},
        {{"--size", "1200"}, "--size takes WxH, each side 32 ... 8192, not 1200"},
        {{"--size=10x10"}, "--size takes WxH, each side 32 ... 8192, not 10x10"},
    };
    for (const auto& row : bad) {
        Parsed parsed = parse(row.words);
        EXPECT_FALSE(parsed.good) << row.words.front();
        EXPECT_EQ(parsed.why, row.why);
    }
}

}  // namespace
