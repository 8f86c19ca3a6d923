#pragma once
// A shape of the viewer's model, for the clients written in C++ (the remote
// and the panel): the state they follow goes, as the hub's state lines, to
// plasticarium-export beside them, which draws it with the viewer's own
// shaders and writes the file (tools/export/export_shape.h).
//
// Issues: the exporter needs a display for its hidden window, and the
// patch's tessellation follows the viewer's window found on that display
// (600 x 360 when none is there).

#include <string>

#include "tools/client/viewer_model.h"

// Writes the model's shape to `path` (.obj, .ply, .stl or .glb). On success
// *summary is the exporter's line ("shape FILE: N vertices, M triangles");
// on failure *why says what failed. The model must be known.
bool writeShape(const ViewerModel& model, const std::string& path, std::string* summary,
                std::string* why);
