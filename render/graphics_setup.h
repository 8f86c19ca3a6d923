#pragma once
// Fixed graphics state, the full scene reset, the NURBS renderer, the
// OpenGL 2.0 check and the shader build: everything the first frame needs.
#include <GL/glew.h>
#include <GL/glu.h>

// Created once by initGraphics and never deleted.
extern GLUnurbsObj* nurbsRenderer;

// Needs the window's context current. Returns with everything ready, or ends
// the program through quitOnFailure.
void initGraphics();
