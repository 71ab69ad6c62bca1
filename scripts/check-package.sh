#!/usr/bin/env bash
# check-package.sh [FOLDER]: installs the Debian package that `build.sh package` made (in
# FOLDER, build-package/ by default) with apt as a user would, checks what it installed
# (lintian, the programs on PATH, the manual pages, the menu entry and the dialog it starts,
# the metainfo, bash completion, and the README's production-line example run as printed),
# then removes the package again. Needs root (it is run by CI).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
./scripts/setup.sh   # lintian, desktop-file-validate, appstreamcli, man, bash completion
folder=${1:-$(./scripts/build.sh --dir package)}
version=$(sed -n 's/^project(Brenlo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$folder/brenlo_${version}_amd64.deb
[ -f "$deb" ] || { echo "check-package: no $deb; run ./scripts/build.sh package first" >&2; exit 1; }

# One check at a time: a second one on the same machine would remove the package under it.
exec 9>/var/lock/brenlo-check-package.lock
flock 9

apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y "$@"; }
scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  apt_get purge brenlo >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "check-package: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "lintian"
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
grep -v '^running with root privileges' <<<"$report" || true
[ "$status" = 0 ] || fail "lintian reports errors"

step "install with apt"
apt_get purge brenlo >/dev/null 2>&1 || true   # a copy left by an earlier run
(cd "$folder" && apt_get install ./brenlo_*.deb >/dev/null)
for p in brenlo brenlo-monitor brenlo-send; do
  [ "$(command -v $p)" = /usr/bin/$p ] || fail "$p is not on PATH as /usr/bin/$p"
done

step "the installed programs"
[ "$(brenlo-send --version)" = "brenlo-send $version" ] || fail "brenlo-send --version: $(brenlo-send --version)"
help=$(brenlo-monitor --help) || fail "brenlo-monitor --help ended with status $?"
[[ $help == "usage: brenlo-monitor "* ]] || fail "brenlo-monitor --help printed no usage"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM brenlo --version)" = "brenlo $version" ] \
  || fail "brenlo --version without a display"
for p in brenlo brenlo-monitor brenlo-send; do
  [ "$(man -w $p)" = /usr/share/man/man1/$p.1.gz ] || fail "man -w $p: $(man -w $p 2>&1)"
done

step "menu entry, icon and metainfo"
desktop=/usr/share/applications/org.brenlo.Brenlo.desktop
desktop-file-validate "$desktop"
appstreamcli validate --no-net /usr/share/metainfo/org.brenlo.Brenlo.metainfo.xml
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

step "bash completion"
completions=$(bash -c '
  source /usr/share/bash-completion/bash_completion
  # What bash offers for the last word of "$@", through the completion bash loads for $1.
  offer() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
            COMPREPLY=(); _completion_loader "$1"; local f; f=$(complete -p "$1" | sed "s/.*-F \([^ ]*\).*/\1/")
            "$f" "$1" "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"; echo "${COMPREPLY[*]}"; }
  offer brenlo-send --scr
  offer brenlo-send preset-c
  offer brenlo-send preset-call ""
  offer brenlo-monitor --answer-d')
expected='--script
preset-call preset-clear
1 2 3 4 5 6 7 8 9
--answer-delay'
[ "$completions" = "$expected" ] || fail "bash completion gave:
$completions"

step "the README's production-line example, as printed"
awk '/A script for a production-line check:$/ {found = 1; next}
     found && /^```sh/ {inside = 1; next}
     inside && /^```/ {exit}
     inside {print}' "$root/README.md" > "$scratch/production-line.sh"
grep -q '^brenlo-send ' "$scratch/production-line.sh" || fail "no production-line example in README.md"
mkdir "$scratch/bench"
cd "$scratch/bench"
brenlo-monitor --virtual --stay --answer > monitor.log 2>&1 &
pids+=("$!")
for _ in $(seq 200); do grep -q '^virtual line: ' monitor.log && break; sleep 0.1; done
line=$(sed -n 's/^virtual line: //p' monitor.log)
[ -n "$line" ] || fail "brenlo-monitor --virtual printed no line"
printf '[ports]\nCOM3=%s\n' "$line" > system.ini
status=0
output=$(sh "$scratch/production-line.sh") || status=$?
echo "$output"
[ "$status" = 0 ] && [ "$(tail -n 1 <<<"$output")" = "camera OK" ] || fail "the production-line example gave status $status"
cd "$root"

step "remove"
apt_get purge brenlo >/dev/null
[ ! -e /usr/bin/brenlo-send ] || fail "/usr/bin/brenlo-send is left after removing the package"
echo "check-package: the package installs, works and removes cleanly"
