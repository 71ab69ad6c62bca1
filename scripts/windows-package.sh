#!/usr/bin/env bash
# windows-package.sh [BUILD_DIR]: makes the Windows package from a Windows build (build-windows
# by default; scripts/build.sh windows runs this after building):
#   BUILD_DIR/package/brenlo-<version>-windows-x64.zip        unpack anywhere and run
#   BUILD_DIR/package/brenlo-<version>-windows-x64-setup.exe  the installer (Debian's NSIS)
# Both hold the three programs, the Qt DLLs and plugins they load (found from what each file
# imports), Qt's Chinese texts and the qt.conf that points Qt at them, Brenlo's licence, the
# licence texts of what it ships and a short read-me.
set -euo pipefail
cd "$(dirname "$0")/.."
project=$PWD
dir=${1:-$(./scripts/build.sh --dir windows)}
dir=$(cd "$dir" && pwd)
qt=$(./scripts/qt-windows.sh --dir)
objdump=x86_64-w64-mingw32-objdump
strip=x86_64-w64-mingw32-strip

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$dir/CMakeCache.txt")
name=brenlo-$version-windows-x64
out=$dir/package
stage=$out/$name
rm -rf "$out"
mkdir -p "$stage/plugins/platforms" "$stage/plugins/styles" "$stage/translations" "$stage/licenses"

cp "$dir/app/brenlo.exe" "$dir/monitor/brenlo-monitor.exe" "$dir/send/brenlo-send.exe" "$stage/"
# The windows platform and the native look; PNG and BMP images are read by Qt Gui itself.
cp "$qt/plugins/platforms/qwindows.dll" "$stage/plugins/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/plugins/styles/"

# Every Qt DLL something in the package imports, and what those import in turn.
imports() { "$objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
pending=("$stage"/*.exe "$stage"/plugins/*/*.dll)
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  for dll in $(imports "$file"); do
    if [ -f "$qt/bin/$dll" ] && [ ! -f "$stage/$dll" ]; then
      cp "$qt/bin/$dll" "$stage/"
      pending+=("$stage/$dll")
    fi
  done
done
find "$stage" -name '*.exe' -o -name '*.dll' | while read -r f; do "$strip" --strip-unneeded "$f"; done

cp "$qt/translations/qtbase_zh_CN.qm" "$stage/translations/"
cp packaging/windows/qt.conf "$stage/"
# Windows's own editor wants CR LF lines.
sed 's/$/\r/' packaging/windows/README.txt >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
# Qt's licence texts, less the commercial one, which is not the licence Qt comes under here.
cp "$qt/licenses/"* "$stage/licenses/"
rm -f "$stage/licenses/LicenseRef-Qt-Commercial.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/mingw-w64-runtime-copyright.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/gcc-runtime-copyright.txt"
[ ! -f packaging/copyright ] || cp packaging/copyright "$stage/licenses/brenlo-copyright.txt"

(cd "$out" && cmake -E tar cf "$name.zip" --format=zip "$name")

# The installer's file lists: each folder's files, and for the uninstaller the same files and
# then the folders, deepest first.
nsis=$out/nsis
mkdir -p "$nsis"
cp packaging/windows/brenlo.nsi "$nsis/"
{
  (cd "$stage" && find . -type d | sort) | while read -r d; do
    sub=${d#.}
    echo "SetOutPath \"\$INSTDIR${sub//\//\\}\""
    (cd "$stage/$d" && find . -maxdepth 1 -type f | sort) | while read -r f; do
      echo "File \"$stage${sub}/${f#./}\""
    done
  done
  echo 'SetOutPath "$INSTDIR"'
} >"$nsis/install-files.nsh"
{
  (cd "$stage" && find . -type f | sort) | while read -r f; do
    rel=${f#./}
    echo "Delete \"\$INSTDIR\\${rel//\//\\}\""
  done
  (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
    rel=${d#./}
    echo "RMDir \"\$INSTDIR\\${rel//\//\\}\""
  done
} >"$nsis/uninstall-files.nsh"
(cd "$nsis" && makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DOUTFILE="$out/$name-setup.exe" \
                         -DICON="$project/resources/icons/brenlo.ico" -DLICENSE="$stage/LICENSE.txt" brenlo.nsi)

ls -l "$out/$name.zip" "$out/$name-setup.exe"
