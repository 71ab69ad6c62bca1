#!/usr/bin/env bash
# first-run.sh: Brenlo without a camera. Starts brenlo-monitor on a virtual line, then the
# dialog in a fresh working folder whose system.ini maps COM3 to that line, so that every frame
# the dialog sends is printed, decoded, in this terminal. The monitor stops when the dialog
# closes; the folder is removed. A system.ini of your own is never read or written.
#
#   first-run.sh [--protocol NAME] [--network KIND | --device PATH [--watch PATH [--baud N]]]
#                [-- brenlo args]
#
#   --protocol NAME  protocol the dialog starts with: VISCA (default), PELCO-D, PELCO-P, NOSELECT
#   --network KIND   the same over the network: the monitor listens on 127.0.0.1 as the far
#                    end of a KIND line (visca-ip, tcp, rfc2217 or udp) and COM3 is mapped to
#                    it, e.g. COM3=visca-ip://127.0.0.1:PORT
#   --device PATH    a real camera: COM3 leads to PATH (e.g. /dev/ttyUSB0) instead of the
#                    virtual line, and no virtual line is made
#   --watch PATH     with --device: also run the monitor on a second adapter that listens on
#                    the camera's line; --baud N is its speed (2400 for PELCO-D, else 9600)
#
# The programs come from build/ (BRENLO_BUILD_DIR to use another build folder); when they
# are missing from build/, scripts/build.sh makes them first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BRENLO_BUILD_DIR:-$root/$("$root/scripts/build.sh" --dir plain)}
monitor="$build/monitor/brenlo-monitor"
app="$build/app/brenlo"

protocol=VISCA
network=
device=
watch=
baud=9600
while [ $# -gt 0 ]; do
  case "$1" in
    --protocol) protocol=${2:?--protocol needs a name}; shift 2 ;;
    --network)  network=${2:?--network needs a kind}; shift 2 ;;
    --device)   device=${2:?--device needs a path}; shift 2 ;;
    --watch)    watch=${2:?--watch needs a path}; shift 2 ;;
    --baud)     baud=${2:?--baud needs a line speed}; shift 2 ;;
    --)         shift; break ;;
    -h|--help)  sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;  # the comment block above
    *)          echo "first-run: unknown argument '$1' (try --help)" >&2; exit 2 ;;
  esac
done
case "$protocol" in
  VISCA|PELCO-D|PELCO-P|NOSELECT) ;;
  *) echo "first-run: --protocol is one of VISCA, PELCO-D, PELCO-P, NOSELECT" >&2; exit 2 ;;
esac
case "$network" in
  ''|visca-ip|tcp|rfc2217|udp) ;;
  *) echo "first-run: --network is one of visca-ip, tcp, rfc2217, udp" >&2; exit 2 ;;
esac
if [ -n "$network" ] && [ -n "$device" ]; then
  echo "first-run: --network and --device exclude each other (a camera on the network is mapped in system.ini)" >&2
  exit 2
fi
if [ -n "$watch" ] && [ -z "$device" ]; then
  echo "first-run: --watch goes with --device (without a camera the monitor has its own line)" >&2
  exit 2
fi

if [ ! -x "$app" ] || [ ! -x "$monitor" ]; then
  if [ -n "${BRENLO_BUILD_DIR:-}" ]; then
    echo "first-run: $app or $monitor is missing; build $build first" >&2
    exit 1
  fi
  "$root/scripts/build.sh" plain
fi

work=$(mktemp -d "${XDG_RUNTIME_DIR:-/tmp}/brenlo-first-run.XXXXXX")
monitor_pid=
forward_pid=
# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
  if [ -n "$monitor_pid" ]; then
    kill -TERM "$monitor_pid" 2>/dev/null || true
    wait "$monitor_pid" 2>/dev/null || true
  fi
  if [ -n "$forward_pid" ]; then
    wait "$forward_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

line=$device
if [ -z "$device" ]; then
  # The monitor's first line names its line (the virtual line's path, or the URL it listens
  # on); the rest is passed through to this terminal. --stay keeps a virtual line across the
  # dialog's disconnects and connects; a listening monitor takes one sender after another.
  if [ -n "$network" ]; then
    args=(--listen "$network:0")
    prefix="listening: "
  else
    args=(--virtual --stay)
    prefix="virtual line: "
  fi
  mkfifo "$work/monitor.out"
  "$monitor" "${args[@]}" >"$work/monitor.out" &
  monitor_pid=$!
  exec 3<"$work/monitor.out"
  first=
  if ! IFS= read -r -t 10 first <&3 || [ "${first#"$prefix"}" = "$first" ]; then
    echo "first-run: the monitor did not start (${first:-no output})" >&2
    exit 1
  fi
  line=${first#"$prefix"}
  cat <&3 &
  forward_pid=$!
  exec 3<&-
  echo "first-run: COM3 is $line; connect, switch to camera control and press the pad" >&2
elif [ -n "$watch" ]; then
  "$monitor" --device "$watch" --baud "$baud" &
  monitor_pid=$!
fi

printf '[videoparam]\nytxy=%s\nportcom=COM3\nbaud=9600\n[ports]\nCOM3=%s\n' "$protocol" "$line" >"$work/system.ini"

status=0
(cd "$work" && "$app" "$@") || status=$?
exit "$status"
