#include "frame_decoder.h"

#include "infrared_frames.h"

#include <algorithm>
#include <utility>

namespace monitor {

namespace {

constexpr std::uint8_t kViscaTerminator = 0xFF;
constexpr std::size_t kViscaMaxSize = 16;
constexpr std::size_t kViscaMinSize = 3;  // header, at least one message byte, terminator
constexpr std::uint8_t kPelcoDSync = 0xFF;
constexpr std::size_t kPelcoDSize = 7;
constexpr std::uint8_t kPelcoPStart = 0xA0;
constexpr std::uint8_t kPelcoPEnd = 0xAF;
constexpr std::size_t kPelcoPSize = 8;
constexpr std::uint8_t kModbusWriteRegister = 0x06;
constexpr std::size_t kModbusSize = 8;

bool IsViscaHeader(std::uint8_t b) noexcept { return (b & 0xF0) == 0x80; }
// Slave addresses 1-247; 0 is the broadcast address, which the infrared module never sees.
bool IsModbusAddress(std::uint8_t b) noexcept { return b >= 0x01 && b <= 0xF7; }

// The check values a whole frame's bytes call for, and the CRC it carries.
std::uint8_t PelcoDSum(const std::uint8_t* b) noexcept
{
    return static_cast<std::uint8_t>(b[1] + b[2] + b[3] + b[4] + b[5]);
}
std::uint8_t PelcoPXor26(const std::uint8_t* b) noexcept { return b[1] ^ b[2] ^ b[3] ^ b[4] ^ b[5]; }
std::uint8_t PelcoPXor17(const std::uint8_t* b, std::uint8_t xor26) noexcept { return xor26 ^ b[0] ^ b[6]; }
std::uint16_t ModbusCrcFound(const std::uint8_t* b) noexcept
{
    return static_cast<std::uint16_t>(b[6] | (b[7] << 8));
}

} // namespace

FrameDecoder::FrameDecoder(Sink sink) : sink_(std::move(sink)) {}

void FrameDecoder::Feed(std::span<const std::uint8_t> bytes, std::int64_t timeNs)
{
    if (bytes.empty())
        return;
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    const std::uint64_t end = base_ + buffer_.size();
    if (!chunks_.empty() && chunks_.back().timeNs == timeNs)
        chunks_.back().end = end;
    else
        chunks_.push_back({end, timeNs});
    Scan(false);
}

void FrameDecoder::Flush() { Scan(true); }

// What a frame starting at `pos` would be, given the bytes so far. A byte that can begin two
// kinds of frame (a Modbus address that is also a VISCA header or the PELCO-P start) is read
// both ways; a frame whose check holds wins over one still growing, which wins over one whose
// check fails.
FrameDecoder::Probe FrameDecoder::ProbeAt(std::size_t pos) const noexcept
{
    const std::uint8_t* b = buffer_.data() + pos;
    const std::size_t avail = buffer_.size() - pos;

    Probe first;
    if (IsViscaHeader(b[0])) {
        first.protocol = LineProtocol::Visca;
        // Message bytes stay below 80; the first byte with the high bit set must be the
        // terminator, within the longest frame.
        const std::size_t end = std::min(avail, kViscaMaxSize);
        std::size_t i = 1;
        while (i < end && !(b[i] & 0x80))
            ++i;
        if (i == end) {
            first.status = avail < kViscaMaxSize ? Status::NeedMore : Status::NoMatch;
        } else if (b[i] == kViscaTerminator && i + 1 >= kViscaMinSize) {
            first.status = Status::Valid;
            first.size = i + 1;
        }
    } else if (b[0] == kPelcoDSync) {
        first.protocol = LineProtocol::PelcoD;
        first.size = kPelcoDSize;
        if (avail < kPelcoDSize) {
            first.status = Status::NeedMore;
        } else {
            first.status = PelcoDSum(b) == b[6] ? Status::Valid : Status::Corrupt;
        }
    } else if (b[0] == kPelcoPStart) {
        first.protocol = LineProtocol::PelcoP;
        first.size = kPelcoPSize;
        if (avail >= 7 && b[6] != kPelcoPEnd) {
            first.status = Status::NoMatch;
        } else if (avail < kPelcoPSize) {
            first.status = Status::NeedMore;
        } else {
            const std::uint8_t x26 = PelcoPXor26(b);
            first.status = (x26 == b[7] || PelcoPXor17(b, x26) == b[7]) ? Status::Valid : Status::Corrupt;
        }
    }
    if (first.status == Status::Valid || !IsModbusAddress(b[0]))
        return first;

    Probe modbus;
    modbus.protocol = LineProtocol::Modbus;
    modbus.size = kModbusSize;
    if (avail < 2) {
        modbus.status = Status::NeedMore;
    } else if (b[1] != kModbusWriteRegister) {
        modbus.status = Status::NoMatch;
    } else if (avail < kModbusSize) {
        modbus.status = Status::NeedMore;
    } else {
        modbus.status = Crc16Modbus(b, 6) == ModbusCrcFound(b) ? Status::Valid : Status::Corrupt;
    }
    if (modbus.status == Status::Valid)
        return modbus;
    for (Status s : {Status::NeedMore, Status::Corrupt}) {
        if (first.status == s)
            return first;
        if (modbus.status == s)
            return modbus;
    }
    return first;
}

std::int64_t FrameDecoder::ArrivalOf(std::size_t pos) const noexcept
{
    const std::uint64_t offset = base_ + pos;
    for (const Chunk& c : chunks_)
        if (offset < c.end)
            return c.timeNs;
    return chunks_.empty() ? 0 : chunks_.back().timeNs;
}

void FrameDecoder::Scan(bool final)
{
    std::size_t pos = 0;
    const std::size_t n = buffer_.size();
    while (pos < n) {
        const Probe p = ProbeAt(pos);
        if (p.status == Status::Valid) {
            EmitUnknown();
            EmitFrame(pos, p);
            pos += p.size;
        } else if (p.status == Status::NeedMore) {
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
            while (q < n && ProbeAt(q).status != Status::Valid)
                ++q;
            if (q < n) {
                AddUnknown(pos, q - pos, LineProtocol::Unknown);
            } else {
                EmitUnknown();
                AddUnknown(pos, q - pos, p.protocol);
                EmitUnknown();
            }
            pos = q;
        } else if (p.status == Status::Corrupt) {
            // A frame whose check fails is believed only where it stands alone: nothing sound
            // starts inside it (a stray sync byte in front of a real frame must not swallow
            // that frame), and what follows is a sound frame or a pause. Otherwise its first
            // byte is garbage and the search goes on from the next one.
            const std::size_t end = pos + p.size;
            Status inner = Status::NoMatch;
            for (std::size_t q = pos + 1; q < end && inner != Status::Valid; ++q) {
                const Status s = ProbeAt(q).status;
                if (s == Status::Valid || (s == Status::NeedMore && !final))
                    inner = s;
            }
            Status after = final ? Status::Valid : Status::NeedMore;  // a pause, or not yet known
            if (end < n) {
                after = ProbeAt(end).status;
                if (after == Status::NeedMore && final)
                    after = Status::NoMatch;
            }
            if (inner == Status::Valid || (after != Status::Valid && after != Status::NeedMore)) {
                AddUnknown(pos, 1, LineProtocol::Unknown);
                ++pos;
            } else if (inner == Status::NeedMore || after == Status::NeedMore) {
                break;
            } else {
                EmitUnknown();
                EmitFrame(pos, p);
                pos += p.size;
            }
        } else {
            AddUnknown(pos, 1, LineProtocol::Unknown);
            ++pos;
        }
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos));
    base_ += pos;
    while (!chunks_.empty() && chunks_.front().end <= base_)
        chunks_.pop_front();
    if (final)
        EmitUnknown();
}

void FrameDecoder::EmitFrame(std::size_t pos, const Probe& probe)
{
    LineFrame f;
    f.protocol = probe.protocol;
    f.size = probe.size;
    const std::uint8_t* b = buffer_.data() + pos;
    std::copy(b, b + probe.size, f.data.begin());
    f.timeNs = ArrivalOf(pos + probe.size - 1);
    switch (probe.protocol) {
    case LineProtocol::PelcoD: {
        const std::uint8_t sum = PelcoDSum(b);
        f.checks[0] = {CheckKind::PelcoDSum, sum == b[6], sum, b[6]};
        f.checkCount = 1;
        break;
    }
    case LineProtocol::PelcoP: {
        const std::uint8_t x26 = PelcoPXor26(b);
        const std::uint8_t x17 = PelcoPXor17(b, x26);
        f.checks[0] = {CheckKind::PelcoPXor26, x26 == b[7], x26, b[7]};
        f.checks[1] = {CheckKind::PelcoPXor17, x17 == b[7], x17, b[7]};
        f.checkCount = 2;
        break;
    }
    case LineProtocol::Modbus: {
        const std::uint16_t crc = Crc16Modbus(b, 6);
        const std::uint16_t found = ModbusCrcFound(b);
        f.checks[0] = {CheckKind::ModbusCrc, crc == found, crc, found};
        f.checkCount = 1;
        break;
    }
    case LineProtocol::Visca:
    case LineProtocol::Unknown:
        break;
    }
    sink_(f);
}

void FrameDecoder::AddUnknown(std::size_t pos, std::size_t count, LineProtocol unfinished)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (unknown_.size == kMaxRecordBytes || (unknown_.size != 0 && unknown_.unfinished != unfinished))
            EmitUnknown();
        unknown_.data[unknown_.size++] = buffer_[pos + i];
        unknown_.unfinished = unfinished;
        unknown_.timeNs = ArrivalOf(pos + i);
    }
}

void FrameDecoder::EmitUnknown()
{
    if (unknown_.size == 0)
        return;
    unknown_.protocol = LineProtocol::Unknown;
    sink_(unknown_);
    unknown_ = LineFrame{};
}

} // namespace monitor
