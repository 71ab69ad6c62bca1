// brenlo-monitor as a program: frames written to its virtual line, or to a device it reads,
// come out decoded; it ends cleanly on signals and on the sender going away; errors are clear.

#include "child_process.h"
#include "files.h"
#include "hex_bytes.h"
#include "hex_command.h"
#include "monitor_output.h"
#include "pty_line.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using MonitorProcess = ChildProcess;
using std::chrono::milliseconds;

const std::string kMonitor = BRENLO_MONITOR_PATH;
const std::string kSend = BRENLO_SEND_PATH;

// The sending end of the monitor's virtual line: the path it names, opened write-only.
class LineWriter {
public:
    explicit LineWriter(const std::string& path) : m_fd(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)) {}
    ~LineWriter() { Close(); }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Writes every byte of `hex` (a command text) at once; false when the write fails.
    bool Write(const std::string& hex)
    {
        const Bytes bytes = Hex(hex);
        return m_fd >= 0 && write(m_fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

std::string StartVirtual(MonitorProcess& m)
{
    const auto first = m.ReadLine();
    EXPECT_TRUE(first.has_value()) << "no first line; stderr: " << m.RemainingError();
    const std::string path = first ? VirtualLinePath(*first) : "";
    EXPECT_FALSE(path.empty()) << (first ? *first : "");
    return path;
}

std::vector<std::string> LinesToEnd(MonitorProcess& m)
{
    std::vector<std::string> lines;
    while (auto line = m.ReadLine())
        lines.push_back(*line);
    return lines;
}

void Sleep(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

// Waits for the monitor to print the record of what was just written, which it has read by
// then: a pause after this is a pause between the two records' arrival times, however late
// a loaded machine lets the monitor read.
std::string Printed(MonitorProcess& m)
{
    const auto line = m.ReadLine();
    EXPECT_TRUE(line.has_value()) << m.RemainingError();
    return line.value_or("");
}

TEST(MonitorProgram, VirtualLineDecodesFramesInOrderAndEndsWhenTheSenderCloses)
{
    MonitorProcess m(kMonitor, {"--virtual"});
    const std::string path = StartVirtual(m);
    ASSERT_FALSE(path.empty());
    // Nobody has opened the line yet: the monitor waits rather than taking that as the end.
    Sleep(200);
    ASSERT_TRUE(m.Running());

    LineWriter sender(path);
    ASSERT_TRUE(sender.IsOpen());
    ASSERT_TRUE(sender.Write("81 01 06 01 18 17 01 03 FF"));
    std::vector<std::string> lines{Printed(m)};
    Sleep(100);
    ASSERT_TRUE(sender.Write("81 01 06 01 18 17 03 03 FF"));
    ASSERT_TRUE(sender.Write("13 37"));
    ASSERT_TRUE(sender.Write("FF 01 00 04 FF 00 05"));
    Sleep(50);
    sender.Close();

    EXPECT_EQ(m.WaitExit(), 0);
    for (const std::string& line : LinesToEnd(m))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Body(lines[0]), "VISCA     81 01 06 01 18 17 01 03 FF  pan/tilt drive: left (pan speed 18, tilt speed 17)");
    EXPECT_EQ(Body(lines[1]), "VISCA     81 01 06 01 18 17 03 03 FF  pan/tilt drive: stop (pan speed 18, tilt speed 17)");
    EXPECT_EQ(Body(lines[2]), "UNKNOWN   13 37                       unknown bytes");
    EXPECT_EQ(Body(lines[3]), "PELCO-D   FF 01 00 04 FF 00 05        left (pan speed FF)  [sum MISMATCH: expected 04]");
    EXPECT_EQ(lines[0].substr(12, 9), "      - m");
    // The gaps are in milliseconds; the upper bounds leave room for a loaded machine.
    EXPECT_GT(GapMs(lines[1]), 90.0);
    EXPECT_LT(GapMs(lines[1]), 10000.0);
    EXPECT_LT(GapMs(lines[2]), 10000.0);
}

TEST(MonitorProgram, JsonLinesParse)
{
    MonitorProcess m(kMonitor, {"--virtual", "--json"});
    const std::string path = StartVirtual(m);
    ASSERT_FALSE(path.empty());
    std::vector<std::string> lines;
    {
        LineWriter sender(path);
        ASSERT_TRUE(sender.Write("01 06 00 01 00 02 59 CB"));
        lines.push_back(Printed(m));
        Sleep(100);
        ASSERT_TRUE(sender.Write("A0 01 00 04 10 00 AF 15"));
    }
    EXPECT_EQ(m.WaitExit(), 0);
    for (const std::string& line : LinesToEnd(m))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);

    std::vector<QJsonObject> objects;
    for (const auto& line : lines) {
        QJsonParseError error{};
        const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
        ASSERT_TRUE(doc.isObject()) << line;
        objects.push_back(doc.object());
    }
    const QJsonObject& modbus = objects[0];
    EXPECT_EQ(modbus["protocol"].toString(), "MODBUS");
    EXPECT_EQ(modbus["bytes"].toString(), "01 06 00 01 00 02 59 CB");
    EXPECT_EQ(modbus["meaning"].toString(), "send infrared command 2");
    EXPECT_TRUE(modbus["gap_ms"].isNull());
    ASSERT_EQ(modbus["checks"].toArray().size(), 1);
    EXPECT_EQ(modbus["checks"][0]["check"].toString(), "crc");
    EXPECT_TRUE(modbus["checks"][0]["ok"].toBool());

    const QJsonObject& pelcoP = objects[1];
    EXPECT_EQ(pelcoP["protocol"].toString(), "PELCO-P");
    EXPECT_EQ(pelcoP["meaning"].toString(), "left (pan speed 10)");
    ASSERT_EQ(pelcoP["checks"].toArray().size(), 2);
    EXPECT_EQ(pelcoP["checks"][0]["check"].toString(), "xor 2-6");
    EXPECT_TRUE(pelcoP["checks"][0]["ok"].toBool());
    EXPECT_EQ(pelcoP["checks"][1]["check"].toString(), "xor 1-7");
    EXPECT_FALSE(pelcoP["checks"][1]["ok"].toBool());
    EXPECT_EQ(pelcoP["checks"][1]["expected"].toString(), "1A");
    EXPECT_GT(pelcoP["gap_ms"].toDouble(), 90.0);
    EXPECT_LT(pelcoP["gap_ms"].toDouble(), 10000.0);  // milliseconds, with room for a loaded machine
    EXPECT_GT(pelcoP["time_s"].toDouble(), modbus["time_s"].toDouble());
}

TEST(MonitorProgram, StayWaitsForTheNextSenderAndSignalsEndIt)
{
    for (const int sig : {SIGINT, SIGTERM}) {
        MonitorProcess m(kMonitor, {"--virtual", "--stay"});
        const std::string path = StartVirtual(m);
        ASSERT_FALSE(path.empty());
        std::vector<std::string> lines;
        for (const char* frame : {"81 01 06 04 FF", "81 01 06 05 FF"}) {
            LineWriter sender(path);
            ASSERT_TRUE(sender.Write(frame));
            lines.push_back(Printed(m));
        }
        Sleep(100);
        EXPECT_TRUE(m.Running()) << "signal " << sig;
        m.Signal(sig);
        EXPECT_EQ(m.WaitExit(), 0) << "signal " << sig;
        for (const std::string& line : LinesToEnd(m))
            lines.push_back(line);
        ASSERT_EQ(lines.size(), 2u) << "signal " << sig;
        EXPECT_EQ(Body(lines[0]), "VISCA     81 01 06 04 FF              pan/tilt home");
        EXPECT_EQ(Body(lines[1]), "VISCA     81 01 06 05 FF              pan/tilt reset");
    }
}

// A pseudo-terminal line made by the test stands in for a serial adapter: the monitor opens
// its slave as --device, the test writes to the master, and pulling it (closing the master)
// is the adapter being pulled out.

TEST(MonitorProgram, DeviceIsReadRawAndItsLossIsAnError)
{
    PtyLine line;
    ASSERT_TRUE(line.IsOpen());
    const std::string slave = line.SlavePath();

    MonitorProcess m(kMonitor, {"--device", slave, "--baud", "2400"});
    EXPECT_EQ(m.ReadErrorLine(), "brenlo-monitor: reading " + slave + " at 2400 8N1");
    // 0D and 13 pass only if the monitor has put the line into raw mode (no CR translation,
    // no XON/XOFF, no line buffering).
    ASSERT_TRUE(line.Write("01 06 00 01 00 0D 19 CF"));
    ASSERT_TRUE(line.Write("FF 01 00 08 00 13 1C"));
    const auto first = m.ReadLine();
    const auto second = m.ReadLine();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Body(*first), "MODBUS    01 06 00 01 00 0D 19 CF     send infrared command 13  [crc ok]");
    EXPECT_EQ(Body(*second), "PELCO-D   FF 01 00 08 00 13 1C        up (tilt speed 13)  [sum ok]");

    line.Pull();
    EXPECT_EQ(m.WaitExit(), 3);
    EXPECT_NE(m.RemainingError().find(slave), std::string::npos);
}

// A serial device is held with the lock the dialog and brenlo-send take: while the monitor
// reads it they find it busy, and a device one of them holds is refused unless --shared,
// which warns that the monitor then takes what that program waits for.
TEST(MonitorProgram, DeviceTakesTheSendersLock)
{
    PtyLine line({.raw = true});
    ASSERT_TRUE(line.IsOpen());
    const std::string slave = line.SlavePath();
    ScratchDir dir;
    const std::string settings = dir.file("system.ini");
    ASSERT_TRUE(WriteText(settings, "[videoparam]\nytxy=PELCO-D\n"));
    {
        MonitorProcess m(kMonitor, {"--device", slave});
        EXPECT_EQ(m.ReadErrorLine(), "brenlo-monitor: reading " + slave + " at 9600 8N1");
        ChildProcess send(kSend, {"--device", slave, "--settings", settings, "stop"});
        EXPECT_EQ(send.WaitExit(), 1);
        EXPECT_NE(send.RemainingError().find("brenlo-send: cannot open " + slave + ": busy"), std::string::npos);
        m.Signal(SIGTERM);
        EXPECT_EQ(m.WaitExit(), 0);
    }

    ChildProcess holder(kSend, {"--device", slave, "--settings", settings, "left", "wait", "30000"});
    EXPECT_EQ(line.Read(7), Hex("FF 01 00 04 FF 00 04"));  // the holder has the line open
    {
        MonitorProcess m(kMonitor, {"--device", slave});
        EXPECT_EQ(m.WaitExit(), 1);
        EXPECT_EQ(m.RemainingError(), "brenlo-monitor: cannot open " + slave
                      + ": busy: in use by another program (the dialog or brenlo-send); --shared reads it anyway\n");
    }
    {
        MonitorProcess m(kMonitor, {"--device", slave, "--shared"});
        EXPECT_EQ(m.ReadErrorLine(), "brenlo-monitor: warning: " + slave
                      + " is in use by another program; what the monitor reads, that program does not get, its answers among them");
        EXPECT_EQ(m.ReadErrorLine(), "brenlo-monitor: reading " + slave + " at 9600 8N1");
        m.Signal(SIGTERM);
        EXPECT_EQ(m.WaitExit(), 0);
    }
    // The holder's line goes away: it ends by itself and gives the lock up.
    line.Pull();
    EXPECT_EQ(holder.WaitExit(), 1);
}

// A flood is printed a read's worth of lines at a time, far more than a pipe holds: every
// line comes out, whole and in order, while the sender is still writing.
TEST(MonitorProgram, AFloodComesOutWholeAndInOrder)
{
    MonitorProcess m(kMonitor, {"--virtual"});
    const std::string path = StartVirtual(m);
    ASSERT_FALSE(path.empty());
    const char* const kFrames[] = {"81 01 06 01 18 17 01 03 FF", "FF 01 00 04 FF 00 04", "01 06 00 01 00 02 59 CB"};
    const std::string kBodies[] = {
        "VISCA     81 01 06 01 18 17 01 03 FF  pan/tilt drive: left (pan speed 18, tilt speed 17)",
        "PELCO-D   FF 01 00 04 FF 00 04        left (pan speed FF)  [sum ok]",
        "MODBUS    01 06 00 01 00 02 59 CB     send infrared command 2  [crc ok]",
    };
    constexpr int kRounds = 1000;  // 3000 lines, about 300 KB of text
    std::string burst;
    for (const char* f : kFrames)
        burst += std::string(burst.empty() ? "" : " ") + f;
    bool written = true;
    std::thread sender([&] {
        LineWriter line(path);
        for (int i = 0; i < kRounds && written; ++i)
            written = line.Write(burst);
    });
    int lines = 0;
    for (int i = 0; i < kRounds * 3; ++i, ++lines) {
        const auto line = m.ReadLine();
        if (!line || Body(*line) != kBodies[i % 3]) {
            ADD_FAILURE() << "line " << i << ": " << (line ? *line : "none");
            break;
        }
    }
    sender.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(lines, kRounds * 3);
    EXPECT_EQ(m.WaitExit(), 0);
}

// The monitor reads the line on one thread and writes its output on another: a reader slow
// to take the output (a pipe of one page nobody reads yet) does not hold the reading up, so a
// pause on the line meanwhile is heard as the pause it is, and the frame it cuts is
// incomplete. Only far behind (a megabyte of lines) does the output hold the reading back,
// and then nothing is lost: a burst that outruns the output by far comes out whole, in order.
TEST(MonitorProgram, ASlowReaderOfTheOutputHoldsTheReadingBackOnlyFarBehind)
{
    const std::string home = "81 01 06 04 FF ";
    {
        MonitorProcess m(kMonitor, {"--virtual"});
        const std::string path = StartVirtual(m);
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(m.ShrinkOutputPipe());
        LineWriter sender(path);
        ASSERT_TRUE(sender.IsOpen());
        std::string burst;
        for (int i = 0; i < 100; ++i)
            burst += home;
        ASSERT_TRUE(sender.Write(burst + "81 01 06 01 18"));
        Sleep(300);
        ASSERT_TRUE(sender.Write("17 01 03 FF"));
        Sleep(100);
        sender.Close();
        const auto lines = LinesToEnd(m);
        ASSERT_EQ(lines.size(), 102u);
        EXPECT_EQ(Body(lines[99]), "VISCA     81 01 06 04 FF              pan/tilt home");
        EXPECT_EQ(Body(lines[100]).rfind("UNKNOWN   81 01 06 01 18", 0), 0u) << lines[100];
        EXPECT_NE(lines[100].find("incomplete VISCA"), std::string::npos) << lines[100];
        EXPECT_EQ(Body(lines[101]).rfind("UNKNOWN   17 01 03 FF", 0), 0u) << lines[101];
        EXPECT_EQ(m.WaitExit(), 0);
    }
    {
        MonitorProcess m(kMonitor, {"--virtual"});
        const std::string path = StartVirtual(m);
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(m.ShrinkOutputPipe());
        constexpr int kFrames = 40000;
        std::string burst;
        for (int i = 0; i < kFrames; ++i)
            burst += home;
        bool written = false;
        std::thread sending([&] {
            LineWriter sender(path);
            written = sender.Write(burst + "81 01 06 01 18 17 01 03 FF");
        });
        Sleep(300);  // the monitor is held meanwhile, the line written in full
        const auto lines = LinesToEnd(m);
        sending.join();
        EXPECT_TRUE(written);
        ASSERT_EQ(lines.size(), kFrames + 1u);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return Body(l).rfind("VISCA     81 01 06 04 FF ", 0) == 0; }),
                  kFrames);
        EXPECT_EQ(Body(lines.back()), "VISCA     81 01 06 01 18 17 01 03 FF  pan/tilt drive: left (pan speed 18, tilt speed 17)");
        EXPECT_EQ(m.WaitExit(), 0);
    }
}

// A capture cut short must be told from a whole one: a write of the output that fails ends
// the monitor with status 4 and the reason on standard error, wherever in the run it happens.
TEST(MonitorProgram, OutputThatCannotBeWrittenEndsWithStatusFour)
{
    {
        // The first line, the virtual line's path, already cannot be written.
        MonitorProcess m(kMonitor, {"--virtual"}, "/dev/full");
        EXPECT_EQ(m.WaitExit(), 4);
        EXPECT_NE(m.RemainingError().find("brenlo-monitor: cannot write the output: No space left on device"),
                  std::string::npos);
    }
    {
        // The device prints nothing until a frame arrives.
        PtyLine line;
        ASSERT_TRUE(line.IsOpen());
        const std::string slave = line.SlavePath();
        MonitorProcess m(kMonitor, {"--device", slave}, "/dev/full");
        EXPECT_EQ(m.ReadErrorLine(), "brenlo-monitor: reading " + slave + " at 9600 8N1");
        EXPECT_TRUE(m.Running());
        ASSERT_TRUE(line.Write("81 01 06 04 FF"));
        EXPECT_EQ(m.WaitExit(), 4);
        EXPECT_EQ(m.ReadErrorLine(), "brenlo-monitor: cannot write the output: No space left on device");
    }
    {
        // A file-size limit stops a capture to a file part way (the signal the system sends
        // for it would otherwise kill the monitor with nothing said).
        ScratchDir dir;
        std::string capture;
        CommandFrame frame;
        HexTextToBytes("81 01 06 01 18 17 01 03 FF", frame);
        for (int i = 0; i < 40; ++i)
            capture.append(frame.begin(), frame.end());
        WriteText(dir.file("capture.bin"), capture);
        const std::string output = dir.file("frames.txt");
        MonitorProcess m("/usr/bin/prlimit", {"--fsize=1000", kMonitor, "--device", dir.file("capture.bin")}, output);
        EXPECT_EQ(m.WaitExit(), 4);
        EXPECT_NE(m.RemainingError().find("brenlo-monitor: cannot write the output: File too large"), std::string::npos);
        EXPECT_EQ(std::filesystem::file_size(output), 1000u);
    }
}

TEST(MonitorProgram, AReaderThatGoesAwayIsAnOrdinaryEnd)
{
    PtyLine line;
    ASSERT_TRUE(line.IsOpen());
    const std::string slave = line.SlavePath();
    MonitorProcess m(kMonitor, {"--device", slave});
    EXPECT_EQ(m.ReadErrorLine(), "brenlo-monitor: reading " + slave + " at 9600 8N1");
    ASSERT_TRUE(line.Write("81 01 06 04 FF"));
    EXPECT_EQ(m.ReadLine().has_value(), true);
    m.CloseOutput();
    ASSERT_TRUE(line.Write("81 01 06 05 FF"));
    EXPECT_EQ(m.WaitExit(), 0);
    EXPECT_EQ(m.RemainingError(), "");
}

TEST(MonitorProgram, BadArgumentsAndUnopenableDevices)
{
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } kCases[] = {
        {{"--device", "/nonexistent/ttyBRENLO"}, 1, "brenlo-monitor: cannot open /nonexistent/ttyBRENLO: No such file or directory"},
        {{"--device", "/proc/version", "--baud", "2400"}, 0, ""},  // not a terminal: read to its end
        {{}, 2, "brenlo-monitor: give one of --device PATH, --virtual or --listen KIND:PORT"},
        {{"--device", "/dev/null", "--virtual"}, 2, "brenlo-monitor: give one of --device PATH, --virtual or --listen KIND:PORT"},
        {{"--device", "/dev/null", "--baud", "1234"}, 2, "brenlo-monitor: unsupported line speed '1234'"},
        {{"--virtual", "--baud", "9600"}, 2, "brenlo-monitor: --baud applies to --device only"},
        {{"--device", "/dev/null", "--stay"}, 2, "brenlo-monitor: --stay applies to --virtual only"},
        {{"--virtual", "--shared"}, 2, "brenlo-monitor: --shared applies to --device only"},
        {{"--device"}, 2, "brenlo-monitor: --device needs a path"},
        {{"--fast"}, 2, "brenlo-monitor: unknown argument '--fast'"},
    };
    for (const auto& c : kCases) {
        MonitorProcess m(kMonitor, c.args);
        EXPECT_EQ(m.WaitExit(), c.status) << c.message;
        const std::string err = m.RemainingError();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }

    MonitorProcess help(kMonitor, {"--help"});
    EXPECT_EQ(help.WaitExit(), 0);
    const auto usage = help.ReadLine();
    ASSERT_TRUE(usage.has_value());
    EXPECT_EQ(usage->rfind("usage: brenlo-monitor --device PATH", 0), 0u) << *usage;
}

} // namespace
