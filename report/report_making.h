#pragma once
// The pieces of making a camera report and of answering as a reported camera: the entries of
// a report from what a camera answered, the commands to try once its inquiries are answered,
// and a report read as the camera model's recorded camera.

#include "camera_model.h"
#include "camera_report.h"

#include <optional>
#include <span>
#include <vector>

struct SettingCommand;

namespace report {

// The entry of `inquiry` from its final answer: an inquiry answer (y0 50 .. FF) is the reply,
// an error (y0 6z ee FF) its word, nothing "no reply". The camera ID inquiry's reply has the
// ID as zeros and is marked masked, as in the public format.
InquiryResult InquiryResultOf(std::span<const std::uint8_t> inquiry, std::optional<CommandFrame> answer);

// The entry of a command from the answers it got, in order: an error's word, "completed" after
// a completion, "ack" after an ACK alone, "no reply" after nothing.
CommandResult CommandResultOf(const std::string& key, std::span<const std::uint8_t> command,
                              const std::vector<CommandFrame>& answers);

// The whole inquiry answer a report's VISCA reply stands for: as it is when it is one
// (y0 50 .. FF), else the answer's data, given as reports may give it, as camera 1's answer.
// A PELCO-D reply is its whole answer.
CommandFrame WholeAnswer(const CommandFrame& reply, bool visca);

// What the camera is by its answer to the version inquiry, y0 50 GG GG HH HH JJ JJ KK FF:
// vendor, model and ROM version as whole bytes, high first; nothing from another answer.
std::optional<Camera> CameraOfVersionReply(std::span<const std::uint8_t> reply);

// A command to try: the commands of one row of SettingCommands, sent one after the other (a
// setting sent back is one, a move undone at once two).
struct CommandToTry {
    const SettingCommand* row;
    std::vector<HexCommandText> texts;
};

// The commands that leave the camera as it was, given the answers of `inquiries`: each setting
// whose inquiry was answered with as many data bytes as its command takes, sent back as it was
// read; and, with `moves`, the moves undone at once. The rows marked as moving otherwise left
// out.
std::vector<CommandToTry> CommandsToTry(const std::vector<InquiryResult>& inquiries, bool moves);

// The report as the camera model answers it: each inquiry's reply, error or no reply; each
// command completed, acknowledged only, refused or unanswered. An error word Brenlo does not
// know refuses an inquiry as a syntax error (the camera does not have it) and a command as not
// executable. A reply that is no whole answer (no y0 50 in front, no FF at the end) is taken as
// the answer's data. A report without the version inquiry whose camera has its three IDs
// answers that inquiry from them.
decode::RecordedCamera RecordedCameraOf(const CameraReport& report);

} // namespace report
