#include "send_script.h"

namespace send {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The words of a line; false when a quote is left open.
bool Words(const std::string& line, std::vector<std::string>& words)
{
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;  // "" is an empty word
        } else if (IsBlank(c) && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return !quoted;
}

// The next line of `in` without its end, at most kMaxScriptLine + 1 bytes of it: false at
// the end of the input.
bool NextLine(std::istream& in, std::string& line)
{
    line.clear();
    bool any = false;
    for (char c; in.get(c);) {
        any = true;
        if (c == '\n')
            return true;
        if (line.size() <= kMaxScriptLine)
            line += c;
    }
    return any;
}

} // namespace

std::optional<std::vector<Step>> ReadScript(std::istream& in, const std::string& name,
                                            const ProtocolSelection& protocol, std::string& error)
{
    std::vector<Step> steps;
    std::vector<std::size_t> lines;  // of each step
    std::string line;
    for (std::size_t number = 1; NextLine(in, line); ++number) {
        const std::string where = name + ":" + std::to_string(number) + ": ";
        if (line.size() > kMaxScriptLine) {
            error = where + "the line is longer than " + std::to_string(kMaxScriptLine) + " bytes";
            return std::nullopt;
        }
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;

        std::vector<std::string> words;
        if (!Words(line, words)) {
            error = where + "a quote is not closed";
            return std::nullopt;
        }
        // hex 81 01 06 04 FF: the rest of the line is the frame.
        if (words.size() > 2 && words.front() == "hex") {
            for (std::size_t i = 2; i < words.size(); ++i)
                words[1] += " " + words[i];
            words.resize(2);
        }
        const auto read = ReadStepWords(words, protocol, error);
        if (!read) {
            error = where + error;
            return std::nullopt;
        }
        if (read->size() != 1) {
            error = where + "one step per line, this line holds " + std::to_string(read->size());
            return std::nullopt;
        }
        if (steps.size() == kMaxScriptSteps) {
            error = name + ": more than " + std::to_string(kMaxScriptSteps) + " steps";
            return std::nullopt;
        }
        steps.push_back(read->front());
        lines.push_back(number);
    }
    if (steps.empty()) {
        error = name + ": the script holds no step";
        return std::nullopt;
    }
    if (const auto bad = LinkReadings(steps, error)) {
        error = name + ":" + std::to_string(lines[*bad]) + ": " + error;
        return std::nullopt;
    }
    return steps;
}

} // namespace send
