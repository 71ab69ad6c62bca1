#pragma once
// What brenlo-monitor prints, as the tests and benchmarks read it: the path of its virtual
// line, and the columns of a text line.

#include <string>

// "virtual line: PATH" or {"virtual_line":"PATH"} -> PATH; empty when the line is neither.
std::string VirtualLinePath(const std::string& firstLine);

// A text line without its two time columns: "VISCA     81 01 ... FF  meaning".
std::string Body(const std::string& line);
// The gap column of a text line, in milliseconds.
double GapMs(const std::string& line);
