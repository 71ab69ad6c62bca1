#include "line_settings.h"
#include "mscomm.h"
#include "processes.h"
#include "serial_error.h"
#include "serial_link_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cerrno>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------------------
// Line settings as the device has them after the open

// A pseudo-terminal always keeps 8 data bits and no parity, whatever it is told, so only the
// speed and the stop bits can differ between rows here.
struct LineCase {
    const char* name;
    const char* settings;
    speed_t speed;
    bool twoStop;
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.settings; }
};

class SerialLinkSettings : public SerialLink, public ::testing::WithParamInterface<LineCase> {};

void ExpectLine(const termios& t, const LineCase& c)
{
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t{CS8});
    EXPECT_EQ(t.c_cflag & PARENB, 0u);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop);
    // No flow control of either kind, and bytes pass untranslated.
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
}

TEST_P(SerialLinkSettings, OpenUsesTheSettings)
{
    Connect(m_comm, GetParam().settings);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    EXPECT_EQ(m_comm.GetSettings(), GetParam().settings);
    ExpectLine(m_pty->Attributes(), GetParam());
}

// While open, a new text applies at once.
TEST_P(SerialLinkSettings, OpenPortTakesNewSettingsAtOnce)
{
    Connect(m_comm, "1200,n,8,1");
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    m_comm.SetSettings(GetParam().settings);
    ExpectLine(m_pty->Attributes(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, SerialLinkSettings, ::testing::Values(
    LineCase{"Speed9600", "9600,n,8,1", B9600, false},
    LineCase{"Speed2400", "2400,n,8,1", B2400, false},
    LineCase{"TwoStopBits", "4800,N,8,2", B4800, true},
    LineCase{"BlanksAroundFields", " 115200 , n , 8 , 1 ", B115200, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The parity letter opens the line with that parity. A pseudo-terminal drops PARENB but keeps
// PARODD, which tells odd from even. (It refuses a change of parity alone on an open line:
// its tcsetattr fails when none of the change stays, so each row is a new open.)
TEST_F(SerialLink, ParityLetterOpensWithItsParity)
{
    const struct {
        const char* settings;
        bool odd;
    } rows[] = {{"9600,o,8,1", true}, {"9600,e,8,1", false}, {"9600,O,8,1", true}, {"9600,E,8,1", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.settings);
        Connect(m_comm, row.settings);
        ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
        EXPECT_EQ((m_pty->Attributes().c_cflag & PARODD) != 0, row.odd);
    }
}

// The fields the device cannot show: parity letters of either case, data bits, stop bits.
TEST(LineSettingsText, FieldsInOrder)
{
    struct Row {
        const char* text;
        LineSettings parsed;
    };
    const Row rows[] = {
        {"9600,n,8,1", {9600, 'n', 8, 10}},
        {"2400,N,8,1", {2400, 'n', 8, 10}},
        {"4800,E,7,2", {4800, 'e', 7, 20}},
        {"19200,o,6,1.5", {19200, 'o', 6, 15}},
        {"300,M,5,1", {300, 'm', 5, 10}},
        {"1200,s,8,2", {1200, 's', 8, 20}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ParseLineSettings(row.text), row.parsed) << row.text;
}

// A text the layer cannot use raises an error that quotes it, and changes nothing: not the
// stored text, not the open device.
TEST_F(SerialLink, BadSettingsTextRaisesAndChangesNothing)
{
    const char* const bad[] = {"abc", "9600,x,8,1", "", "9600,n,8", "9600,n,8,1,", "9600,n,9,1",
                               "9600,n,8,3", "0,n,8,1", "96OO,n,8,1", "9600,none,8,1", "9600;n;8;1"};
    for (bool open : {false, true}) {
        if (open)
            Connect(m_comm, "2400,n,8,1");
        ASSERT_EQ(m_comm.GetPortOpen(), open) << m_comm.GetOpenError();
        for (const char* text : bad) {
            try {
                m_comm.SetSettings(text);
                ADD_FAILURE() << "accepted \"" << text << "\"";
            } catch (const SerialError& e) {
                EXPECT_NE(std::string(e.what()).find("\"" + std::string(text) + "\""), std::string::npos) << e.what();
            }
            EXPECT_EQ(m_comm.GetSettings(), open ? "2400,n,8,1" : "9600,n,8,1");
        }
        if (open)
            ExpectLine(m_pty->Attributes(), {"", "", B2400, false});
    }
}

// ---------------------------------------------------------------------------------------------
// Opening

// The connect sequence sets the text before it opens: a text the layer cannot use raises and
// leaves the port closed (an open port is closed first), so the device is free for another.
TEST_F(SerialLink, ConnectWithABadSettingsTextLeavesThePortClosed)
{
    for (bool openBefore : {false, true}) {
        SCOPED_TRACE(openBefore);
        if (openBefore) {
            Connect(m_comm, "2400,n,8,1");
            ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
        }
        EXPECT_THROW(Connect(m_comm, "9600,x,8,1"), SerialError);
        EXPECT_FALSE(m_comm.GetPortOpen());
        CMSComm other;
        Connect(other);
        EXPECT_TRUE(other.GetPortOpen()) << other.GetOpenError();
    }
    EXPECT_EQ(m_pty->ReadAll(), Bytes{});
}


TEST_F(SerialLink, OpenIsExclusive)
{
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    EXPECT_EQ(m_comm.GetDevice(), m_pty->SlavePath());
    EXPECT_EQ(m_comm.GetOpenError(), "");

    CMSComm other;
    ASSERT_NO_THROW(Connect(other));
    EXPECT_FALSE(other.GetPortOpen());
    EXPECT_EQ(other.GetOpenError(), m_pty->SlavePath() + ": busy: in use by another program");

    // Another program gets the same answer, and a program that opens the device file
    // directly, without any lock file, is refused by the device itself.
    const int viaLayer = RunInChild([&] {
        CMSComm comm;
        Connect(comm);
        return comm.GetPortOpen() ? 1 : comm.GetOpenError() == other.GetOpenError() ? 0 : 2;
    }, false);
    EXPECT_EQ(viaLayer, 0) << "1: opened, 2: other reason";
    ASSERT_EQ(::chmod(m_pty->SlavePath().c_str(), 0666), 0);
    const int direct = RunUnprivileged([&] {
        const int fd = ::open(m_pty->SlavePath().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
        return fd < 0 && errno == EBUSY ? 0 : 1;
    });
    EXPECT_EQ(direct, 0) << "a direct open of the held device succeeded";

    // The first holder is not disturbed; once it lets go the other gets the port.
    m_comm.SetOutput({0x81, 0x09, 0x04, 0x47, 0xFF});
    EXPECT_EQ(m_pty->Read(5), (Bytes{0x81, 0x09, 0x04, 0x47, 0xFF}));
    m_comm.SetPortOpen(false);
    Connect(other);
    EXPECT_TRUE(other.GetPortOpen()) << other.GetOpenError();
    EXPECT_EQ(other.GetOpenError(), "");
}

// A failed open returns normally with the port closed and a reason; the next try reads the
// mapping again and succeeds once it names a device that is there.
TEST_F(SerialLink, MissingDeviceFailsQuietlyAndRetryUsesEditedMapping)
{
    const std::string missing = (m_dir.path() / "ttyUSB9").string();
    MapPort(3, missing);
    ASSERT_NO_THROW(Connect(m_comm));
    EXPECT_FALSE(m_comm.GetPortOpen());
    EXPECT_EQ(m_comm.GetDevice(), missing);
    EXPECT_EQ(m_comm.GetOpenError(), missing + ": no such device");
    EXPECT_THROW(m_comm.SetOutput({0x01}), SerialError);

    MapPort(3, m_pty->SlavePath());
    Connect(m_comm);
    EXPECT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    EXPECT_EQ(m_comm.GetOpenError(), "");
    EXPECT_EQ(m_comm.GetDevice(), m_pty->SlavePath());
}

// A line named directly is opened whatever [ports] maps the port to, with the settings as a
// mapped device gets them; a name that is no line fails the open naming it, and an empty name
// gives the mapping back.
TEST_F(SerialLink, NamedLineTakesThePlaceOfTheMapping)
{
    PtyLine named;
    m_comm.SetLineAddress(named.SlavePath());
    Connect(m_comm, "2400,n,8,1");
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    EXPECT_EQ(m_comm.GetDevice(), named.SlavePath());
    const termios line = named.Attributes();
    EXPECT_EQ(cfgetospeed(&line), speed_t{B2400});
    m_comm.SetOutput({0x81, 0x01, 0x06, 0x04, 0xFF});
    EXPECT_EQ(named.Read(5), (Bytes{0x81, 0x01, 0x06, 0x04, 0xFF}));
    m_comm.SetPortOpen(false);

    m_comm.SetLineAddress("telnet://camera:23");
    ASSERT_NO_THROW(Connect(m_comm));
    EXPECT_FALSE(m_comm.GetPortOpen());
    EXPECT_EQ(m_comm.GetOpenError().rfind("telnet://camera:23: not a device path or a line address", 0), 0u)
        << m_comm.GetOpenError();

    m_comm.SetLineAddress("");
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    EXPECT_EQ(m_comm.GetDevice(), m_pty->SlavePath());
    m_comm.SetOutput({0x81, 0x01, 0x06, 0x05, 0xFF});
    EXPECT_EQ(m_pty->Read(5), (Bytes{0x81, 0x01, 0x06, 0x05, 0xFF}));
    EXPECT_EQ(named.ReadAll(), Bytes{});
}

// Run by an operator without rights to the device (a user outside the dialout group).
TEST_F(SerialLink, PermissionDeniedFailsQuietlyWithHint)
{
    ASSERT_EQ(::chmod(m_pty->SlavePath().c_str(), 0600), 0);
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0755), 0);
    const std::string expected = m_pty->SlavePath() + ": permission denied (add your user to the dialout group)";
    const int result = RunUnprivileged([&] {
        try {
            CMSComm comm;
            Connect(comm);
            if (comm.GetPortOpen())
                return 1;
            if (comm.GetOpenError() != expected) {
                std::fprintf(stderr, "reason: %s\n", comm.GetOpenError().c_str());
                return 2;
            }
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "threw: %s\n", e.what());
            return 3;
        }
    });
    EXPECT_EQ(result, 0) << "1: opened, 2: other reason, 3: threw, -1: could not drop rights";
}

// ---------------------------------------------------------------------------------------------
// Output

TEST_F(SerialLink, ClosedPortRefusesOutputAndIgnoresClosing)
{
    CommandFrame frame{0x88, 0x30, 0x01, 0xFF};
    for (int round = 0; round < 2; ++round) { // never opened, then opened and closed again
        try {
            m_comm.SetOutput(frame);
            ADD_FAILURE() << "output on a closed port was accepted";
        } catch (const SerialError& e) {
            EXPECT_STREQ(e.what(), "Cannot send: the serial port is not open.");
        }
        EXPECT_NO_THROW(m_comm.SetOutBufferCount(0));
        EXPECT_NO_THROW(m_comm.SetPortOpen(false));
        EXPECT_FALSE(m_comm.GetPortOpen());
        Connect(m_comm);
        ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
        m_comm.SetPortOpen(false);
        m_comm.SetOutBufferCount(0);
    }
    EXPECT_EQ(m_pty->ReadAll(), Bytes{});

    EXPECT_THROW(m_comm.SetOutBufferCount(3), SerialError);
    EXPECT_THROW(m_comm.SetCommPort(0), SerialError);
    EXPECT_EQ(m_comm.GetCommPort(), 3);
}

// The adapter is pulled while connected: the next Output raises, and disconnect and connect
// (to the adapter plugged in again, under a new device name) work as before.
TEST_F(SerialLink, PulledAdapterRaisesThenCloseAndReopenWork)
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
        EXPECT_EQ(std::string(e.what()).rfind("Writing to " + m_pty->SlavePath()
                                                  + " failed: the device was removed or is not responding", 0),
                  0u)
            << e.what();
    }
    EXPECT_THROW(m_comm.SetOutput({0x01}), SerialError);

    EXPECT_NO_THROW(m_comm.SetPortOpen(false));
    EXPECT_NO_THROW(m_comm.SetOutBufferCount(0));
    EXPECT_FALSE(m_comm.GetPortOpen());

    m_pty = std::make_unique<PtyLine>();
    MapPort(3, m_pty->SlavePath());
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    m_comm.SetOutput({0x88, 0x30, 0x01, 0xFF});
    EXPECT_EQ(m_pty->Read(4), (Bytes{0x88, 0x30, 0x01, 0xFF}));
    EXPECT_EQ(m_pty->ReadAll(), Bytes{}) << "nothing of the refused frames follows";
}

// A device that takes no more data (nobody reads the other end) makes Output raise within a
// bound instead of hanging the window; once the line drains the port works again.
TEST_F(SerialLink, StuckDeviceRaisesInsteadOfHanging)
{
    Connect(m_comm);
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
            EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        }
    }
    ASSERT_TRUE(raised);

    m_pty->ReadAll();
    m_comm.SetOutput({0x88, 0x30, 0x01, 0xFF});
    EXPECT_EQ(m_pty->Read(4), (Bytes{0x88, 0x30, 0x01, 0xFF}));
    EXPECT_EQ(m_pty->ReadAll(), Bytes{});
}

} // namespace

namespace {

// ---------------------------------------------------------------------------------------------
// Receiving, for callers that read replies

TEST_F(SerialLink, KeptInputIsTakenOnceAndAWaitEndsWhenBytesArrive)
{
    m_comm.SetReceiveInput(true);
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();

    ASSERT_TRUE(m_pty->Write({0x90, 0x41, 0xFF, 0x90, 0x51, 0xFF}));
    Bytes got;
    for (int i = 0; i < 200 && got.size() < 6; ++i) {  // 20 s at the most
        const CommandFrame more = m_comm.TakeInput(100);
        got.insert(got.end(), more.begin(), more.end());
    }
    EXPECT_EQ(got, (Bytes{0x90, 0x41, 0xFF, 0x90, 0x51, 0xFF}));
    EXPECT_EQ(m_comm.TakeInput(0), CommandFrame{});

    // A reply that comes while TakeInput waits ends the wait long before its limit.
    auto later = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(50ms);
        return m_pty->Write({0x90, 0x50, 0x02, 0xFF});
    });
    const auto start = std::chrono::steady_clock::now();
    const CommandFrame reply = m_comm.TakeInput(30000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    EXPECT_TRUE(later.get());
    EXPECT_FALSE(reply.empty());
    EXPECT_EQ(reply.front(), 0x90);

    // Sending still works on a line that keeps its input.
    m_comm.SetOutput({0x81, 0x09, 0x04, 0x47, 0xFF});
    EXPECT_EQ(m_pty->Read(5), (Bytes{0x81, 0x09, 0x04, 0x47, 0xFF}));
}

TEST_F(SerialLink, InputIsDiscardedUnlessKeptAndALostLineRaises)
{
    EXPECT_THROW(m_comm.TakeInput(0), SerialError) << "closed line";
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    ASSERT_TRUE(m_pty->Write({0x90, 0x41, 0xFF}));
    EXPECT_EQ(m_comm.TakeInput(200), CommandFrame{});

    m_comm.SetPortOpen(false);
    m_comm.SetReceiveInput(true);
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    m_pty->Pull();
    try {
        m_comm.TakeInput(1000);
        ADD_FAILURE() << "a vanished device gave no error";
    } catch (const SerialError& e) {
        EXPECT_EQ(e.Problem().fault, SerialFault::DeviceRemoved) << e.what();
        EXPECT_EQ(e.Problem().line, m_pty->SlavePath());
    }
}

} // namespace
