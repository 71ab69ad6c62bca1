// The camera model's cost per frame answered, with the camera at rest and with all four axes
// driving: positions are worked out from the asking frame's time, so a moving camera costs an
// inquiry a few multiplications and anything else nothing more.
// range(0): 0 at rest, 1 pan, tilt, zoom and focus driving.

#include "camera_model.h"
#include "frame_decoder.h"
#include "hex_command.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

decode::LineFrame Frame(const char* text)
{
    CommandFrame bytes;
    HexTextToBytes(text, bytes);
    decode::LineFrame frame;
    decode::FrameDecoder decoder([&](const decode::LineFrame& f) { frame = f; });
    decoder.Feed(bytes, 0);
    decoder.Flush();
    return frame;
}

void Answer(benchmark::State& state, const char* text)
{
    decode::CameraModel model(0, std::nullopt);
    if (state.range(0) == 1)
        for (const char* drive : {"81 01 06 01 01 01 02 01 FF", "81 01 04 07 20 FF", "81 01 04 08 30 FF"})
            model.AnswersTo(Frame(drive));
    decode::LineFrame frame = Frame(text);
    std::int64_t t = 0;
    for (auto _ : state) {
        frame.timeNs = t += 1000;  // a microsecond later each time: the axes have moved on
        benchmark::DoNotOptimize(model.AnswersTo(frame));
    }
}

void PanTiltPosition(benchmark::State& state) { Answer(state, "81 09 06 12 FF"); }
void PelcoDPanQuery(benchmark::State& state) { Answer(state, "FF 01 00 51 00 00 52"); }
void PowerInquiry(benchmark::State& state) { Answer(state, "81 09 04 00 FF"); }
void InfraredWrite(benchmark::State& state) { Answer(state, "01 06 00 01 00 02 59 CB"); }

BENCHMARK(PanTiltPosition)->Arg(0)->Arg(1);
BENCHMARK(PelcoDPanQuery)->Arg(0)->Arg(1);
BENCHMARK(PowerInquiry)->Arg(0)->Arg(1);
BENCHMARK(InfraredWrite)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
