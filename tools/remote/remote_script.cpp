/*
 * Turns text into numbered script lines and checks them by replay, without sending anything. Each
 * line is judged against a model that the good lines before it have moved on.
 */
#include "tools/remote/remote_script.h"

void addScriptLine(std::vector<ScriptLine>* script, int number, const std::string& line)
{
    std::string text = cleanLine(line);
    if (text.empty())
        return;
    ScriptLine entry;
    entry.number = number;
    entry.text = text;
    script->push_back(entry);
}

bool readLine(FILE* file, std::string* line)
{
    line->clear();
    // An int, so that EOF stays distinct from every byte value.
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n')
        line->push_back(static_cast<char>(c));
    // Only an end with nothing read counts as the end, so a last line without a line feed is still
    // returned: "a" and "a\n" both give one line.
    if (c == EOF && line->empty())
        return false;
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return true;
}

void readScript(FILE* file, std::vector<ScriptLine>* script)
{
    std::string line;
    for (int number = 1; readLine(file, &line); ++number)
        addScriptLine(script, number, line);
}

void reportBadLine(FILE* err, int number, const std::string& text, const std::string& why)
{
    std::fprintf(err, "line %d: %s: %s\n", number, text.c_str(), why.c_str());
    std::fflush(err);
}

bool checkLine(const ViewerModel& model, ScriptLine* line, FILE* err)
{
    std::string why;
    // The order matters: checkCommand needs the command that a successful parse has filled in.
    if (!parseCommand(line->text, &line->command, &why) ||
        !checkCommand(model, line->command, &why)) {
        reportBadLine(err, line->number, line->text, why);
        return false;
    }
    return true;
}

bool checkScript(std::vector<ScriptLine>* script, FILE* err)
{
    ViewerModel model;
    bool good = true;
    for (ScriptLine& line : *script) {
        // A bad line is left out of the model, so that the lines after it
        // are judged as if it had been mended.
        if (checkLine(model, &line, err))
            followCommand(&model, line.command);
        else
            good = false;
    }
    return good;
}
