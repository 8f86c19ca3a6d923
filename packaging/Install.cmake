# Install rules and the Debian package (cpack -G DEB, run by scripts/package).
#
#   bin/plasticarium                  launcher: changes into the shader folder
#                                     and starts the viewer below
#   libexec/plasticarium/plasticarium the viewer itself
#   bin/plasticarium-remote, bin/plasticarium-panel, bin/plasticarium-hub (when built)
#   share/plasticarium/               the five shader files
#   share/plasticarium/examples/      the tour and the other example scripts
#   share/doc/plasticarium/           README, docs, copyright, changelog
#   share/doc/plasticarium/html/      the documents as HTML pages (index.html)
#   share/man/man1/                   the manual pages, compressed
#   lib/python3/dist-packages/plasticarium  the Python library, for Debian's python3
#   share/applications/               the desktop entry (panel, hub and viewer)
#   share/icons/hicolor/              the icon: SVG, and PNGs made from it
include(GNUInstallDirs)

set(PLASTICARIUM_VIEWER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/plasticarium)
set(PLASTICARIUM_SHADER_DIR ${CMAKE_INSTALL_DATADIR}/plasticarium)
set(PLASTICARIUM_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/plasticarium)

install(TARGETS plasticarium RUNTIME DESTINATION ${PLASTICARIUM_VIEWER_DIR})
install(FILES ${SHADER_FILES} DESTINATION ${PLASTICARIUM_SHADER_DIR})

file(RELATIVE_PATH LAUNCHER_TO_SHADERS /${CMAKE_INSTALL_BINDIR} /${PLASTICARIUM_SHADER_DIR})
file(RELATIVE_PATH LAUNCHER_TO_VIEWER /${CMAKE_INSTALL_BINDIR} /${PLASTICARIUM_VIEWER_DIR}/plasticarium)
configure_file(${CMAKE_CURRENT_LIST_DIR}/plasticarium.in ${CMAKE_BINARY_DIR}/launcher/plasticarium @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/plasticarium DESTINATION ${CMAKE_INSTALL_BINDIR})

set(MAN_PAGES plasticarium plasticarium-remote)
foreach(program plasticarium-remote plasticarium-panel plasticarium-hub plasticarium-export)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(NOT program STREQUAL plasticarium-remote)
      list(APPEND MAN_PAGES ${program})
    endif()
  endif()
endforeach()

# Debian keeps manual pages and changelogs compressed, without time stamps
# (-n) so that the package is the same at every build.
find_program(GZIP_PROGRAM gzip REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/compressed)
set(COMPRESSED_DOCS "")
function(add_compressed source target)
  add_custom_command(OUTPUT ${target}
    COMMAND ${GZIP_PROGRAM} -9nc ${source} > ${target}
    DEPENDS ${source} VERBATIM)
  set(COMPRESSED_DOCS ${COMPRESSED_DOCS} ${target} PARENT_SCOPE)
endfunction()
foreach(page ${MAN_PAGES})
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.1)
  if(EXISTS ${source})
    add_compressed(${source} ${CMAKE_BINARY_DIR}/compressed/${page}.1.gz)
    install(FILES ${CMAKE_BINARY_DIR}/compressed/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
add_compressed(${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_BINARY_DIR}/compressed/changelog.gz)
add_custom_target(plasticarium_compressed_docs ALL DEPENDS ${COMPRESSED_DOCS})
install(FILES ${CMAKE_BINARY_DIR}/compressed/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
  DESTINATION ${PLASTICARIUM_DOC_DIR})

install(DIRECTORY ${CMAKE_SOURCE_DIR}/tools/python/plasticarium DESTINATION lib/python3/dist-packages
  FILES_MATCHING PATTERN "*.py" PATTERN "py.typed" PATTERN "__pycache__" EXCLUDE)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${PLASTICARIUM_DOC_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${PLASTICARIUM_DOC_DIR}
  FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "*.gif" PATTERN "man" EXCLUDE)

# The same documents as HTML pages, rendered at build time by Debian's
# python3-markdown as the Windows folder has them (there without what is
# Linux's alone; scripts/windows renders those).
if(NOT WIN32)
  find_program(DOCS_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(DOCS_PYTHON)
    execute_process(COMMAND ${DOCS_PYTHON} -c "import markdown" RESULT_VARIABLE NO_MARKDOWN
      OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(NOT DOCS_PYTHON OR NO_MARKDOWN)
    message(FATAL_ERROR "Debian's python3-markdown is needed for the HTML documents")
  endif()
  set(HTML_DIR ${CMAKE_BINARY_DIR}/html)
  file(GLOB HTML_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md
    ${CMAKE_SOURCE_DIR}/docs/pictures/*.png ${CMAKE_SOURCE_DIR}/docs/pictures/*.gif)
  add_custom_command(OUTPUT ${HTML_DIR}/index.html
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${HTML_DIR}
    COMMAND ${DOCS_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/lib/render_docs.py --for linux
      ${CMAKE_SOURCE_DIR} ${HTML_DIR}
    DEPENDS ${HTML_SOURCES} ${CMAKE_SOURCE_DIR}/README.md
      ${CMAKE_SOURCE_DIR}/examples/presets/README.md ${CMAKE_SOURCE_DIR}/scripts/lib/render_docs.py
    VERBATIM)
  add_custom_target(plasticarium_html_docs ALL DEPENDS ${HTML_DIR}/index.html)
  install(DIRECTORY ${HTML_DIR}/ DESTINATION ${PLASTICARIUM_DOC_DIR}/html)
endif()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${PLASTICARIUM_SHADER_DIR}/examples)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/plasticarium.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
set(ICON_SOURCE ${CMAKE_CURRENT_LIST_DIR}/plasticarium.svg)
set(ICON_DIR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${ICON_SOURCE} DESTINATION ${ICON_DIR}/scalable/apps)
# Menus and panels pick a bitmap of their own size where there is one; the
# SVG is the one drawing, each size rendered from it at build time.
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(ICON_PNGS "")
  foreach(size 16 32 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}/plasticarium.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${ICON_SOURCE}
      DEPENDS ${ICON_SOURCE} VERBATIM)
    list(APPEND ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${ICON_DIR}/${size}x${size}/apps)
  endforeach()
  add_custom_target(plasticarium_icons ALL DEPENDS ${ICON_PNGS})
else()
  message(WARNING "rsvg-convert (librsvg2-bin) not found: the icon is installed as SVG only")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plasticarium)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive viewer for shape deformation, driven over TCP")
set(CPACK_PACKAGE_CONTACT "Plasticarium maintainers <maintainers@users.noreply.c-seed-e7d29ebe.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary on the first line itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Plasticarium shows a torus or a finely subdivided cube warped on the
graphics card by taper, twist or bend, or by a free-form deformation over a
4 x 4 x 4 lattice, or a bicubic patch whose control net is edited point by
point. Every change comes from one client over TCP port 55555, in four-byte
ASCII messages; status queries answer with three digits.
.
plasticarium-remote, the companion client, sends commands from its
arguments, a script or a prompt; plasticarium-panel drives the viewer with
buttons and sliders and records what you do as such a script;
plasticarium-hub lets any number of clients share one viewer and tells
each what the others do.")
# The libraries come from dpkg-shlibdeps; the Mesa drivers, which are loaded
# at run time, and the python3 of the Python library are declared by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, python3:any")
# The panel's font; without it the panel falls back to Dear ImGui's own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
# The clients' MP4 films are encoded by the ffmpeg program.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg")
include(CPack)
