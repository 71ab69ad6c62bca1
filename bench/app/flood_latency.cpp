// From a press of a pad button to its frame at the line, with the far end quiet and with it
// flooding the dialog with answers, which the line log reads and judges as they come. The
// real dialog in VISCA on a pseudo-terminal; the press and the release of the up-left corner
// button (whose click sends nothing more) are posted to the button as the window system
// would deliver them, behind whatever the event loop has to do, and a thread of this program
// stamps each frame's arrival at the master end.
//
//   flood_latency [presses] [flood bytes per second] [pairs]     (defaults 300, 1000000 and 9)
//
// Rounds: quiet with the log's window closed; flood with it closed; flood with it open.
// Prints the median and the 99th percentile of press to bytes, and the flood's rate reached.
// Then, per second of flood with the log's window open, without and with the log recorded to a
// file, the CPU time of the dialog's thread, and of the dialog's threads together (the dialog
// thread, the recording's writer and whatever else the program runs: the process less the far
// end's threads, which are this program's too): each pair of windows, and the medians of the
// pairs.

#include "brenlo.h"
#include "brenloDlg.h"
#include "control_ids.h"
#include "files.h"
#include "line_log_window.h"
#include "test_application.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QMouseEvent>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The master end of the pair: one thread stamps every byte that arrives, another may write a
// flood of answers.
class Line {
public:
    Line()
    {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return;
        termios t{};
        ::tcgetattr(m_master, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_master, TCSANOW, &t);
        m_path = name;
        m_reader = std::thread([this] { Read(); });
    }
    ~Line()
    {
        StopFlood();
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
        ::close(m_master);
        ::close(m_slave);
    }
    const std::string& Path() const { return m_path; }

    // Bytes received so far, and when the n-th of them came.
    std::size_t Received() const
    {
        std::lock_guard lock(m_mutex);
        return m_times.size();
    }
    Clock::time_point ArrivalOf(std::size_t n) const
    {
        std::lock_guard lock(m_mutex);
        return m_times.at(n);
    }

    // Writes answers at `bytesPerSecond`, 10 ms worth at a time, until StopFlood.
    void StartFlood(long bytesPerSecond)
    {
        m_flooding = true;
        m_flood = std::thread([this, bytesPerSecond] {
            std::string chunk;
            const std::uint8_t answer[] = {0x90, 0x41, 0xFF, 0x90, 0x51, 0xFF};
            while (chunk.size() < static_cast<std::size_t>(bytesPerSecond / 100))
                chunk.append(reinterpret_cast<const char*>(answer), sizeof answer);
            auto next = Clock::now();
            const auto start = next;
            while (m_flooding) {
                const ssize_t n = ::write(m_master, chunk.data(), chunk.size());
                if (n > 0)
                    m_flooded += n;
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
            m_floodSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        });
    }
    // CPU time of the far end's threads (the reader, and the flood while it runs) so far, in ms.
    double FarEndCpuMs()
    {
        double ms = ThreadCpuMs(m_reader);
        if (m_flood.joinable())
            ms += ThreadCpuMs(m_flood);
        return ms;
    }

    // Stops the flood; the bytes per second it reached.
    double StopFlood()
    {
        if (!m_flood.joinable())
            return 0;
        m_flooding = false;
        m_flood.join();
        const double rate = m_floodSeconds > 0 ? static_cast<double>(m_flooded) / m_floodSeconds : 0;
        m_flooded = 0;
        return rate;
    }

private:
    static double ThreadCpuMs(std::thread& thread)
    {
        clockid_t clock{};
        timespec t{};
        if (::pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || ::clock_gettime(clock, &t) != 0)
            return 0;
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }

    void Read()
    {
        std::uint8_t buffer[4096];
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            const auto now = Clock::now();
            if (n <= 0)
                continue;
            std::lock_guard lock(m_mutex);
            m_times.insert(m_times.end(), static_cast<std::size_t>(n), now);
        }
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    std::thread m_reader;
    std::thread m_flood;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_flooding{false};
    std::atomic<long> m_flooded{0};
    double m_floodSeconds = 0;
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_times;
};

void Post(QWidget* widget, QEvent::Type type)
{
    const QPointF at = QRectF(widget->rect()).center();
    QCoreApplication::postEvent(widget, new QMouseEvent(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                                                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                        Qt::NoModifier));
}

// Posts the event and runs the event loop until the frame's 9 bytes have come; the time it took.
bool TimeFrame(Line& line, QWidget* button, QEvent::Type type, std::vector<double>& ms)
{
    const std::size_t before = line.Received();
    const auto start = Clock::now();
    Post(button, type);
    const auto give_up = start + std::chrono::seconds(10);
    while (line.Received() < before + 9) {
        if (Clock::now() > give_up) {
            std::fprintf(stderr, "received %zu of %zu\n", line.Received(), before + 9);
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    ms.push_back(std::chrono::duration<double, std::milli>(line.ArrivalOf(before + 8) - start).count());
    return true;
}

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// CPU time (user and system) of the calling thread so far, in ms.
double ThreadCpuMs()
{
    rusage u{};
    ::getrusage(RUSAGE_THREAD, &u);
    return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3)
        + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// CPU time of the whole process so far, in ms.
double ProcessCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs the event loop for `ms`, as the operator's pauses between presses leave it.
void Idle(int ms)
{
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv)
{
    const int presses = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const long flood = argc > 2 ? std::max(1L, std::atol(argv[2])) : 1'000'000;
    const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    const auto application = MakeTestApplication(argc, argv, {.look = &CBrenloApp::EnableClassicLook});

    Line line;
    ScratchWorkingDir folder;
    WriteText("system.ini", "[videoparam]\nytxy=VISCA\n[ports]\nCOM3=" + line.Path() + "\n");

    CBrenloDlg dialog;
    int errors = 0;
    dialog.SetErrorReporter([&errors](const QString& message) {
        ++errors;
        std::fprintf(stderr, "error: %s\n", qPrintable(message));
    });
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    const auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };
    click(dialog.Control(Ctl::Connect));
    click(dialog.Control(Ctl::CameraControl));
    QWidget* button = dialog.Control(Ctl::UpLeft);
    if (!button->isEnabled()) {
        std::fprintf(stderr, "not connected\n");
        return 1;
    }
    Idle(100);

    std::printf("press to bytes at the line, %d presses and %d releases a round; flood %ld bytes/s of ACK and "
                "completion\n", presses, presses, flood);
    const struct {
        const char* name;
        bool flood;
        bool window;
    } rounds[] = {{"quiet, log closed", false, false}, {"flood, log closed", true, false}, {"flood, log open", true, true}};
    double quietMedian = 0;
    for (const auto& round : rounds) {
        if (round.window)
            dialog.ShowLineLog();
        if (round.flood)
            line.StartFlood(flood);
        Idle(200);
        std::vector<double> ms;
        for (int i = 0; i < presses; ++i) {
            if (!TimeFrame(line, button, QEvent::MouseButtonPress, ms) || !TimeFrame(line, button, QEvent::MouseButtonRelease, ms)) {
                std::fprintf(stderr, "a frame did not come\n");
                return 1;
            }
            Idle(5 + i % 10);
        }
        const double rate = line.StopFlood();
        Idle(200);
        const double median = Percentile(ms, 0.5);
        if (!round.flood)
            quietMedian = median;
        std::printf("%-18s median %6.3f ms (x%.2f)  p99 %6.3f ms", round.name, median, median / quietMedian,
                    Percentile(ms, 0.99));
        if (round.flood)
            std::printf("  flood reached %.0f bytes/s", rate);
        std::printf("\n");
        std::fflush(stdout);
    }
    // Recording to a file costs the dialog at most this much more (5 %). The flood goes on
    // throughout; windows without and with recording take turns (one pair plain first, the next
    // recorded first), so that a change in the machine's speed falls on both alike.
    struct Cpu {
        double thread = 0;  // the dialog's thread, ms per second of flood
        double dialog = 0;  // the dialog's threads
    };
    const auto cpuPerSecond = [&](bool record) {
        if (record && !dialog.LineLog().StartRecording(QStringLiteral("recorded.jsonl")))
            return Cpu{-1, -1};
        Idle(200);
        // An event loop that waits for its events, as the dialog's own does between presses.
        const double thread = ThreadCpuMs();
        const double process = ProcessCpuMs();
        const double farEnd = line.FarEndCpuMs();
        const auto start = Clock::now();
        QEventLoop wait;
        QTimer::singleShot(1500, &wait, &QEventLoop::quit);
        wait.exec();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const Cpu used{(ThreadCpuMs() - thread) / seconds,
                       (ProcessCpuMs() - process - (line.FarEndCpuMs() - farEnd)) / seconds};
        dialog.LineLog().StopRecording();
        // Each window records to a file of its own, as a recording started anew would.
        std::remove("recorded.jsonl");
        return used;
    };
    std::vector<double> plainThread, recordedThread, plainDialog, recordedDialog, threadRatio, dialogRatio;
    line.StartFlood(flood);
    for (int pair = 0; pair < pairs; ++pair) {
        Cpu plain, recorded;
        if (pair % 2 == 0) {
            plain = cpuPerSecond(false);
            recorded = cpuPerSecond(true);
        } else {
            recorded = cpuPerSecond(true);
            plain = cpuPerSecond(false);
        }
        if (plain.thread <= 0 || recorded.thread <= 0) {
            std::fprintf(stderr, "the recording could not be started\n");
            return 1;
        }
        std::printf("flood, log open: dialog thread CPU %.1f ms/s, recording to a file %.1f ms/s (x%.3f); "
                    "dialog's threads %.1f ms/s, recording %.1f ms/s (x%.3f)\n",
                    plain.thread, recorded.thread, recorded.thread / plain.thread, plain.dialog, recorded.dialog,
                    recorded.dialog / plain.dialog);
        std::fflush(stdout);
        plainThread.push_back(plain.thread);
        recordedThread.push_back(recorded.thread);
        plainDialog.push_back(plain.dialog);
        recordedDialog.push_back(recorded.dialog);
        threadRatio.push_back(recorded.thread / plain.thread);
        dialogRatio.push_back(recorded.dialog / plain.dialog);
    }
    const double rate = line.StopFlood();
    std::printf("medians of %d pairs (flood %.0f bytes/s): dialog thread %.1f -> %.1f ms/s, x%.3f a pair; "
                "dialog's threads %.1f -> %.1f ms/s, x%.3f a pair\n",
                pairs, rate, Percentile(plainThread, 0.5), Percentile(recordedThread, 0.5), Percentile(threadRatio, 0.5),
                Percentile(plainDialog, 0.5), Percentile(recordedDialog, 0.5), Percentile(dialogRatio, 0.5));
    return errors == 0 ? 0 : 1;
}
