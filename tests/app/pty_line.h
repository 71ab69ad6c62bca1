#pragma once
// A serial line for tests: a pseudo-terminal pair whose slave end stands in for the port and
// whose master end is read by a background thread that keeps every byte with the time it
// arrived.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PtyLine {
public:
    using Clock = std::chrono::steady_clock;

    PtyLine();
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    bool IsOpen() const { return m_master >= 0; }
    const std::string& SlavePath() const { return m_slavePath; }

    // Waits up to 3 s until at least `count` bytes have arrived that were not yet taken.
    bool WaitFor(std::size_t count);
    // Waits until at least `count` bytes have arrived (up to 3 s), then a little longer so
    // that stray extra bytes would show; returns everything received so far as hex text
    // ("81 01 FF") and forgets it.
    std::string Take(std::size_t count);
    // Everything written to the line so far, as hex text, forgotten afterwards.
    std::string TakeAll();
    // When byte `index` of what has not yet been taken arrived.
    Clock::time_point ArrivalOf(std::size_t index) const;

    // The line speed the port set, read back from the terminal settings (e.g. 9600).
    int Baud() const;
    // 8 data bits, no parity, one stop bit, no flow control.
    bool Is8N1WithoutFlowControl() const;

    // Closes the master end, as when a USB adapter is pulled.
    void Pull();

private:
    void Read();

    int m_master = -1;
    int m_slave = -1;  // kept open so the master sees no hang-up between the port's opens
    std::string m_slavePath;
    std::thread m_reader;
    bool m_stop = false;
    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_bytes;
    std::vector<Clock::time_point> m_times;
};
