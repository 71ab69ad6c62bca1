// Throughput of brenlo-monitor as a program against its own decoding and formatting: a 1 MiB
// stream of every command text Brenlo sends is written to the virtual line as fast as the
// pseudo-terminal takes it, and timed from the first write until the monitor's standard output
// ends. The same stream decoded and formatted in this process, in reads of 4096 bytes as the
// monitor makes them, is the ceiling the program is measured against.
// usage: monitor_throughput [runs=5]

#include "frame_decoder.h"
#include "frame_output.h"
#include "mixed_stream.h"
#include "monitor_output.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kStreamBytes = 1 << 20;
constexpr std::size_t kReadBytes = 4096;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Decoder and text formatter over the whole stream; returns MB/s of input, counts records.
double FormatterMBps(const std::vector<std::uint8_t>& stream, std::size_t& records)
{
    std::size_t outputBytes = 0;
    records = 0;
    std::int64_t previous = 0;
    decode::FrameDecoder decoder([&](const decode::LineFrame& f) {
        outputBytes += decode::FormatTextLine(f, f.timeNs - previous).size() + 1;
        previous = f.timeNs;
        ++records;
    });
    const auto t0 = Clock::now();
    for (std::size_t i = 0; i < stream.size(); i += kReadBytes)
        decoder.Feed({stream.data() + i, std::min(kReadBytes, stream.size() - i)}, static_cast<std::int64_t>(i));
    decoder.Flush();
    const double s = Seconds(Clock::now() - t0);
    if (outputBytes == 0)
        std::abort();
    return static_cast<double>(stream.size()) / 1e6 / s;
}

struct ProgramRun {
    double mbps = 0;
    std::size_t lines = 0;
    bool ok = false;
};

ProgramRun RunProgram(const std::vector<std::uint8_t>& stream)
{
    ProgramRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* program = BRENLO_MONITOR_PATH;
    char* args[] = {const_cast<char*>(program), const_cast<char*>("--virtual"), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s\n", program);
        close(out[0]);
        return run;
    }

    // The first line names the virtual line; it is read before the clock starts.
    std::string first;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        first.push_back(c);
    const std::string path = VirtualLinePath(first);
    const int sender = path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (sender < 0) {
        std::fprintf(stderr, "no virtual line from the monitor (%s)\n", first.c_str());
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(out[0]);
        return run;
    }

    Clock::time_point end;
    std::thread reader([&] {
        std::vector<char> buf(1 << 16);
        ssize_t n;
        while ((n = read(out[0], buf.data(), buf.size())) > 0)
            run.lines += static_cast<std::size_t>(std::count(buf.data(), buf.data() + n, '\n'));
        end = Clock::now();
    });
    const auto start = Clock::now();
    bool written = true;
    for (std::size_t i = 0; i < stream.size() && written;) {
        const ssize_t n = write(sender, stream.data() + i, std::min(kReadBytes, stream.size() - i));
        written = n > 0;
        i += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    close(sender);
    reader.join();
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.ok = written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.mbps = static_cast<double>(stream.size()) / 1e6 / Seconds(end - start);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto stream = MixedStream(kStreamBytes);

    std::vector<double> formatter, program;
    std::size_t records = 0;
    for (int i = 0; i < runs; ++i) {
        formatter.push_back(FormatterMBps(stream, records));
        const ProgramRun run = RunProgram(stream);
        if (!run.ok || run.lines != records) {
            std::fprintf(stderr, "run %d: the program printed %zu lines for %zu records\n", i, run.lines, records);
            return 1;
        }
        program.push_back(run.mbps);
    }
    const double f = Median(formatter), p = Median(program);
    std::printf("1 MiB flood on the virtual line, %zu records, median of %d runs: program %.2f MB/s, "
                "decoder and text formatter %.2f MB/s, ratio %.0f %%\n",
                records, runs, p, f, 100.0 * p / f);
    return 0;
}
