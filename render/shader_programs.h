#pragma once
// The four deformation programs (one vertex shader each, one shared fragment
// shader), built once from five files in the working directory, or, when
// none of them is there, from the five beside the executable.
#include <GL/glew.h>

constexpr const char* FfdShaderFile = "ffd.vert";
constexpr const char* TaperShaderFile = "barrtaper.vert";
constexpr const char* TwistShaderFile = "barrtwist.vert";
constexpr const char* BendShaderFile = "barrbend.vert";
constexpr const char* FragmentShaderFile = "fragment.frag";

struct ShaderPrograms {
    GLuint ffdVertexShader;
    GLuint taperVertexShader;
    GLuint twistVertexShader;
    GLuint bendVertexShader;
    GLuint fragmentShader;
    GLuint ffdProgram;
    GLuint taperProgram;
    GLuint twistProgram;
    GLuint bendProgram;
    GLint locCLpoints;
    GLint locCoordRange;
    GLint locTaper;
    GLint locTaperCen;
    GLint locTwistAngle;
    GLint locBendRate;
    GLint locBendCen;
};

extern ShaderPrograms shaderPrograms;

// Compiles and links all four programs and records the seven uniform
// locations; on a missing file, a failed compile or link it prints what
// failed and ends the program through quitOnFailure.
void buildShaderPrograms();

// Records the seven uniform locations of the linked programs: after the
// build, and again after a program is linked anew (the shape export links
// them with the outputs it reads back).
void findUniformLocations();

// A newly allocated (std::malloc) NUL-terminated copy of the file's text, or
// null when path is null, names no plain file (a folder, a named pipe), or
// the file cannot be opened or is empty. The caller
// releases it with std::free.
char* readTextFile(const char* path);

void printShaderLog(GLuint shader);
void printProgramLog(GLuint program);
