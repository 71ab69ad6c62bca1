// What knowing the unit costs beyond the camera's own answers, against brenlo-monitor --answer
// (a camera that answers in 20 ms, its default) on a virtual line and over VISCA over IP,
// through CMSComm and brenlo-send's runner, in one run:
//  - --report: the whole probe (every inquiry, then every command that leaves the camera as it
//    was, the report written to a file), its time against the sum of its steps' round trips
//    (each from its frame to its final answer) and against the camera's own answer times (each
//    request to its last answer, as the monitor's record has them);
//  - position: a reading of three inquiries against one inquiry step alone, three times.
// usage: probe_bench [rounds=5]

#include "bench_process.h"
#include "connect_sequence.h"
#include "files.h"
#include "monitor_output.h"
#include "mscomm.h"
#include "run_writer.h"
#include "send_run.h"
#include "send_steps.h"
#include "test_application.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace send_bench;

namespace {

constexpr ProtocolSelection kVisca{true, false, false};

struct Line {
    const char* name;
    std::vector<std::string> monitor;  // after the program, before --json --answer
};

// The monitor's first line names where to send: its virtual line, or its URL.
std::string DeviceOf(const std::string& first)
{
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(first)).object();
    return (o.contains("virtual_line") ? o["virtual_line"] : o["listening"]).toString().toStdString();
}

// The camera's own time in what the monitor printed: from each request it took to the last
// answer it sent before the next request.
double CameraMs(const std::vector<std::string>& lines)
{
    double total = 0, asked = -1, answered = -1;
    const auto close = [&] {
        if (asked >= 0 && answered >= 0)
            total += (answered - asked) * 1e3;
        asked = answered = -1;
    };
    for (const std::string& line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (!o.contains("bytes"))
            continue;
        if (o["answer"].toBool()) {
            answered = o["time_s"].toDouble();
        } else {
            close();
            asked = o["time_s"].toDouble();
        }
    }
    close();
    return total;
}

// A line opened as brenlo-send opens it.
std::unique_ptr<CMSComm> Open(const std::string& device)
{
    auto comm = std::make_unique<CMSComm>();
    comm->SetLineAddress(device);
    comm->SetReceiveInput(true);
    if (!RunConnectSequence(*comm, 1, ConnectSettingsFor(kVisca))) {
        std::fprintf(stderr, "probe_bench: %s\n", comm->GetOpenError().c_str());
        return nullptr;
    }
    return comm;
}

// The JSON lines a run wrote: the sum of the steps' round trips, in ms.
double RoundTripsMs(const std::string& lines)
{
    double total = 0;
    for (const auto& line : QByteArray::fromStdString(lines).split('\n'))
        total += QJsonDocument::fromJson(line).object()["round_trip_ms"].toDouble();
    return total;
}

struct Captured {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&data, &size);
    std::string Take()
    {
        std::fclose(out);
        std::string s(data, size);
        std::free(data);
        return s;
    }
};

bool MeasureReport(const Line& line, int rounds)
{
    std::vector<std::string> argv{BRENLO_MONITOR_PATH};
    argv.insert(argv.end(), line.monitor.begin(), line.monitor.end());
    argv.insert(argv.end(), {"--json", "--answer"});
    MonitorChild monitor(argv, true);
    const std::string device = DeviceOf(monitor.FirstLine());
    if (!monitor.Started() || device.empty()) {
        std::fprintf(stderr, "probe_bench: the monitor did not start\n");
        return false;
    }
    const ScratchDir scratch;
    std::vector<double> total, trips, camera;
    std::size_t steps = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto comm = Open(device);
        if (!comm)
            return false;
        std::string error;
        Captured json;
        const auto output = send::MakeJsonWriter(json.out);
        const auto file = send::MakeCameraReportWriter(scratch.file("report.json"), send::ProbeReport(device, kVisca), error);
        send::RunWriter* const writers[] = {output.get(), file.get()};
        monitor.TakeLines();
        const auto t0 = Clock::now();
        const int status = send::RunProbe(*comm, {1000, true, 2, kVisca}, {}, nullptr, writers);
        total.push_back(MsSince(t0));
        comm->SetPortOpen(false);
        const std::string lines = json.Take();
        if (status != send::kCarriedOut) {
            std::fprintf(stderr, "probe_bench: --report ended with status %d\n", status);
            return false;
        }
        trips.push_back(RoundTripsMs(lines));
        steps = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the monitor prints its last answers
        camera.push_back(CameraMs(monitor.TakeLines()));
    }
    const double t = SpreadOf(total).median, r = SpreadOf(trips).median, c = SpreadOf(camera).median;
    std::printf("%-10s --report: %zu steps in %7.1f ms; their round trips %7.1f ms (%.2f times), the camera's own "
                "answer times %7.1f ms (%.2f times) (medians of %d runs)\n",
                line.name, steps, t, r, t / r, c, t / c, rounds);
    return true;
}

bool MeasurePosition(const Line& line, int rounds)
{
    std::vector<std::string> argv{BRENLO_MONITOR_PATH};
    argv.insert(argv.end(), line.monitor.begin(), line.monitor.end());
    argv.insert(argv.end(), {"--json", "--answer"});
    const MonitorChild monitor(argv);
    const std::string device = DeviceOf(monitor.FirstLine());
    const auto comm = device.empty() ? nullptr : Open(device);
    if (!comm)
        return false;
    std::string error;
    const auto position = send::ReadSteps({"position"}, kVisca, error);
    const auto inquiry = send::ReadSteps({"hex", "81 09 04 47 FF"}, kVisca, error);
    std::FILE* devNull = std::fopen("/dev/null", "w");
    std::vector<double> reading, one;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        if (send::RunSteps(*position, *comm, {1000, false, 2, kVisca}, devNull) != send::kCarriedOut)
            return false;
        reading.push_back(MsSince(t0));
        t0 = Clock::now();
        if (send::RunSteps(*inquiry, *comm, {1000, false, 2, kVisca}, devNull) != send::kCarriedOut)
            return false;
        one.push_back(MsSince(t0));
    }
    std::fclose(devNull);
    comm->SetPortOpen(false);
    const double p = SpreadOf(reading).median, o = SpreadOf(one).median;
    std::printf("%-10s position: %6.1f ms; one inquiry %6.1f ms; %.2f inquiries' time (medians of %d runs)\n", line.name, p,
                o, p / o, rounds);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto application = MakeTestApplication(argc, argv, {.widgets = false});
    const Line lines[] = {
        {"pty", {"--virtual", "--stay"}},
        {"visca-ip", {"--listen", "visca-ip:0"}},
    };
    for (const Line& line : lines)
        if (!MeasureReport(line, rounds) || !MeasurePosition(line, rounds * 10))
            return 1;
    return 0;
}
