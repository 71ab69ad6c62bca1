#pragma once
// What a network line receives, kept for TakeInput when the line was opened keeping its input
// and dropped otherwise, and TakeInput's wait for it, which is the same for every network line.

#include "hex_command.h"

#include <QDeadlineTimer>

#include <cstdint>
#include <optional>
#include <span>

// Takes in what has arrived through `pump(ms)`, which waits up to ms for something and
// returns false once the line is gone. Keeping input (`keep`) with nothing kept yet
// (`empty()`), it pumps on until something is, waitMs have passed or the line is gone. False
// once the line is gone.
template <class Empty, class Pump>
bool AwaitKept(bool keep, int waitMs, Empty empty, Pump pump)
{
    const QDeadlineTimer deadline(keep ? waitMs : 0);
    bool there = pump(0);
    while (keep && empty() && there && !deadline.hasExpired())
        there = pump(static_cast<int>(deadline.remainingTime()));
    return there;
}

class KeptInput {
public:
    explicit KeptInput(bool keep) : m_keep(keep) {}

    void Add(std::span<const std::uint8_t> data)
    {
        if (m_keep)
            m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    }
    void Clear() { m_bytes.clear(); }

    bool Keeps() const { return m_keep; }

    // Waits for input as AwaitKept does. The bytes kept, emptying the store; nothing when none
    // were kept and the line is gone.
    template <class Pump>
    std::optional<CommandFrame> Take(int waitMs, Pump pump)
    {
        const bool there = AwaitKept(m_keep, waitMs, [this] { return m_bytes.empty(); }, pump);
        if (m_bytes.empty() && !there)
            return std::nullopt;
        CommandFrame taken;
        taken.swap(m_bytes);
        return taken;
    }

private:
    bool m_keep;
    CommandFrame m_bytes;
};
