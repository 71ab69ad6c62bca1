#pragma once
// A stream of every command text Brenlo sends, in table order, repeated to `bytes` bytes: what
// the monitor benchmarks feed the decoder and the program.

#include "command_texts.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> MixedStream(std::size_t bytes)
{
    const auto texts = AllCommandTexts();
    std::vector<std::uint8_t> stream;
    CommandFrame frame;
    for (std::size_t i = 0; stream.size() < bytes; ++i) {
        HexTextToBytes(texts[i % texts.size()], frame);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}
