// The monitor's FrameDecoder on random streams in random reads.
//
// Input: a header of 11 bytes, then the stream. Header bytes 0-1 choose how the stream is cut
// into reads; byte 2 the kind of a sound frame and bytes 3-10 its fields (see SoundFrame; the
// data bytes of a long Modbus frame are the stream's first bytes). A shorter input counts as
// padded with zero bytes.
//
// Invariants:
// 1. The records are the same whatever the reads: the stream in one read, in two reads cut at
//    any point, in random reads, and byte by byte give the same records (protocol, bytes,
//    check results, the protocol of an unfinished frame).
// 2. Every byte is in exactly one record: the records' bytes, one after the other, are the
//    stream, where an unknown record's counted bytes stand for as many bytes of it; no record
//    is empty or longer than kMaxRecordBytes, nor stands for more than kUnknownRunLimit; a
//    check is "ok" exactly when the value found is the value expected.
// 3. A record's time is the arrival time of its last byte.
// 4. After Flush nothing is pending.
// 5. A sound frame between two pauses (Flush before and after) comes out as itself: one
//    record holding exactly its bytes, of its protocol, with a check that holds where the
//    frame was made with one; unless another reading with a check that holds wins over it:
//    the first record is then a shorter frame whose check holds (a VISCA frame that is also
//    a Modbus frame with a right CRC, a Modbus frame whose first bytes are a shorter one with
//    a right CRC). A Modbus read answer says its size by its own byte count only, so it is
//    sent after the request it answers, as on a real line (alone, a VISCA command in its
//    first bytes rightly comes first). Each sound frame gets a decoder of its own.
// 6. Every record prints as one line: neither printed form holds a line break, the JSON form
//    is an object, and the meaning is not empty.

#include "command_texts.h"
#include "frame_decoder.h"
#include "frame_meaning.h"
#include "frame_output.h"
#include "fuzz_check.h"
#include "hex_command.h"
#include "infrared_frames.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using fuzz::Hex;
using decode::LineFrame;
using decode::LineProtocol;

constexpr std::size_t kHeader = 11;

// What the input was, for a message; only worked out when an invariant broke.
using About = std::function<std::string()>;

struct Records {
    std::vector<LineFrame> frames;
    decode::FrameDecoder decoder{[this](const LineFrame& f) { frames.push_back(f); }};
};

bool SameRecord(const LineFrame& a, const LineFrame& b)
{
    if (a.protocol != b.protocol || a.unfinished != b.unfinished || a.skipped != b.skipped || a.checkCount != b.checkCount
        || !std::equal(a.bytes().begin(), a.bytes().end(), b.bytes().begin(), b.bytes().end()))
        return false;
    for (std::size_t i = 0; i < a.checkCount; ++i) {
        const auto &x = a.checks[i], &y = b.checks[i];
        if (x.kind != y.kind || x.ok != y.ok || x.expected != y.expected || x.found != y.found)
            return false;
    }
    return true;
}

std::string Describe(const std::vector<LineFrame>& frames)
{
    std::string s;
    for (const auto& f : frames)
        s += std::string(s.empty() ? "" : " ") + decode::ProtocolLabel(f.protocol) + "[" + Hex(f.bytes()) + "]";
    return s.empty() ? "nothing" : s;
}

void CheckSameRecords(const std::vector<LineFrame>& a, const std::vector<LineFrame>& b, const std::string& how,
                      const About& about)
{
    bool same = a.size() == b.size();
    for (std::size_t i = 0; same && i < a.size(); ++i)
        same = SameRecord(a[i], b[i]);
    FUZZ_CHECK(same, "the same records whatever the reads: in one read " + Describe(a) + ", " + how + " " + Describe(b) + about());
}

void CheckCoverage(const std::vector<LineFrame>& frames, std::span<const std::uint8_t> stream, const About& about)
{
    std::size_t at = 0;
    bool covered = true;
    for (const auto& f : frames) {
        FUZZ_CHECK(f.size > 0 && f.size <= decode::kMaxRecordBytes, "record size " + std::to_string(f.size) + about());
        FUZZ_CHECK(f.skipped == 0 || (f.protocol == LineProtocol::Unknown && f.size + f.skipped <= decode::kUnknownRunLimit),
                   "only an unknown record counts bytes, at most a run's limit" + about());
        const auto shown = f.bytes();
        covered = covered && stream.size() - at >= shown.size() + f.skipped
                  && std::equal(shown.begin(), shown.end(), stream.begin() + static_cast<std::ptrdiff_t>(at));
        at += covered ? shown.size() + f.skipped : 0;
        for (const auto& c : f.checkResults())
            FUZZ_CHECK(c.ok == (c.expected == c.found), "a check is ok exactly when it finds what it expects" + about());
        const std::string text = decode::FormatTextLine(f, 0);
        const std::string json = decode::FormatJsonLine(f, std::nullopt);
        FUZZ_CHECK(text.find_first_of("\r\n") == std::string::npos && json.find_first_of("\r\n") == std::string::npos,
              "a record prints as one line: " + text + about());
        FUZZ_CHECK(json.size() >= 2 && json.front() == '{' && json.back() == '}', "the JSON form is an object: " + json + about());
        FUZZ_CHECK(!decode::DescribeFrame(f).empty(), "a record has a meaning: " + text + about());
    }
    FUZZ_CHECK(covered && at == stream.size(), "every byte in exactly one record: " + Describe(frames) + about());
}

struct Sound {
    LineProtocol protocol = LineProtocol::Unknown;
    std::vector<std::uint8_t> request;  // what a Modbus read answer answers, sent first
    std::vector<std::uint8_t> bytes;
    bool checkHolds = false;  // made with a right check value
};

void AppendCrc(std::vector<std::uint8_t>& f)
{
    const std::uint16_t crc = Crc16Modbus(f.data(), f.size());
    f.push_back(static_cast<std::uint8_t>(crc & 0xFF));  // low-order byte first
    f.push_back(static_cast<std::uint8_t>(crc >> 8));
}

// A Modbus RTU request, normal answer or exception answer of functions 01-06, 0F and 10, with
// consistent counts and a right CRC, no longer than a record can be. Data bytes of the
// variable-length frames come from the start of `stream`, so that a seed can spell them. A
// read answer says its size only by its own byte count, which a VISCA reading of the same
// bytes rightly beats: it comes with the `request` it answers, which gives its size.
std::vector<std::uint8_t> ModbusFrame(const std::uint8_t* p, std::span<const std::uint8_t> stream,
                                      std::vector<std::uint8_t>& request)
{
    static const std::uint8_t kFunctions[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0F, 0x10};
    static const std::uint8_t kExceptions[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x0A, 0x0B};
    const std::uint8_t fn = kFunctions[p[1] % 8];
    const int shape = p[2] % 3;  // request, normal answer, exception answer
    const bool write = fn == 0x05 || fn == 0x06 || fn == 0x0F || fn == 0x10;
    // Unit 0 is the broadcast address, which only write requests use and nobody answers.
    const std::uint8_t unit = (p[0] == 0 && write && shape == 0) ? 0 : static_cast<std::uint8_t>(1 + p[0] % 247);
    std::vector<std::uint8_t> f{unit, fn};
    auto data = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            f.push_back(i < stream.size() ? stream[i] : static_cast<std::uint8_t>(p[(3 + i) % 8] ^ (i * 37)));
    };
    auto word = [&](unsigned v) {
        f.push_back(static_cast<std::uint8_t>(v >> 8));
        f.push_back(static_cast<std::uint8_t>(v & 0xFF));
    };
    const unsigned address = static_cast<unsigned>(p[3] << 8 | p[4]);
    const unsigned wide = static_cast<unsigned>(p[5] << 8 | p[6]);
    const std::size_t room = decode::kMaxRecordBytes;
    if (shape == 2) {
        f[1] = static_cast<std::uint8_t>(fn | 0x80);
        f.push_back(kExceptions[p[3] % 9]);
    } else if (shape == 0 && fn <= 0x04) {
        word(address);
        word(fn <= 0x02 ? 1 + wide % 2000 : 1 + wide % 125);
    } else if (fn == 0x05) {  // request and its echo
        word(address);
        word((p[5] & 1) ? 0xFF00 : 0x0000);
    } else if (fn == 0x06) {
        word(address);
        word(wide);
    } else if (shape == 0 && fn == 0x0F) {
        const std::size_t bytes = 1 + p[6] % (room - 11);
        word(address);
        word(static_cast<unsigned>((bytes - 1) * 8 + 1 + p[5] % 8));
        f.push_back(static_cast<std::uint8_t>(bytes));
        data(bytes);
    } else if (shape == 0) {  // 10
        const std::size_t registers = 1 + p[6] % ((room - 11) / 2);
        word(address);
        word(static_cast<unsigned>(registers));
        f.push_back(static_cast<std::uint8_t>(2 * registers));
        data(2 * registers);
    } else if (fn == 0x0F || fn == 0x10) {  // answers to the multiple writes
        word(address);
        word(fn == 0x0F ? 1 + wide % 1968 : 1 + wide % 123);
    } else {  // answers to the reads
        const std::size_t bytes = fn <= 0x02 ? 1 + p[3] % (room - 7) : 2 * (1 + p[3] % ((room - 7) / 2));
        f.push_back(static_cast<std::uint8_t>(bytes));
        data(bytes);
        const unsigned quantity = fn <= 0x02 ? static_cast<unsigned>((bytes - 1) * 8 + 1 + p[6] % 8)
                                             : static_cast<unsigned>(bytes / 2);
        request = {unit, fn, p[4], p[5], static_cast<std::uint8_t>(quantity >> 8), static_cast<std::uint8_t>(quantity & 0xFF)};
        AppendCrc(request);
    }
    AppendCrc(f);
    return f;
}

LineProtocol ProtocolOfText(const std::vector<std::uint8_t>& f)
{
    if ((f[0] & 0xF0) == 0x80)
        return LineProtocol::Visca;
    if (f[0] == 0xFF)
        return LineProtocol::PelcoD;
    if (f[0] == 0xA0)
        return LineProtocol::PelcoP;
    return LineProtocol::Modbus;
}

// kind % 5: 0 a command text of Brenlo's own; 1 PELCO-D with a right sum; 2 PELCO-P with
// either exclusive-or; 3 Modbus RTU (ModbusFrame); 4 a VISCA command or inquiry to camera 1-7.
Sound SoundFrame(std::uint8_t kind, const std::uint8_t* p, std::span<const std::uint8_t> stream)
{
    Sound s;
    switch (kind % 5) {
    case 0: {
        const auto texts = AllCommandTexts();
        HexTextToBytes(texts[static_cast<std::size_t>(p[0] << 8 | p[1]) % texts.size()], s.bytes);
        s.protocol = ProtocolOfText(s.bytes);
        break;
    }
    case 1:
        s.protocol = LineProtocol::PelcoD;
        s.checkHolds = true;
        s.bytes = {0xFF, p[0], p[1], p[2], p[3], p[4],
                   static_cast<std::uint8_t>(p[0] + p[1] + p[2] + p[3] + p[4])};
        break;
    case 2: {
        s.protocol = LineProtocol::PelcoP;
        s.checkHolds = true;
        std::uint8_t x = p[0] ^ p[1] ^ p[2] ^ p[3] ^ p[4];
        if (p[5] & 1)
            x ^= 0xA0 ^ 0xAF;  // the reading with start and end byte included
        s.bytes = {0xA0, p[0], p[1], p[2], p[3], p[4], 0xAF, x};
        break;
    }
    case 3:
        s.protocol = LineProtocol::Modbus;
        s.checkHolds = true;
        s.bytes = ModbusFrame(p, stream, s.request);
        break;
    default: {
        s.protocol = LineProtocol::Visca;
        s.bytes = {static_cast<std::uint8_t>(0x81 + p[0] % 7), static_cast<std::uint8_t>((p[1] & 1) ? 0x09 : 0x01)};
        const std::size_t message = 2 + p[2] % 5;  // category, command and up to three parameters
        for (std::size_t i = 0; i < message; ++i)
            s.bytes.push_back(static_cast<std::uint8_t>((p[3 + i % 5] + i) & 0x7F));
        s.bytes.push_back(0xFF);
        break;
    }
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::array<std::uint8_t, kHeader> header{};
    std::copy(data, data + std::min(size, kHeader), header.begin());
    const std::span<const std::uint8_t> stream(data + std::min(size, kHeader), size - std::min(size, kHeader));
    const unsigned seed = static_cast<unsigned>(header[0] << 8 | header[1]);
    const auto about = [&] { return " (stream " + Hex(stream) + ")"; };

    // One read.
    Records whole;
    whole.decoder.Feed(stream, 0);
    whole.decoder.Flush();
    FUZZ_CHECK(!whole.decoder.HasPending(), "nothing pending after Flush" + about());
    CheckCoverage(whole.frames, stream, about);

    // Two reads, cut where the seed says.
    {
        const std::size_t cut = stream.empty() ? 0 : seed % (stream.size() + 1);
        Records two;
        two.decoder.Feed(stream.first(cut), 0);
        two.decoder.Feed(stream.subspan(cut), 0);
        two.decoder.Flush();
        CheckSameRecords(whole.frames, two.frames, "in two reads cut after byte " + std::to_string(cut), about);
    }

    // Random reads, each at a later time than the one before.
    {
        std::minstd_rand rng(seed + 1);
        Records pieces;
        std::vector<std::int64_t> arrival(stream.size());
        std::int64_t t = 0;
        for (std::size_t i = 0; i < stream.size();) {
            const std::size_t n = std::min<std::size_t>(1 + rng() % 40, stream.size() - i);
            t += 1000;
            pieces.decoder.Feed(stream.subspan(i, n), t);
            std::fill(arrival.begin() + static_cast<std::ptrdiff_t>(i), arrival.begin() + static_cast<std::ptrdiff_t>(i + n), t);
            i += n;
        }
        pieces.decoder.Flush();
        CheckSameRecords(whole.frames, pieces.frames, "in random reads", about);
        std::size_t end = 0;
        for (const auto& f : pieces.frames) {
            end += f.size + f.skipped;
            FUZZ_CHECK(f.timeNs == arrival[end - 1], std::string("a record's time is its last byte's arrival: ") + decode::ProtocolLabel(f.protocol)
                                                    + "[" + Hex(f.bytes()) + "]" + about());
        }
    }

    // Byte by byte.
    {
        Records bytes;
        for (std::size_t i = 0; i < stream.size(); ++i)
            bytes.decoder.Feed(stream.subspan(i, 1), static_cast<std::int64_t>(i));
        bytes.decoder.Flush();
        CheckSameRecords(whole.frames, bytes.frames, "byte by byte", about);
    }

    // A sound frame between two pauses, on a decoder of its own: what frames before it leave
    // expected may rightly change how it reads.
    const Sound sound = SoundFrame(header[2], header.data() + 3, stream);
    Records alone;
    auto checkHolds = [](const LineFrame& f) {
        const auto checks = f.checkResults();
        return std::any_of(checks.begin(), checks.end(), [](const auto& c) { return c.ok; });
    };
    auto between = [&](std::span<const std::uint8_t> frame, LineProtocol protocol, bool madeWithCheck) {
        const std::size_t before = alone.frames.size();
        alone.decoder.Feed(frame, 1);
        alone.decoder.Flush();
        const std::vector<LineFrame> got(alone.frames.begin() + static_cast<std::ptrdiff_t>(before), alone.frames.end());
        CheckCoverage(got, frame, about);
        bool itself = got.size() == 1;
        if (itself && (got[0].protocol != protocol || madeWithCheck))
            itself = checkHolds(got[0]);
        if (!itself && !got.empty() && got[0].size < frame.size())
            itself = checkHolds(got[0]);
        FUZZ_CHECK(itself, std::string("a sound ") + decode::ProtocolLabel(protocol) + " frame " + Hex(frame)
                               + " between pauses comes out as itself, not as " + Describe(got));
    };
    if (!sound.request.empty())
        between(sound.request, LineProtocol::Modbus, true);
    between(sound.bytes, sound.protocol, sound.checkHolds);
    return 0;
}
