// The framer on a stream: chunking, garbage, damaged check bytes, a cut-off end, and the
// arrival times it gives the records.

#include "decoder_support.h"
#include "frame_meaning.h"
#include "frame_output.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using decode::LineFrame;
using decode::LineProtocol;
using decode_test::RecordingDecoder;

struct Rec {
    LineProtocol protocol;
    std::string bytes;
    friend bool operator==(const Rec&, const Rec&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Rec& r)
    {
        return os << decode::ProtocolLabel(r.protocol) << " [" << r.bytes << "]";
    }
};

std::vector<Rec> Recs(const std::vector<LineFrame>& frames)
{
    std::vector<Rec> out;
    for (const auto& f : frames)
        out.push_back({f.protocol, decode::BytesText(f)});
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
        // Every frame is sound, so each is out by the time the next one's bytes are in.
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
        // Bytes that a VISCA reading and a checked frame both claim, answers, other functions,
        // and the starts of long Modbus frames.
        "81 06 00 01 00 01 06 0A", "81 01 04 07 02 FF", "D2 1B", "90 41 FF", "A0 51 FF", "90 60 02 FF",
        "81 09 04 47 FF", "90 50 01 02 03 04 FF", "11 03 06 02 2B 00 00 00 64 C8 BA", "11 83 02 C1 34",
        "01 10 00 0A 00 02 04 00 0A 01 02 D3 83", "11 0F 00 13 00 0A 26 99", "01 03 FA", "11 10 00 01 00 7B F6",
        "03", "10", "0F", "83", "90",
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

        const auto whole = decode_test::DecodeAll(stream);
        EXPECT_TRUE(decode_test::RecordsAreTheStream(whole, stream)) << "seed " << seed;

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

// Garbage the far end floods the line with: bytes 20-7E, which no frame starts with.
std::vector<std::uint8_t> Garbage(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(0x20 + i % 0x5F);
    return bytes;
}

// A run's first bytes come out at once; the rest is counted, one record per 64 KiB, so that a
// flood costs a bounded number of records; the frame after it survives.
TEST(DecoderStream, ALongRunShowsItsFirstBytesAndCountsTheRest)
{
    const struct {
        std::size_t garbage;
        std::vector<std::pair<std::size_t, std::uint64_t>> records;  // shown, skipped
    } kCases[] = {
        {40, {{32, 0}, {8, 0}}},
        {32 + 100, {{32, 0}, {32, 68}}},
        {200'000, {{32, 0}, {32, 65'504}, {32, 65'504}, {32, 65'504}, {32, 3'328}}},
    };
    for (const auto& c : kCases) {
        auto stream = Garbage(c.garbage);
        const auto frame = Hex("81 01 06 04 FF");
        stream.insert(stream.end(), frame.begin(), frame.end());
        RecordingDecoder d;
        for (std::size_t i = 0; i < stream.size(); i += 4096) {
            const std::size_t end = std::min(stream.size(), i + 4096);
            d.Feed(std::vector<std::uint8_t>(stream.begin() + i, stream.begin() + end), static_cast<std::int64_t>(end));
        }
        d.decoder.Flush();
        ASSERT_EQ(d.records.size(), c.records.size() + 1) << c.garbage;
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(d.records[i].protocol, LineProtocol::Unknown);
            EXPECT_EQ(d.records[i].size, c.records[i].first) << c.garbage << " record " << i;
            EXPECT_EQ(d.records[i].skipped, c.records[i].second) << c.garbage << " record " << i;
        }
        EXPECT_EQ(Recs({d.records.back()}), (std::vector<Rec>{{LineProtocol::Visca, "81 01 06 04 FF"}}));
        EXPECT_TRUE(decode_test::RecordsAreTheStream(d.records, stream)) << c.garbage;
    }

    // Its printed forms say how much was not shown; the time is that of the run's last byte.
    RecordingDecoder d;
    d.Feed(Garbage(132), 7'000'000'000);
    d.decoder.Flush();
    ASSERT_EQ(d.records.size(), 2u);
    EXPECT_EQ(decode::DescribeFrame(d.records[1]), "unknown bytes, 68 more not shown");
    EXPECT_NE(decode::FormatJsonLine(d.records[1], std::nullopt).find(R"("skipped_bytes":68,"meaning")"), std::string::npos);
    EXPECT_EQ(d.records[1].timeNs, 7'000'000'000);

    // The first record, out when the run's next byte comes, has the time of its own last byte.
    RecordingDecoder timed;
    const auto run = Garbage(40);
    timed.Feed(std::vector<std::uint8_t>(run.begin(), run.begin() + 32), 1'000);
    timed.Feed(std::vector<std::uint8_t>(run.begin() + 32, run.end()), 2'000);
    ASSERT_EQ(timed.records.size(), 1u);
    EXPECT_EQ(timed.records[0].timeNs, 1'000);

    // 16 MiB handed over at once decodes as in reads.
    RecordingDecoder whole;
    whole.Feed(Garbage(16 << 20));
    whole.decoder.Flush();
    EXPECT_EQ(whole.records.size(), 1u + ((16u << 20) - 32 + 65'535) / 65'536);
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
        // A multiple write whose first eight bytes could be its confirmation: the whole write
        // is the frame whose CRC fails.
        {"Modbus write of registers, then a pause", "11 10 00 01 00 02 04 00 0A 01 02 C6 F1",
         {{LineProtocol::Modbus, "11 10 00 01 00 02 04 00 0A 01 02 C6 F1"}}, 0xF0C6, 0xF1C6},
        {"Modbus write of coils, then a sound frame", "11 0F 00 13 00 0A 02 CD 01 BF 0C 81 01 06 04 FF",
         {{LineProtocol::Modbus, "11 0F 00 13 00 0A 02 CD 01 BF 0C"}, {LineProtocol::Visca, "81 01 06 04 FF"}}, 0x0BBF, 0x0CBF},
        // Its confirmation with a failing CRC, alone, is still the confirmation.
        {"Modbus confirmation, then a pause", "11 10 00 01 00 02 12 99",
         {{LineProtocol::Modbus, "11 10 00 01 00 02 12 99"}}, 0x9812, 0x9912},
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
        EXPECT_EQ(decode::BytesText(d.records[0]), c.stream);
        EXPECT_EQ(d.records[0].unfinished, c.unfinished) << c.stream;
        EXPECT_EQ(decode::DescribeFrame(d.records[0]), c.meaning) << c.stream;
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

// Every way of cutting these streams into two reads, and byte by byte, gives the records of
// one read. Each stream holds bytes that a VISCA reading and a checked frame both claim.
TEST(DecoderStream, EverySplitGivesTheRecordsOfOneRead)
{
    const struct {
        const char* stream;
        std::vector<Rec> records;
    } kCases[] = {
        // A write to unit 129 with a right CRC, then a PELCO-D stop.
        {"81 06 00 01 00 01 06 0A FF 01 00 00 00 00 01",
         {{LineProtocol::Modbus, "81 06 00 01 00 01 06 0A"}, {LineProtocol::PelcoD, "FF 01 00 00 00 00 01"}}},
        // A VISCA zoom, then a preset recall: the read request the zoom's bytes begin fails its CRC.
        {"81 01 04 07 02 FF 81 01 04 3F 02 05 FF 90 41 FF",
         {{LineProtocol::Visca, "81 01 04 07 02 FF"}, {LineProtocol::Visca, "81 01 04 3F 02 05 FF"},
          {LineProtocol::Visca, "90 41 FF"}}},
        // The same six bytes with the CRC that makes them a read request for unit 129.
        {"81 01 04 07 02 FF D2 1B 90 41 FF", {{LineProtocol::Modbus, "81 01 04 07 02 FF D2 1B"}, {LineProtocol::Visca, "90 41 FF"}}},
        // Camera 2's answers begin with A0, the PELCO-P start byte.
        {"A0 41 FF A0 51 FF A0 03 00 01 00 01 CC BB",
         {{LineProtocol::Visca, "A0 41 FF"}, {LineProtocol::Visca, "A0 51 FF"}, {LineProtocol::Modbus, "A0 03 00 01 00 01 CC BB"}}},
        // A read request and its answer, then a write and its echo.
        {"01 03 00 00 00 01 84 0A 01 03 02 00 07 F9 86 01 06 00 01 00 02 59 CB 01 06 00 01 00 02 59 CB",
         {{LineProtocol::Modbus, "01 03 00 00 00 01 84 0A"}, {LineProtocol::Modbus, "01 03 02 00 07 F9 86"},
          {LineProtocol::Modbus, "01 06 00 01 00 02 59 CB"}, {LineProtocol::Modbus, "01 06 00 01 00 02 59 CB"}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stream);
        const auto bytes = Hex(c.stream);
        EXPECT_EQ(Recs(decode_test::DecodeAll(bytes)), c.records) << "one read";
        for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
            RecordingDecoder d;
            d.Feed(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
            d.Feed(std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(cut), bytes.end()));
            d.decoder.Flush();
            EXPECT_EQ(Recs(d.records), c.records) << "cut after byte " << cut;
        }
        RecordingDecoder d;
        for (const std::uint8_t b : bytes)
            d.Feed(std::vector<std::uint8_t>{b});
        d.decoder.Flush();
        EXPECT_EQ(Recs(d.records), c.records) << "byte by byte";
    }
}

// A VISCA command is out at its terminator unless its bytes may still grow into a Modbus
// request, whose CRC would make it win; then it waits for those bytes or for a pause.
TEST(DecoderStream, AViscaCommandWaitsOnlyForAFrameThatWouldWin)
{
    RecordingDecoder d;
    d.Feed("81 01 06 01 18 17 01 03 FF");
    EXPECT_EQ(Recs(d.records), (std::vector<Rec>{{LineProtocol::Visca, "81 01 06 01 18 17 01 03 FF"}}));
    d.Feed("90 41 FF");
    EXPECT_EQ(d.records.size(), 2u) << "an ACK is out at once";
    d.records.clear();

    // 81 01 04 07 02 FF may be the first six bytes of a read-coils request to unit 129.
    d.Feed("81 01 04 07 02 FF");
    EXPECT_TRUE(d.records.empty());
    d.Feed("81");
    EXPECT_TRUE(d.records.empty());
    d.Feed("01");
    EXPECT_EQ(Recs(d.records), (std::vector<Rec>{{LineProtocol::Visca, "81 01 04 07 02 FF"}}));
    d.records.clear();
    d.Feed("04 07 03 FF");
    d.decoder.Flush();
    EXPECT_EQ(Recs(d.records), (std::vector<Rec>{{LineProtocol::Visca, "81 01 04 07 03 FF"}}));
}

// What a frame answers is read from the question before it on the line.
TEST(DecoderStream, AnswersAreReadByTheQuestionBeforeThem)
{
    const struct {
        const char* stream;
        std::vector<std::string> meanings;
    } kCases[] = {
        {"81 09 04 00 FF 90 50 02 FF", {"power inquiry", "power: on"}},
        {"82 09 04 00 FF A0 50 03 FF", {"camera 2: power inquiry", "camera 2: power: off (standby)"}},
        {"81 09 04 47 FF 90 50 01 02 03 04 FF", {"zoom position inquiry", "zoom position 0x1234"}},
        {"81 09 04 48 FF 90 50 0A 0B 0C 0D FF", {"focus position inquiry", "focus position 0xABCD"}},
        {"81 09 04 38 FF 90 50 03 FF", {"focus mode inquiry", "focus mode: manual"}},
        {"81 09 06 12 FF 90 50 00 01 02 03 0F 0F 00 00 FF",
         {"pan/tilt position inquiry", "pan/tilt position: pan 0x0123 (291), tilt 0xFF00 (-256)"}},
        {"81 09 04 3F FF 90 50 05 FF", {"memory inquiry", "memory: last recalled preset 5"}},
        // The answer of another camera is not the answer to camera 1's inquiry.
        {"81 09 04 47 FF A0 50 01 02 03 04 FF", {"zoom position inquiry", "camera 2: inquiry answer: 01 02 03 04"}},
        // An answer that does not fit its inquiry is shown as it came.
        {"81 09 04 47 FF 90 50 02 FF", {"zoom position inquiry", "inquiry answer: 02"}},
        // Two inquiries in flight are answered in the order they were asked; a command's
        // ACK and an error between them take nothing of an inquiry's.
        {"81 09 04 47 FF 81 09 04 48 FF 90 50 01 02 03 04 FF 90 50 0A 0B 0C 0D FF",
         {"zoom position inquiry", "focus position inquiry", "zoom position 0x1234", "focus position 0xABCD"}},
        {"81 01 06 04 FF 81 09 04 47 FF 90 41 FF 90 50 01 02 03 04 FF",
         {"pan/tilt home", "zoom position inquiry", "ACK (socket 1)", "zoom position 0x1234"}},
        {"81 09 04 47 FF 90 60 02 FF 81 09 04 48 FF 90 50 0A 0B 0C 0D FF",
         {"zoom position inquiry", "error: syntax error", "focus position inquiry", "focus position 0xABCD"}},
        {"81 01 06 04 FF 81 09 04 47 FF 90 60 03 FF 90 50 01 02 03 04 FF",
         {"pan/tilt home", "zoom position inquiry", "error: command buffer full", "zoom position 0x1234"}},
        // The address set comes back from the last camera with the address after its own.
        {"88 30 01 FF 88 30 03 FF", {"address set: first camera address 1", "address reply: 2 cameras (next address 3)"}},
        {"88 30 01 FF 88 30 01 FF", {"address set: first camera address 1", "address set: first camera address 1"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stream);
        std::vector<std::string> meanings;
        for (const auto& r : decode_test::DecodeAll(Hex(c.stream)))
            meanings.push_back(decode::DescribeFrame(r));
        EXPECT_EQ(meanings, c.meanings);
    }

    // A read answer after its request is believed with a damaged CRC, as a request is.
    RecordingDecoder d;
    d.Feed("01 03 00 00 00 01 84 0A 01 03 02 00 07 F9 87");
    d.decoder.Flush();
    ASSERT_EQ(Recs(d.records), (std::vector<Rec>{{LineProtocol::Modbus, "01 03 00 00 00 01 84 0A"},
                                                  {LineProtocol::Modbus, "01 03 02 00 07 F9 87"}}));
    EXPECT_EQ(d.records[1].role, decode::FrameRole::Answer);
    EXPECT_FALSE(d.records[1].checkResults()[0].ok);
}

} // namespace

// The quiet gap that ends a frame: 20 ms, or the time of 10 characters of 10 bits on a line so
// slow that this is longer (2400 baud: 41.67 ms; 300 baud: 333.3 ms). The monitor and the
// dialog's line log both take it from here.
TEST(QuietGap, TwentyMillisecondsOrTenCharacters)
{
    EXPECT_EQ(decode::QuietGapNs(0), 20'000'000);
    EXPECT_EQ(decode::QuietGapNs(9600), 20'000'000);
    EXPECT_EQ(decode::QuietGapNs(2400), 41'666'666);
    EXPECT_EQ(decode::QuietGapNs(300), 333'333'333);
}
