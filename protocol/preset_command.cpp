#include "preset_command.h"

#include <climits>

int PresetNumber(const std::string& text)
{
    // atoi itself has undefined behaviour on overflow; saturate instead, which keeps every
    // in-range result identical.
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        if (value <= INT_MAX)
            value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool IsValidPresetNumber(const std::string& text)
{
    const int n = PresetNumber(text);
    return n >= 1 && n <= 9;
}

std::optional<HexCommandText> BuildPresetCommand(PresetAction action, const std::string& text)
{
    if (!IsValidPresetNumber(text))
        return std::nullopt;
    // Each prefix ends in the high digit of the memory byte; the preset number is its low digit.
    const char* prefix = "81 01 04 3F 00 0";
    switch (action) {
    case PresetAction::Set: prefix = "81 01 04 3F 01 0"; break;
    case PresetAction::Call: prefix = "81 01 04 3F 02 0"; break;
    case PresetAction::Clear: prefix = "81 01 04 3F 00 0"; break;
    }
    HexCommandText command = prefix;
    command += static_cast<char>('0' + PresetNumber(text));
    command += " FF";
    return command;
}
