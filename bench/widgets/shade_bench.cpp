// Building the six shade images, per style, for a 75 x 23 and a 200 x 60 button.
//
// BM_Baseline is the work no shade generator can avoid: one draw of the same random
// source per pixel, stored into the bytes of an image of the same size. Each style's
// time divided by the baseline's of the same size is the figure to watch (within 2x;
// SHADE_ROUNDBUMP, which draws twice per pixel, and SHADE_STREAKS within 3x).
//
// The baseline's speed can differ from one process to the next by about a third on
// CPUs that rename stack memory (the source keeps its state there), while the styles'
// times stay put; compare figures from one run, and run more than once.
//
//   shade_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "shade_styles.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSizes[][2] = {{75, 23}, {200, 60}};

void BM_Baseline(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    CDibImage image;
    image.Create(width, height, 8);
    std::uint8_t* bits = image.GetBits();
    const std::size_t stride = image.GetRowStride();
    ShadeRandom random = DefaultShadeRandom();
    for (auto _ : state) {
        for (int r = 0; r < height; ++r) {
            std::uint8_t* row = bits + std::size_t(r) * stride;
            for (int c = 0; c < width; ++c)
                row[c] = std::uint8_t(random());
        }
        benchmark::DoNotOptimize(bits);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}

void BM_Shade(benchmark::State& state)
{
    ShadeParams p;
    p.style = std::uint32_t(state.range(0));
    p.width = int(state.range(1));
    p.height = int(state.range(2));
    p.margin = 4;
    p.highlight = DibRgb(255, 255, 255);
    p.face = DibRgb(212, 208, 200);
    p.shadow = DibRgb(128, 128, 128);
    p.grain = 8;
    p.highlightPercent = 30;
    p.tintPercent = 20;
    p.tintColor = DibRgb(0, 0, 255);
    ShadeRandom random = DefaultShadeRandom();
    for (auto _ : state) {
        ShadeImages images = MakeShadeImages(p, random);
        benchmark::DoNotOptimize(images.pressed.GetBits());
        benchmark::ClobberMemory();
    }
    static const char* const names[] = {"noise", "diagonal", "vgradient", "hgradient", "vbump",
                                        "hbump", "crossbump", "roundbump", "streaks"};
    state.SetLabel(std::string(names[p.style]) + " " + std::to_string(p.width) + "x" +
                   std::to_string(p.height));
}

void BaselineArgs(benchmark::internal::Benchmark* b)
{
    for (const auto& size : kSizes)
        b->Args({size[0], size[1]});
}

void ShadeArgs(benchmark::internal::Benchmark* b)
{
    for (const auto& size : kSizes)
        for (int style = 0; style <= 8; ++style)
            b->Args({style, size[0], size[1]});
}

BENCHMARK(BM_Baseline)->Apply(BaselineArgs);
BENCHMARK(BM_Shade)->Apply(ShadeArgs);

}  // namespace

BENCHMARK_MAIN();
