#pragma once
// What the bytes at one place of the stream read as in one protocol: the answer of each
// protocol's recogniser, which the decoder weighs against the others' (frame_decoder.cpp).

#include "line_frame.h"

#include <cstddef>
#include <cstdint>

namespace decode {

enum class ReadStatus : std::uint8_t {
    NoMatch,  // no frame of this protocol starts here
    NeedMore, // one may: more bytes will tell
    Valid,    // a whole frame whose check holds (VISCA: whose shape fits)
    Corrupt,  // a whole frame whose check fails
};

// Small enough to come back in two registers.
struct Reading {
    ReadStatus status = ReadStatus::NoMatch;
    LineProtocol protocol = LineProtocol::Unknown;
    FrameRole role = FrameRole::Request;
    std::uint16_t crc = 0;  // of a whole Modbus frame: what its bytes call for
    std::size_t size = 0;   // of a whole frame; 0 while more bytes are needed
};

} // namespace decode
