// Decoder throughput on a 1 MiB stream of every command text Brenlo sends, in table order.

#include "frame_decoder.h"
#include "frame_meaning.h"
#include "frame_output.h"
#include "mixed_stream.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr std::size_t kStreamBytes = 1 << 20;

const std::vector<std::uint8_t>& Stream()
{
    static const std::vector<std::uint8_t> stream = MixedStream(kStreamBytes);
    return stream;
}

// range(0): bytes per Feed call (4096 is what the monitor reads at most at once).
template <typename PerFrame>
void RunDecoder(benchmark::State& state, PerFrame perFrame)
{
    const auto& stream = Stream();
    const std::size_t chunk = static_cast<std::size_t>(state.range(0));
    std::size_t frames = 0;
    decode::FrameDecoder decoder([&](const decode::LineFrame& f) {
        ++frames;
        perFrame(f);
    });
    for (auto _ : state) {
        for (std::size_t i = 0; i < stream.size(); i += chunk)
            decoder.Feed({stream.data() + i, std::min(chunk, stream.size() - i)}, static_cast<std::int64_t>(i));
        decoder.Flush();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
}

void BM_Frame(benchmark::State& state)
{
    RunDecoder(state, [](const decode::LineFrame& f) { benchmark::DoNotOptimize(f.size); });
}

void BM_FrameAndDescribe(benchmark::State& state)
{
    RunDecoder(state, [](const decode::LineFrame& f) { benchmark::DoNotOptimize(decode::DescribeFrame(f)); });
}

void BM_FrameAndFormatTextLine(benchmark::State& state)
{
    std::int64_t previous = 0;
    RunDecoder(state, [&](const decode::LineFrame& f) {
        benchmark::DoNotOptimize(decode::FormatTextLine(f, f.timeNs - previous));
        previous = f.timeNs;
    });
}

BENCHMARK(BM_Frame)->Arg(4096)->Arg(kStreamBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAndDescribe)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAndFormatTextLine)->Arg(4096)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
