/*
 * Refuses a mesh that is empty or does not suit the format, has the bytes made in memory, and only
 * then hands them to the file writer, so a refusal or a failed exporter never touches the path.
 */
#include "tools/shape/shape_files.h"

#include "platform/file_write.h"
#include "tools/shape/assimp_bytes.h"
#include "tools/shape/gltf_bytes.h"

bool writeShapeFile(const std::string& path, OutputFormat format, const ShapeMesh& mesh,
                    std::string* why)
{
    if (mesh.indices.empty()) {
        *why = "cannot write " + path + ": the viewer draws no model in this mode";
        return false;
    }
    if (!outputFits(OutputShape, format)) {
        *why = outputProblem(OutputShape, path);
        return false;
    }
    if (format == FormatStl && mesh.lines) {
        *why = "cannot write " + path +
               ": an STL file holds triangles, and the wire model "
               "is lines (write .obj, .ply or .glb, or show it solid)";
        return false;
    }
    std::string bytes;
    const bool made =
        format == FormatGlb ? glbBytes(mesh, &bytes, why) : assimpBytes(mesh, format, &bytes, why);
    // The makers do not know the path, so it is put before their reason here.
    if (!made) {
        *why = "cannot write " + path + ": " + *why;
        return false;
    }
    return writeWholeFile(path, bytes, NewFileShared, why);
}
