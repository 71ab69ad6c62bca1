#!/usr/bin/env bash
# build.sh [plain|sanitize|windows|fuzz]: configures and builds Brenlo into its build folder:
#   plain     build/            the whole program and its tests
#   sanitize  build-sanitize/   the same with AddressSanitizer and UndefinedBehaviorSanitizer
#   windows   build-windows/    the whole program for Windows (MinGW-w64) against the Qt for
#                               Windows that scripts/qt-windows.sh makes once per machine, the
#                               tests that run on Windows (ctest there runs them under Wine),
#                               and the package
#   fuzz      build-fuzz/       the libFuzzer targets of fuzz/, with clang (none without it)
# BRENLO_JOBS sets how many compile jobs run at once (all processors by default).
# build.sh --dir [kind] prints that folder and builds nothing; the other scripts ask it, so the
# folders are named here only.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 [plain|sanitize|windows|fuzz] | --dir [plain|sanitize|windows|fuzz]" >&2; exit 2; }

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
