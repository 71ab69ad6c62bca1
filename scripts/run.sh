#!/usr/bin/env bash
# run.sh: installs what is needed, builds, and starts Brenlo.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh plain
exec ./build/app/brenlo "$@"
