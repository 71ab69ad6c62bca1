#include "frame_decoder.h"

#include "infrared_frames.h"
#include "visca_message.h"

#include <algorithm>
#include <utility>

namespace decode {

namespace {

constexpr std::uint8_t kPelcoDSync = 0xFF;
constexpr std::size_t kPelcoDSize = 7;
constexpr std::uint8_t kPelcoPStart = 0xA0;
constexpr std::uint8_t kPelcoPEnd = 0xAF;
constexpr std::size_t kPelcoPSize = 8;
constexpr std::uint8_t kModbusLastUnit = 0xF7;  // units 1-247; 0 is the broadcast address

// The check values a whole frame's bytes call for, and the CRC it carries.
std::uint8_t PelcoDSum(const std::uint8_t* b) noexcept
{
    return static_cast<std::uint8_t>(b[1] + b[2] + b[3] + b[4] + b[5]);
}
std::uint8_t PelcoPXor26(const std::uint8_t* b) noexcept { return b[1] ^ b[2] ^ b[3] ^ b[4] ^ b[5]; }
std::uint8_t PelcoPXor17(const std::uint8_t* b, std::uint8_t xor26) noexcept { return xor26 ^ b[0] ^ b[6]; }
std::uint16_t ModbusCrcFound(const std::uint8_t* b, std::size_t size) noexcept
{
    return static_cast<std::uint16_t>(b[size - 2] | (b[size - 1] << 8));
}

std::uint16_t Word(const std::uint8_t* b) noexcept { return static_cast<std::uint16_t>(b[0] << 8 | b[1]); }

// Upper bounds of the quantity field of a read or multiple write.
constexpr std::uint16_t kMaxReadBits = 2000;      // functions 01, 02
constexpr std::uint16_t kMaxReadRegisters = 125;  // functions 03, 04
constexpr std::uint16_t kMaxWriteBits = 1968;     // function 0F
constexpr std::uint16_t kMaxWriteRegisters = 123; // function 10

// The quantity at bytes 5-6 against its bound, as far as the bytes so far tell:
// -1 not yet known, 0 out of bounds, 1 within.
int QuantityFits(const std::uint8_t* b, std::size_t avail, std::uint16_t max) noexcept
{
    if (avail < 5)
        return -1;
    if (b[4] > (max >> 8))
        return 0;
    if (avail < 6)
        return -1;
    const std::uint16_t quantity = Word(b + 4);
    return quantity >= 1 && quantity <= max ? 1 : 0;
}

bool IsExceptionCode(std::uint8_t code) noexcept
{
    return (code >= 0x01 && code <= 0x06) || code == 0x08 || code == 0x0A || code == 0x0B;
}

} // namespace

FrameDecoder::FrameDecoder(Sink sink) : m_sink(std::move(sink)) {}

void FrameDecoder::Feed(std::span<const std::uint8_t> bytes, std::int64_t timeNs)
{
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
FrameDecoder::Probe FrameDecoder::ProbeAt(std::size_t pos, bool final) const noexcept
{
    const std::uint8_t* b = m_buffer.data() + pos;
    const std::size_t avail = m_buffer.size() - pos;
    const std::uint8_t head = b[0];
    using S = Status;

    // The shortest checked frame whose check holds and whose check fails, and which kinds of
    // frame are still growing. Kept field by field and put together on return: a Probe
    // copied whole right after its fields were written stalls on the store.
    struct Found {
        std::size_t size = 0;  // 0: none
        std::uint16_t crc = 0;
        LineProtocol protocol = LineProtocol::Unknown;
        FrameRole role = FrameRole::Request;
    };
    Found sound, damaged;
    bool growingPelco = false, growingVisca = false, growingModbus = false;
    FrameRole growingModbusRole = FrameRole::Request;
    LineProtocol pelco = LineProtocol::Unknown;
    auto note = [&](S status, LineProtocol protocol, std::size_t size, FrameRole role = FrameRole::Request,
                    std::uint16_t crc = 0) {
        if (status == S::NeedMore) {
            if (protocol == LineProtocol::Modbus) {
                if (!growingModbus)
                    growingModbusRole = role;
                growingModbus = true;
            } else {
                growingPelco = true;
                pelco = protocol;
            }
            return;
        }
        Found& f = status == S::Valid ? sound : damaged;
        if (f.size == 0 || size < f.size) {
            f.size = size;
            f.crc = crc;
            f.protocol = protocol;
            f.role = role;
        }
    };
    // A Modbus frame of `size` bytes: growing, or by its CRC.
    auto noteModbus = [&](std::size_t size, FrameRole role = FrameRole::Request) {
        if (avail < size) {
            note(S::NeedMore, LineProtocol::Modbus, size, role);
            return;
        }
        const std::uint16_t crc = Crc16Modbus(b, size - 2);
        note(crc == ModbusCrcFound(b, size) ? S::Valid : S::Corrupt, LineProtocol::Modbus, size, role, crc);
    };
    auto noteQuantity = [&](int fits) {
        if (fits < 0)
            note(S::NeedMore, LineProtocol::Modbus, 0);
        return fits > 0;
    };

    // ---- Frames with a check: PELCO-D, PELCO-P, Modbus ----
    std::size_t unchecked = 0;  // the size of a Modbus read answer read without its request
    if (head == kPelcoDSync) {
        note(avail < kPelcoDSize ? S::NeedMore : PelcoDSum(b) == b[6] ? S::Valid : S::Corrupt, LineProtocol::PelcoD,
             kPelcoDSize);
    } else if (head == kPelcoPStart && !(avail >= 7 && b[6] != kPelcoPEnd)) {
        S status = S::NeedMore;
        if (avail >= kPelcoPSize) {
            const std::uint8_t x26 = PelcoPXor26(b);
            status = (x26 == b[7] || PelcoPXor17(b, x26) == b[7]) ? S::Valid : S::Corrupt;
        }
        note(status, LineProtocol::PelcoP, kPelcoPSize);
    }
    if (head <= kModbusLastUnit) {
        const std::uint8_t unit = head;
        const std::uint8_t function = avail >= 2 ? b[1] : 0;
        switch (function) {
        case 0x00:
            if (avail < 2)
                note(S::NeedMore, LineProtocol::Modbus, 0);
            break;
        case 0x01: case 0x02: case 0x03: case 0x04: {
            if (unit == 0)
                break;  // a broadcast is for writes only
            const bool bits = function <= 0x02;
            // The request: unit, function, address, quantity, CRC.
            if (noteQuantity(QuantityFits(b, avail, bits ? kMaxReadBits : kMaxReadRegisters)))
                noteModbus(8);
            // The answer: unit, function, byte count, data, CRC.
            const Expected& e = m_expected;
            const bool asked = e.readAnswerSize != 0 && e.readUnit == unit && e.readFunction == function;
            if (avail < 3) {
                if (asked)
                    note(S::NeedMore, LineProtocol::Modbus, 0, FrameRole::Answer);
                else
                    unchecked = 1;
            } else if (const std::size_t size = b[2] + 5u; asked && size == e.readAnswerSize) {
                noteModbus(size, FrameRole::Answer);
            } else if (b[2] != 0 && b[2] <= 250 && (bits || b[2] % 2 == 0)) {
                unchecked = size;
            }
            break;
        }
        case 0x05: case 0x06:
            // Unit, function, address, value, CRC; a coil is written with FF00 (on) or 0000.
            if (function == 0x05 && ((avail >= 5 && b[4] != 0x00 && b[4] != 0xFF) || (avail >= 6 && b[5] != 0x00)))
                break;
            noteModbus(8);
            break;
        case 0x0F: case 0x10: {
            const int fits = QuantityFits(b, avail, function == 0x0F ? kMaxWriteBits : kMaxWriteRegisters);
            if (!noteQuantity(fits))
                break;
            // The answer: unit, function, address, quantity, CRC.
            if (unit != 0)
                noteModbus(8, FrameRole::Answer);
            // The request: unit, function, address, quantity, byte count, data, CRC.
            if (avail < 7)
                note(S::NeedMore, LineProtocol::Modbus, 0);
            else if (b[6] == ModbusDataBytes(function, Word(b + 4)))
                noteModbus(b[6] + 9u);
            break;
        }
        case 0x81: case 0x82: case 0x83: case 0x84: case 0x85: case 0x86: case 0x8F: case 0x90:
            // An exception: unit, function | 80, code, CRC.
            if (unit == 0)
                break;
            if (avail < 3)
                note(S::NeedMore, LineProtocol::Modbus, 0, FrameRole::Answer);
            else if (IsExceptionCode(b[2]))
                noteModbus(5, FrameRole::Answer);
            break;
        default: break;
        }
    }
    if (sound.size != 0)
        return Probe{S::Valid, sound.protocol, sound.role, sound.size, sound.crc};
    if (!final) {
        if (growingPelco)
            return Probe{S::NeedMore, pelco, FrameRole::Request, 0, 0};
        if (growingModbus)
            return Probe{S::NeedMore, LineProtocol::Modbus, growingModbusRole, 0, 0};
    }

    // ---- VISCA ----
    if (IsViscaHeader(head)) {
        // Of the messages the shape allows, only these: commands 8x 01 .., inquiries 8x 09 ..,
        // cancels 8x 2p FF, the broadcasts 88 30 0p FF and 88 01 00 01 FF; answers y0 4z FF,
        // y0 5z FF, y0 50 .. FF, y0 6z ee FF, y0 38 FF.
        // `fixed`: the size of a message that has one; else at least `least` bytes.
        S status = S::NeedMore;
        std::size_t fixed = 0, least = kViscaMinMessage, size = 0;
        if (avail >= 2) {
            const std::uint8_t m = b[1];
            if (head < kViscaBroadcast) {
                if (m == 0x01 || m == 0x09)
                    least = 5;
                else if ((m & 0xF0) == 0x20)
                    fixed = 3;
                else
                    status = S::NoMatch;
            } else if (head == kViscaBroadcast) {
                if (m == 0x30)
                    fixed = 4;
                else if (m == 0x01)
                    fixed = 5;
                else
                    status = S::NoMatch;
            } else if ((m & 0xF0) == 0x40 || m == 0x38 || ((m & 0xF0) == 0x50 && m != 0x50)) {
                fixed = 3;
            } else if ((m & 0xF0) == 0x60) {
                fixed = 4;
            } else if (m != 0x50) {
                status = S::NoMatch;
            }
        }
        if (status != S::NoMatch) {
            const ViscaCut cut = CutViscaMessage({b, avail}, fixed != 0 ? fixed : kViscaMaxMessage);
            if (cut.kind == ViscaCut::Whole) {
                size = cut.size;
                const bool fits = (fixed != 0 ? size == fixed : size >= least) &&
                                  !(head == kViscaBroadcast && fixed == 5 && !(b[2] == 0x00 && b[3] == 0x01));
                status = fits ? S::Valid : S::NoMatch;
            } else {
                status = cut.kind == ViscaCut::Partial ? S::NeedMore : S::NoMatch;
            }
        }
        if (status == S::Valid || (status == S::NeedMore && !final))
            return Probe{status, LineProtocol::Visca, FrameRole::Request, size, 0};
        growingVisca = status == S::NeedMore;
    }

    // ---- A Modbus read answer without its request: a failed CRC makes it no frame ----
    if (unchecked != 0) {
        if (avail < std::max<std::size_t>(unchecked, 3)) {
            if (!final)
                return Probe{S::NeedMore, LineProtocol::Modbus, FrameRole::Answer, 0, 0};
            if (!growingModbus)
                growingModbusRole = FrameRole::Answer;
            growingModbus = true;
        } else if (const std::uint16_t crc = Crc16Modbus(b, unchecked - 2); crc == ModbusCrcFound(b, unchecked)) {
            return Probe{S::Valid, LineProtocol::Modbus, FrameRole::Answer, unchecked, crc};
        }
    }

    if (growingPelco)
        return Probe{S::NeedMore, pelco, FrameRole::Request, 0, 0};
    if (growingVisca)
        return Probe{S::NeedMore, LineProtocol::Visca, FrameRole::Request, 0, 0};
    if (growingModbus)
        return Probe{S::NeedMore, LineProtocol::Modbus, growingModbusRole, 0, 0};
    if (damaged.size != 0)
        return Probe{S::Corrupt, damaged.protocol, damaged.role, damaged.size, damaged.crc};
    return Probe{};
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
        const Probe p = ProbeAt(pos, final);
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
            while (q < n && ProbeAt(q, true).status != Status::Valid)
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
                const Status s = ProbeAt(q, final).status;
                if (s == Status::Valid || (s == Status::NeedMore && !final))
                    inner = s;
            }
            Status after = final ? Status::Valid : Status::NeedMore;  // a pause, or not yet known
            if (end < n) {
                after = ProbeAt(end, final).status;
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
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(pos));
    m_base += pos;
    while (!m_chunks.empty() && m_chunks.front().end <= m_base)
        m_chunks.pop_front();
    if (final)
        EmitUnknown();
}

void FrameDecoder::EmitFrame(std::size_t pos, const Probe& probe)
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
    bool sound = true;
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
        const std::uint16_t crc = probe.crc;
        const std::uint16_t found = ModbusCrcFound(b, probe.size);
        f.checks[0] = {CheckKind::ModbusCrc, crc == found, crc, found};
        f.checkCount = 1;
        sound = crc == found;
        break;
    }
    case LineProtocol::Visca:
    case LineProtocol::Unknown:
        break;
    }
    Remember(f, sound);
    if (!m_hearing)
        m_sink(f);
}

// Notes what `frame` leaves expected on the line, and reads it by what was expected before it:
// the address reply, the inquiry an answer is for. Only a frame whose check holds changes
// what is expected. The echo of a single write is not told from a repeated write here: the
// two are the same bytes, and a monitor that hears one direction only sees many repeats.
void FrameDecoder::Remember(LineFrame& f, bool sound)
{
    Expected& e = m_expected;
    const std::uint8_t* b = f.data.data();
    if (f.protocol == LineProtocol::Modbus) {
        if (!sound)
            return;
        e.readAnswerSize = f.role == FrameRole::Request ? ModbusReadAnswerSize(f.bytes()) : 0;
        e.readUnit = b[0];
        e.readFunction = b[1];
        return;
    }
    if (f.protocol != LineProtocol::Visca)
        return;
    const std::uint8_t head = b[0];
    if (head == kViscaBroadcast && b[1] == 0x30) {
        // The last camera sends the address set on with the address after its own.
        if (e.addressSet != 0 && b[2] > e.addressSet) {
            f.role = FrameRole::Answer;
            e.addressSet = 0;
        } else {
            e.addressSet = b[2];
        }
    } else if (head < kViscaBroadcast && IsViscaInquiry(f.bytes())) {
        const auto camera = static_cast<std::size_t>(ViscaHeaderAddress(head));
        std::copy(b, b + f.size, e.inquiry[camera].begin());
        e.inquirySize[camera] = static_cast<std::uint8_t>(f.size);
    } else if (IsViscaCameraHeader(head) && b[1] == 0x50 && f.size > 3) {
        const auto camera = static_cast<std::size_t>(ViscaHeaderAddress(head));
        std::copy(e.inquiry[camera].begin(), e.inquiry[camera].end(), f.inquiry.begin());
        f.inquirySize = e.inquirySize[camera];
        e.inquirySize[camera] = 0;
    }
}

void FrameDecoder::AddUnknown(std::size_t pos, std::size_t count, LineProtocol unfinished)
{
    // An unfinished frame is one record, however long; plain garbage is cut into short ones.
    const std::size_t limit = unfinished == LineProtocol::Unknown ? kUnknownRunBytes : kMaxRecordBytes;
    for (std::size_t i = 0; i < count; ++i) {
        if (m_unknown.size == limit || (m_unknown.size != 0 && m_unknown.unfinished != unfinished))
            EmitUnknown();
        m_unknown.data[m_unknown.size++] = m_buffer[pos + i];
        m_unknown.unfinished = unfinished;
        m_unknown.timeNs = ArrivalOf(pos + i);
    }
}

void FrameDecoder::EmitUnknown()
{
    if (m_unknown.size == 0)
        return;
    m_unknown.protocol = LineProtocol::Unknown;
    if (!m_hearing)
        m_sink(m_unknown);
    m_unknown.size = 0;
    m_unknown.unfinished = LineProtocol::Unknown;
}

} // namespace decode
