// A camera report made of the camera model (brenlo-monitor --answer on a pseudo-terminal):
// every inquiry of the table asked, every command that leaves the camera as it was tried, the
// report written and read back. BRENLO_KEEP_MODEL_REPORT=FILE keeps a copy of it.

#include "camera_report.h"
#include "child_process.h"
#include "files.h"
#include "inquiry_tables.h"
#include "pty_line.h"
#include "report_making.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string_view>

namespace {

// One VISCA message from the camera (to its FF), or nothing when none begins within `quiet`.
std::optional<CommandFrame> NextMessage(PtyLine& camera, std::chrono::milliseconds quiet)
{
    CommandFrame message;
    while (message.empty() || message.back() != 0xFF) {
        const Bytes b = camera.Read(1, message.empty() ? quiet : std::chrono::milliseconds(2000));
        if (b.empty())
            return std::nullopt;
        message.push_back(b[0]);
    }
    return message;
}

TEST(ModelReport, MadeOfTheModelAndReadBack)
{
    PtyLine camera({.raw = true});
    ASSERT_TRUE(camera.IsOpen());
    ChildProcess monitor(BRENLO_MONITOR_PATH, {"--device", camera.SlavePath(), "--answer", "--answer-delay", "0"});
    ASSERT_TRUE(monitor.ReadErrorLine());  // "reading ... at 9600 8N1": the device is open

    report::CameraReport made;
    made.program = "brenlo-send 1.0";
    made.os = "Linux";
    made.type = "serial";
    CommandFrame bytes;
    for (const InquiryRow& row : ViscaInquiries()) {
        HexTextToBytes(row.text, bytes);
        ASSERT_TRUE(camera.Write(bytes));
        made.inquiries.push_back(report::InquiryResultOf(bytes, NextMessage(camera, std::chrono::milliseconds(500))));
    }
    if (const auto id = report::CameraOfVersionReply(made.inquiries.front().reply.value_or(CommandFrame{})))
        made.camera = *id;
    for (const report::CommandToTry& c : report::CommandsToTry(made.inquiries, true)) {
        // The first command's answers are its result; a move's stop is sent and answered after it.
        std::vector<CommandFrame> answers;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            HexTextToBytes(c.texts[i], bytes);
            ASSERT_TRUE(camera.Write(bytes));
            for (int n = 0; n < 2; ++n)
                if (auto m = NextMessage(camera, std::chrono::milliseconds(500)); m && i == 0)
                    answers.push_back(*m);
        }
        HexTextToBytes(c.texts.front(), bytes);
        made.commands.push_back(report::CommandResultOf(c.row->key, bytes, answers));
    }

    ScratchDir dir;
    std::string error;
    ASSERT_TRUE(report::WriteCameraReport(made, dir.file("model.json"), error)) << error;
    if (const char* keep = std::getenv("BRENLO_KEEP_MODEL_REPORT")) {
        EXPECT_TRUE(WriteText(keep, ReadText(dir.file("model.json"))));
    }
    const auto back = report::ReadCameraReport(dir.file("model.json"), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, made);

    // What the model is (brenlo-monitor(1)): vendor 0000, model 0001, ROM 0100; no block
    // inquiries; every command carried out.
    EXPECT_EQ(back->camera, (report::Camera{0x0000, 0x0001, 0x0100, "", ""}));
    EXPECT_EQ(back->inquiries.size(), ViscaInquiries().size());
    for (const report::InquiryResult& i : back->inquiries) {
        const InquiryRow* row = FindViscaInquiry(i.inquiry);
        ASSERT_NE(row, nullptr);
        const bool block = std::string_view(row->key).ends_with("_block");
        EXPECT_EQ(i.reply.has_value(), !block) << row->key << ": " << i.error;
        if (block) {
            EXPECT_EQ(i.error, "syntax error") << row->key;
        }
    }
    EXPECT_EQ(back->commands.size(), report::CommandsToTry(back->inquiries, true).size());
    for (const report::CommandResult& c : back->commands)
        EXPECT_EQ(c.result, "completed") << c.key;
    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.WaitExit(), 0);
}

} // namespace
