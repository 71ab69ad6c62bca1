// brenlo-send as a program: against brenlo-monitor --virtual --answer, against a
// pseudo-terminal the test answers on itself, and with bad arguments or lines.

#include "loopback.h"
#include "send_fixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using send_test::DeviceLine;
using send_test::MonitorLine;
using send_test::Patient;
using send_test::RunSend;
using send_test::ScratchSettings;
using send_test::SendProcess;
using send_test::SendRun;
using std::chrono::milliseconds;

std::vector<std::string> Strings(const QJsonArray& a)
{
    std::vector<std::string> out;
    for (const auto& v : a)
        out.push_back(v.toString().toStdString());
    return out;
}

std::vector<std::string> Kinds(const QJsonObject& step)
{
    std::vector<std::string> out;
    for (const auto& a : step["answers"].toArray())
        out.push_back(a.toObject()["kind"].toString().toStdString());
    return out;
}

// ---------------------------------------------------------------------------------------------
// Every name sends the dialog's bytes

struct NamedFrames {
    std::vector<std::string> step;                // the step's arguments
    std::vector<std::string> visca, pelcoD, pelcoP; // the frames it sends, typed from the tables
};

#define SAME(...) {__VA_ARGS__}, {__VA_ARGS__}, {__VA_ARGS__}
const NamedFrames kNames[] = {
    {{"left"}, {"81 01 06 01 18 17 01 03 FF"}, {"FF 01 00 04 FF 00 04"}, {"A0 01 00 04 10 00 AF 15"}},
    {{"right"}, {"81 01 06 01 18 17 02 03 FF"}, {"FF 01 00 02 FF 00 02"}, {"A0 01 00 02 10 00 AF 13"}},
    {{"up"}, {"81 01 06 01 18 17 03 01 FF"}, {"FF 01 00 08 00 FF 08"}, {"A0 01 00 08 00 30 AF 39"}},
    {{"down"}, {"81 01 06 01 18 17 03 02 FF"}, {"FF 01 00 10 00 FF 10"}, {"A0 01 00 10 00 30 AF 21"}},
    {{"up-left"}, {"81 01 06 01 18 17 01 01 FF"}, {"FF 01 00 40 00 00 41"}, {"A0 01 00 20 00 00 AF 21"}},
    {{"up-right"}, {"81 01 06 01 18 17 02 01 FF"}, {"FF 01 00 40 00 00 41"}, {"A0 01 00 20 00 00 AF 21"}},
    {{"down-left"}, {"81 01 06 01 18 17 01 02 FF"}, {"FF 01 00 40 00 00 41"}, {"A0 01 00 20 00 00 AF 21"}},
    {{"down-right"}, {"81 01 06 01 18 17 02 02 FF"}, {"FF 01 00 40 00 00 41"}, {"A0 01 00 20 00 00 AF 21"}},
    {{"stop"}, {"81 01 06 01 18 17 03 03 FF"}, {"FF 01 00 00 00 00 01"}, {"A0 01 00 00 00 00 AF 01"}},
    {{"zoom-minus"}, {"81 01 04 07 02 FF"}, {"FF 01 00 40 00 00 41"}, {"A0 01 00 20 00 00 AF 21"}},
    {{"zoom-plus"}, {"81 01 04 07 03 FF"}, {"FF 01 00 20 00 00 21"}, {"A0 01 00 40 00 00 AF 41"}},
    {{"zoom-stop"}, {"81 01 04 07 00 FF"}, {"FF 01 00 00 00 00 01"}, {"A0 01 00 00 00 00 AF 01"}},
    {{"focus-minus"}, SAME("81 01 04 08 02 FF", "81 01 04 08 00 FF")},
    {{"focus-plus"}, SAME("81 01 04 08 03 FF", "81 01 04 08 00 FF")},
    {{"manual-focus"}, {"81 01 04 38 02 FF"}, {"FF 01 00 40 00 00 41"}, {"A0 01 00 20 00 00 AF 21"}},
    {{"auto-focus"}, {"81 01 04 38 03 FF"}, {"FF 01 00 40 00 00 41"}, {"A0 01 00 20 00 00 AF 21"}},
    {{"origin"}, {"81 01 06 04 FF"}, {"FF 01 00 40 00 00 41"}, {"A0 01 00 20 00 00 AF 21"}},
    {{"reset"}, {"81 01 06 05 FF"}, {"FF 01 00 40 00 00 41"}, {"A0 01 00 20 00 00 AF 21"}},
    {{"cruise"}, {"81 01 06 04 FF"}, {"FF 01 00 40 00 00 41"}, {"A0 01 00 20 00 00 AF 21"}},
    {{"flip"}, {"81 01 04 66 05 FF"}, {"FF 01 00 40 00 00 41"}, {"A0 01 00 20 00 00 AF 21"}},
    {{"camera-address"}, {"88 30 01 FF"}, {}, {}},
    {{"ir-aircon-on"}, SAME("01 06 00 01 00 02 59 CB")},
    {{"ir-aircon-off"}, SAME("01 06 00 01 00 01 19 CA")},
    {{"ir-power-1"}, SAME("01 06 00 01 00 03 98 0B")},
    {{"ir-power-2"}, SAME("01 06 00 01 00 04 D9 C9")},
    {{"ir-learn", "1"}, SAME("01 06 00 00 00 02 08 0B")},
    {{"ir-learn", "2"}, SAME("01 06 00 00 00 01 48 0A")},
    {{"ir-learn", "3"}, SAME("01 06 00 00 00 03 C9 CB")},
    {{"ir-learn", "4"}, SAME("01 06 00 00 00 04 88 09")},
    {{"preset-set", "1"}, SAME("81 01 04 3F 01 01 FF")},
    {{"preset-set", "2"}, SAME("81 01 04 3F 01 02 FF")},
    {{"preset-set", "3"}, SAME("81 01 04 3F 01 03 FF")},
    {{"preset-set", "4"}, SAME("81 01 04 3F 01 04 FF")},
    {{"preset-set", "5"}, SAME("81 01 04 3F 01 05 FF")},
    {{"preset-set", "6"}, SAME("81 01 04 3F 01 06 FF")},
    {{"preset-set", "7"}, SAME("81 01 04 3F 01 07 FF")},
    {{"preset-set", "8"}, SAME("81 01 04 3F 01 08 FF")},
    {{"preset-set", "9"}, SAME("81 01 04 3F 01 09 FF")},
    {{"preset-call", "1"}, SAME("81 01 04 3F 02 01 FF")},
    {{"preset-call", "2"}, SAME("81 01 04 3F 02 02 FF")},
    {{"preset-call", "3"}, SAME("81 01 04 3F 02 03 FF")},
    {{"preset-call", "4"}, SAME("81 01 04 3F 02 04 FF")},
    {{"preset-call", "5"}, SAME("81 01 04 3F 02 05 FF")},
    {{"preset-call", "6"}, SAME("81 01 04 3F 02 06 FF")},
    {{"preset-call", "7"}, SAME("81 01 04 3F 02 07 FF")},
    {{"preset-call", "8"}, SAME("81 01 04 3F 02 08 FF")},
    {{"preset-call", "9"}, SAME("81 01 04 3F 02 09 FF")},
    {{"preset-clear", "1"}, SAME("81 01 04 3F 00 01 FF")},
    {{"preset-clear", "2"}, SAME("81 01 04 3F 00 02 FF")},
    {{"preset-clear", "3"}, SAME("81 01 04 3F 00 03 FF")},
    {{"preset-clear", "4"}, SAME("81 01 04 3F 00 04 FF")},
    {{"preset-clear", "5"}, SAME("81 01 04 3F 00 05 FF")},
    {{"preset-clear", "6"}, SAME("81 01 04 3F 00 06 FF")},
    {{"preset-clear", "7"}, SAME("81 01 04 3F 00 07 FF")},
    {{"preset-clear", "8"}, SAME("81 01 04 3F 00 08 FF")},
    {{"preset-clear", "9"}, SAME("81 01 04 3F 00 09 FF")},
};
#undef SAME

struct ProtocolCase {
    const char* name;
    std::vector<std::string> NamedFrames::*frames;
};

class EveryStep : public ::testing::TestWithParam<ProtocolCase> {};

// The whole table as one script: the monitor receives each step's frames in order, and each
// step is judged by what its frames are: VISCA and Modbus are answered, PELCO is not.
TEST_P(EveryStep, SendsTheDialogsBytesAndIsJudged)
{
    const ProtocolCase& p = GetParam();
    MonitorLine monitor({"--answer", "--answer-delay", "0"});
    ScratchSettings settings("NOSELECT");
    std::vector<std::string> args{"--device", monitor.Path(), "--settings", settings.Path(), "--protocol", p.name, "--json"};
    std::vector<std::string> expected;
    for (const NamedFrames& n : kNames) {
        args.insert(args.end(), n.step.begin(), n.step.end());
        const auto& frames = n.*p.frames;
        expected.insert(expected.end(), frames.begin(), frames.end());
    }
    const SendRun run = RunSend(Patient(args));
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(monitor.ToEnd().received, expected);

    const auto steps = run.Json();
    ASSERT_EQ(steps.size(), std::size(kNames));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& frames = kNames[i].*p.frames;
        EXPECT_EQ(Strings(steps[i]["sent"].toArray()), frames) << i;
        const bool pelco = frames.empty() || frames[0].rfind("FF", 0) == 0 || frames[0].rfind("A0", 0) == 0;
        EXPECT_EQ(steps[i]["result"].toString(), pelco ? "no answer expected" : "carried out")
            << steps[i]["step"].toString().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, EveryStep,
                         ::testing::Values(ProtocolCase{"VISCA", &NamedFrames::visca},
                                           ProtocolCase{"PELCO-D", &NamedFrames::pelcoD},
                                           ProtocolCase{"PELCO-P", &NamedFrames::pelcoP}),
                         [](const auto& info) { return std::string(info.param.name == std::string("VISCA") ? "Visca" : info.param.name == std::string("PELCO-D") ? "PelcoD" : "PelcoP"); });

// ---------------------------------------------------------------------------------------------
// Answers judged against the monitor

struct Outcome {
    const char* name;
    std::vector<std::string> monitor;   // the monitor's options; no --answer: it stays silent
    std::vector<std::string> args;      // brenlo-send's, after the line and --json
    int status;
    std::vector<std::string> results;   // one per step that ran
    std::vector<std::string> firstKinds; // the kinds of answers to the first step
    std::vector<std::string> firstBytes = {}; // their bytes, where the case says
};

const Outcome kOutcomes[] = {
    {"Completion", {"--answer"}, {"left"}, 0, {"carried out"}, {"ack", "completion"}},
    {"AckAndCompletionInOneRead", {"--answer", "--answer-delay", "0"}, {"left", "stop"}, 0,
     {"carried out", "carried out"}, {"ack", "completion"}},
    {"ErrorStopsTheScript", {"--answer", "--answer-error", "41"}, {"left", "stop"}, 3, {"error", "error on the way out"},
     {"error"}},
    {"InquiryAnswer", {"--answer"}, {"hex", "81 09 04 00 FF"}, 0, {"carried out"}, {"inquiry answer"}},
    // The infrared module has no registers to read: the exception is the device's error.
    {"ModbusExceptionIsAnError", {"--answer"}, {"hex", "01 03 00 00 00 01 84 0A"}, 3, {"error"}, {"exception"},
     {"01 83 01 80 F0"}},
    {"AddressReply", {"--answer"}, {"camera-address"}, 0, {"carried out"}, {"address"}},
    {"InfraredEcho", {"--answer"}, {"ir-learn", "2"}, 0, {"carried out"}, {"echo"}},
    {"TwoCommandsInOneFrame", {"--answer"}, {"hex", "81 01 06 04 FF 81 01 06 05 FF"}, 0, {"carried out"},
     {"ack", "ack", "completion", "completion"}},
    {"WaitShowsWhatArrives", {"--answer"}, {"left", "wait", "100", "stop"}, 0,
     {"carried out", "waited", "carried out"}, {"ack", "completion"}},
    {"SilenceIsATimeOut", {}, {"--reply-timeout", "200", "left", "stop"}, 4, {"no answer", "no answer on the way out"}, {}},
    {"PelcoExpectsNoAnswer", {}, {"--protocol", "PELCO-D", "left", "stop"}, 0,
     {"no answer expected", "no answer expected"}, {}},
};

class Judged : public ::testing::TestWithParam<Outcome> {};

TEST_P(Judged, ExitStatusAndResults)
{
    const Outcome& c = GetParam();
    MonitorLine monitor(c.monitor);
    ScratchSettings settings("VISCA");
    std::vector<std::string> args{"--device", monitor.Path(), "--settings", settings.Path(), "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const SendRun run = RunSend(Patient(args));
    EXPECT_EQ(run.status, c.status) << run.error;
    const auto steps = run.Json();
    std::vector<std::string> results;
    for (const auto& s : steps)
        results.push_back(s["result"].toString().toStdString() + (s["on_the_way_out"].toBool() ? " on the way out" : ""));
    EXPECT_EQ(results, c.results);
    if (!steps.empty()) {
        EXPECT_EQ(Kinds(steps[0]), c.firstKinds);
        if (!c.firstBytes.empty()) {
            std::vector<std::string> bytes;
            for (const auto& a : steps[0]["answers"].toArray())
                bytes.push_back(a.toObject()["bytes"].toString().toStdString());
            EXPECT_EQ(bytes, c.firstBytes);
        }
    }
    monitor.ToEnd();
}

INSTANTIATE_TEST_SUITE_P(Cases, Judged, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

// The text form: one line per step with the bytes, the answers decoded and the result.
TEST(SendText, OneLinePerStep)
{
    MonitorLine monitor({"--answer", "--answer-error", "02"});
    ScratchSettings settings("VISCA");
    const SendRun run = RunSend(Patient({"--device", monitor.Path(), "--settings", settings.Path(), "origin"}));
    EXPECT_EQ(run.status, 3);
    ASSERT_EQ(run.lines.size(), 1u);
    const std::string& line = run.lines[0];
    EXPECT_NE(line.find(" s  origin            81 01 06 04 FF              90 60 02 FF "), std::string::npos) << line;
    EXPECT_NE(line.find("[ERROR in "), std::string::npos) << line;
    monitor.ToEnd();
}

// ---------------------------------------------------------------------------------------------
// Answers as a real line delivers them: in pieces, several in one read, with noise

TEST(SendPieces, AnswersSplitOverReadsAndTwoInOneRead)
{
    DeviceLine camera;
    ScratchSettings settings("VISCA");
    SendProcess send(Patient({"--device", camera.SlavePath(), "--settings", settings.Path(), "--json", "hex",
                              "81 01 06 04 FF 81 01 06 05 FF", "left"}));
    EXPECT_EQ(camera.Read(10), Hex("81 01 06 04 FF 81 01 06 05 FF"));
    // Noise, then both ACKs cut in three pieces, then both completions in one write.
    for (const char* piece : {"13 37 90", "41 FF 90", "42"}) {
        ASSERT_TRUE(camera.Write(piece));
        std::this_thread::sleep_for(milliseconds(40));
    }
    ASSERT_TRUE(camera.Write("FF 90 51 FF 90 52 FF"));
    EXPECT_EQ(camera.Read(9), Hex("81 01 06 01 18 17 01 03 FF"));
    ASSERT_TRUE(camera.Write("90 41 FF 90 51 FF"));

    const SendRun run = send.Finish();
    EXPECT_EQ(run.status, 0) << run.error;
    const auto steps = run.Json();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(Kinds(steps[0]), (std::vector<std::string>{"not an answer", "ack", "ack", "completion", "completion"}));
    EXPECT_EQ(steps[0]["answers"][0]["bytes"].toString(), "13 37");
    EXPECT_EQ(steps[0]["result"].toString(), "carried out");
    EXPECT_EQ(Kinds(steps[1]), (std::vector<std::string>{"ack", "completion"}));
    EXPECT_EQ(steps[1]["result"].toString(), "carried out");
}

// An answer that stops half-way is no answer: it is shown as it came, and the step times out.
// The time out leaves the test two seconds to answer, so that it is in time on a loaded machine.
TEST(SendPieces, CutOffAnswerIsATimeOut)
{
    DeviceLine camera;
    ScratchSettings settings("VISCA");
    SendProcess send({"--device", camera.SlavePath(), "--settings", settings.Path(), "--json", "--reply-timeout", "2000", "origin"});
    EXPECT_EQ(camera.Read(5), Hex("81 01 06 04 FF"));
    ASSERT_TRUE(camera.Write("90 41 FF 90 51"));
    const SendRun run = send.Finish();
    EXPECT_EQ(run.status, 4);
    const auto steps = run.Json();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0]["result"].toString(), "no answer");
    EXPECT_EQ(Kinds(steps[0]), (std::vector<std::string>{"ack", "not an answer"}));
}

// Answers that do not belong to the step: the move's late duplicate completion comes while
// the stop is out, before the camera refuses the stop. No ACK of the stop named a socket, so
// the completion completes nothing: the stop was refused (status 3), and goes once more on
// the way out, since the head still moves.
TEST(SendPieces, ACompletionCountsOnlyFromTheSocketItsAckNamed)
{
    DeviceLine camera;
    ScratchSettings settings("VISCA");
    SendProcess send(Patient({"--device", camera.SlavePath(), "--settings", settings.Path(), "--json", "left", "stop"}));
    EXPECT_EQ(camera.Read(9), Hex("81 01 06 01 18 17 01 03 FF"));
    ASSERT_TRUE(camera.Write("90 41 FF 90 51 FF"));
    EXPECT_EQ(camera.Read(9), Hex("81 01 06 01 18 17 03 03 FF"));
    ASSERT_TRUE(camera.Write("90 51 FF"));
    std::this_thread::sleep_for(milliseconds(30));
    ASSERT_TRUE(camera.Write("90 61 41 FF"));
    EXPECT_EQ(camera.Read(9), Hex("81 01 06 01 18 17 03 03 FF"));
    ASSERT_TRUE(camera.Write("90 41 FF 90 51 FF"));

    const SendRun run = send.Finish();
    EXPECT_EQ(run.status, 3) << run.error;
    const auto steps = run.Json();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1]["result"].toString(), "error");
    EXPECT_EQ(steps[1]["ignored"][0]["bytes"].toString(), "90 51 FF");
    EXPECT_EQ(Kinds(steps[1]), (std::vector<std::string>{"error"}));
    EXPECT_TRUE(steps[2]["on_the_way_out"].toBool());
    EXPECT_EQ(steps[2]["result"].toString(), "carried out");
}

// Only the answer a question asks for settles it: an inquiry its value (never a bare
// completion, of any socket), the address set its reply, a Modbus multiple write the
// confirmation of the same start and quantity, a command the completion from its ACK's
// socket (an error from another socket is no answer to it). The test is the camera and
// answers each frame once; a question it did not answer gets no answer within the time.
TEST(SendPieces, OnlyTheAnswerAQuestionAsksForSettlesIt)
{
    const struct {
        const char* name;
        std::vector<std::string> step;
        const char* sent;
        const char* answer;
        int status;
        std::vector<std::string> kinds;
        std::vector<std::string> ignored = {};
    } kCases[] = {
        {"InquiryAndACompletion", {"hex", "81 09 04 47 FF"}, "81 09 04 47 FF", "90 51 FF", 4, {}, {"completion"}},
        {"InquiryAndACompletionOfNoSocket", {"hex", "81 09 04 47 FF"}, "81 09 04 47 FF", "90 59 FF", 4, {}, {"completion"}},
        {"InquiryAndItsAnswer", {"hex", "81 09 04 47 FF"}, "81 09 04 47 FF", "90 50 01 02 03 04 FF", 0, {"inquiry answer"}},
        {"AddressSetAndACompletion", {"camera-address"}, "88 30 01 FF", "90 51 FF", 4, {}, {"completion"}},
        {"AddressSetAndItsReply", {"camera-address"}, "88 30 01 FF", "88 30 02 FF", 0, {"address"}},
        {"MultipleWriteAndAnotherQuantity", {"hex", "11 10 00 01 00 02 04 00 0A 01 02 C6 F0"},
         "11 10 00 01 00 02 04 00 0A 01 02 C6 F0", "11 10 00 01 00 01 52 99", 4, {}, {"echo"}},
        {"MultipleWriteAndItsConfirmation", {"hex", "11 10 00 01 00 02 04 00 0A 01 02 C6 F0"},
         "11 10 00 01 00 02 04 00 0A 01 02 C6 F0", "11 10 00 01 00 02 12 98", 0, {"echo"}},
        {"CommandAndAnErrorFromAnotherSocket", {"origin"}, "81 01 06 04 FF", "90 41 FF 90 62 41 FF 90 51 FF", 0,
         {"ack", "completion"}, {"error"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        DeviceLine camera;
        ScratchSettings settings("VISCA");
        std::vector<std::string> args{"--device", camera.SlavePath(), "--settings", settings.Path(), "--json"};
        args.insert(args.end(), c.step.begin(), c.step.end());
        // A question left unanswered waits half a second; one answered, as long as it takes.
        SendProcess send(c.status == 0 ? Patient(args) : [&] {
            args.insert(args.begin(), {"--reply-timeout", "500"});
            return args;
        }());
        EXPECT_EQ(camera.Read(Hex(c.sent).size()), Hex(c.sent));
        ASSERT_TRUE(camera.Write(c.answer));
        const SendRun run = send.Finish();
        EXPECT_EQ(run.status, c.status) << run.error;
        const auto steps = run.Json();
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(Kinds(steps[0]), c.kinds);
        std::vector<std::string> ignored;
        for (const auto& a : steps[0]["ignored"].toArray())
            ignored.push_back(a.toObject()["kind"].toString().toStdString());
        EXPECT_EQ(ignored, c.ignored);
    }
}

// What waited on the line before a step's frames went out is discarded: the answers an
// earlier run left behind (written while no one had the line open) never complete this
// run's step, which ends with the answer the camera gave it, after the camera's pause.
TEST(SendPieces, InputWaitingBeforeTheStepIsDiscarded)
{
    DeviceLine camera;
    ScratchSettings settings("VISCA");
    const SendRun first = RunSend({"--device", camera.SlavePath(), "--settings", settings.Path(), "--reply-timeout", "100", "origin"});
    EXPECT_EQ(first.status, 4) << first.error;
    EXPECT_EQ(camera.Read(5), Hex("81 01 06 04 FF"));
    ASSERT_TRUE(camera.Write("90 41 FF 90 51 FF"));  // too late for the first run

    SendProcess send(Patient({"--device", camera.SlavePath(), "--settings", settings.Path(), "--json", "origin"}));
    EXPECT_EQ(camera.Read(5), Hex("81 01 06 04 FF"));
    const auto read = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_TRUE(camera.Write("90 42 FF 90 52 FF"));
    const SendRun run = send.Finish();
    EXPECT_EQ(run.status, 0) << run.error;
    const auto steps = run.Json();
    ASSERT_EQ(steps.size(), 1u);
    std::vector<std::string> discarded, answers;
    for (const auto& d : steps[0]["discarded"].toArray())
        discarded.push_back(d.toObject()["bytes"].toString().toStdString());
    for (const auto& a : steps[0]["answers"].toArray())
        answers.push_back(a.toObject()["bytes"].toString().toStdString());
    EXPECT_EQ(discarded, (std::vector<std::string>{"90 41 FF", "90 51 FF"}));
    EXPECT_EQ(answers, (std::vector<std::string>{"90 42 FF", "90 52 FF"}));
    // Never sooner than the camera's pause after it had read the step.
    EXPECT_GE(steps[0]["round_trip_ms"].toDouble(), 300.0 - 1.0) << "read at " << read.time_since_epoch().count();
}

// A far end that sends 20 MB of bytes that are no frame: each step shows the first records and
// counts the rest, so that its line stays short, and the step after the flood is judged.
TEST(SendPieces, AFloodIsCountedNotPrinted)
{
    const int kFlood = 20 << 20;
    int port = 0;
    const int listener = BoundLoopbackSocket(SOCK_STREAM, port);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    std::thread farEnd([&] {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0)
            return;
        const int fd = ::accept(listener, nullptr, nullptr);
        std::vector<std::uint8_t> garbage(65536);
        for (std::size_t i = 0; i < garbage.size(); ++i)
            garbage[i] = i % 2 ? 0x37 : 0x13;
        for (int sent = 0; sent < kFlood;) {
            const ssize_t n = ::send(fd, garbage.data(), std::min<std::size_t>(garbage.size(), kFlood - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<int>(n);
        }
        std::uint8_t frame[5];
        std::size_t got = 0;
        for (int i = 0; i < 200 && got < sizeof frame; ++i) {  // 20 s at the most
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 100) > 0) {
                const ssize_t n = ::recv(fd, frame + got, sizeof frame - got, 0);
                if (n <= 0)
                    break;
                got += static_cast<std::size_t>(n);
            }
        }
        const std::uint8_t answer[] = {0x90, 0x41, 0xFF, 0x90, 0x51, 0xFF};
        ::send(fd, answer, sizeof answer, MSG_NOSIGNAL);
        std::this_thread::sleep_for(milliseconds(500));
        ::close(fd);
    });
    ScratchSettings settings("VISCA");
    const SendRun run = RunSend(Patient({"--device", "tcp://127.0.0.1:" + std::to_string(port), "--settings",
                                         settings.Path(), "--json", "wait", "200", "origin"}));
    farEnd.join();
    ::close(listener);
    EXPECT_EQ(run.status, 0) << run.error;
    const auto steps = run.Json();
    ASSERT_EQ(steps.size(), 2u);
    std::size_t longest = 0;
    double counted = 0;
    for (const auto& step : steps)
        for (const char* list : {"answers", "discarded", "ignored"}) {
            EXPECT_LE(step[list].toArray().size(), 64);
            counted += step[QString(list) + "_more"].toObject()["bytes"].toDouble();
        }
    for (const auto& line : run.lines)
        longest = std::max(longest, line.size());
    EXPECT_LT(longest, 64u << 10);
    // All but the records shown (64 per list, 32 bytes each at the most) are counted.
    EXPECT_GE(counted, kFlood - 4 * 64 * 32);
    EXPECT_EQ(steps[1]["result"].toString(), "carried out");
}

// The device goes away in the middle of a script.
TEST(SendLine, LostLineEndsWithStatusOne)
{
    auto camera = std::make_unique<DeviceLine>();
    ScratchSettings settings("VISCA");
    SendProcess send(Patient({"--device", camera->SlavePath(), "--settings", settings.Path(), "origin", "wait", "3000", "reset"}));
    EXPECT_EQ(camera->Read(5), Hex("81 01 06 04 FF"));
    ASSERT_TRUE(camera->Write("90 41 FF 90 51 FF"));
    std::this_thread::sleep_for(milliseconds(200));
    camera.reset();
    const SendRun run = send.Finish();
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_NE(run.lines[1].find("[LINE LOST: "), std::string::npos) << run.lines[1];
    EXPECT_NE(run.error.find("brenlo-send: the line was lost: "), std::string::npos) << run.error;
}

// ---------------------------------------------------------------------------------------------
// Ending early with the head moving: the stops go out first

// SIGINT or SIGTERM in the middle of a wait: the pad's stop goes out, and the status says
// which signal ended the run. The monitor is the far end and says what it received.
TEST(SendEarlyEnd, ASignalSendsTheStopFirst)
{
    for (const auto& [sig, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(sig);
        MonitorLine monitor({"--answer"});
        ScratchSettings settings("VISCA");
        SendProcess send(Patient({"--device", monitor.Path(), "--settings", settings.Path(), "--json", "left", "wait",
                                  "20000", "stop"}));
        ASSERT_TRUE(send.ReadLine());  // the move is carried out, the wait has begun
        send.Signal(sig);
        const SendRun run = send.Finish();
        EXPECT_EQ(run.status, status) << run.error;
        // The signal comes as the wait begins or just before it: the wait is reported as
        // interrupted, or was never begun and is not reported. The stop goes out either way.
        const auto steps = run.Json();
        ASSERT_TRUE(steps.size() == 1u || steps.size() == 2u) << steps.size();
        if (steps.size() == 2u) {
            EXPECT_EQ(steps[0]["result"].toString(), "interrupted");
        }
        EXPECT_TRUE(steps.back()["on_the_way_out"].toBool());
        EXPECT_EQ(monitor.ToEnd().received,
                  (std::vector<std::string>{"81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF"}));
    }
}

// The test is the far end of a stream line: the slave of a pseudo-terminal, or a TCP
// connection it accepts.
class StreamCamera {
public:
    explicit StreamCamera(bool tcp)
    {
        if (!tcp) {
            m_pty = std::make_unique<DeviceLine>();
            m_url = m_pty->SlavePath();
            return;
        }
        int port = 0;
        m_listener = BoundLoopbackSocket(SOCK_STREAM, port);
        EXPECT_EQ(::listen(m_listener, 1), 0);
        m_url = "tcp://127.0.0.1:" + std::to_string(port);
    }
    ~StreamCamera()
    {
        for (const int fd : {m_listener, m_fd})
            if (fd >= 0)
                ::close(fd);
    }
    const std::string& Url() const { return m_url; }

    Bytes Read(std::size_t count)
    {
        if (m_pty)
            return m_pty->Read(count);
        Bytes got;
        if (m_fd < 0) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0)
                return got;
            m_fd = ::accept(m_listener, nullptr, nullptr);
        }
        while (got.size() < count) {
            pollfd p{m_fd, POLLIN, 0};
            std::uint8_t buffer[64];
            const ssize_t n = ::poll(&p, 1, 20000) > 0 ? ::recv(m_fd, buffer, std::min(sizeof buffer, count - got.size()), 0) : 0;
            if (n <= 0)
                break;
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }
    bool Write(const std::string& hex)
    {
        if (m_pty)
            return m_pty->Write(hex);
        const Bytes bytes = Hex(hex);
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

private:
    std::unique_ptr<DeviceLine> m_pty;
    int m_listener = -1;
    int m_fd = -1;
    std::string m_url;
};

// Ctrl-C while the camera has not yet answered the move: the stop goes on the way out, and
// the move's answers, which come after it, settle the move (shown late, for "left"), never
// the stop, which the camera does not answer: the stop had no answer.
TEST(SendEarlyEnd, LateAnswersOfTheInterruptedStepSettleItNotTheStop)
{
    for (const bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "tcp" : "pty");
        StreamCamera camera(tcp);
        ScratchSettings settings("VISCA");
        SendProcess send({"--device", camera.Url(), "--settings", settings.Path(), "--json", "left", "wait", "3000", "stop"});
        EXPECT_EQ(camera.Read(9), Hex("81 01 06 01 18 17 01 03 FF"));
        std::this_thread::sleep_for(milliseconds(100));
        send.Signal(SIGINT);
        std::this_thread::sleep_for(milliseconds(200));
        ASSERT_TRUE(camera.Write("90 41 FF 90 51 FF"));
        EXPECT_EQ(camera.Read(9), Hex("81 01 06 01 18 17 03 03 FF"));
        const SendRun run = send.Finish();
        EXPECT_EQ(run.status, 130) << run.error;
        const auto steps = run.Json();
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back()["step"].toString(), "stop");
        EXPECT_TRUE(steps.back()["on_the_way_out"].toBool());
        EXPECT_EQ(steps.back()["result"].toString(), "no answer");
        EXPECT_TRUE(steps.back()["answers"].toArray().isEmpty());
        // On a loaded machine the answers may come before the signal is seen: then they are
        // the move's own.
        std::vector<std::string> forLeft;
        for (const auto& step : steps)
            for (const char* list : {"answers", "late"})
                for (const auto& a : step[list].toArray())
                    if (step["step"] == "left" || a.toObject()["step"] == "left")
                        forLeft.push_back(a.toObject()["kind"].toString().toStdString());
        EXPECT_EQ(forLeft, (std::vector<std::string>{"ack", "completion"}));
    }
}

// A motion the script stopped itself is not stopped again on the way out; one still going is.
TEST(SendEarlyEnd, OnlyTheMotionsStillGoingAreStopped)
{
    MonitorLine monitor({"--answer", "--answer-delay", "0"});
    ScratchSettings settings("VISCA");
    // Camera 2 is not on the line: no answer within half a second, status 4.
    const SendRun run = RunSend({"--device", monitor.Path(), "--settings", settings.Path(), "--reply-timeout", "500",
                                 "zoom-plus", "zoom-stop", "left", "stop", "up", "hex", "82 01 06 04 FF"});
    EXPECT_EQ(run.status, 4) << run.error;
    EXPECT_EQ(monitor.ToEnd().received,
              (std::vector<std::string>{"81 01 04 07 03 FF", "81 01 04 07 00 FF", "81 01 06 01 18 17 01 03 FF",
                                        "81 01 06 01 18 17 03 03 FF", "81 01 06 01 18 17 03 01 FF", "82 01 06 04 FF",
                                        "81 01 06 01 18 17 03 03 FF"}));
}

// The reader of the output goes away while the run waits: the stop goes at once, not when the
// wait would have ended, and the run ends with status 5.
TEST(SendEarlyEnd, AClosedOutputEndsAWaitAtOnce)
{
    MonitorLine monitor({"--answer", "--answer-delay", "0"});
    ScratchSettings settings("VISCA");
    SendProcess send(Patient({"--device", monitor.Path(), "--settings", settings.Path(), "left", "wait", "60000", "stop"}));
    ASSERT_TRUE(send.ReadLine());  // the move is carried out, the wait has begun
    send.CloseOutput();
    const SendRun run = send.Finish(milliseconds(20000));
    EXPECT_EQ(run.status, 5) << run.error;
    EXPECT_NE(run.error.find("brenlo-send: the output cannot be written"), std::string::npos) << run.error;
    EXPECT_EQ(monitor.ToEnd().received, (std::vector<std::string>{"81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF"}));
}

// A second signal ends the run at once, even while the stop on the way out waits for an
// answer that the camera never gives.
TEST(SendEarlyEnd, ASecondSignalEndsAtOnce)
{
    DeviceLine camera;
    ScratchSettings settings("VISCA");
    SendProcess send(Patient({"--device", camera.SlavePath(), "--settings", settings.Path(), "zoom-plus", "wait", "20000"}));
    EXPECT_EQ(camera.Read(6), Hex("81 01 04 07 03 FF"));
    ASSERT_TRUE(camera.Write("90 41 FF 90 51 FF"));
    ASSERT_TRUE(send.ReadLine());
    send.Signal(SIGINT);
    EXPECT_EQ(camera.Read(6), Hex("81 01 04 07 00 FF"));  // the zoom's stop, left unanswered
    send.Signal(SIGINT);
    const SendRun run = send.Finish(milliseconds(10000));  // the stop's reply time-out is 30 s
    EXPECT_EQ(run.status, 130) << run.error;
}

// A failed step after moves of every kind, and a reader of the output that has gone: the stop
// of each motion still going goes out, in the order pan/tilt, zoom, focus, before the end.
// A hex text that is a move's frame starts that move as the named step does.
TEST(SendEarlyEnd, AFailedStepOrAClosedOutputSendsEveryStop)
{
    const std::vector<std::string> stops{"81 01 06 01 18 17 03 03 FF", "81 01 04 07 00 FF", "81 01 04 08 00 FF"};
    {
        MonitorLine monitor({"--answer"});
        ScratchSettings settings("VISCA");
        // Camera 2 is not on the line: no answer within 2 s, status 4.
        const SendRun run = RunSend({"--device", monitor.Path(), "--settings", settings.Path(), "--json",
                                     "--reply-timeout", "2000", "zoom-plus", "left", "hex", "81 01 04 08 03 FF", "hex",
                                     "82 01 06 04 FF"});
        EXPECT_EQ(run.status, 4) << run.error;
        std::vector<std::string> received{"81 01 04 07 03 FF", "81 01 06 01 18 17 01 03 FF", "81 01 04 08 03 FF",
                                          "82 01 06 04 FF"};
        received.insert(received.end(), stops.begin(), stops.end());
        EXPECT_EQ(monitor.ToEnd().received, received);
    }
    {
        MonitorLine monitor({"--answer"});
        ScratchSettings settings("VISCA");
        SendProcess send(Patient({"--device", monitor.Path(), "--settings", settings.Path(), "left", "wait", "20000"}));
        send.CloseOutput();
        const SendRun run = send.Finish();
        EXPECT_EQ(run.status, 5) << run.error;
        EXPECT_NE(run.error.find("brenlo-send: the output cannot be written"), std::string::npos) << run.error;
        EXPECT_EQ(monitor.ToEnd().received, (std::vector<std::string>{"81 01 06 01 18 17 01 03 FF", stops[0]}));
    }
}

// ---------------------------------------------------------------------------------------------
// Bad arguments and lines that do not open: a clear message, and nothing on the line

TEST(SendArguments, BadArgumentsSendNothing)
{
    const struct {
        std::vector<std::string> args;
        const char* message;
    } kBad[] = {
        {{"left", "stop", "fly"}, "brenlo-send: unknown step 'fly' (brenlo-send --list shows every step)"},
        {{"preset-call", "0"}, "brenlo-send: preset-call needs a preset number 1 to 9, not '0'"},
        {{"preset-set", "10"}, "brenlo-send: preset-set needs a preset number 1 to 9, not '10'"},
        {{"preset-set", "3x"}, "brenlo-send: preset-set needs a preset number 1 to 9, not '3x'"},
        {{"left", "preset-clear"}, "brenlo-send: preset-clear needs a preset number 1 to 9"},
        {{"ir-learn", "5"}, "brenlo-send: ir-learn needs a learning button 1 to 4, not '5'"},
        {{"hex", ""}, "brenlo-send: hex needs whole byte pairs such as \"81 01 06 04 FF\", not ''"},
        {{"hex", "81 0G FF"}, "brenlo-send: hex needs whole byte pairs such as \"81 01 06 04 FF\", not '81 0G FF'"},
        {{"hex", "81 0"}, "brenlo-send: hex needs whole byte pairs"},
        {{"left", "hex"}, "brenlo-send: hex needs a command text"},
        {{"wait"}, "brenlo-send: wait needs a time in milliseconds (0 to 3600000)"},
        {{"wait", "1.5"}, "brenlo-send: wait needs a time in milliseconds (0 to 3600000), not '1.5'"},
        {{"wait", "-5"}, "brenlo-send: unknown argument '-5'"},
        {{"left", "--reply-timeout"}, "brenlo-send: --reply-timeout needs a time in milliseconds"},
        {{"--reply-timeout", "soon", "left"}, "brenlo-send: --reply-timeout needs a time in milliseconds (0 to 600000), not 'soon'"},
        {{"--fast", "left"}, "brenlo-send: unknown argument '--fast'"},
        {{"--json=yes", "left"}, "brenlo-send: --json takes no value"},
        {{"--protocol", "PELCO-X", "left"}, "brenlo-send: --protocol needs VISCA, PELCO-D or PELCO-P, not 'PELCO-X'"},
        {{"--port", "COM13", "left"}, "brenlo-send: --port needs COM1 to COM12, not 'COM13'"},
        {{"--port", "COM1", "--device", "/dev/null", "left"}, "brenlo-send: give either --port COMn or --device PATH, not both"},
        {{}, "brenlo-send: give at least one step (brenlo-send --list shows them)"},
        {{"--list", "left"}, "brenlo-send: --list takes no steps"},
        {{"--list", "--script", "-"}, "brenlo-send: --list takes no steps"},
        {{"--script", "-", "left"}, "brenlo-send: give the steps either on the command line or with --script, not both"},
        {{"--script"}, "brenlo-send: --script needs a file of steps, or - for standard input"},
        {{"--tolerance", "far", "position"}, "brenlo-send: --tolerance needs a count of the camera's units from 0 to 65535, not 'far'"},
        {{"left", "expect-moved", "up", "stop"}, "brenlo-send: expect-moved up needs a position step before it"},
        {{"--report"}, "brenlo-send: --report needs a file"},
        {{"--report", "r.json", "left"}, "brenlo-send: --report takes no steps"},
        {{"--compare", "r.json", "--script", "-"}, "brenlo-send: --compare takes no steps"},
        {{"--report-moves", "left"}, "brenlo-send: --report-moves goes with --report or --compare"},
        {{"--protocol", "PELCO-P", "--report", "r.json"}, "brenlo-send: --report needs VISCA or PELCO-D"},
        {{"--compare", "/nonexistent/reference.json"}, "brenlo-send: cannot read the camera report /nonexistent/reference.json: "},
        {{"--report", "/nonexistent/folder/r.json"}, "brenlo-send: cannot write the camera report /nonexistent/folder/r.json: "},
        {{"--junit", "/nonexistent/folder/run.xml", "left"}, "brenlo-send: cannot write the JUnit file /nonexistent/folder/run.xml: "},
    };
    DeviceLine line;
    ScratchSettings settings("VISCA");
    settings.MapPort("COM1", line.SlavePath());
    for (const auto& c : kBad) {
        std::vector<std::string> args{"--settings", settings.Path(), "--port", "COM1"};
        if (std::find(c.args.begin(), c.args.end(), "--port") != c.args.end())
            args.resize(2);
        args.insert(args.end(), c.args.begin(), c.args.end());
        const SendRun run = RunSend(args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.error.find(c.message), std::string::npos) << run.error;
        EXPECT_TRUE(run.lines.empty()) << c.message;
    }
    EXPECT_TRUE(line.Read(SIZE_MAX, milliseconds(100)).empty());

    // A pad step needs a protocol: none in the file, none given.
    ScratchSettings none("NOSELECT");
    none.MapPort("COM1", line.SlavePath());
    const SendRun run = RunSend({"--settings", none.Path(), "--port", "COM1", "ir-power-1", "left"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.error.find("brenlo-send: left needs a protocol: give --protocol VISCA, PELCO-D or PELCO-P"), std::string::npos)
        << run.error;
    EXPECT_TRUE(line.Read(SIZE_MAX, milliseconds(100)).empty());

    // A reference of another protocol than the run's.
    ScratchDir dir;
    ASSERT_TRUE(WriteText(dir.file("pelco.json"), R"({"report": "brenlo camera report", "format": 1, "protocol": "pelco-d"})"));
    const SendRun other = RunSend({"--settings", settings.Path(), "--port", "COM1", "--compare", dir.file("pelco.json")});
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.error.find("the reference " + dir.file("pelco.json") + " is a report of pelco-d, the run's protocol is visca"),
              std::string::npos) << other.error;
    EXPECT_TRUE(line.Read(SIZE_MAX, milliseconds(100)).empty());
}

TEST(SendArguments, LinesThatDoNotOpen)
{
    ScratchSettings settings("VISCA");
    settings.MapPort("COM2", "/nonexistent/ttyBRENLO2");
    settings.MapPort("COM4", "ftp://127.0.0.1:21");
    const struct {
        std::vector<std::string> args;
        const char* message;
    } kCases[] = {
        {{"--device", "/nonexistent/ttyBRENLO"}, "brenlo-send: cannot open /nonexistent/ttyBRENLO: no such device"},
        {{"--port", "COM2"}, "brenlo-send: cannot open /nonexistent/ttyBRENLO2: no such device"},
        {{"--port", "COM4"}, "brenlo-send: cannot open ftp://127.0.0.1:21"},
        {{"--device", "tcp://1.2.3.4.5:4001"}, "brenlo-send: cannot open tcp://1.2.3.4.5:4001: not a device path or a line "
                                               "address (\"1.2.3.4.5\" is not an IPv4 address"},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> args{"--settings", settings.Path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("origin");
        const SendRun run = RunSend(args);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_NE(run.error.find(c.message), std::string::npos) << run.error;
        EXPECT_TRUE(run.lines.empty());
    }
}

// A line another brenlo-send holds is busy, as in the dialog's status tool-tip.
TEST(SendArguments, BusyLine)
{
    DeviceLine line;
    ScratchSettings settings("PELCO-D");
    SendProcess holder({"--device", line.SlavePath(), "--settings", settings.Path(), "left", "wait", "30000"});
    EXPECT_EQ(line.Read(7), Hex("FF 01 00 04 FF 00 04"));  // the holder has the line open
    const SendRun run = RunSend({"--device", line.SlavePath(), "--settings", settings.Path(), "stop"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.error.find("brenlo-send: cannot open " + line.SlavePath() + ": busy"), std::string::npos) << run.error;
    EXPECT_TRUE(line.Read(SIZE_MAX, milliseconds(100)).empty());
    // The holder's line goes away: it ends by itself and gives the line up, lock file and all
    // (a signal would end it before it could).
    line.Pull();
    EXPECT_EQ(holder.Finish().status, 1);
}

TEST(SendList, EveryNameWithItsBytesPerProtocolAndHelp)
{
    const SendRun json = RunSend({"--list", "--json"});
    EXPECT_EQ(json.status, 0);
    const auto names = json.Json();
    // The readings besides: position, expect-still, expect-moved in eight ways, expect-preset 1-9.
    EXPECT_EQ(names.size(), std::size(kNames) + 19);
    for (const QJsonObject& n : names) {
        if (n["step"] == "position" || n["step"] == "expect-moved left") {
            EXPECT_EQ(Strings(n["VISCA"].toArray()), (std::vector<std::string>{"81 09 06 12 FF", "81 09 04 47 FF", "81 09 04 48 FF"}));
            EXPECT_EQ(Strings(n["PELCO-D"].toArray()),
                      (std::vector<std::string>{"FF 01 00 51 00 00 52", "FF 01 00 53 00 00 54", "FF 01 00 55 00 00 56"}));
            EXPECT_TRUE(n["PELCO-P"].toArray().isEmpty());
        }
        if (n["step"] == "expect-moved near") {
            EXPECT_TRUE(n["PELCO-D"].toArray().isEmpty()) << "PELCO-D asks no focus";
        }
        if (n["step"] == "camera-address") {
            EXPECT_EQ(Strings(n["VISCA"].toArray()), (std::vector<std::string>{"88 30 01 FF"}));
            EXPECT_TRUE(n["PELCO-D"].toArray().isEmpty());
        }
        if (n["step"] == "focus-plus") {
            EXPECT_EQ(Strings(n["PELCO-P"].toArray()), (std::vector<std::string>{"81 01 04 08 03 FF", "81 01 04 08 00 FF"}));
        }
    }
    const SendRun text = RunSend({"--list"});
    EXPECT_EQ(text.status, 0);
    ASSERT_GE(text.lines.size(), 3u);
    EXPECT_EQ(text.lines[0], "left            VISCA    81 01 06 01 18 17 01 03 FF");
    EXPECT_EQ(text.lines[1], "                PELCO-D  FF 01 00 04 FF 00 04");
    EXPECT_EQ(text.lines[2], "                PELCO-P  A0 01 00 04 10 00 AF 15");

    const SendRun help = RunSend({"--help"});
    EXPECT_EQ(help.status, 0);
    ASSERT_FALSE(help.lines.empty());
    EXPECT_EQ(help.lines[0].rfind("usage: brenlo-send [--port COMn | --device PATH-OR-URL]", 0), 0u) << help.lines[0];
}

} // namespace

// ---------------------------------------------------------------------------------------------
// VISCA over IP: the test is the camera on a loopback UDP socket, and answers in reply
// datagrams (payload type 01 11, the command's sequence number).

class ViscaIpCamera {
public:
    ViscaIpCamera() : m_fd(BoundLoopbackSocket(SOCK_DGRAM, m_port)) { EXPECT_GE(m_fd, 0); }
    ~ViscaIpCamera() { close(m_fd); }
    ViscaIpCamera(const ViscaIpCamera&) = delete;
    ViscaIpCamera& operator=(const ViscaIpCamera&) = delete;

    std::string Url() const { return "visca-ip://127.0.0.1:" + std::to_string(m_port); }

    // The next datagram, header included; empty after 10 s without one (a loaded machine may
    // hold a sanitizer build of the sender for seconds).
    std::vector<std::uint8_t> Receive()
    {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            return {};
        std::uint8_t buf[64];
        socklen_t size = sizeof m_peer;
        const ssize_t n = recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&m_peer), &size);
        return n > 0 ? std::vector<std::uint8_t>(buf, buf + n) : std::vector<std::uint8_t>{};
    }

    // Sends `hex` (header and payload) to whoever sent the last datagram.
    void Reply(const std::string& hex)
    {
        const auto bytes = Hex(hex);
        EXPECT_EQ(sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&m_peer), sizeof m_peer),
                  static_cast<ssize_t>(bytes.size()));
    }

private:
    int m_port = 0;  // before m_fd, which the constructor gives it
    int m_fd;
    sockaddr_in m_peer{};
};

TEST(SendViscaIp, AnswersArriveAsReplyDatagrams)
{
    ViscaIpCamera camera;
    ScratchSettings settings("VISCA");
    SendProcess send(Patient({"--device", camera.Url(), "--settings", settings.Path(), "--json", "--retries", "0", "left",
                              "hex", "81 09 04 00 FF", "ir-aircon-on"}));
    EXPECT_EQ(camera.Receive(), Hex("02 00 00 01 00 00 00 01 01"));  // RESET
    camera.Reply("02 01 00 01 00 00 00 01 01");
    EXPECT_EQ(camera.Receive(), Hex("01 00 00 09 00 00 00 02 81 01 06 01 18 17 01 03 FF"));
    camera.Reply("01 11 00 03 00 00 00 02 90 41 FF");
    camera.Reply("01 11 00 03 00 00 00 02 90 51 FF");
    EXPECT_EQ(camera.Receive(), Hex("01 10 00 05 00 00 00 03 81 09 04 00 FF"));
    camera.Reply("01 11 00 04 00 00 00 03 90 50 02 FF");
    // The script ends early with the head moving: the stop goes on the way out.
    EXPECT_EQ(camera.Receive(), Hex("01 00 00 09 00 00 00 04 81 01 06 01 18 17 03 03 FF"));
    camera.Reply("01 11 00 03 00 00 00 04 90 41 FF");
    camera.Reply("01 11 00 03 00 00 00 04 90 51 FF");

    // The infrared module's Modbus frame is no VISCA message: refused, nothing sent.
    const SendRun run = send.Finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.error.find("brenlo-send: ir-aircon-on: Cannot send to " + camera.Url() + ": this line carries VISCA messages only"),
              std::string::npos) << run.error;
    const auto steps = run.Json();
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(Kinds(steps[0]), (std::vector<std::string>{"ack", "completion"}));
    EXPECT_EQ(steps[0]["result"].toString(), "carried out");
    EXPECT_EQ(steps[1]["answers"][0]["meaning"].toString(), "power: on");
    EXPECT_EQ(steps[1]["result"].toString(), "carried out");
    EXPECT_EQ(steps[2]["result"].toString(), "not sent");
    EXPECT_EQ(steps[3]["step"].toString(), "stop");
    EXPECT_TRUE(steps[3]["on_the_way_out"].toBool());
    EXPECT_EQ(steps[3]["result"].toString(), "carried out");
}

// The URL a monitor --listen names in its first line ({"listening":"URL"} with --json).
std::string ListeningUrl(ChildProcess& monitor)
{
    const auto first = monitor.ReadLine();
    EXPECT_TRUE(first) << monitor.RemainingError();
    return QJsonDocument::fromJson(QByteArray::fromStdString(first.value_or("{}")))["listening"].toString().toStdString();
}

// brenlo-monitor --listen as the far end. VISCA over IP: its camera answers each command in
// reply datagrams, without --answer; raw TCP with --answer: the camera model's answers come
// back on the stream.
TEST(SendListen, NetworkLinesToTheMonitorAreJudgedTheSameWay)
{
    const struct {
        const char* listen;
        std::vector<std::string> options;
        const char* scheme;
    } kLines[] = {
        {"visca-ip:0", {}, "visca-ip://"},
        {"tcp:0", {"--answer", "--answer-delay", "0"}, "tcp://"},
    };
    for (const auto& line : kLines) {
        SCOPED_TRACE(line.listen);
        std::vector<std::string> args{"--listen", line.listen, "--json"};
        args.insert(args.end(), line.options.begin(), line.options.end());
        ChildProcess monitor(BRENLO_MONITOR_PATH, args);
        const std::string url = ListeningUrl(monitor);
        ASSERT_EQ(url.rfind(line.scheme, 0), 0u) << url;

        ScratchSettings settings("VISCA");
        const SendRun run = RunSend(Patient({"--device", url, "--settings", settings.Path(), "--json", "left", "stop", "focus-plus"}));
        EXPECT_EQ(run.status, 0) << run.error;
        const auto steps = run.Json();
        ASSERT_EQ(steps.size(), 3u);
        for (const auto& step : steps)
            EXPECT_EQ(step["result"].toString(), "carried out") << step["step"].toString().toStdString();
        EXPECT_EQ(Kinds(steps[2]), (std::vector<std::string>{"ack", "completion", "ack", "completion"}));

        std::vector<std::string> received;
        while (received.size() < 4) {
            const auto record = monitor.ReadLine();
            ASSERT_TRUE(record) << "received so far: " << received.size();
            const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(*record)).object();
            if (o.contains("bytes") && !o["answer"].toBool())
                received.push_back(o["bytes"].toString().toStdString());
        }
        EXPECT_EQ(received, (std::vector<std::string>{"81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF",
                                                      "81 01 04 08 03 FF", "81 01 04 08 00 FF"}));
    }
}

// A camera slower than the resend wait: brenlo-send sends the message again with its number,
// the monitor shows the repeat as one and answers it with 0F 01 without carrying it out
// again, and the step ends on the one ACK and completion the monitor's camera gave.
TEST(SendListen, ViscaIpRepeatOfASlowAnswerIsCarriedOutOnce)
{
    ChildProcess monitor(BRENLO_MONITOR_PATH, {"--listen", "visca-ip:0", "--json", "--answer-delay", "700"});
    const std::string url = ListeningUrl(monitor);
    ScratchSettings settings("VISCA");
    const SendRun run = RunSend(Patient({"--device", url, "--settings", settings.Path(), "--json", "origin"}));
    EXPECT_EQ(run.status, 0) << run.error;
    const auto steps = run.Json();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0]["result"].toString(), "carried out");
    EXPECT_FALSE(steps[0]["line_events"].toArray().isEmpty());

    std::vector<std::string> problems;  // of each record the monitor received: "" or "repeat"
    int answers = 0;
    while (answers < 2) {
        const auto line = monitor.ReadLine();
        ASSERT_TRUE(line) << answers << " answers";
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
        if (o["answer"].toBool())
            ++answers;
        else if (o.contains("visca_ip"))
            problems.push_back(o["visca_ip"].toObject()["sequence_problem"].toString().toStdString());
    }
    monitor.Signal(SIGTERM);
    while (const auto line = monitor.ReadLine())
        if (QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object()["answer"].toBool())
            ++answers;
    EXPECT_EQ(monitor.WaitExit(), 0);
    EXPECT_EQ(answers, 2) << "the ACK and the completion, once";
    ASSERT_GE(problems.size(), 2u);
    EXPECT_EQ(problems[0], "");
    for (std::size_t i = 1; i < problems.size(); ++i)
        EXPECT_EQ(problems[i], "repeat");
}

// A camera that drops every datagram arriving within 8 ms of its last one to the sender (the
// monitor's --drop-within): brenlo-send waits for the camera to be quiet before each message
// (--pace, 10 ms by default), so that nothing is dropped and nothing sent again.
TEST(SendListen, ViscaIpMessagesWaitForTheCameraToBeQuiet)
{
    ChildProcess monitor(BRENLO_MONITOR_PATH,
                         {"--listen", "visca-ip:0", "--json", "--answer-delay", "5", "--inquiry-delay", "20", "--drop-within", "8"});
    const std::string url = ListeningUrl(monitor);
    ScratchSettings settings("VISCA");
    const SendRun run = RunSend(Patient({"--device", url, "--settings", settings.Path(), "--json", "left", "stop", "hex",
                                         "81 09 06 12 FF", "focus-plus", "origin", "hex", "81 09 04 00 FF"}));
    EXPECT_EQ(run.status, 0) << run.error;
    const auto steps = run.Json();
    ASSERT_EQ(steps.size(), 6u);
    for (const auto& step : steps) {
        EXPECT_EQ(step["result"].toString(), "carried out") << step["step"].toString().toStdString();
        EXPECT_FALSE(step.contains("line_events")) << step["step"].toString().toStdString();
    }
    monitor.Signal(SIGTERM);
    int dropped = 0, received = 0;
    while (const auto line = monitor.ReadLine()) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
        dropped += o.contains("visca_ip_dropped");
        received += o.contains("visca_ip") && !o["answer"].toBool();
    }
    EXPECT_EQ(monitor.WaitExit(), 0);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(received, 7);  // the focus step is a pair
}

// The camera of a VISCA-over-IP line answers inquiries from its state and, with
// --answer-error, refuses every command: the answers come in reply datagrams and are judged
// as on a serial line, error status included.
TEST(SendListen, ViscaIpInquiriesAndErrorsAreJudged)
{
    const struct {
        const char* name;
        std::vector<std::string> monitor; // after --listen visca-ip:0 --json
        std::vector<std::string> steps;
        int status;
        std::vector<std::string> results;
        std::vector<std::string> answers; // the bytes of every answer, in order
    } kCases[] = {
        {"Inquiries", {"--answer-delay", "0"}, {"hex", "81 09 04 00 FF", "hex", "81 09 04 48 FF"}, 0,
         {"carried out", "carried out"}, {"90 50 02 FF", "90 50 01 00 00 00 FF"}},
        {"Error", {"--answer-error", "41"}, {"hex", "81 09 04 00 FF", "left", "stop"}, 3, {"carried out", "error", "error"},
         {"90 50 02 FF", "90 61 41 FF", "90 61 41 FF"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"--listen", "visca-ip:0", "--json"};
        args.insert(args.end(), c.monitor.begin(), c.monitor.end());
        ChildProcess monitor(BRENLO_MONITOR_PATH, args);
        const std::string url = ListeningUrl(monitor);
        ASSERT_EQ(url.rfind("visca-ip://", 0), 0u) << url;

        ScratchSettings settings("VISCA");
        std::vector<std::string> send{"--device", url, "--settings", settings.Path(), "--json"};
        send.insert(send.end(), c.steps.begin(), c.steps.end());
        const SendRun run = RunSend(Patient(send));
        EXPECT_EQ(run.status, c.status) << run.error;
        std::vector<std::string> results, answers;
        for (const auto& step : run.Json()) {
            results.push_back(step["result"].toString().toStdString());
            for (const auto& answer : step["answers"].toArray())
                answers.push_back(answer.toObject()["bytes"].toString().toStdString());
        }
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(answers, c.answers);
        monitor.Signal(SIGTERM);
        EXPECT_EQ(monitor.WaitExit(), 0);
    }
}
