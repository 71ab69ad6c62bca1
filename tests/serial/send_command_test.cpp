#include "send_command.h"
#include "serial_error.h"
#include "serial_link_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every frame reaches the line exactly as typed, in call order, with nothing added; texts
// that yield no bytes put nothing on the line and raise nothing.
TEST_F(SerialLink, SendHexCommandPutsExactlyTheBytesOnTheLine)
{
    struct Send {
        const char* text;
        Bytes bytes;
    };
    const Send sends[] = {
        {"81 01 06 01 18 17 03 01 FF", {0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x03, 0x01, 0xFF}},
        {"", {}},
        {"88 30 01 FF", {0x88, 0x30, 0x01, 0xFF}},
        {"G1 88 30", {}},
        // Bytes a terminal in its usual mode would translate or act on: newline, return,
        // XON, XOFF, NUL, DEL, interrupt.
        {"0A 0D 11 13 00 7F 03", {0x0A, 0x0D, 0x11, 0x13, 0x00, 0x7F, 0x03}},
        {"ff 01 00 04 20 00 25", {0xFF, 0x01, 0x00, 0x04, 0x20, 0x00, 0x25}},
        {"A0 00 01 00 00 20 AF 8E", {0xA0, 0x00, 0x01, 0x00, 0x00, 0x20, 0xAF, 0x8E}},
    };
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    Bytes expected;
    for (const Send& s : sends) {
        ASSERT_NO_THROW(SendHexCommand(m_comm, s.text)) << s.text;
        expected.insert(expected.end(), s.bytes.begin(), s.bytes.end());
    }
    EXPECT_EQ(m_pty->ReadAll(), expected);
}

struct PairCase {
    const char* name;
    const char* first;
    const char* second;
    Bytes firstBytes;
    Bytes secondBytes;
    friend void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }
};

class SerialLinkPair : public SerialLink, public ::testing::WithParamInterface<PairCase> {};

// The two frames arrive in order, each with only its own bytes, about 100 ms apart.
TEST_P(SerialLinkPair, FramesArriveInOrderAbout100msApart)
{
    const PairCase& c = GetParam();
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();

    struct Arrival {
        Bytes first, second;
        Clock::time_point firstAt, secondAt;
    };
    auto reader = std::async(std::launch::async, [&] {
        Arrival a;
        a.first = m_pty->Read(c.firstBytes.size());
        a.firstAt = Clock::now();
        a.second = m_pty->Read(c.secondBytes.size());
        a.secondAt = Clock::now();
        const Bytes rest = m_pty->ReadAll(); // must stay empty
        a.second.insert(a.second.end(), rest.begin(), rest.end());
        return a;
    });
    const auto start = Clock::now();
    SendHexCommandPair(m_comm, c.first, c.second);
    const auto took = Clock::now() - start;
    const Arrival a = reader.get();

    EXPECT_EQ(a.first, c.firstBytes);
    EXPECT_EQ(a.second, c.secondBytes);
    EXPECT_GE(took, 100ms) << "the pair must wait on the calling thread";
    if (!c.firstBytes.empty()) {
        const auto spacing = a.secondAt - a.firstAt;
        EXPECT_GT(spacing, 80ms);
        EXPECT_LT(spacing, 300ms);
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, SerialLinkPair, ::testing::Values(
    PairCase{"ViscaLeftMoveThenStop", "81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF",
             {0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x01, 0x03, 0xFF},
             {0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x03, 0x03, 0xFF}},
    PairCase{"ShorterSecondLeavesNoLeftovers", "81 01 04 08 02 FF 00 11 22", "88 30 01 FF",
             {0x81, 0x01, 0x04, 0x08, 0x02, 0xFF, 0x00, 0x11, 0x22},
             {0x88, 0x30, 0x01, 0xFF}},
    PairCase{"EmptyFirst", "", "81 01 04 08 00 FF", {}, {0x81, 0x01, 0x04, 0x08, 0x00, 0xFF}}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused first frame ends the pair at once: no wait, no second frame.
TEST_F(SerialLink, PairStopsAtRefusedFirstFrame)
{
    const auto start = Clock::now();
    EXPECT_THROW(SendHexCommandPair(m_comm, "81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF"),
                 SerialError);
    EXPECT_LT(Clock::now() - start, 90ms);

    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
    m_pty->Pull();
    const auto pulledStart = Clock::now();
    EXPECT_THROW(SendHexCommandPair(m_comm, "81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF"),
                 SerialError);
    EXPECT_LT(Clock::now() - pulledStart, 90ms);
}

} // namespace
