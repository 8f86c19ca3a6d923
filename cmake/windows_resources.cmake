# The icon and version resource of each Windows program (windres). The icon
# is the one drawing of the desktop entry, packaging/plasticarium.svg: the
# PNGs that packaging/Install.cmake renders from it at build time are packed
# into an .ico by scripts/lib/make_ico.py.
enable_language(RC)
if(NOT ICON_PNGS)
  message(FATAL_ERROR "rsvg-convert (librsvg2-bin) is needed for the programs' icon")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(WINDOWS_ICON ${CMAKE_BINARY_DIR}/icons/plasticarium.ico)
add_custom_command(OUTPUT ${WINDOWS_ICON}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/lib/make_ico.py ${WINDOWS_ICON} ${ICON_PNGS}
  DEPENDS ${ICON_PNGS} ${CMAKE_SOURCE_DIR}/scripts/lib/make_ico.py VERBATIM)
add_custom_target(plasticarium_windows_icon DEPENDS ${WINDOWS_ICON})

# The copyright line and its holders, as LICENSE has them: the version
# resources' LegalCopyright and CompanyName.
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE PLASTICARIUM_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) [0-9, -]+ " "" PLASTICARIUM_PUBLISHER
  "${PLASTICARIUM_COPYRIGHT}")
if(NOT PLASTICARIUM_COPYRIGHT OR PLASTICARIUM_PUBLISHER STREQUAL PLASTICARIUM_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDERS\"")
endif()

# Gives TARGET (a program) the icon, its manifest and a version resource
# that names it with DESCRIPTION, as Explorer's properties and Task Manager
# show it.
function(add_windows_resources target description)
  if(NOT TARGET ${target})
    return()
  endif()
  set(RESOURCE_NAME ${target})
  set(RESOURCE_DESCRIPTION ${description})
  set(RESOURCE_ICON ${WINDOWS_ICON})
  set(RESOURCE_MANIFEST ${CMAKE_BINARY_DIR}/resources/${target}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/program.manifest.in ${RESOURCE_MANIFEST}
    @ONLY)
  set(rc ${CMAKE_BINARY_DIR}/resources/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
    "${WINDOWS_ICON};${RESOURCE_MANIFEST}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} plasticarium_windows_icon)
endfunction()

# scripts/windows names its packages by the version.
file(WRITE ${CMAKE_BINARY_DIR}/version.txt ${PROJECT_VERSION})

add_windows_resources(plasticarium "Plasticarium deformation viewer")
add_windows_resources(plasticarium-remote "Plasticarium command-line client")
add_windows_resources(plasticarium-panel "Plasticarium control panel")
add_windows_resources(plasticarium-hub "Plasticarium session hub")
add_windows_resources(plasticarium-export "Plasticarium picture, film and shape writer")
