// The line log's recording to a file, fed as the dialog's tap feeds it, on every system the
// dialog runs on: its writer thread, its file and its JSON against the log's own saves.

#include "files.h"
#include "hex_bytes.h"
#include "line_log.h"

#include "application_environment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

[[maybe_unused]] ::testing::Environment* const kApplication = AddTestApplication("app_log_tests", {.widgets = false});

using Verdict = CLineLog::Verdict;

// Runs the event loop until `done` holds (20 s at most).
bool RunUntil(const std::function<bool()>& done)
{
    for (QDeadlineTimer deadline(20000); !deadline.hasExpired();) {
        if (done())
            return true;
        QTest::qWait(10);
    }
    return done();
}

// The recording's writer gets each line in a few bytes (its kind, kept by both sides, and its
// times), so the file must hold exactly what saves of the same records hold, each record as
// it was when its verdict was known: frames of every protocol and verdict, records alike but
// for one thing (their bytes, their reply, their verdict, a late or an unsettled answer, how
// many bytes of a run were not kept), more kinds than either side keeps (each comes back after
// the others pushed it out), bytes taken after a frame that came after them, gaps cut by a
// clear, events whose texts need escaping, and questions still waiting when it stops.
TEST(LineLogRecording, HoldsWhatASaveHolds)
{
    const ScratchWorkingDir folder;
    CLineLog log;
    log.LineOpened(9600);
    const auto send = [&](const std::string& hex) { log.Sent(Hex(hex)); };
    const auto hear = [&](const std::string& hex) { log.Received(Hex(hex)); };
    log.AddEvent(CLineLog::Event::Connected, QStringLiteral("before the recording"));
    const QString path = QDir::current().filePath(QStringLiteral("recorded.jsonl"));
    ASSERT_TRUE(log.StartRecording(path));
    // What the file must hold: each save's records after those an earlier save had.
    std::string expected;
    std::size_t known = 1;  // the event from before the recording
    const auto save = [&] {
        ASSERT_TRUE(log.SaveJson(QStringLiteral("saved.jsonl")));
        const std::string text = ReadText("saved.jsonl");
        std::size_t at = 0;
        for (std::size_t line = 0; line < known; ++line)
            at = text.find('\n', at) + 1;
        expected += text.substr(at);
        known = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    };

    send("81 01 06 01 18 17 03 03 FF");  // pan/tilt stop: ACK and completion
    hear("90 41 FF 90");
    hear("51 FF 90 41 FF");  // and an ACK too many
    // The same inquiry twice, its answers as long as each other.
    send("81 09 04 47 FF");
    hear("90 50 01 02 03 04 FF");
    send("81 09 04 47 FF");
    hear("90 50 05 06 07 08 FF");
    send("81 01 04 07 02 FF");
    hear("90 60 02 FF");  // a syntax error
    hear("90 42 FF 90 52 FF 90 61 41 FF");  // answers that settle nothing
    hear("FF 01 00 08 00 20 29 FF 01 00 08 00 20 28");  // PELCO-D, the second with a wrong sum
    send("FF 01 00 08 00 20 29");
    send("A0 00 00 04 20 00 AF 2B");
    send("01 03 00 00 00 02 C4 0B");
    hear("01 03 04 00 01 00 02 2A 32");
    send("01 06 00 10 00 01 49 CF");
    hear("01 86 02 C3 A1");  // a Modbus exception
    hear("01 03 04 00 01 00 02 2A 33");  // a CRC that fails
    hear("00 11 22");
    std::string run;
    for (int i = 0; i < 300; ++i)
        run += "55 ";
    hear(run);  // a run of bytes no frame fits: its first bytes and how many more
    hear("90 41 FF");
    hear(run.substr(0, 3 * 200));  // a shorter one
    // More kinds than are kept, over and over, so that each comes back after it was pushed out.
    for (int round = 0; round < 3; ++round)
        for (const char socket : std::string("123456789ABC"))
            hear(std::string("90 4") + socket + " FF");
    // Bytes that come before a frame is sent, and are taken as a record after it: a time before
    // the record ahead of it.
    hear("90 41");
    send("81 01 04 00 02 FF");
    log.LineClosed();
    log.AddEvent(CLineLog::Event::SendFailed, QStringLiteral("写入失败：\"引号\" \\ 反斜杠\t制表"));
    // A question without an answer in its time, recorded so; its answers come late, then the
    // same question's in time.
    log.LineOpened(9600);
    send("81 01 04 07 03 FF");
    ASSERT_TRUE(RunUntil([&] { return log.At(log.Size() - 1).verdict == Verdict::NoAnswer; }));
    save();
    hear("90 41 FF 90 51 FF");
    send("81 01 04 07 03 FF");
    hear("90 41 FF 90 51 FF");
    save();
    log.Clear();
    known = 0;
    log.LineOpened(2400);
    hear("90 51 FF");  // no gap: the first record after a clear
    // Still waiting when the recording stops: alike but for their verdict, and for their bytes.
    send("81 01 04 00 02 FF");
    hear("90 41 FF");
    send("81 01 04 00 02 FF");
    send("81 01 04 00 03 FF");
    log.StopRecording();
    save();

    EXPECT_EQ(ReadText("recorded.jsonl"), expected);
    for (const char* field : {"\"verdict\":\"waiting\"", "\"verdict\":\"no answer\"", "\"late\":true",
                              "\"settles_nothing\":true", "\"gap_ms\":null", "\"gap_ms\":-", "\"skipped_bytes\":248",
                              "\"skipped_bytes\":136"})
        EXPECT_NE(expected.find(field), std::string::npos) << field;
}

} // namespace
