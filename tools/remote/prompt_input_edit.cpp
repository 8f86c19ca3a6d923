// The prompt with line editing and history, through libedit.
#include "tools/remote/prompt_input.h"

#include <histedit.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_write.h"
#include "tools/client/script.h"
#include "tools/remote/prompt_words.h"

namespace {

// The most entries held in memory, and so the most that a save writes to the history file.
constexpr int HistoryLines = 1000;

// libedit hands its callbacks only the editor. promptOpen stores the PromptInput as the editor's
// client data and this fetches it back, so the PromptInput must stay at one address until
// promptClose.
PromptInput* inputOf(EditLine* editor)
{
    void* data = nullptr;
    el_get(editor, EL_CLIENTDATA, &data);
    return static_cast<PromptInput*>(data);
}

// Called by libedit whenever it draws the line. The pointer goes into input->prompt, which
// promptRead sets before el_gets and which stays unchanged during the edit.
char* showPrompt(EditLine* editor)
{
    return const_cast<char*>(inputOf(editor)->prompt.c_str());
}

unsigned char completeName(EditLine* editor, int)
{
    PromptInput* input = inputOf(editor);
    const LineInfo* line = el_line(editor);
    const std::string before(line->buffer, line->cursor);
    const WordCompletion completion = completeWord(before, input->names);
    if (!completion.insert.empty()) {
        return el_insertstr(editor, completion.insert.c_str()) == 0 ? CC_REFRESH : CC_ERROR;
    }
    if (completion.choices.empty()) {
        return CC_ERROR;
    }
    std::fprintf(input->err, "\n");
    for (const std::string& choice : completion.choices) {
        std::fprintf(input->err, "%s  ", choice.c_str());
    }
    std::fprintf(input->err, "\n");
    std::fflush(input->err);
    return CC_REDISPLAY;
}

// Makes each missing folder of the history file's path, private to the
// user as state folders should be.
bool makeFolders(const std::string& file, std::string* why)
{
    // Starting at 1 skips the root slash. For /a/b/f the folders are /a and then /a/b, parents
    // first as mkdir needs; the last part, the file, is not made.
    for (size_t slash = file.find('/', 1); slash != std::string::npos;
         slash = file.find('/', slash + 1)) {
        const std::string folder = file.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            *why = folder + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// Clearing the name is what stops remember from saving again, so the trouble is told once while
// recall goes on within the session.
void dropHistoryFile(PromptInput* input, const std::string& why)
{
    std::fprintf(input->err, "plasticarium-remote: the history is not kept: %s\n", why.c_str());
    std::fflush(input->err);
    input->historyFile.clear();
}

void openHistory(PromptInput* input)
{
    HistEvent event;
    input->past = history_init();
    if (input->past == nullptr) {
        return;
    }
    history(input->past, &event, H_SETSIZE, HistoryLines);
    // A line equal to the one just before it is not entered a second time.
    history(input->past, &event, H_SETUNIQUE, 1);
    // Attached before the file is looked for, so that Up and Down work even when every path below
    // gives up on keeping the history.
    el_set(input->editor, EL_HIST, history, input->past);
    input->historyFile = promptHistoryPath(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    if (input->historyFile.empty()) {
        dropHistoryFile(input, "neither XDG_STATE_HOME nor HOME names a folder");
        return;
    }
    std::string why;
    if (!makeFolders(input->historyFile, &why)) {
        dropHistoryFile(input, why);
        return;
    }
    // A first run has no file yet; one that is there must be readable.
    if (history(input->past, &event, H_LOAD, input->historyFile.c_str()) < 0 &&
        access(input->historyFile.c_str(), F_OK) == 0) {
        dropHistoryFile(input, input->historyFile + ": cannot be read");
    }
}

void remember(PromptInput* input, const std::string& line)
{
    if (input->past == nullptr || cleanLine(line).empty()) {
        return;
    }
    HistEvent event;
    history(input->past, &event, H_ENTER, line.c_str());
    if (input->historyFile.empty()) {
        return;
    }
    // Written whole, beside the old file and moved over it: a full disk
    // leaves the last history as it was, not cut off in its last line. A
    // failure is said once; each line tries again, so the history is whole
    // on the disk as soon as there is room.
    FileWrite out;
    std::string why;
    bool written = beginFileWrite(input->historyFile, NewFilePrivate, &out, &why);
    if (written && history(input->past, &event, H_SAVE_FP, out.file) < 0) {
        abandonFileWrite(&out);
        why = "could not write all of " + input->historyFile;
        written = false;
    }
    if (written) {
        written = finishFileWrite(&out, &why);
    }
    if (!written && !input->historyWriteReported) {
        std::fprintf(input->err, "plasticarium-remote: the history is not saved: %s\n",
                     why.c_str());
        std::fflush(input->err);
        input->historyWriteReported = true;
    }
}

}  // namespace

void promptOpen(PromptInput* input, FILE* in, FILE* err, const std::vector<std::string>& names)
{
    input->in = in;
    input->err = err;
    input->names = names;
    if (isatty(fileno(in)) == 0) {
        return;
    }
    input->editor = el_init("plasticarium-remote", in, err, err);
    if (input->editor == nullptr) {
        return;
    }
    el_set(input->editor, EL_CLIENTDATA, input);
    el_set(input->editor, EL_EDITOR, "emacs");
    // The terminal is put back as it was on a signal, and follows a resize.
    el_set(input->editor, EL_SIGNAL, 1);
    el_set(input->editor, EL_PROMPT, showPrompt);
    el_set(input->editor, EL_ADDFN, "plasticarium-complete", "complete a command or its argument",
           completeName);
    el_set(input->editor, EL_BIND, "^I", "plasticarium-complete", nullptr);
    openHistory(input);
    // The user's own ~/.editrc (or $EDITRC) has the last word on the keys.
    el_source(input->editor, nullptr);
}

bool promptRead(PromptInput* input, const std::string& prompt, std::string* line)
{
    input->prompt = prompt;
    if (input->editor == nullptr) {
        std::fprintf(input->err, "%s", prompt.c_str());
        std::fflush(input->err);
        return readLine(input->in, line);
    }
    int count = 0;
    const char* text = el_gets(input->editor, &count);
    if (text == nullptr || count <= 0) {
        return false;
    }
    // The text belongs to libedit and still has its line end, so it is copied first and then
    // trimmed.
    line->assign(text, static_cast<size_t>(count));
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) {
        line->pop_back();
    }
    remember(input, *line);
    return true;
}

// The editor goes first because it still refers to the history. Nulling both pointers makes a
// second call harmless; the FILE itself is not closed here.
void promptClose(PromptInput* input)
{
    if (input->editor != nullptr) {
        el_end(input->editor);
        input->editor = nullptr;
    }
    if (input->past != nullptr) {
        history_end(input->past);
        input->past = nullptr;
    }
    input->in = nullptr;
}
