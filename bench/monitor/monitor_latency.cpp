// Write-to-print latency of brenlo-monitor: from just before a frame is written to the
// virtual line until its decoded line has been read from the monitor's standard output.
// usage: monitor_latency [frames=500] [spacing-ms=5]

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
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Reads one line from `fd` into `line`; false at the end of the output or after 5 s.
bool ReadLine(int fd, std::string& pending, std::string& line)
{
    for (;;) {
        const auto nl = pending.find('\n');
        if (nl != std::string::npos) {
            line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return true;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        pending.append(buf, static_cast<std::size_t>(n));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 500;
    const int spacingMs = argc > 2 ? std::atoi(argv[2]) : 5;

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const char* program = BRENLO_MONITOR_PATH;
    char* args[] = {const_cast<char*>(program), const_cast<char*>("--virtual"), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program, &actions, nullptr, args, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", program);
        return 1;
    }
    close(out[1]);

    std::string pending, line;
    if (!ReadLine(out[0], pending, line) || line.rfind("virtual line: ", 0) != 0) {
        std::fprintf(stderr, "no virtual line from the monitor\n");
        return 1;
    }
    const std::string path = line.substr(std::strlen("virtual line: "));
    const int sender = open(path.c_str(), O_WRONLY | O_NOCTTY);
    if (sender < 0) {
        std::perror(path.c_str());
        return 1;
    }

    // The four frames of a VISCA click on the left arrow, and a Modbus frame, in turn.
    const std::vector<std::vector<std::uint8_t>> kFrames = {
        {0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x01, 0x03, 0xFF},
        {0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x03, 0x03, 0xFF},
        {0x01, 0x06, 0x00, 0x01, 0x00, 0x02, 0x59, 0xCB},
        {0xFF, 0x01, 0x00, 0x04, 0xFF, 0x00, 0x04},
    };
    std::vector<double> micros;
    for (int i = 0; i < frames + 10; ++i) {
        const auto& f = kFrames[static_cast<std::size_t>(i) % kFrames.size()];
        const auto t0 = Clock::now();
        if (write(sender, f.data(), f.size()) != static_cast<ssize_t>(f.size()) || !ReadLine(out[0], pending, line)) {
            std::fprintf(stderr, "frame %d lost\n", i);
            return 1;
        }
        const auto t1 = Clock::now();
        if (i >= 10)  // the first few warm the caches and the scheduler
            micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(spacingMs));
    }
    close(sender);
    int status = 0;
    waitpid(pid, &status, 0);

    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))]; };
    std::printf("write-to-print latency over %zu frames, %d ms apart: median %.1f us, p90 %.1f us, "
                "p99 %.1f us, max %.1f us\n",
                micros.size(), spacingMs, at(0.5), at(0.9), at(0.99), micros.back());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
