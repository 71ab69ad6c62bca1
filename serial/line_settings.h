#pragma once
// The line settings text "baud,parity,data bits,stop bits", for example "9600,n,8,1".

#include <string>

// The speeds a text may give: up to the fastest rate common serial adapters offer.
inline constexpr int kLowestBaud = 50;
inline constexpr int kHighestBaud = 4000000;

struct LineSettings {
    int baud = 9600;    // kLowestBaud to kHighestBaud
    char parity = 'n';  // n none, e even, o odd, m mark, s space (always lower case here)
    int dataBits = 8;   // 5 to 8
    int stopTenths = 10; // 10, 15 or 20: one, one and a half or two stop bits

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// Parses `text`; the parity letter may be of either case and blanks around a field are
// ignored. Throws SerialError naming the field at fault when the text cannot be used.
LineSettings ParseLineSettings(const std::string& text);

// The text of `settings` in the form ParseLineSettings reads, e.g. "2400,n,8,1".
std::string LineSettingsText(const LineSettings& settings);

// The short form people write, e.g. "2400 8N1", "9600 7E1.5".
std::string LineSettingsShortText(const LineSettings& settings);
