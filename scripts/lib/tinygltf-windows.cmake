# tinygltf for Windows, as a static library of its implementation over the
# nlohmann JSON header of Debian's nlohmann-json3 source (which
# scripts/windows hands in as JSON_INCLUDE_DIR), without its image loaders
# (Debian's source leaves them out; a shape has no images). scripts/windows
# copies this file into Debian's tinygltf source as its CMakeLists.txt and
# cross-builds it there with cmake/mingw-w64-x86_64.cmake.
cmake_minimum_required(VERSION 3.20)
project(tinygltf LANGUAGES CXX)

set(CMAKE_CXX_STANDARD 14)
add_library(tinygltf STATIC tiny_gltf.cc)
target_include_directories(tinygltf PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${JSON_INCLUDE_DIR})
target_compile_definitions(tinygltf PRIVATE TINYGLTF_NO_STB_IMAGE TINYGLTF_NO_STB_IMAGE_WRITE
  TINYGLTF_NO_EXTERNAL_IMAGE)

install(TARGETS tinygltf ARCHIVE DESTINATION lib)
install(FILES tiny_gltf.h DESTINATION include)
