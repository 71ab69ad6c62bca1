// What the quiet time before each VISCA-over-IP message (--pace) costs and what it saves: one
// 35-step script (commands and inquiries, each sent as soon as the step before it is judged)
// run through CMSComm and brenlo-send's runner against brenlo-monitor --listen visca-ip as a
// measured camera (a command completed in about 20 ms, an inquiry answered in about 70 ms:
// --answer-delay 10 --inquiry-delay 70), once as it is, once dropping every datagram that
// comes within 8 ms of its last one to the sender (--drop-within 8). For each: the time of the
// script, the camera's own answer times (from each request to its last answer, as the
// monitor's record has them), the time brenlo-send adds beyond them, and the messages sent
// again. The main rows run at the default quiet time; a few single runs at shorter ones
// against the dropping camera show where the drops begin.
// usage: visca_ip_pacing [rounds=5]

#include "bench_process.h"
#include "connect_sequence.h"
#include "mscomm.h"
#include "send_run.h"
#include "send_steps.h"
#include "test_application.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace send_bench;

namespace {

// Pan/tilt, zoom, focus mode, presets, home, flip and the address set, with inquiries of the
// position, zoom, focus and power between them: 25 commands and 10 inquiries.
const std::vector<std::string> kScript = {
    "left", "stop", "right", "stop", "up", "stop", "down", "stop", "hex", "81 09 06 12 FF", "up-left", "stop",
    "down-right", "stop", "zoom-plus", "zoom-stop", "hex", "81 09 04 47 FF", "zoom-minus", "zoom-stop", "hex",
    "81 09 04 47 FF", "manual-focus", "hex", "81 09 04 38 FF", "auto-focus", "hex", "81 09 04 38 FF", "hex",
    "81 09 04 48 FF", "preset-set", "1", "preset-call", "1", "preset-clear", "1", "hex", "81 09 04 00 FF", "origin",
    "hex", "81 09 06 12 FF", "flip", "hex", "81 09 04 00 FF", "camera-address", "reset", "hex", "81 09 06 12 FF",
};

struct Round {
    double totalMs = 0;   // the script, from its first step to the last one judged
    double cameraMs = 0;  // the camera's own answer times
    int resends = 0;      // messages sent again, RESETs included
    int dropped = 0;      // datagrams the camera dropped
};

// The camera's own time in what the monitor printed: from each request it took to the last
// answer it sent before the next request.
void CameraTimes(const std::vector<std::string>& lines, Round& r)
{
    double asked = -1, answered = -1;  // -1: none yet
    const auto close = [&] {
        if (asked >= 0 && answered >= 0)
            r.cameraMs += (answered - asked) * 1e3;
        asked = answered = -1;
    };
    for (const std::string& line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (o.contains("visca_ip_dropped")) {
            ++r.dropped;
        } else if (o["answer"].toBool()) {
            answered = o["time_s"].toDouble();
        } else if (o.contains("visca_ip")) {
            close();
            asked = o["time_s"].toDouble();
        }
    }
    close();
}

// The script once on a new line to `url` at quiet time `paceMs`; nothing when it failed.
std::optional<Round> RunScript(const std::string& url, MonitorChild& monitor, int paceMs)
{
    const ProtocolSelection visca{true, false, false};
    std::string error;
    const auto steps = send::ReadSteps(kScript, visca, error);
    if (!steps) {
        std::fprintf(stderr, "visca_ip_pacing: %s\n", error.c_str());
        return std::nullopt;
    }
    CMSComm comm;
    comm.SetLineAddress(url);
    comm.SetReceiveInput(true);
    if (!RunConnectSequence(comm, 1, ConnectSettingsFor(visca))) {
        std::fprintf(stderr, "visca_ip_pacing: %s\n", comm.GetOpenError().c_str());
        return std::nullopt;
    }
    char* report = nullptr;
    std::size_t reportSize = 0;
    std::FILE* out = open_memstream(&report, &reportSize);
    monitor.TakeLines();
    const auto t0 = Clock::now();
    const int status = send::RunSteps(*steps, comm, {2000, true, 2, visca, paceMs}, out);
    Round r;
    r.totalMs = MsSince(t0);
    comm.SetPortOpen(false);
    std::fclose(out);
    const std::string lines(report, reportSize);
    std::free(report);
    if (status != send::kCarriedOut) {
        std::fprintf(stderr, "visca_ip_pacing: the script ended with status %d\n", status);
        return std::nullopt;
    }
    for (const auto& line : QByteArray::fromStdString(lines).split('\n'))
        for (const auto& e : QJsonDocument::fromJson(line).object()["line_events"].toArray())
            r.resends += e.toString().contains("sent again") || e.toString().contains("RESET");
    // The monitor prints its last answers a moment after sending them.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CameraTimes(monitor.TakeLines(), r);
    return r;
}

struct Camera {
    const char* name;
    std::vector<std::string> options;  // after --listen visca-ip:0 --json
};

const Camera kMeasured{"measured camera", {"--answer-delay", "10", "--inquiry-delay", "70"}};
const Camera kDropping{"measured camera dropping within 8 ms", {"--answer-delay", "10", "--inquiry-delay", "70", "--drop-within", "8"}};

// Medians of `rounds` runs, printed; the median of the added time, or nothing on failure.
std::optional<double> Measure(const Camera& camera, int paceMs, int rounds)
{
    std::vector<std::string> argv{BRENLO_MONITOR_PATH, "--listen", "visca-ip:0", "--json"};
    argv.insert(argv.end(), camera.options.begin(), camera.options.end());
    MonitorChild monitor(argv, true);
    const std::string prefix = "{\"listening\":\"";
    if (!monitor.Started() || monitor.FirstLine().rfind(prefix, 0) != 0) {
        std::fprintf(stderr, "visca_ip_pacing: the monitor did not start\n");
        return std::nullopt;
    }
    const std::string first = monitor.FirstLine();
    const std::string url = first.substr(prefix.size(), first.size() - prefix.size() - 2);
    std::vector<double> total, own, added;
    int resends = 0, dropped = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto r = RunScript(url, monitor, paceMs);
        if (!r)
            return std::nullopt;
        total.push_back(r->totalMs);
        own.push_back(r->cameraMs);
        added.push_back(r->totalMs - r->cameraMs);
        resends += r->resends;
        dropped += r->dropped;
    }
    const double a = SpreadOf(added).median;
    std::printf("%-38s --pace %2d: script %7.1f ms, camera %6.1f ms, added %6.1f ms (%.1f ms a step); "
                "sent again %d, dropped %d (medians of %d runs, counts in all)\n",
                camera.name, paceMs, SpreadOf(total).median, SpreadOf(own).median, a, a / 35, resends, dropped, rounds);
    return a;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto application = MakeTestApplication(argc, argv, {.widgets = false});

    const auto measured = Measure(kMeasured, send::kDefaultPaceMs, rounds);
    const auto dropping = Measure(kDropping, send::kDefaultPaceMs, rounds);
    if (!measured || !dropping)
        return 1;
    std::printf("added time, dropping camera against the other: %.2f times\n", *dropping / *measured);
    for (const int pace : {0, 5, 8})
        if (!Measure(kDropping, pace, 1))
            return 1;
    if (!Measure(kMeasured, 0, 1))
        return 1;
    return 0;
}
