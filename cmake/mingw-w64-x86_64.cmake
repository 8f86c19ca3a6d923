# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix threads).
# scripts/windows passes:
#   PLASTICARIUM_WINDOWS_PREFIX  the folder with the static freeglut, GLEW,
#                                Mesa GLU and GoogleTest built for Windows
#   PLASTICARIUM_WINEPREFIX      the wine prefix the tests run in
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

# try_compile reads this file again in a project of its own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
  PLASTICARIUM_WINDOWS_PREFIX PLASTICARIUM_WINEPREFIX)

# Headers and libraries come only from the cross sysroot and our own prefix,
# never from the build machine; programs (the compilers, wine) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${PLASTICARIUM_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The host's pkg-config would hand out Linux flags.
set(PKG_CONFIG_EXECUTABLE PKG_CONFIG_EXECUTABLE-NOTFOUND CACHE FILEPATH "" FORCE)

# Test programs run under wine, in the build's own prefix and with wine's
# own diagnostics off, through a wrapper that says so (scripts/lib/wine-run).
if(PLASTICARIUM_WINEPREFIX)
  set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${PLASTICARIUM_WINEPREFIX} ${CMAKE_CURRENT_LIST_DIR}/../scripts/lib/wine-run)
endif()
