#include "send_command.h"
#include "serial_error.h"
#include "serial_link_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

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
    EXPECT_EQ(m_pty->Read(expected.size()), expected);
    EXPECT_EQ(m_pty->ReadAll(), Bytes{});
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
    // Read in the background: every byte's arrival is bracketed, however late it is read.
    m_pty = std::make_unique<PtyLine>(PtyLine::Options{.readInBackground = true});
    MapPort(3, m_pty->SlavePath());
    Connect(m_comm);
    ASSERT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();

    const auto start = Clock::now();
    SendHexCommandPair(m_comm, c.first, c.second);
    const auto took = Clock::now() - start;
    const std::size_t firstSize = c.firstBytes.size();
    ASSERT_TRUE(m_pty->WaitFor(firstSize + c.secondBytes.size(), 20s));
    if (firstSize > 0) {
        // From the earliest the first frame's last byte can have come to when the second's
        // first byte was read, with room for the line itself showing the first frame a little
        // late (the system hands pseudo-terminal bytes on from a worker thread). The upper
        // bound only catches a pair far off its time (the network benchmarks measure the
        // spacing).
        const auto spacing = m_pty->ArrivalOf(firstSize) - m_pty->EarliestArrivalOf(firstSize - 1);
        EXPECT_GE(spacing, 80ms);
        EXPECT_LT(spacing, 5s);
    }
    EXPECT_EQ(m_pty->Read(firstSize), c.firstBytes);
    EXPECT_EQ(m_pty->ReadAll(), c.secondBytes);  // with anything after it
    EXPECT_GE(took, 100ms) << "the pair must wait on the calling thread";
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

// A refused first frame ends the pair at once: no wait, no second frame. Of a few tries the
// quickest counts: a loaded machine only makes a call slower, and a pair that waits is never
// quicker than its 100 ms.
TEST_F(SerialLink, PairStopsAtRefusedFirstFrame)
{
    auto quickestRefusedPair = [&](bool pulled) {
        auto quickest = Clock::duration::max();
        for (int i = 0; i < 5 && quickest >= 90ms; ++i) {
            if (pulled) {
                m_comm.SetPortOpen(false);
                m_pty = std::make_unique<PtyLine>();
                MapPort(3, m_pty->SlavePath());
                Connect(m_comm);
                EXPECT_TRUE(m_comm.GetPortOpen()) << m_comm.GetOpenError();
                m_pty->Pull();
            }
            const auto start = Clock::now();
            EXPECT_THROW(SendHexCommandPair(m_comm, "81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF"),
                         SerialError);
            quickest = std::min(quickest, Clock::now() - start);
        }
        return quickest;
    };
    EXPECT_LT(quickestRefusedPair(false), 90ms) << "a closed port";
    EXPECT_LT(quickestRefusedPair(true), 90ms) << "a pulled adapter";
}

} // namespace
