#!/usr/bin/env bash
# run.sh [first-run options]: installs what is needed, builds, and starts Brenlo.
# Without options it needs no hardware: the dialog talks to brenlo-monitor on a virtual line,
# which prints every frame it receives in this terminal. --network visca-ip (or tcp, rfc2217)
# does the same over the network, with the monitor as the far end on loopback; --device
# /dev/ttyUSB0 drives a real camera instead; see scripts/first-run.sh --help.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh plain
exec ./scripts/first-run.sh "$@"
