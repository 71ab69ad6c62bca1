#pragma once
// Small helpers for the decoder tests: a decoder that keeps what it emits (Hex, the bytes of a
// command text, comes with it).

#include "frame_decoder.h"
#include "hex_bytes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace decode_test {

struct RecordingDecoder {
    std::vector<decode::LineFrame> records;
    decode::FrameDecoder decoder{[this](const decode::LineFrame& f) { records.push_back(f); }};

    void Feed(const std::vector<std::uint8_t>& bytes, std::int64_t t = 0) { decoder.Feed(bytes, t); }
    void Feed(const std::string& hex, std::int64_t t = 0) { Feed(Hex(hex), t); }
};

// Every record of `bytes` fed at once and flushed.
inline std::vector<decode::LineFrame> DecodeAll(const std::vector<std::uint8_t>& bytes)
{
    RecordingDecoder d;
    d.Feed(bytes);
    d.decoder.Flush();
    return d.records;
}

// Whether the records, one after the other, are `stream`: each shows the bytes at its place,
// and an unknown record's counted bytes stand for as many more.
inline bool RecordsAreTheStream(const std::vector<decode::LineFrame>& records, const std::vector<std::uint8_t>& stream)
{
    std::size_t at = 0;
    for (const auto& r : records) {
        const auto shown = r.bytes();
        if (stream.size() - at < shown.size() + r.skipped || !std::equal(shown.begin(), shown.end(), stream.begin() + at))
            return false;
        at += shown.size() + r.skipped;
    }
    return at == stream.size();
}

} // namespace decode_test
