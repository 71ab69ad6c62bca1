// The framer on a stream: chunking, garbage, damaged check bytes, a cut-off end, and the
// arrival times it gives the records.

#include "decoder_support.h"
#include "frame_meaning.h"
#include "frame_output.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using monitor::LineFrame;
using monitor::LineProtocol;
using monitor_test::Hex;
using monitor_test::RecordingDecoder;

struct Rec {
    LineProtocol protocol;
    std::string bytes;
    friend bool operator==(const Rec&, const Rec&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Rec& r)
    {
        return os << monitor::ProtocolLabel(r.protocol) << " [" << r.bytes << "]";
    }
};

std::vector<Rec> Recs(const std::vector<LineFrame>& frames)
{
    std::vector<Rec> out;
    for (const auto& f : frames)
        out.push_back({f.protocol, monitor::BytesText(f)});
    return out;
}

// A left click with VISCA (press, release, click pair) and one frame of every other kind,
// with a Modbus address and a PELCO-D sync byte standing inside the other frames' data.
const std::string kMixed = "81 01 06 01 18 17 01 03 FF 81 01 06 01 18 17 03 03 FF "
                           "81 01 06 01 18 17 01 03 FF 81 01 06 01 18 17 03 03 FF "
                           "FF 01 00 04 FF 00 04 A0 01 00 04 10 00 AF 15 01 06 00 01 00 02 59 CB "
                           "88 30 01 FF 81 01 04 3F 02 05 FF FF 01 00 00 00 00 01";
const std::vector<Rec> kMixedRecords = {
    {LineProtocol::Visca, "81 01 06 01 18 17 01 03 FF"}, {LineProtocol::Visca, "81 01 06 01 18 17 03 03 FF"},
    {LineProtocol::Visca, "81 01 06 01 18 17 01 03 FF"}, {LineProtocol::Visca, "81 01 06 01 18 17 03 03 FF"},
    {LineProtocol::PelcoD, "FF 01 00 04 FF 00 04"},      {LineProtocol::PelcoP, "A0 01 00 04 10 00 AF 15"},
    {LineProtocol::Modbus, "01 06 00 01 00 02 59 CB"},   {LineProtocol::Visca, "88 30 01 FF"},
    {LineProtocol::Visca, "81 01 04 3F 02 05 FF"},       {LineProtocol::PelcoD, "FF 01 00 00 00 00 01"},
};

TEST(DecoderStream, SameRecordsWhateverTheChunks)
{
    const auto bytes = Hex(kMixed);
    {
        RecordingDecoder d;
        for (const std::uint8_t b : bytes)
            d.Feed(std::vector<std::uint8_t>{b});
        // Every frame is sound, so each is out the moment its last byte is in.
        EXPECT_FALSE(d.decoder.HasPending());
        EXPECT_EQ(Recs(d.records), kMixedRecords) << "byte by byte";
    }
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<std::size_t> size(1, 13);
        RecordingDecoder d;
        for (std::size_t i = 0; i < bytes.size();) {
            const std::size_t n = std::min(size(rng), bytes.size() - i);
            d.Feed(std::vector<std::uint8_t>(bytes.begin() + i, bytes.begin() + i + n));
            i += n;
        }
        d.decoder.Flush();
        EXPECT_EQ(Recs(d.records), kMixedRecords) << "random chunks, seed " << seed;
    }
}

// Random frames, damaged frames and garbage: every byte comes out exactly once, in order, and
// the records do not depend on how the bytes were cut into reads.
TEST(DecoderStream, NothingIsLostOrReorderedAndChunkingDoesNotMatter)
{
    const char* const kPieces[] = {
        "81 01 06 01 18 17 01 03 FF", "FF 01 00 04 FF 00 04", "A0 01 00 04 10 00 AF 15",
        "01 06 00 01 00 02 59 CB",    "88 30 01 FF",          "FF 01 00 04 FF 00 05",
        "01 06 00 01 00 02 59 CC",    "A0 01 00 04 10 00 AF", "81 01 06",
        "FF", "A0", "01", "06", "81", "AF", "00",
    };
    for (const unsigned seed : {11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u}) {
        std::mt19937 rng(seed);
        std::vector<std::uint8_t> stream;
        std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
        std::uniform_int_distribution<int> byte(0, 255);
        while (stream.size() < 4000) {
            const auto bytes = rng() % 4 == 0 ? std::vector<std::uint8_t>{static_cast<std::uint8_t>(byte(rng))}
                                              : Hex(kPieces[piece(rng)]);
            stream.insert(stream.end(), bytes.begin(), bytes.end());
        }

        const auto whole = monitor_test::DecodeAll(stream);
        std::vector<std::uint8_t> joined;
        for (const auto& r : whole)
            joined.insert(joined.end(), r.bytes().begin(), r.bytes().end());
        EXPECT_EQ(joined, stream) << "seed " << seed;

        RecordingDecoder chunked;
        std::uniform_int_distribution<std::size_t> size(1, 40);
        for (std::size_t i = 0; i < stream.size();) {
            const std::size_t n = std::min(size(rng), stream.size() - i);
            chunked.Feed(std::vector<std::uint8_t>(stream.begin() + i, stream.begin() + i + n));
            i += n;
        }
        chunked.decoder.Flush();
        EXPECT_EQ(Recs(chunked.records), Recs(whole)) << "seed " << seed;
    }
}

TEST(DecoderStream, GarbageIsSetAsideAndTheFramesAroundItSurvive)
{
    const struct {
        const char* name;
        const char* stream;
        std::vector<Rec> records;
    } kCases[] = {
        {"before", "55 AA 13 81 01 06 04 FF",
         {{LineProtocol::Unknown, "55 AA 13"}, {LineProtocol::Visca, "81 01 06 04 FF"}}},
        {"a stray sync byte before PELCO-D", "FF FF 01 00 04 FF 00 04",
         {{LineProtocol::Unknown, "FF"}, {LineProtocol::PelcoD, "FF 01 00 04 FF 00 04"}}},
        {"a stray VISCA header", "81 81 01 06 05 FF",
         {{LineProtocol::Unknown, "81"}, {LineProtocol::Visca, "81 01 06 05 FF"}}},
        {"between", "81 01 06 04 FF A0 00 81 01 06 05 FF FF 01 00 00 00 00 01",
         {{LineProtocol::Visca, "81 01 06 04 FF"},
          {LineProtocol::Unknown, "A0 00"},
          {LineProtocol::Visca, "81 01 06 05 FF"},
          {LineProtocol::PelcoD, "FF 01 00 00 00 00 01"}}},
        // E5 inside a pan/tilt drive: the damaged frame must not come out as a frame (its
        // "01 06" would pass for a Modbus write), and the next frame must.
        {"inside", "81 01 06 01 18 17 E5 01 03 FF 81 01 06 01 18 17 03 03 FF",
         {{LineProtocol::Unknown, "81 01 06 01 18 17 E5 01 03 FF"},
          {LineProtocol::Visca, "81 01 06 01 18 17 03 03 FF"}}},
        {"a VISCA frame that never ends", "81 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 FF 01 00 00 00 00 01",
         {{LineProtocol::Unknown, "81 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10"},
          {LineProtocol::PelcoD, "FF 01 00 00 00 00 01"}}},
        {"a long run is cut into records of 32 bytes",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         {{LineProtocol::Unknown,
           "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
          {LineProtocol::Unknown, "00 00 00"}}},
    };
    for (const auto& c : kCases) {
        RecordingDecoder d;
        d.Feed(c.stream);
        d.decoder.Flush();
        EXPECT_EQ(Recs(d.records), c.records) << c.name;
    }
}

TEST(DecoderStream, DamagedCheckBytesAreMarked)
{
    const struct {
        const char* name;
        const char* stream;
        std::vector<Rec> records;
        std::uint16_t expected;  // the check the frame's bytes call for
        std::uint16_t found;
    } kCases[] = {
        {"PELCO-D sum, then a pause", "FF 01 00 04 FF 00 05", {{LineProtocol::PelcoD, "FF 01 00 04 FF 00 05"}}, 0x04, 0x05},
        {"PELCO-D sum, then a sound frame", "FF 01 00 04 FF 00 05 81 01 06 04 FF",
         {{LineProtocol::PelcoD, "FF 01 00 04 FF 00 05"}, {LineProtocol::Visca, "81 01 06 04 FF"}}, 0x04, 0x05},
        {"Modbus CRC, then a pause", "01 06 00 01 00 02 59 CC", {{LineProtocol::Modbus, "01 06 00 01 00 02 59 CC"}}, 0xCB59, 0xCC59},
        {"Modbus CRC, then a sound frame", "01 06 00 01 00 02 58 CB FF 01 00 00 00 00 01",
         {{LineProtocol::Modbus, "01 06 00 01 00 02 58 CB"}, {LineProtocol::PelcoD, "FF 01 00 00 00 00 01"}}, 0xCB59, 0xCB58},
    };
    for (const auto& c : kCases) {
        RecordingDecoder d;
        d.Feed(c.stream);
        d.decoder.Flush();
        ASSERT_EQ(Recs(d.records), c.records) << c.name;
        const auto checks = d.records[0].checkResults();
        ASSERT_EQ(checks.size(), 1u) << c.name;
        EXPECT_FALSE(checks[0].ok) << c.name;
        EXPECT_EQ(checks[0].expected, c.expected) << c.name;
        EXPECT_EQ(checks[0].found, c.found) << c.name;
    }

    // PELCO-P with neither reading of its check byte is still a frame (start and end byte
    // fit), marked twice.
    RecordingDecoder d;
    d.Feed("A0 01 00 04 10 00 AF 99");
    d.decoder.Flush();
    ASSERT_EQ(Recs(d.records), (std::vector<Rec>{{LineProtocol::PelcoP, "A0 01 00 04 10 00 AF 99"}}));
    const auto checks = d.records[0].checkResults();
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_FALSE(checks[0].ok);
    EXPECT_EQ(checks[0].expected, 0x15);
    EXPECT_FALSE(checks[1].ok);
    EXPECT_EQ(checks[1].expected, 0x1A);
}

TEST(DecoderStream, AFrameCutOffAtTheEndIsReportedIncompleteOnlyOnFlush)
{
    const struct {
        const char* stream;
        LineProtocol unfinished;
        const char* meaning;
    } kCases[] = {
        {"81 01 06 01 18", LineProtocol::Visca, "incomplete VISCA frame"},
        {"FF 01 00", LineProtocol::PelcoD, "incomplete PELCO-D frame"},
        {"A0 01 00 04 10 00", LineProtocol::PelcoP, "incomplete PELCO-P frame"},
        {"01 06 00 01", LineProtocol::Modbus, "incomplete MODBUS frame"},
        // A lone byte that could be a Modbus address is just a byte.
        {"01", LineProtocol::Unknown, "unknown bytes"},
    };
    for (const auto& c : kCases) {
        RecordingDecoder d;
        d.Feed(c.stream);
        EXPECT_TRUE(d.records.empty()) << c.stream;
        EXPECT_TRUE(d.decoder.HasPending()) << c.stream;
        d.decoder.Flush();
        ASSERT_EQ(d.records.size(), 1u) << c.stream;
        EXPECT_EQ(d.records[0].protocol, LineProtocol::Unknown) << c.stream;
        EXPECT_EQ(monitor::BytesText(d.records[0]), c.stream);
        EXPECT_EQ(d.records[0].unfinished, c.unfinished) << c.stream;
        EXPECT_EQ(monitor::DescribeFrame(d.records[0]), c.meaning) << c.stream;
        EXPECT_FALSE(d.decoder.HasPending()) << c.stream;
    }

    // After the pause the line starts afresh: the cut-off bytes do not join the next frame.
    RecordingDecoder d;
    d.Feed("81 01 06");
    d.decoder.Flush();
    d.Feed("01 18 17 03 03 FF 81 01 06 04 FF");
    d.decoder.Flush();
    EXPECT_EQ(Recs(d.records), (std::vector<Rec>{{LineProtocol::Unknown, "81 01 06"},
                                                  {LineProtocol::Unknown, "01 18 17 03 03 FF"},
                                                  {LineProtocol::Visca, "81 01 06 04 FF"}}));
}

TEST(DecoderStream, ARecordTakesTheArrivalTimeOfItsLastByte)
{
    RecordingDecoder d;
    d.Feed("13", 100);
    d.Feed("37 81 01 06", 200);
    d.Feed("05 FF 81 01 06 04", 300);
    d.Feed("FF", 400);
    ASSERT_EQ(Recs(d.records), (std::vector<Rec>{{LineProtocol::Unknown, "13 37"},
                                                  {LineProtocol::Visca, "81 01 06 05 FF"},
                                                  {LineProtocol::Visca, "81 01 06 04 FF"}}));
    EXPECT_EQ(d.records[0].timeNs, 200);
    EXPECT_EQ(d.records[1].timeNs, 300);
    EXPECT_EQ(d.records[2].timeNs, 400);
}

} // namespace
