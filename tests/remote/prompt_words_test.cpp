// The prompt's Tab completion and where it keeps its history.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/client/script_command.h"
#include "tools/remote/prompt_words.h"

namespace {

// What Tab should do with the text before the cursor: insert is what gets added, and choices are
// the names to list when nothing can be added.
struct CompletionCase {
    const char* beforeCursor;
    const char* insert;
    std::vector<std::string> choices;
};

TEST(RemotePromptCompletion, TheFirstWordCompletesFromTheCommandNames)
{
    std::vector<std::string> names = commandNames();
    names.push_back("help");
    // A unique match is finished with a space: "mo" gains "de ". A complete word such as "quit"
    // gains the space alone. Several matches gain the part they share, and only if there is none
    // are they listed, in the order of the names passed in.
    const CompletionCase cases[] = {
        {"mo", "de ", {}},
        {"  sw", "eep ", {}},
        {"quit", " ", {}},
        // "select" and "solid" share only the "s" typed, "sweep" too.
        {"s", "", {"solid", "select", "sweep"}},
        {"", "", names},
        {"q", "u", {}},  // query and quit share "qu"
        {"qu", "", {"query", "quit"}},
        {"x", "", {}},
        {"mode su", "", {}},  // past the first word nothing is completed
        {"mode ", "", {}},
    };
    for (const CompletionCase& c : cases) {
        const WordCompletion got = completeCommandName(c.beforeCursor, names);
        EXPECT_EQ(got.insert, c.insert) << "before the cursor: \"" << c.beforeCursor << "\"";
        EXPECT_EQ(got.choices, c.choices) << "before the cursor: \"" << c.beforeCursor << "\"";
    }
}

// A bare name may well fail to parse because its arguments are missing, so a failure counts only
// if it says the command is unknown.
TEST(RemotePromptCompletion, EveryNameItOffersIsACommandTheScriptsTake)
{
    for (const std::string& name : commandNames()) {
        ScriptCommand command;
        std::string why;
        if (!parseCommand(name, &command, &why)) {
            EXPECT_EQ(why.find("unknown command"), std::string::npos) << name << ": " << why;
        }
    }
}

// An absolute XDG_STATE_HOME wins. An unset, empty or relative one falls back to .local/state
// under HOME, and without an absolute HOME either the path is empty.
TEST(RemotePromptHistory, TheFileFollowsTheXdgStateFolder)
{
    struct Case {
        const char* xdgStateHome;
        const char* home;
        const char* file;
    };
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
