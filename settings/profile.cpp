#include "profile.h"

#include "trim_blanks.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

#ifdef _WIN32
constexpr std::string_view kNativeEol = "\r\n";
#else
constexpr std::string_view kNativeEol = "\n";
#endif

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

std::string CutToBuffer(std::string_view s)
{
    return std::string(s.substr(0, kProfileValueBuffer - 1));
}

enum class ReadResult { Ok, Missing, Unreadable };

// The whole file as bytes. A folder, a device or a file we may not read is Unreadable, which
// a reader treats like a missing file but a writer must not overwrite.
ReadResult ReadWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status))
        return (ec && ec != std::errc::no_such_file_or_directory) ? ReadResult::Unreadable
                                                                  : ReadResult::Missing;
    if (!fs::is_regular_file(status))
        return ReadResult::Unreadable;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ReadResult::Unreadable;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return ReadResult::Unreadable;
    out = std::move(data);
    return ReadResult::Ok;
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
        std::size_t lineEnd = eol;
        if (hasEol && lineEnd > pos && text[lineEnd - 1] == '\r')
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

bool FlushToDisk(std::FILE* f)
{
    if (std::fflush(f) != 0)
        return false;
#ifdef _WIN32
    return _commit(_fileno(f)) == 0;
#else
    return ::fsync(fileno(f)) == 0;
#endif
}

// True when an existing file must not be replaced: it has no write bit at all, or, on POSIX,
// this user may not write it. The first test also holds for root, whom the system would let
// rename over a read-only file.
bool IsReadOnly(const fs::path& file)
{
    std::error_code ec;
    const auto perms = fs::status(file, ec).permissions();
    if (ec)
        return true;
    constexpr auto anyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((perms & anyWrite) == fs::perms::none)
        return true;
#ifndef _WIN32
    if (::access(file.c_str(), W_OK) != 0)
        return true;
#endif
    return false;
}

// Writes `data` to a fresh file next to `target` and renames it over `target`. On any failure
// the temporary file is removed and `target` is left as it was.
bool ReplaceFileContents(const fs::path& target, std::string_view data, bool keepPermissionsOf)
{
    std::random_device rd;
    std::FILE* f = nullptr;
    fs::path temp;
    // "x": fail instead of reusing a name that exists.
    for (int attempt = 0; attempt < 8 && !f; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
        temp = target;
        temp += suffix;
        f = std::fopen(temp.string().c_str(), "wbx");
        if (!f && errno != EEXIST)
            return false;
    }
    if (!f)
        return false;

    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = FlushToDisk(f) && ok;
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok && keepPermissionsOf) {
        const auto perms = fs::status(target, ec).permissions();
        if (!ec)
            fs::permissions(temp, perms, ec); // best effort; the default mode is acceptable
    }
    if (ok) {
        fs::rename(temp, target, ec);
        ok = !ec;
    }
    if (!ok)
        fs::remove(temp, ec);
    return ok;
}

} // namespace

std::string ReadProfileValue(const std::string& path, const std::string& section,
                             const std::string& key, const std::string& def)
{
    std::string text;
    if (ReadWholeFile(path, text) != ReadResult::Ok)
        return CutToBuffer(def);
    const Location loc = Locate(text, TrimBlanks(section), TrimBlanks(key));
    if (!loc.keyFound)
        return CutToBuffer(def);
    std::string_view value = TrimBlanks(std::string_view(text).substr(loc.valueBegin, loc.valueEnd - loc.valueBegin));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return CutToBuffer(value);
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
    fs::path target(path);
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        target = fs::weakly_canonical(target, ec);
        if (ec)
            return false;
    }

    std::string text;
    const ReadResult read = ReadWholeFile(target.string(), text);
    if (read == ReadResult::Unreadable)
        return false;
    const bool exists = read == ReadResult::Ok;
    if (exists && IsReadOnly(target))
        return false;

    const std::string_view eol = LineEnding(text);
    const Location loc = Locate(text, sectionName, keyName);
    std::string updated;
    if (loc.keyFound) {
        updated.reserve(text.size() + value.size());
        updated.append(text, 0, loc.valueBegin).append(value).append(text, loc.valueEnd);
    } else {
        std::string lines;
        if (!loc.sectionFound) {
            if (!text.empty() && text.back() != '\n')
                lines.append(eol);
            lines.append("[").append(sectionName).append("]").append(eol);
        } else if (loc.insertNeedsEol) {
            lines.append(eol);
        }
        lines.append(keyName).append("=").append(value).append(eol);
        updated = text;
        updated.insert(loc.sectionFound ? loc.insertAt : updated.size(), lines);
    }
    if (exists && updated == text)
        return true;
    return ReplaceFileContents(target, updated, exists);
}
