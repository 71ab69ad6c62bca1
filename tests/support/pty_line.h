#pragma once
// A pseudo-terminal pair standing in for a serial adapter: the program or layer under test
// opens the slave device like any serial port; the test is the far end at the master, reads
// what arrives there (each byte kept with the time it arrived, until taken) and writes what
// the far end sends. Both ends are close-on-exec, so a child process never holds the line
// open; the slave is held open here as well, so that the master sees no hang-up between the
// opens of whatever uses the line.

#include "hex_bytes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <termios.h>

class PtyLine {
public:
    using Clock = std::chrono::steady_clock;
    using milliseconds = std::chrono::milliseconds;

    struct Options {
        // A thread of the line reads the bytes as they come, so that their arrival times hold
        // while the test's own thread is busy (a dialog sending from its event loop).
        // Otherwise they are read when asked for, in the asking thread (one thread reads).
        bool readInBackground = false;
        // Raw mode from the start, for a far end that writes before the user of the slave has
        // set the line up: no echo, no translation. Otherwise the system's own first settings.
        bool raw = false;
    };

    PtyLine();
    explicit PtyLine(Options options);
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    bool IsOpen() const { return m_master >= 0; }
    const std::string& SlavePath() const { return m_slavePath; }

    // What the far end sends: bytes, or the bytes of a command text, written at the master.
    bool Write(const Bytes& bytes);
    bool Write(std::string_view hex);

    // Up to `count` bytes not yet taken: waits until that many have arrived, or none has
    // arrived for `quiet` (30 s at the most).
    Bytes Read(std::size_t count, milliseconds quiet = milliseconds(20000));
    // Everything that arrives until the line has been quiet for `quiet` (10 s at the most).
    Bytes ReadAll(milliseconds quiet = milliseconds(50));
    // Waits until at least `count` bytes not yet taken have arrived; false after `timeout`.
    bool WaitFor(std::size_t count, milliseconds timeout = milliseconds(20000));
    // Waits until at least `count` bytes have arrived (up to 20 s), then until the line has
    // been quiet a little, so that stray extra bytes would show; returns everything received
    // as hex text ("81 01 FF") and forgets it.
    std::string Take(std::size_t count);
    // Everything received until the line has been quiet a little, as hex text, forgotten
    // afterwards.
    std::string TakeAll();
    // When byte `index` of what has not yet been taken arrived: when it was read, which may
    // be late, never early.
    Clock::time_point ArrivalOf(std::size_t index) const;
    // A time before which byte `index` had certainly not arrived: until then the line was
    // seen empty. A reading thread held up by a loaded machine moves it earlier, never later,
    // so the time from it to a later byte's ArrivalOf is never shorter than the real spacing
    // of the two bytes on the line (a lower bound on that spacing holds however late either
    // was read). Sharpest with `readInBackground`, which looks every 5 ms.
    Clock::time_point EarliestArrivalOf(std::size_t index) const;

    // How many bytes written at the master the slave's user can read now (FIONREAD at the
    // slave): the system hands them on from a worker, a moment after the write.
    std::size_t WaitingAtSlave() const;
    // Waits until the slave's user can read at least `count` bytes; false after `timeout`.
    bool WaitUntilReadableAtSlave(std::size_t count, milliseconds timeout = milliseconds(20000)) const;

    // The line settings as the slave's user has set them (tcgetattr).
    termios Attributes() const;
    // The output speed of those settings (e.g. 9600); 0 for a speed not listed, -1 when the
    // settings cannot be read.
    int Baud() const;
    // 8 data bits, no parity, one stop bit, no flow control.
    bool Is8N1WithoutFlowControl() const;

    // Closes the master end: what a pulled USB adapter looks like to the user of the slave,
    // every later write of it is refused. Nothing more arrives.
    void Pull();

private:
    // Reads what the master holds within `timeout` into the record; false when nothing came.
    bool Pump(milliseconds timeout);
    void Append(const std::uint8_t* data, std::size_t n, Clock::time_point at, Clock::time_point earliest);
    // Waits until `count` bytes are held, or none has arrived for `quiet`, or `end` has come.
    void Gather(std::size_t count, milliseconds quiet, Clock::time_point end);
    Bytes TakeFront(std::size_t count);

    bool m_background = false;
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<std::uint8_t> m_bytes;
    std::vector<Clock::time_point> m_times;
    std::vector<Clock::time_point> m_earliest;
    // Until when the master was last seen holding nothing (only the reading thread uses it).
    Clock::time_point m_emptyUntil = Clock::now();
};
