#!/usr/bin/env bash
# test.sh [--sanitize]: installs what is needed, builds, and runs the whole test suite with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
kind=plain
[ "${1:-}" = "--sanitize" ] && kind=sanitize
./scripts/build.sh "$kind"
dir=build
[ "$kind" = sanitize ] && dir=build-sanitize
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 300
