// ParseLineSettings on any text; the whole input is the text.
//
// Invariants:
// 1. The parser returns settings or throws SerialError, nothing else: no other exception, no
//    crash.
// 2. A refusal is a BadLineSettings problem that carries the whole text and says in English
//    which field is wrong; its English wording is not empty.
// 3. Accepted settings are in range: 50 to 4000000 baud, parity one of n e o m s, 5 to 8 data
//    bits, 1, 1.5 or 2 stop bits; and the text held four fields.
// 4. Accepted settings written back as text ("9600,n,8,1") parse to the same settings, and so
//    does that text with blanks around every field and the parity letter in upper case.

#include "fuzz_check.h"
#include "line_settings.h"
#include "serial_error.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using fuzz::Broken;
using fuzz::Quoted;

std::string Text(const LineSettings& s, const char* blank, bool upperParity)
{
    const std::string stop = s.stopTenths == 10 ? "1" : s.stopTenths == 15 ? "1.5" : "2";
    const char parity = upperParity ? static_cast<char>(std::toupper(static_cast<unsigned char>(s.parity))) : s.parity;
    std::string t;
    for (const std::string& field : {std::to_string(s.baud), std::string(1, parity), std::to_string(s.dataBits), stop}) {
        if (!t.empty())
            t += ',';
        t.append(blank).append(field).append(blank);
    }
    return t;
}

std::string Describe(const LineSettings& s)
{
    return std::to_string(s.baud) + "," + s.parity + "," + std::to_string(s.dataBits) + "," + std::to_string(s.stopTenths);
}

LineSettings MustParse(const std::string& text, const std::string& why)
{
    try {
        return ParseLineSettings(text);
    } catch (const SerialError& e) {
        Broken(why + ": " + Quoted(text) + " refused: " + e.what());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto about = [&] { return " (text " + Quoted(text) + ")"; };
    LineSettings s;
    try {
        s = ParseLineSettings(text);
    } catch (const SerialError& e) {
        const SerialProblem& p = e.Problem();
        FUZZ_CHECK(p.fault == SerialFault::BadLineSettings, "a refusal is BadLineSettings" + about());
        FUZZ_CHECK(p.detail == text, "a refusal carries the whole text" + about());
        FUZZ_CHECK(!p.why.empty(), "a refusal says which field is wrong" + about());
        // what() is a C string: it ends at a NUL byte of the text.
        FUZZ_CHECK(!EnglishText(p).empty() && std::strcmp(e.what(), EnglishText(p).c_str()) == 0,
                   "a refusal is worded" + about());
        return 0;
    } catch (...) {
        Broken("only SerialError is thrown" + about());
    }

    FUZZ_CHECK(s.baud >= 50 && s.baud <= 4000000, "baud rate in range: " + Describe(s) + about());
    FUZZ_CHECK(std::string("neoms").find(s.parity) != std::string::npos && s.parity != '\0', "parity letter: " + Describe(s) + about());
    FUZZ_CHECK(s.dataBits >= 5 && s.dataBits <= 8, "data bits in range: " + Describe(s) + about());
    FUZZ_CHECK(s.stopTenths == 10 || s.stopTenths == 15 || s.stopTenths == 20, "stop bits: " + Describe(s) + about());
    FUZZ_CHECK(std::count(text.begin(), text.end(), ',') == 3, "four fields" + about());

    FUZZ_CHECK(MustParse(Text(s, "", false), "the settings written back parse") == s, "written back: same settings" + about());
    FUZZ_CHECK(MustParse(Text(s, " \t", true), "the settings written back loosely parse") == s,
          "written back with blanks and upper case: same settings" + about());
    return 0;
}
