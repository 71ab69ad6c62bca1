// CMSComm through a real ser2net in front of a pseudo-terminal: raw TCP and RFC 2217 lines,
// what arrives at the serial end, the line speed the server sets, and a server that dies.

#include "send_command.h"
#include "ser2net_process.h"
#include "serial_error.h"
#include "serial_link_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class DeviceServerLink : public SerialLink {
protected:
    void SetUp() override
    {
        if (!Ser2net::Installed())
            GTEST_SKIP() << "ser2net is not installed (scripts/setup.sh installs it)";
        SerialLink::SetUp();
        ASSERT_TRUE(m_server.Start()) << m_server.Log();
    }

    // ser2net lets go of its serial end a moment after a client leaves, and until then turns
    // the next client away; a dialog's operator is never that quick, a test is.
    void ConnectWhenFree(const std::string& url, const std::string& settings)
    {
        MapPort(3, url);
        for (int i = 0; i < 400; ++i) {  // 20 s at the most
            Connect(m_comm, settings);
            if (m_comm.GetPortOpen())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    Ser2net m_server{m_pty->SlavePath()};
};

class DeviceServerScheme : public DeviceServerLink, public ::testing::WithParamInterface<const char*> {};

// Every kind of frame the dialog sends reaches the serial end byte for byte: the PELCO-D
// frames carry FF, which an RFC 2217 line doubles on the way and the server undoubles.
TEST_P(DeviceServerScheme, EveryKindOfFrameArrivesExactly)
{
    struct Send {
        const char* text;
        Bytes bytes;
    };
    const Send sends[] = {
        {"81 01 06 01 18 17 01 03 FF", {0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x01, 0x03, 0xFF}},
        {"FF 01 00 04 FF 00 04", {0xFF, 0x01, 0x00, 0x04, 0xFF, 0x00, 0x04}},
        {"A0 01 00 04 10 00 AF 15", {0xA0, 0x01, 0x00, 0x04, 0x10, 0x00, 0xAF, 0x15}},
        {"01 06 00 01 00 02 59 CB", {0x01, 0x06, 0x00, 0x01, 0x00, 0x02, 0x59, 0xCB}},
        // Bytes Telnet or a terminal could take for something else: IAC pairs, CR NUL,
        // CR LF, XON, XOFF.
        {"FF FF FF 0D 00 0D 0A 11 13 F0 FA", {0xFF, 0xFF, 0xFF, 0x0D, 0x00, 0x0D, 0x0A, 0x11, 0x13, 0xF0, 0xFA}},
        {"", {}},
    };
    MapPort(3, m_server.Url(GetParam()));
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError() << "\n" << m_server.Log();
    EXPECT_EQ(m_comm.GetDevice(), m_server.Url(GetParam()));
    Bytes expected;
    for (const Send& s : sends) {
        ASSERT_NO_THROW(SendHexCommand(m_comm, s.text)) << s.text;
        expected.insert(expected.end(), s.bytes.begin(), s.bytes.end());
    }
    EXPECT_EQ(m_pty->Read(expected.size()), expected);
    EXPECT_EQ(m_pty->ReadAll(), Bytes{});
}

// ser2net is killed while connected: a send raises (this one or the next, as the system
// learns of it), every later send raises too, and once it runs again disconnect and connect
// work as before.
TEST_P(DeviceServerScheme, KilledServerRaisesThenReconnectWorks)
{
    MapPort(3, m_server.Url(GetParam()));
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    SendHexCommand(m_comm, "88 30 01 FF");
    EXPECT_EQ(m_pty->Read(4), (Bytes{0x88, 0x30, 0x01, 0xFF}));

    m_server.Stop(SIGKILL);
    const std::string expected = "Writing to " + m_server.Url(GetParam()) + " failed: the far end closed the connection.";
    int raisedAt = -1;
    for (int i = 0; i < 2 && raisedAt < 0; ++i) {
        try {
            SendHexCommand(m_comm, "81 01 06 01 18 17 03 03 FF");
        } catch (const SerialError& e) {
            raisedAt = i;
            EXPECT_EQ(e.what(), expected);
            EXPECT_EQ(e.Problem().fault, SerialFault::ConnectionClosed);
        }
    }
    EXPECT_GE(raisedAt, 0) << "no send raised after the server died";
    EXPECT_THROW(SendHexCommand(m_comm, "88 30 01 FF"), SerialError);
    EXPECT_TRUE(m_comm.GetPortOpen()) << "the line stays open until the dialog disconnects";

    EXPECT_NO_THROW(m_comm.SetPortOpen(false));
    EXPECT_NO_THROW(m_comm.SetOutBufferCount(0));
    ASSERT_TRUE(m_server.Start()) << m_server.Log();
    MapPort(3, m_server.Url(GetParam()));  // a start takes ports anew
    m_pty->ReadAll();
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    SendHexCommand(m_comm, "81 01 04 07 02 FF");
    EXPECT_EQ(m_pty->Read(6), (Bytes{0x81, 0x01, 0x04, 0x07, 0x02, 0xFF}));
    EXPECT_EQ(m_pty->ReadAll(), Bytes{});
}

INSTANTIATE_TEST_SUITE_P(Schemes, DeviceServerScheme, ::testing::Values("tcp", "rfc2217"),
                         [](const auto& info) { return std::string(info.param); });

// What the server set on its serial end, as tcgetattr reads it: over RFC 2217 the speed the
// dialog asks for (2400 for PELCO-D, 9600 otherwise), 8N1 and no flow control, at the open
// and at a change while connected; the parity and stop bits of other texts. A raw TCP port
// keeps the server's own settings. (A pseudo-terminal drops PARENB but keeps PARODD, so even
// and odd parity still differ at its end.)
TEST_F(DeviceServerLink, LineSettingsReachTheDeviceOverRfc2217Only)
{
    struct Step {
        const char* scheme;
        bool reconnect;
        const char* settings;
        speed_t speed;
        tcflag_t parodd, cstopb;
    };
    const Step steps[] = {
        {"tcp", true, "2400,n,8,1", B4800, 0, 0},      // raw: the server's 4800 stays
        {"rfc2217", true, "2400,n,8,1", B2400, 0, 0},  // PELCO-D
        {"rfc2217", false, "9600,n,8,1", B9600, 0, 0}, // protocol changed while connected
        {"rfc2217", true, "9600,n,8,1", B9600, 0, 0},  // VISCA
        {"rfc2217", false, "2400,n,8,1", B2400, 0, 0},
        {"rfc2217", false, "4800,o,8,1", B4800, PARODD, 0},
        {"rfc2217", false, "4800,e,8,2", B4800, 0, CSTOPB},
        {"rfc2217", true, "19200,o,8,2", B19200, PARODD, CSTOPB},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.scheme) + " " + s.settings);
        if (s.reconnect) {
            m_comm.SetPortOpen(false);
            ConnectWhenFree(m_server.Url(s.scheme), s.settings);
            ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
        } else {
            ASSERT_NO_THROW(m_comm.SetSettings(s.settings));
        }
        // A frame at the serial end shows that the server has the device open.
        SendHexCommand(m_comm, "88 30 01 FF");
        ASSERT_EQ(m_pty->Read(4), (Bytes{0x88, 0x30, 0x01, 0xFF}));
        const termios t = m_pty->Attributes();
        EXPECT_EQ(cfgetospeed(&t), s.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t{CS8});
        EXPECT_EQ(t.c_cflag & PARODD, s.parodd);
        EXPECT_EQ(t.c_cflag & CSTOPB, s.cstopb);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
        EXPECT_EQ(m_comm.GetSettings(), s.settings);
    }
}

// A Telnet port without the COM-PORT-OPTION answers our offer with DONT: the open fails
// with that reason instead of sending at a speed nobody set.
TEST_F(DeviceServerLink, ServerWithoutComPortOptionFailsTheOpen)
{
    MapPort(3, m_server.PlainTelnetUrl());
    ASSERT_NO_THROW(Connect(m_comm));
    EXPECT_FALSE(m_comm.GetPortOpen());
    EXPECT_EQ(m_comm.GetOpenProblem().fault, SerialFault::SettingsRefused);
    EXPECT_EQ(m_comm.GetOpenError(), m_server.PlainTelnetUrl() + ": the server does not let the line settings be set");
    EXPECT_THROW(m_comm.SetOutput({0x01}), SerialError);
}

// The serial end is taken by another client: ser2net says so and closes, and the open
// fails with its words. (When ser2net closes before reading what we sent, the system resets
// the connection and its words may be lost on the way; the reason stays.)
TEST_F(DeviceServerLink, BusyServerFailsTheOpenWithItsOwnWords)
{
    MapPort(3, m_server.Url("tcp"));
    CMSComm other;
    Connect(other);
    ASSERT_TRUE(other.GetPortOpen()) << other.GetOpenError();
    SendHexCommand(other, "88 30 01 FF");
    ASSERT_EQ(m_pty->Read(4), (Bytes{0x88, 0x30, 0x01, 0xFF}));

    MapPort(3, m_server.Url("rfc2217"));
    Connect(m_comm);
    EXPECT_FALSE(m_comm.GetPortOpen());
    EXPECT_EQ(m_comm.GetOpenProblem().fault, SerialFault::CannotOpen);
    const std::string said = m_comm.GetOpenError();
    const std::string reason = m_server.Url("rfc2217") + ": cannot be opened (the far end closed the connection";
    EXPECT_TRUE(said == reason + ")" || said == reason + ": \"Port's device already in use\")") << said;
}

} // namespace
