// The prompt's Tab completion and where it keeps its history.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/client/script_command.h"
#include "tools/remote/prompt_words.h"

namespace {

// One row of a completion table. A row fills at most one of insert and choices: text to insert
// when the candidates agree on more than was typed, a list when they part at once, and neither
// when nothing fits.
struct CompletionCase {
    const char* beforeCursor;
    // Just the letters still missing, not the whole word. A closing space belongs to it once a
    // single candidate is left: "mo" gives "de ", but "q" gives "u" without one.
    const char* insert;
    // Compared as a whole vector, so the order counts as well as the words.
    std::vector<std::string> choices;
};

TEST(RemotePromptCompletion, TheFirstWordCompletesFromTheCommandNames)
{
    std::vector<std::string> names = commandNames();
    // The prompt's own word is not among the scripts' names, so it is added here. The row with an
    // empty word expects this whole list back, in this order.
    names.push_back("help");
    const CompletionCase cases[] = {
        {"mo", "de ", {}},
        {"  sw", "eep ", {}},
        {"quit", " ", {}},
        // "select" and "solid" share only the "s" typed, "sweep" and
        // "shape" too.
        {"s", "", {"solid", "select", "sweep", "shape"}},
        {"", "", names},
        {"q", "u", {}},  // query and quit share "qu"
        {"qu", "", {"query", "quit"}},
        {"x", "", {}},
    };
    for (const CompletionCase& c : cases) {
        const WordCompletion got = completeWord(c.beforeCursor, names);
        EXPECT_EQ(got.insert, c.insert) << "before the cursor: \"" << c.beforeCursor << "\"";
        EXPECT_EQ(got.choices, c.choices) << "before the cursor: \"" << c.beforeCursor << "\"";
    }
}

TEST(RemotePromptCompletion, AnArgumentCompletesFromTheWordsItsCommandTakes)
{
    const std::vector<std::string> names = commandNames();
    // A trailing space ends the word before it: "mode " asks for a first argument, "mode surface "
    // for a second, which mode does not take. Without the space the word is still being typed, so
    // "select 12 y" gets only its space.
    const CompletionCase cases[] = {
        {"mode su", "rface ", {}},
        {"mode ", "", {"taper", "twist", "bend", "surface", "ffd"}},
        {"mode t", "", {"taper", "twist"}},
        {"mode  f", "fd ", {}},
        {"solid o", "", {"on", "off"}},
        {"solid of", "f ", {}},
        {"controls ", "o", {}},  // on and off share the "o"
        {"object c", "ube ", {}},
        {"object ", "", {"torus", "cube"}},
        {"select 5 ", "", {"x", "y", "z"}},
        {"select 12 y", " ", {}},
        {"sweep a", "zimuth ", {}},
        {"sweep ", "", {"elevation", "azimuth", "value"}},
        // Numbers, names of marks and raw bytes are the user's own.
        {"select ", "", {}},
        {"value ", "", {}},
        {"elevation 3", "", {}},
        {"mark ", "", {}},
        // Past the arguments a command takes, nothing.
        {"mode surface ", "", {}},
        {"solid on o", "", {}},
        {"select 5 z ", "", {}},
        {"nosuch ", "", {}},
    };
    for (const CompletionCase& c : cases) {
        const WordCompletion got = completeWord(c.beforeCursor, names);
        EXPECT_EQ(got.insert, c.insert) << "before the cursor: \"" << c.beforeCursor << "\"";
        EXPECT_EQ(got.choices, c.choices) << "before the cursor: \"" << c.beforeCursor << "\"";
    }
}

TEST(RemotePromptCompletion, EveryArgumentWordItOffersIsOneTheScriptsTake)
{
    for (const std::string& name : commandNames()) {
        for (const std::string& word : argumentWords(name, 1)) {
            // A sweep gets four numbers after its word, giving "sweep elevation 0 10 1 0"; for the
            // other commands the word alone completes the line, as in "mode taper".
            const std::string line =
                name == "sweep" ? name + " " + word + " 0 10 1 0" : name + " " + word;
            ScriptCommand command;
            std::string why;
            EXPECT_TRUE(parseCommand(line, &command, &why)) << line << ": " << why;
        }
    }
    // The first argument of select is a point number, for which no words are offered, so the loop
    // above does not reach its coordinates. They are words of argument 2 and need a number before
    // them to parse.
    for (const std::string& coord : argumentWords("select", 2)) {
        ScriptCommand command;
        std::string why;
        EXPECT_TRUE(parseCommand("select 5 " + coord, &command, &why)) << coord << ": " << why;
    }
}

TEST(RemotePromptTypo, TheNearestCommandIsSuggestedWhenOneIsNear)
{
    std::vector<std::string> names = commandNames();
    names.push_back("help");
    const struct {
        const char* typed;
        // Empty when no suggestion is due. "elev" lacks five letters but begins one name only, so
        // it gets one; "qu" begins two and gets none.
        const char* nearest;
    } cases[] = {
        {"selcet", "select"},   // two letters swapped
        {"slect", "select"},    // one left out
        {"modee", "mode"},      // one added
        {"quiy", "quit"},       // one changed
        {"Mode", "mode"},       // another case
        {"elev", "elevation"},  // the one name it begins
        {"azimut", "azimuth"},
        {"hlep", "help"},
        {"clear", ""},  // nothing near
        {"s", ""},      // too short to tell
        {"xyz", ""},
        {"qu", ""},  // begins two names: query and quit
    };
    for (const auto& c : cases)
        EXPECT_EQ(nearestName(c.typed, names), c.nearest) << c.typed;
}

TEST(RemotePromptTypo, TheMessageNamesTheWordTheSuggestionAndEveryCommand)
{
    std::vector<std::string> names = commandNames();
    names.push_back("help");
    // The full text is compared, so a command added, renamed or moved in commandNames changes what
    // must stand here.
    EXPECT_EQ(
        unknownCommandText("clear", names),
        "unknown command \"clear\"; commands: mode, solid, object, controls, elevation, "
        "azimuth, value, query, select, sweep, wait, raw, mark, quit, picture, film, shape, help");
    // Searching backwards from position 0 finds the text only at the very start, so the result is
    // 0 on a match. The rest of the list is left to the check above.
    EXPECT_EQ(
        unknownCommandText("selcet", names)
            .rfind("unknown command \"selcet\" (did you mean \"select\"?); commands: mode, ", 0),
        0u);
}

TEST(RemotePromptCompletion, EveryNameItOffersIsACommandTheScriptsTake)
{
    for (const std::string& name : commandNames()) {
        ScriptCommand command;
        std::string why;
        if (!parseCommand(name, &command, &why)) {
            // A bare name may still be refused, for example for want of its number. The test fails
            // only if the reason is that the command is unknown.
            EXPECT_EQ(why.find("unknown command"), std::string::npos) << name << ": " << why;
        }
    }
}

TEST(RemotePromptHistory, TheFileFollowsTheXdgStateFolder)
{
    struct Case {
        const char* xdgStateHome;
        const char* home;
        const char* file;
    };
    // An unset, empty or relative state folder falls back to .local/state under the home folder.
    // If that is not absolute either, the path is empty.
    const Case cases[] = {
        {"/s", "/home/u", "/s/plasticarium/remote_history"},
        {nullptr, "/home/u", "/home/u/.local/state/plasticarium/remote_history"},
        {"", "/home/u", "/home/u/.local/state/plasticarium/remote_history"},
        {"relative/state", "/home/u", "/home/u/.local/state/plasticarium/remote_history"},
        {nullptr, nullptr, ""},
        {"", "not/absolute", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(promptHistoryPath(c.xdgStateHome, c.home), c.file)
            << "XDG_STATE_HOME " << (c.xdgStateHome ? c.xdgStateHome : "(unset)") << ", HOME "
            << (c.home ? c.home : "(unset)");
    }
}

}  // namespace
