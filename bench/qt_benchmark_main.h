#pragma once
// main() of a Google Benchmark program whose benchmarks need a Qt application object: Qt's
// I/O objects and widgets want one, though its event loop never runs.

#include "test_application.h"

#include <benchmark/benchmark.h>

inline int RunQtBenchmarks(int& argc, char** argv, const TestApplicationOptions& options = {})
{
    const auto app = MakeTestApplication(argc, argv, options);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
