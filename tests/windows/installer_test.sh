#!/usr/bin/env bash
# installer_test.sh PACKAGE_DIR WINE_RUN: the Windows installer under Wine, as a user
# runs it, in a fresh Wine prefix of its own: a silent install (/S) into Program Files\Brenlo,
# registered for the whole machine (publisher, version, icon, size) with every user's Start-menu
# entry, which starts brenlo.exe --user-settings; the installed program started that way on a
# virtual X display (its dialog must be showing after a few seconds, and it makes the user's
# settings folder); then a silent uninstall, which must remove what was installed and keep the
# user's settings. Wine's menu builder must not have copied the entry into this machine's menus.
# Also unpacks the zip and starts brenlo-monitor.exe from it, which must find everything it
# needs beside it.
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

# Where Wine's menu builder would put what it copies from the prefix.
export XDG_DATA_HOME=$package/xdg-data XDG_CONFIG_HOME=$package/xdg-config
rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"

"$wine_run" "$prefix" "$setup" /S || fail "the installer ended with status $?"
WINEPREFIX=$prefix "$wineserver" -w
dir="$prefix/drive_c/Program Files/Brenlo"
for f in brenlo.exe brenlo-monitor.exe brenlo-send.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
         Qt6Network.dll plugins/platforms/qwindows.dll qt.conf translations/qtbase_zh_CN.qm \
         README.txt LICENSE.txt uninstall.exe; do
  [ -f "$dir/$f" ] || fail "not installed: $f"
done
[ -n "$(ls "$dir/licenses")" ] || fail "no licence texts installed"
user_dir=$(ls -d "$prefix"/drive_c/users/*/AppData/Roaming | grep -v /Public/ | head -n1)
settings="$user_dir/Brenlo"
link="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Brenlo.lnk"
[ -f "$link" ] || fail "no Start-menu entry for every user"
[ ! -e "$user_dir/Microsoft/Windows/Start Menu/Programs/Brenlo.lnk" ] || fail "a Start-menu entry of the installing user's own"
[ ! -e "$settings" ] || fail "the installer made the installing user's settings folder"
# A shortcut keeps its target and arguments as UTF-16 text.
strings -el "$link" | grep -q -- '--user-settings' || fail "the Start-menu entry does not start brenlo.exe --user-settings"
strings -el "$link" | grep -qi 'Brenlo\\brenlo.exe' || fail "the Start-menu entry does not start the installed brenlo.exe"
# The registration, as Settings and Apps show it.
registration=$(sed -n '/^\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Brenlo\]/,/^$/p' "$prefix/system.reg")
version=$(basename "$setup" | sed 's/^brenlo-\(.*\)-windows-x64-setup.exe$/\1/')
for value in '"DisplayName"="Brenlo"' "\"DisplayVersion\"=\"$version\"" '"Publisher"="The Brenlo developers"' \
             '"DisplayIcon"="C:\\Program Files\\Brenlo\\brenlo.exe,0"' '"QuietUninstallString"='; do
  grep -qF -- "$value" <<<"$registration" || fail "the registration has no $value: $registration"
done
size=$(sed -n 's/^"EstimatedSize"=dword:\([0-9a-f]*\)$/\1/p' <<<"$registration")
installed=$(du -sk "$dir" | cut -f1)
# In KiB: the files' own sizes, which du rounds up to whole blocks.
[ -n "$size" ] && [ $((16#$size)) -gt $((installed * 9 / 10)) ] && [ $((16#$size)) -le "$installed" ] \
  || fail "EstimatedSize ${size:-missing} (hex KiB) is not the installed $installed KiB"

# The installed program, started as the entry starts it, from another folder.
(cd "$prefix/drive_c" && exec xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  "$0" "$1" --display "$2" "$5" & program=$!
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
' "$wine_run" "$prefix" "C:\\Program Files\\Brenlo\\brenlo.exe" "$package/shown" "$wineserver" --user-settings)
[ -f "$package/shown" ] || fail "the installed brenlo.exe showed no dialog within 60 s"
rm -f "$package/shown"
[ -d "$settings" ] || fail "brenlo.exe --user-settings made no settings folder $settings"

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

menus=$(find "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" -type f | head)
[ -z "$menus" ] || fail "Wine's menu builder wrote $menus"
rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
echo "installer, Start-menu entry, installed program, uninstaller and zip: all as expected"
