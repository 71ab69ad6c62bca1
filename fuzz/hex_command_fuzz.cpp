// HexTextToBytes on any text; the whole input is the text.
//
// Invariants:
// 1. The count returned is the frame's size, and at most half the text's length.
// 2. The frame is what the text spells: each of its bytes stands in the text as two hex digits
//    of either case side by side, after any number of blanks (0x20 only), in order from the
//    start; and the conversion did not stop early: after the last byte read, past any blanks,
//    the text does not go on with two hex digits.
// 3. A text's frame begins every longer text's frame that starts with that text: bytes read
//    are never taken back by what follows.
// 4. The frame written canonically (upper-case pairs, single blanks) and written with other
//    blanks and lower-case digits both convert back to the same frame.
// 5. HexDigitValue gives 0-15 for '0'-'9', 'A'-'F', 'a'-'f' and 16 for every other byte.

#include "fuzz_check.h"
#include "hex_command.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using fuzz::Hex;
using fuzz::Quoted;

// The digit's value, or -1; written apart from the code under test on purpose.
int Digit(char c)
{
    const char* lower = "0123456789abcdef";
    const char* upper = "0123456789ABCDEF";
    for (int v = 0; v < 16; ++v)
        if (c == lower[v] || c == upper[v])
            return v;
    return -1;
}

void CheckDigitValues()
{
    for (int c = 0; c < 256; ++c) {
        const int expected = Digit(static_cast<char>(c));
        FUZZ_CHECK(HexDigitValue(static_cast<char>(c)) == (expected < 0 ? 16 : expected),
              "HexDigitValue of byte " + std::to_string(c));
    }
}

CommandFrame Convert(const std::string& text, const char* what)
{
    CommandFrame frame{0xEE};  // something to be replaced
    const int count = HexTextToBytes(text, frame);
    FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) == frame.size(),
          std::string(what) + ": count " + std::to_string(count) + " is the frame's size " + std::to_string(frame.size()));
    FUZZ_CHECK(frame.size() <= text.size() / 2, std::string(what) + ": no more bytes than pairs of characters");
    return frame;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool digitsChecked = (CheckDigitValues(), true);
    (void)digitsChecked;

    const std::string text(reinterpret_cast<const char*>(data), size);
    const CommandFrame frame = Convert(text, "text");
    const auto about = [&] { return " (text " + Quoted(text) + ", frame " + Hex(frame) + ")"; };

    // 2. Walk the text along the frame.
    std::size_t pos = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        FUZZ_CHECK(pos + 1 < text.size() && Digit(text[pos]) >= 0 && Digit(text[pos + 1]) >= 0
                  && Digit(text[pos]) * 16 + Digit(text[pos + 1]) == frame[i],
              "byte " + std::to_string(i) + " of the frame is the next pair of the text" + about());
        pos += 2;
    }
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    FUZZ_CHECK(!(pos + 1 < text.size() && Digit(text[pos]) >= 0 && Digit(text[pos + 1]) >= 0),
          "the conversion goes on while pairs follow" + about());

    // 3. Every start of the text.
    for (const std::size_t cut : {size / 3, size / 2, size > 0 ? size - 1 : 0}) {
        const CommandFrame head = Convert(text.substr(0, cut), "start of the text");
        FUZZ_CHECK(head.size() <= frame.size() && std::equal(head.begin(), head.end(), frame.begin()),
              "the frame of the first " + std::to_string(cut) + " characters (" + Hex(head)
                  + ") begins the whole frame" + about());
    }

    // 4. The same bytes written canonically and loosely.
    std::string canonical, loose;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        static const char upper[] = "0123456789ABCDEF";
        static const char lower[] = "0123456789abcdef";
        const std::uint8_t shape = data[i % size];
        if (i > 0)
            canonical += ' ';
        canonical += upper[frame[i] >> 4];
        canonical += upper[frame[i] & 15];
        loose.append(shape & 3, ' ');
        const char* digits = (shape & 4) ? lower : upper;
        loose += digits[frame[i] >> 4];
        loose += digits[frame[i] & 15];
    }
    loose.append(size % 3, ' ');
    FUZZ_CHECK(Convert(canonical, "canonical text") == frame, "the canonical text " + Quoted(canonical) + " converts back" + about());
    FUZZ_CHECK(Convert(loose, "loose text") == frame, "the loosely written text " + Quoted(loose) + " converts back" + about());
    return 0;
}
