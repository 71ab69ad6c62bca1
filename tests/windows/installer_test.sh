#!/usr/bin/env bash
# installer_test.sh PACKAGE_DIR WINE_RUN: the Windows installer under Wine, as a user
# runs it, in a fresh Wine prefix of its own: a silent install (/S) into Program Files\Brenlo,
# the Start-menu entry and its working folder, the installed brenlo.exe started on a virtual
# X display (its dialog must be showing after a few seconds), then a silent uninstall, which
# must remove what was installed and keep the user's settings. Also unpacks the zip and starts
# brenlo-monitor.exe from it, which must find everything it needs beside it.
set -euo pipefail
package=$(cd "$1" && pwd)
wine_run=$2
setup=$(ls "$package"/brenlo-*-windows-x64-setup.exe)
zip=$(ls "$package"/brenlo-*-windows-x64.zip)
prefix=$package/wine-prefix-install
rm -rf "$prefix" "$prefix.log" "$prefix.lock" "$package/unpacked"
wineserver=$(dirname "$(command -v wine64 || echo /usr/lib/wine/wine64)")/wineserver
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
fail() { echo "FAIL: $*" >&2; exit 1; }
ended() { WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true; WINEPREFIX=$prefix "$wineserver" -w || true; }
trap ended EXIT

"$wine_run" "$prefix" "$setup" /S || fail "the installer ended with status $?"
WINEPREFIX=$prefix "$wineserver" -w
dir="$prefix/drive_c/Program Files/Brenlo"
for f in brenlo.exe brenlo-monitor.exe brenlo-send.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
         Qt6Network.dll plugins/platforms/qwindows.dll qt.conf translations/qtbase_zh_CN.qm \
         README.txt uninstall.exe; do
  [ -f "$dir/$f" ] || fail "not installed: $f"
done
[ -n "$(ls "$dir/licenses")" ] || fail "no licence texts installed"
user_dir=$(ls -d "$prefix"/drive_c/users/*/AppData/Roaming | grep -v /Public/ | head -n1)
settings="$user_dir/Brenlo"
link="$user_dir/Microsoft/Windows/Start Menu/Programs/Brenlo.lnk"
[ -f "$link" ] || fail "no Start-menu entry"
[ -d "$settings" ] || fail "no settings folder $settings"
# The entry's working folder is the settings folder (a shortcut keeps it as UTF-16 text).
strings -el "$link" | grep -qi 'Roaming\\Brenlo' || fail "the Start-menu entry does not start in the settings folder"
grep -q 'Uninstall\\\\Brenlo' "$prefix/system.reg" || fail "the uninstaller is not registered"

# The installed program, started as the entry starts it: in the settings folder.
(cd "$settings" && exec xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  "$0" "$1" --display "$2" & program=$!
  for i in $(seq 1 60); do
    if xwininfo -root -tree 2>/dev/null | grep -q "Quenvar"; then
      echo shown >"$3"
      break
    fi
    kill -0 $program 2>/dev/null || break
    sleep 1
  done
  WINEPREFIX="$1" "$4" -k
  wait $program || true
' "$wine_run" "$prefix" "C:\\Program Files\\Brenlo\\brenlo.exe" "$package/shown" "$wineserver")
[ -f "$package/shown" ] || fail "the installed brenlo.exe showed no dialog within 60 s"
rm -f "$package/shown"

# A user's settings, which the uninstaller must leave alone.
printf '[videoparam]\r\nytxy=PELCO-D\r\n' >"$settings/system.ini"
"$wine_run" "$prefix" "C:\\Program Files\\Brenlo\\uninstall.exe" /S || fail "the uninstaller ended with status $?"
# It goes on from a copy of itself in the temporary folder.
WINEPREFIX=$prefix "$wineserver" -w
[ ! -e "$dir" ] || fail "left behind: $(cd "$dir" && find . | head)"
[ ! -e "$link" ] || fail "the Start-menu entry is still there"
! grep -q 'Uninstall\\\\Brenlo' "$prefix/system.reg" || fail "the uninstaller is still registered"
[ "$(cat "$settings/system.ini")" = "$(printf '[videoparam]\r\nytxy=PELCO-D\r\n')" ] || fail "the user's settings were changed"

# The zip: everything a program needs is beside it.
mkdir -p "$package/unpacked"
(cd "$package/unpacked" && cmake -E tar xf "$zip")
monitor=$(ls "$package"/unpacked/*/brenlo-monitor.exe)
"$wine_run" "$prefix" "$monitor" --help | grep -q -- '--device' || fail "brenlo-monitor.exe from the zip did not run"
rm -rf "$package/unpacked"
echo "installer, Start-menu entry, installed program, uninstaller and zip: all as expected"
