// Camera reports on real files: written and read back, a report of the public format typed out
// from its description, damaged files, and what the camera model takes from a report.

#include "camera_report.h"
#include "files.h"
#include "hex_bytes.h"
#include "report_making.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using report::CameraReport;

TEST(CameraReport, WrittenAndReadBack)
{
    ScratchDir dir;
    CameraReport r;
    r.program = "brenlo-send 1.0";
    r.os = "Linux";
    r.type = "visca-ip";
    r.camera = {0x0001, 0x0513, 0x0120, "", ""};
    r.inquiries = {{Hex("81 09 00 02 FF"), Hex("90 50 00 01 05 13 01 20 02 FF"), "", false},
                   {Hex("81 09 04 22 FF"), Hex("90 50 00 00 00 00 FF"), "", true},
                   {Hex("81 09 7E 7E 00 FF"), std::nullopt, "syntax error", false},
                   {Hex("81 09 04 5B FF"), std::nullopt, "no reply", false}};
    r.commands = {{"white_balance", Hex("81 01 04 35 00 FF"), "completed"},
                  {"backlight", Hex("81 01 04 33 03 FF"), "ack"},
                  {"gamma", Hex("81 01 04 5B 00 FF"), "not executable"}};
    for (const char* marker : {report::kBrenloMarker, report::kPublicMarker}) {
        SCOPED_TRACE(marker);
        r.marker = marker;
        std::string error;
        ASSERT_TRUE(report::WriteCameraReport(r, dir.file("r.json"), error)) << error;
        const auto back = report::ReadCameraReport(dir.file("r.json"), error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, r);
    }
    // Brenlo's own hex command text, and the IDs in four digits.
    const std::string text = ReadText(dir.file("r.json"));
    EXPECT_NE(text.find("\"inquiry\": \"81 09 00 02 FF\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"model_id\": \"0513\""), std::string::npos) << text;
}

// Typed out from the public description of format 1: compact lower-case hex, the plugin's own
// fields, and fields Brenlo reads past.
TEST(CameraReport, APublicReportReads)
{
    const char* kText = R"({
  "report": "obs-ptz camera report", "format": 1,
  "plugin_version": "0.99.0", "os": "Windows", "type": "visca-over-tcp", "protocol": "visca",
  "camera": {"vendor_id": "0001", "model_id": "0x0519", "rom_version": "0110",
             "vendor_name": "Maker", "model_name": "Model X"},
  "command_set": "generic",
  "inquiries": [
    {"inquiry": "81090002ff", "reply": "905000010519011002ff"},
    {"inquiry": "81090422ff", "reply": "9050000000000ff", "masked": true},
    {"inquiry": "81097e7e00ff", "error": "syntax error"},
    {"inquiry": "81090435FF", "reply": "905003ff"}
  ],
  "commands": [
    {"key": "wb_mode", "command": "8101043503ff", "result": "completed"},
    {"key": "focus_af_enabled", "command": "8101043802ff", "result": "ack"},
    {"key": "ae_mode", "command": "8101043900ff", "result": "not executable"}
  ],
  "buffer_full": 0,
  "draft_command_set": {"id": "x", "extends": "generic"}
})";
    std::string error;
    auto r = report::ParseCameraReport(kText, error);
    ASSERT_FALSE(r) << "the masked reply has an odd number of digits";
    EXPECT_EQ(error, "inquiries[1]: \"reply\" '9050000000000ff' is no hex");
    std::string fixed = kText;
    fixed.replace(fixed.find("9050000000000ff"), 15, "90500000000000ff");
    r = report::ParseCameraReport(fixed, error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->marker, report::kPublicMarker);
    EXPECT_EQ(r->program, "0.99.0");
    EXPECT_EQ(r->type, "visca-over-tcp");
    EXPECT_EQ(r->camera, (report::Camera{0x0001, 0x0519, 0x0110, "Maker", "Model X"}));
    ASSERT_EQ(r->inquiries.size(), 4u);
    EXPECT_EQ(r->inquiries[0].reply, Hex("90 50 00 01 05 19 01 10 02 FF"));
    EXPECT_TRUE(r->inquiries[1].masked);
    EXPECT_EQ(r->inquiries[2].inquiry, Hex("81 09 7E 7E 00 FF"));
    EXPECT_EQ(r->inquiries[2].error, "syntax error");
    ASSERT_EQ(r->commands.size(), 3u);
    EXPECT_EQ(r->commands[1].key, "focus_af_enabled");
    EXPECT_EQ(r->commands[2].result, "not executable");
}

TEST(CameraReport, DamagedFilesSayWhatIsWrong)
{
    const char* kHead = R"("report": "brenlo camera report", "format": 1)";
    const struct {
        const char* name;
        std::string text;
        const char* message;  // after "the camera report FILE is "
    } kCases[] = {
        {"Empty", "", "no JSON: "},
        {"CutShort", std::string("{") + kHead + R"(, "inquiries": [{"inquiry": "81 09)", "no JSON: unterminated string at line 1, column "},
        {"AList", "[1, 2]", "no camera report: not a JSON object"},
        {"NoMarker", R"({"format": 1})", "no camera report: it has no \"report\" field"},
        {"OtherMarker", R"({"report": "camera", "format": 1})",
         "no camera report: its \"report\" is 'camera', not 'obs-ptz camera report' or 'brenlo camera report'"},
        {"OtherFormat", R"({"report": "obs-ptz camera report", "format": 2})",
         "of format 2: Brenlo reads format 1"},
        {"NoFormat", R"({"report": "obs-ptz camera report"})", "no camera report: it has no \"format\" field"},
        {"OtherProtocol", std::string("{") + kHead + R"(, "protocol": "pelco-p"})",
         "of protocol 'pelco-p': Brenlo reads visca and pelco-d"},
        {"InquiriesNoList", std::string("{") + kHead + R"(, "inquiries": {}})", "damaged: \"inquiries\" is no list"},
        {"InquiryNotHex", std::string("{") + kHead + R"(, "inquiries": [{"inquiry": "81 09 zz FF", "error": "x"}]})",
         "damaged: inquiries[0]: \"inquiry\" '81 09 zz FF' is no hex"},
        {"InquiryANumber", std::string("{") + kHead + R"(, "inquiries": [{"inquiry": 8109, "error": "x"}]})",
         "damaged: inquiries[0]: \"inquiry\" 8109 is no hex"},
        {"NeitherReplyNorError", std::string("{") + kHead + R"(, "inquiries": [{"inquiry": "81 09 04 00 FF"}]})",
         "damaged: inquiries[0]: neither a \"reply\" nor an \"error\""},
        {"BothReplyAndError", std::string("{") + kHead + R"(, "inquiries": [{"inquiry": "81 09 04 00 FF", "reply": "90 50 02 FF", "error": "x"}]})",
         "damaged: inquiries[0]: both a \"reply\" and an \"error\""},
        {"CommandWithoutResult", std::string("{") + kHead + R"(, "commands": [{"key": "power", "command": "81 01 04 00 02 FF"}]})",
         "damaged: commands[0]: no \"result\""},
        {"CommandWithoutBytes", std::string("{") + kHead + R"(, "commands": [{"key": "power", "result": "completed"}]})",
         "damaged: commands[0]: no \"command\""},
        {"BadVendor", std::string("{") + kHead + R"(, "camera": {"vendor_id": "acme"}})",
         "damaged: camera: \"vendor_id\" 'acme' is no hex number of 4 digits"},
        {"Binary", std::string("\x00\xFF\xFE{", 4), "no JSON: "},
    };
    ScratchDir dir;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".json");
        ASSERT_TRUE(WriteText(path, c.text));
        std::string error;
        EXPECT_FALSE(report::ReadCameraReport(path, error));
        EXPECT_EQ(error.rfind("the camera report " + path + " is " + c.message, 0), 0u) << error;
    }
    std::string error;
    EXPECT_FALSE(report::ReadCameraReport(dir.file("none.json"), error));
    // The system's own words for the reason.
    EXPECT_EQ(error.rfind("cannot read the camera report " + dir.file("none.json") + ": ", 0), 0u) << error;
    EXPECT_GT(error.size(), ("cannot read the camera report " + dir.file("none.json") + ": ").size()) << error;
    EXPECT_FALSE(report::ReadCameraReport(dir.path().string(), error));
    EXPECT_EQ(error, "cannot read the camera report " + dir.path().string() + ": it is a folder");
}

// What the camera model takes from a report: each entry's outcome, error words read as codes,
// a reply of data only made whole, the version answered from the camera's IDs.
TEST(CameraReport, ReadAsTheRecordedCamera)
{
    using O = decode::RecordedCamera::Outcome;
    CameraReport r;
    r.marker = report::kPublicMarker;
    r.camera = {0x0001, 0x0519, 0x0110, "", ""};
    r.inquiries = {{Hex("81 09 04 35 FF"), Hex("03"), "", false},
                   {Hex("81 09 04 00 FF"), Hex("90 50 02 FF"), "", false},
                   {Hex("81 09 04 5B FF"), std::nullopt, "Syntax Error", false},
                   {Hex("81 09 04 5E FF"), std::nullopt, "error 7A", false},
                   {Hex("81 09 04 63 FF"), std::nullopt, "not there", false},
                   {Hex("81 09 04 42 FF"), std::nullopt, "no reply", false}};
    r.commands = {{"a", Hex("81 01 04 35 03 FF"), "completed"},
                  {"b", Hex("81 01 04 00 02 FF"), "ack"},
                  {"c", Hex("81 01 04 5B 00 FF"), "command not executable"},
                  {"d", Hex("81 01 04 5E 02 FF"), "buffer full"},
                  {"e", Hex("81 01 04 63 00 FF"), "no reply"},
                  {"f", Hex("81 01 04 42 00 FF"), "refused"}};
    const decode::RecordedCamera c = report::RecordedCameraOf(r);
    ASSERT_EQ(c.inquiries.size(), 7u);
    EXPECT_EQ(c.inquiries[0].reply, Hex("90 50 03 FF"));
    EXPECT_EQ(c.inquiries[1].reply, Hex("90 50 02 FF"));
    const std::pair<O, std::uint8_t> kInquiryOutcomes[] = {
        {O::Reply, 0}, {O::Reply, 0}, {O::Error, 0x02}, {O::Error, 0x7A}, {O::Error, 0x02}, {O::NoReply, 0}, {O::Reply, 0}};
    for (std::size_t i = 0; i < c.inquiries.size(); ++i) {
        EXPECT_EQ(c.inquiries[i].outcome, kInquiryOutcomes[i].first) << i;
        EXPECT_EQ(c.inquiries[i].code, kInquiryOutcomes[i].second) << i;
    }
    EXPECT_EQ(c.inquiries[6].frame, Hex("81 09 00 02 FF"));
    EXPECT_EQ(c.inquiries[6].reply, Hex("90 50 00 01 05 19 01 10 02 FF"));
    const std::pair<O, std::uint8_t> kCommandOutcomes[] = {{O::Completed, 0}, {O::AckOnly, 0}, {O::Error, 0x41},
                                                           {O::Error, 0x03}, {O::NoReply, 0},  {O::Error, 0x41}};
    ASSERT_EQ(c.commands.size(), 6u);
    for (std::size_t i = 0; i < c.commands.size(); ++i) {
        EXPECT_EQ(c.commands[i].outcome, kCommandOutcomes[i].first) << i;
        EXPECT_EQ(c.commands[i].code, kCommandOutcomes[i].second) << i;
        EXPECT_EQ(c.commands[i].key, r.commands[i].key);
    }
}

// The entries of a report from what a camera answered, and the commands tried after them.
TEST(CameraReport, EntriesFromTheAnswers)
{
    EXPECT_EQ(report::InquiryResultOf(Hex("81 09 04 00 FF"), Hex("90 50 02 FF")).reply, Hex("90 50 02 FF"));
    EXPECT_EQ(report::InquiryResultOf(Hex("81 09 04 00 FF"), Hex("90 60 02 FF")).error, "syntax error");
    EXPECT_EQ(report::InquiryResultOf(Hex("81 09 04 00 FF"), std::nullopt).error, "no reply");
    const report::InquiryResult id = report::InquiryResultOf(Hex("81 09 04 22 FF"), Hex("90 50 01 02 03 04 FF"));
    EXPECT_EQ(id.reply, Hex("90 50 00 00 00 00 FF"));
    EXPECT_TRUE(id.masked);
    const struct {
        const char* answers;
        const char* result;
    } kCommands[] = {{"90 41 FF|90 51 FF", "completed"}, {"90 41 FF", "ack"}, {"90 61 41 FF", "not executable"},
                     {"90 41 FF|90 61 04 FF", "cancelled"}, {"", "no reply"}};
    for (const auto& c : kCommands) {
        std::vector<CommandFrame> answers;
        for (std::string rest = c.answers; !rest.empty();) {
            const auto bar = rest.find('|');
            answers.push_back(Hex(rest.substr(0, bar)));
            rest = bar == std::string::npos ? "" : rest.substr(bar + 1);
        }
        EXPECT_EQ(report::CommandResultOf("power", Hex("81 01 04 00 02 FF"), answers).result, c.result) << c.answers;
    }
    EXPECT_EQ(report::CameraOfVersionReply(Hex("90 50 00 01 05 13 01 20 02 FF")), (report::Camera{0x0001, 0x0513, 0x0120, "", ""}));
    EXPECT_FALSE(report::CameraOfVersionReply(Hex("90 50 02 FF")));

    const std::vector<report::InquiryResult> inquiries = {
        {Hex("81 09 04 35 FF"), Hex("90 50 03 FF"), "", false},
        {Hex("81 09 04 43 FF"), Hex("90 50 00 00 08 0C FF"), "", false},
        {Hex("81 09 04 39 FF"), Hex("90 50 00 00 FF"), "", false},  // not as long as its command takes
        {Hex("81 09 04 33 FF"), std::nullopt, "syntax error", false},
        {Hex("81 09 04 47 FF"), Hex("90 50 01 02 03 04 FF"), "", false}};
    std::vector<std::string> still, moving;
    for (const auto& c : report::CommandsToTry(inquiries, false))
        for (const auto& t : c.texts)
            still.push_back(t);
    EXPECT_EQ(still, (std::vector<std::string>{"81 01 04 35 03 FF", "81 01 04 43 00 00 08 0C FF"}));
    for (const auto& c : report::CommandsToTry(inquiries, true))
        for (const auto& t : c.texts)
            moving.push_back(t);
    EXPECT_EQ(moving.size(), 2u + 1u + 8u * 2u) << "the zoom position and the moves undone at once";
    EXPECT_EQ(moving.at(0), "81 01 04 47 01 02 03 04 FF");
}

} // namespace
