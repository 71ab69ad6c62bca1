#!/usr/bin/env bash
# build.sh [plain|sanitize|windows|fuzz|package|package-again]: configures and builds Brenlo into its build folder:
#   plain     build/            the whole program and its tests
#   sanitize  build-sanitize/   the same with AddressSanitizer and UndefinedBehaviorSanitizer
#   windows   build-windows/    the whole program for Windows (MinGW-w64) against the Qt for
#                               Windows that scripts/qt-windows.sh makes once per machine, the
#                               tests that run on Windows (ctest there runs them under Wine),
#                               and the package
#   fuzz      build-fuzz/       the libFuzzer targets of fuzz/, with clang (none without it)
#   package   build-package/    the programs alone, built as Debian builds its packages, and the packages
#                               build-package/brenlo_<version>_amd64.deb (the dialog) and
#                               build-package/brenlo-tools_<version>_amd64.deb (the command-line
#                               programs) made from them, every time in them the commit's
#                               (SOURCE_DATE_EPOCH, unless it is set already)
#   package-again  build-package-again/  the same packages built again, from nothing, which
#                               scripts/check-package.sh compares with those of build-package/
# BRENLO_JOBS sets how many compile jobs run at once (all processors by default).
# build.sh --dir [kind] prints that folder and builds nothing; the other scripts ask it, so the
# folders are named here only.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 [plain|sanitize|windows|fuzz|package|package-again] | --dir [KIND]" >&2; exit 2; }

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
  package|package-again)
            dir=build-package
            if [ "$kind" = package-again ]; then
              dir=build-package-again
              $print_only || rm -rf "$dir"
            fi
            # Debian's own compiler and linker flags, hardening included, as its packages get.
            # They name the checkout "." in what the compiler records (the debugging
            # information, from which the linker's build id is made); the build folder is
            # named "build" there, whichever it is, so that both folders give the same programs.
            flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
            extra=(-DCMAKE_BUILD_TYPE=None -DBRENLO_TESTS=OFF -DBRENLO_BENCH=OFF
                   "-DCMAKE_CXX_FLAGS=$(flags CPPFLAGS) $(flags CXXFLAGS) -ffile-prefix-map=$PWD/$dir=build"
                   "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)") ;;
  *) usage ;;
esac
if $print_only; then
  echo "$dir"
  exit 0
fi
if [ "$dir" != "${dir#build-package}" ] && [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  # Every time the packages hold (their files', rcc's for the icons) is the commit's.
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || true)
  [ -n "$SOURCE_DATE_EPOCH" ] || unset SOURCE_DATE_EPOCH
  [ -z "${SOURCE_DATE_EPOCH:-}" ] || export SOURCE_DATE_EPOCH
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
if [ "$dir" != "${dir#build-package}" ]; then
  (cd "$dir" && cpack -G DEB >/dev/null)
  ls "$dir"/brenlo_*_amd64.deb "$dir"/brenlo-tools_*_amd64.deb
fi
