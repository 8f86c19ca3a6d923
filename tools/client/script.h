#pragma once
// A whole script: its lines, where they came from, and the check that runs
// before anything is sent, since the viewer has one client per run and a
// half-run script would spend it.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/client/script_command.h"
#include "tools/client/viewer_model.h"

struct ScriptLine {
    int number = 0;    // line of the file, or position among the arguments
    std::string text;  // as cleaned by cleanLine: no comment, no outer blanks
    ScriptCommand command;
};

// Adds one line, numbered, unless it is blank or a comment.
void addScriptLine(std::vector<ScriptLine>* script, int number, const std::string& line);

// Reads every line of a file into the script, numbered from 1.
void readScript(FILE* file, std::vector<ScriptLine>* script);

// One line without its line feed (and carriage return); false at the end.
bool readLine(FILE* file, std::string* line);

// "line N: <text>: <why>", the one form in which both clients show a bad line.
std::string badLineText(int number, const std::string& text, const std::string& why);

// Parses one line and checks it against the model as it stands; on a bad
// line gives the reason in *why.
bool checkLine(const ViewerModel& model, ScriptLine* line, std::string* why);

// Whether a film line fits: film FILE while no film is being made, film end
// while one is; *filming follows. Other lines always fit.
bool checkFilming(const ScriptCommand& command, bool* filming, std::string* why);

// Parses and checks every line against the model as it will be at that line,
// starting from `start` (a fresh viewer's for a script run on its own, the
// followed state for one played into a running session). True when all are
// good; otherwise each bad line's badLineText is in *problems. The parsed
// commands are filled in.
bool checkScript(const ViewerModel& start, std::vector<ScriptLine>* script,
                 std::vector<std::string>* problems);
