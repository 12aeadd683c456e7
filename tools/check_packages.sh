#!/usr/bin/env bash
# Fails when a find_package, pkg_check_modules or find_program of the CMake
# files names something that no package of tools/packages.txt provides.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# CMake package, pkg-config module or program -> Debian package providing it.
declare -A provider=(
  [PkgConfig]=pkg-config [Threads]=g++ [GTest]=libgtest-dev [benchmark]=libbenchmark-dev
  [sdl2]=libsdl2-dev [x11]=libx11-dev [libopenjp2]=libopenjp2-7-dev [vorbisfile]=libvorbis-dev [vorbisenc]=libvorbis-dev [vorbis]=libvorbis-dev [ogg]=libogg-dev [samplerate]=libsamplerate0-dev
  [libpng]=libpng-dev [zlib]=zlib1g-dev [libdeflate]=libdeflate-dev [spng]=libspng-dev
  [lua5.4]=liblua5.4-dev [libopenmpt]=libopenmpt-dev [egl]=libegl-dev [opengl]=libopengl-dev
  [xvfb-run]=xvfb [Xvfb]=xvfb [xwininfo]=x11-utils [xdotool]=xdotool
)

needed=$(
  find . -path ./build -prune -o \( -name CMakeLists.txt -o -name '*.cmake' \) -print |
  xargs grep -hoE '(find_package|pkg_check_modules|find_program)\([^)]*\)' |
  sed -E 's/find_package\(([A-Za-z0-9_.+-]+).*/\1/; s/pkg_check_modules\([A-Za-z0-9_]+ +(REQUIRED +)?(IMPORTED_TARGET +)?([A-Za-z0-9_.+-]+).*/\3/;
          s/find_program\([A-Za-z0-9_]+ +([A-Za-z0-9_.+-]+).*/\1/' |
  sort -u
)
status=0
for module in $needed; do
  pkg=${provider[$module]:-}
  if [ -z "$pkg" ]; then
    echo "check_packages: no package known for '$module' (add it to tools/check_packages.sh)"; status=1
  elif ! grep -qx "$pkg" tools/packages.txt; then
    echo "check_packages: '$module' needs $pkg, missing from tools/packages.txt"; status=1
  fi
done
exit $status
