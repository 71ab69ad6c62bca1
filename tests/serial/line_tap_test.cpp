// What passes a line, heard through CMSComm's tap: every frame sent and every byte that came
// back, from the line's readyRead while the event loop runs, and in line order when answers
// came while it did not (a click pair's pause). A serial device on a pseudo-terminal pair, and
// brenlo-monitor --answer as the camera at the far end of each kind of network line.

#include "child_process.h"
#include "heard_tap.h"
#include "hex_bytes.h"
#include "send_command.h"
#include "serial_link_fixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>

#include <unistd.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string kLeft = "81 01 06 01 18 17 01 03 FF";
const std::string kStop = "81 01 06 01 18 17 03 03 FF";
const std::string kAckCompletion = "90 41 FF 90 51 FF";

class LineTap : public SerialLink {
protected:
    Heard m_heard;
};

// The device answers while nobody reads (the pause of a click pair): the next send hands those
// bytes on before its own frame; with the event loop running, answers come by themselves.
TEST_F(LineTap, SerialDeviceAnswersAreHeardInLineOrder)
{
    m_comm.SetTap(m_heard.Tap());
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();

    SendHexCommand(m_comm, kLeft);
    ASSERT_EQ(m_pty->Take(9), kLeft);
    ASSERT_TRUE(m_pty->Write(kAckCompletion));
    ASSERT_TRUE(m_pty->WaitUntilReadableAtSlave(6));
    SendHexCommand(m_comm, kStop);
    ASSERT_EQ(m_pty->Take(9), kStop);
    ASSERT_TRUE(m_pty->Write("90 41 FF 55"));
    ASSERT_TRUE(m_heard.RunUntilReceived(10));
    EXPECT_EQ(m_heard.Events(), (std::vector<std::string>{
        "sent " + kLeft, "received " + kAckCompletion, "sent " + kStop, "received 90 41 FF 55"}));
}

// A pulled adapter: the next send fails as before, and the tap tells nothing more.
TEST_F(LineTap, PulledAdapterEndsTheHearing)
{
    m_comm.SetTap(m_heard.Tap());
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    m_pty->Pull();
    // A device that went away stays readable: the event loop must not spin on it. The loop
    // waits for events in between, so its processor time is a small part of the time waited
    // unless it spins (then it is all of it).
    const std::clock_t cpuBefore = std::clock();
    const auto before = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpuS = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_LT(cpuS, wallS / 2) << "processor " << cpuS << " s in " << wallS << " s";

    EXPECT_TRUE(m_comm.GetPortOpen());
    try {
        SendHexCommand(m_comm, kLeft);
        ADD_FAILURE() << "the send went through";
    } catch (const SerialError& e) {
        EXPECT_EQ(e.Problem().fault, SerialFault::DeviceRemoved);
    }
    EXPECT_TRUE(m_heard.Events().empty());
}

// A send from another handler of the same turn of the event loop takes the device's bytes
// before the port's own readyRead comes to them, which then reads nothing: that is no lost
// device, and the sends after it go out.
TEST_F(LineTap, ReadThatFindsNothingIsNoLostDevice)
{
    int wake[2];
    ASSERT_EQ(::pipe(wake), 0);
    // Made before the port opens, so that the loop turns to it first.
    QSocketNotifier notifier(wake[0], QSocketNotifier::Read);
    int sends = 0;
    std::string failed;
    const auto send = [&] {
        try {
            SendHexCommand(m_comm, kLeft);
            ++sends;
        } catch (const SerialError& e) {
            failed = e.what();
        }
    };
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char c;
        (void)::read(wake[0], &c, 1);
        send();
    });
    m_comm.SetTap(m_heard.Tap());
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    for (int round = 0; round < 20 && failed.empty(); ++round) {
        ASSERT_TRUE(m_pty->Write("90 41 FF"));
        ASSERT_TRUE(m_pty->WaitUntilReadableAtSlave(3));
        ASSERT_EQ(::write(wake[1], "x", 1), 1);
        ASSERT_TRUE(m_heard.RunUntilReceived(3u * (round + 1)));
        // The turn of the loop after it, where the port looks at its device.
        QCoreApplication::processEvents();
        send();
    }
    EXPECT_EQ(failed, "");
    EXPECT_EQ(sends, 40);
    ::close(wake[0]);
    ::close(wake[1]);
}

// brenlo-monitor --answer at the far end of each kind of network line: the answers come from
// the sockets' readyRead, without Telnet's doubled FF or VISCA over IP's headers.
class NetworkLineTap : public LineTap, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override
    {
        m_comm.SetPortOpen(false);
        if (m_monitor) {
            m_monitor->Signal(SIGTERM);
            m_monitor->WaitExit();
        }
    }

    std::unique_ptr<ChildProcess> m_monitor;
};

TEST_P(NetworkLineTap, AnswersOfTheFarEndAreHeard)
{
    m_monitor = std::make_unique<ChildProcess>(BRENLO_MONITOR_PATH,
                                               std::vector<std::string>{"--listen", std::string(GetParam()) + ":0", "--answer"});
    const std::string first = m_monitor->ReadLine().value_or("");
    const std::string prefix = "listening: ";
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << first << m_monitor->RemainingError();
    MapPort(3, first.substr(prefix.size()));
    m_comm.SetTap(m_heard.Tap());
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();

    SendHexCommand(m_comm, kLeft);
    ASSERT_TRUE(m_heard.RunUntilReceived(6));
    SendHexCommand(m_comm, kStop);
    ASSERT_TRUE(m_heard.RunUntilReceived(12));
    EXPECT_EQ(m_heard.Events(), (std::vector<std::string>{
        "sent " + kLeft, "received " + kAckCompletion, "sent " + kStop, "received " + kAckCompletion}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NetworkLineTap, ::testing::Values("tcp", "rfc2217", "udp", "visca-ip"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
