/*
 * Saves what the viewer shows as files: a PNG picture, a GIF animation or the shape as an OBJ
 * file. Each gets its path from newPicturePath and reports success in the log and failure in
 * state->error. An animation lives in PanelUi between calls: toggleRecording starts it,
 * recordingPass has to be called repeatedly to offer it frames, and a second toggle or the
 * window's closing finishes it. filmWatching tells whether filmWatch is open and must be closed.
 */
#include "tools/panel/panel_pictures.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/file_write.h"
#include "platform/path_join.h"
#include "platform/window_capture.h"
#include "tools/client/hub_picture.h"
#include "tools/client/png_file.h"
#include "tools/client/shape_request.h"
#include "tools/client/script_command.h"
#include "tools/panel/panel_outbox.h"

namespace {

// The viewer's window title.
const char* const ViewerTitle = "Plasticarium";

}  // namespace

// The first non-empty choice wins and is used as it is; only the fallback adds a subfolder. With
// home null or empty it is ./Pictures/plasticarium, under the working directory.
std::string picturesFolder(const std::string& option, const std::string& systemFolder,
                           const char* home)
{
    if (!option.empty())
        return option;
    if (!systemFolder.empty())
        return systemFolder;
    return std::string(home && *home ? home : ".") + "/Pictures/plasticarium";
}

std::string pictureFileName(std::time_t when, int mode, const char* extension)
{
    char stamp[32] = "";
    // The panel has one thread: localtime's shared result is safe here.
    if (const std::tm* local = std::localtime(&when))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", local);
    // The range check keeps modeName from being asked about a number that is no mode; the file is
    // then named plasticarium-<stamp>-mode.png.
    const std::string name = mode >= ModeTaper && mode <= ModeFfd ? modeName(mode) : "mode";
    return std::string("plasticarium-") + stamp + "-" + name + extension;
}

namespace {

// A new file's path in the pictures folder (made when missing), or "" with
// the reason in *why.
std::string newPicturePath(PanelState* state, std::time_t when, int mode, const char* extension,
                           std::string* why)
{
    const std::string& folder = state->ui.picturesFolder;
    std::error_code failed;
    // A folder that exists already is no failure here.
    std::filesystem::create_directories(folder, failed);
    if (failed) {
        *why = folder + ": " + failed.message();
        return "";
    }
    // Two files in one second get a number each.
    const std::string name = pictureFileName(when, mode, extension);
    // Cuts off four characters, so the extension must be a dot and three letters. If a.png is
    // taken, the loop tries a-2.png, then a-3.png.
    const std::string stem = name.substr(0, name.size() - 4);
    std::string path = joinPath(folder, name);
    for (int again = 2; std::filesystem::exists(path, failed); ++again)
        path = joinPath(folder, stem + "-" + std::to_string(again) + extension);
    return path;
}

std::string newPicturePath(PanelState* state, const char* extension, std::string* why)
{
    return newPicturePath(state, std::time(nullptr), state->model.mode, extension, why);
}

// Offers the film one last picture, so that it ends on what the window shows now. A failed capture
// is passed over on purpose: when the window has gone, the frames gathered so far are still saved.
void stopRecording(PanelState* state, double nowMs)
{
    PanelUi* ui = &state->ui;
    ui->recording = false;
    if (ui->filmWatching)
        closeWindowWatch(&ui->filmWatch);
    ui->filmWatching = false;
    RgbPicture picture;
    bool added = false;
    std::string why;
    if (captureWindow(ViewerTitle, &picture, &why))
        filmOffer(&ui->film, picture, nowMs, &added, &why);
    if (!filmFinish(&ui->film, nowMs, &why)) {
        state->error = "cannot save the animation: " + why;
        return;
    }
    state->error.clear();
    addLog(state, "saved animation " + ui->film.target + " (" + std::to_string(ui->film.frames) +
                      (ui->film.frames == 1 ? " frame)" : " frames)"));
}

}  // namespace

void toggleRecording(PanelState* state)
{
    state->changed = true;
    PanelUi* ui = &state->ui;
    // recordingPass hands its own nowMs to the same film, so its caller must use this steady clock
    // in milliseconds too.
    const double now = std::chrono::duration<double, std::milli>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    if (ui->recording) {
        stopRecording(state, now);
        return;
    }
    RgbPicture start;
    std::string why;
    // Captured before a path is made, so that without a viewer window no folder is created.
    if (!captureWindow(ViewerTitle, &start, &why)) {
        state->error = "cannot record an animation: " + why;
        return;
    }
    const std::string path = newPicturePath(state, ".gif", &why);
    if (path.empty() || !filmStart(&ui->film, path, 0, &why)) {
        state->error = "cannot record an animation: " + why;
        return;
    }
    filmBegin(&ui->film, start);
    // A watch that cannot be opened does not stop the recording: recordingPass then captures the
    // window on every pass instead of only after a change.
    ui->filmWatching = watchWindowChanges(ViewerTitle, &ui->filmWatch, &why);
    ui->recording = true;
    state->error.clear();
    addLog(state, "recording animation " + path);
}

void recordingPass(PanelState* state, double nowMs)
{
    PanelUi* ui = &state->ui;
    if (!ui->recording)
        return;
    if (ui->filmWatching) {
        const WindowWait waited = waitWindowChange(&ui->filmWatch, 0, -1);
        if (waited == WindowQuiet)
            return;
        // A closed window ends the film normally and saves it, unlike a failed read below, which
        // abandons it.
        if (waited == WindowGone) {
            stopRecording(state, nowMs);
            return;
        }
    }
    RgbPicture picture;
    bool added = false;
    std::string why;
    const bool read = ui->filmWatching ? captureWatchedWindow(&ui->filmWatch, &picture, &why)
                                       : captureWindow(ViewerTitle, &picture, &why);
    if (!read || !filmOffer(&ui->film, picture, nowMs, &added, &why)) {
        ui->recording = false;
        if (ui->filmWatching)
            closeWindowWatch(&ui->filmWatch);
        ui->filmWatching = false;
        filmAbandon(&ui->film);
        state->error = "the animation stopped: " + why;
        state->changed = true;
        return;
    }
    // A picture that added no frame leaves the panel without a redraw.
    if (added)
        state->changed = true;
}

void saveShape(PanelState* state)
{
    state->changed = true;
    std::string why;
    const std::string path = newPicturePath(state, ".obj", &why);
    std::string summary;
    if (path.empty() || !writeShape(state->model, path, &summary, &why)) {
        state->error = "cannot save the shape: " + why;
        return;
    }
    state->error.clear();
    // Splits the summary at its first colon and skips the character after it: "x.obj: 5 faces" is
    // logged as "saved x.obj (5 faces)".
    addLog(state, "saved " + summary.substr(0, summary.find(':')) + " (" +
                      summary.substr(summary.find(':') + 2) + ")");
}

void savePicture(PanelState* state)
{
    state->changed = true;
    RgbPicture picture;
    std::string why;
    if (!captureWindow(ViewerTitle, &picture, &why)) {
        state->error = "cannot save a picture: " + why;
        return;
    }
    const std::string path = newPicturePath(state, ".png", &why);
    if (path.empty()) {
        state->error = "cannot save a picture: " + why;
        return;
    }
    if (!writePngFile(path, picture, &why)) {
        state->error = "cannot save a picture: " + why;
        return;
    }
    state->error.clear();
    addLog(state, "saved picture " + path);
}

// Takes a picture that is PNG data already, so the bytes are checked and written unchanged. The
// name uses the caller's time and mode, not the present ones. The size read by pngSize is not
// used; the call serves as the check.
void savePictureFile(PanelState* state, const std::string& png, std::time_t when, int mode)
{
    state->changed = true;
    int width = 0;
    int height = 0;
    if (!pngSize(png, &width, &height)) {
        state->error = "cannot save a picture: the hub's picture is no whole PNG file";
        return;
    }
    std::string why;
    const std::string path = newPicturePath(state, when, mode, ".png", &why);
    if (path.empty() || !writeWholeFile(path, png, NewFileShared, &why)) {
        state->error = "cannot save a picture: " + why;
        return;
    }
    state->error.clear();
    addLog(state, "saved picture " + path);
}
