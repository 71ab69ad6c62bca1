#include "frame_decoder.h"

#include "pelco_recogniser.h"
#include "visca_message.h"

#include <algorithm>
#include <utility>

namespace decode {

FrameDecoder::FrameDecoder(Sink sink) : m_sink(std::move(sink)) {}

void FrameDecoder::Feed(std::span<const std::uint8_t> bytes, std::int64_t timeNs)
{
    // Taken in slices, so that the decoder holds no more than a slice and the bytes of one
    // frame, however much a caller hands it at once; the records do not depend on the reads.
    while (bytes.size() > kFeedSlice) {
        Feed(bytes.first(kFeedSlice), timeNs);
        bytes = bytes.subspan(kFeedSlice);
    }
    if (bytes.empty())
        return;
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    const std::uint64_t end = m_base + m_buffer.size();
    if (!m_chunks.empty() && m_chunks.back().timeNs == timeNs)
        m_chunks.back().end = end;
    else
        m_chunks.push_back({end, timeNs});
    Scan(false);
}

void FrameDecoder::Flush() { Scan(true); }

void FrameDecoder::Hear(std::span<const std::uint8_t> frame, std::int64_t timeNs)
{
    if (HasPending())
        return;
    m_hearing = true;
    Feed(frame, timeNs);
    Flush();
    m_hearing = false;
}

// What a frame starting at `pos` is, given the bytes so far; `final`: no more bytes will come.
// The readings of the bytes are weighed in an order that does not depend on how many bytes
// have come: the shortest checked frame whose check holds; else, while a checked frame is
// still growing, nothing yet; else a VISCA frame; else a Modbus read answer read without its
// request (only its own count says its size); else a frame still growing (at the end: an
// unfinished one, PELCO before VISCA before Modbus); else the shortest checked frame whose
// check fails. The later readings are only looked at when the earlier ones leave it open.
Reading FrameDecoder::ProbeAt(std::size_t pos, bool final) const noexcept
{
    const std::uint8_t* b = m_buffer.data() + pos;
    const std::size_t avail = m_buffer.size() - pos;
    using S = ReadStatus;

    // ---- Frames with a check: PELCO-D, PELCO-P, Modbus; of equal sizes PELCO wins ----
    const Reading pelco = ReadPelco(b, avail);
    ModbusReadings modbus = ReadModbus(b, avail, m_modbus);
    // The shorter of PELCO's reading and Modbus's, where either has `status`.
    const auto shorter = [&pelco](const ModbusReadings::Whole& m, S status) {
        if (pelco.status == status && (m.size == 0 || pelco.size <= m.size))
            return pelco;
        return m.As(status);
    };
    if (pelco.status == S::Valid || modbus.sound.size != 0)
        return shorter(modbus.sound, S::Valid);
    const bool growingPelco = pelco.status == S::NeedMore;
    if (!final) {
        if (growingPelco)
            return pelco;
        if (modbus.growing)
            return modbus.GrowingReading();
    }

    // ---- VISCA ----
    const Reading visca = ReadVisca(b, avail);
    if (visca.status == S::Valid || (visca.status == S::NeedMore && !final))
        return visca;

    // ---- A Modbus read answer without its request: a failed CRC makes it no frame ----
    if (modbus.unchecked != 0) {
        const Reading alone = ReadModbusAnswerAlone(b, avail, modbus.unchecked);
        if (alone.status == S::Valid || (alone.status == S::NeedMore && !final))
            return alone;
        if (alone.status == S::NeedMore)
            modbus.Grow(FrameRole::Answer);
    }

    if (growingPelco)
        return pelco;
    if (visca.status == S::NeedMore)
        return visca;
    if (modbus.growing)
        return modbus.GrowingReading();
    return shorter(modbus.damaged, S::Corrupt);
}

// A frame whose check fails is believed only where it stands alone: nothing sound starts
// inside it (a stray sync byte in front of a real frame must not swallow that frame), and what
// follows is a sound frame or a pause. Valid: it stands alone; NeedMore: the bytes to tell have
// not all come; NoMatch: it does not, and its first byte is garbage.
ReadStatus FrameDecoder::StandsAlone(std::size_t pos, std::size_t size, bool final) const noexcept
{
    const std::size_t end = pos + size;
    const std::size_t n = m_buffer.size();
    ReadStatus inner = ReadStatus::NoMatch;
    for (std::size_t q = pos + 1; q < end && inner != ReadStatus::Valid; ++q) {
        const ReadStatus s = ProbeAt(q, final).status;
        if (s == ReadStatus::Valid || (s == ReadStatus::NeedMore && !final))
            inner = s;
    }
    ReadStatus after = final ? ReadStatus::Valid : ReadStatus::NeedMore;  // a pause, or not yet known
    if (end < n) {
        after = ProbeAt(end, final).status;
        if (after == ReadStatus::NeedMore && final)
            after = ReadStatus::NoMatch;
    }
    if (inner == ReadStatus::Valid || (after != ReadStatus::Valid && after != ReadStatus::NeedMore))
        return ReadStatus::NoMatch;
    if (inner == ReadStatus::NeedMore || after == ReadStatus::NeedMore)
        return ReadStatus::NeedMore;
    return ReadStatus::Valid;
}

// The longest Modbus reading at `pos` whose CRC fails, when it is longer than `size`.
Reading FrameDecoder::LongerDamaged(std::size_t pos, std::size_t size) const noexcept
{
    const ModbusReadings modbus = ReadModbus(m_buffer.data() + pos, m_buffer.size() - pos, m_modbus);
    return modbus.damagedLong.size > size ? modbus.damagedLong.As(ReadStatus::Corrupt) : Reading{};
}

std::int64_t FrameDecoder::ArrivalOf(std::size_t pos) const noexcept
{
    const std::uint64_t offset = m_base + pos;
    for (const Chunk& c : m_chunks)
        if (offset < c.end)
            return c.timeNs;
    return m_chunks.empty() ? 0 : m_chunks.back().timeNs;
}

void FrameDecoder::Scan(bool final)
{
    std::size_t pos = 0;
    const std::size_t n = m_buffer.size();
    while (pos < n) {
        const Reading p = ProbeAt(pos, final);
        if (p.status == ReadStatus::Valid) {
            EmitUnknown();
            EmitFrame(pos, p);
            pos += p.size;
        } else if (p.status == ReadStatus::NeedMore) {
            if (!final)
                break;
            // A lone last byte that could be a Modbus address is no sign of a frame.
            if (p.protocol == LineProtocol::Modbus && pos + 1 == n) {
                AddUnknown(pos, 1, LineProtocol::Unknown);
                ++pos;
                continue;
            }
            // The line went quiet before the frame begun here was complete. If a sound frame
            // starts among its bytes, the bytes before that one are plain garbage; otherwise
            // they are the unfinished frame, one record of their own.
            std::size_t q = pos + 1;
            while (q < n && ProbeAt(q, true).status != ReadStatus::Valid)
                ++q;
            if (q < n) {
                AddUnknown(pos, q - pos, LineProtocol::Unknown);
            } else {
                EmitUnknown();
                AddUnknown(pos, q - pos, p.protocol);
                EmitUnknown();
            }
            pos = q;
        } else if (p.status == ReadStatus::Corrupt) {
            // The shortest reading first; then a longer Modbus one, so that a multiple write
            // whose CRC fails is one record, not a confirmation that fails and garbage.
            ReadStatus alone = StandsAlone(pos, p.size, final);
            Reading frame = p;
            if (alone == ReadStatus::NoMatch) {
                if (const Reading longer = LongerDamaged(pos, p.size); longer.status == ReadStatus::Corrupt) {
                    alone = StandsAlone(pos, longer.size, final);
                    frame = longer;
                }
            }
            if (alone == ReadStatus::NeedMore)
                break;
            if (alone == ReadStatus::Valid) {
                EmitUnknown();
                EmitFrame(pos, frame);
                pos += frame.size;
            } else {
                AddUnknown(pos, 1, LineProtocol::Unknown);
                ++pos;
            }
        } else {
            AddUnknown(pos, 1, LineProtocol::Unknown);
            ++pos;
        }
    }
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(pos));
    m_base += pos;
    while (!m_chunks.empty() && m_chunks.front().end <= m_base)
        m_chunks.pop_front();
    if (final)
        EmitUnknown();
}

void FrameDecoder::EmitFrame(std::size_t pos, const Reading& probe)
{
    LineFrame& f = m_frame;
    f.protocol = probe.protocol;
    f.size = probe.size;
    f.checkCount = 0;
    f.role = probe.role;
    f.inquirySize = 0;
    const std::uint8_t* b = m_buffer.data() + pos;
    std::copy(b, b + probe.size, f.data.begin());
    f.timeNs = ArrivalOf(pos + probe.size - 1);
    switch (probe.protocol) {
    case LineProtocol::PelcoD:
    case LineProtocol::PelcoP: f.checkCount = PelcoChecks(b, probe.protocol, f.checks); break;
    case LineProtocol::Modbus:
        f.checks[0] = ModbusCheck(b, probe.size, probe.crc);
        f.checkCount = 1;
        // Only a frame whose check holds changes what is expected. The echo of a single write
        // is not told from a repeated write: the two are the same bytes, and a monitor that
        // hears one direction only sees many repeats.
        if (f.checks[0].ok)
            m_modbus.Remember(f);
        break;
    case LineProtocol::Visca: m_visca.Remember(f); break;
    case LineProtocol::Unknown: break;
    }
    if (!m_hearing)
        m_sink(f);
}

void FrameDecoder::AddUnknown(std::size_t pos, std::size_t count, LineProtocol unfinished)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (m_unknown.size != 0 && m_unknown.unfinished != unfinished)
            EmitUnknown();
        if (unfinished != LineProtocol::Unknown) {
            // An unfinished frame is one record, however long.
            if (m_unknown.size == kMaxRecordBytes)
                EmitUnknown();
            m_unknown.unfinished = unfinished;
            m_unknown.timeNs = ArrivalOf(pos + i);
            m_unknown.data[m_unknown.size++] = m_buffer[pos + i];
            continue;
        }
        // Plain garbage: the run's first record as soon as it is full, then records that count.
        if (m_unknown.size == kUnknownRunBytes && !m_runGoesOn) {
            EmitRunRecord();
            m_runGoesOn = true;
        }
        m_unknown.timeNs = ArrivalOf(pos + i);
        if (m_unknown.size < kUnknownRunBytes)
            m_unknown.data[m_unknown.size++] = m_buffer[pos + i];
        else
            ++m_unknown.skipped;
        if (m_unknown.size + m_unknown.skipped == kUnknownRunLimit)
            EmitRunRecord();
    }
}

void FrameDecoder::EmitRunRecord()
{
    if (m_unknown.size == 0)
        return;
    m_unknown.protocol = LineProtocol::Unknown;
    if (!m_hearing)
        m_sink(m_unknown);
    m_unknown.size = 0;
    m_unknown.skipped = 0;
}

void FrameDecoder::EmitUnknown()
{
    EmitRunRecord();
    m_unknown.unfinished = LineProtocol::Unknown;
    m_runGoesOn = false;
}

} // namespace decode
