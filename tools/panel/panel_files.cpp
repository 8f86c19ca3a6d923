#include "tools/panel/panel_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_write.h"
#include "platform/path_join.h"
#include "tools/client/script.h"
#include "tools/panel/panel_history.h"
#include "tools/panel/panel_outbox.h"
#include "tools/panel/panel_player.h"
#include "tools/panel/panel_session.h"

namespace {

// The beginnings of a failed save's error, as writeWholeFile words it.
const std::string CannotWrite = "cannot write ";
const std::string CouldNotWriteAll = "could not write all of ";

const std::string WillNotWrite = "will not write over ";
const std::string FileName = "plasticarium-session.txt";

// Whether two names lead to the same file (a link or another spelling
// included); false when either is missing.
bool sameFile(const std::string& one, const std::string& other)
{
    if (one.empty() || other.empty())
        return false;
    std::error_code ignored;
    return std::filesystem::equivalent(one, other, ignored);
}

// Writes the recording whole (platform/file_write.h), so a failure never
// leaves half a script where a whole one was.
void writeRecording(PanelState* state)
{
    PanelUi* ui = &state->ui;
    const std::string& path = ui->scriptFile;
    // The data folder may not exist yet; a folder the user named must.
    if (path == ui->defaultFile) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    }
    std::string why;
    if (!writeWholeFile(path, recordedScript(*state), NewFileShared, &why)) {
        state->error = why;
        return;
    }
    // Only a played script that had gone can be here: the file is ours now.
    if (sameFile(path, ui->playedFile))
        ui->playedFile.clear();
    ui->savedFile = path;
    const size_t count = state->recorded.size();
    ui->notice = "saved the state it began from and " + std::to_string(count) +
                 (count == 1 ? " command to " : " commands to ") + path;
}

// Reads the file, checks it whole and plays it; a bad line is listed in
// ui.problems and nothing is sent.
void playFile(PanelState* state, const std::string& path)
{
    PanelUi* ui = &state->ui;
    ui->problems.clear();
    state->changed = true;
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        state->error = "cannot read " + path + ": " + std::strerror(errno);
        return;
    }
    std::vector<ScriptLine> lines;
    readScript(file, &lines);
    std::fclose(file);
    if (!playScript(state, path, lines, &ui->problems)) {
        state->error = path + " was refused, nothing was sent:";
        return;
    }
    // The log says that it plays.
    state->error.clear();
    ui->notice.clear();
}

}  // namespace

std::string sessionsFolder(const char* dataHome, const char* home)
{
    const std::string script = defaultScriptFile(dataHome, home);
    if (script == FileName)
        return "";
    return joinPath(std::filesystem::path(script).parent_path().string(), "sessions");
}

std::string newSessionFile(const std::string& folder, std::time_t when, const std::string& suffix,
                           std::string* why)
{
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (failed) {
        *why = folder + ": " + failed.message();
        return "";
    }
    char stamp[32] = "";
    // The panel has one thread: localtime's shared result is safe here.
    if (const std::tm* local = std::localtime(&when))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", local);
    const std::string stem = std::string("session-") + stamp + suffix;
    std::string path = joinPath(folder, stem + ".txt");
    for (int again = 2; std::filesystem::exists(std::filesystem::symlink_status(path, failed));
         ++again)
        path = joinPath(folder, stem + "-" + std::to_string(again) + ".txt");
    return path;
}

void saveSessionFile(PanelState* state)
{
    HubSession* session = &state->session;
    state->changed = true;
    if (!sessionFollowing(*state) || session->saveText.empty()) {
        state->ui.notice = "Save session writes a shared session: this panel follows none "
                           "(plasticarium-panel --launch starts or joins one)";
        return;
    }
    std::string why;
    const std::string path =
        newSessionFile(state->ui.sessionsFolder, std::time(nullptr), "-saved", &why);
    FileWrite out;
    if (path.empty() || !beginNewFileWrite(path, NewFileShared, &out, &why)) {
        state->error = "cannot save the session: " + why;
        return;
    }
    std::fwrite(session->saveText.data(), 1, session->saveText.size(), out.file);
    if (!finishNewFileWrite(&out, &why)) {
        state->error = "cannot save the session: " + why;
        return;
    }
    addLog(state, "saved the session as " + path);
}

std::string defaultScriptFile(const char* dataHome, const char* home)
{
    // XDG's rule: a data home that is not an absolute path is to be ignored.
    if (dataHome && dataHome[0] && std::filesystem::path(dataHome).is_absolute())
        return joinPath(joinPath(dataHome, "plasticarium"), FileName);
    if (home && home[0])
        return std::string(home) + "/.local/share/plasticarium/" + FileName;
    return FileName;
}

void saveScriptFile(PanelState* state)
{
    // Either the error or the notice of this save is shown, never one left
    // over from an earlier save; an error of the link stays.
    PanelUi* ui = &state->ui;
    state->changed = true;
    ui->notice.clear();
    for (const std::string* start : {&CannotWrite, &CouldNotWriteAll, &WillNotWrite}) {
        if (state->error.rfind(*start, 0) == 0)
            state->error.clear();
    }
    if (sameFile(ui->scriptFile, ui->playedFile)) {
        state->error = WillNotWrite + ui->scriptFile +
                       ": it is the script Play read. Save under another name.";
        return;
    }
    std::error_code ignored;
    if (std::filesystem::exists(ui->scriptFile, ignored) &&
        !sameFile(ui->scriptFile, ui->savedFile)) {
        ui->question = QuestionOverwrite;
        return;
    }
    writeRecording(state);
}

void newRecording(PanelState* state)
{
    if (state->player.playing)
        return;
    state->ui.notice = startRecording(state)
                           ? "recording anew from the present state"
                           : "the state is unknown after raw bytes: choose a mode, then record";
    state->changed = true;
}

void answerOverwrite(PanelState* state, bool overwrite)
{
    PanelUi* ui = &state->ui;
    if (ui->question != QuestionOverwrite)
        return;
    ui->question = QuestionNone;
    state->changed = true;
    if (overwrite)
        writeRecording(state);
    else
        ui->notice = "nothing saved: " + ui->scriptFile + " is as it was";
}

void playScriptFile(PanelState* state)
{
    PanelUi* ui = &state->ui;
    // A refused script is still the user's: Save leaves it alone too.
    ui->playedFile = ui->scriptFile;
    playFile(state, ui->scriptFile);
}

void playPreset(PanelState* state, size_t index)
{
    if (index >= state->ui.presets.size())
        return;
    // A preset is one step back for undo, like any change of the panel's.
    if (panelReady(*state) && !state->player.playing && state->model.known)
        rememberState(state, CoalesceNone);
    playFile(state, state->ui.presets[index].path);
}
