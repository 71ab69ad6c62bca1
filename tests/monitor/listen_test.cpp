// brenlo-monitor as the far end of a network line: raw TCP, a device server speaking
// RFC 2217, UDP and a VISCA-over-IP camera, each driven by a real socket of the test on
// loopback. Expected answers are typed out from the protocols' tables.

#include "child_process.h"
#include "hex_bytes.h"
#include "listening.h"
#include "loopback.h"
#include "monitor_output.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using MonitorProcess = ChildProcess;

const std::string kMonitor = BRENLO_MONITOR_PATH;

// The bytes column of a text record: "VISCA     90 41 FF    answer: ..." gives "90 41 FF".
std::string RecordBytes(const std::string& line)
{
    const std::string body = Body(line);
    const std::size_t from = body.find_first_not_of(' ', body.find(' '));
    return from == std::string::npos ? body : body.substr(from, body.find("  ", from) - from);
}

TEST(MonitorListen, OptionErrorsAndAPortInUse)
{
    const struct {
        std::vector<std::string> args;
        const char* message;
    } kCases[] = {
        {{"--listen", "ftp:21"}, "--listen takes tcp:PORT, rfc2217:PORT, udp:PORT or visca-ip:PORT"},
        {{"--listen", "tcp"}, "--listen takes tcp:PORT"},
        {{"--listen", "udp:65536"}, "--listen takes tcp:PORT"},
        {{"--listen", "udp:99999999999"}, "--listen takes tcp:PORT"},  // too large even to read
        {{"--listen", "tcp:0", "--bind", "localhost"}, "--bind takes an IP address such as 127.0.0.1, 0.0.0.0 or ::1, not 'localhost'"},
        {{"--virtual", "--bind", "127.0.0.1"}, "--bind applies to --listen only"},
        {{"--listen", "tcp:0", "--baud", "2400"}, "--baud applies to --device only"},
        {{"--listen", "tcp:0", "--stay"}, "--stay applies to --virtual only"},
        {{"--listen", "tcp:0", "--virtual"}, "give one of --device PATH, --virtual or --listen KIND:PORT"},
        // Only the far end of a VISCA-over-IP line answers without --answer.
        {{"--listen", "tcp:0", "--answer-error", "41"}, "--answer-error applies to --answer only"},
        {{"--listen", "tcp:0", "--inquiry-delay", "70"}, "--inquiry-delay applies to --answer only"},
        {{"--listen", "visca-ip:0", "--inquiry-delay", "soon"}, "--inquiry-delay needs a time in milliseconds (0 to 10000), not 'soon'"},
        {{"--listen", "udp:0", "--answer", "--drop-within", "8"}, "--drop-within applies to --listen visca-ip only"},
        {{"--listen", "visca-ip:0", "--drop-within", "-1"}, "--drop-within needs a time in milliseconds (0 to 10000), not '-1'"},
    };
    for (const auto& c : kCases) {
        MonitorProcess m(kMonitor, c.args);
        EXPECT_EQ(m.WaitExit(), 2) << c.message;
        const std::string err = m.RemainingError();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }

    Listening first("tcp");
    MonitorProcess second(kMonitor, {"--listen", "tcp:" + std::to_string(first.Port())});
    EXPECT_EQ(second.WaitExit(), 1);
    EXPECT_NE(second.RemainingError().find("cannot listen on 127.0.0.1 port " + std::to_string(first.Port())),
              std::string::npos);

    MonitorProcess help(kMonitor, {"--help"});
    EXPECT_EQ(help.WaitExit(), 0);
    std::string usage;
    while (const auto line = help.ReadLine())
        usage += *line + "\n";
    EXPECT_NE(usage.find("brenlo-monitor --listen KIND:PORT [--bind ADDRESS] [--json]"), std::string::npos);
}

// Raw TCP: bytes are decoded as on a serial line; one sender at a time, a second is turned
// away at once, and the next is served once the first has gone.
TEST(MonitorListen, TcpTakesOneSenderAtATime)
{
    Listening l("tcp");
    EXPECT_EQ(l.First(), "listening: tcp://127.0.0.1:" + std::to_string(l.Port()));
    const int a = Connect(l.Port());
    ASSERT_GE(a, 0);
    ASSERT_TRUE(Send(a, Hex("81 01 06 01 18 17 01 03 FF")));
    auto record = l.Monitor().ReadLine();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(Body(*record), "VISCA     81 01 06 01 18 17 01 03 FF  pan/tilt drive: left (pan speed 18, tilt speed 17)");

    const int b = Connect(l.Port());
    ASSERT_GE(b, 0);
    bool closed = false;
    EXPECT_EQ(Receive(b, 1, 20000, &closed), Bytes{});
    EXPECT_TRUE(closed) << "the second sender was not turned away";
    ::close(b);

    ::close(a);
    const int c = Connect(l.Port());
    ASSERT_GE(c, 0);
    ASSERT_TRUE(Send(c, Hex("FF 01 00 04 FF 00 04")));
    record = l.Monitor().ReadLine();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(Body(*record).rfind("PELCO-D   FF 01 00 04 FF 00 04", 0), 0u) << *record;
    ::close(c);
}

// RFC 2217: the negotiation a client starts is answered as a device server answers it, the
// settings asked for are printed, and data with doubled FF is decoded undoubled.
TEST(MonitorListen, Rfc2217AnswersLikeADeviceServer)
{
    Listening l("rfc2217");
    const int fd = Connect(l.Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(Send(fd, Hex("FF FB 2C FF FB 00 FF FD 00 FF FB 01")));  // WILL COM-PORT, WILL/DO BINARY, WILL ECHO
    EXPECT_EQ(Receive(fd, 12), Hex("FF FD 2C FF FD 00 FF FB 00 FF FE 01"));  // DO, DO, WILL, DONT
    ASSERT_TRUE(Send(fd, Hex("FF FA 2C 01 00 00 09 60 FF F0 FF FA 2C 02 08 FF F0 FF FA 2C 03 01 FF F0 "
                             "FF FA 2C 04 01 FF F0 FF FA 2C 05 01 FF F0")));
    EXPECT_EQ(Receive(fd, 34), Hex("FF FA 2C 65 00 00 09 60 FF F0 FF FA 2C 66 08 FF F0 FF FA 2C 67 01 FF F0 "
                                   "FF FA 2C 68 01 FF F0 FF FA 2C 69 01 FF F0"));
    auto said = l.Monitor().ReadLine();
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(*said, "line settings: 2400 8N1");

    ASSERT_TRUE(Send(fd, Hex("FF FF 01 00 04 FF FF 00 04")));
    said = l.Monitor().ReadLine();
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(Body(*said).rfind("PELCO-D   FF 01 00 04 FF 00 04", 0), 0u) << *said;

    // A change of speed alone is printed again; asking for the current value is not a change.
    ASSERT_TRUE(Send(fd, Hex("FF FA 2C 01 00 00 25 80 FF F0 FF FA 2C 01 00 00 00 00 FF F0")));
    EXPECT_EQ(Receive(fd, 20), Hex("FF FA 2C 65 00 00 25 80 FF F0 FF FA 2C 65 00 00 25 80 FF F0"));
    said = l.Monitor().ReadLine();
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(*said, "line settings: 9600 8N1");
    ::close(fd);
}

// Before any setting the device server has 9600 8N1 without flow control in force, as a
// device server has some settings: a question for a value is answered with the value in force,
// a SET-CONTROL question (4 break, 7 DTR, 10 RTS, 13 inbound flow control) with the state it
// asks for, a value RFC 2217 does not define (167) with the flow control in force. Questions
// set nothing, so no line settings are printed for them.
TEST(MonitorListen, Rfc2217AnswersQuestionsWithTheStateInForce)
{
    Listening l("rfc2217");
    const int fd = Connect(l.Port());
    ASSERT_GE(fd, 0);
    const struct {
        const char* request;
        const char* reply;
    } kRows[] = {
        {"01 00 00 00 00", "65 00 00 25 80"}, {"02 00", "66 08"}, {"03 00", "67 01"}, {"04 00", "68 01"},
        {"05 00", "69 01"}, {"05 04", "69 06"}, {"05 07", "69 08"}, {"05 0A", "69 0B"}, {"05 0D", "69 0E"},
        {"05 A7", "69 01"}, {"05 09", "69 09"}, {"05 07", "69 09"}, {"05 A7", "69 01"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.request);
        ASSERT_TRUE(Send(fd, Hex("FF FA 2C " + std::string(row.request) + " FF F0")));
        const Bytes reply = Hex("FF FA 2C " + std::string(row.reply) + " FF F0");
        EXPECT_EQ(Receive(fd, reply.size()), reply);
    }
    // The first setting shows the settings, those in force from the start among them.
    ASSERT_TRUE(Send(fd, Hex("FF FA 2C 03 03 FF F0")));
    EXPECT_EQ(Receive(fd, 7), Hex("FF FA 2C 67 03 FF F0"));
    const auto said = l.Monitor().ReadLine();
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(*said, "line settings: 9600 8E1");
    ::close(fd);
}

// With --answer the camera's answers go back as Telnet data, every FF doubled, as the frame
// that asked came (81 01 06 04 FF: home). A speed the line cannot have is refused: the reply
// names the speed still in force.
TEST(MonitorListen, Rfc2217AnswersGoBackAsTelnetData)
{
    Listening l("rfc2217", {"--answer"});
    const int fd = Connect(l.Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(Send(fd, Hex("FF FA 2C 01 00 00 25 80 FF F0")));
    EXPECT_EQ(Receive(fd, 10), Hex("FF FA 2C 65 00 00 25 80 FF F0"));
    ASSERT_TRUE(Send(fd, Hex("FF FA 2C 01 00 3D 09 01 FF F0 FF FA 2C 01 00 00 00 31 FF F0")));  // 4,000,001; 49
    EXPECT_EQ(Receive(fd, 20), Hex("FF FA 2C 65 00 00 25 80 FF F0 FF FA 2C 65 00 00 25 80 FF F0"));

    ASSERT_TRUE(Send(fd, Hex("81 01 06 04 FF FF")));
    EXPECT_EQ(Receive(fd, 8), Hex("90 41 FF FF 90 51 FF FF"));
    EXPECT_EQ(Receive(fd, 1, 200), Bytes{});
    ::close(fd);
}

// UDP: each datagram's frame is printed as soon as it arrives.
TEST(MonitorListen, UdpDecodesEachDatagram)
{
    Listening l("udp");
    const int fd = Connect(l.Port(), SOCK_DGRAM);
    ASSERT_TRUE(Send(fd, Hex("81 01 04 07 02 FF")));
    ASSERT_TRUE(Send(fd, Hex("01 06 00 01 00 02 59 CB")));
    auto record = l.Monitor().ReadLine();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(Body(*record).rfind("VISCA     81 01 04 07 02 FF", 0), 0u) << *record;
    record = l.Monitor().ReadLine();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(Body(*record).rfind("MODBUS    01 06 00 01 00 02 59 CB", 0), 0u) << *record;
    ::close(fd);
}

// VISCA over IP: the camera answers without --answer, datagram by datagram, each answer in a
// reply datagram with the sequence number of the datagram it answers; the header is shown
// and checked beside each record, and the answers are printed marked as such.
TEST(MonitorListen, ViscaIpAnswersLikeACameraAndChecksHeaders)
{
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        Listening l("visca-ip", json ? std::vector<std::string>{"--json"} : std::vector<std::string>{});
        const int fd = Connect(l.Port(), SOCK_DGRAM);
        ASSERT_TRUE(Send(fd, Hex("02 00 00 01 00 00 00 07 01")));  // RESET
        EXPECT_EQ(Receive(fd, 1), Hex("02 01 00 01 00 00 00 07 01"));
        ASSERT_TRUE(Send(fd, Hex("01 00 00 06 00 00 00 00 81 01 04 07 02 FF")));
        EXPECT_EQ(Receive(fd, 1), Hex("01 11 00 03 00 00 00 00 90 41 FF"));
        EXPECT_EQ(Receive(fd, 1), Hex("01 11 00 03 00 00 00 00 90 51 FF"));
        ASSERT_TRUE(Send(fd, Hex("01 00 00 06 00 00 00 05 81 01 04 07 00 FF")));  // skips 1 to 4
        EXPECT_EQ(Receive(fd, 1), Hex("01 11 00 03 00 00 00 05 90 41 FF"));
        EXPECT_EQ(Receive(fd, 1), Hex("01 11 00 03 00 00 00 05 90 51 FF"));
        ASSERT_TRUE(Send(fd, Hex("01 00 00 09 00 00 00 06 81 01 04 07 03 FF")));  // says 9, holds 6
        EXPECT_EQ(Receive(fd, 1), Hex("01 11 00 04 00 00 00 06 90 60 02 FF"));
        ASSERT_TRUE(Send(fd, Hex("01 10 00 05 00 00 00 07 81 09 04 00 FF")));  // power inquiry
        EXPECT_EQ(Receive(fd, 1), Hex("01 11 00 04 00 00 00 07 90 50 02 FF"));
        EXPECT_EQ(Receive(fd, 1, 200), Bytes{}) << "more answers than messages";

        // The records of what arrived, and apart from them the answers written back.
        std::vector<std::string> lines, answers;
        while (lines.size() < 5 || answers.size() < 6) {
            const auto line = l.Monitor().ReadLine();
            ASSERT_TRUE(line.has_value()) << lines.size() << " records, " << answers.size() << " answers";
            const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
            if (json ? o.value("answer").toBool() : line->find("answer: ") != std::string::npos)
                answers.push_back(json ? o.value("bytes").toString().toStdString() : RecordBytes(*line));
            else
                lines.push_back(*line);
        }
        EXPECT_EQ(answers, (std::vector<std::string>{"90 41 FF", "90 51 FF", "90 41 FF", "90 51 FF", "90 60 02 FF",
                                                     "90 50 02 FF"}));
        if (!json) {
            EXPECT_EQ(lines[0], "visca-ip: 02 00 control RESET seq 7");
            EXPECT_EQ(Body(lines[1]), "VISCA     81 01 04 07 02 FF           zoom tele  [visca-ip 01 00 command seq 0]");
            EXPECT_NE(lines[2].find("[visca-ip 01 00 command seq 5, SEQUENCE MISMATCH: expected 1]"), std::string::npos) << lines[2];
            EXPECT_NE(lines[3].find("[visca-ip 01 00 command seq 6, LENGTH MISMATCH: header 9, payload 6]"), std::string::npos) << lines[3];
            EXPECT_NE(lines[4].find("[visca-ip 01 10 inquiry seq 7]"), std::string::npos) << lines[4];
            continue;
        }
        EXPECT_EQ(lines[0], "{\"visca_ip_control\":\"02 00 control RESET seq 7\"}");
        const auto header = [&](int i) {
            return QJsonDocument::fromJson(QByteArray::fromStdString(lines[i])).object().value("visca_ip").toObject();
        };
        EXPECT_EQ(header(1).value("payload_type").toString(), "01 00");
        EXPECT_EQ(header(1).value("type").toString(), "command");
        EXPECT_EQ(header(1).value("sequence").toInt(), 0);
        EXPECT_TRUE(header(1).value("sequence_ok").toBool());
        EXPECT_TRUE(header(1).value("length_ok").toBool());
        EXPECT_FALSE(header(2).value("sequence_ok").toBool());
        EXPECT_EQ(header(2).value("expected_sequence").toInt(), 1);
        EXPECT_FALSE(header(3).value("length_ok").toBool());
        EXPECT_EQ(header(3).value("payload_length").toInt(), 9);
        EXPECT_EQ(header(4).value("type").toString(), "inquiry");
        ::close(fd);
    }
}

// The camera of a network measured: --drop-within drops, unread and unanswered, a datagram
// that comes too soon after the camera's last one to the sender (said on the output), and
// answers it when it comes later; --inquiry-delay answers an inquiry after a command that
// came after it.
TEST(MonitorListen, ViscaIpStandsForAMeasuredCamera)
{
    Listening l("visca-ip", {"--json", "--answer-delay", "0", "--inquiry-delay", "300", "--drop-within", "500"});
    const int fd = Connect(l.Port(), SOCK_DGRAM);
    ASSERT_TRUE(Send(fd, Hex("02 00 00 01 00 00 00 01 01")));  // RESET
    EXPECT_EQ(Receive(fd, 1), Hex("02 01 00 01 00 00 00 01 01"));
    ASSERT_TRUE(Send(fd, Hex("01 00 00 05 00 00 00 02 81 01 06 04 FF")));  // at once: dropped
    EXPECT_EQ(Receive(fd, 1, 700), Bytes{});
    ASSERT_TRUE(Send(fd, Hex("01 10 00 05 00 00 00 02 81 09 04 00 FF")));  // power inquiry
    ASSERT_TRUE(Send(fd, Hex("01 00 00 05 00 00 00 03 81 01 06 04 FF")));
    EXPECT_EQ(Receive(fd, 1), Hex("01 11 00 03 00 00 00 03 90 41 FF"));
    EXPECT_EQ(Receive(fd, 1), Hex("01 11 00 03 00 00 00 03 90 51 FF"));
    EXPECT_EQ(Receive(fd, 1), Hex("01 11 00 04 00 00 00 02 90 50 02 FF"));
    ::close(fd);

    std::vector<std::string> dropped, records;
    while (records.size() < 2) {
        const auto line = l.Monitor().ReadLine();
        ASSERT_TRUE(line.has_value()) << records.size() << " records";
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
        if (o.contains("visca_ip_dropped"))
            dropped.push_back(o["visca_ip_dropped"].toString().toStdString());
        else if (o.contains("visca_ip") && !o["answer"].toBool())
            records.push_back(o["bytes"].toString().toStdString());
    }
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].rfind("13 bytes, ", 0), 0u) << dropped[0];
    EXPECT_NE(dropped[0].find(" ms after the camera's last datagram"), std::string::npos) << dropped[0];
    EXPECT_EQ(records, (std::vector<std::string>{"81 09 04 00 FF", "81 01 06 04 FF"}));
}

// A sender's resend carries the number of the message it repeats: the far end shows it as a
// repeat and answers the control error 0F 01, and its camera does not carry it out twice (no
// second ACK and completion); a number that goes back is met the same way. After a RESET the
// first number may be any, as it may after the open.
TEST(MonitorListen, ViscaIpRepeatsAreShownAndNotCarriedOutTwice)
{
    Listening l("visca-ip", {"--json"});
    const int fd = Connect(l.Port(), SOCK_DGRAM);
    ASSERT_TRUE(Send(fd, Hex("02 00 00 01 00 00 00 01 01")));  // RESET
    EXPECT_EQ(Receive(fd, 1), Hex("02 01 00 01 00 00 00 01 01"));
    ASSERT_TRUE(Send(fd, Hex("01 00 00 06 00 00 00 02 81 01 04 07 02 FF")));
    EXPECT_EQ(Receive(fd, 1), Hex("01 11 00 03 00 00 00 02 90 41 FF"));
    EXPECT_EQ(Receive(fd, 1), Hex("01 11 00 03 00 00 00 02 90 51 FF"));
    ASSERT_TRUE(Send(fd, Hex("01 00 00 06 00 00 00 02 81 01 04 07 02 FF")));  // sent again
    EXPECT_EQ(Receive(fd, 1), Hex("02 00 00 02 00 00 00 02 0F 01"));
    ASSERT_TRUE(Send(fd, Hex("01 00 00 06 00 00 00 01 81 01 04 07 00 FF")));  // goes back
    EXPECT_EQ(Receive(fd, 1), Hex("02 00 00 02 00 00 00 01 0F 01"));
    ASSERT_TRUE(Send(fd, Hex("02 00 00 01 00 00 00 09 01")));  // RESET
    EXPECT_EQ(Receive(fd, 1), Hex("02 01 00 01 00 00 00 09 01"));
    ASSERT_TRUE(Send(fd, Hex("01 00 00 06 00 00 00 09 81 01 04 07 00 FF")));
    EXPECT_EQ(Receive(fd, 1), Hex("01 11 00 03 00 00 00 09 90 41 FF"));
    EXPECT_EQ(Receive(fd, 1), Hex("01 11 00 03 00 00 00 09 90 51 FF"));
    EXPECT_EQ(Receive(fd, 1, 200), Bytes{}) << "a repeat was carried out";

    std::vector<QJsonObject> records;
    int answers = 0;
    while (records.size() < 4 || answers < 4) {
        const auto line = l.Monitor().ReadLine();
        ASSERT_TRUE(line.has_value()) << records.size() << " records, " << answers << " answers";
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
        if (o.value("answer").toBool())
            ++answers;
        else if (o.contains("visca_ip"))
            records.push_back(o.value("visca_ip").toObject());
    }
    EXPECT_EQ(answers, 4);
    EXPECT_TRUE(records[0].value("sequence_ok").toBool());
    EXPECT_EQ(records[1].value("sequence_problem").toString(), "repeat");
    EXPECT_EQ(records[1].value("last_sequence").toInt(), 2);
    EXPECT_EQ(records[2].value("sequence_problem").toString(), "goes back");
    EXPECT_TRUE(records[3].value("sequence_ok").toBool());
    ::close(fd);
}

// --answer is accepted on a visca-ip line, and --answer-error and --answer-delay reach its
// camera: the error and the inquiry's answer each wait the delay and carry their message's
// sequence number. Each wait runs from before the send to when the answer had been read, so
// a loaded machine can only lengthen it.
TEST(MonitorListen, ViscaIpTakesTheAnswerOptions)
{
    using Clock = std::chrono::steady_clock;
    Listening l("visca-ip", {"--answer", "--answer-error", "41", "--answer-delay", "300"});
    const int fd = Connect(l.Port(), SOCK_DGRAM);
    ASSERT_TRUE(Send(fd, Hex("02 00 00 01 00 00 00 00 01")));  // RESET
    EXPECT_EQ(Receive(fd, 1), Hex("02 01 00 01 00 00 00 00 01"));
    auto sent = Clock::now();
    ASSERT_TRUE(Send(fd, Hex("01 00 00 06 00 00 00 00 81 01 04 07 02 FF")));
    EXPECT_EQ(Receive(fd, 1), Hex("01 11 00 04 00 00 00 00 90 61 41 FF"));
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(300)) << "answered before the delay";
    sent = Clock::now();
    ASSERT_TRUE(Send(fd, Hex("01 10 00 05 00 00 00 01 81 09 04 00 FF")));
    EXPECT_EQ(Receive(fd, 1), Hex("01 11 00 04 00 00 00 01 90 50 02 FF"));
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(300)) << "answered before the delay";
    ::close(fd);
}

// --answer on a raw TCP line: the camera model's answers go back to the sender, printed as
// answers.
TEST(MonitorListen, TcpAnswersThroughTheCameraModel)
{
    Listening l("tcp", {"--answer", "--answer-delay", "0"});
    const int fd = Connect(l.Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(Send(fd, Hex("81 01 04 07 02 FF")));
    EXPECT_EQ(Receive(fd, 6), Hex("90 41 FF 90 51 FF"));
    ::close(fd);
}

} // namespace

namespace {

// What was owed to a sender that has gone (closed its connection; on a datagram line, a
// datagram came from another sender) is dropped: the next sender reads the answers to its
// own messages only. A stream's sender has gone once the monitor says so.
TEST(MonitorListen, TheNextSenderGetsNothingOwedToTheLast)
{
    for (const std::string kind : {"tcp", "rfc2217", "udp", "visca-ip"}) {
        SCOPED_TRACE(kind);
        const bool stream = kind == "tcp" || kind == "rfc2217";
        Listening l(kind, {"--answer", "--answer-delay", "300"});
        const int gone = Connect(l.Port(), stream ? SOCK_STREAM : SOCK_DGRAM);
        ASSERT_GE(gone, 0);
        ASSERT_TRUE(Send(gone, OnLine(kind, "81 01 04 07 02 FF")));  // ACK after 300 ms, completion after 600
        ASSERT_TRUE(l.Monitor().ReadLine());
        if (stream) {
            ::close(gone);
            std::optional<std::string> said;
            while ((said = l.Monitor().ReadErrorLine()) && said->find("closed the connection") == std::string::npos) {
            }
            ASSERT_TRUE(said);
        }
        const int next = Connect(l.Port(), stream ? SOCK_STREAM : SOCK_DGRAM);
        ASSERT_GE(next, 0);
        ASSERT_TRUE(Send(next, OnLine(kind, "81 09 04 00 FF", 1)));
        const Bytes answer = AnswerOnLine(kind, "90 50 02 FF", 1);
        EXPECT_EQ(Receive(next, stream ? answer.size() : 1), answer);
        EXPECT_EQ(Receive(next, 1, 1000), Bytes{}) << "an answer owed to the last sender came";
        ::close(next);
        if (!stream)
            ::close(gone);
    }
}

// The most memory the process has held so far (VmHWM), in kB; 0 when it cannot be read.
long PeakMemoryKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// A sender that floods a TCP line faster than the monitor can print or answer it: what the
// monitor has not read yet waits in the sender's send, held back by TCP, not in the monitor's
// memory. That holds for garbage, and for inquiries that a sender never reads the answers to,
// whether the answers pile up on the way back (no delay) or in the schedule (a long delay,
// where the monitor answers the first 4096 and says that the rest gets none). The sender
// stops when everything is sent, or when the monitor has taken nothing for 2 s. Output to
// /dev/null, so that the port comes from standard error.
TEST(MonitorListen, TcpFloodKeepsMemoryBounded)
{
    Bytes garbage(64 * 1024);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(0x20 + i % 0x5F);  // no frame starts in it
    Bytes inquiries;
    while (inquiries.size() + 5 <= 64 * 1024)
        for (const std::uint8_t b : Hex("81 09 04 00 FF"))  // power inquiry
            inquiries.push_back(b);
    const struct {
        const char* name;
        std::vector<std::string> options;
        const Bytes& chunk;
        const char* said;  // on standard error, or nullptr
    } kCases[] = {
        {"garbage", {}, garbage, nullptr},
        {"answers not read", {"--answer", "--answer-delay", "0"}, inquiries, nullptr},
        {"answers owed", {"--answer", "--answer-delay", "1500"}, inquiries, "more than 4096 are owed"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"--listen", "tcp:0"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        MonitorProcess m(kMonitor, args, "/dev/null");
        const auto said = m.ReadErrorLine();
        ASSERT_TRUE(said.has_value()) << m.RemainingError();
        const int fd = Connect(std::atoi(said->c_str() + said->rfind(':') + 1));
        ASSERT_GE(fd, 0) << *said;
        constexpr std::size_t kFlood = 100 << 20;
        std::size_t sent = 0;
        while (sent < kFlood) {
            const ssize_t n = ::send(fd, c.chunk.data(), c.chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            pollfd p{fd, POLLOUT, 0};
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                break;
            if (::poll(&p, 1, 2000) <= 0)
                break;  // held back
        }
        const long peakKb = PeakMemoryKb(m.Pid());
        RecordProperty(std::string("peak_memory_kb ") + c.name, static_cast<int>(peakKb));
        std::printf("brenlo-monitor --listen tcp%s, %zu MB of %s taken: peak memory %ld kB\n",
                    c.options.empty() ? "" : " --answer", sent >> 20, c.name, peakKb);
        EXPECT_GT(peakKb, 0);
#ifndef __SANITIZE_ADDRESS__
        // AddressSanitizer keeps freed blocks in quarantine (256 MB by default), so there the
        // peak says nothing of what the monitor holds.
        EXPECT_LT(peakKb, 64 * 1024) << "the flood piled up in the monitor";
#endif
        ::close(fd);
        m.Signal(SIGTERM);
        const auto status = m.WaitExit();
        const std::string error = m.RemainingError();
        EXPECT_EQ(status, 0) << error;
        if (c.said) {
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
        }
    }
}

} // namespace
