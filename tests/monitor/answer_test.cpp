// brenlo-monitor --answer: what a sender reads back from the line for each frame it writes,
// and how the monitor prints its own answers.

#include "child_process.h"
#include "hex_bytes.h"
#include "monitor_output.h"
#include "pty_line.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using MonitorProcess = ChildProcess;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const std::string kMonitor = BRENLO_MONITOR_PATH;
const std::string kSend = BRENLO_SEND_PATH;

// The sender's end of the monitor's virtual line: writes frames and reads what comes back, raw.
class Sender {
public:
    explicit Sender(const std::string& path) : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        termios t{};
        if (m_fd >= 0 && tcgetattr(m_fd, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(m_fd, TCSANOW, &t);
        }
    }
    ~Sender()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    bool IsOpen() const { return m_fd >= 0; }

    bool Write(const std::string& hex)
    {
        const Bytes f = Hex(hex);
        return write(m_fd, f.data(), f.size()) == static_cast<ssize_t>(f.size());
    }

    // What arrives until `count` bytes are there, or nothing more comes for `quiet`.
    Bytes Read(std::size_t count, milliseconds quiet = milliseconds(300))
    {
        Bytes got;
        while (got.size() < count) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(quiet.count())) <= 0)
                break;
            std::uint8_t buf[256];
            const ssize_t n = read(m_fd, buf, sizeof buf);
            if (n <= 0)
                break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    // Writes `hex` and returns what comes back: `answer`'s length in bytes, or less when the
    // line stays quiet (150 ms where no answer is due, 20 s where one is).
    Bytes Ask(const std::string& hex, const std::string& answer)
    {
        EXPECT_TRUE(Write(hex)) << hex;
        const std::size_t want = Hex(answer).size();
        return Read(want == 0 ? SIZE_MAX : want, milliseconds(want == 0 ? 150 : 20000));
    }

    // `count` bytes (20 s at most), with the span of their arrival: not before `earliest`,
    // until which the line was seen empty (it is known empty until `emptyUntil` when the
    // call begins), and by `read`, when the last of them had been read. A reader held up by a
    // loaded machine widens the span, never narrows it.
    struct Timed {
        Bytes bytes;
        Clock::time_point earliest, read;
    };
    Timed ReadTimed(std::size_t count, Clock::time_point emptyUntil)
    {
        constexpr milliseconds kLook(5);
        Timed t{{}, emptyUntil, {}};
        const auto end = Clock::now() + milliseconds(20000);
        while (t.bytes.size() < count && Clock::now() < end) {
            pollfd p{m_fd, POLLIN, 0};
            const auto looked = Clock::now();
            const int ready = poll(&p, 1, static_cast<int>(kLook.count()));
            if (ready == 0 && t.bytes.empty())
                t.earliest = std::max(t.earliest, looked + kLook);  // nothing the whole wait
            if (ready <= 0)
                continue;
            std::uint8_t buf[256];
            const ssize_t n = read(m_fd, buf, std::min(sizeof buf, count - t.bytes.size()));
            if (n <= 0)
                break;
            t.bytes.insert(t.bytes.end(), buf, buf + n);
        }
        t.read = Clock::now();
        return t;
    }

private:
    int m_fd;
};

struct Exchange {
    const char* frame;
    const char* answer;  // all the bytes read back; "" for none
};

struct AnswerCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<Exchange> exchanges;  // in order, on one line
};

// Zero delay keeps the table quick; the delay has its own test.
const AnswerCase kCases[] = {
    {"CommandsGetAckThenCompletion", {"--answer-delay", "0"},
     {{"81 01 06 01 18 17 01 03 FF", "90 41 FF 90 51 FF"},
      {"81 01 04 3F 02 02 FF", "90 41 FF 90 51 FF"}}},
    {"InquiriesAnswerFromTheCameraState", {"--answer-delay", "0"},
     {{"81 09 04 00 FF", "90 50 02 FF"},
      {"81 09 04 47 FF", "90 50 00 00 00 00 FF"},
      {"81 01 04 47 01 02 03 04 FF", "90 41 FF 90 51 FF"},
      {"81 09 04 47 FF", "90 50 01 02 03 04 FF"},
      {"81 01 04 48 02 0A 0B 0C FF", "90 41 FF 90 51 FF"},
      {"81 09 04 48 FF", "90 50 02 0A 0B 0C FF"},
      {"81 01 06 02 18 17 0F 0F 0F 0B 00 00 01 02 FF", "90 41 FF 90 51 FF"},
      {"81 09 06 12 FF", "90 50 0F 0F 0F 0B 00 00 01 02 FF"},
      {"81 01 06 04 FF", "90 41 FF 90 51 FF"},
      {"81 09 06 12 FF", "90 50 00 00 00 00 00 00 00 00 FF"},
      {"81 09 7E 7E FF", "90 60 02 FF"}}},
    {"StandbyCarriesOutNothingButPowerOn", {"--answer-delay", "0"},
     {{"81 01 04 00 03 FF", "90 41 FF 90 51 FF"},
      {"81 09 04 00 FF", "90 50 03 FF"},
      {"81 01 06 01 18 17 01 03 FF", "90 61 41 FF"},
      {"81 01 04 00 02 FF", "90 41 FF 90 51 FF"},
      {"81 01 06 01 18 17 01 03 FF", "90 41 FF 90 51 FF"}}},
    {"AddressSetMovesTheCamera", {"--answer-delay", "0"},
     {{"88 30 01 FF", "88 30 02 FF"},
      {"88 30 03 FF", "88 30 04 FF"},
      {"81 01 06 04 FF", ""},
      {"83 01 06 04 FF", "B0 41 FF B0 51 FF"},
      {"88 01 00 01 FF", "88 01 00 01 FF"}}},
    // Three at once: two sockets take the first two, the third finds the buffer full.
    {"TwoSocketsAtATime", {},
     {{"81 01 06 04 FF 81 01 06 05 FF 81 01 04 07 00 FF",
       "90 41 FF 90 42 FF 90 60 03 FF 90 51 FF 90 52 FF"}}},
    {"InfraredWritesAreEchoedOnlyAtUnitOne", {"--answer-delay", "0"},
     {{"01 06 00 01 00 02 59 CB", "01 06 00 01 00 02 59 CB"},
      {"01 06 00 00 00 04 88 09", "01 06 00 00 00 04 88 09"},
      {"02 06 00 01 00 02 59 F8", ""},   // unit 2: nobody there
      {"01 06 00 01 00 02 59 CC", ""}}}, // CRC wrong: the module ignores it
    {"PelcoGetsNoAnswer", {"--answer-delay", "0"},
     {{"FF 01 00 04 FF 00 04", ""},
      {"A0 01 00 04 10 00 AF 15", ""}}},
    {"AnswerErrorReplacesAckAndCompletion", {"--answer-delay", "0", "--answer-error", "41"},
     {{"81 01 06 01 18 17 01 03 FF", "90 61 41 FF"},
      {"81 09 04 00 FF", "90 50 02 FF"},
      {"88 30 01 FF", "88 30 02 FF"}}},
    {"AnswerErrorWithoutSocket", {"--answer-delay", "0", "--answer-error", "02"},
     {{"81 01 06 04 FF", "90 60 02 FF"}}},
};

class MonitorAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(MonitorAnswers, SenderReadsTheAnswers)
{
    const AnswerCase& c = GetParam();
    std::vector<std::string> args{"--virtual", "--answer"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    MonitorProcess m(kMonitor, args);
    const auto first = m.ReadLine();
    ASSERT_TRUE(first) << m.RemainingError();
    Sender sender(VirtualLinePath(*first));
    ASSERT_TRUE(sender.IsOpen());
    for (const Exchange& e : c.exchanges)
        EXPECT_EQ(sender.Ask(e.frame, e.answer), Hex(e.answer)) << e.frame;
}

INSTANTIATE_TEST_SUITE_P(Cases, MonitorAnswers, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The zoom position an inquiry reports moves while the zoom is driven and stays once stopped.
TEST(MonitorAnswer, ZoomPositionFollowsTheDrive)
{
    MonitorProcess m(kMonitor, {"--virtual", "--answer", "--answer-delay", "0"});
    const auto first = m.ReadLine();
    ASSERT_TRUE(first);
    Sender sender(VirtualLinePath(*first));
    auto position = [&] {
        const Bytes a = sender.Ask("81 09 04 47 FF", "90 50 00 00 00 00 FF");
        EXPECT_EQ(a.size(), 7u);
        return a.size() == 7 ? (a[2] << 12 | a[3] << 8 | a[4] << 4 | a[5]) : -1;
    };
    EXPECT_EQ(sender.Ask("81 01 04 07 02 FF", "90 41 FF 90 51 FF").size(), 6u);  // tele
    std::this_thread::sleep_for(milliseconds(200));
    const int moving = position();
    std::this_thread::sleep_for(milliseconds(100));
    const int later = position();
    EXPECT_GT(moving, 0);
    EXPECT_GT(later, moving);
    EXPECT_LT(later, 0x4000);
    EXPECT_EQ(sender.Ask("81 01 04 07 00 FF", "90 41 FF 90 51 FF").size(), 6u);  // stop
    const int stopped = position();
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(position(), stopped);
    EXPECT_EQ(sender.Ask("81 01 04 07 03 FF", "90 41 FF 90 51 FF").size(), 6u);  // wide
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_LT(position(), stopped);
}

// The ACK waits the delay after the command, the completion the delay after the ACK. Each time
// runs from before its start can have been to when its answer had been read, so a loaded
// machine can only lengthen it.
TEST(MonitorAnswer, DelayComesBeforeEachAnswer)
{
    MonitorProcess m(kMonitor, {"--virtual", "--answer", "--answer-delay", "150"});
    const auto first = m.ReadLine();
    ASSERT_TRUE(first);
    Sender sender(VirtualLinePath(*first));
    const auto sent = Clock::now();
    ASSERT_TRUE(sender.Write("81 01 06 04 FF"));
    const Sender::Timed ack = sender.ReadTimed(3, sent);
    EXPECT_EQ(ack.bytes, Hex("90 41 FF"));
    EXPECT_GE(ack.read - sent, milliseconds(150));
    const Sender::Timed completion = sender.ReadTimed(3, sent);
    EXPECT_EQ(completion.bytes, Hex("90 51 FF"));
    EXPECT_GE(completion.read - sent, milliseconds(300));
    // From the ACK: the line itself may show the ACK a little after it was written (the
    // system hands pseudo-terminal bytes on from a worker thread), which the bound allows for.
    EXPECT_GE(completion.read - ack.earliest, milliseconds(100));
}

QJsonObject Json(const std::string& line)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

// Both directions are printed, what the monitor wrote marked as its answer.
TEST(MonitorAnswer, AnswersArePrintedMarked)
{
    for (const bool json : {false, true}) {
        std::vector<std::string> args{"--virtual", "--answer"};
        if (json)
            args.push_back("--json");
        MonitorProcess m(kMonitor, args);
        const auto first = m.ReadLine();
        ASSERT_TRUE(first);
        {
            Sender sender(VirtualLinePath(*first));
            EXPECT_EQ(sender.Ask("01 06 00 01 00 02 59 CB", "01 06 00 01 00 02 59 CB").size(), 8u);
        }
        EXPECT_EQ(m.WaitExit(), 0);
        const auto question = m.ReadLine();
        const auto answer = m.ReadLine();
        ASSERT_TRUE(question && answer) << m.RemainingError();
        if (json) {
            EXPECT_EQ(Json(*question)["bytes"].toString(), "01 06 00 01 00 02 59 CB");
            EXPECT_FALSE(Json(*question).contains("answer"));
            EXPECT_EQ(Json(*answer)["bytes"].toString(), "01 06 00 01 00 02 59 CB");
            EXPECT_TRUE(Json(*answer)["answer"].toBool()) << *answer;
        } else {
            EXPECT_EQ(question->find("answer"), std::string::npos) << *question;
            EXPECT_NE(answer->find("01 06 00 01 00 02 59 CB     answer: "), std::string::npos) << *answer;
        }
    }
}

// With --device the monitor answers on the device it reads.
TEST(MonitorAnswer, DeviceIsAnsweredOn)
{
    PtyLine camera({.raw = true});
    ASSERT_TRUE(camera.IsOpen());
    const std::string slave = camera.SlavePath();
    MonitorProcess m(kMonitor, {"--device", slave, "--answer", "--answer-delay", "0"});
    ASSERT_TRUE(m.ReadErrorLine());  // "reading ... at 9600 8N1": the device is open
    EXPECT_TRUE(camera.Write("81 09 04 00 FF"));
    EXPECT_EQ(camera.Read(4), Hex("90 50 02 FF"));
}

// The next line of standard error that holds `text`; nothing when none comes in 20 s.
std::optional<std::string> ErrorLineWith(MonitorProcess& m, const std::string& text)
{
    while (auto line = m.ReadErrorLine())
        if (line->find(text) != std::string::npos)
            return line;
    return std::nullopt;
}

// --stay: a sender that goes is owed nothing more. Neither an answer written that it did not
// read nor one not yet due reaches the next sender, who reads the answers to its own frames
// only.
TEST(MonitorAnswer, TheNextSenderGetsNothingOwedToTheLast)
{
    MonitorProcess m(kMonitor, {"--virtual", "--stay", "--answer", "--answer-delay", "300"});
    const auto first = m.ReadLine();
    ASSERT_TRUE(first) << m.RemainingError();
    const std::string path = VirtualLinePath(*first);
    {
        Sender gone(path);
        ASSERT_TRUE(gone.Write("81 01 04 07 02 FF"));  // ACK after 300 ms, completion after 600 ms
        ASSERT_TRUE(m.ReadLine());                      // the command
        const auto ack = m.ReadLine();                  // the ACK, written and left unread
        ASSERT_TRUE(ack);
        EXPECT_NE(ack->find("answer: ACK"), std::string::npos) << *ack;
    }
    ASSERT_TRUE(ErrorLineWith(m, "the sender closed " + path));
    Sender next(path);
    ASSERT_TRUE(next.IsOpen());
    EXPECT_EQ(next.Ask("81 09 04 00 FF", "90 50 02 FF"), Hex("90 50 02 FF"));
    EXPECT_EQ(next.Read(SIZE_MAX, milliseconds(1000)), Bytes{}) << "the completion owed to the last sender came";
}

// The case as a tester meets it: a brenlo-send that gave up before the answers came, and a
// second run after it, which must be judged by the answers to its own frame. The monitor
// records what it answered: the second run's ACK and completion only.
TEST(MonitorAnswer, ASecondRunIsJudgedByItsOwnAnswers)
{
    MonitorProcess m(kMonitor, {"--virtual", "--stay", "--answer", "--answer-delay", "300"});
    const auto first = m.ReadLine();
    ASSERT_TRUE(first) << m.RemainingError();
    const std::string path = VirtualLinePath(*first);
    const std::vector<std::string> send{"--device", path, "--protocol", "VISCA", "--settings", "/nonexistent/system.ini"};
    auto run = [&](const char* timeoutMs) {
        std::vector<std::string> args = send;
        args.insert(args.end(), {"--reply-timeout", timeoutMs, "origin"});
        ChildProcess s(kSend, args);
        return s.WaitExit(milliseconds(40000));
    };
    EXPECT_EQ(run("100"), 4);  // no answer within 100 ms
    ASSERT_TRUE(ErrorLineWith(m, "the sender closed " + path));
    EXPECT_EQ(run("30000"), 0);
    m.Signal(SIGTERM);
    EXPECT_EQ(m.WaitExit(), 0);
    std::vector<std::string> bodies;
    while (const auto line = m.ReadLine())
        bodies.push_back(Body(*line));
    EXPECT_EQ(bodies, (std::vector<std::string>{
                          "VISCA     81 01 06 04 FF              pan/tilt home",
                          "VISCA     81 01 06 04 FF              pan/tilt home",
                          "VISCA     90 41 FF                    answer: ACK (socket 1)",
                          "VISCA     90 51 FF                    answer: completion (socket 1)",
                      }));
}

TEST(MonitorAnswer, BadAnswerOptions)
{
    const struct {
        std::vector<std::string> args;
        const char* message;
    } kBad[] = {
        {{"--virtual", "--answer-delay", "5"}, "brenlo-monitor: --answer-delay applies to --answer only"},
        {{"--virtual", "--answer-error", "41"}, "brenlo-monitor: --answer-error applies to --answer only"},
        {{"--virtual", "--answer", "--answer-delay", "-1"}, "brenlo-monitor: --answer-delay needs a time in milliseconds"},
        {{"--virtual", "--answer", "--answer-delay", "20000"}, "brenlo-monitor: --answer-delay needs a time in milliseconds"},
        {{"--virtual", "--answer", "--answer-error", "42"}, "brenlo-monitor: --answer-error needs a VISCA error code"},
        {{"--virtual", "--answer", "--answer-error", "0x41"}, "brenlo-monitor: --answer-error needs a VISCA error code"},
        {{"--virtual", "--answer", "--answer-error"}, "brenlo-monitor: --answer-error needs a VISCA error code"},
        {{"--answer"}, "brenlo-monitor: give one of --device PATH, --virtual or --listen KIND:PORT"},
        {{"--virtual", "--stuck", "pan"}, "brenlo-monitor: --stuck applies to --answer only"},
        {{"--virtual", "--move-time", "100"}, "brenlo-monitor: --move-time applies to --answer only"},
        {{"--virtual", "--camera-report", "r.json"}, "brenlo-monitor: --camera-report applies to --answer only"},
        {{"--virtual", "--answer", "--stuck", "iris"}, "brenlo-monitor: --stuck takes pan, tilt, zoom or focus, not 'iris'"},
        {{"--virtual", "--answer", "--move-time", "60001"}, "brenlo-monitor: --move-time needs a time in milliseconds"},
        {{"--virtual", "--answer", "--camera-report", ""}, "brenlo-monitor: --camera-report needs a camera report file"},
    };
    for (const auto& c : kBad) {
        MonitorProcess m(kMonitor, c.args);
        EXPECT_EQ(m.WaitExit(), 2) << c.message;
        const std::string err = m.RemainingError();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

} // namespace
