// The pure parts of the network lines: reading a [ports] value, Telnet and the COM-PORT-OPTION
// on the wire, the VISCA message shape a VISCA-over-IP line goes by, and its datagrams.

#include "line_address.h"
#include "telnet_codec.h"
#include "visca_ip_codec.h"
#include "visca_message.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using telnet::Bytes;

struct AddressCase {
    const char* value;
    LineKind kind;
    const char* host;
    int port;
    const char* why; // for a value that is refused: what the reason says is wrong
};

TEST(LineAddress, ValuesAndWhatTheyName)
{
    const AddressCase cases[] = {
        {"/dev/ttyUSB0", LineKind::Device, "", 0, nullptr},
        {"ttyUSB0", LineKind::Device, "", 0, nullptr},
        {"COM4", LineKind::Device, "", 0, nullptr},
        {"tcp://10.0.0.5:4001", LineKind::Tcp, "10.0.0.5", 4001, nullptr},
        {"TCP://cam-1.local:4001", LineKind::Tcp, "cam-1.local", 4001, nullptr},
        {"rfc2217://[::1]:2217", LineKind::Rfc2217, "::1", 2217, nullptr},
        {"udp://cam:1259", LineKind::Udp, "cam", 1259, nullptr},
        {"visca-ip://10.0.0.7", LineKind::ViscaIp, "10.0.0.7", 52381, nullptr},
        {"visca-ip://[fe80::1%eth0]:65535", LineKind::ViscaIp, "fe80::1%eth0", 65535, nullptr},
        {"udp://cam", LineKind::Device, "", 0, "the port is missing, e.g. udp://cam:4001"},
        {"tcp://cam:0", LineKind::Device, "", 0, "the port must be a number from 1 to 65535"},
        {"tcp://cam:4001/x", LineKind::Device, "", 0, "the port must be a number from 1 to 65535"},
        {"tcp://cam:+4001", LineKind::Device, "", 0, "the port must be a number from 1 to 65535"},
        {"tcp://:4001", LineKind::Device, "", 0, "the host is missing"},
        {"tcp://::1:4001", LineKind::Device, "", 0, "an IPv6 address goes in brackets, e.g. tcp://[::1]:4001"},
        {"tcp://[::1:4001", LineKind::Device, "", 0, "the IPv6 address has no closing bracket"},
        {"tcp://[::1]4001", LineKind::Device, "", 0, "only \":PORT\" may follow the host"},
        {"tcp://user@cam:4001", LineKind::Device, "", 0, "\"user@cam\" is not a host name or address"},
        // Hosts that can never be reached are refused here rather than looked up.
        {"tcp://[cam]:4001", LineKind::Device, "", 0, "\"cam\" is not an IPv6 address"},
        {"visca-ip://[1::2::3]", LineKind::Device, "", 0, "\"1::2::3\" is not an IPv6 address"},
        {"tcp://[1:2:3:4:5:6:7]:4001", LineKind::Device, "", 0, "\"1:2:3:4:5:6:7\" is not an IPv6 address"},
        {"tcp://[1:2:3:4:5:6:7:8:9]:4001", LineKind::Device, "", 0, "\"1:2:3:4:5:6:7:8:9\" is not an IPv6 address"},
        {"tcp://[12345::1]:4001", LineKind::Device, "", 0, "\"12345::1\" is not an IPv6 address"},
        {"tcp://[::1:]:4001", LineKind::Device, "", 0, "\"::1:\" is not an IPv6 address"},
        {"tcp://[::ffff:1.2.3.999]:4001", LineKind::Device, "", 0, "\"::ffff:1.2.3.999\" is not an IPv6 address"},
        {"tcp://[fe80::1%]:4001", LineKind::Device, "", 0, "\"fe80::1%\" is not an IPv6 address"},
        {"tcp://1.2.3.999:4001", LineKind::Device, "", 0, "\"1.2.3.999\" is not an IPv4 address: four numbers from 0 to 255, e.g. 192.168.1.20"},
        {"tcp://1.2.3:4001", LineKind::Device, "", 0, "\"1.2.3\" is not an IPv4 address: four numbers from 0 to 255, e.g. 192.168.1.20"},
        {"tcp://010.0.0.1:4001", LineKind::Device, "", 0, "\"010.0.0.1\" is not an IPv4 address: four numbers from 0 to 255, e.g. 192.168.1.20"},
        {"tcp://a..b:4001", LineKind::Device, "", 0, "\"a..b\" is not a host name: a part between dots is empty"},
        {"tcp://.cam:4001", LineKind::Device, "", 0, "\".cam\" is not a host name: a part between dots is empty"},
        {"tcp://cam-.local:4001", LineKind::Device, "", 0, "\"cam-.local\" is not a host name: a part between dots begins or ends with a hyphen"},
        {"tcp://[::]:4001", LineKind::Tcp, "::", 4001, nullptr},
        {"tcp://[1:2:3:4:5:6:7:8]:4001", LineKind::Tcp, "1:2:3:4:5:6:7:8", 4001, nullptr},
        {"tcp://[::ffff:192.0.2.1]:4001", LineKind::Tcp, "::ffff:192.0.2.1", 4001, nullptr},
        {"tcp://[2001:db8::]:4001", LineKind::Tcp, "2001:db8::", 4001, nullptr},
        {"tcp://255.255.255.255:4001", LineKind::Tcp, "255.255.255.255", 4001, nullptr},
        {"tcp://cam.local.:4001", LineKind::Tcp, "cam.local.", 4001, nullptr},
        {"/dev/tty USB0", LineKind::Device, "", 0, "expected a device such as /dev/ttyUSB0 or a URL such as tcp://HOST:PORT"},
        {"", LineKind::Device, "", 0, "expected a device such as /dev/ttyUSB0 or a URL such as tcp://HOST:PORT"},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.value);
        SerialProblem problem;
        const auto a = ParseLineAddress(c.value, problem);
        if (c.why) {
            EXPECT_FALSE(a.has_value());
            EXPECT_EQ(problem.fault, SerialFault::BadLineAddress);
            EXPECT_EQ(problem.line, c.value);
            EXPECT_EQ(problem.detail, c.why);
            continue;
        }
        ASSERT_TRUE(a.has_value()) << problem.detail;
        EXPECT_EQ(a->kind, c.kind);
        EXPECT_EQ(a->value, c.value);
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port);
    }
}

// Every FF of data goes doubled; commands are read back whole whichever way the stream is
// cut into reads, and FF FF is one data byte again. The bytes are those ser2net sends when a
// client connects to its RFC 2217 port, then a reply to a speed request, then data.
TEST(Telnet, ReaderPutsCommandsTogetherAcrossReads)
{
    Bytes escaped;
    telnet::AppendData(Bytes{0xFF, 0x01, 0xFF, 0xFF}, escaped);
    EXPECT_EQ(escaped, (Bytes{0xFF, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}));

    const Bytes wire{0xFF, 0xFB, 0x03, 0xFF, 0xFD, 0x03, 0xFF, 0xFB, 0x01, 0xFF, 0xFE, 0x01, 0xFF, 0xFD, 0x00,
                     0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x2C, 0x90, 0x41, 0xFF, 0xFF, 0xFF, 0xFA, 0x2C, 0x65, 0x00,
                     0x00, 0x09, 0x60, 0xFF, 0xF0, 0x0D, 0x00, 0xFF, 0xF1, 0x51};
    for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
        SCOPED_TRACE(cut);
        telnet::Reader reader;
        Bytes data;
        std::vector<telnet::Event> events;
        reader.Feed(std::span(wire).first(cut), data, events);
        reader.Feed(std::span(wire).subspan(cut), data, events);
        EXPECT_EQ(data, (Bytes{0x90, 0x41, 0xFF, 0x0D, 0x00, 0x51}));
        ASSERT_EQ(events.size(), 8u);
        EXPECT_EQ(events[0].verb, telnet::kWill);
        EXPECT_EQ(events[0].option, telnet::kSuppressGoAhead);
        EXPECT_EQ(events[3].verb, telnet::kDont);
        EXPECT_EQ(events[3].option, telnet::kEcho);
        EXPECT_EQ(events[6].verb, telnet::kDo);
        EXPECT_EQ(events[6].option, telnet::kComPort);
        EXPECT_EQ(events[7].verb, telnet::kSb);
        EXPECT_EQ(events[7].option, telnet::kComPort);
        EXPECT_EQ(events[7].payload, (Bytes{0x65, 0x00, 0x00, 0x09, 0x60}));
    }
}

// A subnegotiation's payload is data too: an FF in it goes doubled, or the far end would take
// it for the start of the command that ends the subnegotiation. A speed of 1023 (00 00 03 FF)
// is asked for, and read back undoubled.
TEST(Telnet, SubnegotiationDoublesTheFfOfItsPayload)
{
    Bytes wire;
    telnet::AppendSubnegotiation(telnet::kComPort, Bytes{0x01, 0x00, 0x00, 0x03, 0xFF}, wire);
    EXPECT_EQ(wire, (Bytes{0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0x03, 0xFF, 0xFF, 0xFF, 0xF0}));

    telnet::Reader reader;
    Bytes data;
    std::vector<telnet::Event> events;
    reader.Feed(wire, data, events);
    EXPECT_TRUE(data.empty());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, (Bytes{0x01, 0x00, 0x00, 0x03, 0xFF}));
}

// Two sides negotiate until neither has anything to say: a finite exchange, with the client's
// COM-PORT-OPTION in force when the server takes it and refused when it does not.
TEST(Telnet, NegotiationEndsAndTellsRefusalFromConsent)
{
    for (const bool serverTakesComPort : {true, false}) {
        SCOPED_TRACE(serverTakesComPort);
        telnet::Options client{telnet::kBinary, telnet::kSuppressGoAhead, telnet::kComPort};
        telnet::Options server = serverTakesComPort
            ? telnet::Options{telnet::kBinary, telnet::kSuppressGoAhead, telnet::kComPort}
            : telnet::Options{telnet::kSuppressGoAhead};
        Bytes toServer, toClient;
        // The server opens as ser2net does; the client offers what it needs.
        server.Offer(telnet::kSuppressGoAhead, toClient);
        server.Ask(telnet::kSuppressGoAhead, toClient);
        server.Offer(telnet::kEcho, toClient);
        client.Offer(telnet::kComPort, toServer);
        client.Offer(telnet::kBinary, toServer);
        client.Ask(telnet::kBinary, toServer);
        int rounds = 0;
        for (; rounds < 10 && !(toServer.empty() && toClient.empty()); ++rounds) {
            for (auto [from, to, side] : {std::tuple{&toServer, &toClient, &server}, std::tuple{&toClient, &toServer, &client}}) {
                telnet::Reader reader;
                Bytes data;
                std::vector<telnet::Event> events;
                reader.Feed(*from, data, events);
                from->clear();
                EXPECT_TRUE(data.empty());
                for (const telnet::Event& e : events)
                    side->OnNegotiation(e.verb, e.option, *to);
            }
        }
        EXPECT_LT(rounds, 4) << "the two sides kept answering each other";
        EXPECT_EQ(client.Ours(telnet::kComPort), serverTakesComPort);
        EXPECT_EQ(client.OfferRefused(telnet::kComPort), !serverTakesComPort);
        EXPECT_EQ(client.Ours(telnet::kBinary), serverTakesComPort);
        EXPECT_TRUE(client.Theirs(telnet::kSuppressGoAhead));
        EXPECT_FALSE(client.Theirs(telnet::kEcho));
    }
}

// The requests for 2400 8N1 without flow control, and a server's reading of them: each reply
// confirms the value, a request for the current value (0) changes nothing.
TEST(Rfc2217, SettingsRequestsAndTheServersAnswers)
{
    const auto requests = rfc2217::SettingsRequests({2400, 'n', 8, 10});
    EXPECT_EQ(requests, (std::vector<Bytes>{{0x01, 0x00, 0x00, 0x09, 0x60}, {0x02, 0x08}, {0x03, 0x01}, {0x04, 0x01}, {0x05, 0x01}}));
    EXPECT_EQ(rfc2217::SettingsRequests({115200, 'e', 7, 20})[0], (Bytes{0x01, 0x00, 0x01, 0xC2, 0x00}));
    EXPECT_EQ(rfc2217::SettingsRequests({9600, 'o', 8, 15})[2], (Bytes{0x03, 0x02}));
    EXPECT_EQ(rfc2217::SettingsRequests({9600, 'o', 8, 15})[3], (Bytes{0x04, 0x03}));

    rfc2217::ComPortState state;
    EXPECT_FALSE(rfc2217::SettingsOf(state).has_value());
    std::vector<Bytes> replies;
    for (const Bytes& r : requests)
        replies.push_back(*rfc2217::AnswerRequest(r, state));
    EXPECT_EQ(replies, (std::vector<Bytes>{{0x65, 0x00, 0x00, 0x09, 0x60}, {0x66, 0x08}, {0x67, 0x01}, {0x68, 0x01}, {0x69, 0x01}}));
    EXPECT_EQ(rfc2217::SettingsOf(state), (LineSettings{2400, 'n', 8, 10}));

    EXPECT_EQ(*rfc2217::AnswerRequest(Bytes{0x01, 0x00, 0x00, 0x00, 0x00}, state), (Bytes{0x65, 0x00, 0x00, 0x09, 0x60}));
    EXPECT_EQ(*rfc2217::AnswerRequest(Bytes{0x05, 0x08}, state), (Bytes{0x69, 0x08})); // DTR on: not a setting
    EXPECT_EQ(rfc2217::SettingsOf(state), (LineSettings{2400, 'n', 8, 10}));
    EXPECT_FALSE(rfc2217::AnswerRequest(Bytes{0x01, 0x00}, state).has_value());
}

// Each parity and stop size as COM-PORT-OPTION numbers it: SET-PARITY 1 none, 2 odd, 3 even,
// 4 mark, 5 space; SET-STOPSIZE 1 one, 2 two, 3 one and a half. A server reads them back.
TEST(Rfc2217, ParityAndStopSizeValues)
{
    const struct {
        LineSettings settings;
        std::uint8_t parity, stopSize;
    } rows[] = {
        {{9600, 'n', 8, 10}, 1, 1}, {{9600, 'o', 8, 20}, 2, 2}, {{9600, 'e', 7, 15}, 3, 3},
        {{9600, 'm', 8, 10}, 4, 1}, {{9600, 's', 8, 20}, 5, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(LineSettingsText(row.settings));
        const auto requests = rfc2217::SettingsRequests(row.settings);
        ASSERT_EQ(requests.size(), 5u);
        EXPECT_EQ(requests[2], (Bytes{0x03, row.parity}));
        EXPECT_EQ(requests[3], (Bytes{0x04, row.stopSize}));
        rfc2217::ComPortState state;
        for (const Bytes& r : requests)
            rfc2217::AnswerRequest(r, state);
        EXPECT_EQ(rfc2217::SettingsOf(state), row.settings);
    }
}

// A server refuses a value the line cannot take, speeds outside 50 to 4,000,000 among them:
// its reply carries the value still in force, which tells the client the request failed.
TEST(Rfc2217, ServerKeepsItsValueForOneItCannotTake)
{
    rfc2217::ComPortState state;
    for (const Bytes& r : rfc2217::SettingsRequests({4000000, 'e', 7, 20}))
        rfc2217::AnswerRequest(r, state);
    const struct {
        Bytes request, reply;
    } rows[] = {
        {{0x01, 0x00, 0x3D, 0x09, 0x01}, {0x65, 0x00, 0x3D, 0x09, 0x00}}, // 4,000,001
        {{0x01, 0xFF, 0xFF, 0xFF, 0xFF}, {0x65, 0x00, 0x3D, 0x09, 0x00}},
        {{0x01, 0x00, 0x00, 0x00, 0x31}, {0x65, 0x00, 0x3D, 0x09, 0x00}}, // 49
        {{0x02, 0x09}, {0x66, 0x07}},
        {{0x02, 0x04}, {0x66, 0x07}},
        {{0x03, 0x06}, {0x67, 0x03}},
        {{0x04, 0x04}, {0x68, 0x02}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(rfc2217::AnswerRequest(row.request, state), row.reply) << ::testing::PrintToString(row.request);
        EXPECT_EQ(rfc2217::SettingsOf(state), (LineSettings{4000000, 'e', 7, 20}));
    }
    EXPECT_EQ(rfc2217::AnswerRequest(Bytes{0x01, 0x00, 0x00, 0x00, 0x32}, state), (Bytes{0x65, 0x00, 0x00, 0x00, 0x32}));
    EXPECT_EQ(rfc2217::SettingsOf(state), (LineSettings{50, 'e', 7, 20}));
}

TEST(ViscaMessage, LengthOfTheWholeMessageAtTheStart)
{
    struct Row {
        Bytes bytes;
        std::size_t length;
    };
    const Row rows[] = {
        {{0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x01, 0x03, 0xFF}, 9},
        {{0x88, 0x30, 0x01, 0xFF, 0x81}, 4},
        {{0x81, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xFF}, 16},
        {{0x81, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0xFF}, 0},
        {{0x81, 0xFF}, 0},             // no message byte
        {{0x81, 0x01, 0x04, 0x07}, 0}, // no terminator
        {{0x81, 0x01, 0x90, 0xFF}, 0}, // a high byte inside
        {{0x90, 0x41, 0xFF}, 0},       // a reply, not a message to a camera
        {{0x80, 0x01, 0xFF}, 0},       // address 0 is the controller's own
        {{0x89, 0x01, 0xFF}, 0},       // no camera has address 9
        {{0x88, 0x01, 0x00, 0x01, 0xFF}, 5}, // a broadcast
        {{0x01, 0x06, 0x00, 0x01, 0x00, 0x02, 0x59, 0xCB}, 0},
        {{}, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ViscaMessageLength(r.bytes), r.length) << ::testing::PrintToString(r.bytes);
}

// A datagram is its 8-byte header (payload type, payload length, sequence number, each most
// significant byte first) and its payload of 16 bytes at the most: a longer payload, whose
// length the field might not even hold, is refused rather than sent with a wrong length.
TEST(ViscaIpDatagram, HeaderAndAPayloadOfAMessageAtTheMost)
{
    const Bytes payload{0x81, 0x01, 0x06, 0x04, 0xFF};
    EXPECT_EQ(visca_ip::MakeDatagram(visca_ip::kCommand, 0x01020304, payload),
              (Bytes{0x01, 0x00, 0x00, 0x05, 0x01, 0x02, 0x03, 0x04, 0x81, 0x01, 0x06, 0x04, 0xFF}));
    EXPECT_EQ(visca_ip::MakeDatagram(visca_ip::kReply, 7, Bytes(16, 0x01)).size(), 24u);
    for (const std::size_t size : {17u, 65536u + 5u})
        EXPECT_THROW(visca_ip::MakeDatagram(visca_ip::kReply, 7, Bytes(size, 0x01)), std::length_error) << size;
    EXPECT_EQ(visca_ip::PayloadTypeBytes(visca_ip::kReply), "01 11");
    EXPECT_EQ(visca_ip::ControlErrorText(0x05), "control error 0F 05");
}

} // namespace
