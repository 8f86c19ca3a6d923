#include "tools/panel/panel_pictures.h"

#include <filesystem>
#include <system_error>

#include "platform/path_join.h"
#include "platform/window_capture.h"
#include "tools/client/png_file.h"
#include "tools/client/script_command.h"
#include "tools/panel/panel_outbox.h"

namespace {

// The viewer's window title.
const char* const ViewerTitle = "Plasticarium";

}  // namespace

std::string picturesFolder(const std::string& option, const std::string& systemFolder,
                           const char* home)
{
    if (!option.empty())
        return option;
    if (!systemFolder.empty())
        return systemFolder;
    return std::string(home && *home ? home : ".") + "/Pictures/plasticarium";
}

std::string pictureFileName(std::time_t when, int mode)
{
    char stamp[32] = "";
    // The panel has one thread: localtime's shared result is safe here.
    if (const std::tm* local = std::localtime(&when))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", local);
    const std::string name = mode >= ModeTaper && mode <= ModeFfd ? modeName(mode) : "mode";
    return std::string("plasticarium-") + stamp + "-" + name + ".png";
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
    const std::string& folder = state->ui.picturesFolder;
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (failed) {
        state->error = "cannot save a picture: " + folder + ": " + failed.message();
        return;
    }
    // Two pictures in one second get a number each.
    const std::string name = pictureFileName(std::time(nullptr), state->model.mode);
    std::string path = joinPath(folder, name);
    for (int again = 2; std::filesystem::exists(path, failed); ++again)
        path = joinPath(folder,
                        name.substr(0, name.size() - 4) + "-" + std::to_string(again) + ".png");
    if (!writePngFile(path, picture, &why)) {
        state->error = "cannot save a picture: " + why;
        return;
    }
    state->error.clear();
    addLog(state, "saved picture " + path);
}
