#!/usr/bin/env bash
# test.sh [--sanitize|--windows]: installs what is needed, builds, and runs the whole test suite
# with ctest. --sanitize: in the sanitizer build; --windows: the whole program built for
# Windows, its tests run under Wine (Qt's on the offscreen platform, the serial line's on COM
# ports that are pseudo-terminals, the operator's test and the installer's on a virtual display).
# BRENLO_JOBS sets how many tests (and compile jobs) run at once (all processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
case "${1:-}" in
  "")         kind=plain ;;
  --sanitize) kind=sanitize ;;
  --windows)  kind=windows ;;
  *) echo "usage: $0 [--sanitize|--windows]" >&2; exit 2 ;;
esac
./scripts/build.sh "$kind"
dir=$(./scripts/build.sh --dir "$kind")
status=0
ctest --test-dir "$dir" --output-on-failure -j "${BRENLO_JOBS:-$(nproc)}" --timeout 300 || status=$?
if [ "$kind" = windows ]; then
  # Wine's server outlives the last test by a few seconds; wait for it to end.
  wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
  for prefix in "$dir"/wine-prefix*/ "$dir"/package/wine-prefix*/; do
    [ ! -d "$prefix" ] || WINEPREFIX="$(cd "$prefix" && pwd)" "$wineserver" -w || true
  done
fi
exit "$status"
