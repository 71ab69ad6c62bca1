#pragma once
// Cuts a byte stream from the line into VISCA, PELCO-D, PELCO-P and Modbus RTU frames and
// checks their check bytes. Bytes may arrive in any chunks: the records depend only on the
// bytes and on where the caller said the line went idle, never on how the bytes were cut into
// reads. A frame split across chunks is put together, and garbage before, between or inside
// frames is set aside as unknown bytes without losing the frames around it (a long run shows
// its first bytes and counts the rest: kUnknownRunLimit). No I/O: the caller feeds bytes with
// their arrival time and says when the line has gone idle.
//
// Where bytes can be read more than one way, a frame whose check holds wins over a VISCA
// reading, which has no check; of two whose checks hold, the shorter. So a VISCA frame that
// could still be the start of a Modbus request is kept until the request's bytes have come and
// failed their CRC, or the line goes idle. The one exception is a Modbus read answer with no
// request before it on the line: its size comes from a byte that anything may hold, and a
// VISCA reading of the same bytes wins over it (else every VISCA command 8x 01 .. would wait
// for such a reading to fill up). After its request, a read answer is a checked frame.

#include "line_frame.h"
#include "modbus_recogniser.h"
#include "reading.h"
#include "visca_recogniser.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

namespace decode {

// How long a line must stay quiet before the bytes kept for a frame are taken as unknown:
// 20 ms, or 10 characters (of 10 bits) where the line is so slow that frames themselves have
// gaps. `baud` 0 (no line speed: a network line, a virtual line) gives the 20 ms.
constexpr std::int64_t QuietGapNs(int baud)
{
    constexpr std::int64_t floor = 20'000'000;
    if (baud <= 0)
        return floor;
    const std::int64_t tenCharacters = 10LL * 10 * 1'000'000'000 / baud;
    return tenCharacters > floor ? tenCharacters : floor;
}

class FrameDecoder {
public:
    using Sink = std::function<void(const LineFrame&)>;

    // Every record goes to `sink`, in line order, as soon as it is decided.
    explicit FrameDecoder(Sink sink);

    // Adds bytes that arrived at `timeNs` (non-decreasing from call to call). Emits every
    // record that these bytes complete; bytes that may still begin a frame are kept.
    void Feed(std::span<const std::uint8_t> bytes, std::int64_t timeNs);

    // The line is idle or has ended: no more bytes belong to what is kept. Emits the kept
    // bytes as frames or unknown records, so that nothing stays pending. What the frames so
    // far leave expected (the answer to a Modbus request or a VISCA inquiry) is kept.
    void Flush();

    // True while bytes are kept that Flush would emit.
    bool HasPending() const noexcept { return !m_buffer.empty() || m_unknown.size != 0; }

    // A whole frame from the other direction, which the caller wrote itself (a question it
    // asked, an answer it gave): taken in as Feed and Flush take it, so that the decoder
    // reads what follows by it, but none of its records is emitted. Ignored while bytes are
    // kept, which it would be mixed into.
    void Hear(std::span<const std::uint8_t> frame, std::int64_t timeNs);

private:
    struct Chunk {
        std::uint64_t end;   // stream offset one past the chunk's last byte
        std::int64_t timeNs;
    };
    void Scan(bool final);
    Reading ProbeAt(std::size_t pos, bool final) const noexcept;
    ReadStatus StandsAlone(std::size_t pos, std::size_t size, bool final) const noexcept;
    Reading LongerDamaged(std::size_t pos, std::size_t size) const noexcept;
    std::int64_t ArrivalOf(std::size_t pos) const noexcept;
    void EmitFrame(std::size_t pos, const Reading& probe);
    void AddUnknown(std::size_t pos, std::size_t count, LineProtocol unfinished);
    // Emits the unknown record being gathered; EmitUnknown also ends the run.
    void EmitRunRecord();
    void EmitUnknown();

    static constexpr std::size_t kFeedSlice = 65'536;

    Sink m_sink;
    bool m_hearing = false;               // inside Hear: emit nothing
    std::vector<std::uint8_t> m_buffer;   // bytes not yet decided, from stream offset m_base
    std::uint64_t m_base = 0;
    std::deque<Chunk> m_chunks;           // arrival times of the bytes in m_buffer
    LineFrame m_unknown;                  // the unknown record being gathered
    bool m_runGoesOn = false;             // its run has had a record out already
    LineFrame m_frame;                    // the frame being emitted (kept to spare its zeroing)
    // What the frames so far leave expected on the line.
    ModbusExpectation m_modbus;
    ViscaExpectation m_visca;
};

} // namespace decode
