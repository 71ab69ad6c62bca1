#pragma once
// Cuts a byte stream from the line into VISCA, PELCO-D, PELCO-P and Modbus RTU (function 06)
// frames and checks their check bytes. Bytes may arrive in any chunks; a frame split across
// chunks is put together, and garbage before, between or inside frames is set aside as
// unknown bytes without losing the frames around it. No I/O: the caller feeds bytes with their
// arrival time and says when the line has gone idle.

#include "line_frame.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

namespace monitor {

class FrameDecoder {
public:
    using Sink = std::function<void(const LineFrame&)>;

    // Every record goes to `sink`, in line order, as soon as it is decided.
    explicit FrameDecoder(Sink sink);

    // Adds bytes that arrived at `timeNs` (non-decreasing from call to call). Emits every
    // record that these bytes complete; bytes that may still begin a frame are kept.
    void Feed(std::span<const std::uint8_t> bytes, std::int64_t timeNs);

    // The line is idle or has ended: no more bytes belong to what is kept. Emits the kept
    // bytes as frames or unknown records, so that nothing stays pending.
    void Flush();

    // True while bytes are kept that Flush would emit.
    bool HasPending() const noexcept { return !buffer_.empty() || unknown_.size != 0; }

private:
    enum class Status { NoMatch, NeedMore, Valid, Corrupt };
    struct Probe {
        Status status = Status::NoMatch;
        LineProtocol protocol = LineProtocol::Unknown;
        std::size_t size = 0;
    };
    struct Chunk {
        std::uint64_t end;   // stream offset one past the chunk's last byte
        std::int64_t timeNs;
    };

    void Scan(bool final);
    Probe ProbeAt(std::size_t pos) const noexcept;
    std::int64_t ArrivalOf(std::size_t pos) const noexcept;
    void EmitFrame(std::size_t pos, const Probe& probe);
    void AddUnknown(std::size_t pos, std::size_t count, LineProtocol unfinished);
    void EmitUnknown();

    Sink sink_;
    std::vector<std::uint8_t> buffer_;   // bytes not yet decided, from stream offset base_
    std::uint64_t base_ = 0;
    std::deque<Chunk> chunks_;           // arrival times of the bytes in buffer_
    LineFrame unknown_;                  // the unknown run being gathered
};

} // namespace monitor
