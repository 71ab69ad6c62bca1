#pragma once
// Camera reports: what a camera answered to every inquiry Brenlo knows and to commands that
// leave it as it was, in the JSON layout of the public camera-report format of the PTZ
// plugins' world (format 1): "report" (which program's report it is), "format" (1),
// "protocol", "type" (the kind of line), "camera" ("vendor_id", "model_id", "rom_version" in
// hex), "inquiries" (each "inquiry" with its "reply" or its "error") and "commands" (each
// "key", the "command" sent and its "result": "completed", "ack" for one never completed, or
// the error). Reports the plugin's users made and Brenlo's own read the same way; Brenlo's are
// marked "report": "brenlo camera report".
//
// Hex fields are read with or without blanks and in either case ("81090002ff",
// "81 09 00 02 FF"); Brenlo writes its own hex command text, "81 09 00 02 FF". Brenlo writes
// "program" where the plugin writes "plugin_version" (either is read), and reads past what it
// does not use: "command_set", "buffer_full", "draft_command_set" and any other field.

#include "hex_command.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace report {

inline constexpr const char* kPublicMarker = "obs-ptz camera report";
inline constexpr const char* kBrenloMarker = "brenlo camera report";
inline constexpr int kFormat = 1;

// What the camera says it is: its answer to the version inquiry.
struct Camera {
    std::optional<std::uint16_t> vendorId, modelId, romVersion;
    std::string vendorName, modelName;  // names a report may give; Brenlo knows none

    friend bool operator==(const Camera&, const Camera&) = default;
};

struct InquiryResult {
    CommandFrame inquiry;
    std::optional<CommandFrame> reply;  // the camera's whole answer, y0 50 .. FF
    std::string error;                  // when there is no reply: "syntax error", "no reply", ...
    bool masked = false;                // the reply's camera ID was replaced with zeros

    friend bool operator==(const InquiryResult&, const InquiryResult&) = default;
};

struct CommandResult {
    std::string key;
    CommandFrame command;
    std::string result;  // "completed", "ack", or the error: "not executable", "no reply", ...

    friend bool operator==(const CommandResult&, const CommandResult&) = default;
};

struct CameraReport {
    std::string marker = kBrenloMarker;
    int format = kFormat;
    std::string program;   // Brenlo's: "brenlo-send 1.0"; the plugin's "plugin_version"
    std::string os;        // "Linux", "Windows"
    std::string type;      // the line: "serial", "tcp", "rfc2217", "udp", "visca-ip"
    std::string protocol = "visca";  // "visca" or "pelco-d"
    Camera camera;
    std::vector<InquiryResult> inquiries;
    std::vector<CommandResult> commands;

    friend bool operator==(const CameraReport&, const CameraReport&) = default;
};

// The report in `json`; nothing, with `error` saying what is wrong and where ("inquiries[3]:
// \"reply\" 'zz' is no hex").
std::optional<CameraReport> ParseCameraReport(std::string_view json, std::string& error);

// The report in the file at `path`; nothing, with `error` naming the file and what is wrong
// with it: "the camera report r.json is no JSON: unterminated string at line 3, column 9".
std::optional<CameraReport> ReadCameraReport(const std::string& path, std::string& error);

// The report as JSON text, indented, with Brenlo's field names.
std::string CameraReportJson(const CameraReport& report);

// Writes the report to `path`, replacing it whole or not at all; false with `error` naming
// the file and why.
bool WriteCameraReport(const CameraReport& report, const std::string& path, std::string& error);

// The words of a report for a VISCA error code: "message length error", "syntax error",
// "buffer full", "cancelled", "no socket", "not executable", and "error 7A" for the others.
std::string ErrorWord(std::uint8_t code);
// The code of such a word, without regard to case ("command not executable" and "error 41"
// too); nothing for "no reply" and for a word it does not know.
std::optional<std::uint8_t> ErrorCode(std::string_view word);

inline constexpr const char* kNoReply = "no reply";
inline constexpr const char* kCompleted = "completed";
inline constexpr const char* kAckOnly = "ack";

} // namespace report
