#pragma once
// One kind of line behind CMSComm. Each kind (a serial device, raw TCP, RFC 2217, UDP, VISCA
// over IP) is one small class with this contract; MakeCommLine (below) picks it from
// the [ports] value, and nothing above CMSComm learns which kind it has.
//
// Every operation returns within a bound and runs no event loop: Open within kOpenTimeoutMs,
// Write and ApplySettings within kSendTimeoutMs.

#include "hex_command.h"
#include "line_settings.h"
#include "serial_error.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>

class NumberedLine;

inline constexpr int kOpenTimeoutMs = 3000;
inline constexpr int kSendTimeoutMs = 500;

class CommLine {
public:
    virtual ~CommLine() = default;

    // Opens the line with `settings`. Returns a problem with fault None on success; on failure
    // the line stays closed and the problem says why.
    virtual SerialProblem Open(const LineSettings& settings) = 0;
    virtual bool IsOpen() const = 0;
    // Closes; nothing happens on a closed line.
    virtual void Close() = 0;

    // New settings for the open line. Throws SerialError, the line keeping its old settings,
    // when the far end or the device refuses them. Lines that carry no settings ignore them.
    virtual void ApplySettings(const LineSettings& settings) = 0;

    // Hands every byte of a non-empty frame to the operating system, or throws SerialError.
    // Once the line is lost (far end closed, device removed) every write throws until Close.
    virtual void Write(const CommandFrame& frame) = 0;
    // Drops what still waits to be sent.
    virtual void DiscardOutput() = 0;

    // When the line was opened keeping input: the bytes received so far, emptying the store;
    // with none kept, waits up to waitMs for some. Without keeping input: nothing, at once.
    // Throws SerialError when the line was lost.
    virtual CommandFrame TakeInput(int waitMs) = 0;

    // Waits until `until`, and meanwhile hands what the line receives to the input handler as
    // it arrives (each byte within a millisecond of its arrival), so that its times hold while
    // the caller waits between two frames. Without an input handler, or once the line is lost,
    // it only waits: what arrives is kept or dropped as always. Runs no event loop and raises
    // nothing; a line lost meanwhile is reported by the next write.
    using Clock = std::chrono::steady_clock;
    virtual void Listen(Clock::time_point until) { std::this_thread::sleep_until(until); }

    // The line's numbered messages, for a line whose messages carry sequence numbers (VISCA
    // over IP); nothing for every other kind.
    virtual NumberedLine* Numbered() { return nullptr; }

    using InputHandler = std::function<void(std::span<const std::uint8_t> bytes)>;
    // Set before Open. Every byte the line receives then goes to `handler`, in order, instead
    // of being kept for TakeInput or dropped: from the socket's or the port's readyRead while
    // the event loop runs, and from Write, which first takes in what came before its frame, so
    // that answers and frames reach the handler in the order they met. The handler must not
    // use the line.
    void SetInputHandler(InputHandler handler) { m_inputHandler = std::move(handler); }

protected:
    bool HasInputHandler() const { return static_cast<bool>(m_inputHandler); }
    // Gives received bytes to the handler; false when there is none, and the caller keeps or
    // drops them.
    bool HandOn(std::span<const std::uint8_t> bytes) const
    {
        if (!m_inputHandler)
            return false;
        if (!bytes.empty())
            m_inputHandler(bytes);
        return true;
    }

    // Whole milliseconds left until `until` (0 once less than one is left), for a wait of the
    // system's, which counts in milliseconds; the rest is slept after it.
    static int WholeMsUntil(Clock::time_point until)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }

private:
    InputHandler m_inputHandler;
};

struct LineAddress;

// The one place that picks the kind of line for an address. `keepInput`: what the line
// receives is kept for TakeInput instead of discarded.
std::unique_ptr<CommLine> MakeCommLine(const LineAddress& address, bool keepInput);
