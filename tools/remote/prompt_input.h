#pragma once
// Where plasticarium-remote's prompt reads its lines from.
//
// On a terminal the line is edited through libedit: Left and Right move in
// it, Up and Down recall earlier lines, Tab completes a command name or an
// argument word (or lists those that fit, when they share nothing more). The history is kept
// between runs in the file promptHistoryPath names (prompt_words.h), written whole after every
// line, so that a run killed midway keeps what it had. Anything else (a pipe, a file) is read line
// by line as it comes, with the prompt shown before each line, and no history is kept.
//
// Issues: the Windows build has no libedit; its prompt reads plain lines
// there, with the console's own editing (and its history for the session).

#include <cstdio>
#include <string>
#include <vector>

struct editline;
struct history;

struct PromptInput {
    FILE* in = nullptr;
    // The prompt, the completion lists and any trouble with the history.
    FILE* err = nullptr;
    // The command names that Tab completes.
    std::vector<std::string> names;
    // Shown before the next line; promptRead sets it.
    std::string prompt;
    // libedit's editor and history, when editing a terminal.
    editline* editor = nullptr;
    history* past = nullptr;
    std::string historyFile;
    // A write of the history failed and was named on err (once per run).
    bool historyWriteReported = false;
};

// Starts reading from `in`: with the editor when `in` is a terminal and the
// build has libedit, else plain. A history that cannot be read is named on
// err and left alone (never written over); editing goes on without keeping
// it. One that cannot be written is named on err once, and each later line
// tries again; the file on the disk is always a whole history, the last
// one written (platform/file_write.h).
void promptOpen(PromptInput* input, FILE* in, FILE* err, const std::vector<std::string>& names);

// Shows `prompt` and reads one line into *line, without its end of line.
// False at the end of the input (end-of-file, Ctrl-D on an empty line).
bool promptRead(PromptInput* input, const std::string& prompt, std::string* line);

// Ends the editing and puts the terminal back as it was.
void promptClose(PromptInput* input);
