// Round trip of one VISCA command to brenlo-monitor --answer --answer-delay 0 on a virtual
// line: from the command handed to the line until its completion is judged, through
// CMSComm and brenlo-send's runner, against the same bytes through a plain write() and
// read() of the ACK and completion on the same line, in the same run.
// usage: send_round_trip [rounds=500]

#include "bench_process.h"
#include "connect_sequence.h"
#include "files.h"
#include "monitor_output.h"
#include "mscomm.h"
#include "profile.h"
#include "send_run.h"
#include "send_steps.h"
#include "test_application.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace send_bench;

namespace {

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 500;
    const auto application = MakeTestApplication(argc, argv, {.widgets = false});

    const MonitorChild monitor({BRENLO_MONITOR_PATH, "--virtual", "--stay", "--answer", "--answer-delay", "0"});
    const std::string line = VirtualLinePath(monitor.FirstLine());
    if (!monitor.Started() || line.empty()) {
        std::fprintf(stderr, "send_round_trip: the monitor did not start\n");
        return 1;
    }
    // Plain: the nine bytes written, the six of ACK and completion read back, on a descriptor
    // of its own. Judged: the step "left" run by brenlo-send's runner on a CMSComm line. Both
    // have the line open; the rounds alternate, so that both meet the same machine.
    const int fd = open(line.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    auto plainRound = [fd] {
        const unsigned char left[] = {0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x01, 0x03, 0xFF};
        if (write(fd, left, sizeof left) != static_cast<ssize_t>(sizeof left))
            return false;
        std::size_t got = 0;
        unsigned char buf[64];
        while (got < 6) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0)
                return false;
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    };

    const ScratchDir scratch;
    const std::string settings = scratch.file("system.ini");
    WriteProfileValue(settings, "ports", "COM1", line);
    CMSComm comm;
    comm.SetSettingsFile(settings);
    comm.SetReceiveInput(true);
    const ProtocolSelection visca{true, false, false};
    if (!RunConnectSequence(comm, 1, ConnectSettingsFor(visca))) {
        std::fprintf(stderr, "send_round_trip: %s\n", comm.GetOpenError().c_str());
        return 1;
    }
    std::string error;
    const auto steps = send::ReadSteps({"left"}, visca, error);
    std::FILE* devNull = std::fopen("/dev/null", "w");

    std::vector<double> plain, judged;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        if (!plainRound())
            return 1;
        plain.push_back(MsSince(t0));
        t0 = Clock::now();
        if (send::RunSteps(*steps, comm, {1000, false}, devNull) != send::kCarriedOut)
            return 1;
        judged.push_back(MsSince(t0));
    }
    std::fclose(devNull);
    comm.SetPortOpen(false);
    close(fd);

    const Spread p = SpreadOf(plain);
    const Spread j = SpreadOf(judged);
    std::printf("plain write()/read():         median %.3f ms, p99 %.3f ms\n", p.median, p.p99);
    std::printf("brenlo-send step, judged:     median %.3f ms, p99 %.3f ms\n", j.median, j.p99);
    std::printf("ratio of medians %.2f, of p99 %.2f (%d rounds each)\n", j.median / p.median, j.p99 / p.p99, rounds);
    return 0;
}
