#pragma once
// Names compared without regard to case, as the settings file compares its sections and keys
// and a [ports] URL its scheme. Only ASCII letters fold, whatever the locale.

#include <cstddef>
#include <string_view>

constexpr char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}
