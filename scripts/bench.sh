#!/usr/bin/env bash
# bench.sh [press/release cycles]: builds an optimised tree in build-bench/ and runs every
# benchmark, each against its baseline in the same run. The press/release memory check first
# fills the line log past its 10000 rows (2700 cycles, about 5 minutes), then measures 1000
# cycles unless told otherwise (each cycle holds the 100 ms click pair; 10000 take about 17
# minutes).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cycles=${1:-1000}
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRENLO_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
gb=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
echo "== hex conversion";        "$build/bench/protocol/protocol_bench" "${gb[@]}"
echo "== shade styles";          "$build/bench/widgets/shade_bench" "${gb[@]}"
echo "== button drawing";        "$build/bench/widgets/button_bench" "${gb[@]}"
echo "== decoder";               "$build/bench/decode/decode_bench" "${gb[@]}"
echo "== camera model";          "$build/bench/decode/camera_model_bench" "${gb[@]}"
echo "== monitor latency";       "$build/bench/monitor/monitor_latency" 500 5
echo "== monitor throughput";    "$build/bench/monitor/monitor_throughput" 5
echo "== monitor at rest";       "$build/bench/monitor/monitor_idle" 2
echo "== serial send and pairs"; "$build/bench/serial/serial_bench"
echo "== network lines";        "$build/bench/serial/network_bench"
echo "== brenlo-send round trip"; "$build/bench/send/send_round_trip" 500
echo "== brenlo-send start-up";  "$build/bench/send/send_startup" 30
echo "== brenlo-send --report and position"; "$build/bench/send/probe_bench" 5
echo "== start-up, memory";      bench/app/run_app_bench.sh "$build" 40 "$cycles"
