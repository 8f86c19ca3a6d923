#include "tools/export/export_shape.h"

#include <GL/glew.h>

#include <GL/freeglut.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/executable_folder.h"
#include "platform/toolkit_options.h"
#include "platform/window_capture.h"
#include "protocol/watch_lines.h"
#include "render/graphics_setup.h"
#include "render/shader_programs.h"
#include "tools/client/script.h"
#include "tools/client/watch_state.h"
#include "tools/shape/shape_capture.h"
#include "tools/shape/shape_files.h"
#include "tools/shape/shape_scene.h"

namespace {

int failed(FILE* err, const std::string& why)
{
    std::fprintf(err, "plasticarium-export: %s\n", why.c_str());
    return 1;
}

// The state the lines give; false when they give none, or a line is no
// state line.
bool readState(FILE* in, ViewerModel* model, std::string* why)
{
    std::string text;
    bool stated = false;
    for (int number = 1; readLine(in, &text); ++number) {
        if (text.empty()) {
            continue;
        }
        const WatchLine line = parseWatchLine(text);
        if (!takeWatchState(line, model)) {
            *why = "line " + std::to_string(number) + " is no state line: " + text;
            return false;
        }
        stated = stated || line.kind == WatchState;
    }
    if (!stated) {
        *why = "no state line came on standard input (state mode M solid S ...)";
        return false;
    }
    return true;
}

// The viewer's shader files: in the working folder, beside this program,
// or in the package's share folder beside its bin folder.
std::string shaderFolder()
{
    const std::string here = executableFolder();
    for (const std::string& folder : {std::string("."), here, here + "/../share/plasticarium"}) {
        if (FILE* probe = std::fopen((folder + "/" + FragmentShaderFile).c_str(), "rb")) {
            std::fclose(probe);
            return folder;
        }
    }
    return ".";
}

}  // namespace

int runExportShape(const ExportOptions& options, int argc, char** argv, FILE* in, FILE* out,
                   FILE* err)
{
    ViewerModel model;
    std::string why;
    if (!readState(in, &model, &why)) {
        return failed(err, "cannot write " + options.path + ": " + why);
    }
    // The tessellation of the patch follows the viewer's window.
    int width = options.width;
    int height = options.height;
    RgbPicture shown;
    std::string unseen;
    if (width == 0 && captureWindow("Plasticarium", &shown, &unseen)) {
        width = shown.width;
        height = shown.height;
    } else if (width == 0) {
        width = DefaultViewerWidth;
        height = DefaultViewerHeight;
    }
    // The viewer's own drawing, in a window of ours that is never shown.
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow("Plasticarium shape");
    glutHideWindow();
    // The viewer reads its shaders from the working folder: the file to
    // write is named before it moves there.
    std::error_code failure;
    const std::string path = std::filesystem::absolute(options.path, failure).string();
    std::filesystem::current_path(shaderFolder(), failure);
    initGraphics();
    sceneFromModel(model);
    ShapeMesh mesh;
    if (!captureShape(width, height, &mesh, &why)) {
        return failed(err, "cannot write " + options.path + ": " + why);
    }
    if (!writeShapeFile(path, outputFormatOf(path), mesh, &why)) {
        return failed(err, why);
    }
    std::fprintf(out, "shape %s: %zu vertices, %zu %s\n", options.path.c_str(),
                 shapeVertexCount(mesh), shapeElementCount(mesh),
                 mesh.lines ? "segments" : "triangles");
    return 0;
}
