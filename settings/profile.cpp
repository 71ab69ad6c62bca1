#include "profile.h"

#include "equal_no_case.h"
#include "profile_file.h"
#include "trim_blanks.h"

#include <string_view>

using profile_file::ReadResult;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

#ifdef _WIN32
constexpr std::string_view kNativeEol = "\r\n";
#else
constexpr std::string_view kNativeEol = "\n";
#endif

std::string CutToBuffer(std::string_view s)
{
    return std::string(s.substr(0, kProfileValueBuffer - 1));
}

// What a reader makes of the text after '=': blanks around it and one pair of enclosing quotes
// dropped (not yet cut to the read buffer).
std::string_view ValueAsRead(std::string_view raw)
{
    std::string_view value = TrimBlanks(raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// Where a key lives in the file text, as offsets into it.
struct Location {
    bool sectionFound = false;
    std::size_t insertAt = 0; // just past the line ending of the section's last key (or header)
    bool insertNeedsEol = false; // that line is the file's last and has no line ending
    bool keyFound = false;
    std::size_t valueBegin = 0; // first non-blank byte after '='
    std::size_t valueEnd = 0;   // end of the line, before its line ending
};

// Walks the lines of `text` once. Only the first section named `section` is searched.
Location Locate(std::string_view text, std::string_view section, std::string_view key)
{
    Location loc;
    enum { Before, Inside, After } state = Before;
    std::size_t pos = text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
    while (pos < text.size() && state != After) {
        auto eol = text.find('\n', pos);
        const bool hasEol = eol != std::string_view::npos;
        if (!hasEol)
            eol = text.size();
        // The CR of a CRLF, or a CR that ends the file: then it is the last line's ending.
        std::size_t lineEnd = eol;
        if (lineEnd > pos && text[lineEnd - 1] == '\r')
            --lineEnd;
        const std::size_t next = hasEol ? eol + 1 : eol;
        const std::string_view line = text.substr(pos, lineEnd - pos);
        const std::string_view body = TrimBlanks(line);

        if (!body.empty() && body.front() == '[') {
            if (state == Inside) {
                state = After;
                break;
            }
            const auto close = body.find(']');
            const auto name = TrimBlanks(body.substr(1, close == std::string_view::npos ? close : close - 1));
            if (EqualNoCase(name, section)) {
                state = Inside;
                loc.sectionFound = true;
                loc.insertAt = next;
                loc.insertNeedsEol = !hasEol;
            }
        } else if (state == Inside && !body.empty() && body.front() != ';') {
            const auto eq = line.find('=');
            if (eq != std::string_view::npos) {
                loc.insertAt = next;
                loc.insertNeedsEol = !hasEol;
                if (EqualNoCase(TrimBlanks(line.substr(0, eq)), key)) {
                    loc.keyFound = true;
                    std::size_t v = pos + eq + 1;
                    while (v < lineEnd && kBlanks.find(text[v]) != std::string_view::npos)
                        ++v;
                    loc.valueBegin = v;
                    loc.valueEnd = lineEnd;
                    return loc;
                }
            }
        }
        pos = next;
    }
    return loc;
}

// The line ending of the file's first line, or the platform's for a file without one.
std::string_view LineEnding(std::string_view text)
{
    const auto lf = text.find('\n');
    if (lf == std::string_view::npos)
        return kNativeEol;
    return (lf > 0 && text[lf - 1] == '\r') ? std::string_view("\r\n") : std::string_view("\n");
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

std::string ReadProfileValue(const std::string& path, const std::string& section,
                             const std::string& key, const std::string& def)
{
    std::string text;
    if (profile_file::ReadWholeFile(path, text) != ReadResult::Ok)
        return CutToBuffer(def);
    const Location loc = Locate(text, TrimBlanks(section), TrimBlanks(key));
    if (!loc.keyFound)
        return CutToBuffer(def);
    return CutToBuffer(ValueAsRead(std::string_view(text).substr(loc.valueBegin, loc.valueEnd - loc.valueBegin)));
}

bool WriteProfileValue(const std::string& path, const std::string& section,
                        const std::string& key, const std::string& value)
{
    const std::string_view sectionName = TrimBlanks(section);
    const std::string_view keyName = TrimBlanks(key);
    if (sectionName.empty() || keyName.empty() || HasLineBreak(section) || HasLineBreak(key)
        || HasLineBreak(value) || sectionName.find(']') != std::string_view::npos
        || keyName.find('=') != std::string_view::npos || keyName.front() == '[' || keyName.front() == ';')
        return false;

    // Write through a symbolic link to the file it names, not over the link.
    std::string target;
    if (!profile_file::FileToReplace(path, target))
        return false;

    std::string text;
    const ReadResult read = profile_file::ReadWholeFile(target, text);
    if (read == ReadResult::Unreadable)
        return false;
    const bool exists = read == ReadResult::Ok;
    if (exists && profile_file::IsReadOnly(target))
        return false;

    const std::string_view eol = LineEnding(text);
    const Location loc = Locate(text, sectionName, keyName);
    // A last line without a line ending gets one before anything follows it; one that ends in a
    // lone CR gets the LF that makes it a CRLF, so that it reads the same afterwards.
    const std::string_view lastLineEnd = (!text.empty() && text.back() == '\r') ? std::string_view("\n") : eol;
    // A value that would read the same as the stored one changes nothing: rewriting it would
    // change only its blanks or quotes, and a value with leading blanks would gain one each time.
    if (loc.keyFound
        && ValueAsRead(std::string_view(text).substr(loc.valueBegin, loc.valueEnd - loc.valueBegin)) == ValueAsRead(value))
        return true;
    std::string updated;
    if (loc.keyFound) {
        updated.reserve(text.size() + value.size());
        updated.append(text, 0, loc.valueBegin).append(value).append(text, loc.valueEnd);
    } else {
        std::string lines;
        if (!loc.sectionFound) {
            if (!text.empty() && text.back() != '\n')
                lines.append(lastLineEnd);
            lines.append("[").append(sectionName).append("]").append(eol);
        } else if (loc.insertNeedsEol) {
            lines.append(lastLineEnd);
        }
        lines.append(keyName).append("=").append(value).append(eol);
        updated = text;
        updated.insert(loc.sectionFound ? loc.insertAt : updated.size(), lines);
    }
    return profile_file::ReplaceFileContents(target, updated, exists);
}
