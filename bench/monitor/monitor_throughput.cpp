// Throughput of brenlo-monitor as a program against its own decoding and formatting: a 1 MiB
// stream of every command text Brenlo sends is written as fast as the line takes it, to the
// virtual line and over TCP to --listen tcp:0, and timed from the first write until the
// monitor has printed every record. The same stream decoded and formatted in this process, in
// reads of 4096 bytes as the monitor makes them, is the ceiling the program is measured
// against.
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

#include "loopback.h"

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

// The line the flood goes to: the virtual line (a pseudo-terminal), or TCP to --listen tcp:0.
enum class Line { Pty, Tcp };

// The sending end of the monitor's line, named by its first line; -1 when there is none.
int OpenSender(Line line, const std::string& first)
{
    if (line == Line::Pty) {
        const std::string path = VirtualLinePath(first);
        return path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
    const std::string prefix = "listening: tcp://127.0.0.1:";
    if (first.rfind(prefix, 0) != 0)
        return -1;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = LoopbackAddress(std::atoi(first.c_str() + prefix.size()));
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The program on `line`, timed from the first write until it has printed the line of every
// record (on the virtual line it ends then; on TCP it goes on listening and is stopped).
ProgramRun RunProgram(const std::vector<std::uint8_t>& stream, std::size_t records, Line line)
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
    char* ptyArgs[] = {const_cast<char*>(program), const_cast<char*>("--virtual"), nullptr};
    char* tcpArgs[] = {const_cast<char*>(program), const_cast<char*>("--listen"), const_cast<char*>("tcp:0"), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program, &actions, nullptr, line == Line::Pty ? ptyArgs : tcpArgs, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s\n", program);
        close(out[0]);
        return run;
    }

    // The first line names the line; it is read before the clock starts.
    std::string first;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        first.push_back(c);
    const int sender = OpenSender(line, first);
    if (sender < 0) {
        std::fprintf(stderr, "no line to send to from the monitor (%s)\n", first.c_str());
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(out[0]);
        return run;
    }

    Clock::time_point end;
    std::thread reader([&] {
        std::vector<char> buf(1 << 16);
        ssize_t n;
        while (run.lines < records && (n = read(out[0], buf.data(), buf.size())) > 0)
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
    if (line == Line::Tcp)
        kill(pid, SIGTERM);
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

    std::vector<double> formatter, pty, tcp;
    std::size_t records = 0;
    FormatterMBps(stream, records);
    for (int i = 0; i < runs; ++i) {
        formatter.push_back(FormatterMBps(stream, records));
        for (const Line line : {Line::Pty, Line::Tcp}) {
            const ProgramRun run = RunProgram(stream, records, line);
            if (!run.ok || run.lines != records) {
                std::fprintf(stderr, "run %d on %s: the program printed %zu lines for %zu records\n", i,
                             line == Line::Pty ? "the virtual line" : "tcp", run.lines, records);
                return 1;
            }
            (line == Line::Pty ? pty : tcp).push_back(run.mbps);
        }
    }
    const double f = Median(formatter), p = Median(pty), t = Median(tcp);
    std::printf("1 MiB flood, %zu records, median of %d runs: decoder and text formatter in this process %.2f MB/s; "
                "program on the virtual line %.2f MB/s, ratio %.0f %%; on tcp %.2f MB/s, ratio %.0f %%\n",
                records, runs, f, p, 100.0 * p / f, t, 100.0 * t / f);
    return 0;
}
