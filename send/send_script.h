#pragma once
// brenlo-send's script files: the steps one per line, as the command line takes them.

#include "send_steps.h"

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace send {

// Longest line and most steps a script may hold; beyond them it is refused, so that a file
// that is no script (a device, a log) cannot take the memory.
inline constexpr std::size_t kMaxScriptLine = 4096;
inline constexpr std::size_t kMaxScriptSteps = 100'000;

// Reads the whole script from `in`: each line one step, its words separated by blanks or
// tabs, a text with blanks in double quotes ("hex \"81 01 06 04 FF\""; the frame of hex may
// also stand without them). Blank lines and lines whose first character other than a blank
// is '#' are skipped; CR before LF and a UTF-8 byte order mark are dropped. Nothing, with
// `error` set to "NAME:LINE: reason" (`name` is how the script is called), for a line that is
// no step or holds more than one, a quote left open, or a line that is too long; "NAME:
// reason" for a script without steps or with too many.
std::optional<std::vector<Step>> ReadScript(std::istream& in, const std::string& name,
                                            const ProtocolSelection& protocol, std::string& error);

} // namespace send
