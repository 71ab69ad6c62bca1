// brenlo-send on VISCA over IP against a camera the test plays on a loopback UDP socket, one
// that behaves as a camera on a real network may: it drops datagrams, answers late, out of
// order, twice, from another socket, or with control errors, and the network before it may
// deliver a datagram twice. Each case's verdict follows from what that camera did (it
// records what it received, sent and carried out), never from brenlo-send's own rules.

#include "files.h"
#include "loopback.h"
#include "send_fixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <poll.h>

namespace {

using send_test::Patient;
using send_test::RunSend;
using send_test::ScratchSettings;
using send_test::SendRun;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

Bytes Datagram(std::uint8_t type0, std::uint8_t type1, std::uint32_t seq, const Bytes& payload)
{
    Bytes d(8 + payload.size());
    d[0] = type0;
    d[1] = type1;
    d[3] = static_cast<std::uint8_t>(payload.size());
    for (int i = 0; i < 4; ++i)
        d[4 + i] = static_cast<std::uint8_t>(seq >> (24 - 8 * i));
    std::copy(payload.begin(), payload.end(), d.begin() + 8);
    return d;
}
Bytes Reply(std::uint32_t seq, const std::string& hex) { return Datagram(0x01, 0x11, seq, Hex(hex)); }
Bytes ControlError(std::uint32_t seq, std::uint8_t code) { return Datagram(0x02, 0x00, seq, {0x0F, code}); }

// A message as the camera took it in.
struct Message {
    bool reset = false;
    std::uint32_t seq = 0;
    Bytes payload;
    int arrival = 1;  // 1 the first time this number came since the last RESET, 2 the next ...
};

// What the camera does with one message: the datagrams it sends back, each after its delay
// from the message's arrival, and whether it carried the message out.
struct Answer {
    std::vector<std::pair<milliseconds, Bytes>> send;
    bool carriedOut = false;
};
using Behaviour = std::function<Answer(const Message&)>;

// A camera that carries a command out and answers ACK and completion at once.
Answer Obey(const Message& m)
{
    return {{{milliseconds(0), Reply(m.seq, "90 41 FF")}, {milliseconds(0), Reply(m.seq, "90 51 FF")}}, true};
}

class LossyCamera {
public:
    explicit LossyCamera(Behaviour behave) : m_behave(std::move(behave))
    {
        m_fd = BoundLoopbackSocket(SOCK_DGRAM, m_port);
        EXPECT_GE(m_fd, 0);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LossyCamera()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    LossyCamera(const LossyCamera&) = delete;
    LossyCamera& operator=(const LossyCamera&) = delete;

    std::string Url() const { return "visca-ip://127.0.0.1:" + std::to_string(m_port); }

    std::vector<Message> Received()
    {
        const std::lock_guard lock(m_mutex);
        return m_received;
    }
    // The commands and inquiries it carried out, in order.
    std::vector<Bytes> CarriedOut()
    {
        const std::lock_guard lock(m_mutex);
        return m_carriedOut;
    }

private:
    void Serve()
    {
        std::multimap<Clock::time_point, Bytes> due;
        sockaddr_in peer{};
        while (!m_stop) {
            const auto now = Clock::now();
            while (!due.empty() && due.begin()->first <= now) {
                ::sendto(m_fd, due.begin()->second.data(), due.begin()->second.size(), 0,
                         reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
                due.erase(due.begin());
            }
            int wait = 20;
            if (!due.empty())
                wait = static_cast<int>(std::clamp<std::int64_t>(
                    std::chrono::duration_cast<milliseconds>(due.begin()->first - now).count(), 0, 20));
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, wait) <= 0)
                continue;
            std::uint8_t buffer[2048];
            socklen_t len = sizeof peer;
            const ssize_t n = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&peer), &len);
            if (n < 9)
                continue;
            const auto arrived = Clock::now();
            Message m;
            m.reset = buffer[0] == 0x02 && buffer[1] == 0x00 && buffer[8] == 0x01;
            m.seq = std::uint32_t{buffer[4]} << 24 | std::uint32_t{buffer[5]} << 16 | std::uint32_t{buffer[6]} << 8 | buffer[7];
            m.payload.assign(buffer + 8, buffer + n);
            // The network may deliver a message more than once: each copy comes to the camera.
            for (int copy = 0; copy < (m.reset ? 1 : m_copies); ++copy) {
                if (m.reset)
                    m_arrivals.clear();
                else
                    m.arrival = ++m_arrivals[m.seq];
                const Answer a = m.reset && m_resetsToDrop == 0
                    ? Answer{{{milliseconds(0), Datagram(0x02, 0x01, m.seq, {0x01})}}}
                    : m.reset ? Answer{} : m_behave(m);
                if (m.reset && m_resetsToDrop > 0)
                    --m_resetsToDrop;
                {
                    const std::lock_guard lock(m_mutex);
                    m_received.push_back(m);
                    if (a.carriedOut)
                        m_carriedOut.push_back(m.payload);
                }
                for (const auto& [after, datagram] : a.send)
                    due.emplace(arrived + after, datagram);
            }
        }
    }

public:
    int m_resetsToDrop = 0;  // set before brenlo-send starts
    int m_copies = 1;        // copies of each message the network delivers

private:
    Behaviour m_behave;
    int m_port = 0;
    int m_fd = -1;
    std::map<std::uint32_t, int> m_arrivals;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Message> m_received;
    std::vector<Bytes> m_carriedOut;
};

std::string Results(const std::vector<QJsonObject>& steps)
{
    std::string out;
    for (const auto& s : steps)
        out += (out.empty() ? "" : ", ") + s["result"].toString().toStdString()
            + (s["on_the_way_out"].toBool() ? " on the way out" : "");
    return out;
}

// The numbers of the messages the camera received, RESETs as "R", against `expected` in the
// same form. A run of one number may be longer than expected (a loaded machine can be slow to
// take an answer in and send once more), never shorter, and nothing else may come between.
void ExpectNumbers(const std::vector<Message>& received, const std::string& expected)
{
    std::vector<std::pair<std::string, int>> runs, want;
    auto add = [](std::vector<std::pair<std::string, int>>& to, const std::string& n) {
        if (!to.empty() && to.back().first == n)
            ++to.back().second;
        else
            to.push_back({n, 1});
    };
    std::string got;
    for (const Message& m : received) {
        const std::string n = m.reset ? "R" : std::to_string(m.seq);
        add(runs, n);
        got += (got.empty() ? "" : " ") + n;
    }
    std::size_t at = 0;
    while (at < expected.size()) {
        const std::size_t end = std::min(expected.find(' ', at), expected.size());
        add(want, expected.substr(at, end - at));
        at = end + 1;
    }
    bool fits = runs.size() == want.size();
    for (std::size_t i = 0; fits && i < runs.size(); ++i)
        fits = runs[i].first == want[i].first && runs[i].second >= want[i].second;
    EXPECT_TRUE(fits) << "the camera received " << got << ", expected " << expected;
}

const Bytes kOrigin = Hex("81 01 06 04 FF");

struct LossCase {
    const char* name;
    int resetsToDrop;
    Behaviour behave;
    std::vector<std::string> steps;
    int status;
    std::string results;
    std::string numbers;               // what the camera received (ExpectNumbers)
    std::vector<Bytes> carriedOut;     // what it carried out
    int copies = 1;                    // of each message, as the network delivers them
};

// A camera that checks numbers: it carries out the first copy of a message and answers it
// `after` its arrival, and refuses every later copy with 0F 01 at once.
Behaviour RefusesCopies(milliseconds ackAfter, milliseconds completionAfter)
{
    return [=](const Message& m) {
        if (m.arrival > 1)
            return Answer{{{milliseconds(0), ControlError(m.seq, 0x01)}}};
        return Answer{{{ackAfter, Reply(m.seq, "90 41 FF")}, {completionAfter, Reply(m.seq, "90 51 FF")}}, true};
    };
}

const Bytes kPresetSet = Hex("81 01 04 3F 01 03 FF");
const Bytes kZoomInquiry = Hex("81 09 04 47 FF");

// Datagrams lost, late, or answered with a control error, each case's verdict set by what the
// camera did: a command it carried out once and completed is carried out, whatever was lost
// on the way; one it refused, or never completed, is not.
const LossCase kLossCases[] = {
    {"LostResetGoesAgain", 1, Obey, {"origin"}, 0, "carried out", "R R 2", {kOrigin}},
    {"LostCommandGoesAgainWithItsNumber", 0,
     [](const Message& m) { return m.arrival == 1 ? Answer{} : Obey(m); },
     {"origin"}, 0, "carried out", "R 2 2", {kOrigin}},
    // The ACK and the completion were lost on the way back; the repeat tells the camera it
    // had the message, and its late completion ends the step.
    {"LostAckTheCameraHadIt", 0,
     [](const Message& m) {
         if (m.arrival == 1)
             return Answer{{{milliseconds(700), Reply(m.seq, "90 51 FF")}}, true};
         return Answer{{{milliseconds(0), ControlError(m.seq, 0x01)}}};
     },
     {"origin"}, 0, "carried out", "R 2 2", {kOrigin}},
    {"CompletionOvertakesItsAck", 0,
     [](const Message& m) {
         return Answer{{{milliseconds(0), Reply(m.seq, "90 51 FF")}, {milliseconds(30), Reply(m.seq, "90 41 FF")}}, true};
     },
     {"--retries", "0", "origin"}, 0, "carried out", "R 2", {kOrigin}},
    // A camera whose count differs: 0F 01 to the first, then RESET and the message once more.
    {"SequenceErrorGetsResetAndOneResend", 0,
     [](const Message& m) { return m.seq == 2 ? Answer{{{milliseconds(0), ControlError(m.seq, 0x01)}}} : Obey(m); },
     {"--retries", "0", "origin"}, 0, "carried out", "R 2 R 4", {kOrigin}},
    {"SequenceErrorAfterTheResetIsAnError", 0,
     [](const Message& m) { return Answer{{{milliseconds(0), ControlError(m.seq, 0x01)}}}; },
     {"--retries", "0", "origin"}, 3, "error", "R 2 R 4", {}},
    {"MessageErrorIsAnError", 0,
     [](const Message& m) { return Answer{{{milliseconds(0), ControlError(m.seq, 0x02)}}}; },
     {"--retries", "0", "origin"}, 3, "error", "R 2", {}},
    // A completion from a socket its ACK did not name completes nothing of this message.
    {"CompletionFromAnotherSocket", 0,
     [](const Message& m) {
         return Answer{{{milliseconds(0), Reply(m.seq, "90 41 FF")}, {milliseconds(0), Reply(m.seq, "90 52 FF")}}, true};
     },
     {"--retries", "0", "--reply-timeout", "500", "origin"}, 4, "no answer", "R 2", {kOrigin}},
    // A late duplicate of the move's completion comes ahead of the stop's refusal: the stop
    // was refused, and goes again on the way out, since the head still moves.
    {"LateDuplicateOfTheStepBefore", 0,
     [](const Message& m) {
         if (m.seq == 3)
             return Answer{{{milliseconds(0), Reply(2, "90 51 FF")}, {milliseconds(20), Reply(3, "90 61 41 FF")}}};
         return Obey(m);
     },
     {"--retries", "0", "left", "stop"}, 3, "carried out, error, carried out on the way out", "R 2 3 4",
     {Hex("81 01 06 01 18 17 01 03 FF"), Hex("81 01 06 01 18 17 03 03 FF")}},
    // The network delivers each message twice; the camera refuses the copy with 0F 01, which
    // comes before the ACK, or after it: the message was carried out once, and goes no more.
    {"DuplicateRefusedBeforeTheAck", 0, RefusesCopies(milliseconds(30), milliseconds(40)), {"preset-set", "3"}, 0,
     "carried out", "R 2 2", {kPresetSet}, 2},
    {"DuplicateRefusedAfterTheAck", 0,
     [](const Message& m) {
         if (m.arrival > 1)
             return Answer{{{milliseconds(10), ControlError(m.seq, 0x01)}}};
         return Answer{{{milliseconds(0), Reply(m.seq, "90 41 FF")}, {milliseconds(40), Reply(m.seq, "90 51 FF")}}, true};
     },
     {"origin", "preset-set", "3"}, 0, "carried out, carried out", "R 2 2 3 3", {kOrigin, kPresetSet}, 2},
    // An inquiry's answer is lost: it goes again under a new number, which the camera answers.
    {"InquiryAnswerLostGoesAgainUnderANewNumber", 0,
     [](const Message& m) {
         if (m.seq == 2)
             return Answer{{}, true};
         return Answer{{{milliseconds(0), Reply(m.seq, "90 50 01 02 03 04 FF")}}, true};
     },
     {"hex", "81 09 04 47 FF"}, 0, "carried out", "R 2 3", {kZoomInquiry, kZoomInquiry}},
};

// Test names and failure messages name the case, not its bytes.
void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class LossyLine : public ::testing::TestWithParam<LossCase> {};

TEST_P(LossyLine, VerdictFollowsWhatTheCameraDid)
{
    const LossCase& c = GetParam();
    LossyCamera camera(c.behave);
    camera.m_resetsToDrop = c.resetsToDrop;
    camera.m_copies = c.copies;
    ScratchSettings settings("VISCA");
    // A patient reply timeout unless the case sets its own. The cases about answers rather
    // than loss send nothing again (--retries 0): on a loaded machine a resend could cross an
    // answer to the first sending, which no sender can tell from an answer to the repeat.
    std::vector<std::string> args{"--device", camera.Url(), "--settings", settings.Path(), "--json"};
    args.insert(args.end(), c.steps.begin(), c.steps.end());
    const SendRun run = RunSend(Patient(args));
    EXPECT_EQ(run.status, c.status) << run.error;
    EXPECT_EQ(Results(run.Json()), c.results);
    ExpectNumbers(camera.Received(), c.numbers);
    EXPECT_EQ(camera.CarriedOut(), c.carriedOut);
}

INSTANTIATE_TEST_SUITE_P(Cases, LossyLine, ::testing::ValuesIn(kLossCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> Events(const QJsonObject& step)
{
    std::vector<std::string> events;
    for (const auto& e : step["line_events"].toArray())
        events.push_back(e.toString().toStdString());
    return events;
}

// --retries N sends a message that gets no answer N times more, no more and no fewer: the
// camera that never answers receives it N + 1 times, and each resend is said. A camera that
// refuses the repeat is said to have refused it, not to have carried the message out.
TEST(LossyLineReport, RetriesAreCountedAndSaid)
{
    for (const int retries : {0, 3}) {
        SCOPED_TRACE(retries);
        LossyCamera camera([](const Message&) { return Answer{}; });
        ScratchSettings settings("VISCA");
        const SendRun run = RunSend({"--device", camera.Url(), "--settings", settings.Path(), "--json", "--retries",
                                     std::to_string(retries), "--reply-timeout", "1500", "origin"});
        EXPECT_EQ(run.status, 4) << run.error;
        const auto received = camera.Received();
        EXPECT_EQ(std::count_if(received.begin(), received.end(), [](const Message& m) { return !m.reset && m.seq == 2; }),
                  retries + 1);
        const auto steps = run.Json();
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(Events(steps[0]), std::vector<std::string>(retries, "seq 2 sent again: no answer within 200 ms"));
    }

    LossyCamera camera([](const Message& m) {
        if (m.arrival == 1)
            return Answer{{{milliseconds(700), Reply(m.seq, "90 51 FF")}}, true};
        return Answer{{{milliseconds(0), ControlError(m.seq, 0x01)}}};
    });
    ScratchSettings settings("VISCA");
    const SendRun run = RunSend(Patient({"--device", camera.Url(), "--settings", settings.Path(), "--json", "--retries", "1", "origin"}));
    EXPECT_EQ(run.status, 0) << run.error;
    const auto steps = run.Json();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(Events(steps[0]), (std::vector<std::string>{
                                    "seq 2 sent again: no answer within 200 ms",
                                    "seq 2: the camera refused the repeat (0F 01: a number it has had); the answers to the "
                                    "first sending judge the step"}));
}

// A name that stands for two addresses, of which the first (::1) refuses: the open goes on to
// the second, whose camera gets a RESET numbered 1 and the first message after it 2, as after
// any open. The name is given by a hosts file of the test's own, which brenlo-send sees in a
// mount namespace of its own (unshare, as root).
TEST(LossyLineReport, ASecondAddressOfTheNameIsGreetedAsAnyOpen)
{
    if (ChildProcess("/usr/bin/unshare", {"-m", "true"}).WaitExit() != 0)
        GTEST_SKIP() << "no mount namespace of the test's own (unshare -m needs root): the name cannot be given two addresses";
    const int v6 = ::socket(AF_INET6, SOCK_DGRAM, 0);
    sockaddr_in6 loopback{};
    loopback.sin6_family = AF_INET6;
    loopback.sin6_addr = in6addr_loopback;
    const bool hasV6 = v6 >= 0 && ::bind(v6, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0;
    if (v6 >= 0)
        ::close(v6);
    if (!hasV6)
        GTEST_SKIP() << "no IPv6 loopback address to refuse the first open";

    LossyCamera camera(Obey);
    const std::string port = camera.Url().substr(camera.Url().rfind(':') + 1);
    ScratchDir dir;
    const std::string hosts = dir.file("hosts");
    // The resolver gives ::1 first (its precedence is the highest); nothing listens there.
    ASSERT_TRUE(WriteText(hosts, "::1 two-addresses.brenlo.test\n127.0.0.1 two-addresses.brenlo.test\n"));
    ScratchSettings settings("VISCA");
    ChildProcess send("/usr/bin/unshare",
                      {"-m", "sh", "-c", "mount --bind \"$0\" /etc/hosts && exec \"$@\"", hosts, BRENLO_SEND_PATH,
                       "--device", "visca-ip://two-addresses.brenlo.test:" + port, "--settings", settings.Path(), "--json",
                       "--reply-timeout", "30000", "origin"});
    EXPECT_EQ(send.WaitExit(), 0) << send.RemainingError();
    std::string numbers;
    for (const Message& m : camera.Received())
        numbers += (numbers.empty() ? "" : " ") + std::string(m.reset ? "R" : "") + std::to_string(m.seq);
    EXPECT_EQ(numbers, "R1 2");
}

// The late duplicate is shown as ignored, with the number it carried, and never judged.
TEST(LossyLineReport, IgnoredAnswersCarryTheirNumber)
{
    LossyCamera camera([](const Message& m) {
        if (m.seq == 3)
            return Answer{{{milliseconds(0), Reply(2, "90 51 FF")}, {milliseconds(20), Reply(3, "90 61 41 FF")}}};
        return Obey(m);
    });
    ScratchSettings settings("VISCA");
    const SendRun run = RunSend(
        Patient({"--device", camera.Url(), "--settings", settings.Path(), "--json", "--retries", "0", "left", "stop"}));
    const auto steps = run.Json();
    ASSERT_GE(steps.size(), 2u);
    const QJsonArray ignored = steps[1]["ignored"].toArray();
    ASSERT_EQ(ignored.size(), 1);
    EXPECT_EQ(ignored[0].toObject()["bytes"].toString(), "90 51 FF");
    EXPECT_EQ(ignored[0].toObject()["sequence"].toInt(), 2);
    const QJsonArray answers = steps[1]["answers"].toArray();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].toObject()["bytes"].toString(), "90 61 41 FF");
    EXPECT_EQ(answers[0].toObject()["sequence"].toInt(), 3);
}

} // namespace

namespace {

// A camera that floods the line with stray replies before it answers: the step shows the first
// of them and counts the rest, its line stays short, and the answer that follows judges it.
TEST(LossyLineReport, AFloodOfStrayRepliesIsCountedNotPrinted)
{
    LossyCamera camera([](const Message& m) {
        if (m.arrival > 1)  // the answers after the flood were lost in it
            return Obey(m);
        Answer a;
        for (std::uint32_t i = 0; i < 20000; ++i)
            a.send.push_back({milliseconds(0), Reply(1000 + i, "90 51 FF")});
        a.send.push_back({milliseconds(200), Reply(m.seq, "90 41 FF")});
        a.send.push_back({milliseconds(200), Reply(m.seq, "90 51 FF")});
        a.carriedOut = true;
        return a;
    });
    ScratchSettings settings("VISCA");
    const SendRun run = RunSend(Patient({"--device", camera.Url(), "--settings", settings.Path(), "--json", "origin"}));
    EXPECT_EQ(run.status, 0) << run.error;
    const auto steps = run.Json();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_LE(steps[0]["ignored"].toArray().size(), 64);
    EXPECT_GT(steps[0]["ignored_more"].toObject()["records"].toInt(), 0);
    EXPECT_LT(run.lines[0].size(), 64u << 10);
}

} // namespace
