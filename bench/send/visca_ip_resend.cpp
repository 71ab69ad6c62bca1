// What the resend wait of a VISCA-over-IP line weighs against: how long a camera's first
// answer takes, and what a lost datagram costs a step. One run measures, through CMSComm and
// brenlo-send's runner, the step "origin" against brenlo-monitor --listen visca-ip:0
// --answer-delay 0 (nothing lost, nothing sent again: the time to the completion, which the
// monitor sends with the ACK), and against a far end of this program that drops the first
// sending of every message and answers the second at once (the step ends one resend wait
// later).
// usage: visca_ip_resend [rounds=300]

#include "bench_process.h"
#include "connect_sequence.h"
#include "drop_first_far_end.h"
#include "mscomm.h"
#include "numbered_line.h"
#include "send_run.h"
#include "send_steps.h"
#include "test_application.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

using namespace send_bench;

namespace {

// Times `rounds` steps "origin" on the line at `url`; empty when one failed.
std::vector<double> TimeSteps(const std::string& url, int rounds, int retries)
{
    CMSComm comm;
    comm.SetLineAddress(url);
    comm.SetReceiveInput(true);
    const ProtocolSelection visca{true, false, false};
    if (!RunConnectSequence(comm, 1, ConnectSettingsFor(visca))) {
        std::fprintf(stderr, "visca_ip_resend: %s\n", comm.GetOpenError().c_str());
        return {};
    }
    std::string error;
    const auto steps = send::ReadSteps({"origin"}, visca, error);
    std::FILE* devNull = std::fopen("/dev/null", "w");
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        // No quiet time before the message: what is timed is the camera's answer.
        if (send::RunSteps(*steps, comm, {2000, false, retries, visca, 0}, devNull) != send::kCarriedOut)
            return {};
        ms.push_back(MsSince(t0));
    }
    std::fclose(devNull);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
    const auto application = MakeTestApplication(argc, argv, {.widgets = false});

    std::vector<double> answered;
    {
        const MonitorChild monitor({BRENLO_MONITOR_PATH, "--listen", "visca-ip:0", "--answer-delay", "0"});
        const std::string prefix = "listening: ";
        if (!monitor.Started() || monitor.FirstLine().rfind(prefix, 0) != 0) {
            std::fprintf(stderr, "visca_ip_resend: the monitor did not start\n");
            return 1;
        }
        answered = TimeSteps(monitor.FirstLine().substr(prefix.size()), rounds, 0);
    }

    std::vector<double> lost;
    {
        DropFirstFarEnd farEnd;
        lost = TimeSteps(farEnd.Url(), rounds, 2);
    }
    if (answered.empty() || lost.empty())
        return 1;
    const double worst = [&] {
        double w = 0;
        for (double v : answered)
            w = std::max(w, v);
        return w;
    }();
    const Spread a = SpreadOf(answered);
    const Spread l = SpreadOf(lost);
    std::printf("step answered at once (monitor): median %.3f ms, p99 %.3f ms, max %.3f ms\n", a.median, a.p99, worst);
    std::printf("first sending lost, resent:      median %.3f ms, p99 %.3f ms (resend wait %d ms)\n", l.median, l.p99,
                kResendWaitMs);
    std::printf("resend wait / slowest answer %.0f (%d rounds each)\n", kResendWaitMs / worst, rounds);
    return 0;
}
