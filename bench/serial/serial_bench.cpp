// Time from handing a command to the serial layer until its bytes can be read at the far end
// of a pseudo-terminal, against a plain write() of the same bytes; and the spacing of the two
// frames of SendHexCommandPair as seen at the far end.
//
// Per-call figures (median, 99th percentile, worst) come out as counters in microseconds or
// milliseconds; Google Benchmark's own time column is the mean of one iteration (for the
// first benchmark: one raw write and one SendHexCommand, each until readable).

#include "bench_support.h"
#include "pty_line.h"
#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A CMSComm connected to a fresh pseudo-terminal.
struct Link {
    PtyLine pty;
    BenchLine line{pty.SlavePath()};
    CMSComm& comm = line.comm;
};

// Each writer has a pseudo-terminal of its own.
void BM_SendHexCommandVsRawWrite(benchmark::State& state)
{
    Link link;
    if (!link.comm.GetPortOpen()) {
        state.SkipWithError(link.comm.GetOpenError().c_str());
        return;
    }
    PtyLine rawPty;
    const int fd = ::open(rawPty.SlavePath().c_str(), O_WRONLY | O_NOCTTY);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);

    TimeInTurns(state, "raw", [&] { return WriteUpAndRead(fd, rawPty); }, [&] { return SendUpAndRead(link.comm, link.pty); });
    ::close(fd);
}
BENCHMARK(BM_SendHexCommandVsRawWrite)->Iterations(20000)->Repetitions(3);

void BM_PairSpacing(benchmark::State& state)
{
    Link link;
    if (!link.comm.GetPortOpen()) {
        state.SkipWithError(link.comm.GetOpenError().c_str());
        return;
    }
    MeasurePairSpacing(state, link.comm, [&] { return link.pty.Read(9).size() == 9; });
}
BENCHMARK(BM_PairSpacing)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, {.widgets = false});
}
