// Network lines that cannot be opened or are lost, against real sockets on loopback: what the
// open says and how long it takes, a far end that closes, and one that talks without pause.

#include "connect_sequence.h"
#include "line_address.h"
#include "loopback.h"
#include "send_command.h"
#include "ser2net_process.h"
#include "serial_error.h"
#include "serial_link_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <netinet/tcp.h>
#include <poll.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A TCP socket listening on 127.0.0.1 that the test itself accepts from, or never does.
class Listener {
public:
    explicit Listener(int backlog = 8)
    {
        m_fd = BoundLoopbackSocket(SOCK_STREAM, m_port);
        ::listen(m_fd, backlog);
    }
    ~Listener()
    {
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_fd);
    }
    std::string Url(const char* scheme) const { return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port); }
    int Port() const { return m_port; }
    // The connection the kernel has completed for the line under test.
    int Accept() { return ::accept(m_fd, nullptr, nullptr); }
    // Fills the accept queue, so that the next connection attempt gets no answer at all.
    void FillQueue()
    {
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            const sockaddr_in a = LoopbackAddress(m_port);
            ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
            m_fillers.push_back(fd);
        }
        std::this_thread::sleep_for(100ms);
    }

private:
    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

struct OpenFailure {
    const char* name;
    std::string value; // "{tcp}" / "{udp}": a loopback port of that kind where nothing answers
    SerialFault fault;
    std::string text;  // what the English wording says after the value
    friend void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }
};

// `s` with its "{tcp}" or "{udp}" replaced by the port `closed` now holds (on ::1 for a value
// that names it).
std::string WithClosedPort(std::string s, std::unique_ptr<ClosedLoopbackPort>& closed)
{
    const int family = s.find("[::1]") != std::string::npos ? AF_INET6 : AF_INET;
    for (const auto& [mark, type] : {std::pair{"{tcp}", SOCK_STREAM}, std::pair{"{udp}", SOCK_DGRAM}}) {
        const auto at = s.find(mark);
        if (at != std::string::npos) {
            closed = std::make_unique<ClosedLoopbackPort>(type, family);
            EXPECT_GT(closed->Port(), 0) << s;
            s.replace(at, 5, std::to_string(closed->Port()));
        }
    }
    return s;
}

class NetworkOpen : public SerialLink, public ::testing::WithParamInterface<OpenFailure> {};

// A failed open returns at once with the line closed and a reason naming the value; a
// malformed value is never handed to anything else.
TEST_P(NetworkOpen, FailsWithItsReason)
{
    const OpenFailure& c = GetParam();
    std::unique_ptr<ClosedLoopbackPort> closed;
    const std::string value = WithClosedPort(c.value, closed);
    MapPort(3, value);
    ASSERT_NO_THROW(Connect(m_comm));
    EXPECT_FALSE(m_comm.GetPortOpen());
    EXPECT_EQ(m_comm.GetDevice(), value);
    EXPECT_EQ(m_comm.GetOpenProblem().fault, c.fault);
    EXPECT_EQ(m_comm.GetOpenError(), value + c.text);
    EXPECT_THROW(m_comm.SetOutput({0x88, 0x30, 0x01, 0xFF}), SerialError);
}

INSTANTIATE_TEST_SUITE_P(Values, NetworkOpen, ::testing::Values(
    OpenFailure{"RefusedTcp", "tcp://127.0.0.1:{tcp}", SerialFault::ConnectionRefused, ": connection refused"},
    OpenFailure{"RefusedRfc2217", "rfc2217://127.0.0.1:{tcp}", SerialFault::ConnectionRefused, ": connection refused"},
    OpenFailure{"RefusedIpv6", "tcp://[::1]:{tcp}", SerialFault::ConnectionRefused, ": connection refused"},
    OpenFailure{"ViscaIpUnreachable", "visca-ip://127.0.0.1:{udp}", SerialFault::ConnectionRefused, ": connection refused"},
    OpenFailure{"UnknownHost", "tcp://camera.invalid:4001", SerialFault::HostNotFound, ": host not found"},
    OpenFailure{"UnknownHostViscaIp", "visca-ip://camera.invalid", SerialFault::HostNotFound, ": host not found"},
    OpenFailure{"NoPort", "tcp://10.0.0.5", SerialFault::BadLineAddress,
                ": not a device path or a line address (the port is missing, e.g. tcp://10.0.0.5:4001)"},
    OpenFailure{"PortOutOfRange", "udp://10.0.0.5:65536", SerialFault::BadLineAddress,
                ": not a device path or a line address (the port must be a number from 1 to 65535)"},
    OpenFailure{"NoScheme", "10.0.0.5:4001", SerialFault::BadLineAddress,
                ": not a device path or a line address (a network line is written as a URL, e.g. tcp://HOST:PORT)"},
    OpenFailure{"UnknownScheme", "telnet://10.0.0.5:23", SerialFault::BadLineAddress,
                ": not a device path or a line address (unknown scheme \"telnet\"; use tcp, rfc2217, udp or visca-ip)"},
    OpenFailure{"NoSuchIpv6Address", "visca-ip://[1::2::3]", SerialFault::BadLineAddress,
                ": not a device path or a line address (\"1::2::3\" is not an IPv6 address)"},
    OpenFailure{"NoSuchIpv4Address", "tcp://1.2.3.999:4001", SerialFault::BadLineAddress,
                ": not a device path or a line address (\"1.2.3.999\" is not an IPv4 address: four numbers from 0 to 255, e.g. 192.168.1.20)"},
    OpenFailure{"EmptyPartOfAName", "tcp://a..b:4001", SerialFault::BadLineAddress,
                ": not a device path or a line address (\"a..b\" is not a host name: a part between dots is empty)"}),
    [](const auto& info) { return std::string(info.param.name); });

class NetworkOpenTimeout : public NetworkOpen {};

// Far ends that never answer: the open gives up after 3 s, with the dialog's thread back
// soon after, never held for long. How soon is for a benchmark to measure: the upper bound
// here only catches an open held far beyond its time, with room for a loaded machine.
TEST_P(NetworkOpenTimeout, GivesUpAfterThreeSeconds)
{
    const OpenFailure& c = GetParam();
    Listener listener(c.value == "{full}" ? 0 : 8);
    int udp = -1;
    std::string value = c.value;
    if (c.value == "{full}") {
        listener.FillQueue();
        value = listener.Url("tcp");
    } else if (c.value == "{silent}") {
        value = listener.Url("rfc2217");
    } else {
        // A UDP socket that takes the RESET and never answers.
        int port = 0;
        udp = BoundLoopbackSocket(SOCK_DGRAM, port);
        value = "visca-ip://127.0.0.1:" + std::to_string(port);
    }
    MapPort(3, value);
    const auto start = Clock::now();
    Connect(m_comm);
    const auto took = Clock::now() - start;
    if (udp >= 0)
        ::close(udp);
    EXPECT_FALSE(m_comm.GetPortOpen());
    EXPECT_EQ(m_comm.GetOpenProblem().fault, c.fault);
    EXPECT_EQ(m_comm.GetOpenError(), value + c.text);
    EXPECT_GE(took, 2900ms);
    EXPECT_LT(took, 10s);
}

INSTANTIATE_TEST_SUITE_P(FarEnds, NetworkOpenTimeout, ::testing::Values(
    OpenFailure{"TcpWithoutAnswer", "{full}", SerialFault::NoAnswer, ": no answer within 3 s"},
    OpenFailure{"Rfc2217ServerThatNeverNegotiates", "{silent}", SerialFault::SettingsRefused,
                ": the server does not let the line settings be set"},
    OpenFailure{"ViscaIpCameraThatNeverAnswers", "{udp}", SerialFault::NoAnswer, ": no answer within 3 s"}),
    [](const auto& info) { return std::string(info.param.name); });

// The far end accepts, says something and closes: a line that keeps its input gives what
// was said, then raises, as every send does from then on; the next connect works.
TEST_F(SerialLink, FarEndThatClosesRaisesAndTheNextConnectWorks)
{
    Listener listener;
    MapPort(3, listener.Url("tcp"));
    m_comm.SetReceiveInput(true);
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    const int far = listener.Accept();
    ASSERT_EQ(::write(far, "\x90\x41\xFF", 3), 3);
    ::close(far);

    CommandFrame said;
    for (int i = 0; i < 200 && said.size() < 3; ++i) {  // 20 s at the most
        const CommandFrame more = m_comm.TakeInput(100);
        said.insert(said.end(), more.begin(), more.end());
    }
    EXPECT_EQ(said, (CommandFrame{0x90, 0x41, 0xFF}));
    const std::string closed = "Writing to " + listener.Url("tcp") + " failed: the far end closed the connection.";
    try {
        m_comm.TakeInput(1000);
        ADD_FAILURE() << "a closed connection gave no error";
    } catch (const SerialError& e) {
        EXPECT_EQ(e.what(), closed);
    }
    for (int i = 0; i < 2; ++i) {
        try {
            SendHexCommand(m_comm, "88 30 01 FF");
            ADD_FAILURE() << "a send on a closed connection was accepted";
        } catch (const SerialError& e) {
            EXPECT_EQ(e.what(), closed);
        }
    }

    m_comm.SetPortOpen(false);
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    const int again = listener.Accept();
    SendHexCommand(m_comm, "88 30 01 FF");
    std::uint8_t got[4] = {};
    pollfd p{again, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 20000), 0);
    EXPECT_EQ(::read(again, got, sizeof got), 4);
    EXPECT_EQ(CommandFrame(got, got + 4), (CommandFrame{0x88, 0x30, 0x01, 0xFF}));
    ::close(again);
}

// A far end that sends far more than any buffer holds before it reads anything (a camera
// streaming status) can only finish if the line keeps reading what it does not want. It
// does, and every frame sent meanwhile arrives.
TEST_F(SerialLink, ChattyFarEndNeverStallsTheLine)
{
    Listener listener;
    MapPort(3, listener.Url("tcp"));
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    const int far = listener.Accept();

    constexpr std::size_t kTalk = 32u << 20;
    std::atomic<bool> talked{false};
    std::thread talker([&] {
        const std::vector<std::uint8_t> chunk(1 << 16, 0x90);
        std::size_t sent = 0;
        while (sent < kTalk) {
            const ssize_t n = ::write(far, chunk.data(), chunk.size());
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
        talked = true;
    });
    int frames = 0;
    const auto deadline = Clock::now() + 10s;
    while (!talked && Clock::now() < deadline) {
        try {
            SendHexCommand(m_comm, "81 01 06 01 18 17 03 03 FF");
        } catch (const SerialError& e) {
            ADD_FAILURE() << "after " << frames << " frames: " << e.what();
            break;  // the talker is joined before the test ends
        }
        ++frames;
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(talked) << "the far end was still stuck writing after " << frames << " frames";
    if (!talked)
        ::shutdown(far, SHUT_RDWR);
    talker.join();

    std::vector<std::uint8_t> got;
    std::uint8_t buffer[4096];
    pollfd p{far, POLLIN, 0};
    while (got.size() < static_cast<std::size_t>(frames) * 9 && ::poll(&p, 1, 20000) > 0) {
        const ssize_t n = ::read(far, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.insert(got.end(), buffer, buffer + n);
    }
    ::close(far);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(frames) * 9);
    for (std::size_t i = 0; i < got.size(); i += 9)
        ASSERT_EQ(std::vector<std::uint8_t>(got.begin() + i, got.begin() + i + 9),
                  (std::vector<std::uint8_t>{0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x03, 0x03, 0xFF}));
}

// A far end that stops reading: once the system's buffers are full a send raises within its
// half second instead of holding the window, and the line is not given up: when the far end
// reads again, everything handed over before arrives, in order, and sending goes on.
TEST_F(SerialLink, FarEndThatStopsReadingMakesASendRaiseWithinItsBound)
{
    Listener listener;
    MapPort(3, listener.Url("tcp"));
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    const int far = listener.Accept();

    // Sends until three have raised. Each send gives up after its own half second, not after
    // the open's 3 s: the quickest of the three shows it on a loaded machine.
    const CommandFrame block(4096, 0x55);
    std::size_t handed = 0;
    int raised = 0;
    auto quickest = Clock::duration::max();
    for (int i = 0; i < 8192 && raised < 3; ++i) {
        const auto start = Clock::now();
        try {
            m_comm.SetOutput(block);
            handed += block.size();
        } catch (const SerialError& e) {
            ++raised;
            quickest = std::min(quickest, Clock::duration(Clock::now() - start));
            EXPECT_EQ(e.Problem().fault, SerialFault::NotTaken) << e.what();
        }
    }
    ASSERT_EQ(raised, 3) << "16 MiB went out to a far end that reads nothing";
    EXPECT_GE(quickest, 450ms);
    EXPECT_LT(quickest, 2s);

    std::atomic<std::size_t> got{0};
    std::atomic<bool> tail{false};
    std::thread reader([&] {
        std::uint8_t buffer[65536];
        pollfd p{far, POLLIN, 0};
        while (::poll(&p, 1, 20000) > 0) {
            const ssize_t n = ::read(far, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
            if (buffer[n - 1] == 0xFF) {
                tail = true;
                break;
            }
        }
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_NO_THROW(SendHexCommand(m_comm, "88 30 01 FF"));
    reader.join();
    ::close(far);
    EXPECT_TRUE(tail);
    EXPECT_EQ(got.load() % 4096, 4u);
    EXPECT_GE(got.load(), handed + 4);
}

} // namespace
