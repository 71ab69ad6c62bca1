#pragma once
// The devices on the line as far as answering goes: one camera (VISCA address 1 until an
// address set broadcast says otherwise; PELCO-D address 1) and the infrared module at Modbus
// unit 1. Frames that no device answers (PELCO-P, other addresses, answers themselves, frames
// whose check fails) get no answer.
//
// The camera moves. Its head and lens positions are worked out from the time of the frame that
// asks, never by a clock of their own: a drive sets an axis going at a speed from a time, and
// where it is later follows from that time, within the axis's limits. So a camera at rest, or
// moving, costs nothing until something is asked of it.
//
// Units (VISCA's, which the PELCO-D answers are converted from):
//  - pan   -2448 ... +2448 (170 degrees each way, 14.4 a degree), growing to the right;
//  - tilt  -432 ... +1296 (-30 to +90 degrees), growing upward;
//  - zoom  0 (wide) ... 0x4000 (tele);
//  - focus 0x1000 (far) ... 0xF000 (near).
// Speeds: a VISCA pan or tilt speed byte VV is VV * 72 a second (5 degrees a second a step, at
// most 18: 120 degrees a second); a PELCO-D speed byte 2 degrees a second a step (3F: 126),
// FF (turbo) 150. Zoom and focus at standard speed go end to end in 4 s; variable speeds p
// 0-7 at (p + 1) / 4 of that.
// At start: power on, pan, tilt and zoom 0, focus 0x1000 and auto, no preset stored.

#include "line_frame.h"
#include "positions.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace decode {

struct TimedAnswer {
    std::int64_t dueNs;              // on the clock of the frames' timeNs
    std::vector<std::uint8_t> bytes; // one whole answer frame
};

// What a reported camera answered (a camera report, read by report/), for the model to answer
// as it did. Inquiries and commands are as sent to camera 1 (VISCA) or address 1 (PELCO-D).
struct RecordedCamera {
    enum class Outcome {
        Reply,      // an inquiry answered with `reply` (the whole answer, y0 50 .. FF)
        Error,      // refused with VISCA error `code`
        NoReply,    // nothing came
        Completed,  // a command carried out: ACK, then completion
        AckOnly,    // a command acknowledged and never completed
    };
    struct Entry {
        std::vector<std::uint8_t> frame;
        std::string key = {};  // a command's name in the report (SettingCommands' keys); may be empty
        Outcome outcome = Outcome::NoReply;
        std::vector<std::uint8_t> reply = {};
        std::uint8_t code = 0;
    };
    std::vector<Entry> inquiries;
    std::vector<Entry> commands;
};

struct CameraModelOptions {
    // From a frame to its first answer, and from an ACK to its completion.
    std::int64_t delayNs = 20'000'000;
    // When set, every VISCA command is answered with this error code instead of ACK and
    // completion (inquiries and broadcasts are still answered).
    std::optional<std::uint8_t> viscaError = std::nullopt;
    // How long a move to a position takes (a preset recall, home, reset, an absolute or
    // relative position, a zoom or focus position): the axes go there in a straight line, and
    // the completion comes when they are there. 0: at once.
    std::int64_t moveNs = 0;
    // By Axis: the axis completes its moves and does not move.
    std::array<bool, 4> stuck{};
    // Answer as this camera did where it answered (camera_model.cpp says how).
    std::optional<RecordedCamera> recorded = std::nullopt;
};

class CameraModel {
public:
    explicit CameraModel(CameraModelOptions options);
    CameraModel(std::int64_t delayNs, std::optional<std::uint8_t> viscaError);

    // The answers to one record from the line, each with the time it is due, in order.
    std::vector<TimedAnswer> AnswersTo(const LineFrame& frame);
    // A VISCA message that reached the camera unreadable (a VISCA-over-IP datagram whose
    // payload is no whole message, or not as long as its header says), at `timeNs`: answered
    // with a syntax error, whatever --answer-error says, since no command was read.
    std::vector<TimedAnswer> AnswersToUnreadable(std::int64_t timeNs) const;
    // The sender has gone and the completions it was owed are not sent: its commands hold
    // no socket any more. What they changed (power, positions, settings) stays, and what
    // moves goes on moving.
    void SenderGone();

    // Where the camera is at `timeNs`, in the units above.
    int PositionAt(Axis axis, std::int64_t timeNs) const;

private:
    using Bytes = std::vector<std::uint8_t>;

    // One axis: where it was at sinceNs and how it goes on from there, driven at `speed`
    // (units a second, signed) or moving to `target` by untilNs.
    struct Motion {
        int lo = 0, hi = 0;
        int at = 0;
        std::int64_t sinceNs = 0;
        int speed = 0;
        std::optional<int> target;
        std::int64_t untilNs = 0;
        bool stuck = false;

        int At(std::int64_t timeNs) const;
        void Drive(std::int64_t timeNs, int unitsPerSecond);
        void MoveTo(std::int64_t timeNs, int position, std::int64_t untilNs);
    };
    struct Stored {
        std::array<int, 4> position{};
    };
    struct Setting {
        Bytes inquiry;  // to camera 1
        Bytes data;     // its answer's data, y0 50 <data> FF
    };

    void Visca(const LineFrame& frame, std::vector<TimedAnswer>& out);
    void ViscaCommand(const LineFrame& frame, std::uint8_t from, std::vector<TimedAnswer>& out);
    // The answer to an inquiry, or nothing when none is given.
    std::optional<Bytes> ViscaInquiry(const LineFrame& frame, std::uint8_t from) const;
    void PelcoD(const LineFrame& frame, std::vector<TimedAnswer>& out);
    void Modbus(const LineFrame& frame, std::vector<TimedAnswer>& out) const;
    // Carries out a VISCA command at `timeNs`; returns how long its move takes (0: none).
    std::int64_t Carry(std::span<const std::uint8_t> b, std::int64_t timeNs);
    std::int64_t MoveTo(Axis axis, int position, std::int64_t timeNs);
    void Store(int preset, std::int64_t timeNs);
    std::int64_t Recall(int preset, std::int64_t timeNs);
    std::uint8_t From() const;
    Bytes SyntaxError() const;
    Bytes Error(std::uint8_t from, std::uint8_t code, bool command) const;
    Setting* FindSetting(std::span<const std::uint8_t> inquiry);
    const Setting* FindSetting(std::span<const std::uint8_t> inquiry) const;
    const RecordedCamera::Entry* Recorded(std::span<const std::uint8_t> frame, bool command) const;
    void TakeRecordedState();

    Motion& Of(Axis axis) { return m_axes[static_cast<std::size_t>(axis)]; }
    const Motion& Of(Axis axis) const { return m_axes[static_cast<std::size_t>(axis)]; }

    CameraModelOptions m_options;
    int m_address = 1;
    bool m_powerOn = true;
    bool m_autoFocus = true;
    int m_lastRecalled = 0;
    std::array<Motion, 4> m_axes;
    std::array<std::optional<Stored>, 256> m_presets;
    // The settings the model keeps by their inquiries' answers: white balance, exposure, ...
    std::vector<Setting> m_settings;
    // When each of the two command sockets is free again (its completion goes out).
    std::array<std::int64_t, 2> m_socketFreeNs{};
};

} // namespace decode
