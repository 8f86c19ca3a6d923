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

// Completes the word before the cursor, given the text before it: the
// first word from the command `names`, a later one from the words that
// argument takes (argumentWords: mode names, on/off, torus/cube, x/y/z, what
// a sweep moves). Where nothing fits, or the argument is a number, the
// result is empty.
WordCompletion completeWord(const std::string& beforeCursor, const std::vector<std::string>& names);

// The history file: $XDG_STATE_HOME/plasticarium/remote_history, or
// ~/.local/state/plasticarium/remote_history when XDG_STATE_HOME is unset,
// empty or not absolute (as the XDG base directory rules say). Empty when
// neither gives an absolute folder. Either argument may be null.
std::string promptHistoryPath(const char* xdgStateHome, const char* home);
