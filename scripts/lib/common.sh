# Shared by scripts/run and scripts/test: installing what is missing and
# building. Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# Debian packages the viewer needs to build and run.
BUILD_PACKAGES=(build-essential cmake pkg-config freeglut3-dev libglew-dev libglu1-mesa-dev
  libgl1-mesa-dev libgl1-mesa-dri libx11-dev)
# The panel: Dear ImGui (its GLUT and OpenGL 2 backends included) and its font.
BUILD_PACKAGES+=(libimgui-dev fonts-dejavu-core)
# The icon's bitmaps are rendered from its SVG at build time.
BUILD_PACKAGES+=(librsvg2-bin)
# plasticarium-remote's prompt edits its line through libedit.
BUILD_PACKAGES+=(libedit-dev)
# The clients save the viewer's picture as a PNG file through libpng, its
# films as GIFs through giflib, told of each change by the X Damage
# extension, and its shapes as glTF through tinygltf and as OBJ, PLY and
# STL through Assimp.
BUILD_PACKAGES+=(libpng-dev libgif-dev libxdamage-dev libtinygltf-dev libassimp-dev)
# The documents are rendered as HTML pages too, by Debian's python3-markdown.
BUILD_PACKAGES+=(python3-markdown)
# What the tests and the headless runs need on top.
TEST_PACKAGES=(libgtest-dev googletest xvfb xauth x11-utils x11-apps xdotool openbox
  glslang-tools python3 iproute2 util-linux clang libclang-rt-dev clang-format imagemagick
  icewm wmctrl)
# The benchmark's allocation census runs the viewer under callgrind.
TEST_PACKAGES+=(valgrind)
# The films' tests make MP4 videos and read their frames back.
TEST_PACKAGES+=(ffmpeg)
# The Python library's offline install into a fresh venv, with Debian's pip.
TEST_PACKAGES+=(python3-venv python3-pip python3-setuptools python3-wheel)
# The installed package's checks (tests/package): its desktop entry and manual pages.
TEST_PACKAGES+=(desktop-file-utils man-db)
# The prompt's test types into plasticarium-remote at a terminal.
TEST_PACKAGES+=(tmux)
# The docs' examples as tests: the README sends bytes with nc.
TEST_PACKAGES+=(netcat-openbsd)
# The panel's pictures go to the folder xdg-user-dirs names, which its test sets.
TEST_PACKAGES+=(xdg-user-dirs)
# The Windows build (scripts/windows): the cross compilers, the exes' icon
# (rendered from its SVG), the panel's font, the zip and the installer;
# dpkg-source unpacks the source packages built with Debian's patches;
# python3-markdown renders the documents as HTML pages, and Debian's pip
# makes the Python library's wheel.
WINDOWS_PACKAGES=(cmake make zip xz-utils bzip2 python3 googletest g++-mingw-w64-x86-64-posix
  gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev librsvg2-bin
  fonts-dejavu-core nsis dpkg-dev python3-markdown python3-pip python3-setuptools python3-wheel)
# Its tests, under wine (scripts/test).
WINE_PACKAGES=(wine wine64)

say() { printf '==> %s\n' "$*"; }

# Installs the Debian packages of the arguments that are not installed yet.
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  say "installing ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  # A mirror that drops a connection now and then must not fail a run.
  local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o Acquire::Retries=3)
  "${sudo[@]}" "${apt[@]}" update -qq
  "${sudo[@]}" "${apt[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}"
}

# How many jobs a build or a test run takes: JOBS, else CMake's own
# CMAKE_BUILD_PARALLEL_LEVEL, else every core (machines are often shared, so
# either setting wins). A value that is not a positive count is named on
# standard error and passed over.
job_count() {
  local name value
  for name in JOBS CMAKE_BUILD_PARALLEL_LEVEL; do
    value="${!name:-}"
    if [ -z "$value" ]; then
      continue
    fi
    if [[ "$value" =~ ^[0-9]+$ ]] && [ "$((10#$value))" -gt 0 ]; then
      echo "$((10#$value))"
      return 0
    fi
    printf '%s: %s=%s is not a positive number of jobs, passed over\n' \
      "$(basename "$0")" "$name" "$value" >&2
  done
  nproc 2>/dev/null || echo 2
}

# Configures and builds into the folder of the first argument; the rest are
# extra CMake options.
build_in() {
  local dir="$1"
  shift
  say "building in ${dir#"$ROOT"/}"
  cmake -S "$ROOT" -B "$dir" -DPLASTICARIUM_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$(job_count)"
}

# scripts/stress: the added load.
STRESS_PACKAGES=(stress-ng)

# What scripts/package needs on top of the build packages (kept here, apart
# from the lists above, which grow).
PACKAGE_PACKAGES=(dpkg-dev lintian)
