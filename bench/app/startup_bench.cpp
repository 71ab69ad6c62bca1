// Time from starting a program to its dialog being painted, and the program's peak resident
// memory: the Brenlo probe against an empty-dialog baseline, alternated in one run, and
// optionally a third reference (a dialog with one label) that shows what text alone costs.
//
//   startup_bench <rounds> <brenlo_probe> <baseline_probe> [<reference_probe>]
//
// Each probe runs in a fresh empty working folder on the offscreen platform (unless
// QT_QPA_PLATFORM says otherwise).

#include "files.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample {
    double shownMs = 0;
    long peakKiB = 0;
};

bool RunOnce(const char* program, const char* folder, Sample& sample)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        if (chdir(folder) != 0)
            _exit(126);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    const auto shown = std::chrono::steady_clock::now();
    while (read(out[0], &c, 1) == 1) {
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (line != "shown" || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not show its dialog (status %d)\n", program, status);
        return false;
    }
    sample.shownMs = std::chrono::duration<double, std::milli>(shown - start).count();
    sample.peakKiB = usage.ru_maxrss;
    return true;
}

template <typename T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <rounds> <brenlo_probe> <baseline_probe> [<reference_probe>]\n", argv[0]);
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[1]));
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The probes start in another folder, so their paths must not be relative.
    std::vector<std::string> programs;
    for (int i = 2; i < argc && i < 5; ++i) {
        char path[PATH_MAX];
        if (!realpath(argv[i], path)) {
            std::fprintf(stderr, "no such program: %s\n", argv[i]);
            return 2;
        }
        programs.emplace_back(path);
    }
    const ScratchDir scratch;
    const std::string folder = scratch.path().string();

    std::vector<std::vector<double>> ms(programs.size());
    std::vector<std::vector<long>> kib(programs.size());
    Sample s;
    // One unmeasured run of each fills the file cache.
    for (const std::string& program : programs)
        if (!RunOnce(program.c_str(), folder.c_str(), s))
            return 1;
    for (int i = 0; i < rounds; ++i) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            if (!RunOnce(programs[p].c_str(), folder.c_str(), s))
                return 1;
            ms[p].push_back(s.shownMs);
            kib[p].push_back(s.peakKiB);
        }
    }

    const char* names[] = {"brenlo", "empty dialog", "one-label dialog"};
    const double t0 = Median(ms[1]);
    const long m0 = Median(kib[1]);
    std::printf("rounds: %d, medians; ratios against the empty dialog (targets: time <= 1.5, memory <= 1.3)\n",
                rounds);
    for (std::size_t p = 0; p < programs.size(); ++p) {
        const double t = Median(ms[p]);
        const long m = Median(kib[p]);
        std::printf("%-17s start to dialog shown %6.1f ms (x%.2f), peak resident %6ld KiB (x%.2f)\n", names[p], t,
                    t / t0, m, static_cast<double>(m) / static_cast<double>(m0));
    }
    // What a dialog with text cannot do without: the one-label dialog is the floor.
    if (programs.size() > 2) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < ms[0].size(); ++i)
            ratios.push_back(ms[0][i] / ms[2][i]);
        std::printf("brenlo against the one-label dialog: start to dialog shown x%.2f (median of each round's "
                    "ratio; goal 1.10)\n",
                    Median(ratios));
    }
    return 0;
}
