#pragma once
// What every fuzz target uses to say that an invariant broke: the invariant in words and the
// values concerned on standard error, then abort(), which libFuzzer reports as a crash and
// keeps the input for.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace fuzz {

[[noreturn]] inline void Broken(const std::string& invariant)
{
    std::fprintf(stderr, "\ninvariant broken: %s\n", invariant.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzz

// Checks an invariant; the message is only built when it broke.
#define FUZZ_CHECK(holds, message)        \
    do {                                  \
        if (!(holds))                     \
            ::fuzz::Broken(message);      \
    } while (false)

namespace fuzz {

// Bytes as "81 01 FF", for messages.
inline std::string Hex(std::span<const std::uint8_t> bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (const std::uint8_t b : bytes) {
        if (!s.empty())
            s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

inline std::string Hex(std::string_view text)
{
    return Hex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// A text as a C string literal with escapes, for messages about texts that hold any byte.
inline std::string Quoted(std::string_view text)
{
    std::string s = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += c;
        } else if (u >= 0x20 && u < 0x7F) {
            s += c;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", u);
            s += esc;
        }
    }
    return s + "\"";
}

} // namespace fuzz
