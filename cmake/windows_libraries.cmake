# The Windows build's graphics libraries under the names the Linux build gets
# from CMake's own find modules, so every target links them the same way.
# freeglut, GLEW, Mesa's GLU and Dear ImGui are static libraries that
# scripts/windows builds from Debian's sources (wine's own glu32 has no NURBS renderer);
# OpenGL itself is the system's opengl32.
find_path(WINDOWS_GL_INCLUDE_DIR GL/freeglut.h REQUIRED)
find_library(WINDOWS_FREEGLUT_LIBRARY NAMES libglut.a REQUIRED)
find_library(WINDOWS_GLEW_LIBRARY NAMES libglew32.a REQUIRED)
find_library(WINDOWS_GLU_LIBRARY NAMES libGLU.a REQUIRED)

# Every file that includes their headers must see the static declarations.
add_compile_definitions(FREEGLUT_STATIC GLEW_STATIC)
include_directories(SYSTEM ${WINDOWS_GL_INCLUDE_DIR})
# No DLL beside the programs: the C++ runtime and winpthreads go in too.
add_link_options(-static)

add_library(OpenGL::GL INTERFACE IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_LIBRARIES opengl32)
add_library(OpenGL::GLU STATIC IMPORTED)
set_target_properties(OpenGL::GLU PROPERTIES
  IMPORTED_LOCATION ${WINDOWS_GLU_LIBRARY} INTERFACE_LINK_LIBRARIES OpenGL::GL)
add_library(GLEW::GLEW STATIC IMPORTED)
set_target_properties(GLEW::GLEW PROPERTIES
  IMPORTED_LOCATION ${WINDOWS_GLEW_LIBRARY} INTERFACE_LINK_LIBRARIES OpenGL::GL)
add_library(GLUT::GLUT STATIC IMPORTED)
set_target_properties(GLUT::GLUT PROPERTIES
  IMPORTED_LOCATION ${WINDOWS_FREEGLUT_LIBRARY}
  INTERFACE_LINK_LIBRARIES "OpenGL::GL;winmm;gdi32;user32")

# Dear ImGui's core with its GLUT and OpenGL 2 backends, for the panel.
find_library(WINDOWS_IMGUI_LIBRARY NAMES libimgui.a REQUIRED)
add_library(imgui::imgui STATIC IMPORTED)
set_target_properties(imgui::imgui PROPERTIES
  IMPORTED_LOCATION ${WINDOWS_IMGUI_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES "${WINDOWS_GL_INCLUDE_DIR}/imgui;${WINDOWS_GL_INCLUDE_DIR}/imgui/backends"
  INTERFACE_LINK_LIBRARIES GLUT::GLUT)
