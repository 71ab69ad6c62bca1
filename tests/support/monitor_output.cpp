#include "monitor_output.h"

#include <cstdlib>

std::string VirtualLinePath(const std::string& firstLine)
{
    const std::string text = "virtual line: ";
    if (firstLine.rfind(text, 0) == 0)
        return firstLine.substr(text.size());
    const std::string json = "{\"virtual_line\":\"";
    if (firstLine.rfind(json, 0) == 0 && firstLine.size() > json.size() + 2)
        return firstLine.substr(json.size(), firstLine.size() - json.size() - 2);
    return {};
}

std::string Body(const std::string& line) { return line.size() > 24 ? line.substr(24) : line; }

double GapMs(const std::string& line) { return std::atof(line.substr(12, 7).c_str()); }
