#include "monitor_loop.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace monitor {

namespace {

std::atomic<bool> g_stop{false};
#if !defined(_WIN32)
int g_wakePipe[2] = {-1, -1};
#endif

void Stop() noexcept
{
    g_stop.store(true);
#if !defined(_WIN32)
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_wakePipe[1], &byte, 1);
    errno = saved;
#endif
}

void OnStopSignal(int)
{
    Stop();
}

} // namespace

bool InstallStopSignals()
{
#if defined(_WIN32)
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    return true;
#else
    if (pipe(g_wakePipe) != 0)
        return false;
    for (const int fd : g_wakePipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
#endif
}

int StopWakeFd() noexcept
{
#if defined(_WIN32)
    return -1;
#else
    return g_wakePipe[0];
#endif
}

int StopPollWaitMs(int waitMs) noexcept
{
    constexpr int kPollMs = 50;
    return waitMs < 0 || waitMs > kPollMs ? kPollMs : waitMs;
}

int RunMonitorLoop(MonitorLine& line, MonitorSession& session)
{
    using Read = MonitorLine::Read;
    int status = 0;
    // The output is written on a thread of its own: a write that fails there ends the wait
    // for the line at once, as a stop signal does.
    session.WhenOutputFails(Stop);
    while (session.OutputOk() && !g_stop.load()) {
        const Read got = line.ReadInto(session, session.IdleWaitMs());
        if (got == Read::Ended || got == Read::Stopped)
            break;
        if (got == Read::Failed) {
            status = 3;
            break;
        }
        if (got == Read::SenderGone) {
            session.Finish();
            session.DropOwedAnswers();
            continue;
        }
        // Only a wait that ended empty is quiet on the line: time spent between two reads
        // (held up writing the output) is not, and what came meanwhile is still to be read.
        if (got == Read::Nothing)
            session.OnQuiet();
        for (const DueAnswer& answer : session.TakeDueAnswers())
            line.WriteAnswer(answer);
    }
    session.Finish();
    session.Drain();
    return status;
}

} // namespace monitor
