// The preset number and the memory commands built from it; the whole input is the text of the
// preset field.
//
// Invariants:
// 1. PresetNumber reads the text as the C library's strtol reads it in base 10 (leading
//    white space, an optional sign, the digits up to the first other character, 0 when there
//    are none), saturated to the range of int where the C library's atoi would overflow.
// 2. The text is a valid preset number exactly when that number lies in 1 to 9.
// 3. BuildPresetCommand gives nothing for an invalid text, and for a valid one a command text
//    that converts to the seven bytes 81 01 04 3F <function> 0n FF, with function 01 for
//    store, 02 for recall and 00 for clear, and n the number: whatever else the text holds.

#include "fuzz_check.h"
#include "preset_command.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using fuzz::Hex;
using fuzz::Quoted;

int StrtolNumber(const std::string& text)
{
    errno = 0;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto about = [&] { return " (text " + Quoted(text) + ")"; };

    const int n = PresetNumber(text);
    FUZZ_CHECK(n == StrtolNumber(text),
          "PresetNumber " + std::to_string(n) + " is strtol's " + std::to_string(StrtolNumber(text)) + about());
    const bool valid = n >= 1 && n <= 9;
    FUZZ_CHECK(IsValidPresetNumber(text) == valid, "valid exactly for 1 to 9" + about());

    const struct {
        PresetAction action;
        std::uint8_t function;
    } kActions[] = {{PresetAction::Set, 0x01}, {PresetAction::Call, 0x02}, {PresetAction::Clear, 0x00}};
    for (const auto& a : kActions) {
        const auto command = BuildPresetCommand(a.action, text);
        FUZZ_CHECK(command.has_value() == valid, "a command exactly for a valid number" + about());
        if (!command)
            continue;
        CommandFrame frame;
        HexTextToBytes(*command, frame);
        const CommandFrame expected{0x81, 0x01, 0x04, 0x3F, a.function, static_cast<std::uint8_t>(n), 0xFF};
        FUZZ_CHECK(frame == expected, "the memory command " + Quoted(*command) + " is " + Hex(expected) + about());
    }
    return 0;
}
