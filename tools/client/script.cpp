/*
 * Turns text into numbered script lines and tries the whole script on a copy of the viewer's
 * model. readScript feeds readLine's results to addScriptLine, which keeps the lines with
 * something in them; checkScript then parses each kept line in place and lets the good ones move
 * the model on. The commands in the lines hold no meaning before that check.
 */
#include "tools/client/script.h"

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
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n')
        line->push_back(static_cast<char>(c));
    // A last line without a line feed still counts; only an end of file with nothing read returns
    // false.
    if (c == EOF && line->empty())
        return false;
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return true;
}

void readScript(FILE* file, std::vector<ScriptLine>* script)
{
    std::string line;
    // The number counts blank and comment lines too, so it matches the line an editor shows.
    for (int number = 1; readLine(file, &line); ++number)
        addScriptLine(script, number, line);
}

std::string badLineText(int number, const std::string& text, const std::string& why)
{
    return "line " + std::to_string(number) + ": " + text + ": " + why;
}

bool checkLine(const ViewerModel& model, ScriptLine* line, std::string* why)
{
    return parseCommand(line->text, &line->command, why) && checkCommand(model, line->command, why);
}

bool checkFilming(const ScriptCommand& command, bool* filming, std::string* why)
{
    if (command.kind != CommandFilm)
        return true;
    // A refused line leaves *filming as it was: after film a.gif, a second film b.gif fails and a
    // later film end still fits.
    const bool ending = command.path.empty();
    if (ending && !*filming) {
        *why = "no film is being made: film FILE starts one";
        return false;
    }
    if (!ending && *filming) {
        *why = "a film is being made already: film end ends it";
        return false;
    }
    *filming = !ending;
    return true;
}

bool checkScript(const ViewerModel& start, std::vector<ScriptLine>* script,
                 std::vector<std::string>* problems)
{
    ViewerModel model = start;
    bool good = true;
    bool filming = false;
    for (ScriptLine& line : *script) {
        // A bad line is left out of the model, so that the lines after it
        // are judged as if it had been mended.
        std::string why;
        if (checkLine(model, &line, &why) && checkFilming(line.command, &filming, &why)) {
            followCommand(&model, line.command);
        } else {
            problems->push_back(badLineText(line.number, line.text, why));
            good = false;
        }
    }
    return good;
}
