// The serial layer on Windows: CMSComm over the Win32 line, on a COM port that Wine maps to a
// pseudo-terminal pair (wine_pty.h). What arrives at the master and the line settings read there
// with tcgetattr are the device's side; the failure reasons are the ones the dialog words.
//
// What Wine cannot show: a real adapter's driver (its own buffer sizes, and the errors a pulled
// USB adapter gives, which here are those of a pseudo-terminal that hung up), the parity and
// data bits (a pseudo-terminal keeps 8N), and Windows's own refusal of a second open of a COM
// port (Wine lets it through, so "busy" here comes from the mark the line leaves on the device
// for our own programs; a port held by another Windows program is refused with "access
// denied", which the line words as busy, only on Windows itself).

#include "connect_sequence.h"
#include "files.h"
#include "heard_tap.h"
#include "hex_bytes.h"
#include "mscomm.h"
#include "serial_error.h"
#include "wine_pty.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class Win32SerialLink : public ::testing::Test {
protected:
    void SetUp() override { MapPort(3, m_pty->Port()); }

    // The [ports] entry the operator writes for an adapter: COM3=COM21.
    void MapPort(int port, const std::string& device)
    {
        WriteText("system.ini", "[videoparam]\r\nytxy=VISCA\r\n[Ports]\r\ncom" + std::to_string(port) + "="
                                    + device + "\r\n");
    }
    static void Connect(CMSComm& comm, const std::string& settings = "9600,n,8,1")
    {
        RunConnectSequence(comm, 3, settings);
    }

    ScratchWorkingDir m_dir;
    std::unique_ptr<WinePty> m_pty = std::make_unique<WinePty>();
    CMSComm m_comm;  // declared last: closed before the pair goes away
};

struct LineCase {
    const char* settings;
    int speed;
    int twoStop;
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.settings; }
};

class Win32LineSettings : public Win32SerialLink, public ::testing::WithParamInterface<LineCase> {};

void ExpectLine(std::map<std::string, int> line, const LineCase& c)
{
    EXPECT_EQ(line["speed"], c.speed);
    EXPECT_EQ(line["ispeed"], c.speed);
    EXPECT_EQ(line["csize"], 8);
    EXPECT_EQ(line["cstopb"], c.twoStop);
    // No flow control of either kind, and bytes pass untranslated.
    EXPECT_EQ(line["crtscts"], 0);
    EXPECT_EQ(line["ixon"], 0);
    EXPECT_EQ(line["ixoff"], 0);
    EXPECT_EQ(line["opost"], 0);
}

// The open sets the line, and a new text applies to the open line at once.
TEST_P(Win32LineSettings, OpenAndChangeSetTheDevice)
{
    Connect(m_comm, "4800,n,8,1");
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    m_comm.SetSettings(GetParam().settings);
    ExpectLine(m_pty->Attributes(), GetParam());
    m_comm.SetPortOpen(false);

    Connect(m_comm, GetParam().settings);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    EXPECT_EQ(m_comm.GetSettings(), GetParam().settings);
    ExpectLine(m_pty->Attributes(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, Win32LineSettings, ::testing::Values(
    LineCase{"9600,n,8,1", 9600, 0},
    LineCase{"2400,n,8,1", 2400, 0},
    LineCase{"115200,n,8,2", 115200, 1}),
    [](const auto& info) {
        std::string name = info.param.settings;
        std::erase(name, ',');
        return name;
    });

TEST_F(Win32SerialLink, FramesArriveWholeAndInOrder)
{
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    EXPECT_EQ(m_comm.GetDevice(), m_pty->Port());
    m_comm.SetOutput({0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x03, 0x01, 0xFF});
    m_comm.SetOutput({0xFF, 0x01, 0x00, 0x08, 0x00, 0x20, 0x29});
    EXPECT_EQ(m_pty->Read(16), (Bytes{0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x03, 0x01, 0xFF,
                                      0xFF, 0x01, 0x00, 0x08, 0x00, 0x20, 0x29}));
    EXPECT_EQ(m_pty->ReadAll(), Bytes{});
}

TEST_F(Win32SerialLink, OpenIsExclusive)
{
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();

    CMSComm other;
    ASSERT_NO_THROW(Connect(other));
    EXPECT_FALSE(other.GetPortOpen());
    EXPECT_EQ(other.GetOpenError(), m_pty->Port() + ": busy: in use by another program");

    // The holder is not disturbed; once it lets go the other gets the port.
    m_comm.SetOutput({0x81, 0x09, 0x04, 0x47, 0xFF});
    EXPECT_EQ(m_pty->Read(5), (Bytes{0x81, 0x09, 0x04, 0x47, 0xFF}));
    m_comm.SetPortOpen(false);
    Connect(other);
    EXPECT_TRUE(other.GetPortOpen()) << other.GetOpenError();
    EXPECT_EQ(other.GetOpenError(), "");
}

// A port that is not there fails the open quietly with the reason; the next connect reads the
// mapping again.
TEST_F(Win32SerialLink, MissingPortFailsQuietlyAndRetryUsesEditedMapping)
{
    m_pty->Unmap();
    ASSERT_NO_THROW(Connect(m_comm));
    EXPECT_FALSE(m_comm.GetPortOpen());
    EXPECT_EQ(m_comm.GetOpenError(), m_pty->Port() + ": no such device");
    EXPECT_THROW(m_comm.SetOutput({0x01}), SerialError);

    auto replugged = std::make_unique<WinePty>();
    MapPort(3, replugged->Port());
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    m_comm.SetOutput({0x88, 0x30, 0x01, 0xFF});
    EXPECT_EQ(replugged->Read(4), (Bytes{0x88, 0x30, 0x01, 0xFF}));
    m_comm.SetPortOpen(false);
}

// Something that opens but is no serial port has no line settings to take.
TEST_F(Win32SerialLink, NonSerialDeviceIsNamedSo)
{
    MapPort(3, "\\\\.\\NUL");
    Connect(m_comm);
    EXPECT_FALSE(m_comm.GetPortOpen());
    EXPECT_EQ(m_comm.GetOpenError(), "\\\\.\\NUL: not a serial port, or it does not support the line settings");
}

TEST_F(Win32SerialLink, PulledAdapterRaisesThenCloseAndReopenWork)
{
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    m_comm.SetOutput({0x81, 0x01, 0x04, 0x07, 0x02, 0xFF});
    EXPECT_EQ(m_pty->Read(6), (Bytes{0x81, 0x01, 0x04, 0x07, 0x02, 0xFF}));

    m_pty->Pull();
    try {
        m_comm.SetOutput({0x81, 0x01, 0x04, 0x07, 0x03, 0xFF});
        ADD_FAILURE() << "a write to a vanished device was accepted";
    } catch (const SerialError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Writing to " + m_pty->Port()
                                                  + " failed: the device was removed or is not responding", 0),
                  0u)
            << e.what();
    }
    EXPECT_THROW(m_comm.SetOutput({0x01}), SerialError);
    EXPECT_NO_THROW(m_comm.SetPortOpen(false));
    EXPECT_FALSE(m_comm.GetPortOpen());

    m_pty = std::make_unique<WinePty>();
    MapPort(3, m_pty->Port());
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    m_comm.SetOutput({0x88, 0x30, 0x01, 0xFF});
    EXPECT_EQ(m_pty->Read(4), (Bytes{0x88, 0x30, 0x01, 0xFF}));
    EXPECT_EQ(m_pty->ReadAll(), Bytes{}) << "nothing of the refused frames follows";
}

// Nobody reads the far end: a send raises within a bound instead of hanging the window, and
// once the line drains the port works again.
TEST_F(Win32SerialLink, StuckDeviceRaisesInsteadOfHanging)
{
    Connect(m_comm, "115200,n,8,1");
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    const CommandFrame block(4096, 0x55);
    bool raised = false;
    for (int i = 0; i < 256 && !raised; ++i) {
        const auto start = std::chrono::steady_clock::now();
        try {
            m_comm.SetOutput(block);
        } catch (const SerialError& e) {
            raised = true;
            EXPECT_NE(std::string(e.what()).find("the device takes no data"), std::string::npos) << e.what();
            EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        }
    }
    ASSERT_TRUE(raised);

    m_pty->ReadAll();
    m_comm.SetOutput({0x88, 0x30, 0x01, 0xFF});
    const Bytes after = m_pty->ReadAll(2000);
    ASSERT_GE(after.size(), 4u);
    EXPECT_EQ(Bytes(after.end() - 4, after.end()), (Bytes{0x88, 0x30, 0x01, 0xFF}));
}

TEST_F(Win32SerialLink, KeptInputIsTakenAndAWaitEndsWhenBytesArrive)
{
    m_comm.SetReceiveInput(true);
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();

    m_pty->Write({0x90, 0x41, 0xFF, 0x90, 0x51, 0xFF});
    Bytes got;
    for (int i = 0; i < 200 && got.size() < 6; ++i) {  // 20 s at the most
        const CommandFrame more = m_comm.TakeInput(100);
        got.insert(got.end(), more.begin(), more.end());
    }
    EXPECT_EQ(got, (Bytes{0x90, 0x41, 0xFF, 0x90, 0x51, 0xFF}));
    EXPECT_EQ(m_comm.TakeInput(0), CommandFrame{});

    auto later = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(50ms);
        m_pty->Write({0x90, 0x50, 0x02, 0xFF});
    });
    const auto start = std::chrono::steady_clock::now();
    const CommandFrame reply = m_comm.TakeInput(30000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    later.get();
    EXPECT_FALSE(reply.empty());
    EXPECT_EQ(reply.front(), 0x90);

    m_comm.SetOutput({0x81, 0x09, 0x04, 0x47, 0xFF});
    EXPECT_EQ(m_pty->Read(5), (Bytes{0x81, 0x09, 0x04, 0x47, 0xFF}));
}

// With a tap (the dialog's line log), what arrived goes to it before the next frame is sent.
TEST_F(Win32SerialLink, TapHearsWhatCameBeforeEachSend)
{
    std::vector<std::string> heard;
    std::size_t received = 0;
    m_comm.SetTap({[&](std::span<const std::uint8_t> bytes) {
                       if (heard.empty() || heard.back() != "received")
                           heard.push_back("received");
                       received += bytes.size();
                   },
                   [&](const CommandFrame&) { heard.push_back("sent"); }});
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    m_comm.SetOutput({0x81, 0x09, 0x04, 0x47, 0xFF});
    EXPECT_EQ(m_pty->Read(5), (Bytes{0x81, 0x09, 0x04, 0x47, 0xFF}));
    m_pty->Write({0x90, 0x41, 0xFF, 0x90, 0x51, 0xFF});
    int sends = 1;
    for (; sends < 200 && received < 6; ++sends) {  // 20 s at the most
        std::this_thread::sleep_for(100ms);
        m_comm.SetOutput({0x88, 0x30, 0x01, 0xFF});
    }
    EXPECT_EQ(received, 6u);
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front(), "sent");
    EXPECT_EQ(heard.back(), "sent");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "sent"), sends);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "received"), 1);
}

TEST_F(Win32SerialLink, InputIsDroppedUnlessKeptAndALostLineRaises)
{
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    m_pty->Write({0x90, 0x41, 0xFF});
    EXPECT_EQ(m_comm.TakeInput(200), CommandFrame{});

    m_comm.SetPortOpen(false);
    m_comm.SetReceiveInput(true);
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    m_pty->Pull();
    try {
        for (int i = 0; i < 50; ++i)
            m_comm.TakeInput(100);
        ADD_FAILURE() << "a vanished device gave no error";
    } catch (const SerialError& e) {
        EXPECT_EQ(e.Problem().fault, SerialFault::DeviceRemoved) << e.what();
        EXPECT_EQ(e.Problem().line, m_pty->Port());
    }
}

const std::string kLeft = "81 01 06 01 18 17 01 03 FF";
const std::string kStop = "81 01 06 01 18 17 03 03 FF";
const std::string kAckCompletion = "90 41 FF 90 51 FF";

class Win32LineTap : public Win32SerialLink {
protected:
    Heard m_heard;
};

// The camera answers while nobody reads (the pause of a click pair): the next send hands those
// bytes on before its own frame; with the event loop running, answers come by themselves.
TEST_F(Win32LineTap, AnswersAreHeardInLineOrder)
{
    m_comm.SetTap(m_heard.Tap());
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();

    m_comm.SetOutput(Hex(kLeft));
    ASSERT_EQ(m_pty->Read(9), Hex(kLeft));
    m_pty->Write(Hex(kAckCompletion));
    ASSERT_TRUE(m_pty->WaitUntilWaitingAtSlave(6));
    m_comm.SetOutput(Hex(kStop));
    ASSERT_EQ(m_pty->Read(9), Hex(kStop));
    m_pty->Write(Hex("90 41 FF 55"));
    ASSERT_TRUE(m_heard.RunUntilReceived(10));
    EXPECT_EQ(m_heard.Events(), (std::vector<std::string>{
        "sent " + kLeft, "received " + kAckCompletion, "sent " + kStop, "received 90 41 FF 55"}));
}

// A port pulled while the event loop reads it: nothing is heard, the line stays open until it
// is closed and its next send says the device went away; opened again on a port that is
// there, the answers are heard again.
TEST_F(Win32LineTap, PulledAdapterWhileReadingIsLostAndReopenHearsAgain)
{
    m_comm.SetTap(m_heard.Tap());
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    m_pty->Pull();
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();

    EXPECT_TRUE(m_comm.GetPortOpen());
    for (int i = 0; i < 2; ++i) {
        try {
            m_comm.SetOutput(Hex(kLeft));
            ADD_FAILURE() << "send " << i << " to a vanished device went through";
        } catch (const SerialError& e) {
            EXPECT_EQ(e.Problem().fault, SerialFault::DeviceRemoved) << e.what();
            EXPECT_EQ(e.Problem().line, m_pty->Port());
        }
    }
    EXPECT_TRUE(m_heard.Events().empty());
    m_comm.SetPortOpen(false);

    m_pty = std::make_unique<WinePty>();
    MapPort(3, m_pty->Port());
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    m_comm.SetOutput(Hex(kStop));
    ASSERT_EQ(m_pty->Read(9), Hex(kStop));
    m_pty->Write(Hex(kAckCompletion));
    ASSERT_TRUE(m_heard.RunUntilReceived(6));
    EXPECT_EQ(m_heard.Events(), (std::vector<std::string>{"sent " + kStop, "received " + kAckCompletion}));
}

} // namespace
