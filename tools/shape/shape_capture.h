#pragma once
// The model as the viewer's shaders compute it, read back from OpenGL: the
// viewer's own drawing (render/) runs in a context of the caller's, with
// the viewer's shader programs linked again to hand their outputs to
// transform feedback, and what they compute is captured instead of drawn.
//
// - The torus and the cube: each deformation program's eye-space position
//   and normal, with the model-view matrix the identity, so they are the
//   deformed model in its own coordinates; solid as triangles, wire as
//   line segments.
// - The patch: drawn as the viewer draws it, with the viewer's camera,
//   window size and the patch's tilt, so the NURBS tessellation (which
//   follows the view) is the viewer's; a pass-through program captures the
//   evaluated points and normals in the net's coordinates.
//
// Needs OpenGL 3.0 or EXT_transform_feedback (Mesa's llvmpipe has it).
//
// Issues: the mesh is in the model's (the net's) coordinates: the camera,
// the azimuth and the patch's tilt are the view's, not the shape's.

#include <string>

#include "tools/shape/shape_mesh.h"

// After initGraphics, with `scene` set: captures the model of the scene's
// mode into *mesh, for a window of width x height. False, with the
// reason, when the context cannot capture or the mode draws no model.
bool captureShape(int width, int height, ShapeMesh* mesh, std::string* why);
