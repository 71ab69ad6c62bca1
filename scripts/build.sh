#!/usr/bin/env bash
# build.sh [plain|sanitize|windows|fuzz|package]: configures and builds Brenlo into its build folder:
#   plain     build/            the whole program and its tests
#   sanitize  build-sanitize/   the same with AddressSanitizer and UndefinedBehaviorSanitizer
#   windows   build-windows/    the whole program for Windows (MinGW-w64) against the Qt for
#                               Windows that scripts/qt-windows.sh makes once per machine, the
#                               tests that run on Windows (ctest there runs them under Wine),
#                               and the package
#   fuzz      build-fuzz/       the libFuzzer targets of fuzz/, with clang (none without it)
#   package   build-package/    the programs alone, built as Debian builds its packages, and the package
#                               build-package/brenlo_<version>_amd64.deb made from them
# BRENLO_JOBS sets how many compile jobs run at once (all processors by default).
# build.sh --dir [kind] prints that folder and builds nothing; the other scripts ask it, so the
# folders are named here only.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 [plain|sanitize|windows|fuzz|package] | --dir [plain|sanitize|windows|fuzz|package]" >&2; exit 2; }

print_only=false
if [ "${1:-}" = "--dir" ]; then
  print_only=true
  shift
fi
kind=${1:-plain}
src=.
case "$kind" in
  plain)    dir=build;          extra=() ;;
  sanitize) dir=build-sanitize; extra=(-DBRENLO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DBRENLO_BENCH=OFF) ;;
  windows)  dir=build-windows;  extra=() ;;
  fuzz)     dir=build-fuzz;     extra=(); src=fuzz ;;
  package)  dir=build-package
            # Debian's own compiler and linker flags, hardening included, as its packages get.
            flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
            extra=(-DCMAKE_BUILD_TYPE=None -DBRENLO_TESTS=OFF -DBRENLO_BENCH=OFF
                   "-DCMAKE_CXX_FLAGS=$(flags CPPFLAGS) $(flags CXXFLAGS)"
                   "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)") ;;
  *) usage ;;
esac
if $print_only; then
  echo "$dir"
  exit 0
fi
if [ "$kind" = windows ]; then
  qt=$(./scripts/qt-windows.sh)
  # Qt's toolchain file finds Qt and the host's tools, and loads ours for the compiler.
  extra=(-DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake"
         -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake"
         -DBRENLO_BENCH=OFF)
fi
cmake -S "$src" -B "$dir" -G Ninja "${extra[@]}" >/dev/null
cmake --build "$dir" -j "${BRENLO_JOBS:-$(nproc)}"
if [ "$kind" = windows ]; then
  ./scripts/windows-package.sh "$dir"
fi
if [ "$kind" = package ]; then
  (cd "$dir" && cpack -G DEB >/dev/null)
  ls "$dir"/brenlo_*_amd64.deb
fi
