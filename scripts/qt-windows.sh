#!/usr/bin/env bash
# qt-windows.sh [--dir]: makes Qt for 64-bit Windows (MinGW-w64) from Debian's own qt6-base source
# package, the same version as this machine's Qt, and prints the folder it was installed into.
#
# The result is kept per machine, outside every checkout, in
#   ${BRENLO_CACHE:-/var/cache/brenlo}/qt-<Debian version>-<hash of the options below>
# so it is made once and reused by every later build on the machine; changing an option (or this
# script's way of building) makes a new folder. --dir prints that folder and builds nothing.
#
# What is made: Qt Core, Gui, Widgets, Network and Test as DLLs, with the windows, offscreen and
# minimal platform plugins; no OpenGL, SQL, SSL, D-Bus, examples or tests. Everything Qt would take
# from the system (zlib, PCRE2, HarfBuzz, FreeType, libpng, libjpeg) is Qt's bundled copy. The DLLs
# carry the MinGW runtime (libstdc++, libgcc, winpthread) linked in, so they need only Windows's
# own DLLs beside them. Qt SerialPort is not made: its source package is not served here, and
# the programs open serial devices on Windows with their own Win32 line.
#
# Qt's build tools (moc, rcc, uic ...) are this machine's: Debian's qt6-base-dev-tools.
# BRENLO_JOBS sets how many compile jobs run at once (all processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."
project=$PWD

host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
if [ -z "$host_version" ]; then
  echo "qt-windows.sh: Debian's qt6-base-dev is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi

options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DCMAKE_SHARED_LINKER_FLAGS=-static
  -DCMAKE_MODULE_LINKER_FLAGS=-static
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_opengl=OFF
  # Without OpenGL the windows plugin must not pick a GL library at run time either.
  -DFEATURE_dynamicgl=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_ssl=OFF
  -DFEATURE_openssl=OFF
  -DFEATURE_schannel=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_brotli=OFF
  -DFEATURE_icu=OFF
  -DFEATURE_vnc=OFF
  -DFEATURE_direct2d=OFF
  -DFEATURE_freetype=ON
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_doubleconversion=OFF
  # In 6.4 the windows plugin does not link with DirectWrite 3 (QWindowsDirectWriteFontDatabase
  # is left undefined).
  -DFEATURE_directwrite3=OFF
  # Debian's source leaves out the Wintab headers tablet events need.
  -DFEATURE_tabletevent=OFF
  # Debian's patches turn androiddeployqt on for cross builds; it does not build for Windows.
  -DFEATURE_androiddeployqt=OFF
)
# The folder's name covers the options, the compiler and the toolchain file Qt is built with.
compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null || echo none)
hash=$( { printf '%s\n' "${options[@]}" "$compiler"; cat cmake/mingw-w64.cmake; } | sha256sum | cut -c1-12)
cache=${BRENLO_CACHE:-/var/cache/brenlo}
prefix=$cache/qt-$host_version-$hash

if [ "${1:-}" = "--dir" ]; then
  echo "$prefix"
  exit 0
fi
[ $# -eq 0 ] || { echo "usage: $0 [--dir]" >&2; exit 2; }

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$prefix.lock"
# Another build on this machine may be making the same Qt: wait for it and take its result.
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$prefix.work
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/sources.list.d" "$work/apt/cache" "$work/source"
log=$prefix.log
: >"$log"
echo "qt-windows.sh: making Qt $host_version for Windows in $prefix (log: $log)" >&2
start=$(date +%s)

# A deb-src twin of every Debian entry this machine's apt reads, in a list of its own, so that
# the system's apt configuration is left as it is.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed -n '/^Types:.*\bdeb\b/,/^$/p' "$f" | sed 's/^Types:.*/Types: deb-src/' >>"$work/apt/sources.list.d/deb-src.sources"
  echo >>"$work/apt/sources.list.d/deb-src.sources"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$work/apt/deb-src.list"
else
  : >"$work/apt/deb-src.list"
fi
apt_options=(
  -o "Dir::Etc::SourceList=$work/apt/deb-src.list"
  -o "Dir::Etc::SourceParts=$work/apt/sources.list.d"
  -o "Dir::State::Lists=$work/apt/lists"
  -o "Dir::Cache=$work/apt/cache"
  -o APT::Get::List-Cleanup=0
  -o APT::Sandbox::User=root
)
apt-get "${apt_options[@]}" update >>"$log" 2>&1
(cd "$work/source" && apt-get "${apt_options[@]}" source --download-only "qt6-base=$host_version") >>"$log" 2>&1
dsc=$(ls "$work/source"/qt6-base_*.dsc)
# Unpacks and applies Debian's patches.
dpkg-source -x "$dsc" "$work/source/qtbase" >>"$log" 2>&1

if ! cmake -S "$work/source/qtbase" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$project/cmake/mingw-w64.cmake" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${options[@]}" >>"$log" 2>&1 ||
   ! cmake --build "$work/build" -j "${BRENLO_JOBS:-$(nproc)}" >>"$log" 2>&1 ||
   ! cmake --install "$work/build" >>"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "qt-windows.sh: the Qt build failed; the whole log is $log, the build in $work" >&2
  rm -rf "$prefix"
  exit 1
fi
# What a package of programs built against this Qt ships beside the DLLs: Qt's licence texts
# and Debian's record of the source's copyrights (it covers the bundled libraries too), and
# Qt's Chinese texts, which come from Debian's translations for every platform alike.
mkdir -p "$prefix/licenses" "$prefix/translations"
cp "$work/source/qtbase/LICENSES/"* "$prefix/licenses/"
cp "$work/source/qtbase/debian/copyright" "$prefix/licenses/qt6-base-copyright.txt"
if [ -f /usr/share/qt6/translations/qtbase_zh_CN.qm ]; then
  cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$prefix/translations/"
fi
rm -rf "$work"
echo "built in $(( $(date +%s) - start )) s from $(basename "$dsc")" >"$prefix/.complete"
echo "qt-windows.sh: Qt for Windows made in $(( $(date +%s) - start )) s" >&2
echo "$prefix"
