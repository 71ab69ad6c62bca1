// UDP and VISCA-over-IP lines against real sockets on loopback: what each datagram holds,
// the RESET at every open, sequence numbers, refused frames and an unreachable far end.

#include "datagram_peer.h"
#include "send_command.h"
#include "serial_error.h"
#include "serial_link_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

class DatagramLink : public SerialLink {
protected:
    void ConnectTo(const std::string& url)
    {
        MapPort(3, url);
        Connect(m_comm);
        ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    }

    static std::vector<Bytes> BytesOf(const std::vector<DatagramPeer::Datagram>& ds)
    {
        std::vector<Bytes> out;
        for (const auto& d : ds)
            out.push_back(d.bytes);
        return out;
    }
};

TEST_F(DatagramLink, UdpSendsEachFrameAsOneDatagramAndNothingElse)
{
    DatagramPeer peer(DatagramPeer::Answers::Camera);
    ConnectTo(peer.Url("udp"));
    SendHexCommand(m_comm, "81 01 06 01 18 17 01 03 FF");
    SendHexCommand(m_comm, "");
    SendHexCommand(m_comm, "FF 01 00 04 FF 00 04");
    SendHexCommand(m_comm, "01 06 00 01 00 02 59 CB");
    EXPECT_EQ(BytesOf(peer.WaitFor(3)), (std::vector<Bytes>{
        {0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x01, 0x03, 0xFF},
        {0xFF, 0x01, 0x00, 0x04, 0xFF, 0x00, 0x04},
        {0x01, 0x06, 0x00, 0x01, 0x00, 0x02, 0x59, 0xCB},
    }));
    EXPECT_EQ(peer.All().size(), 3u);
}

// The header bytes of every datagram: RESET at the open, then commands and inquiries with
// their payload lengths and sequence numbers: the RESET carries 1 and the messages after it
// 2, 3 ..., across a click pair and a frame of two messages; a new open starts again at 1.
TEST_F(DatagramLink, ViscaIpHeadersAndSequenceNumbers)
{
    DatagramPeer peer(DatagramPeer::Answers::Camera);
    ConnectTo(peer.Url("visca-ip"));
    SendHexCommand(m_comm, "88 30 01 FF");
    SendHexCommand(m_comm, "81 09 04 47 FF");
    SendHexCommandPair(m_comm, "81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF");
    SendHexCommand(m_comm, "81 01 04 07 02 FF 81 01 04 07 00 FF");
    m_comm.SetPortOpen(false);
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    SendHexCommand(m_comm, "81 01 04 38 02 FF");

    const auto got = peer.WaitFor(9);
    EXPECT_EQ(BytesOf(got), (std::vector<Bytes>{
        {0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01},
        {0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x88, 0x30, 0x01, 0xFF},
        {0x01, 0x10, 0x00, 0x05, 0x00, 0x00, 0x00, 0x03, 0x81, 0x09, 0x04, 0x47, 0xFF},
        {0x01, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x04, 0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x01, 0x03, 0xFF},
        {0x01, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x05, 0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x03, 0x03, 0xFF},
        {0x01, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x06, 0x81, 0x01, 0x04, 0x07, 0x02, 0xFF},
        {0x01, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x07, 0x81, 0x01, 0x04, 0x07, 0x00, 0xFF},
        {0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01},
        {0x01, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x02, 0x81, 0x01, 0x04, 0x38, 0x02, 0xFF},
    }));
    ASSERT_EQ(got.size(), 9u);
    // From the earliest the move can have come to when the stop was read: never shorter than
    // the spacing on the line. The upper bound only catches a pair far off its time (the
    // network benchmarks measure the spacing).
    const auto pairSpacing = got[4].at - got[3].earliest;
    EXPECT_GE(pairSpacing, 90ms);
    EXPECT_LT(pairSpacing, 5s);
}

// Bytes that are not whole VISCA messages (the infrared module's Modbus frames, a message
// with bytes after it, a message without its terminator) are refused whole: nothing of them
// is sent, and the sequence goes on as if they had not been tried.
TEST_F(DatagramLink, ViscaIpRefusesWhatIsNotViscaMessages)
{
    DatagramPeer peer(DatagramPeer::Answers::Reset);
    ConnectTo(peer.Url("visca-ip"));
    const std::string refused = "Cannot send to " + peer.Url("visca-ip")
        + ": this line carries VISCA messages only (8x ... FF); nothing was sent.";
    for (const char* text : {"01 06 00 01 00 02 59 CB", "81 01 04 07 02 FF 01", "81 01 04 07 02", "FF 01 00 04 FF 00 04",
                             "81 01 04 07 A2 FF", "81 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F FF"}) {
        try {
            SendHexCommand(m_comm, text);
            ADD_FAILURE() << "sent " << text;
        } catch (const SerialError& e) {
            EXPECT_EQ(e.what(), refused) << text;
            EXPECT_EQ(e.Problem().fault, SerialFault::NotViscaMessages);
        }
    }
    EXPECT_NO_THROW(SendHexCommand(m_comm, ""));
    SendHexCommand(m_comm, "81 01 04 07 03 FF");
    EXPECT_EQ(BytesOf(peer.All()), (std::vector<Bytes>{
        {0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01},
        {0x01, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x02, 0x81, 0x01, 0x04, 0x07, 0x03, 0xFF},
    }));
}

// The open waits for the control reply 01 to its RESET and sends the RESET again, the same
// datagram, until it comes: a far end that lost the first opens on the second; a far end
// that answers with anything else (a reply datagram 01 11 or a control reply whose payload is
// not 01, a control error) never opens, and the open gives up after its 3 s.
TEST_F(DatagramLink, ViscaIpOpensOnlyOnTheResetsControlReply)
{
    const Bytes reset{0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01};
    {
        DatagramPeer peer(DatagramPeer::Answers::Reset, 1);
        ConnectTo(peer.Url("visca-ip"));
        SendHexCommand(m_comm, "81 01 04 07 03 FF");
        EXPECT_EQ(BytesOf(peer.WaitFor(3)), (std::vector<Bytes>{
            reset, reset, {0x01, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x02, 0x81, 0x01, 0x04, 0x07, 0x03, 0xFF}}));
        m_comm.SetPortOpen(false);
    }
    DatagramPeer peer(DatagramPeer::Answers::NotAReset);
    MapPort(3, peer.Url("visca-ip"));
    Connect(m_comm);
    EXPECT_FALSE(m_comm.GetPortOpen());
    EXPECT_EQ(m_comm.GetOpenProblem().fault, SerialFault::NoAnswer) << m_comm.GetOpenError();
    const auto got = BytesOf(peer.All());
    EXPECT_GE(got.size(), 2u);
    EXPECT_EQ(std::count(got.begin(), got.end(), reset), static_cast<std::ptrdiff_t>(got.size()));
}

// A caller that keeps its input gets the camera's reply payloads, without headers; the
// control reply to RESET is the line's own business.
TEST_F(DatagramLink, ViscaIpRepliesAreTakenAsTheirPayloads)
{
    DatagramPeer peer(DatagramPeer::Answers::Camera);
    m_comm.SetReceiveInput(true);
    ConnectTo(peer.Url("visca-ip"));
    SendHexCommand(m_comm, "81 01 04 07 02 FF");
    Bytes replies;
    for (int i = 0; i < 200 && replies.size() < 6; ++i) {  // 20 s at the most
        const CommandFrame more = m_comm.TakeInput(100);
        replies.insert(replies.end(), more.begin(), more.end());
    }
    EXPECT_EQ(replies, (Bytes{0x90, 0x41, 0xFF, 0x90, 0x51, 0xFF}));
}

// The far end goes away: its "port unreachable" makes this send or the next raise, every
// later one too, and a new open to a live far end works.
TEST_F(DatagramLink, UnreachableFarEndRaisesThenReconnectWorks)
{
    for (const char* scheme : {"udp", "visca-ip"}) {
        SCOPED_TRACE(scheme);
        auto peer = std::make_unique<DatagramPeer>(DatagramPeer::Answers::Reset);
        ConnectTo(peer->Url(scheme));
        const std::string url = peer->Url(scheme);
        peer->Close();
        int raisedAt = -1;
        for (int i = 0; i < 2 && raisedAt < 0; ++i) {
            try {
                SendHexCommand(m_comm, "81 01 04 07 02 FF");
            } catch (const SerialError& e) {
                raisedAt = i;
                EXPECT_EQ(e.what(), "Writing to " + url + " failed: the far end answered \"port unreachable\".");
            }
        }
        EXPECT_GE(raisedAt, 0);
        EXPECT_THROW(SendHexCommand(m_comm, "81 01 04 07 00 FF"), SerialError);
        m_comm.SetPortOpen(false);
        m_comm.SetOutBufferCount(0);

        peer = std::make_unique<DatagramPeer>(DatagramPeer::Answers::Reset);
        ConnectTo(peer->Url(scheme));
        SendHexCommand(m_comm, "81 01 04 07 00 FF");
        const std::size_t datagrams = std::string(scheme) == "udp" ? 1 : 2;  // VISCA over IP: RESET first
        const auto got = peer->WaitFor(datagrams);
        ASSERT_EQ(got.size(), datagrams);
        EXPECT_EQ(got.back().bytes.back(), 0xFF);
        m_comm.SetPortOpen(false);
    }
}

} // namespace
