#include "camera_model.h"

#include "infrared_frames.h"
#include "inquiry_tables.h"
#include "reply.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string_view>

namespace decode {

namespace {

constexpr int kPanLimit = 2448;                  // 170 degrees at 14.4 a degree
constexpr int kTiltDown = -432, kTiltUp = 1296;  // -30 and +90 degrees
constexpr int kZoomTele = 0x4000;
constexpr int kFocusFar = 0x1000, kFocusNear = 0xF000;
// Zoom and focus at standard speed: end to end in four seconds.
constexpr int kZoomStandard = kZoomTele / 4;
constexpr int kFocusStandard = (kFocusNear - kFocusFar) / 4;
constexpr int kViscaStep = 72;       // units a second for each step of a VISCA speed byte
constexpr int kViscaFastest = 0x18;
constexpr int kPelcoTurbo = 2160;    // 150 degrees a second
constexpr std::uint8_t kInfraredUnit = 1;
constexpr std::uint8_t kPelcoAddress = 1;
constexpr int kPelcoTurn = 36000;    // hundredths of a degree

// The settings the model keeps by their answers, as it starts: the data of each answer
// (y0 50 <data> FF), by inquiry key. The version answer names no maker: vendor 0000, model
// 0001, ROM 0100, two sockets. The block inquiries and the others not here get a syntax error.
struct Default {
    const char* key;
    const char* data;
};
constexpr Default kDefaults[] = {
    {"version", "00 00 00 01 01 00 02"},
    {"digital_zoom", "03"},
    {"focus_near_limit", "01 00 00 00"},
    {"af_sensitivity", "02"},
    {"af_mode", "00"},
    {"white_balance", "00"},
    {"red_gain", "00 00 08 00"},
    {"blue_gain", "00 00 08 00"},
    {"exposure", "00"},
    {"slow_shutter", "03"},
    {"shutter_position", "00 00 00 07"},
    {"iris_position", "00 00 00 0B"},
    {"gain_position", "00 00 00 01"},
    {"bright_position", "00 00 00 0F"},
    {"exposure_compensation", "03"},
    {"exposure_compensation_position", "00 00 00 07"},
    {"backlight", "03"},
    {"aperture", "00 00 00 05"},
    {"noise_reduction", "02"},
    {"gamma", "00"},
    {"high_sensitivity", "03"},
    {"picture_effect", "00"},
    {"color_gain", "00 00 00 04"},
    {"color_hue", "00 00 00 07"},
    {"left_right_reverse", "03"},
    {"picture_flip", "03"},
    {"camera_id", "00 00 00 01"},
    {"ir_receive", "02"},
    {"video_system", "00"},
    {"pan_tilt_status", "00 00"},
    {"pan_tilt_max_speed", "18 18"},
};

// The inquiries whose answers come from the model's own state, not from its kept settings.
bool IsNative(std::string_view key)
{
    for (const char* k : {"power", "zoom_position", "focus_position", "focus_mode", "pan_tilt_position", "memory"})
        if (key == k)
            return true;
    return false;
}

// VISCA error codes that belong to no socket; every other code names socket 1.
bool ErrorHasNoSocket(std::uint8_t code) { return code == 0x01 || code == 0x02 || code == 0x03; }



bool ChecksHold(const LineFrame& frame)
{
    const auto checks = frame.checkResults();
    return std::all_of(checks.begin(), checks.end(), [](const CheckResult& c) { return c.ok; });
}

// Hundredths of a degree (PELCO-D) and the model's units, 14.4 a degree: 18 units are 125
// hundredths.
int UnitsOf(int hundredths) { return static_cast<int>(std::lround(hundredths * 18.0 / 125.0)); }
int HundredthsOf(int units)
{
    const int h = static_cast<int>(std::lround(units * 125.0 / 18.0));
    return (h % kPelcoTurn + kPelcoTurn) % kPelcoTurn;
}
// A PELCO-D angle as a signed one: past half a turn it is below zero.
int SignedAngle(int hundredths) { return hundredths > kPelcoTurn / 2 ? hundredths - kPelcoTurn : hundredths; }

// A zoom or focus drive parameter: 00 stop, 02 / 03 at standard speed, 2p / 3p at speed p;
// `twoGrows`: 02 and 2p drive the value up. Nothing for another parameter.
std::optional<int> LensSpeed(std::uint8_t p, int standard, bool twoGrows)
{
    if (p == 0x00)
        return 0;
    int speed = standard;
    if ((p & 0xF0) == 0x20 || (p & 0xF0) == 0x30)
        speed = standard * (std::min(p & 0x0F, 7) + 1) / 4;
    else if (p != 0x02 && p != 0x03)
        return std::nullopt;
    const bool two = p == 0x02 || (p & 0xF0) == 0x20;
    return two == twoGrows ? speed : -speed;
}

// A PELCO-D pan or tilt speed byte: 00 stop to 3F, above it turbo.
int PelcoSpeed(std::uint8_t s)
{
    return s > 0x3F ? kPelcoTurbo : s * kViscaStep * 2 / 5;
}

std::vector<std::uint8_t> BytesOf(const char* text)
{
    std::vector<std::uint8_t> b;
    HexTextToBytes(text, b);
    return b;
}

// `frame` as sent to camera 1: how inquiries and commands of a report are kept.
std::vector<std::uint8_t> ToCameraOne(std::span<const std::uint8_t> frame)
{
    std::vector<std::uint8_t> b(frame.begin(), frame.end());
    if (!b.empty() && (b[0] & 0xF0) == 0x80)
        b[0] = 0x81;
    return b;
}

bool Same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace

int CameraModel::Motion::At(std::int64_t timeNs) const
{
    const std::int64_t t = std::max(timeNs, sinceNs);
    if (target) {
        if (t >= untilNs)
            return *target;
        return at + static_cast<int>(static_cast<std::int64_t>(*target - at) * (t - sinceNs) / (untilNs - sinceNs));
    }
    const std::int64_t moved = static_cast<std::int64_t>(speed) * (t - sinceNs) / 1'000'000'000;
    return static_cast<int>(std::clamp<std::int64_t>(at + moved, lo, hi));
}

void CameraModel::Motion::Drive(std::int64_t timeNs, int unitsPerSecond)
{
    if (stuck)
        return;
    at = At(timeNs);
    sinceNs = std::max(timeNs, sinceNs);
    speed = unitsPerSecond;
    target.reset();
}

void CameraModel::Motion::MoveTo(std::int64_t timeNs, int position, std::int64_t until)
{
    if (stuck)
        return;
    at = At(timeNs);
    sinceNs = std::max(timeNs, sinceNs);
    speed = 0;
    target = std::clamp(position, lo, hi);
    untilNs = std::max(until, sinceNs);
}

CameraModel::CameraModel(std::int64_t delayNs, std::optional<std::uint8_t> viscaError)
    : CameraModel(CameraModelOptions{.delayNs = delayNs, .viscaError = viscaError})
{
}

CameraModel::CameraModel(CameraModelOptions options) : m_options(std::move(options))
{
    const int limits[4][2] = {{-kPanLimit, kPanLimit}, {kTiltDown, kTiltUp}, {0, kZoomTele}, {kFocusFar, kFocusNear}};
    for (std::size_t i = 0; i < m_axes.size(); ++i) {
        m_axes[i].lo = limits[i][0];
        m_axes[i].hi = limits[i][1];
        m_axes[i].stuck = m_options.stuck[i];
    }
    Of(Axis::Focus).at = kFocusFar;
    for (const Default& d : kDefaults)
        if (const InquiryRow* row = FindInquiryRow(ViscaInquiries(), d.key))
            m_settings.push_back({BytesOf(row->text), BytesOf(d.data)});
    if (m_options.recorded)
        TakeRecordedState();
}

// A reported camera starts as it was reported: its settings and positions as its answers gave
// them, where they read.
void CameraModel::TakeRecordedState()
{
    for (const RecordedCamera::Entry& e : m_options.recorded->inquiries) {
        if (e.outcome != RecordedCamera::Outcome::Reply)
            continue;
        const auto& r = e.reply;
        if (e.frame.size() == 7 && e.frame[0] == 0xFF && r.size() == 7 && r[0] == 0xFF) {
            const int value = r[4] << 8 | r[5];
            if (r[3] == 0x59)
                Of(Axis::Pan).at = std::clamp(UnitsOf(SignedAngle(value)), -kPanLimit, kPanLimit);
            else if (r[3] == 0x5B)
                Of(Axis::Tilt).at = std::clamp(UnitsOf(SignedAngle(value)), kTiltDown, kTiltUp);
            else if (r[3] == 0x5D)
                Of(Axis::Zoom).at = std::clamp(value, 0, kZoomTele);
            continue;
        }
        if (r.size() < 4 || r[1] != 0x50 || r.back() != 0xFF)
            continue;
        const std::span<const std::uint8_t> data(r.data() + 2, r.size() - 3);
        const InquiryRow* row = FindViscaInquiry(e.frame);
        const std::string_view key = row ? row->key : "";
        if (!IsNative(key)) {
            const Bytes inquiry = ToCameraOne(e.frame);
            if (Setting* s = FindSetting(inquiry))
                s->data.assign(data.begin(), data.end());
            else
                m_settings.push_back({inquiry, {data.begin(), data.end()}});
        } else if (key == "power" && data.size() == 1) {
            m_powerOn = data[0] != 0x03;
        } else if (key == "focus_mode" && data.size() == 1) {
            m_autoFocus = data[0] != 0x03;
        } else if (key == "memory" && data.size() == 1) {
            m_lastRecalled = data[0];
        } else if ((key == "zoom_position" || key == "focus_position") && data.size() == 4) {
            if (const auto v = ViscaNibbles(data, 0)) {
                Motion& m = Of(key == "zoom_position" ? Axis::Zoom : Axis::Focus);
                m.at = std::clamp(*v, m.lo, m.hi);
            }
        } else if (key == "pan_tilt_position" && data.size() == 8) {
            const auto pan = ViscaNibbles(data, 0), tilt = ViscaNibbles(data, 4);
            if (pan && tilt) {
                Of(Axis::Pan).at = std::clamp(ViscaSigned16(*pan), -kPanLimit, kPanLimit);
                Of(Axis::Tilt).at = std::clamp(ViscaSigned16(*tilt), kTiltDown, kTiltUp);
            }
        }
    }
}

int CameraModel::PositionAt(Axis axis, std::int64_t timeNs) const { return Of(axis).At(timeNs); }

std::vector<TimedAnswer> CameraModel::AnswersTo(const LineFrame& frame)
{
    std::vector<TimedAnswer> out;
    // A PELCO-D camera is driven by frames that ask for no answer.
    if (frame.protocol == LineProtocol::PelcoD && ChecksHold(frame))
        PelcoD(frame, out);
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
    const std::int64_t due = frame.timeNs + m_options.delayNs;
    // x of 8x is the camera a message is for; 88 is for every camera.
    if (b.size() < 3)
        return;
    if (b[0] == 0x88) {
        if (b.size() == 4 && b[1] == 0x30 && b[2] >= 1 && b[2] <= 7) {
            // Address set: take the address given and pass the next one on; being the only
            // camera, this one's message is the reply.
            m_address = b[2];
            out.push_back({due, {0x88, 0x30, static_cast<std::uint8_t>(b[2] + 1), 0xFF}});
        } else if (Same(b, std::initializer_list<std::uint8_t>{0x88, 0x01, 0x00, 0x01, 0xFF})) {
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
        if (auto reply = ViscaInquiry(frame, from))
            out.push_back({due, std::move(*reply)});
    }
}

std::vector<TimedAnswer> CameraModel::AnswersToUnreadable(std::int64_t timeNs) const
{
    return {{timeNs + m_options.delayNs, SyntaxError()}};
}

CameraModel::Bytes CameraModel::SyntaxError() const
{
    return {From(), 0x60, 0x02, 0xFF};
}

// A refused command names socket 1 unless its code belongs to no socket; an inquiry takes none.
CameraModel::Bytes CameraModel::Error(std::uint8_t from, std::uint8_t code, bool command) const
{
    const std::uint8_t socket = command && !ErrorHasNoSocket(code) ? 1 : 0;
    return {from, static_cast<std::uint8_t>(0x60 | socket), code, 0xFF};
}

// Answers come from the camera's address + 8 in the high nibble: 90 for camera 1.
std::uint8_t CameraModel::From() const
{
    return static_cast<std::uint8_t>((m_address + 8) << 4);
}

// What the report says of a frame: an inquiry or command by its bytes (to any camera), a
// command also by its key, so that a setting sent again with another value answers as the
// reported one did.
const RecordedCamera::Entry* CameraModel::Recorded(std::span<const std::uint8_t> frame, bool command) const
{
    if (!m_options.recorded)
        return nullptr;
    const auto& entries = command ? m_options.recorded->commands : m_options.recorded->inquiries;
    const Bytes asked = ToCameraOne(frame);
    for (const RecordedCamera::Entry& e : entries)
        if (Same(ToCameraOne(e.frame), asked))
            return &e;
    if (const SettingCommand* row = command ? FindSettingCommand(frame) : nullptr)
        for (const RecordedCamera::Entry& e : entries)
            if (e.key == row->key)
                return &e;
    return nullptr;
}

void CameraModel::ViscaCommand(const LineFrame& frame, std::uint8_t from, std::vector<TimedAnswer>& out)
{
    const auto b = frame.bytes();
    const std::int64_t t = frame.timeNs;
    const std::int64_t d = m_options.delayNs;
    if (m_options.viscaError) {
        out.push_back({t + d, Error(from, *m_options.viscaError, true)});
        return;
    }
    if (b.size() == 5 && b[2] == 0x00 && b[3] == 0x01) {
        out.push_back({t + d, {from, 0x50, 0xFF}});  // interface clear: completion, no socket
        return;
    }
    // In standby a camera carries out nothing but power on.
    const bool powerOn = b.size() == 6 && b[2] == 0x04 && b[3] == 0x00 && b[4] == 0x02;
    if (!m_powerOn && !powerOn) {
        out.push_back({t + d, {from, 0x61, 0x41, 0xFF}});
        return;
    }
    const RecordedCamera::Entry* recorded = Recorded(b, true);
    if (recorded && recorded->outcome == RecordedCamera::Outcome::Error) {
        out.push_back({t + d, Error(from, recorded->code, true)});
        return;
    }
    if (recorded && recorded->outcome == RecordedCamera::Outcome::NoReply)
        return;
    const auto free = std::find_if(m_socketFreeNs.begin(), m_socketFreeNs.end(), [t](std::int64_t f) { return f <= t; });
    if (free == m_socketFreeNs.end()) {
        out.push_back({t + d, {from, 0x60, 0x03, 0xFF}});  // command buffer full
        return;
    }
    const auto socket = static_cast<std::uint8_t>(1 + (free - m_socketFreeNs.begin()));
    const std::int64_t moveNs = Carry(b, t);
    out.push_back({t + d, {from, static_cast<std::uint8_t>(0x40 | socket), 0xFF}});
    // A command the camera never completed leaves its socket free again at once.
    if (recorded && recorded->outcome == RecordedCamera::Outcome::AckOnly) {
        *free = t + d;
        return;
    }
    // A move completes when it ends, never before the usual delay after the ACK.
    const std::int64_t done = std::max(t + 2 * d, t + moveNs);
    *free = done;
    out.push_back({done, {from, static_cast<std::uint8_t>(0x50 | socket), 0xFF}});
}

void CameraModel::SenderGone()
{
    m_socketFreeNs.fill(std::numeric_limits<std::int64_t>::min());
}

std::int64_t CameraModel::MoveTo(Axis axis, int position, std::int64_t timeNs)
{
    Of(axis).MoveTo(timeNs, position, timeNs + m_options.moveNs);
    return m_options.moveNs;
}

void CameraModel::Store(int preset, std::int64_t timeNs)
{
    Stored s;
    for (std::size_t i = 0; i < s.position.size(); ++i)
        s.position[i] = m_axes[i].At(timeNs);
    m_presets[static_cast<std::size_t>(preset)] = s;
}

// A preset never stored, or cleared, recalls nothing: the camera completes where it is.
std::int64_t CameraModel::Recall(int preset, std::int64_t timeNs)
{
    const auto& stored = m_presets[static_cast<std::size_t>(preset)];
    if (!stored)
        return 0;
    m_lastRecalled = preset;
    for (std::size_t i = 0; i < stored->position.size(); ++i)
        MoveTo(static_cast<Axis>(i), stored->position[i], timeNs);
    return m_options.moveNs;
}

// The state a command changes; everything else is carried out without changing any.
std::int64_t CameraModel::Carry(std::span<const std::uint8_t> b, std::int64_t t)
{
    const std::size_t n = b.size();
    const std::uint8_t category = b[2], function = n > 3 ? b[3] : 0;
    if (category == 0x04 && n == 6 && function == 0x00 && (b[4] == 0x02 || b[4] == 0x03)) {
        m_powerOn = b[4] == 0x02;
    } else if (category == 0x04 && n == 6 && function == 0x07) {
        if (const auto speed = LensSpeed(b[4], kZoomStandard, true))
            Of(Axis::Zoom).Drive(t, *speed);
    } else if (category == 0x04 && n == 6 && function == 0x08) {
        if (const auto speed = LensSpeed(b[4], kFocusStandard, false))
            Of(Axis::Focus).Drive(t, *speed);
    } else if (category == 0x04 && function == 0x47 && (n == 9 || n == 13)) {
        // Zoom direct, or zoom and focus direct.
        const auto zoom = ViscaNibbles(b, 4);
        const auto focus = n == 13 ? ViscaNibbles(b, 8) : std::nullopt;
        std::int64_t took = 0;
        if (zoom)
            took = MoveTo(Axis::Zoom, *zoom, t);
        if (focus)
            took = MoveTo(Axis::Focus, *focus, t);
        return took;
    } else if (category == 0x04 && function == 0x48 && n == 9) {
        if (const auto focus = ViscaNibbles(b, 4))
            return MoveTo(Axis::Focus, *focus, t);
    } else if (category == 0x04 && function == 0x38 && n == 6) {
        // Auto 02, manual 03, 10 the other one.
        if (b[4] == 0x02 || b[4] == 0x03)
            m_autoFocus = b[4] == 0x02;
        else if (b[4] == 0x10)
            m_autoFocus = !m_autoFocus;
    } else if (category == 0x04 && function == 0x3F && n == 7) {
        // Memory: 00 reset (clear), 01 set, 02 recall preset p.
        if (b[4] == 0x00)
            m_presets[b[5]].reset();
        else if (b[4] == 0x01)
            Store(b[5], t);
        else if (b[4] == 0x02)
            return Recall(b[5], t);
    } else if (category == 0x06 && function == 0x01 && n == 9) {
        // Pan/tilt drive VV WW 0p 0q: p 01 left, 02 right, 03 neither; q 01 up, 02 down, 03 neither.
        const int pan = std::clamp<int>(b[4], 1, kViscaFastest) * kViscaStep;
        const int tilt = std::clamp<int>(b[5], 1, kViscaFastest) * kViscaStep;
        if (b[6] >= 0x01 && b[6] <= 0x03)
            Of(Axis::Pan).Drive(t, b[6] == 0x01 ? -pan : b[6] == 0x02 ? pan : 0);
        if (b[7] >= 0x01 && b[7] <= 0x03)
            Of(Axis::Tilt).Drive(t, b[7] == 0x01 ? tilt : b[7] == 0x02 ? -tilt : 0);
    } else if (category == 0x06 && (function == 0x02 || function == 0x03) && n == 15) {
        // Absolute or relative position VV WW 0Y0Y0Y0Y 0Z0Z0Z0Z.
        const auto pan = ViscaNibbles(b, 6), tilt = ViscaNibbles(b, 10);
        if (!pan || !tilt)
            return 0;
        const bool relative = function == 0x03;
        MoveTo(Axis::Pan, ViscaSigned16(*pan) + (relative ? PositionAt(Axis::Pan, t) : 0), t);
        return MoveTo(Axis::Tilt, ViscaSigned16(*tilt) + (relative ? PositionAt(Axis::Tilt, t) : 0), t);
    } else if (category == 0x06 && (function == 0x04 || function == 0x05) && n == 5) {
        // Home; reset turns the head to its ends and back, and ends at home.
        MoveTo(Axis::Pan, 0, t);
        return MoveTo(Axis::Tilt, 0, t);
    } else if (const SettingCommand* row = FindSettingCommand(b); row && !IsNative(row->key)) {
        // A setting the model keeps by its answer: the command's parameter is that answer's data.
        const InquiryRow* inquiry = FindInquiryRow(ViscaInquiries(), row->key);
        const Bytes asked = BytesOf(inquiry->text);
        const auto data = b.subspan(n - 1 - row->dataBytes, row->dataBytes);
        if (Setting* s = FindSetting(asked))
            s->data.assign(data.begin(), data.end());
        else
            m_settings.push_back({asked, {data.begin(), data.end()}});
    }
    return 0;
}

CameraModel::Setting* CameraModel::FindSetting(std::span<const std::uint8_t> inquiry)
{
    const auto it = std::find_if(m_settings.begin(), m_settings.end(), [&](const Setting& s) { return Same(s.inquiry, inquiry); });
    return it == m_settings.end() ? nullptr : &*it;
}

const CameraModel::Setting* CameraModel::FindSetting(std::span<const std::uint8_t> inquiry) const
{
    return const_cast<CameraModel*>(this)->FindSetting(inquiry);
}

std::optional<CameraModel::Bytes> CameraModel::ViscaInquiry(const LineFrame& frame, std::uint8_t from) const
{
    const auto b = frame.bytes();
    if (const RecordedCamera::Entry* recorded = Recorded(b, false)) {
        if (recorded->outcome == RecordedCamera::Outcome::NoReply)
            return std::nullopt;
        if (recorded->outcome == RecordedCamera::Outcome::Error)
            return Error(from, recorded->code, false);
    }
    const InquiryRow* row = FindViscaInquiry(b);
    const std::string_view key = row ? row->key : "";
    const std::int64_t t = frame.timeNs;
    Bytes reply{from, 0x50};
    if (key == "power") {
        reply.push_back(m_powerOn ? 0x02 : 0x03);
    } else if (key == "zoom_position" || key == "focus_position") {
        AppendViscaNibbles(reply, PositionAt(key == "zoom_position" ? Axis::Zoom : Axis::Focus, t));
    } else if (key == "focus_mode") {
        reply.push_back(m_autoFocus ? 0x02 : 0x03);
    } else if (key == "memory") {
        reply.push_back(static_cast<std::uint8_t>(m_lastRecalled & 0x7F));
    } else if (key == "pan_tilt_position") {
        AppendViscaNibbles(reply, static_cast<std::uint16_t>(PositionAt(Axis::Pan, t)));
        AppendViscaNibbles(reply, static_cast<std::uint16_t>(PositionAt(Axis::Tilt, t)));
    } else if (const Setting* s = FindSetting(ToCameraOne(b))) {
        reply.insert(reply.end(), s->data.begin(), s->data.end());
    } else {
        return SyntaxError();
    }
    reply.push_back(0xFF);
    return reply;
}

// FF <address> <command 1> <command 2> <data 1> <data 2> <sum>. A frame of the standard set
// says what every axis does from now: what it does not name stops.
void CameraModel::PelcoD(const LineFrame& frame, std::vector<TimedAnswer>& out)
{
    const auto b = frame.bytes();
    if (b[1] != kPelcoAddress)
        return;
    const std::int64_t t = frame.timeNs;
    const std::uint8_t c1 = b[2], c2 = b[3], d1 = b[4], d2 = b[5];
    if (c2 & 0x01) {
        if (c1 != 0)
            return;
        const int value = d1 << 8 | d2;
        std::optional<int> answer;
        switch (c2) {
        case 0x03: Store(d2, t); break;
        case 0x05: m_presets[d2].reset(); break;
        case 0x07: Recall(d2, t); break;
        case 0x4B: MoveTo(Axis::Pan, UnitsOf(SignedAngle(value)), t); break;
        case 0x4D: MoveTo(Axis::Tilt, UnitsOf(SignedAngle(value)), t); break;
        case 0x4F: MoveTo(Axis::Zoom, value, t); break;
        case 0x51: answer = HundredthsOf(PositionAt(Axis::Pan, t)); break;
        case 0x53: answer = HundredthsOf(PositionAt(Axis::Tilt, t)); break;
        case 0x55: answer = PositionAt(Axis::Zoom, t); break;
        default: break;
        }
        if (!answer)
            return;
        if (const RecordedCamera::Entry* recorded = Recorded(b, false); recorded && recorded->outcome != RecordedCamera::Outcome::Reply)
            return;  // PELCO-D has no error answer: a query the camera did not answer stays unanswered
        Bytes reply{0xFF, kPelcoAddress, 0x00, static_cast<std::uint8_t>(c2 + 8), static_cast<std::uint8_t>(*answer >> 8),
                    static_cast<std::uint8_t>(*answer & 0xFF)};
        reply.push_back(static_cast<std::uint8_t>(reply[1] + reply[2] + reply[3] + reply[4] + reply[5]));
        out.push_back({t + m_options.delayNs, std::move(reply)});
        return;
    }
    // Command 2: 02 right, 04 left, 08 up, 10 down, 20 tele, 40 wide, 80 focus far; command 1
    // bit 0 focus near. Data 1 and 2 are the pan and tilt speeds.
    const auto either = [](bool up, bool down, int speed) { return up == down ? 0 : up ? speed : -speed; };
    Of(Axis::Pan).Drive(t, either(c2 & 0x02, c2 & 0x04, PelcoSpeed(d1)));
    Of(Axis::Tilt).Drive(t, either(c2 & 0x08, c2 & 0x10, PelcoSpeed(d2)));
    Of(Axis::Zoom).Drive(t, either(c2 & 0x20, c2 & 0x40, kZoomStandard));
    Of(Axis::Focus).Drive(t, either(c1 & 0x01, c2 & 0x80, kFocusStandard));
}

void CameraModel::Modbus(const LineFrame& frame, std::vector<TimedAnswer>& out) const
{
    const auto b = frame.bytes();
    if (b.size() < 4 || b[0] != kInfraredUnit)
        return;
    const std::int64_t due = frame.timeNs + m_options.delayNs;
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
