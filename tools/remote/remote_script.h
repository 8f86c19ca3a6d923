#pragma once
// A whole script: its lines, where they came from, and the check that runs
// before anything is sent, since the viewer has one client per run and a
// half-run script would spend it.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/remote/remote_command.h"
#include "tools/remote/remote_model.h"

struct ScriptLine {
    int number = 0;    // line of the file, or position among the arguments
    std::string text;  // as cleaned by cleanLine: no comment, no outer blanks
    RemoteCommand command;
};

// Adds one line, numbered, unless it is blank or a comment.
void addScriptLine(std::vector<ScriptLine>* script, int number, const std::string& line);

// Reads every line of a file into the script, numbered from 1.
void readScript(FILE* file, std::vector<ScriptLine>* script);

// One line without its line feed (and carriage return); false at the end.
bool readLine(FILE* file, std::string* line);

// "line N: <text>: <why>" on err.
void reportBadLine(FILE* err, int number, const std::string& text, const std::string& why);

// Parses and checks every line against the model as it will be at that line,
// reporting each bad one. True when all are good; the parsed commands are
// filled in.
bool checkScript(std::vector<ScriptLine>* script, FILE* err);

// Parses and checks one line against the present model; on a bad line
// reports it and returns false.
bool checkLine(const ViewerModel& model, ScriptLine* line, FILE* err);
