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

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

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

private:
    InputHandler m_inputHandler;
};

struct LineAddress;

// The one place that picks the kind of line for an address. `keepInput`: what the line
// receives is kept for TakeInput instead of discarded.
std::unique_ptr<CommLine> MakeCommLine(const LineAddress& address, bool keepInput);
