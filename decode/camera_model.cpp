#include "camera_model.h"

#include "infrared_frames.h"
#include "reply.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <span>

namespace decode {

namespace {

constexpr int kZoomTele = 0x4000;
// Position units per second at standard speed: wide to tele in four seconds.
constexpr int kZoomStandardSpeed = kZoomTele / 4;
constexpr std::uint8_t kInfraredUnit = 1;

// VISCA error codes that belong to no socket; every other code names socket 1.
bool ErrorHasNoSocket(std::uint8_t code) { return code == 0x01 || code == 0x02 || code == 0x03; }

// Four low nibbles, high first: how VISCA carries a 16-bit position.
int Nibbles(std::span<const std::uint8_t> b, std::size_t at)
{
    return (b[at] & 0x0F) << 12 | (b[at + 1] & 0x0F) << 8 | (b[at + 2] & 0x0F) << 4 | (b[at + 3] & 0x0F);
}

void AppendNibbles(std::vector<std::uint8_t>& out, int value)
{
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0x0F));
}

bool Is(std::span<const std::uint8_t> b, std::initializer_list<std::uint8_t> start)
{
    return b.size() >= start.size() && std::equal(start.begin(), start.end(), b.begin());
}

bool ChecksHold(const LineFrame& frame)
{
    const auto checks = frame.checkResults();
    return std::all_of(checks.begin(), checks.end(), [](const CheckResult& c) { return c.ok; });
}

} // namespace

CameraModel::CameraModel(std::int64_t delayNs, std::optional<std::uint8_t> viscaError)
    : m_delayNs(delayNs), m_viscaError(viscaError)
{
}

std::vector<TimedAnswer> CameraModel::AnswersTo(const LineFrame& frame)
{
    std::vector<TimedAnswer> out;
    if (!IsQuestion(frame))
        return out;
    if (frame.protocol == LineProtocol::Visca)
        Visca(frame, out);
    else if (frame.protocol == LineProtocol::Modbus && ChecksHold(frame))
        Modbus(frame, out);
    return out;
}

void CameraModel::Visca(const LineFrame& frame, std::vector<TimedAnswer>& out)
{
    const auto b = frame.bytes();
    const std::int64_t due = frame.timeNs + m_delayNs;
    // x of 8x is the camera a message is for; 88 is for every camera.
    if (b.size() < 3)
        return;
    if (b[0] == 0x88) {
        if (b.size() == 4 && b[1] == 0x30 && b[2] >= 1 && b[2] <= 7) {
            // Address set: take the address given and pass the next one on; being the only
            // camera, this one's message is the reply.
            m_address = b[2];
            out.push_back({due, {0x88, 0x30, static_cast<std::uint8_t>(b[2] + 1), 0xFF}});
        } else if (Is(b, {0x88, 0x01, 0x00, 0x01, 0xFF})) {
            out.push_back({due, {b.begin(), b.end()}});  // interface clear goes round unchanged
        }
        return;
    }
    if ((b[0] & 0x0F) != m_address)
        return;
    const std::uint8_t from = From();
    if (b[1] == 0x01) {
        ViscaCommand(frame, from, out);
    } else if (b[1] == 0x09) {
        auto reply = ViscaInquiry(frame, from);
        out.push_back({due, reply ? *reply : SyntaxError()});
    }
}

std::vector<TimedAnswer> CameraModel::AnswersToUnreadable(std::int64_t timeNs) const
{
    return {{timeNs + m_delayNs, SyntaxError()}};
}

CameraModel::Bytes CameraModel::SyntaxError() const
{
    return {From(), 0x60, 0x02, 0xFF};
}

// Answers come from the camera's address + 8 in the high nibble: 90 for camera 1.
std::uint8_t CameraModel::From() const
{
    return static_cast<std::uint8_t>((m_address + 8) << 4);
}

void CameraModel::ViscaCommand(const LineFrame& frame, std::uint8_t from, std::vector<TimedAnswer>& out)
{
    const auto b = frame.bytes();
    const std::int64_t t = frame.timeNs;
    if (m_viscaError) {
        const std::uint8_t socket = ErrorHasNoSocket(*m_viscaError) ? 0 : 1;
        out.push_back({t + m_delayNs, {from, static_cast<std::uint8_t>(0x60 | socket), *m_viscaError, 0xFF}});
        return;
    }
    if (b.size() == 5 && b[2] == 0x00 && b[3] == 0x01) {
        out.push_back({t + m_delayNs, {from, 0x50, 0xFF}});  // interface clear: completion, no socket
        return;
    }
    // In standby a camera carries out nothing but power on.
    const bool powerOn = b.size() == 6 && b[2] == 0x04 && b[3] == 0x00 && b[4] == 0x02;
    if (!m_powerOn && !powerOn) {
        out.push_back({t + m_delayNs, {from, 0x61, 0x41, 0xFF}});
        return;
    }
    const auto free = std::find_if(m_socketFreeNs.begin(), m_socketFreeNs.end(), [t](std::int64_t f) { return f <= t; });
    if (free == m_socketFreeNs.end()) {
        out.push_back({t + m_delayNs, {from, 0x60, 0x03, 0xFF}});  // command buffer full
        return;
    }
    const auto socket = static_cast<std::uint8_t>(1 + (free - m_socketFreeNs.begin()));
    *free = t + 2 * m_delayNs;
    Drive(frame);
    out.push_back({t + m_delayNs, {from, static_cast<std::uint8_t>(0x40 | socket), 0xFF}});
    out.push_back({t + 2 * m_delayNs, {from, static_cast<std::uint8_t>(0x50 | socket), 0xFF}});
}

void CameraModel::SenderGone()
{
    m_socketFreeNs.fill(std::numeric_limits<std::int64_t>::min());
}

// The state a command changes; everything else is carried out without changing any.
void CameraModel::Drive(const LineFrame& frame)
{
    const auto b = frame.bytes();
    const std::int64_t t = frame.timeNs;
    if (b.size() == 6 && b[2] == 0x04 && b[3] == 0x00 && (b[4] == 0x02 || b[4] == 0x03)) {
        m_powerOn = b[4] == 0x02;
    } else if (b.size() == 6 && b[2] == 0x04 && b[3] == 0x07) {
        // Stop 00, tele 02 / wide 03 at standard speed, 2p / 3p at speed p (0 to 7).
        m_zoomAt = ZoomAt(t);
        m_zoomSinceNs = t;
        const std::uint8_t p = b[4];
        const int speed = p == 0x02 || p == 0x03 ? kZoomStandardSpeed : kZoomStandardSpeed * ((p & 0x07) + 1) / 4;
        const bool tele = p == 0x02 || (p & 0xF0) == 0x20;
        const bool wide = p == 0x03 || (p & 0xF0) == 0x30;
        m_zoomSpeed = tele ? speed : wide ? -speed : 0;
    } else if (b.size() == 9 && b[2] == 0x04 && b[3] == 0x47) {
        m_zoomAt = std::min(Nibbles(b, 4), kZoomTele);
        m_zoomSinceNs = t;
        m_zoomSpeed = 0;
    } else if (b.size() == 9 && b[2] == 0x04 && b[3] == 0x48) {
        m_focus = Nibbles(b, 4);
    } else if (b.size() == 6 && b[2] == 0x04 && b[3] == 0x38) {
        // Auto 02, manual 03, 10 the other one.
        if (b[4] == 0x02 || b[4] == 0x03)
            m_autoFocus = b[4] == 0x02;
        else if (b[4] == 0x10)
            m_autoFocus = !m_autoFocus;
    } else if (b.size() == 5 && b[2] == 0x06 && (b[3] == 0x04 || b[3] == 0x05)) {
        m_pan = m_tilt = 0;  // home, reset
    } else if (b.size() == 15 && b[2] == 0x06 && b[3] == 0x02) {
        m_pan = static_cast<std::int16_t>(Nibbles(b, 6));
        m_tilt = static_cast<std::int16_t>(Nibbles(b, 10));
    }
}

int CameraModel::ZoomAt(std::int64_t timeNs) const
{
    const std::int64_t moved = m_zoomSpeed * (timeNs - m_zoomSinceNs) / 1'000'000'000;
    return static_cast<int>(std::clamp<std::int64_t>(m_zoomAt + moved, 0, kZoomTele));
}

std::optional<CameraModel::Bytes> CameraModel::ViscaInquiry(const LineFrame& frame, std::uint8_t from) const
{
    const auto b = frame.bytes();
    if (b.size() != 5)
        return std::nullopt;
    Bytes reply{from, 0x50};
    if (b[2] == 0x04 && b[3] == 0x00) {
        reply.push_back(m_powerOn ? 0x02 : 0x03);
    } else if (b[2] == 0x04 && b[3] == 0x47) {
        AppendNibbles(reply, ZoomAt(frame.timeNs));
    } else if (b[2] == 0x04 && b[3] == 0x48) {
        AppendNibbles(reply, m_focus);
    } else if (b[2] == 0x04 && b[3] == 0x38) {
        reply.push_back(m_autoFocus ? 0x02 : 0x03);
    } else if (b[2] == 0x06 && b[3] == 0x12) {
        AppendNibbles(reply, static_cast<std::uint16_t>(m_pan));
        AppendNibbles(reply, static_cast<std::uint16_t>(m_tilt));
    } else {
        return std::nullopt;
    }
    reply.push_back(0xFF);
    return reply;
}

void CameraModel::Modbus(const LineFrame& frame, std::vector<TimedAnswer>& out) const
{
    const auto b = frame.bytes();
    if (b.size() < 4 || b[0] != kInfraredUnit)
        return;
    const std::int64_t due = frame.timeNs + m_delayNs;
    if (b[1] == 0x06) {
        out.push_back({due, {b.begin(), b.end()}});  // a register written is answered with its echo
        return;
    }
    // Any other function: exception 01, illegal function; the CRC's low-order byte comes first.
    Bytes reply{kInfraredUnit, static_cast<std::uint8_t>(b[1] | 0x80), 0x01};
    const std::uint16_t crc = Crc16Modbus(reply.data(), reply.size());
    reply.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    reply.push_back(static_cast<std::uint8_t>(crc >> 8));
    out.push_back({due, reply});
}

} // namespace decode
