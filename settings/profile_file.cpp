// The parts of the settings file's operations that every platform shares.
#include "profile_file.h"

#include <cstdio>

namespace profile_file {

namespace {

constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kRandomDigits = 8;

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

} // namespace

std::string TemporaryFileName(std::string_view fileName, unsigned long processId, unsigned random)
{
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%lu.%08x", processId, random & 0xFFFFFFFFu);
    return std::string(fileName).append(suffix).append(kTemporaryEnd);
}

unsigned long TemporaryFileWriter(std::string_view entry, std::string_view fileName)
{
    if (entry.size() <= fileName.size() + 1 || entry.substr(0, fileName.size()) != fileName
        || entry[fileName.size()] != '.')
        return 0;
    std::string_view rest = entry.substr(fileName.size() + 1);
    if (rest.size() < kTemporaryEnd.size() || rest.substr(rest.size() - kTemporaryEnd.size()) != kTemporaryEnd)
        return 0;
    rest.remove_suffix(kTemporaryEnd.size());
    // "<process id>.<random>"
    if (rest.size() < kRandomDigits + 2 || rest[rest.size() - kRandomDigits - 1] != '.')
        return 0;
    for (char c : rest.substr(rest.size() - kRandomDigits))
        if (!IsLowerHex(c))
            return 0;
    const std::string_view id = rest.substr(0, rest.size() - kRandomDigits - 1);
    if (id.size() > 10 || id.front() == '0')
        return 0;
    unsigned long long value = 0;
    for (char c : id) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 0xFFFFFFFFull ? static_cast<unsigned long>(value) : 0;
}

} // namespace profile_file
