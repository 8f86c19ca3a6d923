#pragma once
// What the prompt's line editor decides without a terminal: how Tab
// completes the word before the cursor, and where the history is kept.

#include <string>
#include <vector>

struct WordCompletion {
    // The text to insert at the cursor: the rest of the one name that fits
    // (and a blank after it), or the part that every fitting name shares.
    std::string insert;
    // The names that fit, when there is more than one and nothing more to
    // insert: shown so that the user can type on. Empty otherwise.
    std::vector<std::string> choices;
};

// Completes the first word of the line, given the text before the cursor,
// from `names`. Only the first word is a command name: past it, and where no
// name fits, the result is empty.
WordCompletion completeCommandName(const std::string& beforeCursor,
                                   const std::vector<std::string>& names);

// The history file: $XDG_STATE_HOME/plasticarium/remote_history, or
// ~/.local/state/plasticarium/remote_history when XDG_STATE_HOME is unset,
// empty or not absolute (as the XDG base directory rules say). Empty when
// neither gives an absolute folder. Either argument may be null.
std::string promptHistoryPath(const char* xdgStateHome, const char* home);
