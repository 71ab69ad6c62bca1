// brenlo-monitor --answer --camera-report FILE: the camera answers as the reported one did. The
// reports are written here by hand from the public format's description, once as a report of
// the plugin's users (compact lower-case hex) and once as one of Brenlo's.

#include "camera_line.h"
#include "child_process.h"
#include "files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* kPublic = R"({
  "report": "obs-ptz camera report", "format": 1, "plugin_version": "0.99.0", "os": "Linux",
  "type": "visca-over-tcp", "protocol": "visca",
  "camera": {"vendor_id": "0001", "model_id": "0519", "rom_version": "0110"},
  "command_set": "generic",
  "inquiries": [
    {"inquiry": "81090002ff", "reply": "905000010519011002ff"},
    {"inquiry": "81090435ff", "reply": "905005ff"},
    {"inquiry": "81090447ff", "reply": "905001000000ff"},
    {"inquiry": "81097e7e00ff", "reply": "9050000102030405060708090a0b0cff"},
    {"inquiry": "8109045bff", "error": "syntax error"},
    {"inquiry": "8109044fff", "error": "not executable"},
    {"inquiry": "81090442ff", "error": "no reply"}
  ],
  "commands": [
    {"key": "picture_effect", "command": "8101046300ff", "result": "not executable"},
    {"key": "backlight", "command": "8101043303ff", "result": "ack"}
  ],
  "buffer_full": 0
})";

const char* kBrenlo = R"({
  "report": "brenlo camera report", "format": 1, "program": "brenlo-send 1.0", "os": "Linux",
  "type": "serial", "protocol": "visca",
  "camera": {"vendor_id": "0001", "model_id": "0519", "rom_version": "0110"},
  "inquiries": [
    {"inquiry": "81 09 00 02 FF", "reply": "90 50 00 01 05 19 01 10 02 FF"},
    {"inquiry": "81 09 04 35 FF", "reply": "90 50 05 FF"},
    {"inquiry": "81 09 04 47 FF", "reply": "90 50 01 00 00 00 FF"},
    {"inquiry": "81 09 7E 7E 00 FF", "reply": "90 50 00 01 02 03 04 05 06 07 08 09 0A 0B 0C FF"},
    {"inquiry": "81 09 04 5B FF", "error": "syntax error"},
    {"inquiry": "81 09 04 4F FF", "error": "not executable"},
    {"inquiry": "81 09 04 42 FF", "error": "no reply"}
  ],
  "commands": [
    {"key": "picture_effect", "command": "81 01 04 63 00 FF", "result": "not executable"},
    {"key": "backlight", "command": "81 01 04 33 03 FF", "result": "ack"}
  ]
})";

struct Exchange {
    const char* frame;
    std::vector<std::string> answers;  // all that comes back, to the completion
};

// What the reported camera answered, as the report says, and what the camera model adds.
const Exchange kExchanges[] = {
    {"81 09 00 02 FF", {"90 50 00 01 05 19 01 10 02 FF"}},                   // its version
    {"81 09 7E 7E 00 FF", {"90 50 00 01 02 03 04 05 06 07 08 09 0A 0B 0C FF"}},  // as it came
    {"81 09 04 5B FF", {"90 60 02 FF"}},                                     // refused
    {"81 09 04 4F FF", {"90 60 41 FF"}},
    {"81 09 04 42 FF", {}},                                                  // no reply
    {"81 09 04 35 FF", {"90 50 05 FF"}},                                     // its white balance,
    {"81 01 04 35 01 FF", {"90 41 FF", "90 51 FF"}},                         // set as the model does
    {"81 09 04 35 FF", {"90 50 01 FF"}},                                     // and read back
    {"81 09 04 47 FF", {"90 50 01 00 00 00 FF"}},                            // its zoom, moved
    {"81 01 04 47 02 00 00 00 FF", {"90 41 FF", "90 51 FF"}},
    {"81 09 04 47 FF", {"90 50 02 00 00 00 FF"}},
    {"81 01 04 63 02 FF", {"90 61 41 FF"}},                                  // refused, any value
    {"81 01 04 33 03 FF", {"90 41 FF"}},                                     // never completed
    {"81 09 04 00 FF", {"90 50 02 FF"}},                                     // not reported: the model
    {"81 01 06 04 FF", {"90 41 FF", "90 51 FF"}},
};

TEST(CameraReplay, AnswersWhatTheReportHolds)
{
    ScratchDir dir;
    for (const auto& [name, text] : {std::pair{"public", kPublic}, {"brenlo", kBrenlo}}) {
        const std::string path = dir.file(std::string(name) + ".json");
        ASSERT_TRUE(WriteText(path, text));
        for (const char* kind : {"pty", "visca-ip"}) {
            SCOPED_TRACE(std::string(name) + " report on " + kind);
            CameraLine camera(kind, {"--answer-delay", "0", "--camera-report", path});
            ASSERT_TRUE(camera.Ready());
            for (const Exchange& e : kExchanges) {
                ASSERT_TRUE(camera.Send(Hex(e.frame)));
                std::vector<std::string> got;
                while (const auto a = camera.Next(std::chrono::milliseconds(e.answers.size() > got.size() ? 2000 : 200)))
                    got.push_back(BytesToHexText(*a));
                EXPECT_EQ(got, e.answers) << e.frame;
            }
        }
    }
}

// A report that cannot be read: status 2, the file and what is wrong with it named, nothing
// listened on or answered.
TEST(CameraReplay, DamagedReportFilesAreRefused)
{
    ScratchDir dir;
    const struct {
        const char* name;
        const char* text;  // nullptr: no such file
        const char* says;
    } kCases[] = {
        {"cut.json", R"({"report": "brenlo camera report", "format": 1, "inquiries": [)", "is no JSON: "},
        {"other.json", R"({"report": "camera", "format": 1})", "is no camera report: its \"report\" is 'camera'"},
        {"format.json", R"({"report": "obs-ptz camera report", "format": 7})", "is of format 7: Brenlo reads format 1"},
        {"hex.json", R"({"report": "obs-ptz camera report", "format": 1, "commands": [{"command": "8101G4", "result": "ack"}]})",
         "is damaged: commands[0]: \"command\" '8101G4' is no hex"},
        {"missing.json", nullptr, ": No such file or directory"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        if (c.text) {
            ASSERT_TRUE(WriteText(path, c.text));
        }
        ChildProcess m(BRENLO_MONITOR_PATH, {"--listen", "visca-ip:0", "--camera-report", path});
        EXPECT_EQ(m.WaitExit(), 2);
        const std::string err = m.RemainingError();
        EXPECT_NE(err.find("brenlo-monitor: "), std::string::npos) << err;
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_FALSE(m.ReadLine(std::chrono::milliseconds(100))) << "it listened";
    }
}

} // namespace
