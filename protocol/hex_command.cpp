#include "hex_command.h"

#include <array>

namespace {

// Digit values for every byte value; 16 marks a byte that is not a hex digit.
constexpr std::array<std::uint8_t, 256> MakeDigitTable()
{
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        if (c >= '0' && c <= '9')
            table[c] = static_cast<std::uint8_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
        else
            table[c] = 16;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kDigit = MakeDigitTable();

} // namespace

int HexDigitValue(char ch) noexcept
{
    return kDigit[static_cast<unsigned char>(ch)];
}

int HexTextToBytes(HexCommandText text, CommandFrame& frame)
{
    // Every byte read consumes two characters, so half the text is room enough.
    frame.resize(text.size() / 2);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    std::uint8_t* const first = frame.data();
    std::uint8_t* out = first;
    while (p < end) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        if (p + 1 == end)
            break; // a single digit at the end is dropped
        const unsigned hi = kDigit[p[0]];
        const unsigned lo = kDigit[p[1]];
        if ((hi | lo) & 16u)
            break; // bytes already read stay; the rest of the text is ignored
        *out++ = static_cast<std::uint8_t>(hi << 4 | lo);
        p += 2;
    }
    frame.resize(static_cast<std::size_t>(out - first));
    return static_cast<int>(frame.size());
}

HexCommandText BytesToHexText(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    HexCommandText text;
    if (bytes.empty())
        return text;
    text.resize(bytes.size() * 3 - 1, ' ');
    char* out = text.data();
    for (const std::uint8_t b : bytes) {
        out[0] = kDigits[b >> 4];
        out[1] = kDigits[b & 0x0F];
        out += 3;
    }
    return text;
}
