#pragma once
// The four models of the deformation modes as the benchmark's floor draws
// them: the same vertices in the same primitives as the viewer sends (the
// toolkit's tori, the subdivided cube), but put once into static vertex
// buffers and drawn from there every frame, which is the least any program
// drawing these models with these shaders can do.
//
//   solid torus  100 strips of 202 indices over 10,000 vertices (triangle strips)
//   wire torus   40 + 40 loops of 40 indices over 1,600 vertices (line loops)
//   solid cube   32,400 vertices in one batch of triangles
//   wire cube    1,350 line strips of 5 vertices

// Needs the window's context current and OpenGL 2.0 (vertex buffers).
void buildFloorModels();

// The torus or the cube, solid or wire, as the scene state chooses: the
// floor's own modelDrawer.
void drawFloorModel();
