// Resident memory over many press/release cycles of the left arrow (Ctl::Left) in VISCA, on a
// pseudo-terminal whose master end is drained by a thread. Each cycle is one mouse click:
// press and release frames, then the click pair with its 100 ms wait.
//
//   press_release_cycles [cycles]     (default 10000; about 100 ms per cycle)
//
// The line log keeps its newest CLineLog::kMaxRecords rows and grows until it has them: the
// warm-up fills it past that bound (four rows a cycle, and 200 cycles more), so that what is
// measured is what a long session costs once the log is full. Memory is read after the warm-up
// and then every 1000 cycles; the program fails when the growth after warm-up exceeds 1 MiB, or
// when the log does not hold exactly its bound at the end.

#include "brenlo.h"
#include "brenloDlg.h"
#include "control_ids.h"
#include "files.h"
#include "line_log_window.h"
#include "pty_line.h"
#include "test_application.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>
#include <QTest>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

long ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv)
{
    const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int rowsPerCycle = 4;  // press, release, and the click pair's move and stop
    const int warmUp = static_cast<int>(CLineLog::kMaxRecords) / rowsPerCycle + 200;
    const auto application = MakeTestApplication(argc, argv, {.look = &CBrenloApp::EnableClassicLook});

    // The master end is drained by a thread of this program, which only counts what arrives.
    PtyLine line;
    std::atomic<bool> stop{false};
    std::atomic<long> received{0};
    std::thread drain([&] {
        while (!stop)
            received += static_cast<long>(line.Read(SIZE_MAX, std::chrono::milliseconds(10)).size());
    });

    ScratchWorkingDir folder;
    WriteText("system.ini", "[videoparam]\nytxy=VISCA\n[ports]\nCOM3=" + line.SlavePath() + "\n");

    int errors = 0;
    long growthKiB = 0;
    int logRows = 0;
    {
        CBrenloDlg dialog;
        dialog.SetErrorReporter([&errors](const QString&) { ++errors; });
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            return 1;
        const auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };
        click(dialog.Control(Ctl::Connect));
        click(dialog.Control(Ctl::CameraControl));
        QWidget* left = dialog.Control(Ctl::Left);
        if (!left->isEnabled()) {
            std::fprintf(stderr, "not connected\n");
            return 1;
        }

        std::printf("warm-up: %d cycles, which fill the line log past its %zu rows\n", warmUp,
                    CLineLog::kMaxRecords);
        std::fflush(stdout);
        long base = 0;
        for (int i = 1; i <= warmUp + cycles; ++i) {
            click(left);
            QCoreApplication::processEvents();
            if (i == warmUp) {
                base = ResidentKiB();
                std::printf("after %d warm-up cycles: %ld KiB resident\n", warmUp, base);
            } else if (i > warmUp && (i - warmUp) % 1000 == 0) {
                std::printf("after %d cycles: %ld KiB resident (%+ld KiB)\n", i - warmUp, ResidentKiB(),
                            ResidentKiB() - base);
            }
            std::fflush(stdout);
        }
        growthKiB = ResidentKiB() - base;
        // Once measured: the log's window shows every row the log keeps.
        dialog.ShowLineLog();
        logRows = dialog.LineLogWindow()->View()->model()->rowCount();
    }

    usleep(100 * 1000);
    stop = true;
    drain.join();
    const long expected = 4 + 36L * (warmUp + cycles);  // camera address, then 4 frames a click
    std::printf("cycles: %d, growth after warm-up: %+ld KiB (limit 1024), line log rows: %d of %zu, "
                "bytes at the line: %ld of %ld, errors: %d\n",
                cycles, growthKiB, logRows, CLineLog::kMaxRecords, received.load(), expected, errors);
    return growthKiB <= 1024 && errors == 0 && received == expected
                   && logRows == static_cast<int>(CLineLog::kMaxRecords)
               ? 0
               : 1;
}
