// The hub's command line: its defaults, each option in both forms, the
// watch port's rule, and each refusal named.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/hub/hub_options.h"

namespace {

// What one parse gave. The tests read options only after good is true, and compare why with the
// expected text when it is false.
struct Parsed {
    bool good = false;
    HubOptions options;
    std::string why;
};

// Runs the parser on the given words as main would, with a program name put in front as argument
// 0. The words are taken by value because the parser gets pointers to writable characters, which
// must belong to this call.
Parsed parse(std::vector<std::string> words)
{
    words.insert(words.begin(), "plasticarium-hub");
    std::vector<char*> argv;
    // The pointers are taken only after the insert, which may move the strings, and by reference,
    // since a pointer into a loop copy would dangle. No null pointer closes the list, so the count
    // alone marks its end.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    Parsed parsed;
    parsed.good =
        parseHubOptions(static_cast<int>(argv.size()), argv.data(), &parsed.options, &parsed.why);
    return parsed;
}

TEST(HubOptions, TheDefaultsAreAHubStartedByHand)
{
    const Parsed parsed = parse({});
    ASSERT_TRUE(parsed.good) << parsed.why;
    EXPECT_EQ(parsed.options.port, 55555);
    EXPECT_EQ(parsed.options.listen, 55556);
    // With no --watch given, the watch port follows from the listen port: 55556 + 1 = 55557.
    EXPECT_EQ(watchPort(parsed.options), 55557);
    EXPECT_EQ(parsed.options.quit, QuitByOwner);
    EXPECT_EQ(parsed.options.guests, GuestsDrive);
    EXPECT_EQ(parsed.options.ownerKeyFile, "");
    EXPECT_EQ(parsed.options.recordFile, "");
}

TEST(HubOptions, EachOptionTakesItsValue)
{
    // Each row lists the words, then the values expected after them; options a row does not set
    // are expected at their defaults. Rows that end before recordFile expect it empty. The default
    // watch port is usually listen + 1, as 6000 gives 6001, but listen 55555 gives 55557, not
    // 55556.
    const struct {
        std::vector<std::string> words;
        int listen;
        int watch;
        HubQuitRule quit;
        HubGuestRule guests;
        const char* keyFile;
        const char* recordFile = "";
    } good[] = {
        // A launched session's hub: the viewer's port for the clients, the
        // session's watch all the same.
        {{"--port", "55554", "--listen", "55555"}, 55555, 55557, QuitByOwner, GuestsDrive, ""},
        {{"--listen=6000"}, 6000, 6001, QuitByOwner, GuestsDrive, ""},
        {{"--listen", "6000", "--watch", "7000"}, 6000, 7000, QuitByOwner, GuestsDrive, ""},
        {{"--listen", "65535", "--watch", "7000"}, 65535, 7000, QuitByOwner, GuestsDrive, ""},
        {{"--quit", "anyone"}, 55556, 55557, QuitByAnyone, GuestsDrive, ""},
        {{"--quit=owner"}, 55556, 55557, QuitByOwner, GuestsDrive, ""},
        {{"--guests", "watch"}, 55556, 55557, QuitByOwner, GuestsWatch, ""},
        {{"--guests=drive"}, 55556, 55557, QuitByOwner, GuestsDrive, ""},
        {{"--owner-key", "/run/key"}, 55556, 55557, QuitByOwner, GuestsDrive, "/run/key"},
        {{"--owner-key=k"}, 55556, 55557, QuitByOwner, GuestsDrive, "k"},
        {{"--record", "s.txt"}, 55556, 55557, QuitByOwner, GuestsDrive, "", "s.txt"},
        {{"--record=/tmp/a b.txt"}, 55556, 55557, QuitByOwner, GuestsDrive, "", "/tmp/a b.txt"},
    };
    for (const auto& row : good) {
        const Parsed parsed = parse(row.words);
        // A refused row ends the whole test here, as its options would mean nothing.
        ASSERT_TRUE(parsed.good) << row.words.front() << ": " << parsed.why;
        EXPECT_EQ(parsed.options.listen, row.listen) << row.words.front();
        EXPECT_EQ(watchPort(parsed.options), row.watch) << row.words.front();
        EXPECT_EQ(parsed.options.quit, row.quit) << row.words.front();
        EXPECT_EQ(parsed.options.guests, row.guests) << row.words.front();
        EXPECT_EQ(parsed.options.ownerKeyFile, row.keyFile) << row.words.front();
        EXPECT_EQ(parsed.options.recordFile, row.recordFile) << row.words.front();
    }
}

TEST(HubOptions, BadLinesAreNamed)
{
    // Two rows break this rule: listen 65535 would put the default watch port at 65536, past the
    // range, and the other gives 6000 for both ports.
    const std::string watchRule =
        "the watch port must differ from --listen and lie within 1 ... 65535 (use --watch)";
    // A missing value and an empty one are told apart: "--owner-key" needs a value, "--owner-key="
    // needs a file. For "--guests=" the message ends in a space, because the refused value it
    // quotes is empty.
    const struct {
        std::vector<std::string> words;
        std::string why;
    } bad[] = {
        {{"--quit", "everyone"}, "--quit takes owner or anyone, not everyone"},
        {{"--quit"}, "--quit needs a value"},
        {{"--guests", "read"}, "--guests takes drive or watch, not read"},
        {{"--guests="}, "--guests takes drive or watch, not "},
        {{"--owner-key="}, "--owner-key needs a file"},
        {{"--owner-key"}, "--owner-key needs a value"},
        {{"--record="}, "--record needs a file"},
        {{"--record"}, "--record needs a value"},
        {{"--listen", "65535"}, watchRule},
        {{"--listen", "6000", "--watch", "6000"}, watchRule},
        {{"--listen", "0"}, "--listen takes 1 ... 65535, not 0"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"extra"}, "unexpected argument extra"},
    };
    for (const auto& row : bad) {
        const Parsed parsed = parse(row.words);
        EXPECT_FALSE(parsed.good) << row.words.front();
        EXPECT_EQ(parsed.why, row.why) << row.words.front();
    }
}

TEST(HubOptions, TheHelpNamesEveryOption)
{
    const std::string help = hubHelpText();
    for (const char* option :
         {"--host NAME", "--port N", "--connect-timeout S", "--listen N", "--bind ADDR",
          "--watch N", "--client-buffer B", "--quit owner|anyone", "--guests drive|watch",
          "--owner-key FILE", "--record FILE", "--help"}) {
        // Each option is sought together with its value's placeholder, so rewording either in the
        // help fails here; order and layout are free.
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

}  // namespace
