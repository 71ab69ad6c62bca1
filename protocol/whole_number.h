#pragma once
// Whole numbers as people type them into the line settings, the [ports] URLs and the programs'
// options: decimal digits, a minus sign at most in front of them, and nothing else (no plus
// sign, no blanks).

#include <charconv>
#include <climits>
#include <optional>
#include <string_view>

// The number `text` holds when it is one from `low` to `high`; nothing otherwise, also for a
// number too large for an int.
inline std::optional<int> WholeNumber(std::string_view text, int low = INT_MIN, int high = INT_MAX)
{
    if (text.empty())
        return std::nullopt;
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || stop != end || value < low || value > high)
        return std::nullopt;
    return value;
}
