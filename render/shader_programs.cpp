// The four deformation programs, built once from the five source files in
// the working directory, or else from the executable's own folder.
#include "render/shader_programs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/shutdown.h"
#include "platform/executable_folder.h"

ShaderPrograms shaderPrograms;

namespace {
constexpr int ShaderCount = 5;
constexpr int ProgramCount = 4;

// Compiles one shader; on failure prints its log and ends the program.
void compileOrQuit(GLuint shader)
{
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 0) {
        printShaderLog(shader);
        quitOnFailure();
    }
}

// Reads the five files from `folder` ("": the working directory) into
// texts; returns the index of the first that could not be read, or -1.
int readShaderTexts(const std::string& folder, const char* const files[ShaderCount],
                    char* texts[ShaderCount])
{
    int missing = -1;
    for (int i = 0; i < ShaderCount; ++i) {
        const std::string path = folder.empty() ? files[i] : folder + "/" + files[i];
        texts[i] = readTextFile(path.c_str());
        if (texts[i] == nullptr && missing < 0) {
            missing = i;
        }
    }
    return missing;
}

void freeTexts(char* texts[ShaderCount])
{
    for (int i = 0; i < ShaderCount; ++i) {
        std::free(texts[i]);
        texts[i] = nullptr;
    }
}

void linkOrQuit(GLuint program)
{
    glLinkProgram(program);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 0) {
        printProgramLog(program);
        quitOnFailure();
    }
}
}  // namespace

char* readTextFile(const char* path)
{
    if (path == nullptr) {
        return nullptr;
    }
    // Only a plain file (or a link to one): a named pipe would hold the
    // open until some writer came, and a folder has no text.
    std::error_code unknown;
    if (!std::filesystem::is_regular_file(path, unknown)) {
        return nullptr;
    }
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        return nullptr;
    }
    // A file that yields no first byte is empty.
    if (std::fgetc(file) == EOF) {
        std::fclose(file);
        return nullptr;
    }
    std::fseek(file, 0, SEEK_END);
    long length = std::ftell(file);
    std::rewind(file);
    if (length < 1) {
        std::fclose(file);
        return nullptr;
    }
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (text == nullptr) {
        std::fclose(file);
        return nullptr;
    }
    // Text mode may deliver fewer bytes than the length on disk: end the
    // text after what was actually read.
    size_t count = std::fread(text, 1, static_cast<size_t>(length), file);
    text[count] = '\0';
    std::fclose(file);
    return text;
}

void printShaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) {
        return;
    }
    char* log = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
    glGetShaderInfoLog(shader, length, nullptr, log);
    std::printf("%s\n", log);
    std::free(log);
}

void printProgramLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) {
        return;
    }
    char* log = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
    glGetProgramInfoLog(program, length, nullptr, log);
    std::printf("%s\n", log);
    std::free(log);
}

void buildShaderPrograms()
{
    ShaderPrograms& sp = shaderPrograms;

    sp.ffdVertexShader = glCreateShader(GL_VERTEX_SHADER);
    sp.taperVertexShader = glCreateShader(GL_VERTEX_SHADER);
    sp.twistVertexShader = glCreateShader(GL_VERTEX_SHADER);
    sp.bendVertexShader = glCreateShader(GL_VERTEX_SHADER);
    sp.fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);

    const GLuint shaders[ShaderCount] = {sp.ffdVertexShader, sp.taperVertexShader,
                                         sp.twistVertexShader, sp.bendVertexShader,
                                         sp.fragmentShader};
    const char* const files[ShaderCount] = {FfdShaderFile, TaperShaderFile, TwistShaderFile,
                                            BendShaderFile, FragmentShaderFile};

    char* texts[ShaderCount];
    int missing = readShaderTexts("", files, texts);
    if (missing == 0 && std::none_of(texts, texts + ShaderCount, [](char* t) { return t; })) {
        // None in the working directory: the set shipped beside the program,
        // wherever it was started from. Part of a set there is a broken one
        // and is named, never filled up from elsewhere.
        const std::string folder = executableFolder();
        char* shipped[ShaderCount];
        if (!folder.empty() && readShaderTexts(folder, files, shipped) < 0) {
            std::copy(shipped, shipped + ShaderCount, texts);
            missing = -1;
        } else if (!folder.empty()) {
            freeTexts(shipped);
        }
    }
    // The first file missing from the working directory is named before any
    // source reaches OpenGL.
    if (missing >= 0) {
        std::printf("Cannot read shader file \"%s\".\n", files[missing]);
        freeTexts(texts);
        quitOnFailure();
    }
    for (int i = 0; i < ShaderCount; ++i) {
        const GLchar* source = texts[i];
        glShaderSource(shaders[i], 1, &source, nullptr);
    }
    freeTexts(texts);

    for (GLuint shader : shaders) {
        compileOrQuit(shader);
    }

    sp.ffdProgram = glCreateProgram();
    sp.taperProgram = glCreateProgram();
    sp.twistProgram = glCreateProgram();
    sp.bendProgram = glCreateProgram();

    const GLuint programs[ProgramCount] = {sp.ffdProgram, sp.taperProgram, sp.twistProgram,
                                           sp.bendProgram};
    for (int i = 0; i < ProgramCount; ++i) {
        glAttachShader(programs[i], shaders[i]);
        glAttachShader(programs[i], sp.fragmentShader);
    }
    for (GLuint program : programs) {
        linkOrQuit(program);
    }

    findUniformLocations();
}

void findUniformLocations()
{
    ShaderPrograms& sp = shaderPrograms;
    sp.locCLpoints = glGetUniformLocation(sp.ffdProgram, "CLpoints");
    sp.locCoordRange = glGetUniformLocation(sp.ffdProgram, "CoordRange");
    sp.locTaper = glGetUniformLocation(sp.taperProgram, "Taper");
    sp.locTaperCen = glGetUniformLocation(sp.taperProgram, "TaperCen");
    sp.locTwistAngle = glGetUniformLocation(sp.twistProgram, "TwistAngle");
    sp.locBendRate = glGetUniformLocation(sp.bendProgram, "BendRate");
    sp.locBendCen = glGetUniformLocation(sp.bendProgram, "BendCen");
}
