#include "early_end.h"

#include <csignal>
#include <cstdlib>

namespace send {

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void OnSignal(int sig)
{
    if (g_signal != 0)
        std::_Exit(128 + sig);
    g_signal = sig;
}

} // namespace

void CatchEarlyEnds()
{
#ifdef _WIN32
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
#else
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART a wait in a system call returns at once.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit on the output file fails the write, which is reported (status 5),
    // instead of ending the program mid-line.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

int PendingSignal() noexcept
{
    return g_signal;
}

} // namespace send
