#!/usr/bin/env bash
# run_app_bench.sh <build folder> [startup rounds] [press/release cycles]
# Start-up time and peak memory of brenlo against an empty QDialog, press to bytes at the line
# with and without a flood of answers for the line log, then resident memory over
# press/release cycles of the left arrow, Ctl::Left, once the line log is full (the warm-up
# that fills it takes about 5 minutes; 10000 cycles after it about 17).
set -euo pipefail
build=${1:?usage: $0 <build folder> [rounds] [cycles]}
rounds=${2:-20}
cycles=${3:-10000}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cmake --build "$build" --target startup_bench brenlo_startup_probe empty_dialog_probe label_dialog_probe press_release_cycles flood_latency
b="$build/bench/app"
"$b/startup_bench" "$rounds" "$b/brenlo_startup_probe" "$b/empty_dialog_probe" "$b/label_dialog_probe"
"$b/flood_latency"
"$build/bench/app/press_release_cycles" "$cycles"
