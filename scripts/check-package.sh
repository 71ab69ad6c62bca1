#!/usr/bin/env bash
# check-package.sh [FOLDER]: checks the two Debian packages that `build.sh package` made (in
# FOLDER, build-package/ by default) as a distribution's reviewer and a user would:
#   - lintian, pedantic: no error and no warning (every other tag is printed);
#   - the same packages built again from nothing (build.sh package-again) are the same, byte
#     for byte;
#   - brenlo-tools installed alone with apt, as on a test station: it asks for nothing of the
#     desktop, and its programs, manual pages, bash completion and the README's
#     production-line example run as printed work;
#   - brenlo installed beside it with apt: its manual page, menu entry (desktop-file-validate,
#     the dialog started offscreen as the entry starts it, its window tied to the entry on an X
#     display), icons and metainfo (appstreamcli);
#   - removed again, the dialog first: the tools stay and still work, then they go too.
# Needs root (it is run by CI).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
./scripts/setup.sh   # lintian, desktop-file-validate, appstreamcli, man, bash completion, Xvfb
folder=${1:-$(./scripts/build.sh --dir package)}
version=$(sed -n 's/^project(Brenlo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
tools_deb=$folder/brenlo-tools_${version}_amd64.deb
dialog_deb=$folder/brenlo_${version}_amd64.deb
for deb in "$tools_deb" "$dialog_deb"; do
  [ -f "$deb" ] || { echo "check-package: no $deb; run ./scripts/build.sh package first" >&2; exit 1; }
done
folder=$(cd "$folder" && pwd)

# One check at a time: a second one on the same machine would remove the packages under it.
exec 9>/var/lock/brenlo-check-package.lock
flock 9

apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y "$@"; }
scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  apt_get purge brenlo brenlo-tools >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "check-package: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "lintian, pedantic"
status=0
report=$(lintian --pedantic --info --fail-on error,warning "$tools_deb" "$dialog_deb" 2>&1) || status=$?
grep -v '^running with root privileges' <<<"$report" || true
[ "$status" = 0 ] || fail "lintian reports errors or warnings"

step "reproducible: the same packages built again from nothing"
./scripts/build.sh package-again >/dev/null
again=$(./scripts/build.sh --dir package-again)
for deb in "$tools_deb" "$dialog_deb"; do
  name=$(basename "$deb")
  if ! cmp -s "$deb" "$again/$name"; then
    diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$again/$name") || true
    mkdir -p "$scratch/first" "$scratch/again"
    dpkg-deb -x "$deb" "$scratch/first"
    dpkg-deb -x "$again/$name" "$scratch/again"
    diff -r "$scratch/first" "$scratch/again" || true
    fail "$name differs from the one built again in $again"
  fi
  echo "$name: the same ($(sha256sum <"$deb" | cut -c1-16)...)"
done

step "brenlo-tools alone, as on a test station"
apt_get purge brenlo brenlo-tools >/dev/null 2>&1 || true   # copies left by an earlier run
depends=$(dpkg-deb -f "$tools_deb" Depends)
echo "Depends: $depends"
for gui in libqt6gui6 libqt6widgets6 fonts- qt6-translations; do
  [[ $depends != *"$gui"* ]] || fail "brenlo-tools depends on $gui"
done
(cd "$folder" && apt_get install "./$(basename "$tools_deb")" >/dev/null)
for p in brenlo-monitor brenlo-send; do
  [ "$(command -v $p)" = /usr/bin/$p ] || fail "$p is not on PATH as /usr/bin/$p"
  [ "$(man -w $p)" = /usr/share/man/man1/$p.1.gz ] || fail "man -w $p: $(man -w $p 2>&1)"
done
[ ! -e /usr/bin/brenlo ] || fail "brenlo-tools installed the dialog"
[ "$(brenlo-send --version)" = "brenlo-send $version" ] || fail "brenlo-send --version: $(brenlo-send --version)"
help=$(brenlo-monitor --help) || fail "brenlo-monitor --help ended with status $?"
[[ $help == "usage: brenlo-monitor "* ]] || fail "brenlo-monitor --help printed no usage"

step "bash completion"
completions=$(bash -c '
  source /usr/share/bash-completion/bash_completion
  # What bash offers for the last word of "$@", through the completion bash loads for $1.
  offer() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
            COMPREPLY=(); _completion_loader "$1"; local f; f=$(complete -p "$1" | sed "s/.*-F \([^ ]*\).*/\1/")
            "$f" "$1" "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}" 2>/dev/null; echo "${COMPREPLY[*]}"; }
  offer brenlo-send --scr
  offer brenlo-send preset-c
  offer brenlo-send preset-call ""
  offer brenlo-send --retries ""
  offer brenlo-send --reply-timeout ""
  offer brenlo-monitor --answer-d
  # Serial devices only, none of the consoles /dev/tty0 to /dev/tty63; what this machine has.
  serial=$(ls -d /dev/ttyS* /dev/ttyUSB* /dev/ttyACM* /dev/serial/by-id/* 2>/dev/null | sort | tr "\n" " ")
  for p in brenlo-monitor brenlo-send; do
    offered=$(offer $p --device "" | tr " " "\n" | grep "^/dev/" | sort | tr "\n" " ")
    [ "$offered" = "$serial" ] && echo "$p --device: serial devices" || echo "$p --device: $offered"
  done')
expected='--script
preset-call preset-clear
1 2 3 4 5 6 7 8 9


--answer-delay
brenlo-monitor --device: serial devices
brenlo-send --device: serial devices'
[ "$completions" = "$expected" ] || fail "bash completion gave:
$completions"

step "the README's production-line example, as printed"
awk '/A script for a production-line check:$/ {found = 1; next}
     found && /^```sh/ {inside = 1; next}
     inside && /^```/ {exit}
     inside {print}' "$root/README.md" > "$scratch/production-line.sh"
grep -q '^brenlo-send ' "$scratch/production-line.sh" || fail "no production-line example in README.md"
production_line() {
  mkdir -p "$scratch/bench"
  cd "$scratch/bench"
  rm -f monitor.log system.ini
  brenlo-monitor --virtual --stay --answer > monitor.log 2>&1 &
  local monitor=$!
  pids+=("$monitor")
  for _ in $(seq 200); do grep -q '^virtual line: ' monitor.log && break; sleep 0.1; done
  local line
  line=$(sed -n 's/^virtual line: //p' monitor.log)
  [ -n "$line" ] || fail "brenlo-monitor --virtual printed no line"
  printf '[ports]\nCOM3=%s\n' "$line" > system.ini
  local status=0 output
  output=$(sh "$scratch/production-line.sh") || status=$?
  echo "$output"
  kill "$monitor" 2>/dev/null || true
  wait "$monitor" 2>/dev/null || true
  cd "$root"
  [ "$status" = 0 ] && [ "$(tail -n 1 <<<"$output")" = "camera OK" ] || fail "the production-line example gave status $status"
}
production_line

step "brenlo beside it"
(cd "$folder" && apt_get install "./$(basename "$dialog_deb")" >/dev/null)
[ "$(command -v brenlo)" = /usr/bin/brenlo ] || fail "brenlo is not on PATH as /usr/bin/brenlo"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM brenlo --version)" = "brenlo $version" ] \
  || fail "brenlo --version without a display"
[ "$(man -w brenlo)" = /usr/share/man/man1/brenlo.1.gz ] || fail "man -w brenlo: $(man -w brenlo 2>&1)"
for doc in README.gz changelog.gz copyright; do
  [ -s /usr/share/doc/brenlo/$doc ] && [ -s /usr/share/doc/brenlo-tools/$doc ] || fail "no $doc in /usr/share/doc"
done

step "menu entry, icon and metainfo"
desktop=/usr/share/applications/org.brenlo.Brenlo.desktop
desktop-file-validate "$desktop"
appstreamcli validate --pedantic --no-net /usr/share/metainfo/org.brenlo.Brenlo.metainfo.xml
for size in 16 22 24 32 48 64 128 256; do
  [ -s /usr/share/icons/hicolor/${size}x${size}/apps/brenlo.png ] || fail "no ${size}x${size} icon"
done

step "the dialog, started as the menu entry starts it"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
mkdir -p "$scratch/home"
(cd / && HOME="$scratch/home" XDG_CONFIG_HOME= QT_QPA_PLATFORM=offscreen exec $exec_line) >/dev/null 2>&1 &
dialog=$!
pids+=("$dialog")
for _ in $(seq 200); do [ -d "$scratch/home/.config/brenlo" ] && break; sleep 0.1; done
[ -d "$scratch/home/.config/brenlo" ] || fail "'$exec_line' made no ~/.config/brenlo"
sleep 1
kill -0 "$dialog" 2>/dev/null || fail "'$exec_line' ended by itself"
kill "$dialog"
wait "$dialog" 2>/dev/null || true

step "the dialog's window is tied to its menu entry"
# On an X display a desktop's shell finds a window's entry by its class (WM_CLASS), which
# xwininfo shows beside the window's name: ("instance" "class").
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
window=$(cd "$scratch/home" && HOME="$scratch/home" xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  QT_QPA_PLATFORM=xcb brenlo --user-settings >/dev/null 2>&1 & dialog=$!
  for _ in $(seq 100); do
    window=$(xwininfo -root -tree | grep "Quenvar") && break
    sleep 0.1
  done
  kill $dialog; wait $dialog 2>/dev/null
  echo "$window"')
echo "$window"
[[ $window == *"\"$wm_class\")"* ]] || fail "the dialog's window class is not StartupWMClass=$wm_class"

step "remove"
apt_get purge brenlo >/dev/null
[ ! -e /usr/bin/brenlo ] || fail "/usr/bin/brenlo is left after removing brenlo"
[ "$(brenlo-send --version)" = "brenlo-send $version" ] || fail "brenlo-send went with brenlo"
apt_get purge brenlo-tools >/dev/null
[ ! -e /usr/bin/brenlo-send ] || fail "/usr/bin/brenlo-send is left after removing brenlo-tools"
echo "check-package: both packages are reproducible, install, work and remove cleanly"
