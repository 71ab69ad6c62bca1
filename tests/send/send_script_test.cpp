// brenlo-send's scripts (--script FILE, --script - for standard input) and output that cannot
// be written.

#include "send_fixture.h"
#include "send_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

using send_test::MonitorLine;
using send_test::Patient;
using send_test::RunSend;
using send_test::ScratchSettings;
using send_test::SendRun;

constexpr ProtocolSelection kVisca{true, false, false};

std::vector<std::string> Names(const std::vector<send::Step>& steps)
{
    std::vector<std::string> names;
    for (const send::Step& s : steps)
        names.push_back(s.name);
    return names;
}

TEST(SendScript, OneStepPerLineWithCommentsBlanksQuotesAndCrLf)
{
    std::istringstream in("\xEF\xBB\xBF# half a second to the left\r\n"
                          "\n"
                          "   \t\n"
                          "left\r\n"
                          "  wait\t500  \n"
                          "\t# stop again\n"
                          "stop\n"
                          "preset-call 2\n"
                          "hex \"81 01 06 04 FF\"\n"
                          "hex 81 01 04 07 00 FF");  // no end of line after the last
    std::string error;
    const auto steps = send::ReadScript(in, "check.steps", kVisca, error);
    ASSERT_TRUE(steps) << error;
    EXPECT_EQ(Names(*steps), (std::vector<std::string>{"left", "wait 500", "stop", "preset-call 2",
                                                       "hex \"81 01 06 04 FF\"", "hex \"81 01 04 07 00 FF\""}));
    EXPECT_EQ((*steps)[0].frames, (std::vector<HexCommandText>{"81 01 06 01 18 17 01 03 FF"}));
    EXPECT_EQ((*steps)[3].frames, (std::vector<HexCommandText>{"81 01 04 3F 02 02 FF"}));
}

TEST(SendScript, ErrorsNameTheScriptAndTheLine)
{
    const std::string tooLong = "wait " + std::string(send::kMaxScriptLine, '0') + "\n";
    const struct {
        std::string script;
        std::string error;
    } kBad[] = {
        {"left\n\n# c\nlef\n", "s:4: unknown step 'lef' (brenlo-send --list shows every step)"},
        {"left stop\n", "s:1: one step per line, this line holds 2"},
        {"preset-call\n", "s:1: preset-call needs a preset number 1 to 9"},
        {"stop\npreset-call 2 3\n", "s:2: unknown step '3'"},
        {"hex \"81 01 06 04 FF\n", "s:1: a quote is not closed"},
        {"hex 81 0G FF\n", "s:1: hex needs whole byte pairs such as \"81 01 06 04 FF\", not '81 0G FF'"},
        {"--json\n", "s:1: unknown step '--json'"},
        {"left\n" + tooLong + "stop\n", "s:2: the line is longer than 4096 bytes"},
        {"# nothing but a comment\n\n", "s: the script holds no step"},
        {"", "s: the script holds no step"},
    };
    for (const auto& c : kBad) {
        std::istringstream in(c.script);
        std::string error;
        EXPECT_FALSE(send::ReadScript(in, "s", kVisca, error)) << c.script;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }

    // A file that is no script ends at the bound, however long it goes on.
    std::string many;
    for (std::size_t i = 0; i <= send::kMaxScriptSteps; ++i)
        many += "stop\n";
    std::istringstream in(many);
    std::string error;
    EXPECT_FALSE(send::ReadScript(in, "s", kVisca, error));
    EXPECT_EQ(error, "s: more than 100000 steps");
}

// The program reads the steps from a file and from standard input, and the monitor receives
// their frames in order.
TEST(SendScript, FileAndStandardInputAreRunAsTheirSteps)
{
    ScratchDir dir;
    const std::string script = dir.file("check.steps");
    ASSERT_TRUE(WriteText(script, "# production-line check\nleft\nwait 50\nstop\n\npreset-call 2\n"));
    const std::vector<std::string> expected{"81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF", "81 01 04 3F 02 02 FF"};
    for (const bool fromInput : {false, true}) {
        MonitorLine monitor({"--answer", "--answer-delay", "0"});
        ScratchSettings settings("PELCO-D");
        const std::vector<std::string> args = Patient({"--device", monitor.Path(), "--settings", settings.Path(),
                                                       "--protocol", "VISCA", "--json", "--script", fromInput ? "-" : script});
        SendRun run;
        if (fromInput) {
            // The shell gives brenlo-send the script as its standard input.
            std::string command = "exec \"$0\"";
            for (std::size_t i = 0; i < args.size(); ++i)
                command += " \"${" + std::to_string(i + 1) + "}\"";
            command += " < " + script;
            std::vector<std::string> shellArgs{"-c", command, BRENLO_SEND_PATH};
            shellArgs.insert(shellArgs.end(), args.begin(), args.end());
            ChildProcess shell("/bin/sh", shellArgs);
            run.status = shell.WaitExit();
            while (auto line = shell.ReadLine(std::chrono::milliseconds(1000)))
                run.lines.push_back(*line);
            run.error = shell.RemainingError();
        } else {
            run = RunSend(args);
        }
        EXPECT_EQ(run.status, 0) << run.error << (fromInput ? "standard input" : "file");
        ASSERT_EQ(run.lines.size(), 4u);
        EXPECT_EQ(run.Json()[3]["step"].toString(), "preset-call 2");
        EXPECT_EQ(monitor.ToEnd().received, expected) << (fromInput ? "standard input" : "file");
    }
}

TEST(SendScript, ABadScriptIsStatusTwoAndNothingIsSent)
{
    ScratchDir dir;
    const std::string script = dir.file("bad.steps");
    ASSERT_TRUE(WriteText(script, "left\nwait 500\nstop now\n"));
    send_test::DeviceLine line;
    const SendRun run = RunSend({"--device", line.SlavePath(), "--protocol", "VISCA", "--script", script});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.error.find("brenlo-send: " + script + ":3: unknown step 'now'"), std::string::npos) << run.error;
    const SendRun missing = RunSend({"--device", line.SlavePath(), "--protocol", "VISCA", "--script", dir.file("none")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.error.find("cannot read the script " + dir.file("none") + ": No such file or directory"),
              std::string::npos) << missing.error;
    const SendRun folder = RunSend({"--device", line.SlavePath(), "--protocol", "VISCA", "--script", dir.path().string()});
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.error.find("cannot read the script " + dir.path().string() + ": Is a directory"), std::string::npos)
        << folder.error;
    // A line quoted in the error reaches the terminal with its control bytes written out.
    ASSERT_TRUE(WriteText(script, "left\nst\rop\x1B[2J\n"));
    const SendRun control = RunSend({"--device", line.SlavePath(), "--protocol", "VISCA", "--script", script});
    EXPECT_EQ(control.status, 2);
    EXPECT_NE(control.error.find(":2: unknown step 'st\\x0Dop\\x1B[2J'"), std::string::npos) << control.error;
    EXPECT_EQ(control.error.find_first_of("\r\x1B"), std::string::npos) << control.error;
    EXPECT_TRUE(line.Read(SIZE_MAX, std::chrono::milliseconds(100)).empty());
}

// ---------------------------------------------------------------------------------------------
// Output that cannot be written: status 5, and no step after the one whose line was lost.

TEST(SendOutput, AFullDiskIsStatusFiveAndEndsTheSteps)
{
    for (const char* option : {"--list", "--help", "--version"}) {
        ChildProcess send(BRENLO_SEND_PATH, {option}, "/dev/full");
        EXPECT_EQ(send.WaitExit(), 5) << option;
        EXPECT_NE(send.RemainingError().find("brenlo-send: cannot write the output: No space left on device"),
                  std::string::npos) << option;
    }

    MonitorLine monitor({"--answer", "--answer-delay", "0"});
    ScratchSettings settings("VISCA");
    ChildProcess send(BRENLO_SEND_PATH,
                      Patient({"--device", monitor.Path(), "--settings", settings.Path(), "origin", "left", "stop"}),
                      "/dev/full");
    EXPECT_EQ(send.WaitExit(), 5);
    EXPECT_EQ(monitor.ToEnd().received, (std::vector<std::string>{"81 01 06 04 FF"}));
}

// A file-size limit on the output file fails the write there (the signal the system sends for
// it would otherwise end the program mid-line, with nothing said): status 5, with the reason,
// and the file holds what fitted.
TEST(SendOutput, AFileSizeLimitIsStatusFive)
{
    ScratchDir dir;
    const std::string output = dir.file("report.txt");
    send_test::DeviceLine line;
    std::vector<std::string> args{"--fsize=300", BRENLO_SEND_PATH, "--device", line.SlavePath(), "--protocol", "PELCO-D"};
    for (int i = 0; i < 10; ++i)
        args.insert(args.end(), {"left", "stop"});
    ChildProcess send("/usr/bin/prlimit", args, output);
    EXPECT_EQ(send.WaitExit(), 5);
    EXPECT_NE(send.RemainingError().find("brenlo-send: the output cannot be written: File too large"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(output), 300u);
}

} // namespace
