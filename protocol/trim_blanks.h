#pragma once
// Blanks around a field of text: the settings file and the line settings text both ignore them.

#include <string_view>

// Blanks are spaces and tabs, nothing else.
inline constexpr std::string_view kBlanks = " \t";

// `s` without the blanks at its start and end; empty when it holds only blanks.
constexpr std::string_view TrimBlanks(std::string_view s)
{
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}
