#pragma once
// Small helpers for the decoder tests: a decoder that keeps what it emits (Hex, the bytes of a
// command text, comes with it).

#include "frame_decoder.h"
#include "hex_bytes.h"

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

} // namespace decode_test
