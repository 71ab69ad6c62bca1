#include "hex_command.h"

int HexDigitValue(char ch) noexcept
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return 16;
}

int HexTextToBytes(HexCommandText text, CommandFrame& frame)
{
    frame.clear();
    const std::size_t n = text.size();
    frame.reserve(n / 2);
    std::size_t i = 0;
    while (i < n) {
        const char a = text[i];
        if (a == ' ') {
            ++i;
            continue;
        }
        ++i;
        if (i == n)
            break; // a single digit at the end is dropped
        const int hi = HexDigitValue(a);
        const int lo = HexDigitValue(text[i]);
        if (hi == 16 || lo == 16)
            break;
        frame.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        ++i;
    }
    return static_cast<int>(frame.size());
}
