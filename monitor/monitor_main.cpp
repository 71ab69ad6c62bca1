// brenlo-monitor: watches a serial line and prints every frame on it, decoded.

#include "answer_mode.h"
#include "camera_report.h"
#include "frame_decoder.h"
#include "listen_line.h"
#include "monitor_loop.h"
#include "monitor_options.h"
#include "monitor_session.h"
#include "program_output.h"
#include "report_making.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "qt_serial_line.h"
#else
#include "posix_line.h"
#endif

namespace {

// A virtual or network line has no line speed of its own.
std::int64_t IdleGapNs(const monitor::MonitorOptions& o)
{
    return decode::QuietGapNs(o.virtualLine || o.listen ? 0 : o.baud);
}

// A reader that went away ends the monitor as usual; any other failed write means the
// capture is cut short, which a script must be able to tell.
int Finished(const monitor::MonitorSession& session, int status)
{
    if (session.OutputFailed()) {
        std::fprintf(stderr, "brenlo-monitor: cannot write the output: %s\n", std::strerror(session.OutputError()));
        return 4;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = monitor::ParseMonitorOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "brenlo-monitor: %s\ntry 'brenlo-monitor --help'\n", error.c_str());
        return 2;
    }
    if (options->help)
        return cli::PrintOut("brenlo-monitor", monitor::MonitorUsage(), 4);
    if (options->version)
        return cli::PrintOut("brenlo-monitor", cli::VersionText("brenlo-monitor"), 4);
    if (!options->answers.cameraReport.empty()) {
        const auto report = report::ReadCameraReport(options->answers.cameraReport, error);
        if (!report) {
            std::fprintf(stderr, "brenlo-monitor: %s\n", error.c_str());
            return 2;
        }
        options->answers.recorded = report::RecordedCameraOf(*report);
    }
    // Every kind of line needs it: Qt's sockets, and the lock Qt SerialPort takes on a device.
    QCoreApplication app(argc, argv);
    monitor::MonitorSession session(options->json, IdleGapNs(*options), stdout);
    monitor::AnswerMode answers(options->answers);
    if (options->answer)
        session.AttachAnswers(answers);
    if (!monitor::InstallStopSignals()) {
        std::fprintf(stderr, "brenlo-monitor: cannot set up signal handling: %s\n", std::strerror(errno));
        return 1;
    }
#if defined(_WIN32)
    if (options->virtualLine) {
        std::fprintf(stderr, "brenlo-monitor: --virtual needs a POSIX system; use a virtual COM port pair "
                             "and --device instead\n");
        return 2;
    }
#endif
    std::unique_ptr<monitor::MonitorLine> line;
    if (options->listen)
        line = monitor::OpenListenLine(*options->listen, options->bind, session);
    else
#if defined(_WIN32)
        line = monitor::OpenSerialLayerLine(*options);
#else
        line = monitor::OpenPosixLine(*options, session);
#endif
    const int status = line ? monitor::RunMonitorLoop(*line, session) : 1;
    return Finished(session, status);
}
