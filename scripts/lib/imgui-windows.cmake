# Dear ImGui for Windows, as a static library with the backends the panel
# draws through (GLUT and OpenGL 2), against the freeglut of the same prefix.
# scripts/windows copies this file into Debian's imgui source as its
# CMakeLists.txt and cross-builds it there with cmake/mingw-w64-x86_64.cmake.
cmake_minimum_required(VERSION 3.20)
project(imgui LANGUAGES CXX)

find_path(FREEGLUT_INCLUDE_DIR GL/freeglut.h REQUIRED)
add_library(imgui STATIC
  imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp
  backends/imgui_impl_glut.cpp backends/imgui_impl_opengl2.cpp)
target_include_directories(imgui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${FREEGLUT_INCLUDE_DIR})
target_compile_definitions(imgui PRIVATE FREEGLUT_STATIC)

install(TARGETS imgui ARCHIVE DESTINATION lib)
install(FILES imgui.h imconfig.h imgui_internal.h imstb_rectpack.h imstb_textedit.h
  imstb_truetype.h DESTINATION include/imgui)
install(FILES backends/imgui_impl_glut.h backends/imgui_impl_opengl2.h
  DESTINATION include/imgui/backends)
