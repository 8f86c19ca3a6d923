/*
 * Works out from plain strings what Tab inserts or lists, and where the history file lies, without
 * touching a terminal or a file. Completion splits the text before the cursor, picks a word list
 * by position, keeps the entries that begin with the last word and reduces them to one insertion
 * or a list of choices.
 */
#include "tools/remote/prompt_words.h"

#include <cctype>

#include "tools/client/script_command.h"

namespace {

bool isBlank(char c)
{
    // std::isspace is undefined for a negative char, which a byte of UTF-8 text can be, hence the
    // cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool absolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

}  // namespace

WordCompletion completeWord(const std::string& beforeCursor, const std::vector<std::string>& names)
{
    WordCompletion result;
    // The words before the cursor; the last is the one to complete ("" when
    // the cursor follows a blank).
    std::vector<std::string> words(1);
    for (char c : beforeCursor) {
        if (!isBlank(c)) {
            words.back() += c;
        } else if (!words.back().empty()) {
            // A new word starts only after a filled one, so leading and repeated blanks add no
            // empty words that would shift the argument's position.
            words.emplace_back();
        }
    }
    const std::string word = words.back();
    const std::vector<std::string> offered =
        words.size() == 1 ? names : argumentWords(words[0], words.size() - 1);
    std::vector<std::string> fitting;
    for (const std::string& name : offered) {
        if (name.compare(0, word.size(), word) == 0) {
            fitting.push_back(name);
        }
    }
    if (fitting.empty()) {
        return result;
    }
    if (fitting.size() == 1) {
        result.insert = fitting[0].substr(word.size()) + " ";
        return result;
    }
    size_t shared = fitting[0].size();
    for (const std::string& name : fitting) {
        size_t same = 0;
        while (same < shared && same < name.size() && name[same] == fitting[0][same]) {
            ++same;
        }
        shared = same;
    }
    // With "o" typed against on and off, shared is 1, no longer than the word, so both are listed.
    if (shared > word.size()) {
        result.insert = fitting[0].substr(word.size(), shared - word.size());
    } else {
        result.choices = fitting;
    }
    return result;
}

std::string promptHistoryPath(const char* xdgStateHome, const char* home)
{
    const char* const file = "/plasticarium/remote_history";
    if (absolute(xdgStateHome)) {
        return std::string(xdgStateHome) + file;
    }
    if (absolute(home)) {
        return std::string(home) + "/.local/state" + file;
    }
    return "";
}
