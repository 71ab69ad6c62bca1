#!/usr/bin/env bash
# fuzz.sh [seconds]: builds the libFuzzer targets of fuzz/ with clang into build-fuzz/, runs
# every target over its seed corpus (fuzz/corpus/<target>) and its regression inputs
# (fuzz/regression/<target>), then fuzzes all targets side by side for `seconds` each (600
# unless told; CI gives 30). New inputs that reach new code are kept in build-fuzz/corpus/, so
# a later campaign goes on from there; an input that breaks an invariant is saved as
# build-fuzz/artifacts/<target>-crash-* and fails the run. Without clang the targets are
# skipped with a note and the run passes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
case "$seconds" in ''|*[!0-9]*) echo "usage: $0 [seconds]" >&2; exit 2 ;; esac
./scripts/setup.sh

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ not found: the fuzz targets are skipped (Debian: apt-get install clang libclang-rt-14-dev)"
  exit 0
fi
build=$(./scripts/build.sh --dir fuzz)
./scripts/build.sh fuzz
if [ ! -f "$build/fuzzers.txt" ]; then
  echo "fuzz.sh: this clang has no libFuzzer: the fuzz targets are skipped"
  exit 0
fi
mapfile -t targets < "$build/fuzzers.txt"
mkdir -p "$build/artifacts" "$build/logs"
# Hangs count as failures; leaks are reported by AddressSanitizer.
common=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1)

failed=0
for t in "${targets[@]}"; do
  mapfile -t inputs < <(find "fuzz/corpus/$t" "fuzz/regression/$t" -type f 2>/dev/null | sort)
  if [ ${#inputs[@]} -eq 0 ]; then
    echo "== $t: no corpus or regression inputs"
    continue
  fi
  if "$build/$t" "${common[@]}" "${inputs[@]}" >"$build/logs/$t.replay.log" 2>&1; then
    echo "== $t: ${#inputs[@]} corpus and regression inputs pass"
  else
    echo "== $t: an input of its corpus or regression folder fails:"
    grep -E "^Running:|invariant broken|ERROR|SUMMARY" "$build/logs/$t.replay.log" | tail -n 6
    failed=1
  fi
done

echo "== fuzzing each target for $seconds s"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  dirs=("$build/corpus/$t")  # new inputs go to the first folder only
  for d in "fuzz/corpus/$t" "fuzz/regression/$t"; do [ -d "$d" ] && dirs+=("$d"); done
  "$build/$t" "${common[@]}" -max_total_time="$seconds" -artifact_prefix="$build/artifacts/$t-" \
    "${dirs[@]}" >"$build/logs/$t.fuzz.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  log="$build/logs/$t.fuzz.log"
  if wait "${pids[$i]}"; then
    result=ok
  else
    result=FAILED
    failed=1
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  printf '%-22s %-6s %12s executions\n' "$t" "$result" "${execs:-?}"
  if [ "$result" = FAILED ]; then
    grep -E "invariant broken|ERROR|SUMMARY|Test unit written" "$log" | tail -n 6 | sed 's/^/    /'
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "fuzz.sh: failures above; logs in $build/logs. Once a failing input is understood and fixed, keep it in fuzz/regression/<target>/."
  exit 1
fi
