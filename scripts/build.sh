#!/usr/bin/env bash
# build.sh [plain|sanitize]: configures and builds Brenlo into build/ (or build-sanitize/).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-plain}
case "$kind" in
  plain)    dir=build;          extra=() ;;
  sanitize) dir=build-sanitize; extra=(-DBRENLO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DBRENLO_BENCH=OFF) ;;
  *) echo "usage: $0 [plain|sanitize]" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja "${extra[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
