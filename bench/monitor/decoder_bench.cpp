// Decoder throughput on a 1 MiB stream of every command text Brenlo sends, in table order.

#include "command_tables.h"
#include "frame_decoder.h"
#include "frame_meaning.h"
#include "frame_output.h"
#include "infrared_frames.h"
#include "preset_command.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr std::size_t kStreamBytes = 1 << 20;

std::vector<std::uint8_t> MixedStream()
{
    std::vector<std::string> texts;
    for (const auto& r : PressReleaseCommands())
        texts.insert(texts.end(), {r.press.visca, r.press.pelcoD, r.press.pelcoP, r.release.visca,
                                   r.release.pelcoD, r.release.pelcoP});
    for (const auto& r : SingleCommands())
        texts.insert(texts.end(), {r.text.visca, r.text.pelcoD, r.text.pelcoP});
    for (const auto& r : ClickPairCommands())
        texts.insert(texts.end(), {r.first, r.second});
    for (const auto& r : InfraredCommands())
        texts.push_back(r.text);
    for (int n = 1; n <= 9; ++n)
        texts.push_back(*BuildPresetCommand(PresetAction::Call, std::to_string(n)));
    texts.push_back(CameraAddressCommand);

    std::vector<std::uint8_t> stream;
    CommandFrame frame;
    for (std::size_t i = 0; stream.size() < kStreamBytes; ++i) {
        HexTextToBytes(texts[i % texts.size()], frame);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

const std::vector<std::uint8_t>& Stream()
{
    static const std::vector<std::uint8_t> stream = MixedStream();
    return stream;
}

// range(0): bytes per Feed call (4096 is what the monitor reads at most at once).
template <typename PerFrame>
void RunDecoder(benchmark::State& state, PerFrame perFrame)
{
    const auto& stream = Stream();
    const std::size_t chunk = static_cast<std::size_t>(state.range(0));
    std::size_t frames = 0;
    monitor::FrameDecoder decoder([&](const monitor::LineFrame& f) {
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
    RunDecoder(state, [](const monitor::LineFrame& f) { benchmark::DoNotOptimize(f.size); });
}

void BM_FrameAndDescribe(benchmark::State& state)
{
    RunDecoder(state, [](const monitor::LineFrame& f) { benchmark::DoNotOptimize(monitor::DescribeFrame(f)); });
}

void BM_FrameAndFormatTextLine(benchmark::State& state)
{
    std::int64_t previous = 0;
    RunDecoder(state, [&](const monitor::LineFrame& f) {
        benchmark::DoNotOptimize(monitor::FormatTextLine(f, f.timeNs - previous));
        previous = f.timeNs;
    });
}

BENCHMARK(BM_Frame)->Arg(4096)->Arg(kStreamBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAndDescribe)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAndFormatTextLine)->Arg(4096)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
